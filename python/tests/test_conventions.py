"""What a pandas user expects: scale categoricals, attribute paths, documentation and type
stubs, frames made by numpy."""
import ast
import inspect
import pathlib

import numpy as np
import pandas as pd
import pytest

import zolm
import zolm._zolm
from conftest import EXAMPLES


def test_categoricals_follow_the_scales(model, frame):
    text = model.evaluate(frame)
    cat = model.evaluate(frame, categorical=True)
    assert list(cat.columns) == list(text.columns)
    for att in model.attributes:
        column = cat[att.name]
        scale = att.scale
        # Every value of the scale, seen or not, in the scale's order.
        assert list(column.cat.categories) == scale.values
        assert column.cat.ordered == (scale.order != "none")
        assert column.dtype == scale.dtype()
        for t, c in zip(text[att.name], column):
            if t in scale.values:
                assert c == t
            else:  # a set or undefined
                assert pd.isna(c)
    # Comparisons and sorting go by the scale.
    top = model.top_attributes[0]
    scale = top.scale
    best = scale.values[-1] if scale.order == "ascending" else scale.values[0]
    at_least = cat[top.name] >= scale.values[1]
    assert at_least.sum() == sum(
        1 for t in text[top.name] if t in scale.values and scale.values.index(t) >= 1)
    ranked = cat.sort_values(top.name)[top.name].dropna()
    positions = [scale.values.index(v) for v in ranked]
    assert positions == sorted(positions)
    assert best in scale.values


def test_categoricals_of_value_numbers_and_read_files(model, frame):
    numbers = model.evaluate(frame, result="base1", categorical=True)
    for att in model.attributes:
        assert list(numbers[att.name].cat.categories) == [str(k + 1) for k in range(len(att.scale))]
    read = model.read_options(EXAMPLES / "suppliers.tab", categorical=True)
    for name in read.columns:
        att = model.attribute(name.lstrip(". ")) if name.lstrip(". ") else None
        if att is not None:
            assert list(read[name].cat.categories) == att.scale.values
    with pytest.raises(ValueError, match="set"):
        model.evaluate(frame, result="set", categorical=True)


def test_unordered_scales_give_unordered_categoricals():
    text = ('<?xml version="1.0" encoding="UTF-8"?><ZOLm><ATTRIBUTE><NAME>Top</NAME>'
            '<SCALE><ORDER>NONE</ORDER><SCALEVALUE><NAME>red</NAME></SCALEVALUE>'
            '<SCALEVALUE><NAME>blue</NAME></SCALEVALUE></SCALE></ATTRIBUTE></ZOLm>')
    m = zolm.Model.from_bytes(text.encode())
    if m.attribute("Top").scale.order != "none":
        pytest.skip("the model file spells an unordered scale otherwise")
    got = m.evaluate(pd.DataFrame({"Top": ["blue", "red", None]}), categorical=True)
    assert not got["Top"].cat.ordered
    assert list(got["Top"].cat.categories) == ["red", "blue"]
    assert got["Top"].iloc[0] == "blue" and pd.isna(got["Top"].iloc[2])


def test_attributes_by_name_and_by_path(model):
    for att in model.attributes:
        assert model.attribute(att.path) == att
        top_down = "\\" + att.path.split("\\", 2)[-1]
        assert model.attribute(top_down) == att
    first = model.attributes[0]
    assert model.attribute(first.name) == first
    for bad in ["no such", "\\Nope", first.path + "\\x"]:
        with pytest.raises(KeyError):
            model.attribute(bad)


def test_public_api_is_documented():
    public = [zolm.Model, zolm.Scale, zolm.Function, zolm.Attribute, zolm.Rule]
    for cls in public:
        assert inspect.getdoc(cls), cls
        for name, member in inspect.getmembers(cls):
            if name.startswith("_"):
                continue
            if isinstance(member, property) or inspect.isfunction(member) or inspect.ismethod(member) \
                    or type(member).__name__ in ("instancemethod", "builtin_function_or_method"):
                assert inspect.getdoc(member), f"{cls.__name__}.{name} has no docstring"
    # help() lists the scale's properties with their texts.
    text = pydoc_text(zolm.Scale)
    for prop in ("values", "order", "bad", "good", "descriptions", "unit"):
        assert prop in text


def pydoc_text(obj):
    import pydoc
    return pydoc.render_doc(obj, renderer=pydoc.plaintext)


def test_type_stubs_match_the_extension():
    stub = pathlib.Path(zolm._zolm.__file__).with_name("_zolm.pyi")
    assert stub.exists(), "the stubs are installed beside the extension"
    assert (stub.parent / "py.typed").exists()
    tree = ast.parse(stub.read_text(encoding="utf-8"))
    declared = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            declared[node.name] = {n.name for n in node.body if isinstance(n, ast.FunctionDef)}
        elif isinstance(node, ast.AnnAssign):
            declared[node.target.id] = set()
    module = {n for n in dir(zolm._zolm) if not n.startswith("__")} | {"__version__"}
    stubbed = {n for n in declared if not n.startswith("_") or n in ("_Model", "__version__")}
    assert module == stubbed | ({"_Model"} & module)
    for cls in ("Attribute", "_Model"):
        members = {n for n in dir(getattr(zolm._zolm, cls)) if not n.startswith("__")}
        assert members == {n for n in declared[cls] if not n.startswith("__")}, cls


def test_frames_made_by_numpy_read_as_frames_read_from_files(model, frame):
    """Columns built by numpy hold a new object per cell; they give what a frame read from a
    file gives (once per distinct text, which keeps them as fast)."""
    basic = [a.name for a in model.basic_attributes]
    rng = np.random.default_rng(5)
    rows = 20000
    made = pd.DataFrame({name: rng.choice(np.array(model.attribute(name).scale.values), rows)
                         for name in basic})
    assert made[basic[0]].map(id).nunique() > 256
    shared = made.apply(lambda col: col.map(lambda v, memo={}: memo.setdefault(v, v)))
    pd.testing.assert_frame_equal(model.evaluate(made), model.evaluate(shared))
    # A bad cell is still named, at its row.
    bad = made.copy()
    bad.iloc[rows - 3, 0] = "no such value"
    with pytest.raises(zolm.Error):
        model.evaluate(bad)
