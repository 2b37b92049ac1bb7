"""Evaluation of Dask data frames and of partitioned option files.

``evaluate(model, ddf)`` maps ``Model.evaluate`` over the partitions of a
Dask data frame and returns a Dask data frame of the results (same index and
partitions, a column per attribute). ``evaluate_files(model, "in/*.csv",
"out/")`` reads option files (one row per option) with Dask's reader on the
workers, evaluates them and writes an output file per input file; run as
``python3 -m zolm.dask`` it is a command. The model travels as the bytes of
its model file: with a distributed client they are scattered to every worker
once, and each worker process loads the model once and keeps it, keyed by a
hash of the bytes; partitions never carry the model themselves.
"""
from __future__ import annotations

import argparse
import contextlib
import csv as _csv
import hashlib
import logging
import os
import posixpath
import sys
import threading
import uuid

import dask
import pandas as pd

from . import Error, Model, _check, _VALUE_FORMS

__all__ = ["evaluate", "evaluate_files", "main"]

# Models loaded in this process, by the hash of their model file. A worker
# keeps the few it has seen last; _loads counts the loads.
_models = {}
_models_lock = threading.Lock()
_MAX_MODELS = 8
_loads = 0


def _model(key, data):
    global _loads
    with _models_lock:
        model = _models.get(key)
        if model is None:
            model = Model.from_bytes(data, "zlm")
            _loads += 1
            if len(_models) >= _MAX_MODELS:
                _models.pop(next(iter(_models)))
            _models[key] = model
        return model


def _shipping(model):
    """The model file of a model and its hash, made once per model object (a
    saved model file records when it was written, so saving again would give
    other bytes and another hash)."""
    cached = getattr(model, "_dask_shipping", None)
    if cached is None:
        data = model.to_bytes("zlm")
        cached = (data, hashlib.sha256(data).hexdigest())
        model._dask_shipping = cached
    return cached


def _evaluate_partition(part, key, data, options):
    return _model(key, data).evaluate(part, **options)


def _client(client):
    if client is False:
        return None
    if client is not None:
        return client
    try:
        from distributed import get_client
    except ImportError:  # Dask without the distributed scheduler
        return None
    try:
        return get_client()
    except ValueError:  # no client running
        return None


def evaluate(model, ddf, *, client=None, **options):
    """Evaluates the options of the Dask data frame ``ddf`` with ``model``.

    ``options`` are those of ``Model.evaluate`` (form, result, attributes,
    unknown, categorical, threads). ``threads`` defaults to 1: Dask runs
    partitions side by side already, as many as the workers have threads,
    and more threads per partition would only compete with them. ``client`` is the distributed client to ship the
    model with: by default the current one, if any; with ``client=False``, or
    without a client, the model goes into the task graph once, for any
    scheduler. The result is lazy, like every Dask data frame.
    """
    options.setdefault("threads", 1)
    data, key = _shipping(model)
    # The result's columns and dtypes, from the empty frame Dask keeps.
    meta = model.evaluate(ddf._meta, **options)
    client = _client(client)
    if client is not None:
        [shipped] = client.scatter([data], broadcast=True, hash=False)
    else:
        shipped = dask.delayed(data, pure=True)
    return ddf.map_partitions(_evaluate_partition, key, shipped, options, meta=meta,
                              align_dataframes=False)


# ---- Option files ----
#
# Each input file is one partition of a Dask data frame read by dd.read_csv
# on the workers. Its task evaluates the partition and writes the result to a
# hidden temporary file beside its target; only when every partition has
# succeeded are the temporary files renamed to their targets, so a failure
# anywhere leaves no output of the run (and the files the targets held
# before stay as they were).

def _is_csv(path):
    return str(path).lower().endswith(".csv")


def _reader_settings(csv):
    """The pandas reader settings of ZOLmEval's option files: CSV fields may be
    quoted, tab-delimited fields never are."""
    if csv:
        return {"sep": ",", "quotechar": '"'}
    return {"sep": "\t", "quoting": _csv.QUOTE_NONE}


def _input_paths(inputs):
    """The input files, in order: a glob pattern (sorted matches), a path or URL,
    or a list of them. Returns the names used in messages and targets, and the
    names Dask's reader takes (with the protocol of a remote file system)."""
    from fsspec.core import get_fs_token_paths

    items = [inputs] if isinstance(inputs, (str, os.PathLike)) else list(inputs)
    paths = []
    for item in map(os.fspath, items):
        fs, _token, found = get_fs_token_paths(item, mode="rb")
        if not found:
            raise FileNotFoundError(f"No input files match {item!r}")
        paths += sorted(found)
    protocol = fs.protocol if isinstance(fs.protocol, str) else fs.protocol[0]
    if protocol in ("file", "local"):
        return paths, paths
    return paths, [fs.unstrip_protocol(p) for p in paths]


def _targets(sources, output):
    """The output file of each input: in a folder (a name ending in "/" or an
    existing folder) under the input's own name; a name with "*" takes the
    input's number in the sorted list (as Dask's writers number partitions);
    a plain name serves a single input."""
    output = os.fspath(output)
    if output.endswith(("/", os.sep)) or os.path.isdir(output):
        targets = [os.path.join(output, posixpath.basename(s)) for s in sources]
    elif "*" in output:
        targets = [output.replace("*", str(i)) for i in range(len(sources))]
    elif len(sources) == 1:
        targets = [output]
    else:
        raise ValueError(f"{len(sources)} input files need an output folder (a name ending in '/') "
                         f"or an output name with '*', not {output!r}")
    seen = {}
    for source, target in zip(sources, targets):
        key = os.path.abspath(target)
        if key in seen:
            raise ValueError(f"{seen[key]!r} and {source!r} would both be written to {target!r}")
        seen[key] = source
    for source in sources:
        if os.path.abspath(source) in seen:
            raise ValueError(f"{source!r} is an input of this run; write the results elsewhere")
    return targets


def _line_of(source, record, csv):
    """The line of the file where data row ``record`` (0: the first after the
    header) starts, counted as the reader counts rows: blank lines are
    skipped, a quoted CSV field may span lines."""
    import fsspec

    with fsspec.open(source, "rt", encoding="utf-8-sig", errors="replace", newline="") as f:
        if csv:
            reader = _csv.reader(f, delimiter=",", quotechar='"')
        else:
            reader = _csv.reader(f, delimiter="\t", quoting=_csv.QUOTE_NONE)
        row, start = -1, 1  # row -1 is the header
        for fields in reader:
            if fields:
                if row == record:
                    return start
                row += 1
            start = reader.line_num + 1
    return None


def _failing_cell(model, frame, options):
    """(row, message) of the first cell of ``frame`` that cannot be read, the
    message naming its attribute, option and text; None when the fault is not
    in a cell. Only called after a failure: each column is tried alone, then
    halved down to its first bad row."""
    settings = {"form": options["form"], "unknown": options["unknown"], "threads": 1,
                "attributes": "basic"}

    def error(part):
        try:
            model.evaluate(part, **settings)
        except Error as exc:
            return str(exc)
        return None

    for name in frame.columns:
        column = frame[[name]]
        if error(column) is None:
            continue
        good, bad = 0, len(column)  # the first `good` rows read, the first `bad` do not
        while bad - good > 1:
            middle = (good + bad) // 2
            if error(column.iloc[:middle]) is None:
                good = middle
            else:
                bad = middle
        return bad - 1, error(column.iloc[bad - 1:bad])
    return None


def _renamed(exc, message):
    """``exc``'s kind of exception with another message."""
    try:
        return type(exc)(message)
    except Exception:  # an exception that takes other arguments
        return Error(message)


def _located(exc, model, frame, source, options, csv):
    """The error of a partition with its file and line: the header's line 1
    when the columns themselves fail, the line of the first bad cell
    otherwise."""
    try:
        model.evaluate(frame.iloc[:0], form=options["form"], unknown=options["unknown"])
    except Error:
        return _renamed(exc, f"{source}:1: {exc}")
    where = _failing_cell(model, frame, options)
    if where is None:
        return _renamed(exc, f"{source}: {exc}")
    row, message = where
    line = _line_of(source, row, csv)
    return _renamed(exc, f"{source}:{line if line is not None else '?'}: {message}")


def _write_partition(frame, sources, targets, key, data, options, csv, stop, partition_info=None):
    """Evaluates one partition (the file ``sources[i]``, read: option names in
    its first column) and writes it to a temporary file beside ``targets[i]``;
    returns a frame of one cell: the temporary file's name, or None when the
    run has been stopped (the distributed event ``stop`` is set: another
    partition failed) and nothing was written. A task of its own would hold
    the file's frame until it ran, on whichever worker: as a map over the
    read partitions it is fused with the read, so each worker thread holds
    one frame at a time and frames never travel."""
    from distributed import Event

    if Event(stop).is_set():
        return _written(None)
    source, target = sources[partition_info["number"]], targets[partition_info["number"]]
    model = _model(key, data)
    folder = os.path.dirname(target) or "."
    os.makedirs(folder, exist_ok=True)
    temporary = os.path.join(folder, f".{os.path.basename(target)}.{uuid.uuid4().hex}.part")
    try:
        model.write_options(temporary, frame, csv=_is_csv(target), transpose=True, levels=False,
                            names=frame.columns[0], **options)
    except Error as exc:
        _remove(temporary)
        frame = frame.set_index(frame.columns[0])
        raise _located(exc, model, frame, source, options, csv) from None
    except BaseException:
        _remove(temporary)
        raise
    return _written(temporary)


def _written(temporary):
    return pd.DataFrame({"temporary": pd.Series([temporary], dtype=object)})


def _commit(written, target):
    os.replace(written["temporary"].iloc[0], target)


def _remove(path):
    with contextlib.suppress(FileNotFoundError):
        os.remove(path)


@contextlib.contextmanager
def _session(client, workers=None):
    """The distributed client to run on: the one given, the current one, or
    (none current, or ``client=False``) one of a LocalCluster of ``workers``
    processes (default: one per core, one thread each) started for the
    call."""
    found = None if client is False else _client(client)
    if found is not None:
        yield found
        return
    from distributed import Client, LocalCluster

    with LocalCluster(n_workers=workers or os.cpu_count() or 1, threads_per_worker=1,
                      dashboard_address=None, silence_logs=logging.ERROR) as cluster, \
            Client(cluster) as local:
        yield local


def _discard(client, futures):
    """Removes the temporary files of the partitions that were written."""
    done = [f for f in futures if f.status == "finished"]
    if done:
        client.gather([client.submit(_discard_one, f, pure=False) for f in done], errors="skip")


def _discard_one(written):
    temporary = written["temporary"].iloc[0]
    if temporary is not None:
        _remove(temporary)


def _first_failure(futures):
    """Waits until every partition is done or one has failed; the failed one, or None."""
    from distributed import as_completed

    for f in futures:
        if f.status == "error":
            return f
    for f in as_completed(futures):
        if f.status == "error":
            return f
    return None


def evaluate_files(model, inputs, output, *, form="text", output_form=None, attributes="all",
                   unknown="raise", csv=None, client=None, workers=None, progress=True):
    """Evaluates partitioned option files and writes an output file per input.

    ``inputs`` is a glob pattern (``"in/*.csv"``), a path or URL Dask can
    read, or a list of them; each file is one partition, read on a worker by
    ``dask.dataframe.read_csv``: one row per option, a header of attribute
    names, the option names in the first column. Cells are read in ``form``
    (value names by default; "base0"/"base1": value numbers), sets as
    ``a;b``, undefined as ``*`` or empty. ``.csv`` files are comma-separated,
    others tab-delimited, unless ``csv`` says.

    ``output`` is a folder (ending in "/", or existing: each output is named
    as its input), a name with ``*`` (replaced by the input's number in the
    sorted list) or, for one input, a file name. Outputs are written as
    ``ZOLmEval`` writes its transposed outputs: a row per option, plain
    attribute names in the header, ``output_form`` (default: ``form``),
    ``attributes`` "all" or "basic"; ``.csv`` names comma-separated.

    Every partition is written to a temporary file beside its output, and the
    files are renamed to their outputs only when every partition succeeded:
    at the first failure the partitions not yet begun are skipped, those
    written are removed, no output of the run is left, and the error names
    the file and line of the first bad cell of the first failing file (in
    input order, among the files read). ``model`` is a Model or a model file name.
    ``client`` is the distributed client to run on (default: the current one;
    without one, a LocalCluster of ``workers`` processes, default one per
    core, is started for the call; so too with ``client=False``). ``progress`` shows Dask's progress bar
    on standard error. Returns the output names in input order.
    """
    from distributed import Event, progress as progress_bar, wait
    import dask.dataframe as dd

    _check(form, _VALUE_FORMS, "form")
    if output_form is None:
        output_form = form
    _check(output_form, _VALUE_FORMS, "output_form")
    _check(attributes, ("all", "basic"), "attributes")
    _check(unknown, ("raise", "ignore"), "unknown")
    if not isinstance(model, Model):
        model = Model.load(model)
    sources, urls = _input_paths(inputs)
    targets = _targets(sources, output)
    if csv is None:
        csv = _is_csv(sources[0])
    options = {"form": form, "output_form": output_form, "attributes": attributes,
               "unknown": unknown, "threads": 1}
    # Every cell as read, the option names included; one partition per file.
    ddf = dd.read_csv(urls, blocksize=None, dtype=object, keep_default_na=False, na_filter=False,
                      **_reader_settings(csv))
    data, key = _shipping(model)
    with _session(client, workers) as c:
        [shipped] = c.scatter([data], broadcast=True, hash=False)
        # Set at the first failure, so that the partitions not yet begun write nothing.
        stop = Event(f"zolm-evaluate-files-{uuid.uuid4().hex}", client=c)
        written = ddf.map_partitions(_write_partition, sources, targets, key, shipped, options, csv,
                                     stop.name, meta=_written(None).iloc[:0],
                                     align_dataframes=False)
        futures = c.compute(written.to_delayed())
        try:
            if progress:
                # Dask draws on standard output; standard output stays the caller's.
                with contextlib.redirect_stdout(sys.stderr):
                    progress_bar(futures)
            if _first_failure(futures) is not None:
                stop.set()
            wait(futures)
        except BaseException:
            stop.set()
            wait(futures)
            _discard(c, futures)
            raise
        failed = [i for i, f in enumerate(futures) if f.status != "finished"]
        if failed:
            _discard(c, futures)
            exc = futures[failed[0]].exception()
            source = sources[failed[0]]
            if not str(exc).startswith(source):
                exc = _renamed(exc, f"{source}: {exc}")
            raise exc
        c.gather([c.submit(_commit, f, target, pure=False) for f, target in zip(futures, targets)])
    return targets


# ---- The command ----

_PROG = "zolm.dask"


class _Parser(argparse.ArgumentParser):
    def error(self, message):
        self.exit(2, f"{_PROG}: error: {message}\n"
                     f"Try 'python3 -m {_PROG} --help' for more information.\n")


def _parser():
    p = _Parser(prog=f"python3 -m {_PROG}",
                description="Evaluates partitioned option files (one row per option) on a Dask "
                            "cluster and writes an output file per input file.")
    p.add_argument("model", help="the model file")
    p.add_argument("inputs", nargs="+", help="input files: paths, URLs or glob patterns (quoted)")
    p.add_argument("-o", "--output", required=True,
                   help="output folder (ending in '/'), a name with '*' (the input's number), "
                        "or for one input a file name")
    p.add_argument("--scheduler", metavar="ADDRESS",
                   help="address of a running Dask scheduler (default: a local cluster)")
    p.add_argument("--workers", type=int, metavar="N",
                   help="worker processes of the local cluster (default: one per core)")
    p.add_argument("--form", choices=_VALUE_FORMS, default="text",
                   help="cells of the inputs: value names (text, the default) or numbers "
                        "(base0, base1)")
    p.add_argument("--output-form", choices=_VALUE_FORMS,
                   help="cells of the outputs (default: as --form)")
    p.add_argument("--attributes", choices=("all", "basic"), default="all",
                   help="attributes written (default: all)")
    p.add_argument("--ignore-unknown", action="store_true",
                   help="ignore columns that name no attribute")
    p.add_argument("--quiet", action="store_true", help="no progress bar")
    return p


def main(argv=None):
    """The command ``python3 -m zolm.dask``; returns its exit code."""
    args = _parser().parse_args(argv)
    if args.workers is not None and args.workers < 1:
        _parser().error(f"--workers must be at least 1, not {args.workers}")
    inputs = args.inputs[0] if len(args.inputs) == 1 else args.inputs
    # Closing the connection to a busy scheduler can leave a timed-out future in the client's
    # event loop that nothing awaits; asyncio would report it on standard error at exit, after
    # the command's one line. The outcome is decided by then: the report is left out.
    logging.getLogger("asyncio").setLevel(logging.CRITICAL)
    try:
        model = Model.load(args.model)  # before a cluster is reached or started
        client = None
        if args.scheduler:
            from distributed import Client

            client = Client(args.scheduler)
        with client if client is not None else contextlib.nullcontext():
            evaluate_files(model, inputs, args.output, form=args.form,
                           output_form=args.output_form, attributes=args.attributes,
                           unknown="ignore" if args.ignore_unknown else "raise",
                           client=client if client is not None else False, workers=args.workers,
                           progress=not args.quiet and sys.stderr.isatty())
    except Exception as exc:  # one line, as the toolkit's commands report failures
        message = " ".join(str(exc).split("\n")) or type(exc).__name__
        print(f"{_PROG}: error: {message}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    # The module proper, not this __main__ copy: the workers find its
    # functions by their module's name.
    from zolm.dask import main as _main

    sys.exit(_main())
