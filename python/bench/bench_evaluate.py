#!/usr/bin/env python3
"""Measures the evaluation of data frames against ZOLmEval, and Dask scaling.

    PYTHONPATH=build/release/python /usr/bin/python3 python/bench/bench_evaluate.py \
        [--options N] [--dask-options N] [--repeat R] [--zolmeval PATH] [--skip-dask]

(a) A generated model of 43 basic attributes (three-valued scales, 60
    attributes in all); N options (default 1,000,000) in a data frame of value
    names (mostly single values, some two-value sets and "*"), the columns of
    object dtype holding shared strings as pandas reads them.
    Model.evaluate(frame) is timed, and ZOLmEval on the same options written
    to a transposed tab file: once with the model and once with the same
    model without functions. The difference is ZOLmEval's evaluation without
    file reading; a third run also writes all attributes to a tab file, so
    evaluation + output without reading can be compared too.
(b) The same model over --dask-options options (default 10,000,000) in
    partitions of categorical columns generated and persisted on the workers,
    evaluated with zolm.dask.evaluate on a LocalCluster of 1 and of 2 worker
    processes (one thread each); the time of the evaluation (reduced to the
    count of each value of the top attribute) gives the throughput. The
    counts must equal those of the same partitions evaluated in this process.

Each timing is the best of --repeat runs (default 3): the machine is shared,
so the minimum is the least disturbed figure.
"""
import argparse
import itertools
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
import pandas as pd

import zolm

ROOT = Path(__file__).resolve().parents[2]
VALUES = ("low", "mid", "high")


def model_text(functions=True):
    """60 attributes: Top over 3 aggregates, each over 4 aggregates over 43
    basic attributes; every function is the rounded mean of its inputs."""
    leaf_counts = [4] * 7 + [3] * 5
    counter = itertools.count(1)
    groups, g = [], 0
    for i in range(3):
        subs = []
        for j in range(4):
            subs.append((f"G{i + 1}{j + 1}", [(f"B{next(counter):02d}", []) for _ in range(leaf_counts[g])]))
            g += 1
        groups.append((f"A{i + 1}", subs))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<ZOLm>", "  <NAME>Bench</NAME>"]

    def write(node, depth):
        name, kids = node
        pad = "  " * depth
        lines.append(f"{pad}<ATTRIBUTE><NAME>{name}</NAME><SCALE>")
        lines.extend(f"{pad}  <SCALEVALUE><NAME>{v}</NAME></SCALEVALUE>" for v in VALUES)
        lines.append(f"{pad}</SCALE>")
        if kids and functions:
            rules = "".join(str(round(sum(c) / len(c))) for c in itertools.product(range(3), repeat=len(kids)))
            lines.append(f"{pad}<FUNCTION><LOW>{rules}</LOW></FUNCTION>")
        for k in kids:
            write(k, depth + 1)
        lines.append(f"{pad}</ATTRIBUTE>")

    write(("Top", groups), 1)
    lines.append("</ZOLm>")
    return "\n".join(lines) + "\n"


def make_frame(model, rows, seed, categorical=False):
    rng = np.random.default_rng(seed)
    pool = np.empty(13, dtype=object)
    pool[:] = ["low", "mid", "high"] * 4 + ["low;mid"]
    cells = {}
    for a in model.basic_attributes:
        col = pool[rng.integers(0, len(pool), rows)]
        col[rng.integers(0, rows, rows // 50)] = "*"
        cells[a.name] = pd.Categorical(col) if categorical else col
    return pd.DataFrame(cells, index=pd.RangeIndex(rows))


def best(fn, repeat):
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t0)
    return min(times), times


def bench_frame(args, work):
    model_path = work / "bench.zlm"
    model_path.write_text(model_text(), encoding="utf-8")
    bare_path = work / "bare.zlm"
    bare_path.write_text(model_text(functions=False), encoding="utf-8")
    model = zolm.Model.load(model_path)
    assert len(model.basic_attributes) == 43
    frame = make_frame(model, args.options, seed=1)
    tab = work / "options.tab"
    model.write_options(tab, frame, evaluate=False, attributes="basic", transpose=True,
                        output_form="text")

    py_best, py_all = best(lambda: model.evaluate(frame), args.repeat)

    def zolmeval(path, *out):
        subprocess.run([str(args.zolmeval), str(path), "-vt", "-ot", str(tab), *out], check=True,
                       stdout=subprocess.DEVNULL)

    ze_best, ze_all = best(lambda: zolmeval(model_path), args.repeat)
    bare_best, bare_all = best(lambda: zolmeval(bare_path), args.repeat)
    out_best, out_all = best(lambda: zolmeval(model_path, "-aa", str(work / "out.tab")), args.repeat)
    ze_eval = ze_best - bare_best
    ze_eval_out = out_best - bare_best
    print(f"(a) {args.options:,} options x 43 basic attributes (60 in all)")
    print(f"  Model.evaluate(frame)                 {py_best:7.2f} s   runs {fmt(py_all)}")
    print(f"  ZOLmEval load + evaluate              {ze_best:7.2f} s   runs {fmt(ze_all)}")
    print(f"  ZOLmEval load, no functions           {bare_best:7.2f} s   runs {fmt(bare_all)}")
    print(f"  ZOLmEval load + evaluate + write all  {out_best:7.2f} s   runs {fmt(out_all)}")
    print(f"  ZOLmEval evaluation without reading   {ze_eval:7.2f} s   -> Python / ZOLmEval = {py_best / ze_eval:.2f}x")
    print(f"  ZOLmEval evaluation + writing         {ze_eval_out:7.2f} s   -> Python / ZOLmEval = {py_best / ze_eval_out:.2f}x")


def bench_dask(args):
    import dask
    import dask.dataframe as dd
    import distributed

    import zolm.dask

    model = zolm.Model.from_bytes(model_text())
    parts = args.partitions
    per = args.dask_options // parts

    def part(i):
        return make_frame(model, per, seed=100 + i, categorical=True).set_axis(
            pd.RangeIndex(i * per, (i + 1) * per))

    meta = part(0).iloc[:0]
    # The same evaluation in this process, partition by partition: the
    # cluster's results must equal it.
    single = pd.concat([model.evaluate(part(i))["Top"].value_counts() for i in range(parts)])
    single = single.groupby(level=0).sum()
    rates = {}
    for workers in (1, 2):
        with distributed.LocalCluster(n_workers=workers, processes=True, threads_per_worker=1,
                                      dashboard_address=None, memory_limit="8GiB") as cluster, \
                distributed.Client(cluster) as client:
            ddf = dd.from_delayed([dask.delayed(part)(i) for i in range(parts)], meta=meta,
                                  verify_meta=False).persist()
            distributed.wait(ddf)

            def run():
                # A new graph each time (the model is scattered afresh), so
                # that no result of an earlier run can be reused.
                top = zolm.dask.evaluate(model, ddf, attributes="all")["Top"]
                return top.value_counts().compute()

            counts = run()
            assert counts.sum() == per * parts
            assert counts.sort_index().to_dict() == single.sort_index().to_dict(), \
                "the cluster's results differ from the single-process ones"
            t, runs = best(run, args.repeat)
            rates[workers] = per * parts / t
            print(f"(b) {per * parts:,} options, {workers} worker(s): {t:7.2f} s   runs {fmt(runs)}"
                  f"   {rates[workers] / 1e6:.2f} M options/s")
            del ddf
    print(f"  throughput 2 workers / 1 worker = {rates[2] / rates[1]:.2f}x")


def fmt(times):
    return " ".join(f"{t:.2f}" for t in times)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--options", type=int, default=1_000_000)
    p.add_argument("--dask-options", type=int, default=10_000_000)
    p.add_argument("--partitions", type=int, default=40)
    p.add_argument("--repeat", type=int, default=3)
    p.add_argument("--zolmeval", type=Path, default=ROOT / "build" / "release" / "ZOLmEval")
    p.add_argument("--skip-frame", action="store_true")
    p.add_argument("--skip-dask", action="store_true")
    args = p.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        if not args.skip_frame:
            bench_frame(args, Path(tmp))
    if not args.skip_dask:
        bench_dask(args)


if __name__ == "__main__":
    sys.exit(main())
