#!/usr/bin/env python3
"""Measures zolm.dask.evaluate_files over partitioned option files on a local cluster.

    PYTHONPATH=build/release/python /usr/bin/python3 python/bench/bench_dask_files.py \\
        --options N [--partition ROWS] [--form base1|text] [--workers 1,2] [--dir DIR] [--keep]

The model is that of bench_evaluate.py: 43 basic attributes with three-valued
scales, 60 attributes in all. N options (default 10,000,000) are generated as
tab-delimited files of --partition options each (default 500,000): one task
per file on a cluster of two worker processes, each task writing its own file
from a seed of its own, so no data passes through this process. Cells are
value numbers (--form base1, the default, the smallest files) or value names,
mostly single values with some two-value sets and "*".

Then, for each worker count of --workers (default 1 and 2; one thread per
worker, processes started afresh, in the order given), evaluate_files reads every file on the
workers, evaluates it and writes an output file per input (all attributes, in
the input's form). Reported per run: the wall time of the call, throughput
in total and per worker, the scaling against the first worker count, and the
peak resident memory and the CPU time of the worker processes (getrusage in
the workers: they are new, so both are those of this evaluation; options per
CPU second do not depend on what else the machine runs), and the load average
of the machine before and after. The outputs of a run are removed before the
next, and everything generated is removed at the end unless --keep.
"""
import argparse
import os
import resource
import shutil
import sys
import time
from pathlib import Path

import numpy as np

sys.path.insert(0, str(Path(__file__).resolve().parent))
from bench_evaluate import model_text  # noqa: E402

import zolm  # noqa: E402
import zolm.dask  # noqa: E402

POOL_ROWS = 1 << 16


def generate(path, first, rows, seed, names, form):
    """Writes one input file of ``rows`` options named o<first>, o<first + 1>, ...:
    each option's cells are one of POOL_ROWS random rows made from the seed."""
    rng = np.random.default_rng(seed)
    if form == "text":
        pool = np.array(["low", "mid", "high"] * 6 + ["low;mid", "*"], dtype=object)
    else:
        pool = np.array(["1", "2", "3"] * 6 + ["1;2", "*"], dtype=object)
    picks = pool[rng.integers(0, len(pool), size=(POOL_ROWS, len(names)))]
    bodies = ["\t" + "\t".join(row) + "\n" for row in picks]
    chosen = rng.integers(0, POOL_ROWS, size=rows)
    temporary = f"{path}.part"
    with open(temporary, "w", encoding="utf-8", buffering=1 << 20) as f:
        f.write("\t" + "\t".join(names) + "\n")
        step = 100_000
        for start in range(0, rows, step):
            f.write("".join(f"o{first + start + i}{bodies[k]}"
                            for i, k in enumerate(chosen[start:start + step].tolist())))
    os.replace(temporary, path)
    return os.path.getsize(path)


def worker_usage():
    """Peak resident memory (bytes) and CPU time (s) of this worker process."""
    u = resource.getrusage(resource.RUSAGE_SELF)
    return u.ru_maxrss * 1024, u.ru_utime + u.ru_stime


def cluster(workers):
    import logging

    from distributed import Client, LocalCluster

    c = LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                     dashboard_address=None, silence_logs=logging.ERROR)
    return c, Client(c)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--options", type=int, default=10_000_000)
    ap.add_argument("--partition", type=int, default=500_000)
    ap.add_argument("--form", choices=("base1", "text"), default="base1")
    ap.add_argument("--workers", default="1,2")
    ap.add_argument("--dir", default="bench-dask-files")
    ap.add_argument("--keep", action="store_true")
    args = ap.parse_args()

    root = Path(args.dir).resolve()
    inputs, outputs = root / "in", root / "out"
    model_path = root / "bench.zlm"
    shutil.rmtree(root, ignore_errors=True)
    inputs.mkdir(parents=True)
    model_path.write_text(model_text(), encoding="utf-8")
    model = zolm.Model.load(model_path)
    names = [a.name for a in model.basic_attributes]
    parts = -(-args.options // args.partition)
    print(f"{args.options:,} options in {parts} files of up to {args.partition:,}, form {args.form}, "
          f"{len(model.attributes)} attributes ({len(names)} basic); {os.cpu_count()} cores; "
          f"load average {os.getloadavg()[0]:.2f}", flush=True)
    try:
        c, client = cluster(2)
        with c, client:
            t = time.perf_counter()
            futures = [client.submit(generate, str(inputs / f"part-{k:05d}.tab"), k * args.partition,
                                     min(args.partition, args.options - k * args.partition), 1000 + k,
                                     names, args.form, pure=False)
                       for k in range(parts)]
            size = sum(client.gather(futures))
            print(f"generated on 2 workers: {size / 1e9:.2f} GB in {time.perf_counter() - t:.1f} s",
                  flush=True)

        times = {}
        for workers in [int(w) for w in args.workers.split(",")]:
            shutil.rmtree(outputs, ignore_errors=True)
            c, client = cluster(workers)
            with c, client:
                load = os.getloadavg()[0]
                t = time.perf_counter()
                written = zolm.dask.evaluate_files(model, str(inputs / "*.tab"), str(outputs) + "/",
                                                   form=args.form, client=client, progress=False)
                seconds = time.perf_counter() - t
                usage = sorted(client.run(worker_usage).values())
                peaks = [u[0] for u in usage]
                cpu = sum(u[1] for u in usage)
            out_size = sum(os.path.getsize(p) for p in written)
            rate = args.options / seconds
            times[workers] = seconds
            print(f"workers {workers}: {seconds:.1f} s, {rate / 1e6:.3f} M options/s, "
                  f"{rate / workers / 1e6:.3f} M options/s per worker; peak memory per worker "
                  f"{', '.join(f'{p / 2**20:.0f} MiB' for p in peaks)}; worker CPU {cpu:.1f} s "
                  f"({args.options / cpu / 1e6:.3f} M options per CPU second); output {out_size / 1e9:.2f} GB; "
                  f"load average {load:.2f} before, {os.getloadavg()[0]:.2f} after", flush=True)
        if len(times) > 1:
            least = min(times)
            for workers in sorted(times):
                if workers != least:
                    print(f"scaling {least} -> {workers} workers: {times[least] / times[workers]:.2f}x")
    finally:
        if not args.keep:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
