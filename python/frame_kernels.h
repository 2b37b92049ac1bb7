// The steps of a data frame's evaluation that run on several threads without the GIL, on plain
// C++ types: option value stores, the one-byte table, spans of codes and the frame's arrays as
// raw memory. python/frame_eval.cpp turns the frame into these and their results into Python
// objects; here nothing calls Python, so a C++ test (python/frame_kernels_test.cpp) runs the
// same steps, under ThreadSanitizer too.
//
// The caller holds the model's lock (python/model_handle.h) around every step that touches the
// model: setting option values aside, storing, evaluating and reading them.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "foundation/parallel.h"
#include "model/optvalues.h"
#include "optdata/compact_options.h"
#include "optdata/data_file.h"

namespace zolm {

class TZolmAttribute;
class TZolmModel;

namespace python {

// Single values below this code point (or, read from a column, small integers) are looked up in a
// flat table rather than a hash map: they are the bulk of all cells.
inline constexpr char32_t kDirectCodes = 1024;

// Sets aside the option values and options stored in the model for one
// call, and puts them back when it ends (also on failure): the call works on
// empty option lists of the same tree.
class TOptionsAside {
 public:
  explicit TOptionsAside(TZolmModel& AModel);
  ~TOptionsAside();
  TOptionsAside(const TOptionsAside&) = delete;
  TOptionsAside& operator=(const TOptionsAside&) = delete;

 private:
  TZolmModel& FModel;
  std::vector<TZolmAttribute*> FAtts;
  std::vector<TOptionValues> FValues;
  std::vector<std::string> FNames;
  std::string FSelected;
};

// Evaluates options 0..Rows-1 of the option values stored in the model's
// basic attributes, with the links the model's last LinkAttributes set. The
// model's option list is not involved, so the stored options need not be
// replaced by a million names.
void EvaluateOptions(TZolmModel& AModel, std::size_t Rows);

// The distinct option value strings of one column and, per option, the
// index of its own.
struct TColumnKeys {
  std::vector<std::int32_t> Codes;
  std::vector<std::u32string> Keys;

  void Collect(const TOptionValues& V, std::size_t Rows);
};

// Fills a row of result cells from a column's keys: option i gets ByKey[its code]. Returns how
// many options got each key, so that the cells' references can be counted once per key.
template <class T>
std::vector<std::size_t> FillByKey(const TColumnKeys& K, const std::vector<T>& ByKey, T* Row) {
  std::vector<std::size_t> count(ByKey.size(), 0);
  const std::int32_t* codes = K.Codes.data();
  for (std::size_t i = 0; i < K.Codes.size(); ++i) {
    Row[i] = ByKey[static_cast<std::size_t>(codes[i])];
    ++count[static_cast<std::size_t>(codes[i])];
  }
  return count;
}

// Cells of a data file into one value store per slot. The stores are sized beforehand, so
// cells of distinct options land in distinct places from any thread; only values of more
// than three members (kept in a store's shared pool) take the lock.
class TStoreSink : public TCellSink {
 public:
  TStoreSink(std::size_t ASlots, std::size_t ARows);
  void Cell(std::size_t AOption, int ASlot, const TCellValue& AValue) override;
  const TOptionValues& Store(std::size_t ASlot) const { return FStores[ASlot]; }

 private:
  std::vector<TOptionValues> FStores;
  std::mutex FPoolLock;
};

// ---- The one-byte path (see python/frame_eval.cpp) ----

// Options handled by one part of a parallel pass.
constexpr std::size_t kCompactBlock = 2048;

// A column as the frame holds it: an item of ItemSize bytes per option, Stride bytes apart.
struct TStridedColumn {
  const char* Data = nullptr;
  std::ptrdiff_t Stride = 0;
  std::size_t ItemSize = 0;

  const char* At(std::size_t I) const { return Data + static_cast<std::ptrdiff_t>(I) * Stride; }
};

// One input column ready for the table: per option a code, and per code the cell's bits
// (Masks). Codes are bytes of our own (kCodes), integer codes of ItemSize bytes into the
// column's categories (-1 missing; ItemSize 0 for codes of no integer type, which leave every
// cell undefined), or value numbers as 64-bit integers or doubles (NaN undefined) below
// kSmallInts.
struct TCompactCells {
  enum TKind { kCodes, kCategories, kIntegers, kFloats };
  int Table = 0;  // the column in the table
  TKind Kind = kCodes;
  std::vector<std::uint8_t> Masks;
  const std::uint8_t* Codes = nullptr;  // kCodes
  TStridedColumn Values;                // the others
};

// Integers read directly: the value numbers of a scale of eight values in
// either base, and a margin.
constexpr std::int64_t kSmallInts = 64;

// Fills the table cells of options [From, To) of a column; false where a number is no value
// of the scale (its bits are 0).
bool FillCompactRows(const TCompactCells& C, TCompactOptions& T, std::size_t From, std::size_t To);

// Fills the table from the columns, blocks of options on up to Threads threads; false as
// FillCompactRows. The columns' memory must not change meanwhile.
bool FillCompactTable(std::span<const TCompactCells> Cols, TCompactOptions& T, std::size_t Rows,
                      int Threads);

// Evaluates a filled table; false when it declines (or fails: the general path then raises
// the error, with the options named).
bool EvaluateCompactTable(TCompactOptions& T, int Threads);

// Options of one part of a pass over a table of Rows options: at least kCompactBlock, and at
// most 64 parts.
inline std::size_t CompactPart(std::size_t Rows) {
  return std::max(kCompactBlock, (Rows + 63) / 64);
}

// Out[c * Rows + i] = ByCell[c][the cell of option i in table column Cols[c]]: a block with a
// row per column, filled on up to Threads threads.
template <class T>
void FillFromCompact(const TCompactOptions& Table, std::span<const int> Cols,
                     const std::vector<std::array<T, 256>>& ByCell, T* Out, std::size_t Rows,
                     int Threads) {
  const std::size_t block = CompactPart(Rows);
  const std::size_t parts = (Rows + block - 1) / block;
  ParallelFor(parts, Threads, [&](std::size_t p) {
    const std::size_t from = p * block, to = std::min(Rows, from + block);
    // A few rows of the table at a time, so that they stay in the cache
    // while every column is written.
    for (std::size_t sub = from; sub < to; sub += kCompactBlock) {
      const std::size_t end = std::min(to, sub + kCompactBlock);
      for (std::size_t c = 0; c < Cols.size(); ++c) {
        T* row = Out + c * Rows;
        const std::array<T, 256>& by = ByCell[c];
        for (std::size_t i = sub; i < end; ++i) row[i] = by[Table.Cell(i, Cols[c])];
      }
    }
  });
}

}  // namespace python
}  // namespace zolm
