#!/usr/bin/env python3
"""Writes a model and an option data file for measuring ZOLmEval on large inputs.

    gen_large.py DIR [OPTIONS] [--normal]

DIR/large.zlm: 60 attributes with three-valued scales: a top attribute over
3 aggregates, each over 4 aggregates, which have 44 basic attributes between
them (3 or 4 each). Every decision function is the rounded mean of its inputs.

DIR/large.tab: OPTIONS options (default 1,000,000) with a base-1 value for
every one of the 60 attributes (aggregate rows included: they are read and
checked, not transferred), mostly single values, some sets and some "*".
Transposed (one line per option) unless --normal is given.
"""
import itertools
import os
import random
import sys


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    normal = "--normal" in sys.argv
    out_dir = args[0]
    options = int(args[1]) if len(args) > 1 else 1_000_000
    os.makedirs(out_dir, exist_ok=True)

    # (name, children); leaves have no children.
    leaf_counts = [4] * 8 + [3] * 4
    counter = itertools.count(1)
    groups = []
    g = 0
    for i in range(3):
        subs = []
        for j in range(4):
            leaves = [(f"B{next(counter):02d}", []) for _ in range(leaf_counts[g])]
            g += 1
            subs.append((f"G{i + 1}{j + 1}", leaves))
        groups.append((f"A{i + 1}", subs))
    top = ("Top", groups)

    order = []  # pre-order names

    def write_att(node, depth, lines):
        name, kids = node
        order.append(name)
        pad = "  " * depth
        lines.append(f"{pad}<ATTRIBUTE>")
        lines.append(f"{pad}  <NAME>{name}</NAME>")
        lines.append(f"{pad}  <SCALE>")
        for v in ("low", "mid", "high"):
            lines.append(f"{pad}    <SCALEVALUE>")
            lines.append(f"{pad}      <NAME>{v}</NAME>")
            lines.append(f"{pad}    </SCALEVALUE>")
        lines.append(f"{pad}  </SCALE>")
        if kids:
            rules = "".join(
                str(round(sum(c) / len(c))) for c in itertools.product(range(3), repeat=len(kids))
            )
            lines.append(f"{pad}  <FUNCTION>")
            lines.append(f"{pad}    <LOW>{rules}</LOW>")
            lines.append(f"{pad}  </FUNCTION>")
        for k in kids:
            write_att(k, depth + 1, lines)
        lines.append(f"{pad}</ATTRIBUTE>")

    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<ZOLm>", "  <NAME>Large</NAME>"]
    write_att(top, 1, lines)
    lines.append("</ZOLm>")
    with open(os.path.join(out_dir, "large.zlm"), "w", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")
    assert len(order) == 60, len(order)

    rnd = random.Random(7)
    pool = ["1", "2", "3"] * 30 + ["1;2", "2;3", "*"]

    def value():
        return pool[rnd.randrange(len(pool))]

    path = os.path.join(out_dir, "large.tab")
    with open(path, "w", newline="") as f:
        if normal:
            f.write("\t" + "\t".join(f"O{i}" for i in range(options)) + "\r\n")
            for name in order:
                f.write(name + "\t" + "\t".join(value() for _ in range(options)) + "\r\n")
        else:
            f.write("\t" + "\t".join(order) + "\r\n")
            for i in range(options):
                f.write(f"O{i}\t" + "\t".join(value() for _ in range(60)) + "\r\n")


if __name__ == "__main__":
    main()
