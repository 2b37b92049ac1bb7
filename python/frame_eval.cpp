#include "python/frame_eval.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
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

// Runs Fn(k) for k = 0..N-1 on the machine's cores. Fn must not touch
// Python objects' reference counts or call into Python.
template <class F>
void ParallelFor(std::size_t N, F&& Fn) {
  const std::size_t threads =
      std::min<std::size_t>(N, std::max(1u, std::thread::hardware_concurrency()));
  if (threads <= 1) {
    for (std::size_t k = 0; k < N; ++k) Fn(k);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::exception_ptr error;
  std::mutex errorLock;
  auto work = [&] {
    for (std::size_t k = next++; k < N; k = next++) {
      try {
        Fn(k);
      } catch (...) {
        const std::lock_guard<std::mutex> g(errorLock);
        if (!error) error = std::current_exception();
      }
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  if (error) std::rethrow_exception(error);
}

// The distinct option value strings of one column and, per option, the
// index of its own.
struct TColumnKeys {
  std::vector<std::int32_t> Codes;
  std::vector<std::u32string> Keys;

  void Collect(const TOptionValues& V, std::size_t Rows) {
    Codes.resize(Rows);
    Keys.clear();
    std::vector<std::int32_t> direct(kDirectCodes, -1);
    std::unordered_map<std::u32string, std::int32_t> other;
    auto add = [&](std::u32string_view k) {
      Keys.emplace_back(k);
      return static_cast<std::int32_t>(Keys.size() - 1);
    };
    char32_t buf[TOptionValues::kInlineMax];
    std::u32string longer;
    for (std::size_t i = 0; i < Rows; ++i) {
      const int n = V.CodePoints(i, buf);
      if (n == 1 && buf[0] < kDirectCodes) {
        std::int32_t& c = direct[buf[0]];
        if (c < 0) c = add(std::u32string_view(buf, 1));
        Codes[i] = c;
        continue;
      }
      longer.clear();
      if (n >= 0) {
        longer.assign(buf, static_cast<std::size_t>(n));
      } else {
        V.Decode(i, longer);
      }
      auto it = other.find(longer);
      if (it == other.end()) it = other.emplace(longer, add(longer)).first;
      Codes[i] = it->second;
    }
  }
};

// Turns the option value strings of one attribute into result cells: one
// Python object per distinct cell.
class TCellMaker {
 public:
  TCellMaker(const TZolmAttribute* AAtt, TResultForm AForm)
      : FTexts(AAtt, AForm == TResultForm::rfBase0   ? odtZero
                     : AForm == TResultForm::rfBase1 ? odtOne
                                                     : odtText),
        FForm(AForm) {}

  // The index of the cell of an option value string among Categories().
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
    // Different strings can show alike ("" and "*"): one cell for both.
    auto [it, added] = FByKey.try_emplace(key, static_cast<std::int32_t>(FCategories.size()));
    if (added) FCategories.append(cell);
    return it->second;
  }

  const py::list& Categories() const { return FCategories; }

 private:
  TValueTexts FTexts;
  TResultForm FForm;
  std::unordered_map<std::string, std::int32_t> FByKey;
  py::list FCategories;
};

// Builds the result of a call, a batch of columns at a time: the distinct
// cells of each column are found on all cores without the GIL, turned into
// Python objects with it, and the cells filled on all cores again.
class TResultBuilder {
 public:
  TResultBuilder(std::size_t ARows, std::size_t ACols, TResultForm AForm, bool ACategorical)
      : FRows(ARows), FForm(AForm), FCategorical(ACategorical) {
    if (!FCategorical) {
      // Zero-filled (null) cells: each is set exactly once below.
      FCells = py::array(py::dtype("O"), {static_cast<py::ssize_t>(ACols), static_cast<py::ssize_t>(ARows)});
    }
  }

  // Adds a column; AValues must stay alive and unchanged until Finish.
  void Add(const std::string& AName, const TZolmAttribute* AAtt, const TOptionValues& AValues) {
    FResult.Names.push_back(AName);
    FPending.push_back({AAtt, &AValues});
    if (FPending.size() == kBatch) Flush();
  }

  TFrameResult Finish() {
    Flush();
    if (!FCategorical) {
      FResult.Cells = FCells;
    } else {
      FResult.Cells = py::none();
    }
    return std::move(FResult);
  }

 private:
  // Columns handled together: enough to keep every core busy, few enough
  // that their per-option codes take little memory.
  static constexpr std::size_t kBatch = 8;

  struct Pending {
    const TZolmAttribute* Att;
    const TOptionValues* Values;
  };

  void Flush() {
    const std::size_t n = FPending.size();
    if (n == 0) return;
    std::vector<TColumnKeys> keys(n);
    {
      py::gil_scoped_release nogil;
      ParallelFor(n, [&](std::size_t k) { keys[k].Collect(*FPending[k].Values, FRows); });
    }
    // Distinct cells to Python objects, per column.
    std::vector<std::vector<std::int32_t>> toCat(n);
    std::vector<std::vector<PyObject*>> objs(n);
    std::vector<py::list> cats(n);
    for (std::size_t k = 0; k < n; ++k) {
      TCellMaker maker(FPending[k].Att, FForm);
      for (const std::u32string& key : keys[k].Keys) toCat[k].push_back(maker.Category(key));
      cats[k] = maker.Categories();
      for (const py::handle h : cats[k]) objs[k].push_back(h.ptr());
    }
    if (FCategorical) {
      for (std::size_t k = 0; k < n; ++k) {
        py::array_t<std::int32_t> codes(static_cast<py::ssize_t>(FRows));
        std::int32_t* out = codes.mutable_data();
        for (std::size_t i = 0; i < FRows; ++i) out[i] = toCat[k][static_cast<std::size_t>(keys[k].Codes[i])];
        FResult.Categorical.emplace_back(std::move(codes), cats[k]);
      }
    } else {
      // Every cell refers to one of its column's few objects; the
      // references are counted per object and added with the GIL after.
      auto** cells = static_cast<PyObject**>(FCells.mutable_data());
      std::vector<std::vector<Py_ssize_t>> counts(n);
      {
        py::gil_scoped_release nogil;
        ParallelFor(n, [&](std::size_t k) {
          PyObject** row = cells + (FColumn + k) * FRows;
          std::vector<PyObject*> byKey(keys[k].Keys.size());
          std::vector<Py_ssize_t> perKey(byKey.size(), 0);
          for (std::size_t j = 0; j < byKey.size(); ++j) byKey[j] = objs[k][static_cast<std::size_t>(toCat[k][j])];
          const std::int32_t* codes = keys[k].Codes.data();
          for (std::size_t i = 0; i < FRows; ++i) {
            row[i] = byKey[static_cast<std::size_t>(codes[i])];
            ++perKey[static_cast<std::size_t>(codes[i])];
          }
          counts[k] = std::move(perKey);
        });
      }
      for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t j = 0; j < counts[k].size(); ++j) {
          PyObject* o = objs[k][static_cast<std::size_t>(toCat[k][j])];
          Py_SET_REFCNT(o, Py_REFCNT(o) + counts[k][j]);
        }
      }
    }
    FColumn += n;
    FPending.clear();
  }

  std::size_t FRows;
  TResultForm FForm;
  bool FCategorical;
  py::array FCells;
  std::size_t FColumn = 0;
  std::vector<Pending> FPending;
  TFrameResult FResult;
};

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

TFrameResult EvaluateFrame(TZolmModel& AModel, const TFrameInput& In, TResultForm AResult,
                           bool BasicOnly, bool Categorical) {
  if (In.Rows > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw EZolmError(Format(msg::kPyTooManyOptions, static_cast<long long>(In.Rows)));
  }
  TOptionsAside aside(AModel);
  StoreColumns(AModel, In);
  EvaluateRows(AModel, In.Rows);
  std::vector<TZolmAttribute*> atts;
  AModel.ForEachAttribute([&](TZolmAttribute* att, int) {
    if (!BasicOnly || (att->IsBasic() && att->Link() == nullptr)) atts.push_back(att);
  });
  TResultBuilder out(In.Rows, atts.size(), AResult, Categorical);
  for (TZolmAttribute* att : atts) out.Add(att->GetName(), att, att->OptionValues());
  return out.Finish();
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

TFrameResult ReadOptionFile(TZolmModel& AModel, const std::string& FN, bool Csv,
                            TResultForm AResult, bool Categorical, std::vector<std::string>& OptNames) {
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
  const auto rows = static_cast<std::size_t>(table.OptCount());
  TResultBuilder out(rows, static_cast<std::size_t>(table.AttCount()), AResult, Categorical);
  std::deque<TOptionValues> values;  // alive until Finish
  for (int i = 0; i < table.AttCount(); ++i) {
    TOptionValues& row = values.emplace_back();
    row.Reserve(rows);
    for (int j = 0; j < table.OptCount(); ++j) row.Set(static_cast<std::size_t>(j), table.GetVal(i, j));
    out.Add(table.GetAttName(i), table.GetAtt(i), row);
  }
  return out.Finish();
}

}  // namespace zolm::python
