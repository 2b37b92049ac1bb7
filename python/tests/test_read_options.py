"""Data files read as `zolm evaluate` reads them: the layout recognised from the names, value
names or numbers, and every mistake named with its file, line and column."""
import os
import subprocess
from pathlib import Path

import pandas as pd
import pytest

import zolm
from conftest import EXAMPLES


def _numbers(model, frame, first):
    """The frame's value names as value numbers counted from `first`."""
    out = frame.copy()
    for name in frame.columns:
        values = model.attribute(name).scale.values
        out[name] = [t if t == "*" else ";".join(str(values.index(v) + first) for v in t.split(";"))
                     for t in frame[name]]
    return out


def _depth(model, name):
    return model.attribute(name).path.count("\\") - 2


def _write_rows(frame, path, sep, header=None):
    out = frame.copy()
    if header is not None:
        out.columns = header
    out.to_csv(path, sep=sep, index_label="")


# Each layout writes the same options its own way; every one reads back as the example.
LAYOUTS = {
    "one row per option, CSV": lambda m, f, p: _write_rows(f, p.with_suffix(".csv"), ","),
    "one row per option, tab": lambda m, f, p: _write_rows(f, p, "\t"),
    "indented header": lambda m, f, p: _write_rows(
        f, p, "\t", [". " * _depth(m, c) + c for c in f.columns]),
    "attributes as rows": lambda m, f, p: f.T.to_csv(p, sep="\t", index_label=""),
    "path names": lambda m, f, p: _write_rows(
        f, p.with_suffix(".csv"), ",", ["\\" + m.attribute(c).path.split("\\", 2)[2] for c in f.columns]),
}


@pytest.mark.parametrize("layout", LAYOUTS)
def test_every_layout_reads_the_same_options(model, frame, tmp_path, layout):
    LAYOUTS[layout](model, frame, tmp_path / "in.tab")
    path = next(tmp_path.glob("in.*"))
    pd.testing.assert_frame_equal(model.read_options(path), frame)
    # The layout said outright gives the same.
    said = "columns" if layout == "attributes as rows" else "rows"
    pd.testing.assert_frame_equal(model.read_options(path, layout=said), frame)


@pytest.mark.parametrize("form,first", [("base1", 1), ("base0", 0)])
def test_value_numbers(model, frame, tmp_path, form, first):
    _write_rows(_numbers(model, frame, first), tmp_path / "n.csv", ",")
    pd.testing.assert_frame_equal(model.read_options(tmp_path / "n.csv", form=form), frame)
    got = model.read_options(tmp_path / "n.csv", form=form, result="base1")
    pd.testing.assert_frame_equal(got, _numbers(model, frame, 1))


def test_value_names_whatever_the_model_settings(generated, tmp_path):
    """A model without settings (value numbers are its default form) still reads a file of
    value names by default: never the letters of a name as a set."""
    model = zolm.Model.load(generated(5))
    basic = model.basic_attributes
    frame = pd.DataFrame({a.name: [a.scale.values[k % len(a.scale)] for k in range(6)] for a in basic},
                         index=[f"flat {k}" for k in range(6)])
    frame.to_csv(tmp_path / "flats.csv", index_label="Option")
    got = model.read_options(tmp_path / "flats.csv")
    pd.testing.assert_frame_equal(got, frame)
    evaluated = model.evaluate(got)
    assert list(evaluated.index) == list(frame.index)


def test_evaluated_files_read_back_with_their_aggregates(model, frame, tmp_path):
    model.write_options(tmp_path / "all.tab", frame, attributes="all", transpose=True)
    back = model.read_options(tmp_path / "all.tab")
    pd.testing.assert_frame_equal(back, model.evaluate(frame)[back.columns])
    assert set(back.columns) == {a.name for a in model.attributes}


def test_unknown_and_missing_columns(model, frame, tmp_path):
    path = tmp_path / "extra.csv"
    _write_rows(frame.assign(Colour="red").drop(columns=frame.columns[0]), path, ",")
    with pytest.raises(zolm.ModelError, match='column "Colour" names no attribute of the model'):
        model.read_options(path)
    with pytest.raises(zolm.ModelError, match=f'no column for the basic attributes "{frame.columns[0]}"'):
        model.read_options(path, unknown="ignore")
    with pytest.warns(UserWarning, match='"Colour" names no attribute of the model and is ignored'):
        got = model.read_options(path, unknown="ignore", missing="undefined")
    pd.testing.assert_frame_equal(got, frame.drop(columns=frame.columns[0]))


def _bad_cell(model, frame, tmp_path):
    """A file with one misspelt value name in its third line."""
    att = model.basic_attributes[1]
    bad = frame.copy()
    good = att.scale.values[1]
    bad.iloc[1, list(bad.columns).index(att.name)] = good[:-2] + good[-1] + good[-2]
    path = tmp_path / "bad.csv"
    _write_rows(bad, path, ",")
    values = ", ".join(att.scale.values)
    typo = bad.iloc[1][att.name]
    return path, f'{path}:3: column "{att.name}": "{typo}" is no value of {att.name} ({values}); did you mean "{good}"?'


def test_mistakes_are_named_as_zolm_names_them(model, frame, tmp_path):
    path, expected = _bad_cell(model, frame, tmp_path)
    with pytest.raises(zolm.ModelError) as err:
        model.read_options(path)
    assert str(err.value) == expected
    exe = os.environ.get("ZOLM")
    if exe:  # the command line says the same
        proc = subprocess.run([exe, "evaluate", str(EXAMPLES / "supplier.zlm"), str(path)],
                              capture_output=True, text=True)
        assert proc.returncode != 0
        assert proc.stderr.strip() == f"zolm: error: {expected}"


@pytest.mark.parametrize("text,kwargs,message", [
    ("Nothing\tA\nAt all\t1\n", {}, "cannot tell the layout"),
    ("", {}, "the file is empty"),
    ("\tUnit price\nO1\t\"low\n", {"missing": "undefined"}, "a quoted field has no closing quote"),
    ("\tUnit price\nO1\tlow\tx\n", {"missing": "undefined"}, "3 fields, but the header has 2"),
    ("\tUnit price\nO1\t4\n", {"missing": "undefined", "form": "base1"},
     'column "Unit price": "4" is no value number of Unit price (1 to 3)'),
])
def test_bad_files(model, tmp_path, text, kwargs, message):
    path = tmp_path / "bad.tab"
    path.write_text(text, encoding="utf-8")
    with pytest.raises(zolm.ModelError, match=message.replace("(", r"\(").replace(")", r"\)")):
        model.read_options(path, **kwargs)
    assert Path(path).read_text(encoding="utf-8") == text
