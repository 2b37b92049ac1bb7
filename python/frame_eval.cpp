#include "python/frame_eval.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/object.h"
#include "model/optvalues.h"
#include "optdata/opt_data.h"
#include "python/value_text.h"

namespace zolm::python {

namespace {

// Value characters below this code point are looked up in a flat table
// rather than a hash map: single values, the bulk of all cells.
constexpr char32_t kDirectCodes = 1024;

// Sets aside the option values and options stored in the model for one
// call, and puts them back when it ends (also on failure): the call works on
// empty option lists of the same tree.
class TOptionsAside {
 public:
  explicit TOptionsAside(TZolmModel& AModel) : FModel(AModel) {
    VisitPreOrder(AModel.Root(), [&](TZolmAttribute* att, int) { FAtts.push_back(att); });
    FValues.resize(FAtts.size());
    for (std::size_t i = 0; i < FAtts.size(); ++i) std::swap(FValues[i], FAtts[i]->OptionValues());
    for (int i = 0; i < AModel.OptionCount(); ++i) FNames.push_back(AModel.Options()[i]);
    FSelected = AModel.SelectedString();
    AModel.Options().Clear();
    // The call's options are all selected.
    for (std::size_t i = 0; i < FSelected.size(); ++i) AModel.SetSelected(static_cast<int>(i), true);
  }
  ~TOptionsAside() {
    for (std::size_t i = 0; i < FAtts.size(); ++i) FAtts[i]->OptionValues() = std::move(FValues[i]);
    FModel.Options().Clear();
    for (const std::string& name : FNames) FModel.AddOption(name);
    for (std::size_t i = 0; i < FSelected.size(); ++i) {
      FModel.SetSelected(static_cast<int>(i), FSelected[i] == '1');
    }
  }
  TOptionsAside(const TOptionsAside&) = delete;
  TOptionsAside& operator=(const TOptionsAside&) = delete;

 private:
  TZolmModel& FModel;
  std::vector<TZolmAttribute*> FAtts;
  std::vector<TOptionValues> FValues;
  std::vector<std::string> FNames;
  std::string FSelected;
};

// Object identity to the index of its converted cell: an open-addressing
// table, since a column of a million cells usually holds a few distinct
// objects (pandas shares equal strings it reads) and a lookup must cost
// next to nothing.
class TObjectIds {
 public:
  TObjectIds() : FSlots(64) {}
  int Find(const void* P) const {
    for (std::size_t i = Hash(P);; i = (i + 1) & (FSlots.size() - 1)) {
      if (FSlots[i].first == P) return FSlots[i].second;
      if (FSlots[i].first == nullptr) return -1;
    }
  }
  void Insert(const void* P, int Id) {
    if (2 * (FUsed + 1) > FSlots.size()) Grow();
    Put(P, Id);
    ++FUsed;
  }

 private:
  std::size_t Hash(const void* P) const {
    const auto k = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(P) >> 4);
    return static_cast<std::size_t>(k * 0x9E3779B97F4A7C15ull >> 20) & (FSlots.size() - 1);
  }
  void Put(const void* P, int Id) {
    std::size_t i = Hash(P);
    while (FSlots[i].first != nullptr) i = (i + 1) & (FSlots.size() - 1);
    FSlots[i] = {P, Id};
  }
  void Grow() {
    std::vector<std::pair<const void*, int>> old(FSlots.size() * 2);
    old.swap(FSlots);
    for (const auto& s : old) {
      if (s.first != nullptr) Put(s.first, s.second);
    }
  }
  std::vector<std::pair<const void*, int>> FSlots;
  std::size_t FUsed = 0;
};

std::string FormName(TOptDataType AForm) {
  return AForm == odtText ? "text" : AForm == odtZero ? "base0" : "base1";
}

std::string TypeName(PyObject* O) { return Py_TYPE(O)->tp_name; }

// Converts the cells of one column into option value strings of one
// attribute. Every distinct cell is converted once; cell 0 is undefined.
class TColumnReader {
 public:
  TColumnReader(const TFrameInput& In, const TZolmAttribute* AAtt, const std::string& AColumn)
      : FIn(In), FTexts(AAtt, In.Form), FColumn(AColumn) {
    FCells.push_back(U"*");
  }

  // Stores the column's cells as entries 0..Rows-1 of Out.
  void Read(const TInputColumn& C, TOptionValues& Out) {
    const py::array& a = C.Values;
    if (a.ndim() != 1 || static_cast<std::size_t>(a.shape(0)) != FIn.Rows) {
      throw EZolmError(Format(msg::kPyColumnShape, FColumn));
    }
    Out.Resize(0);
    Out.Reserve(FIn.Rows);
    const char* base = static_cast<const char*>(a.data());
    const py::ssize_t stride = a.strides(0);
    const char kind = a.dtype().kind();
    if (!C.Categories.is_none()) {
      if (kind != 'i' || a.itemsize() != 8) throw EZolmError(Format(msg::kPyColumnShape, FColumn));
      const py::list cats(C.Categories);
      std::vector<int> ids(cats.size(), -1);
      for (std::size_t i = 0; i < FIn.Rows; ++i) {
        const auto code = *reinterpret_cast<const std::int64_t*>(base + i * stride);
        int id = 0;
        if (code >= 0 && static_cast<std::size_t>(code) < ids.size()) {
          int& known = ids[static_cast<std::size_t>(code)];
          if (known < 0) known = FromObject(cats[static_cast<std::size_t>(code)].ptr(), i);
          id = known;
        }
        Store(Out, i, id);
      }
    } else if (kind == 'O') {
      TObjectIds known;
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
    } else if (kind == 'i' && a.itemsize() == 8) {
      for (std::size_t i = 0; i < FIn.Rows; ++i) {
        Store(Out, i, FromInteger(*reinterpret_cast<const std::int64_t*>(base + i * stride), i));
      }
    } else if (kind == 'f' && a.itemsize() == 8) {
      for (std::size_t i = 0; i < FIn.Rows; ++i) {
        Store(Out, i, FromFloat(*reinterpret_cast<const double*>(base + i * stride), i));
      }
    } else {
      throw EZolmError(Format(msg::kPyColumnType, FColumn, std::string(1, kind)));
    }
  }

 private:
  void Store(TOptionValues& Out, std::size_t I, int Id) const {
    const std::u32string& v = FCells[static_cast<std::size_t>(Id)];
    Out.SetCodePoints(I, v.data(), static_cast<int>(v.size()));
  }

  int Add(std::u32string&& V) {
    FCells.push_back(std::move(V));
    return static_cast<int>(FCells.size() - 1);
  }

  std::string Label(std::size_t Row) const {
    try {
      return py::str(FIn.Labels[py::int_(Row)]).cast<std::string>();
    } catch (const py::error_already_set&) {
      return std::to_string(Row);
    }
  }

  // Reads the fields of a value text; a text that does not fit the scale
  // is a read error naming the attribute and the option.
  void ReadText(std::string_view Txt, std::size_t Row, std::u32string& Out) const {
    if (!FTexts.Read(Txt, Out)) {
      throw EZolmError(
          Format(msg::kPyValueNotOnScale, FColumn, Label(Row), Txt, FormName(FTexts.Form())));
    }
  }

  int FromText(std::string_view Txt, std::size_t Row) {
    std::u32string v;
    ReadText(Txt, Row, v);
    return Add(std::move(v));
  }

  int FromInteger(std::int64_t V, std::size_t Row) {
    if (V >= 0 && V < static_cast<std::int64_t>(kDirectCodes)) {
      if (FSmall.empty()) FSmall.assign(kDirectCodes, -1);
      int& id = FSmall[static_cast<std::size_t>(V)];
      if (id < 0) id = FromText(std::to_string(V), Row);
      return id;
    }
    auto [it, added] = FLarge.try_emplace(V, 0);
    if (added) it->second = FromText(std::to_string(V), Row);
    return it->second;
  }

  int FromFloat(double V, std::size_t Row) {
    if (std::isnan(V)) return 0;
    if (V != std::floor(V) || std::fabs(V) > 9.0e15) {
      throw EZolmError(
          Format(msg::kPyValueNotOnScale, FColumn, Label(Row), py::str(py::float_(V)).cast<std::string>(),
                 FormName(FTexts.Form())));
    }
    return FromInteger(static_cast<std::int64_t>(V), Row);
  }

  bool IsMissing(PyObject* O) const {
    if (O == Py_None) return true;
    if (PyFloat_Check(O) && std::isnan(PyFloat_AS_DOUBLE(O))) return true;
    for (const py::handle m : FIn.Missing) {
      if (m.ptr() == O) return true;
    }
    return false;
  }

  // The text of a scalar cell: a string as it is, an integral number in
  // decimal. False for anything else.
  bool ScalarText(PyObject* O, std::string& Out) const {
    if (PyUnicode_Check(O)) {
      Py_ssize_t n = 0;
      const char* s = PyUnicode_AsUTF8AndSize(O, &n);
      if (s == nullptr) throw py::error_already_set();
      Out.assign(s, static_cast<std::size_t>(n));
      return true;
    }
    if (PyBool_Check(O)) return false;
    if (PyIndex_Check(O)) {
      Out = py::str(py::reinterpret_steal<py::object>(PyNumber_Index(O))).cast<std::string>();
      return true;
    }
    if (PyFloat_Check(O) || (PyNumber_Check(O) && !PyComplex_Check(O))) {
      py::object f = py::reinterpret_steal<py::object>(PyNumber_Float(O));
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

  int FromObject(PyObject* O, std::size_t Row) {
    if (IsMissing(O)) return 0;
    std::string txt;
    if (ScalarText(O, txt)) return FromText(txt, Row);
    const bool isSet = PyAnySet_Check(O);
    if (!isSet && !PyList_Check(O) && !PyTuple_Check(O)) {
      throw EZolmError(Format(msg::kPyCellType, FColumn, Label(Row), TypeName(O)));
    }
    // A collection of values: each member one value text.
    std::u32string v, part;
    std::string joined;
    for (const py::handle m : py::reinterpret_borrow<py::iterable>(O)) {
      if (IsMissing(m.ptr()) || !ScalarText(m.ptr(), txt)) {
        throw EZolmError(Format(msg::kPyCellType, FColumn, Label(Row), TypeName(m.ptr())));
      }
      ReadText(txt, Row, part);
      if (part != U"*") v += part;
    }
    if (v.empty()) return 0;
    if (isSet) {
      // A set has no order of its own: its values are stored ascending.
      std::sort(v.begin(), v.end());
      v.erase(std::unique(v.begin(), v.end()), v.end());
    }
    return Add(std::move(v));
  }

  const TFrameInput& FIn;
  TValueTexts FTexts;
  const std::string& FColumn;
  std::vector<std::u32string> FCells;  // distinct converted cells
  std::vector<int> FSmall;             // small integers to cells
  std::unordered_map<std::int64_t, int> FLarge;
};

// Collects the distinct option value strings of one attribute and turns
// them into result cells.
class TColumnWriter {
 public:
  TColumnWriter(const TZolmAttribute* AAtt, TResultForm AForm)
      : FTexts(AAtt, AForm == TResultForm::rfBase0   ? odtZero
                     : AForm == TResultForm::rfBase1 ? odtOne
                                                     : odtText),
        FForm(AForm) {}

  // The category index of an option value string.
  std::int32_t Code(std::u32string_view V) {
    if (V.size() == 1 && V[0] < kDirectCodes) {
      if (FDirect.empty()) FDirect.assign(kDirectCodes, -1);
      std::int32_t& c = FDirect[V[0]];
      if (c < 0) c = Category(V);
      return c;
    }
    if (V.empty()) {
      if (FEmpty < 0) FEmpty = Category(V);
      return FEmpty;
    }
    auto it = FOther.find(std::u32string(V));
    if (it != FOther.end()) return it->second;
    const std::int32_t c = Category(V);
    FOther.emplace(std::u32string(V), c);
    return c;
  }

  py::list& Categories() { return FCategories; }

 private:
  std::int32_t Category(std::u32string_view V) {
    std::string key;
    py::object cell;
    if (FForm == TResultForm::rfSet) {
      std::u32string members(V);
      if (members.empty() || members == U"*") {
        members.clear();
        for (int k = 0; k < FTexts.Count(); ++k) members.push_back(static_cast<char32_t>(U'0' + k));
      }
      std::sort(members.begin(), members.end());
      members.erase(std::unique(members.begin(), members.end()), members.end());
      py::set names;
      for (const char32_t c : members) {
        std::string one;
        FTexts.Write(std::u32string_view(&c, 1), one);
        names.add(py::str(one));
        AppendUtf8(key, c);
      }
      cell = py::reinterpret_steal<py::object>(PyFrozenSet_New(names.ptr()));
      if (!cell) throw py::error_already_set();
    } else {
      FTexts.Write(V, key);
      cell = py::str(key);
    }
    auto [it, added] = FByKey.try_emplace(key, static_cast<std::int32_t>(FCategories.size()));
    if (added) FCategories.append(cell);
    return it->second;
  }

  TValueTexts FTexts;
  TResultForm FForm;
  std::vector<std::int32_t> FDirect;
  std::int32_t FEmpty = -1;
  std::unordered_map<std::u32string, std::int32_t> FOther;
  std::unordered_map<std::string, std::int32_t> FByKey;
  py::list FCategories;
};

TResultColumn WriteColumn(const std::string& AName, const TZolmAttribute* AAtt,
                          const TOptionValues& AValues, std::size_t ARows, TResultForm AForm) {
  TResultColumn r{AName, py::array_t<std::int32_t>(static_cast<py::ssize_t>(ARows)), py::list()};
  TColumnWriter w(AAtt, AForm);
  std::int32_t* codes = r.Codes.mutable_data();
  char32_t buf[TOptionValues::kInlineMax];
  std::u32string longer;
  for (std::size_t i = 0; i < ARows; ++i) {
    const int n = AValues.CodePoints(i, buf);
    if (n >= 0) {
      codes[i] = w.Code(std::u32string_view(buf, static_cast<std::size_t>(n)));
    } else {
      longer.clear();
      AValues.Decode(i, longer);
      codes[i] = w.Code(longer);
    }
  }
  r.Categories = w.Categories();
  return r;
}

// Stores the columns of In into the model's basic attributes.
void StoreColumns(TZolmModel& AModel, const TFrameInput& In) {
  std::vector<std::string> unknown;
  for (const TInputColumn& c : In.Columns) {
    TZolmAttribute* att = c.Name.empty() ? nullptr : AModel.InputAttributeByName(c.Name);
    if (att == nullptr) {
      unknown.push_back("\"" + c.Name + "\"");
      continue;
    }
    // Values of aggregate and linked attributes come from the evaluation.
    if (!att->IsBasic() || att->Link() != nullptr) continue;
    TColumnReader(In, att, c.Name).Read(c, att->OptionValues());
  }
  if (!unknown.empty() && !In.IgnoreUnknown) {
    std::string names;
    for (const std::string& n : unknown) names += (names.empty() ? "" : ", ") + n;
    throw EZolmError(Format(msg::kPyUnknownColumns, names));
  }
}

// Evaluates options 0..Rows-1 without the GIL (the model's lock is held by
// the caller). The model's option list is not involved, so the stored
// options need not be replaced by a million names.
void EvaluateRows(TZolmModel& AModel, std::size_t Rows) {
  py::gil_scoped_release nogil;
  AModel.LinkAttributes();
  AModel.Root()->Evaluate(static_cast<int>(Rows));
}

}  // namespace

std::vector<TResultColumn> EvaluateFrame(TZolmModel& AModel, const TFrameInput& In,
                                         TResultForm AResult, bool BasicOnly) {
  if (In.Rows > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw EZolmError(Format(msg::kPyTooManyOptions, static_cast<long long>(In.Rows)));
  }
  TOptionsAside aside(AModel);
  StoreColumns(AModel, In);
  EvaluateRows(AModel, In.Rows);
  std::vector<TResultColumn> out;
  AModel.ForEachAttribute([&](TZolmAttribute* att, int) {
    if (BasicOnly && (!att->IsBasic() || att->Link() != nullptr)) return;
    out.push_back(WriteColumn(att->GetName(), att, att->OptionValues(), In.Rows, AResult));
  });
  return out;
}

void WriteFrame(TZolmModel& AModel, const TFrameInput& In, const std::string& FN, bool Csv,
                bool Evaluate) {
  if (In.Rows > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw EZolmError(Format(msg::kPyTooManyOptions, static_cast<long long>(In.Rows)));
  }
  TOptionsAside aside(AModel);
  StoreColumns(AModel, In);
  for (std::size_t i = 0; i < In.Rows; ++i) {
    AModel.AddOption(py::str(In.Labels[py::int_(i)]).cast<std::string>());
  }
  if (Evaluate) EvaluateRows(AModel, In.Rows);
  TZolmOptData table;
  table.LoadFromModel(&AModel);
  py::gil_scoped_release nogil;
  if (Csv) {
    table.SaveToCSVFile(FN);
  } else {
    table.SaveToTabFile(FN);
  }
}

std::vector<TResultColumn> ReadOptionFile(TZolmModel& AModel, const std::string& FN, bool Csv,
                                          TResultForm AResult, std::vector<std::string>& OptNames) {
  TZolmOptData table;
  {
    py::gil_scoped_release nogil;
    if (Csv) {
      table.LoadFromCSVFile(FN, &AModel);
    } else {
      table.LoadFromTabFile(FN, &AModel);
    }
  }
  OptNames.clear();
  for (int j = 0; j < table.OptCount(); ++j) OptNames.push_back(table.GetOptName(j));
  std::vector<TResultColumn> out;
  const auto rows = static_cast<std::size_t>(table.OptCount());
  for (int i = 0; i < table.AttCount(); ++i) {
    TOptionValues values;
    values.Reserve(rows);
    for (int j = 0; j < table.OptCount(); ++j) values.Set(static_cast<std::size_t>(j), table.GetVal(i, j));
    out.push_back(WriteColumn(table.GetAttName(i), table.GetAtt(i), values, rows, AResult));
  }
  return out;
}

}  // namespace zolm::python
