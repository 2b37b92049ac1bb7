/*
 * Turns one Python column (a one-dimensional NumPy array of objects, 64-bit integers or floats, or
 * category codes with a list of categories) into an attribute's option values. Each distinct cell
 * is read into a code-point string only once; the string is kept in FCells, and repeats reuse its
 * index. FSmall and FLarge cache integers, TObjectIds caches objects, and a table local to Read
 * caches categories. Index 0 holds "*", which every missing cell maps to. Read checks the shape,
 * walks the rows by stride and writes each one through Store; errors are EZolmError messages
 * naming the column, the row label and the scale form.
 */
#include "python/column_reader.h"

#include <pybind11/numpy.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <type_traits>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/object.h"
#include "model/optvalues.h"
#include "python/frame_kernels.h"

namespace zolm::python {

namespace {

std::string FormName(TOptDataType AForm) {
  return AForm == odtText ? "text" : AForm == odtZero ? "base0" : "base1";
}

std::string TypeName(PyObject* O) { return Py_TYPE(O)->tp_name; }

}  // namespace

TColumnReader::TColumnReader(const TFrameInput& In, const TZolmAttribute* AAtt,
                             const std::string& AColumn)
    : FIn(In), FTexts(AAtt, In.Form), FColumn(AColumn) {
  // Index 0 is "*", so id 0 is what missing cells, NaN, out-of-range codes and empty collections
  // all store.
  FCells.push_back(U"*");
}

void TColumnReader::CheckShape(const TInputColumn& C) const {
  const py::array& a = C.Values;
  // The array must be one-dimensional with exactly Rows entries, e.g. a 10-by-1 array is refused
  // even with Rows equal to 10.
  if (a.ndim() != 1 || static_cast<std::size_t>(a.shape(0)) != FIn.Rows) {
    throw EZolmError(Format(msg::kPyColumnShape, FColumn));
  }
  const char kind = a.dtype().kind();
  // With categories, only the code types that WithCodeType handles pass; otherwise the column must
  // hold objects or 8-byte integers or floats, so an int32 column without categories fails with
  // kind 'i'.
  if (!C.Categories.is_none()) {
    if (!WithCodeType(a, [](auto) {})) throw EZolmError(Format(msg::kPyColumnShape, FColumn));
  } else if (kind != 'O' && !((kind == 'i' || kind == 'f') && a.itemsize() == 8)) {
    throw EZolmError(Format(msg::kPyColumnType, FColumn, std::string(1, kind)));
  }
}

void TColumnReader::Read(const TInputColumn& C, TOptionValues& Out) {
  CheckShape(C);
  const py::array& a = C.Values;
  // Out is emptied before it is filled, so a buffer used before holds only this column's rows.
  Out.Resize(0);
  Out.Reserve(FIn.Rows);
  const char* base = static_cast<const char*>(a.data());
  // Rows are reached through the stride, not by assuming the array is contiguous, so a sliced
  // array still reads correctly.
  const py::ssize_t stride = a.strides(0);
  const char kind = a.dtype().kind();
  if (!C.Categories.is_none()) {
    const py::list cats(C.Categories);
    // Id per category index, -1 until first used, so each category is converted once however many
    // rows use it.
    std::vector<int> ids(cats.size(), -1);
    WithCodeType(a, [&](auto type) {
      using TCode = std::remove_const_t<std::remove_pointer_t<decltype(type)>>;
      for (std::size_t i = 0; i < FIn.Rows; ++i) {
        const std::int64_t code = *reinterpret_cast<const TCode*>(base + i * stride);
        int id = 0;
        // Codes below 0 or past the end of the category list store id 0, the missing value.
        if (code >= 0 && static_cast<std::size_t>(code) < ids.size()) {
          int& known = ids[static_cast<std::size_t>(code)];
          if (known < 0) known = FromObject(cats[static_cast<std::size_t>(code)].ptr(), i);
          id = known;
        }
        Store(Out, i, id);
      }
    });
  } else if (kind == 'O') {
    TObjectIds known;
    // Equal pointers in a row of cells skip the lookup; the cache works by object identity, so
    // equal but distinct objects are each converted once.
    const void* last = nullptr;
    int lastId = 0;
    for (std::size_t i = 0; i < FIn.Rows; ++i) {
      PyObject* o = *reinterpret_cast<PyObject* const*>(base + i * stride);
      if (o != last) {
        lastId = known.Find(o);
        if (lastId < 0) {
          lastId = FromObject(o, i);
          known.Insert(o, lastId);
        }
        last = o;
      }
      Store(Out, i, lastId);
    }
  } else if (kind == 'i') {
    // int64 cells go through the integer cache, so a repeated value is read only once.
    for (std::size_t i = 0; i < FIn.Rows; ++i) {
      Store(Out, i, FromInteger(*reinterpret_cast<const std::int64_t*>(base + i * stride), i));
    }
  } else {
    // float64 cells: NaN is missing, and whole values go through the integer cache.
    for (std::size_t i = 0; i < FIn.Rows; ++i) {
      Store(Out, i, FromFloat(*reinterpret_cast<const double*>(base + i * stride), i));
    }
  }
}

void TColumnReader::Store(TOptionValues& Out, std::size_t I, int Id) const {
  // Id must be an index into FCells; Store copies that string's code points into row I.
  const std::u32string& v = FCells[static_cast<std::size_t>(Id)];
  Out.SetCodePoints(I, v.data(), static_cast<int>(v.size()));
}

// Appends without checking for duplicates; the callers' caches keep a value from being added
// twice.
int TColumnReader::Add(std::u32string&& V) {
  FCells.push_back(std::move(V));
  return static_cast<int>(FCells.size() - 1);
}

// The row's label from Labels at the row position; any Python error, for example when Labels is
// None or too short, falls back to the row number.
std::string TColumnReader::Label(std::size_t Row) const {
  try {
    return py::str(FIn.Labels[py::int_(Row)]).cast<std::string>();
  } catch (const py::error_already_set&) {
    return std::to_string(Row);
  }
}

// Reads the fields of a value text; a text that does not fit the scale is a
// read error naming the attribute and the option.
void TColumnReader::ReadText(std::string_view Txt, std::size_t Row, std::u32string& Out) const {
  // FTexts.Read returns false when the text does not fit; the message also gives the scale form:
  // text, base0 or base1.
  if (!FTexts.Read(Txt, Out)) {
    throw EZolmError(
        Format(msg::kPyValueNotOnScale, FColumn, Label(Row), Txt, FormName(FTexts.Form())));
  }
}

int TColumnReader::FromText(std::string_view Txt, std::size_t Row) {
  std::u32string v;
  ReadText(Txt, Row, v);
  return Add(std::move(v));
}

int TColumnReader::FromInteger(std::int64_t V, std::size_t Row) {
  // Values 0 to kDirectCodes - 1 use a vector created on first use; all others use the FLarge map.
  // Either way each text is converted once.
  if (V >= 0 && V < kDirectCodes) {
    if (FSmall.empty()) FSmall.assign(kDirectCodes, -1);
    int& id = FSmall[static_cast<std::size_t>(V)];
    if (id < 0) id = FromText(std::to_string(V), Row);
    return id;
  }
  auto [it, added] = FLarge.try_emplace(V, 0);
  if (added) it->second = FromText(std::to_string(V), Row);
  return it->second;
}

// Checks a value against the scale without caching it or throwing.
bool TColumnReader::ReadsInteger(std::int64_t V, std::u32string& Out) const {
  return FTexts.Read(std::to_string(V), Out);
}

int TColumnReader::FromFloat(double V, std::size_t Row) {
  // A NaN float counts as a missing cell.
  if (std::isnan(V)) return 0;
  // Only whole values up to 9e15 pass, where a double holds every integer exactly: 3.0 reads as
  // "3", while 3.5 or 1e16 is an error.
  if (V != std::floor(V) || std::fabs(V) > 9.0e15) {
    throw EZolmError(Format(msg::kPyValueNotOnScale, FColumn, Label(Row),
                            py::str(py::float_(V)).cast<std::string>(), FormName(FTexts.Form())));
  }
  return FromInteger(static_cast<std::int64_t>(V), Row);
}

bool TColumnReader::IsMissing(PyObject* O) const {
  // Missing means None, a float NaN, or an object identical (not merely equal) to a member of
  // Missing.
  if (O == Py_None) return true;
  if (PyFloat_Check(O) && std::isnan(PyFloat_AS_DOUBLE(O))) return true;
  for (const py::handle m : FIn.Missing) {
    if (m.ptr() == O) return true;
  }
  return false;
}

// The text of a scalar cell: a string as it is, an integral number in
// decimal. False for anything else.
bool TColumnReader::ScalarText(PyObject* O, std::string& Out) const {
  if (PyUnicode_Check(O)) {
    Py_ssize_t n = 0;
    const char* s = PyUnicode_AsUTF8AndSize(O, &n);
    if (s == nullptr) throw py::error_already_set();
    Out.assign(s, static_cast<std::size_t>(n));
    return true;
  }
  // bool is an int subclass, so it is ruled out before the index check; without that, True would
  // read as "1".
  if (PyBool_Check(O)) return false;
  // Integers and anything with __index__, NumPy integers included, are written in decimal.
  if (PyIndex_Check(O)) {
    Out = py::str(py::reinterpret_steal<py::object>(PyNumber_Index(O))).cast<std::string>();
    return true;
  }
  // Other real numbers go through float: whole values print as integers (a NumPy 2.0 gives "2"),
  // others keep Python's str, e.g. "2.5"; complex numbers are excluded.
  if (PyFloat_Check(O) || (PyNumber_Check(O) && !PyComplex_Check(O))) {
    py::object f = py::reinterpret_steal<py::object>(PyNumber_Float(O));
    // If the float conversion fails, the Python error is cleared and the cell is treated as not
    // scalar.
    if (!f) {
      PyErr_Clear();
      return false;
    }
    const double v = PyFloat_AS_DOUBLE(f.ptr());
    if (v == std::floor(v) && std::fabs(v) < 9.0e15) {
      Out = std::to_string(static_cast<std::int64_t>(v));
    } else {
      Out = py::str(f).cast<std::string>();
    }
    return true;
  }
  return false;
}

int TColumnReader::FromObject(PyObject* O, std::size_t Row) {
  // Missing is checked first, so None or NaN never reaches text conversion.
  if (IsMissing(O)) return 0;
  std::string txt;
  if (ScalarText(O, txt)) return FromText(txt, Row);
  // Only sets, lists and tuples are read as collections; any other type is an error that names the
  // type.
  const bool isSet = PyAnySet_Check(O);
  if (!isSet && !PyList_Check(O) && !PyTuple_Check(O)) {
    throw EZolmError(Format(msg::kPyCellType, FColumn, Label(Row), TypeName(O)));
  }
  // A collection of values: each member one value text.
  std::u32string v, part;
  for (const py::handle m : py::reinterpret_borrow<py::iterable>(O)) {
    // Each member must be a non-missing scalar; a nested list or a None member makes the whole
    // cell an error.
    if (IsMissing(m.ptr()) || !ScalarText(m.ptr(), txt)) {
      throw EZolmError(Format(msg::kPyCellType, FColumn, Label(Row), TypeName(m.ptr())));
    }
    ReadText(txt, Row, part);
    // Members that read as the "*" text add nothing to the collected value.
    if (part != U"*") v += part;
  }
  // An empty collection, or one whose members are all "*", stores id 0.
  if (v.empty()) return 0;
  if (isSet) {
    // A set has no order of its own: its values are stored ascending.
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  }
  return Add(std::move(v));
}

}  // namespace zolm::python
