#include "python/frame_eval.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "foundation/bulk_memory.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/parallel.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/object.h"
#include "model/optvalues.h"
#include "model/value_text.h"
#include "optdata/compact_options.h"
#include "optdata/data_file.h"
#include "optdata/opt_data.h"
#include "python/column_reader.h"
#include "python/frame_kernels.h"
#include "python/value_text.h"

namespace zolm::python {

namespace {

int ThreadsOf(const TFrameInput& In) { return In.Threads > 0 ? In.Threads : WorkerCount(); }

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
        for (int k = 0; k < FTexts.Count(); ++k) members.push_back(ValueChar(k));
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
  TResultBuilder(std::size_t ARows, std::size_t ACols, TResultForm AForm, bool ACategorical,
                 int AThreads)
      : FRows(ARows), FForm(AForm), FCategorical(ACategorical), FThreads(AThreads) {
    if (!FCategorical) {
      // Zero-filled (null) cells: each is set exactly once below.
      FCells = py::array(py::dtype("O"),
                         {static_cast<py::ssize_t>(ACols), static_cast<py::ssize_t>(ARows)});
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
      ParallelFor(n, FThreads, [&](std::size_t k) { keys[k].Collect(*FPending[k].Values, FRows); });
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
        for (std::size_t i = 0; i < FRows; ++i)
          out[i] = toCat[k][static_cast<std::size_t>(keys[k].Codes[i])];
        FResult.Categorical.emplace_back(std::move(codes), cats[k]);
      }
    } else {
      // Every cell refers to one of its column's few objects; the
      // references are counted per object and added with the GIL after.
      auto** cells = static_cast<PyObject**>(FCells.mutable_data());
      std::vector<std::vector<std::size_t>> counts(n);
      {
        py::gil_scoped_release nogil;
        ParallelFor(n, FThreads, [&](std::size_t k) {
          std::vector<PyObject*> byKey(keys[k].Keys.size());
          for (std::size_t j = 0; j < byKey.size(); ++j) {
            byKey[j] = objs[k][static_cast<std::size_t>(toCat[k][j])];
          }
          counts[k] = FillByKey(keys[k], byKey, cells + (FColumn + k) * FRows);
        });
      }
      for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t j = 0; j < counts[k].size(); ++j) {
          PyObject* o = objs[k][static_cast<std::size_t>(toCat[k][j])];
          Py_SET_REFCNT(o, Py_REFCNT(o) + static_cast<Py_ssize_t>(counts[k][j]));
        }
      }
    }
    FColumn += n;
    FPending.clear();
  }

  std::size_t FRows;
  TResultForm FForm;
  bool FCategorical;
  int FThreads;
  py::array FCells;
  std::size_t FColumn = 0;
  std::vector<Pending> FPending;
  TFrameResult FResult;
};

// ---- The one-byte path ----
//
// For models that fit TCompactOptions (scales of up to eight values, no
// links) the frame goes straight into the table of one-byte value sets:
// each distinct cell of a column is converted once, the cells are filled,
// evaluated and turned into result cells on all cores. The calling thread
// keeps the GIL throughout except for the evaluation, so the frame's
// arrays cannot change under the worker threads, which only read addresses
// and fill memory of our own.
//
// Whatever this path cannot take exactly as the general one (a cell that
// does not convert, a set written out of order, a column naming no
// attribute, a result beyond a byte) makes it give up before anything is
// returned: the general path then gives the same result, or the error
// with its message.

// The bits of an option value string; false for a string one byte cannot
// give back as the general path would (values out of order or twice).
bool MaskOf(std::u32string_view V, int Count, std::uint8_t& Out) {
  Out = 0;
  if (V.empty() || V == U"*") return true;
  long long last = -1;
  for (const char32_t c : V) {
    const long long v = ValueIndex(c);
    if (v <= last || v >= Count) return false;
    last = v;
    Out = static_cast<std::uint8_t>(Out | (1u << v));
  }
  return true;
}

// Gives up the one-byte path.
struct TUnfit {};

// One input column on its way into the table: per row a code, and per code
// the cell's bits (Cells, what the table is filled from).
struct TCompactColumn {
  const TInputColumn* Input = nullptr;
  const TZolmAttribute* Att = nullptr;
  TCompactCells Cells;
  TBulkBuffer Codes;                  // by row, for objects
  std::vector<const void*> Distinct;  // objects by code, in order of first row
  std::vector<std::size_t> FirstRow;  // of each distinct object
  bool Wide = false;                  // too many distinct objects for a byte code
};

std::uint8_t MaskOfCell(TColumnReader& R, int Id, int Count) {
  std::uint8_t m = 0;
  if (!MaskOf(R.Cell(Id), Count, m)) throw TUnfit{};
  return m;
}

// Finds the distinct objects of an object column and codes its rows by
// them; no Python call, no reference taken.
void CodeObjects(TCompactColumn& C, std::size_t Rows) {
  const py::array& a = C.Input->Values;
  const char* base = static_cast<const char*>(a.data());
  const py::ssize_t stride = a.strides(0);
  C.Codes = TBulkBuffer(Rows);
  std::uint8_t* codes = C.Codes.Data();
  TObjectIds ids;
  // Equal texts in objects of their own (a column numpy made from a list of names holds a new
  // object per cell) share a code: plain ASCII strings are matched by their text, read in
  // place, which needs no Python call.
  std::unordered_map<std::string_view, int> byText;
  const void* last = nullptr;
  int lastId = 0;
  for (std::size_t i = 0; i < Rows; ++i) {
    const void* o =
        *reinterpret_cast<const void* const*>(base + static_cast<py::ssize_t>(i) * stride);
    if (o != last) {
      lastId = ids.Find(o);
      PyObject* p = static_cast<PyObject*>(const_cast<void*>(o));
      const bool ascii = lastId < 0 && PyUnicode_CheckExact(p) && PyUnicode_IS_COMPACT_ASCII(p);
      std::string_view text;
      if (ascii) {
        text = std::string_view(static_cast<const char*>(PyUnicode_DATA(p)),
                                static_cast<std::size_t>(PyUnicode_GET_LENGTH(p)));
        if (const auto known = byText.find(text); known != byText.end()) lastId = known->second;
      }
      if (lastId < 0) {
        if (C.Distinct.size() == 256) {
          C.Wide = true;
          C.Codes = TBulkBuffer();
          C.Distinct.clear();
          C.FirstRow.clear();
          return;
        }
        lastId = static_cast<int>(C.Distinct.size());
        ids.Insert(o, lastId);
        if (ascii) byText.emplace(text, lastId);
        C.Distinct.push_back(o);
        C.FirstRow.push_back(i);
      }
      last = o;
    }
    codes[i] = static_cast<std::uint8_t>(lastId);
  }
}

// A column of many distinct objects: converted on the calling thread, its
// codes being the bits themselves.
void CodeWideObjects(TCompactColumn& C, TColumnReader& R, std::size_t Rows, int Count) {
  const py::array& a = C.Input->Values;
  const char* base = static_cast<const char*>(a.data());
  const py::ssize_t stride = a.strides(0);
  C.Codes = TBulkBuffer(Rows);
  std::uint8_t* codes = C.Codes.Data();
  C.Cells.Masks.resize(256);
  for (std::size_t m = 0; m < 256; ++m) C.Cells.Masks[m] = static_cast<std::uint8_t>(m);
  TObjectIds ids;
  std::vector<std::uint8_t> byId;
  // Equal texts in distinct objects (a column numpy made, where every cell is an object of
  // its own) are converted once: the conversion costs far more than a lookup.
  std::unordered_map<std::string_view, std::uint8_t> byText;
  for (std::size_t i = 0; i < Rows; ++i) {
    PyObject* o = *reinterpret_cast<PyObject* const*>(base + static_cast<py::ssize_t>(i) * stride);
    if (PyUnicode_CheckExact(o)) {
      Py_ssize_t n = 0;
      // The UTF-8 form lives as long as the object, which the frame holds.
      if (const char* s = PyUnicode_AsUTF8AndSize(o, &n)) {
        const std::string_view text(s, static_cast<std::size_t>(n));
        auto known = byText.find(text);
        if (known == byText.end()) {
          known = byText.emplace(text, MaskOfCell(R, R.FromObject(o, i), Count)).first;
        }
        codes[i] = known->second;
        continue;
      }
      PyErr_Clear();
    }
    int id = ids.Find(o);
    if (id < 0) {
      id = static_cast<int>(byId.size());
      byId.push_back(MaskOfCell(R, R.FromObject(o, i), Count));
      ids.Insert(o, id);
    }
    codes[i] = byId[static_cast<std::size_t>(id)];
  }
}

// The bits of every code of a column (objects: after CodeObjects).
void ConvertCodes(TCompactColumn& C, TColumnReader& R, int Count) {
  switch (C.Cells.Kind) {
    case TCompactCells::kCategories: {
      const py::list cats(C.Input->Categories);
      for (std::size_t k = 0; k < cats.size(); ++k) {
        C.Cells.Masks.push_back(MaskOfCell(R, R.FromObject(cats[k].ptr(), 0), Count));
      }
      break;
    }
    case TCompactCells::kIntegers:
    case TCompactCells::kFloats:
      // Numbers that are no value make the cells that hold them unfit: their bits stay 0,
      // which a number never reads as (it is never undefined).
      for (std::int64_t v = 0; v < kSmallInts; ++v) {
        std::u32string cell;
        std::uint8_t m = 0;
        if (R.ReadsInteger(v, cell) && !MaskOf(cell, Count, m)) throw TUnfit{};
        C.Cells.Masks.push_back(m);
      }
      break;
    case TCompactCells::kCodes:
      for (std::size_t k = 0; k < C.Distinct.size(); ++k) {
        PyObject* o = static_cast<PyObject*>(const_cast<void*>(C.Distinct[k]));
        C.Cells.Masks.push_back(MaskOfCell(R, R.FromObject(o, C.FirstRow[k]), Count));
      }
      break;
  }
}

// The result columns of an evaluated table: per column, the cells that
// occur, in order of their first option (as the general path finds them),
// become one Python object each; the cells of the result refer to them.
TFrameResult BuildCompactResult(const TCompactOptions& T, const std::vector<TZolmAttribute*>& Atts,
                                std::size_t Rows, TResultForm AForm, bool Categorical,
                                int Threads) {
  const std::size_t n = Atts.size();
  std::vector<int> tableCol(n);
  for (std::size_t c = 0; c < n; ++c) tableCol[c] = T.Column(Atts[c]);
  const std::vector<TCompactOptions::TColumnCells> tally =
      T.CellsOfColumns(tableCol, Rows, Threads);
  TFrameResult result;
  std::vector<std::array<PyObject*, 256>> objs(n);
  std::vector<std::array<std::int32_t, 256>> catOf(n);
  std::vector<py::list> catLists;  // of categorical columns
  std::size_t most = 0;            // categories of a column, at most
  for (std::size_t c = 0; c < n; ++c) {
    result.Names.push_back(Atts[c]->GetName());
    TCellMaker maker(Atts[c], AForm);
    for (const std::uint8_t m : tally[c].Cells) {
      std::u32string v;
      for (unsigned k = 0; k < 8; ++k) {
        if (m & (1u << k)) v.push_back(ValueChar(k));
      }
      catOf[c][m] = maker.Category(v);
    }
    const py::list& cats = maker.Categories();
    if (Categorical) {
      catLists.push_back(cats);
      most = std::max(most, cats.size());
    } else {
      // Each cell holds a reference: the counts are added at once.
      for (const std::uint8_t m : tally[c].Cells) {
        PyObject* o = cats[static_cast<std::size_t>(catOf[c][m])].ptr();
        objs[c][m] = o;
        Py_SET_REFCNT(o, Py_REFCNT(o) + static_cast<Py_ssize_t>(tally[c].Count[m]));
      }
    }
  }
  if (Categorical) {
    // The codes of all columns in one block of the narrowest type pandas
    // would keep them in (so it takes them without a copy), each column a
    // row of it.
    auto fill = [&](auto zero) {
      using TCode = decltype(zero);
      py::array_t<TCode> codes({static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(Rows)});
      TCode* data = codes.mutable_data();
      AdviseHugePages(data, n * Rows * sizeof(TCode));
      std::vector<std::array<TCode, 256>> byCell(n);
      for (std::size_t c = 0; c < n; ++c) {
        for (const std::uint8_t m : tally[c].Cells) {
          byCell[c][m] = static_cast<TCode>(catOf[c][m]);
        }
      }
      FillFromCompact(T, tableCol, byCell, data, Rows, Threads);
      for (std::size_t c = 0; c < n; ++c) {
        result.Categorical.emplace_back(codes[py::int_(c)], catLists[c]);
      }
    };
    if (most <= 127) {
      fill(std::int8_t{0});
    } else {
      fill(std::int16_t{0});
    }
    result.Cells = py::none();
  } else {
    py::array cells(py::dtype("O"), {static_cast<py::ssize_t>(n), static_cast<py::ssize_t>(Rows)});
    auto** out = static_cast<PyObject**>(cells.mutable_data());
    // Not touched yet (numpy's zeroed allocation of this size is fresh pages).
    AdviseHugePages(out, n * Rows * sizeof(PyObject*));
    FillFromCompact(T, tableCol, objs, out, Rows, Threads);
    result.Cells = cells;
  }
  return result;
}

// The one-byte table of In's options, filled and evaluated; null when the
// one-byte path gives up (the general path then gives the result, or names
// the cell that fails).
std::unique_ptr<TCompactOptions> TryCompactTable(TZolmModel& AModel, const TFrameInput& In) {
  if (In.Rows == 0 || !TCompactOptions::Supports(AModel)) return nullptr;
  const int threads = ThreadsOf(In);
  auto owned = std::make_unique<TCompactOptions>(AModel, In.Rows);
  TCompactOptions& table = *owned;
  std::vector<TCompactColumn> cols;
  std::vector<const TZolmAttribute*> filled;
  for (const TInputColumn& c : In.Columns) {
    const TZolmAttribute* att = c.Name.empty() ? nullptr : AModel.InputAttributeByName(c.Name);
    if (att == nullptr) {
      if (!In.IgnoreUnknown) return nullptr;  // the general path names them
      continue;
    }
    if (!att->IsBasic()) continue;
    // A second column of one attribute would replace the first: rare
    // enough to leave to the general path.
    if (std::find(filled.begin(), filled.end(), att) != filled.end()) return nullptr;
    filled.push_back(att);
    TCompactColumn col;
    col.Input = &c;
    col.Att = att;
    col.Cells.Table = table.Column(att);
    const char kind = c.Values.dtype().kind();
    col.Cells.Kind = !c.Categories.is_none() ? TCompactCells::kCategories
                     : kind == 'i'           ? TCompactCells::kIntegers
                     : kind == 'f'           ? TCompactCells::kFloats
                                             : TCompactCells::kCodes;
    cols.push_back(std::move(col));
  }
  try {
    std::vector<TColumnReader> readers;
    readers.reserve(cols.size());
    for (TCompactColumn& c : cols) {
      readers.emplace_back(In, c.Att, c.Input->Name);
      readers.back().CheckShape(*c.Input);
    }
    ParallelFor(cols.size(), threads, [&](std::size_t k) {
      if (cols[k].Cells.Kind == TCompactCells::kCodes) CodeObjects(cols[k], In.Rows);
    });
    for (std::size_t k = 0; k < cols.size(); ++k) {
      const int count = cols[k].Att->Scale()->Count();
      if (cols[k].Wide) {
        CodeWideObjects(cols[k], readers[k], In.Rows, count);
      } else {
        ConvertCodes(cols[k], readers[k], count);
      }
    }
  } catch (const TUnfit&) {
    return nullptr;
  } catch (const EZolmError&) {
    return nullptr;
  } catch (const py::error_already_set&) {
    return nullptr;
  }
  // The table is filled with the GIL held (the frame's arrays cannot change meanwhile) and
  // evaluated without it.
  std::vector<TCompactCells> cells;
  cells.reserve(cols.size());
  for (TCompactColumn& c : cols) {
    TCompactCells& p = cells.emplace_back(std::move(c.Cells));
    if (p.Kind == TCompactCells::kCodes) {
      p.Codes = c.Codes.Data();
      continue;
    }
    const py::array& a = c.Input->Values;
    p.Values.Data = static_cast<const char*>(a.data());
    p.Values.Stride = a.strides(0);
    // Category codes of no integer type leave every cell undefined.
    const bool integral = p.Kind != TCompactCells::kCategories || a.dtype().kind() == 'i';
    p.Values.ItemSize = integral ? static_cast<std::size_t>(a.itemsize()) : 0;
  }
  if (!FillCompactTable(cells, table, In.Rows, threads)) return nullptr;
  {
    py::gil_scoped_release nogil;
    // On failure the general path raises the error, with the options named.
    if (!EvaluateCompactTable(table, threads)) return nullptr;
  }
  return owned;
}

// The result of the one-byte path; false (and no result) when it gives up.
bool TryEvaluateCompact(TZolmModel& AModel, const TFrameInput& In, TResultForm AResult,
                        bool BasicOnly, bool Categorical, TFrameResult& Out) {
  const std::unique_ptr<TCompactOptions> table = TryCompactTable(AModel, In);
  if (!table) return false;
  std::vector<TZolmAttribute*> atts;
  AModel.ForEachAttribute([&](TZolmAttribute* att, int) {
    if (!BasicOnly || (att->IsBasic() && att->Link() == nullptr)) atts.push_back(att);
  });
  Out = BuildCompactResult(*table, atts, In.Rows, AResult, Categorical, ThreadsOf(In));
  return true;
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
// the caller).
void EvaluateRows(TZolmModel& AModel, std::size_t Rows) {
  // The links are set with the GIL held: the views read them under the GIL, without the lock.
  AModel.LinkAttributes();
  py::gil_scoped_release nogil;
  EvaluateOptions(AModel, Rows);
}

}  // namespace

TFrameResult EvaluateFrame(TZolmModel& AModel, const TFrameInput& In, TResultForm AResult,
                           bool BasicOnly, bool Categorical) {
  if (In.Rows > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw EZolmError(Format(msg::kPyTooManyOptions, static_cast<long long>(In.Rows)));
  }
  TFrameResult compact;
  if (TryEvaluateCompact(AModel, In, AResult, BasicOnly, Categorical, compact)) return compact;
  TOptionsAside aside(AModel);
  StoreColumns(AModel, In);
  EvaluateRows(AModel, In.Rows);
  std::vector<TZolmAttribute*> atts;
  AModel.ForEachAttribute([&](TZolmAttribute* att, int) {
    if (!BasicOnly || (att->IsBasic() && att->Link() == nullptr)) atts.push_back(att);
  });
  TResultBuilder out(In.Rows, atts.size(), AResult, Categorical, ThreadsOf(In));
  for (TZolmAttribute* att : atts) out.Add(att->GetName(), att, att->OptionValues());
  return out.Finish();
}

void WriteFrame(TZolmModel& AModel, const TFrameInput& In, const std::string& FN, bool Csv,
                bool Evaluate) {
  if (In.Rows > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw EZolmError(Format(msg::kPyTooManyOptions, static_cast<long long>(In.Rows)));
  }
  TOptionsAside aside(AModel);
  const auto addOptions = [&] {
    for (std::size_t i = 0; i < In.Rows; ++i) {
      AModel.AddOption(py::str(In.Labels[py::int_(i)]).cast<std::string>());
    }
  };
  // The one-byte table writes exactly what the general option table would,
  // without a value store per attribute: a partition of a large run costs a
  // byte per cell.
  if (Evaluate) {
    if (const std::unique_ptr<TCompactOptions> table = TryCompactTable(AModel, In)) {
      addOptions();
      py::gil_scoped_release nogil;
      TextFileWriter w(FN);
      table->WriteTable(Csv, ThreadsOf(In), [&w](std::string_view Text) { w.Write(Text); });
      w.Commit();
      return;
    }
  }
  StoreColumns(AModel, In);
  addOptions();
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

TFrameResult ReadDataFile(const TZolmModel& AModel, const std::string& FN,
                          TDataReadOptions AOptions, TResultForm AResult, bool Categorical,
                          std::vector<std::string>& OptNames, std::vector<std::string>& AWarnings) {
  AOptions.AllAttributes = true;
  std::unique_ptr<TDataFile> Data;
  std::unique_ptr<TStoreSink> Sink;
  {
    py::gil_scoped_release nogil;
    Data = std::make_unique<TDataFile>(AModel, FN, AOptions, AWarnings);
    Sink = std::make_unique<TStoreSink>(Data->Slots().size(), Data->OptionCount());
    Data->ReadCells(*Sink, WorkerCount());
  }
  OptNames = Data->OptionNames();
  const std::vector<TZolmAttribute*>& Slots = Data->Slots();
  TResultBuilder Out(Data->OptionCount(), Slots.size(), AResult, Categorical, WorkerCount());
  for (std::size_t i = 0; i < Slots.size(); ++i)
    Out.Add(Slots[i]->Name(), Slots[i], Sink->Store(i));
  return Out.Finish();
}

}  // namespace zolm::python
