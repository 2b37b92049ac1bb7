"""Partitioned option files evaluated on a local Dask cluster: zolm.dask.evaluate_files and
python3 -m zolm.dask."""
import csv
import os
import re
import subprocess
import sys

import numpy as np
import pandas as pd
import pytest

import zolm
import zolm.dask

distributed = pytest.importorskip("distributed")
pytest.importorskip("dask.dataframe")

pytestmark = pytest.mark.dask


@pytest.fixture(scope="module")
def client():
    # Threads in this process keep the test fast; a TCP scheduler lets the command connect to it.
    with distributed.LocalCluster(n_workers=2, processes=False, threads_per_worker=1, protocol="tcp",
                                  dashboard_address=None) as cluster, \
            distributed.Client(cluster) as c:
        yield c


def cells(model, rows, form, seed):
    """Random input cells of the basic attributes in ``form``: single values, sets in scale
    order, "*" and empty cells."""
    rng = np.random.default_rng(seed)
    out = {}
    for att in model.basic_attributes:
        n = len(att.scale)
        names = att.scale.values if form == "text" else [str(k + (form == "base1")) for k in range(n)]
        pool = names + [";".join(names[:2]), ";".join(names[1:]), "*", ""]
        out[att.name] = rng.choice(np.array(pool, dtype=object), rows)
    return pd.DataFrame(out, index=pd.Index([f"opt, {i}" for i in range(rows)], dtype=object))


def write_file(path, frame, sep):
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, delimiter=sep, lineterminator="\r\n",
                       quoting=csv.QUOTE_MINIMAL if sep == "," else csv.QUOTE_NONE)
        w.writerow([""] + list(frame.columns))
        for name, row in zip(frame.index, frame.itertuples(index=False)):
            w.writerow([name] + list(row))


def partitions(tmp_path, model, sizes, form, ext, seed=1):
    """Input files of the given sizes (a size of 0: a header only) and the whole frame."""
    frame = cells(model, sum(sizes), form, seed)
    folder = tmp_path / "in"
    folder.mkdir()
    start = 0
    for k, size in enumerate(sizes):
        write_file(folder / f"part-{k}{ext}", frame.iloc[start:start + size], "," if ext == ".csv" else "\t")
        start += size
    return frame, folder


WORDS = {"text": "-vt", "base0": "-v0", "base1": "-v1"}


def zolmeval_output(exe, model_path, frame, tmp_path, ext, form, output_form, attributes):
    """ZOLmEval's transposed output for all the options in one file."""
    whole = tmp_path / f"whole{ext}"
    write_file(whole, frame, "," if ext == ".csv" else "\t")
    out = tmp_path / f"expected{ext}"
    cmd = [str(exe), str(model_path), "-ot", "-in", WORDS[form], str(whole), WORDS[output_form],
           "-aa" if attributes == "all" else "-ab", str(out)]
    proc = subprocess.run(cmd, capture_output=True, text=True)
    assert proc.returncode == 0, proc.stderr
    return out.read_bytes()


def joined(paths):
    """The output files as one file: the first header, then every row in order."""
    data = [p.read_bytes() for p in paths]
    return data[0] + b"".join(d.split(b"\r\n", 1)[1] for d in data[1:])


@pytest.mark.parametrize("seed,wide,ext,form,output_form,attributes,output", [
    (11, False, ".csv", "text", "text", "all", "out/"),
    (12, False, ".tab", "base1", None, "basic", "out/r-*.tab"),
    (13, False, ".csv", "base0", "text", "all", "out/"),
    # A scale of 12 values: the general value store instead of the one-byte table.
    (14, True, ".tab", "text", "base1", "all", "out/"),
])
def test_files_equal_single_process(seed, wide, ext, form, output_form, attributes, output, client,
                                    generated, tmp_path, zolmeval, monkeypatch):
    model_path = generated(seed, wide_scale=wide)
    model = zolm.Model.load(model_path)
    sizes = [40, 0, 7, 113]
    frame, folder = partitions(tmp_path, model, sizes, form, ext, seed)
    zolmeval = zolmeval.resolve()
    monkeypatch.chdir(tmp_path)  # a relative output name
    written = zolm.dask.evaluate_files(model, f"{folder}/*{ext}", output, form=form,
                                       output_form=output_form, attributes=attributes,
                                       client=client, progress=False)
    names = sorted(folder.iterdir())
    if "*" in output:
        expected_names = [tmp_path / output.replace("*", str(k)) for k in range(len(sizes))]
    else:
        expected_names = [tmp_path / "out" / p.name for p in names]
    assert [os.path.abspath(p) for p in written] == [str(p) for p in expected_names]
    # Nothing else in the output folder: no temporary file is left.
    assert sorted(os.listdir(tmp_path / "out")) == sorted(p.name for p in expected_names)
    out_form = output_form or form
    expected = zolmeval_output(zolmeval, model_path, frame, tmp_path, ext, form, out_form, attributes)
    assert joined(expected_names) == expected
    # The cells equal those of one Model.evaluate over all the options.
    single = model.evaluate(frame, form=form, result=out_form, attributes=attributes)
    got = pd.concat([pd.read_csv(p, sep="," if ext == ".csv" else "\t", dtype=str,
                                 keep_default_na=False, index_col=0) for p in expected_names])
    assert list(got.index) == list(frame.index)
    assert (got.to_numpy() == single.to_numpy()).all()


def edit_line(path, line, edit):
    text = path.read_bytes().decode("utf-8").split("\r\n")
    text[line - 1] = edit(text[line - 1])
    path.write_bytes("\r\n".join(text).encode("utf-8"))


def set_cell(line_text, column, value):
    fields = next(csv.reader([line_text]))
    fields[column] = value
    return ",".join(f'"{f}"' for f in fields)


@pytest.mark.parametrize("case", ["value", "number", "blank lines", "header", "ragged"])
def test_bad_cell_names_file_and_line_and_leaves_nothing(case, client, generated, tmp_path):
    model = zolm.Model.load(generated(21))
    form = "base1" if case == "number" else "text"
    frame, folder = partitions(tmp_path, model, [30, 25, 30], form, ".csv", seed=21)
    bad = folder / "part-1.csv"
    first = model.basic_attributes[0].name
    if case == "header":
        edit_line(bad, 1, lambda s: s.replace(first, "No such attribute", 1))
        line, words = 1, ["No such attribute"]
    elif case == "ragged":
        edit_line(bad, 9, lambda s: s + ",extra")
        line, words = 9, ["line 9"]
    else:
        # The 12th option of the file: line 13 (the header is line 1), or 15 with two blank
        # lines before it, which the reader skips.
        value = "99" if case == "number" else "no-such-value"
        edit_line(bad, 13, lambda s: set_cell(s, 1, value))
        line, words = 13, [f'"{first}"', f'"{value}"', f'option "{frame.index[30 + 11]}"']
        if case == "blank lines":
            edit_line(bad, 5, lambda s: "\r\n\r\n" + s)
            line = 15
    # An output that exists already stays as it was.
    out = tmp_path / "out"
    out.mkdir()
    (out / "part-0.csv").write_text("old")
    with pytest.raises((zolm.Error, ValueError)) as info:
        zolm.dask.evaluate_files(model, str(folder / "*.csv"), str(out) + "/", form=form,
                                 client=client, progress=False)
    message = str(info.value)
    assert message.startswith(f"{bad}:{line}: ") or (case == "ragged" and message.startswith(f"{bad}: ")), message
    for word in words:
        assert word in message
    assert sorted(os.listdir(out)) == ["part-0.csv"]
    assert (out / "part-0.csv").read_text() == "old"


def test_command_line(client, generated, tmp_path, zolmeval):
    model_path = generated(31)
    model = zolm.Model.load(model_path)
    frame, folder = partitions(tmp_path, model, [20, 30], "base1", ".tab", seed=31)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    command = [sys.executable, "-m", "zolm.dask", str(model_path), str(folder / "*.tab"),
               "-o", str(tmp_path / "out") + "/", "--scheduler", client.scheduler.address,
               "--form", "base1", "--output-form", "text"]
    proc = subprocess.run(command, capture_output=True, text=True, env=env, timeout=120)
    assert proc.returncode == 0, proc.stderr
    assert proc.stdout == ""
    got = joined(sorted((tmp_path / "out").iterdir()))
    assert got == zolmeval_output(zolmeval, model_path, frame, tmp_path, ".tab", "base1", "text", "all")
    # A failure is one line on standard error, exit code 1; a bad argument, exit code 2.
    proc = subprocess.run(command[:-4] + ["--form", "text"], capture_output=True, text=True,
                          env=env, timeout=120)
    assert proc.returncode == 1
    assert re.match(re.escape(f"zolm.dask: error: {folder / 'part-0.tab'}:") + r"\d+: Attribute ",
                    proc.stderr)
    assert proc.stderr.count("\n") == 1
    proc = subprocess.run(command[:4], capture_output=True, text=True, env=env, timeout=120)
    assert proc.returncode == 2
    assert proc.stderr.startswith("zolm.dask: error: the following arguments are required: inputs, -o")


def test_without_a_client_a_local_cluster_is_started(generated, tmp_path):
    """client=False: a LocalCluster of worker processes is started for the call (as the
    command does without --scheduler) and closed after it."""
    model = zolm.Model.load(generated(41))
    frame, folder = partitions(tmp_path, model, [15], "text", ".tab", seed=41)
    written = zolm.dask.evaluate_files(model, folder / "part-0.tab", tmp_path / "one.tab",
                                       client=False, workers=1, progress=False)
    assert written == [str(tmp_path / "one.tab")]
    model.write_options(tmp_path / "single.tab", frame, transpose=True, levels=False,
                        output_form="text", attributes="all")
    assert (tmp_path / "one.tab").read_bytes() == (tmp_path / "single.tab").read_bytes()
