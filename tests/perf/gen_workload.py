#!/usr/bin/env python3
"""Deterministic workload for ZOLmEval: a model file and an option data file.

    gen_workload.py MODEL OPTFILE [--options N] [--attributes N] [--fan-in N]
                    [--depth N] [--scales 3,4,2] [--sets F] [--undefined F]
                    [--seed S] [--csv] [--normal] [--form base0|base1|text]
                    [--indent] [--no-functions] [--basic-only]

The tree is built breadth first: every aggregate attribute gets --fan-in
inputs until the model has --attributes attributes or the next level would
be deeper than --depth. Scale sizes are taken in turn from --scales; every
decision function gives the rounded mean of its inputs (each input's value
taken as a fraction of its scale). With --no-functions the same model is
written without any function (reading and writing only).

The option file has one value for every attribute (aggregate rows are read
and checked, not used), a share --sets of value sets, a share --undefined of
"*" or empty fields, transposed (one line per option) unless --normal.
The same arguments and seed always give the same bytes.
"""
import argparse
import itertools
import random


def build_tree(attributes, fan_in, depth, scales):
    # nodes: (name, depth, size, children)
    sizes = itertools.cycle(scales)
    root = {"name": "Top", "depth": 0, "size": next(sizes), "kids": []}
    nodes = [root]
    level = [root]
    counter = itertools.count(1)
    while len(nodes) < attributes and level and level[0]["depth"] < depth:
        nxt = []
        for parent in level:
            for _ in range(fan_in):
                if len(nodes) >= attributes:
                    break
                kid = {"name": f"A{next(counter):03d}", "depth": parent["depth"] + 1,
                       "size": next(sizes), "kids": []}
                parent["kids"].append(kid)
                nodes.append(kid)
                nxt.append(kid)
        level = nxt
    # An aggregate needs at least one input of its own: drop empty ones
    # (they are basic then), and keep the pre-order.
    order = []

    def walk(n):
        order.append(n)
        for k in n["kids"]:
            walk(k)

    walk(root)
    return root, order


def rules_of(node):
    kids = node["kids"]
    out = []
    size = node["size"]
    for combo in itertools.product(*[range(k["size"]) for k in kids]):
        frac = sum(v / (k["size"] - 1) if k["size"] > 1 else 0 for v, k in zip(combo, kids))
        out.append(str(int(frac / len(kids) * (size - 1) + 0.5)))
    return "".join(out)


def write_model(path, root, no_functions):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<ZOLm>", "  <NAME>Workload</NAME>"]

    def emit(n, pad):
        lines.append(f"{pad}<ATTRIBUTE>")
        lines.append(f"{pad}  <NAME>{n['name']}</NAME>")
        lines.append(f"{pad}  <SCALE>")
        for v in range(n["size"]):
            lines.append(f"{pad}    <SCALEVALUE><NAME>v{v} {n['name']}</NAME></SCALEVALUE>")
        lines.append(f"{pad}  </SCALE>")
        if n["kids"] and not no_functions:
            lines.append(f"{pad}  <FUNCTION><LOW>{rules_of(n)}</LOW></FUNCTION>")
        for k in n["kids"]:
            emit(k, pad + "  ")
        lines.append(f"{pad}</ATTRIBUTE>")

    emit(root, "  ")
    lines.append("</ZOLm>")
    with open(path, "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("model")
    p.add_argument("optfile")
    p.add_argument("--options", type=int, default=1_000_000)
    p.add_argument("--attributes", type=int, default=60)
    p.add_argument("--fan-in", type=int, default=4)
    p.add_argument("--depth", type=int, default=4)
    p.add_argument("--scales", default="3")
    p.add_argument("--sets", type=float, default=0.05)
    p.add_argument("--undefined", type=float, default=0.02)
    p.add_argument("--seed", type=int, default=7)
    p.add_argument("--csv", action="store_true")
    p.add_argument("--normal", action="store_true")
    p.add_argument("--form", choices=["base0", "base1", "text"], default="base1")
    p.add_argument("--indent", action="store_true")
    p.add_argument("--no-functions", action="store_true")
    p.add_argument("--basic-only", action="store_true")
    a = p.parse_args()

    scales = [int(s) for s in a.scales.split(",")]
    root, order = build_tree(a.attributes, a.fan_in, a.depth, scales)
    write_model(a.model, root, a.no_functions)
    rows = [n for n in order[1:] if not (a.basic_only and n["kids"])]

    rnd = random.Random(a.seed)

    def name(n, v):
        if a.form == "text":
            return f"v{v} {n['name']}"
        return str(v + (1 if a.form == "base1" else 0))

    # Cells come from a small pool per attribute so that generating a
    # million options stays quick; the pool keeps the shares asked for.
    pools = []
    for n in rows:
        pool = []
        for _ in range(200):
            r = rnd.random()
            if r < a.undefined:
                pool.append("*" if rnd.random() < 0.5 else "")
            elif r < a.undefined + a.sets and n["size"] > 1:
                lo = rnd.randrange(n["size"] - 1)
                hi = rnd.randrange(lo + 1, n["size"])
                pool.append(";".join(name(n, v) for v in range(lo, hi + 1)))
            else:
                pool.append(name(n, rnd.randrange(n["size"])))
        pools.append(pool)

    sep = "," if a.csv else "\t"

    def field(t):
        return '"' + t.replace('"', '""') + '"' if a.csv else t

    def att_name(n):
        return (". " * (n["depth"] - 1) if a.indent else "") + n["name"]

    picks = [rnd.randrange(200) for _ in range(4099)]
    with open(a.optfile, "w", newline="") as f:
        if a.normal:
            f.write(sep.join(field(t) for t in [""] + [f"O{i}" for i in range(a.options)]) + "\r\n")
            for j, n in enumerate(rows):
                pool = pools[j]
                cells = (pool[picks[(i * 31 + j) % 4099]] for i in range(a.options))
                f.write(sep.join([field(att_name(n))] + [field(c) for c in cells]) + "\r\n")
        else:
            f.write(sep.join(field(t) for t in [""] + [att_name(n) for n in rows]) + "\r\n")
            buf = []
            for i in range(a.options):
                cells = [field(pools[j][picks[(i * 31 + j) % 4099]]) for j in range(len(rows))]
                buf.append(sep.join([field(f"O{i}")] + cells) + "\r\n")
                if len(buf) >= 10000:
                    f.write("".join(buf))
                    buf = []
            f.write("".join(buf))


if __name__ == "__main__":
    main()
