"""Evaluation of data frames, checked against ZOLmEval on the same options."""
import random
import subprocess

import numpy as np
import pandas as pd
import pytest

import zolm
from conftest import EXAMPLES, TEST_MODELS, run_zolmeval


def random_frame(model, rows, seed, form, ordered=False):
    """Options for the model's basic attributes in every cell form the module
    reads, and the same options as the texts of a transposed tab file. With
    ordered, sets given as texts or lists name their values in scale order."""
    rnd = random.Random(seed)
    frame, texts = {}, {}
    base = {"base0": 0, "base1": 1}.get(form)

    def member(names, k):
        return names[k] if base is None else k + base

    for j, att in enumerate(model.basic_attributes):
        names = att.scale.values
        cells, cell_texts = [], []
        for _ in range(rows):
            kind = rnd.randrange(10)
            k = rnd.randrange(len(names))
            k2 = rnd.randrange(len(names))
            if ordered and kind in (4, 6):
                k, k2 = sorted(rnd.sample(range(len(names)), 2))
                if kind == 6:  # the list is written k2, k
                    k, k2 = k2, k
            if kind <= 3:  # one value, as text (or as a number in a base form)
                cell = member(names, k)
                text = str(cell)
            elif kind == 4:  # a set as text, in file order
                cell = f"{member(names, k)};{member(names, k2)}"
                text = cell
            elif kind == 5:  # a Python set: stored ascending
                cell = {member(names, k), member(names, k2)}
                text = ";".join(str(member(names, i)) for i in sorted({k, k2}))
            elif kind == 6:  # a list keeps its order
                cell = [member(names, k2), member(names, k)]
                text = f"{member(names, k2)};{member(names, k)}"
            elif kind == 7:
                cell = rnd.choice([None, float("nan"), "", pd.NA])
                text = ""
            elif kind == 8:
                cell = "*"
                text = "*"
            else:
                cell = str(member(names, k)) if base is not None else member(names, k)
                text = str(cell)
            cells.append(cell)
            cell_texts.append(text)
        frame[att.name] = cells
        texts[att.name] = cell_texts
    index = [f"opt {i}" for i in range(rows)]
    return pd.DataFrame(frame, index=index), pd.DataFrame(texts, index=index)


def write_tab(texts, path):
    lines = ["\t" + "\t".join(texts.columns)]
    for name, row in texts.iterrows():
        lines.append(name + "\t" + "\t".join(row))
    path.write_text("\r\n".join(lines) + "\r\n", encoding="utf-8")


def read_tab(path):
    """A transposed tab file as (column names, option names, rows of texts)."""
    lines = path.read_text(encoding="utf-8").splitlines()
    header = lines[0].split("\t")[1:]
    rows = [line.split("\t") for line in lines[1:]]
    return header, [r[0] for r in rows], [r[1:] for r in rows]


MODELS = {
    "example": lambda gen: EXAMPLES / "supplier.zlm",
    "generated": lambda gen: gen(1),
    "wide scale": lambda gen: gen(2, wide_scale=True),
    "linked": lambda gen: gen(3, linking=True),
}


@pytest.mark.parametrize("ordered", [False, True], ids=["any order", "scale order"])
@pytest.mark.parametrize("form", ["text", "base0", "base1"])
@pytest.mark.parametrize("which", list(MODELS))
def test_results_equal_zolmeval(which, form, ordered, generated, tmp_path, zolmeval):
    """Sets in scale order let small-scale models take the one-byte path;
    any order, and wide scales or links, take the general one."""
    path = MODELS[which](generated)
    model = zolm.Model.load(path)
    frame, texts = random_frame(model, 300, seed=len(which), form=form, ordered=ordered)
    write_tab(texts, tmp_path / "in.tab")
    word = {"text": "-vt", "base0": "-v0", "base1": "-v1"}[form]
    for result, out_word in [("text", "-vt"), ("base0", "-v0"), ("base1", "-v1")]:
        out = tmp_path / f"out-{result}.tab"
        run_zolmeval(zolmeval, path, tmp_path / "in.tab", out, in_words=(word,), out_words=(out_word,))
        header, options, rows = read_tab(out)
        got = model.evaluate(frame, form=form, result=result)
        assert list(got.columns) == header
        assert list(got.index) == options
        assert got.to_numpy().tolist() == rows, result
    # The model's linked attribute carries its target's values.
    if which == "linked":
        assert any(a.link is not None for a in model.attributes)


@pytest.mark.parametrize("wide", [False, True], ids=["small scales", "wide scale"])
def test_column_types_read_alike(generated, wide):
    """Categorical, integer, float and object columns of the same values
    evaluate alike, and a basic attribute without a column is undefined."""
    model = zolm.Model.load(generated(4, wide_scale=wide))
    basic = model.basic_attributes
    rnd = random.Random(4)
    codes = {a.name: [rnd.randrange(len(a.scale)) for _ in range(200)] for a in basic}
    as_text = pd.DataFrame({a.name: [a.scale.values[k] for k in codes[a.name]] for a in basic})
    as_category = as_text.astype("category")
    as_int = pd.DataFrame(codes)
    as_float = as_int.astype(float)
    expected = model.evaluate(as_text)
    pd.testing.assert_frame_equal(model.evaluate(as_category), expected)
    pd.testing.assert_frame_equal(model.evaluate(as_int, form="base0"), expected)
    pd.testing.assert_frame_equal(model.evaluate(as_float, form="base0"), expected)
    pd.testing.assert_frame_equal(model.evaluate(as_int + 1, form="base1"), expected)

    # Undefined cells and a missing column mean every value.
    dropped = as_text.drop(columns=[basic[0].name])
    blank = as_text.assign(**{basic[0].name: None})
    star = as_text.assign(**{basic[0].name: "*"})
    results = [model.evaluate(f) for f in (dropped, blank, star)]
    for got in results:
        pd.testing.assert_frame_equal(got, results[0])
        assert set(got[basic[0].name]) == {"*"}
    # Other basic values stay as given.
    others = [a.name for a in basic[1:]]
    pd.testing.assert_frame_equal(results[0][others], expected[others])


def test_result_forms_agree(example_model_path):
    model = zolm.Model.load(example_model_path)
    frame = model.read_options(EXAMPLES / "suppliers.tab")
    text = model.evaluate(frame)
    sets = model.evaluate(frame, result="set")
    cat = model.evaluate(frame, categorical=True)
    # Categoricals hold single values; sets and undefined cells are missing there.
    single = text.apply(lambda col: col.map(lambda t: t if ";" not in t and t != "*" else np.nan))
    pd.testing.assert_frame_equal(cat.astype(object), single.astype(object))
    for att in model.attributes:
        for t, s in zip(text[att.name], sets[att.name]):
            assert isinstance(s, frozenset)
            assert s == (set(att.scale.values) if t == "*" else set(t.split(";")))
    basic = model.evaluate(frame, attributes="basic")
    assert list(basic.columns) == [a.name for a in model.basic_attributes]


def test_index_and_stored_options_kept():
    model = zolm.Model.load(TEST_MODELS / "full.zlm")
    stored = model.option_names
    before = model.to_bytes()
    att = model.basic_attributes[0]
    frame = pd.DataFrame({att.name: [att.scale.values[0]] * 3}, index=[10, 5, 7])
    got = model.evaluate(frame)
    assert list(got.index) == [10, 5, 7]
    assert model.option_names == stored and stored
    assert model.to_bytes() == before


def test_write_options_as_zolmeval(example_model_path, tmp_path, zolmeval):
    model = zolm.Model.load(example_model_path)
    src = EXAMPLES / "suppliers.tab"
    frame = model.read_options(src)
    for csv, name in [(False, "py.tab"), (True, "py.csv")]:
        model.write_options(tmp_path / name, frame, attributes="all", transpose=True)
    words = ["-aa", "-ot"]
    subprocess.run([str(zolmeval), str(example_model_path), str(src), *words,
                    str(tmp_path / "ze.tab"), str(tmp_path / "ze.csv")], check=True)
    assert (tmp_path / "py.tab").read_bytes() == (tmp_path / "ze.tab").read_bytes()
    assert (tmp_path / "py.csv").read_bytes() == (tmp_path / "ze.csv").read_bytes()
    # What was written reads back as the same options.
    back = model.read_options(tmp_path / "py.tab", transpose=True)
    pd.testing.assert_frame_equal(back[frame.columns], frame)


@pytest.mark.parametrize("settings", [
    {"transpose": True, "levels": False, "output_form": "text", "attributes": "all"},
    {"transpose": False, "levels": True, "output_form": "base1", "attributes": "all"},
    {"transpose": True, "levels": True, "output_form": "base0", "attributes": "basic"},
])
@pytest.mark.parametrize("ext", [".tab", ".csv"])
def test_write_options_one_byte_and_general_paths_agree(settings, ext, generated, tmp_path):
    """write_options from the one-byte table, and the same options with one more
    that only the general path takes (a set out of scale order): the files
    agree but for that option. The option names may come from a column."""
    model = zolm.Model.load(generated(17))
    frame, _ = random_frame(model, 3000, seed=17, form="text", ordered=True)
    att = model.basic_attributes[0]
    odd = pd.DataFrame({a.name: [None] for a in model.basic_attributes}, index=["odd"])
    odd[att.name] = ";".join(reversed(att.scale.values[:2]))
    fast, named, general = (tmp_path / f"{n}{ext}" for n in ("fast", "named", "general"))
    model.write_options(fast, frame, threads=2, **settings)
    model.write_options(named, frame.rename_axis("name").reset_index(), names="name", **settings)
    model.write_options(general, pd.concat([frame, odd]), **settings)
    assert fast.read_bytes() == named.read_bytes()
    lines = fast.read_bytes().split(b"\r\n")
    others = general.read_bytes().split(b"\r\n")
    if settings["transpose"]:
        assert others[:-2] == lines[:-1]  # the general file has the odd option's line more
    else:
        sep = b"," if ext == ".csv" else b"\t"
        assert [o.rsplit(sep, 1)[0] for o in others] == lines  # a column more
    with pytest.raises(KeyError):
        model.write_options(named, frame, names="no such column")


def test_one_byte_and_general_paths_agree(generated):
    """A frame the one-byte path takes, and the same frame with one more
    option whose set is written out of order (which only the general path
    keeps as written): the shared options come out alike in every result
    form, across the path's blocks and on any number of threads."""
    model = zolm.Model.load(generated(7))
    frame, _ = random_frame(model, 5000, seed=7, form="text", ordered=True)
    att = model.basic_attributes[0]
    last = pd.DataFrame({a.name: [None] for a in model.basic_attributes}, index=["odd"])
    last[att.name] = ";".join(reversed(att.scale.values[:2]))
    longer = pd.concat([frame, last])
    for result in ("text", "base1", "set"):
        fast = model.evaluate(frame, result=result)
        general = model.evaluate(longer, result=result)
        pd.testing.assert_frame_equal(fast, general.iloc[:-1])
        for threads in (1, 3):
            pd.testing.assert_frame_equal(model.evaluate(frame, result=result, threads=threads), fast)
        if result == "text":
            assert general.loc["odd", att.name] == last.loc["odd", att.name]
    # The categories are the scale's on either path.
    fast = model.evaluate(frame, categorical=True)
    general = model.evaluate(longer, categorical=True)
    pd.testing.assert_frame_equal(fast, general.iloc[:-1])
    for att in model.attributes:
        assert list(fast[att.name].cat.categories) == att.scale.values


def test_cells_as_distinct_objects():
    """Equal texts held as separate objects (as a column built cell by cell
    holds them), more of them than a byte counts, read as shared ones."""
    model = zolm.Model.load(EXAMPLES / "supplier.zlm")
    frame = model.read_options(EXAMPLES / "suppliers.tab")
    basic = [a.name for a in model.basic_attributes]
    big = pd.concat([frame[basic]] * 200, ignore_index=True)
    copies = big.apply(lambda col: pd.Series(["".join(list(v)) for v in col], dtype=object))
    assert copies.iloc[:, 0].map(id).nunique() > 256
    pd.testing.assert_frame_equal(model.evaluate(copies), model.evaluate(big))


@pytest.mark.parametrize("threads", [0, -1, 1.5, True, "2"])
def test_bad_thread_counts(threads):
    model = zolm.Model.load(EXAMPLES / "supplier.zlm")
    with pytest.raises(ValueError, match="threads"):
        model.evaluate(pd.DataFrame(), threads=threads)


def test_many_distinct_sets_categorical():
    """Scales of eight values hold up to 256 sets: more categories than the
    narrowest codes count."""
    values = [f"v{k}" for k in range(8)]
    scale = "".join(f"<SCALEVALUE><NAME>{v}</NAME></SCALEVALUE>" for v in values)
    rules = "".join(str(min(a, b)) for a in range(8) for b in range(8))
    text = ('<?xml version="1.0" encoding="UTF-8"?><ZOLm><NAME>Sets</NAME>'
            f'<ATTRIBUTE><NAME>Top</NAME><SCALE>{scale}</SCALE><FUNCTION><LOW>{rules}</LOW></FUNCTION>'
            f'<ATTRIBUTE><NAME>X</NAME><SCALE>{scale}</SCALE></ATTRIBUTE>'
            f'<ATTRIBUTE><NAME>Y</NAME><SCALE>{scale}</SCALE></ATTRIBUTE>'
            '</ATTRIBUTE></ZOLm>')
    model = zolm.Model.from_bytes(text.encode())
    sets = [{values[k] for k in range(8) if m >> k & 1} or None for m in range(256)]
    frame = pd.DataFrame({"X": sets, "Y": sets[::-1]})
    text_result = model.evaluate(frame)
    cat = model.evaluate(frame, categorical=True)
    assert list(cat["X"].cat.categories) == values
    # One value per cell where the text has one; missing for the sets and undefined cells.
    for k in range(256):
        got = cat["X"].iloc[k]
        want = text_result["X"].iloc[k]
        assert got == want if want in values else pd.isna(got)
    assert text_result["X"].iloc[255] == ";".join(values)
    assert text_result["X"].iloc[0] == "*"
