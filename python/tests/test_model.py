"""Loading, saving and walking models; every error path."""
import math
import os
import pickle
import xml.etree.ElementTree as ET

import pandas as pd
import pytest

import zolm
from conftest import EXAMPLES


def xml_attributes(path):
    """(name, value names, bad, good, LOW text, input names) per attribute,
    in pre-order, read straight from the model file."""
    out = []

    def walk(e):
        for a in e.findall("ATTRIBUTE"):
            values = a.findall("SCALE/SCALEVALUE")
            out.append((
                a.findtext("NAME"),
                [v.findtext("NAME") for v in values],
                [v.findtext("NAME") for v in values if v.findtext("GROUP") == "BAD"],
                [v.findtext("NAME") for v in values if v.findtext("GROUP") == "GOOD"],
                a.findtext("FUNCTION/LOW"),
                [c.findtext("NAME") for c in a.findall("ATTRIBUTE")],
            ))
            walk(a)
    walk(ET.parse(path).getroot())
    return out


@pytest.mark.parametrize("source", ["example", "generated"])
def test_tree_as_in_the_file(source, generated):
    path = EXAMPLES / "supplier.zlm" if source == "example" else generated(5)
    model = zolm.Model.load(path)
    expected = xml_attributes(path)
    assert [a.name for a in model.attributes] == [e[0] for e in expected]
    for att, (name, values, bad, good, low, inputs) in zip(model.attributes, expected):
        assert att.scale.values == values
        assert len(att.scale) == len(values)
        if source == "example":
            assert att.scale.bad == bad and att.scale.good == good
        assert [i.name for i in att.inputs] == inputs
        assert att.is_basic == (not inputs)
        for i in att.inputs:
            assert i.parent == att
        if inputs:
            rules = att.function.rules
            assert len(rules) == math.prod(len(i.scale) for i in att.inputs)
            assert "".join(chr(48 + r.low) for r in rules) == low
            # Canonical order: the last input varies fastest.
            assert rules[1].args[-1] == 1 if len(att.inputs[-1].scale) > 1 else True
            table = att.function.to_frame()
            assert list(table.columns) == inputs + ["low", "high", "entered"]
            assert list(table["low"]) == [values[r.low] for r in rules]
        else:
            assert att.function is None
    top = model.top_attributes
    assert [t.parent for t in top] == [None] * len(top)


def test_function_analyses(example_model_path):
    model = zolm.Model.load(example_model_path)
    fn = model.attributes[0].function
    w = fn.weights()
    assert list(w.index) == [a.name for a in model.attributes[0].inputs]
    assert w["actual"].sum() == pytest.approx(100.0)
    assert 0.0 <= fn.determined <= 1.0 and fn.entered <= len(fn)
    assert str(fn).startswith("Rules: ")
    report = model.status_report()
    for path, lines in report.items():
        assert lines and all(isinstance(x, str) for x in lines)
    assert isinstance(fn.status_report(), list)


@pytest.mark.parametrize("ext", ["zlm", "json", "kel", "murn"])
def test_save_load_round_trip(ext, example_model_path, tmp_path):
    model = zolm.Model.load(example_model_path)
    out = tmp_path / f"copy.{ext}"
    warnings = model.save(out)
    assert all(isinstance(w, str) and w for w in warnings)
    if ext in ("zlm", "json"):  # they carry everything
        assert warnings == []
    again = zolm.Model.load(out)
    assert [a.path for a in again.attributes] == [a.path for a in model.attributes]
    assert [a.scale.values for a in again.attributes] == [a.scale.values for a in model.attributes]
    assert [r for a in again.attributes if a.function for r in a.function.rules] == \
        [r for a in model.attributes if a.function for r in a.function.rules]
    assert zolm.Model.from_bytes(model.to_bytes(ext), ext).to_bytes(ext) == again.to_bytes(ext)
    frame = model.read_options(EXAMPLES / "suppliers.tab")
    pd.testing.assert_frame_equal(again.evaluate(frame), model.evaluate(frame))


def test_pickle_round_trip(example_model_path):
    model = zolm.Model.load(example_model_path)
    copy = pickle.loads(pickle.dumps(model))
    assert copy.to_bytes() == model.to_bytes()
    frame = model.read_options(EXAMPLES / "suppliers.tab")
    pd.testing.assert_frame_equal(copy.evaluate(frame), model.evaluate(frame))


def error_cases(tmp_path, model_path):
    bad_xml = tmp_path / "bad.zlm"
    bad_xml.write_text('<?xml version="1.0" encoding="UTF-8"?>\n<ZOLm><ATTRIBUTE>\n', encoding="utf-8")
    missing = tmp_path / "missing.zlm"
    model = zolm.Model.load(model_path)
    att = model.basic_attributes[0]
    name = att.name
    ok = pd.DataFrame({name: [att.scale.values[0]]}, index=["first"])
    return {
        "missing file": (lambda: zolm.Model.load(missing), zolm.FileError, str(missing)),
        "bad xml": (lambda: zolm.Model.load(bad_xml), zolm.XmlError, "line"),
        "unknown extension": (lambda: zolm.Model.load(tmp_path / "m.txt"), zolm.ModelError, "m.txt"),
        "unknown format": (lambda: zolm.Model.load(model_path, format="xls"), zolm.ModelError, '"xls"'),
        "bad json": (lambda: zolm.Model.from_bytes(b"{", "json"), zolm.ModelError, "JSON"),
        "unknown column": (lambda: model.evaluate(ok.assign(Nope=["x"])), zolm.ModelError, '"Nope"'),
        "value not on scale": (lambda: model.evaluate(pd.DataFrame({name: ["a", "zzz"]}, index=["o1", "o2"]).iloc[1:]),
                               zolm.ModelError, f'Attribute "{name}", option "o2": "zzz"'),
        "base1 zero": (lambda: model.evaluate(pd.DataFrame({name: [0]}), form="base1"),
                       zolm.ModelError, '"0"'),
        "base0 too high": (lambda: model.evaluate(pd.DataFrame({name: [str(len(att.scale))]}), form="base0"),
                           zolm.ModelError, "base0 form"),
        "fraction": (lambda: model.evaluate(pd.DataFrame({name: [1.5]}), form="base0"),
                     zolm.ModelError, "1.5"),
        "cell type": (lambda: model.evaluate(pd.DataFrame({name: [{"a": 1}]})), zolm.ModelError, "dict"),
        "set member type": (lambda: model.evaluate(pd.DataFrame({name: [{None}]})), zolm.ModelError, "NoneType"),
        "value form": (lambda: model.evaluate(ok, form="names"), ValueError, "form"),
        "result form": (lambda: model.evaluate(ok, result="json"), ValueError, "result"),
        "not a frame": (lambda: model.evaluate([1, 2]), TypeError, "DataFrame"),
        "missing option file": (lambda: model.read_options(tmp_path / "none.tab"), zolm.FileError, "none.tab"),
        "bad option file": (lambda: model.read_options(_bad_tab(tmp_path, name), missing="undefined"),
                            zolm.ModelError, f'bad.tab:2: column "O1": "not-a-value" is no value of {name} ('),
        "unwritable": (lambda: model.write_options(tmp_path / "no" / "dir.tab", ok), zolm.FileError, "dir.tab"),
        # Two columns for one attribute: which one counts would be left to chance.
        "duplicate column": (lambda: model.evaluate(pd.concat([ok, ok.assign(**{name: ["x"]})], axis=1)),
                             zolm.ModelError, f'Two columns are named "{name}"'),
        "duplicate unknown column": (lambda: model.evaluate(pd.concat([ok.assign(Nope=[1]), ok[[]].assign(Nope=[2])], axis=1),
                                                            unknown="ignore"),
                                     zolm.ModelError, '"Nope"'),
        "duplicate column written": (lambda: model.write_options(tmp_path / "dup.tab", pd.concat([ok, ok], axis=1)),
                                     zolm.ModelError, f'"{name}"'),
    }


def _bad_tab(tmp_path, name):
    p = tmp_path / "bad.tab"
    p.write_text(f"\tO1\n{name}\tnot-a-value\n", encoding="utf-8")
    return p


CASES = ["missing file", "bad xml", "unknown extension", "unknown format", "bad json", "unknown column", "value not on scale",
         "base1 zero", "base0 too high", "fraction", "cell type", "set member type", "value form",
         "result form", "not a frame", "missing option file", "bad option file", "unwritable",
         "duplicate column", "duplicate unknown column", "duplicate column written"]


@pytest.mark.parametrize("case", CASES)
def test_errors_raise_with_clear_messages(case, tmp_path, example_model_path):
    call, error, text = error_cases(tmp_path, example_model_path)[case]
    with pytest.raises(error) as info:
        call()
    assert text in str(info.value)
    if error is not ValueError and error is not TypeError:
        assert isinstance(info.value, zolm.Error)


@pytest.mark.parametrize("how", ["same name", "through ..", "hard link", "symbolic link"])
@pytest.mark.parametrize("writer", ["write_options", "save"])
def test_writers_refuse_the_model_file(how, writer, tmp_path, example_model_path):
    """The file the model was loaded from is never an output, however it is named; nothing is
    written, not even a temporary file."""
    model_path = tmp_path / "supplier.zlm"
    model_path.write_bytes(example_model_path.read_bytes())
    (tmp_path / "x").mkdir()
    model = zolm.Model.load(model_path)
    target = {
        "same name": model_path,
        "through ..": tmp_path / "x" / ".." / "supplier.zlm",
        "hard link": tmp_path / "hard.tab",
        "symbolic link": tmp_path / "link.tab",
    }[how]
    if how == "hard link":
        os.link(model_path, target)
    elif how == "symbolic link":
        os.symlink("supplier.zlm", target)
    before = sorted(os.listdir(tmp_path))
    frame = model.read_options(EXAMPLES / "suppliers.tab")
    with pytest.raises(zolm.FileError) as info:
        if writer == "save":
            model.save(target, format="json")
        else:
            model.write_options(target, frame)
    assert "is the model file the model was loaded from" in str(info.value)
    assert str(target) in str(info.value)
    assert model_path.read_bytes() == example_model_path.read_bytes()
    assert sorted(os.listdir(tmp_path)) == before
    # Any other file is written, over an old one as well.
    model.write_options(tmp_path / "out.tab", frame)
    model.write_options(tmp_path / "out.tab", frame)
    written = zolm.Model.load(model_path).read_options(tmp_path / "out.tab")
    assert written.index.tolist() == frame.index.tolist()


def test_a_failed_write_leaves_the_old_file(tmp_path, example_model_path):
    model = zolm.Model.load(example_model_path)
    frame = model.read_options(EXAMPLES / "suppliers.tab")
    out = tmp_path / "out.tab"
    out.write_text("old", encoding="utf-8")
    with pytest.raises(zolm.ModelError):
        model.write_options(out, frame.assign(Nope="x"))
    assert out.read_text(encoding="utf-8") == "old"
    assert os.listdir(tmp_path) == ["out.tab"]


def test_error_hierarchy():
    for cls in (zolm.ModelError, zolm.XmlError, zolm.KelError, zolm.ListError, zolm.ConvertError,
                zolm.RangeError, zolm.FileError):
        assert issubclass(cls, zolm.Error)
    assert issubclass(zolm.FileError, OSError)


def test_unknown_columns_can_be_ignored(example_model_path):
    model = zolm.Model.load(example_model_path)
    frame = model.read_options(EXAMPLES / "suppliers.tab")
    pd.testing.assert_frame_equal(model.evaluate(frame.assign(id=range(len(frame))), unknown="ignore"),
                                  model.evaluate(frame))
    # An evaluated frame goes back in: its aggregate columns are ignored.
    result = model.evaluate(frame)
    pd.testing.assert_frame_equal(model.evaluate(result), result)
