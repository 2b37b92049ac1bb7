// Data frame cells to option value strings, one column at a time.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "python/frame_eval.h"
#include "python/value_text.h"

namespace zolm {

class TOptionValues;
class TZolmAttribute;

namespace python {

// Object identity to a small integer: an open-addressing table, since a
// column of a million cells usually holds a few distinct objects (pandas
// shares equal strings it reads) and a lookup must cost next to nothing.
// Only addresses are kept: the objects are neither touched nor counted.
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
  std::size_t Size() const { return FUsed; }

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

// Calls Fn with a null pointer of the integer type of a column of category
// codes (pandas picks the smallest that holds them); false for other
// columns.
template <class F>
bool WithCodeType(const pybind11::array& A, F&& Fn) {
  if (A.dtype().kind() != 'i') return false;
  switch (A.itemsize()) {
    case 1:
      Fn(static_cast<const std::int8_t*>(nullptr));
      return true;
    case 2:
      Fn(static_cast<const std::int16_t*>(nullptr));
      return true;
    case 4:
      Fn(static_cast<const std::int32_t*>(nullptr));
      return true;
    case 8:
      Fn(static_cast<const std::int64_t*>(nullptr));
      return true;
    default:
      return false;
  }
}

// TColumnReader converts the cells of one column into option value strings
// of one attribute, with the rules of option data files: value texts in the
// input's form ("low", "low;high", "*", base-0/base-1 numbers), integral
// numbers, sets, lists and tuples of values, and None, NaN and the input's
// other missing markers as undefined. A cell that does not fit raises an
// EZolmError naming the column and the option.
//
// Each distinct cell is converted once and given an id, its index among
// Cell(); id 0 is the undefined cell "*". Needs the GIL.
class TColumnReader {
 public:
  TColumnReader(const TFrameInput& In, const TZolmAttribute* AAtt, const std::string& AColumn);

  // Stores the column's cells as entries 0..Rows-1 of Out.
  void Read(const TInputColumn& C, TOptionValues& Out);

  // The checks of Read before any cell: a column of Rows cells.
  void CheckShape(const TInputColumn& C) const;

  // Single cells, Row naming the option in messages.
  int FromObject(PyObject* O, std::size_t Row);
  int FromInteger(std::int64_t V, std::size_t Row);
  int FromFloat(double V, std::size_t Row);

  // The option value string of an integer cell, without an error: false when it is no value.
  bool ReadsInteger(std::int64_t V, std::u32string& Out) const;

  const std::u32string& Cell(int Id) const { return FCells[static_cast<std::size_t>(Id)]; }
  const std::string& Column() const { return FColumn; }

 private:
  void Store(TOptionValues& Out, std::size_t I, int Id) const;
  int Add(std::u32string&& V);
  std::string Label(std::size_t Row) const;
  void ReadText(std::string_view Txt, std::size_t Row, std::u32string& Out) const;
  int FromText(std::string_view Txt, std::size_t Row);
  bool IsMissing(PyObject* O) const;
  bool ScalarText(PyObject* O, std::string& Out) const;

  const TFrameInput& FIn;
  TValueTexts FTexts;
  const std::string& FColumn;
  std::vector<std::u32string> FCells;  // distinct converted cells
  std::vector<int> FSmall;             // small integers to cells
  std::unordered_map<std::int64_t, int> FLarge;
};

}  // namespace python
}  // namespace zolm
