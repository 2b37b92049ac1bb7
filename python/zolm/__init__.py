"""Qualitative multi-criteria decision models in Python.

A model is a tree of attributes with small qualitative scales; basic
attributes take their values from data, every aggregate attribute has a
decision function (a complete table of rules). This package loads and saves
models, walks their trees, and evaluates options held in pandas data frames
(one row per option, one column per basic attribute) with the library's C++
evaluation, in bulk::

    import zolm
    model = zolm.Model.load("supplier.zlm")
    result = model.evaluate(frame)      # a column per attribute

``zolm.dask.evaluate`` does the same over the partitions of a Dask data frame.
Failures raise ``zolm.Error`` (or one of its subclasses) with the library's
message.
"""
from __future__ import annotations

import numbers
import os
import warnings
from collections import namedtuple

import numpy as np
import pandas as pd

from ._zolm import (  # noqa: F401  (re-exported)
    Attribute,
    ConvertError,
    Error,
    FileError,
    KelError,
    ListError,
    ModelError,
    RangeError,
    XmlError,
    _Model,
    __version__,
)

__all__ = [
    "Model", "Attribute", "Scale", "Function", "Rule",
    "Error", "ModelError", "XmlError", "KelError", "ListError", "ConvertError", "RangeError",
    "FileError",
]

# Cells read as undefined besides None and NaN.
_MISSING = (pd.NA, pd.NaT)
_VALUE_FORMS = ("text", "base0", "base1")
# The indentation of attribute names in option data files with levels.
_RESULT_FORMS = ("text", "base0", "base1", "set")


class Scale:
    """The scale of an attribute: its ordered value names and their categories.

    A snapshot taken when ``Attribute.scale`` is read."""

    def __init__(self, att):
        self._name = att._scale_name
        self._values = list(att._scale_values)
        self._descriptions = list(att._scale_descriptions)
        self._order = att._scale_order
        self._unit = att._scale_unit
        self._bad = list(att._scale_bad)
        self._good = list(att._scale_good)

    @property
    def name(self):
        """The scale's name ("" when it has none)."""
        return self._name

    @property
    def values(self):
        """The value names, in the scale's order."""
        return self._values

    @property
    def descriptions(self):
        """The description of each value, in the order of ``values``."""
        return self._descriptions

    @property
    def order(self):
        """"ascending" (later values are better), "descending" (later values are
        worse) or "none" (the values are not ordered)."""
        return self._order

    @property
    def ordered(self):
        """Whether the values are ordered (``order`` is not "none")."""
        return self._order != "none"

    @property
    def unit(self):
        """The unit the values are measured in ("" when none)."""
        return self._unit

    @property
    def bad(self):
        """The names of the values marked bad."""
        return self._bad

    @property
    def good(self):
        """The names of the values marked good."""
        return self._good

    def categories(self, form="text"):
        """The values as the cells of ``form`` name them: value names ("text"), or
        value numbers counted from 0 ("base0") or 1 ("base1")."""
        _check(form, _VALUE_FORMS, "form")
        if form == "text":
            return list(self._values)
        first = 1 if form == "base1" else 0
        return [str(first + k) for k in range(len(self._values))]

    def dtype(self, form="text"):
        """The pandas categorical type of this scale's values (see ``categories``),
        ordered when the scale is."""
        return pd.CategoricalDtype(pd.Index(self.categories(form), dtype=object),
                                   ordered=self.ordered)

    def __len__(self):
        return len(self.values)

    def __iter__(self):
        return iter(self.values)

    def __repr__(self):
        return f"<zolm.Scale {self.order} {self.values!r} bad={self.bad!r} good={self.good!r}>"


Rule = namedtuple("Rule", "args low high entered")
Rule.__doc__ = """One rule: the input value indices, the interval low..high of the
attribute's own scale it gives, and whether a user entered it."""


class Function:
    """The decision function of an aggregate attribute."""

    def __init__(self, att):
        self._att = att

    @property
    def attribute(self):
        """The attribute the function belongs to."""
        return self._att

    @property
    def rules(self):
        """Every rule in canonical order (the first input most significant)."""
        return [Rule(*r) for r in self._att._rules()]

    def _summary(self):
        return self._att._function_summary()

    @property
    def entered(self):
        """Number of entered rules."""
        return self._summary()["entered"]

    @property
    def determined(self):
        """Degree of determination, 0..1."""
        return self._summary()["determined"]

    @property
    def consistent(self):
        """Whether no rule contradicts the order of the others."""
        return self._summary()["consistent"]

    @property
    def monotone(self):
        """Whether better inputs never give a worse value."""
        return self._summary()["monotone"]

    @property
    def symmetric(self):
        """Whether exchanging inputs of the same scale never changes the value."""
        return self._summary()["symmetric"]

    def __len__(self):
        return self._summary()["rules"]

    def __str__(self):
        return self._summary()["text"]

    def status_report(self):
        """The findings about the function, one text per line."""
        return list(self._att._status_report())

    def weights(self):
        """A data frame of the inputs' weights in percent: actual (fitted over all
        rules), normalised (scaled by the inputs' sizes) and required."""
        w = self._att._weights()
        names = [a.name for a in self._att.inputs]
        return pd.DataFrame(w, index=pd.Index(names, name="input"))

    def to_frame(self):
        """The rule table as a data frame: a column per input with value names,
        then low, high (value names) and entered."""
        inputs = self._att.inputs
        own = self._att.scale.values
        in_names = [a.scale.values for a in inputs]
        rows = []
        for r in self.rules:
            rows.append([in_names[i][v] for i, v in enumerate(r.args)]
                        + [_name(own, r.low), _name(own, r.high), r.entered])
        return pd.DataFrame(rows, columns=[a.name for a in inputs] + ["low", "high", "entered"])

    def __repr__(self):
        return f"<zolm.Function of {self._att.name}: {self}>"


def _name(names, k):
    return names[k] if 0 <= k < len(names) else str(k)


def _scale(self):
    return Scale(self) if self.has_scale else None


def _function(self):
    return Function(self) if self.has_function else None


Attribute.scale = property(_scale, doc="The attribute's scale (None without one).")
Attribute.function = property(_function, doc="The decision function (None without one).")


class Model:
    """A decision model. Create one with ``Model.load(path)`` or
    ``Model.from_bytes(data)``."""

    def __init__(self):
        self._m = _Model()

    # ---- Loading and saving ----
    @classmethod
    def load(cls, path, format=None):
        """Loads a model file; the format ("zlm", "kel", "murn", "json") follows
        from the extension unless given. Reader warnings are in ``warnings``."""
        m = cls()
        m._m._load(os.fspath(path), format or "")
        return m

    @classmethod
    def from_bytes(cls, data, format="zlm"):
        """Loads a model from the bytes of a model file in the given format."""
        if isinstance(data, str):
            data = data.encode("utf-8")
        m = cls()
        m._m._load_text(bytes(data), format)
        return m

    def save(self, path, format=None):
        """Saves the model (through a temporary file renamed over ``path``);
        returns the warnings about what the format cannot carry. The model file
        the model was loaded from is refused (FileError), however it is named."""
        return list(self._m._save(os.fspath(path), format or ""))

    def to_bytes(self, format="zlm"):
        """The bytes of the model file in the given format."""
        data, _warnings = self._m._save_text(format)
        return data

    def __getstate__(self):
        return {"zlm": self.to_bytes("zlm")}

    def __setstate__(self, state):
        self._m = _Model()
        self._m._load_text(state["zlm"], "zlm")

    # ---- The tree ----
    @property
    def name(self):
        """The name of the first top attribute."""
        return self._m.name

    @property
    def description(self):
        """The model's description."""
        return self._m.description

    @property
    def linking(self):
        """Whether same-named attributes are linked."""
        return self._m.linking

    @property
    def warnings(self):
        """The warnings of the last load."""
        return list(self._m.warnings)

    @property
    def option_names(self):
        """Names of the options stored in the model file."""
        return list(self._m.option_names)

    @property
    def attributes(self):
        """Every attribute of the tree in pre-order (an attribute before its inputs)."""
        return self._m._attributes(False)

    @property
    def basic_attributes(self):
        """The basic attributes that take values from data (unlinked), in pre-order."""
        return self._m._attributes(True)

    @property
    def top_attributes(self):
        """The attributes at the top of the tree, in order."""
        return self._m._top()

    def attribute(self, name):
        """The attribute ``name`` names: a plain name (the first attribute of that
        name in pre-order), a path as ``Attribute.path`` gives it, or a path as
        the command line takes it (``\\Top\\Child``, from the top attribute
        down). KeyError if none."""
        attributes = self.attributes
        if name.startswith("\\"):
            for a in attributes:
                path = a.path
                # Attribute.path starts at the invisible root; the command line's at the top.
                if name == path or name == "\\" + path.split("\\", 2)[-1]:
                    return a
        for a in attributes:
            if a.name == name:
                return a
        raise KeyError(name)

    def status_report(self):
        """The status report of every function that has findings: {path: lines}."""
        out = {}
        for a in self.attributes:
            if a.has_function:
                lines = a._status_report()
                if lines:
                    out[a.path] = list(lines)
        return out

    def __repr__(self):
        return f"<zolm.Model {self.name!r}: {len(self.attributes)} attributes>"

    # ---- Options ----
    def evaluate(self, frame, *, form="text", result="text", attributes="all",
                 unknown="raise", categorical=False, threads=None):
        """Evaluates the options of a data frame.

        ``frame`` has one row per option and a column per basic attribute
        (named as the attribute). A cell is a value text in ``form`` ("text":
        value names; "base0"/"base1": value numbers), with ";" between the
        values of a set ("low;high"), "*" for every value; a number; a set,
        list or tuple of values; or undefined (None, NaN, pd.NA, ""). Basic
        attributes without a column are undefined; columns of aggregate or
        linked attributes are ignored; a column naming no attribute raises
        ModelError unless ``unknown="ignore"``.

        Returns a data frame with the frame's index and a column per attribute
        (``attributes="basic"``: the basic ones only), in pre-order. Each cell
        is, by ``result``, the value text that option data files hold ("text",
        "base0", "base1": values joined by ";", "*" for the whole scale) or a
        frozenset of value names ("set"). With ``categorical`` the columns are
        pandas categoricals of each attribute's scale: every value of the
        scale is a category, in the scale's order, and the categorical is
        ordered when the scale is (``Scale.dtype``), so ``r["Car"] >= "good"``
        and sorting follow the scale. A cell of one value is that value; a
        cell of several values or an undefined one is missing (NaN): use
        ``result="set"`` to see them.

        ``threads`` is the number of threads the evaluation may use (default:
        every core, or the ZOLM_THREADS environment variable).
        """
        _check(form, _VALUE_FORMS, "form")
        _check(result, _RESULT_FORMS, "result")
        _check(attributes, ("all", "basic"), "attributes")
        _check(unknown, ("raise", "ignore"), "unknown")
        columns = _columns(frame)
        if categorical and result == "set":
            raise ValueError("categorical columns hold value texts: result must not be 'set'")
        cols = self._m._evaluate(columns, len(frame), frame.index, _MISSING, form, result,
                                 attributes == "basic", unknown == "ignore", bool(categorical),
                                 _threads(threads))
        out = _frame(cols, frame.index)
        if categorical:
            atts = self.basic_attributes if attributes == "basic" else self.attributes
            out = _scale_categoricals(out, atts, result)
        return out

    def write_options(self, path, frame, *, csv=None, form="text", evaluate=True,
                      output_form=None, attributes=None, transpose=None, levels=None,
                      unknown="raise", threads=None, names=None):
        """Writes the options of a data frame to a tab-delimited (or, with
        ``csv`` or a .csv name, comma-separated) option data file, exactly as
        the command-line evaluator writes its outputs; the options are
        evaluated first unless ``evaluate`` is false. The cells are read as in
        ``evaluate``; the option names are the frame's index. ``output_form``
        ("text", "base0", "base1"), ``attributes`` ("all", "basic"),
        ``transpose`` and ``levels`` default to the model's settings. The file
        is written through a temporary file renamed over it; the model file the
        model was loaded from is refused (FileError), however it is named.
        ``threads`` is as in ``evaluate``. ``names`` names a column that holds
        the option names instead of the index (a frame read from a file
        without an index column); it is not read as an attribute."""
        _check(form, _VALUE_FORMS, "form")
        _check(unknown, ("raise", "ignore"), "unknown")
        if output_form is not None:
            _check(output_form, _VALUE_FORMS, "output_form")
        if attributes is not None:
            _check(attributes, ("all", "basic"), "attributes")
        path = os.fspath(path)
        if csv is None:
            csv = path.lower().endswith(".csv")
        columns, labels = _columns(frame), frame.index
        if names is not None:
            # The column's own array: setting it as the index would copy every other column.
            at = frame.columns.get_loc(names)
            if not isinstance(at, numbers.Integral):
                raise ValueError(f"names must name one column, not {names!r}")
            labels = frame.iloc[:, at].to_numpy(dtype=object)
            del columns[at]
        self._m._write_options(path, columns, len(frame), labels, _MISSING, form,
                               unknown == "ignore", bool(csv), bool(evaluate), output_form,
                               None if attributes is None else attributes == "all",
                               transpose, levels, _threads(threads))

    def read_options(self, path, *, csv=None, layout=None, form="text", transpose=None, levels=None,
                     result="text", categorical=False, unknown="raise", missing="raise"):
        """Reads a data file of options into a data frame, as ``zolm evaluate``
        reads it: the option names as the index, a column per attribute the
        file names (basic and aggregate), cells in ``result`` form as in
        ``evaluate`` (with ``categorical``, as categoricals of the scales).

        The layout is recognised from the names in the first row and the first
        column: one row per option (a header of attribute names), or one row
        per attribute (the layout of the model's settings and of ZOLmEval).
        ``layout="rows"`` or ``"columns"`` says it outright (``transpose=True``
        or ``False`` means the same); indentation of names is always allowed,
        so ``levels`` is accepted only for compatibility. ``form`` is the
        cells' value form ("text": value names, "base1"/"base0": value
        numbers from 1 or 0), value names unless told otherwise, whatever the
        model's settings say; ``csv`` defaults to the file's extension. A name that is no attribute raises ModelError unless
        ``unknown="ignore"`` (then a warning); a basic attribute the file leaves
        out raises unless ``missing="undefined"``. Every mistake raises
        ModelError with one line naming the file, line and column."""
        del levels  # indentation is recognised either way
        _check(form, _VALUE_FORMS, "form")
        _check(result, _RESULT_FORMS, "result")
        _check(unknown, ("raise", "ignore"), "unknown")
        _check(missing, ("raise", "undefined"), "missing")
        if layout is None and transpose is not None:
            layout = "rows" if transpose else "columns"
        _check(layout if layout is not None else "auto", ("auto", "rows", "columns"), "layout")
        path = os.fspath(path)
        if categorical and result == "set":
            raise ValueError("categorical columns hold value texts: result must not be 'set'")
        names, cols, notes = self._m._read_options(path, csv, layout or "auto", form,
                                                   unknown == "ignore", missing == "undefined",
                                                   result, bool(categorical))
        for note in notes:
            warnings.warn(note, stacklevel=2)
        out = _frame(cols, pd.Index(names, dtype=object))
        if categorical:
            atts = []
            for column in out.columns:
                try:
                    atts.append(self.attribute(column))
                except KeyError:
                    atts.append(None)
            out = _scale_categoricals(out, atts, result)
        return out


def _scale_categoricals(frame, attributes, form):
    """The categorical columns of ``frame`` (one per attribute, in order) recoded to
    the categories of their attributes' scales: a cell whose text is one value of
    the scale keeps it, any other (a set, undefined) becomes missing."""
    columns = {}
    for j, att in enumerate(attributes):
        column = frame.iloc[:, j]
        scale = att.scale if att is not None else None
        if scale is None or not isinstance(column.dtype, pd.CategoricalDtype):
            columns[j] = column.array
            continue
        dtype = scale.dtype(form)
        where = {c: k for k, c in enumerate(dtype.categories)}
        # One lookup per distinct text, then one vectorised take over the codes.
        recode = np.array([where.get(c, -1) for c in column.cat.categories] + [-1],
                          dtype=np.int32)
        codes = recode[column.cat.codes.to_numpy()]  # code -1 (missing) takes the last entry
        columns[j] = pd.Categorical.from_codes(codes, dtype=dtype)
    out = pd.DataFrame(columns, index=frame.index, copy=False)
    out.columns = frame.columns
    return out


def _check(value, allowed, what):
    if value not in allowed:
        raise ValueError(f"{what} must be one of {', '.join(map(repr, allowed))}, not {value!r}")


def _threads(threads):
    """The thread count an extension call takes: 0 for the default."""
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, numbers.Integral) or threads < 1:
        raise ValueError(f"threads must be a positive integer, not {threads!r}")
    return int(threads)


def _columns(frame):
    """The columns of a frame as the extension takes them: (name, array,
    categories), the array being category codes (of any integer width),
    int64, float64 or objects."""
    if not isinstance(frame, pd.DataFrame):
        raise TypeError(f"expected a pandas DataFrame, not {type(frame).__name__}")
    out = []
    for j, name in enumerate(frame.columns):
        s = frame.iloc[:, j]
        dtype = s.dtype
        if isinstance(dtype, pd.CategoricalDtype):
            # The codes as pandas keeps them (int8 for up to 127 categories).
            codes = s.cat.codes.to_numpy()
            out.append((str(name), codes, list(s.cat.categories)))
            continue
        if pd.api.types.is_extension_array_dtype(dtype) or dtype.kind not in "iuf":
            arr = s.to_numpy(dtype=object)
        elif dtype.kind == "f":
            arr = s.to_numpy(dtype=np.float64)
        else:
            arr = s.to_numpy(dtype=np.int64)
        out.append((str(name), np.ascontiguousarray(arr), None))
    return out


def _frame(result, index):
    """The data frame of an extension result: (names, cells), cells being a
    two-dimensional object array with a row per column, or (codes,
    categories) per column."""
    names, cells = result
    columns = pd.Index(names, dtype=object)
    if isinstance(cells, np.ndarray):
        # The transpose is the layout pandas keeps: no copy is made.
        return pd.DataFrame(cells.T, index=index, columns=columns, copy=False)
    arrays = {j: pd.Categorical.from_codes(codes, categories=pd.Index(cats, dtype=object))
              for j, (codes, cats) in enumerate(cells)}
    out = pd.DataFrame(arrays, index=index, copy=False)
    out.columns = columns
    return out
