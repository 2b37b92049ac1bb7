// Compact store of option value strings.
//
// `TOptionValues` holds one option value string per option (an attribute's
// values, or one column of an option data table). An option value string is
// UTF-8 text: "" (undefined), "*" (any value) or value characters (code point
// 48 + v for value index v = 0..255), possibly with other characters read
// from files, kept byte for byte as stored.
//
// Each option costs one 32-bit cell. Texts of at most three code points, each
// below 512, live inside the cell; that covers every single value and every
// set of up to three values without a heap string. Anything else (longer
// sets, larger code points, bytes that are not UTF-8) goes to an overflow
// pool of strings whose index the cell holds; freed pool slots are reused.
// The store is a value type: copies are independent.
//
// Indices are 0-based. Reads beyond the end see the empty string; writes
// beyond the end grow the store with empty entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/utils.h"  // TByteSet

namespace zolm {

class TOptionValues {
 public:
  // Most code points one cell holds inline.
  static constexpr int kInlineMax = 3;

  TOptionValues() = default;

  // Number of entries.
  std::size_t size() const noexcept { return cells_.size(); }
  bool empty() const noexcept { return cells_.empty(); }

  // The text of entry i; "" at or beyond the end.
  std::string Get(std::size_t i) const;
  // Appends the text of entry i to `out` (nothing at or beyond the end).
  void AppendTo(std::size_t i, std::string& out) const;
  // Entry i is the empty string (also at or beyond the end).
  bool IsEmpty(std::size_t i) const noexcept { return i >= cells_.size() || cells_[i] == 0; }

  // Entry i becomes `value`; when i is at or beyond the end, the store first
  // grows with empty entries up to i.
  void Set(std::size_t i, std::string_view value);
  // Appends one entry.
  void Append(std::string_view value) { Set(cells_.size(), value); }

  // Inserts an empty entry at i (0 <= i <= size(); ERangeError otherwise).
  void Insert(std::size_t i);
  // Removes entry i (i < size(); ERangeError otherwise).
  void Delete(std::size_t i);
  // Exchanges entries i and j (both < size(); ERangeError otherwise).
  void Exchange(std::size_t i, std::size_t j);
  // Truncates or pads with empty entries to n entries.
  void Resize(std::size_t n);
  void Reserve(std::size_t n) { cells_.reserve(n); }
  // Removes every entry and releases the pool.
  void Clear() noexcept;

  // Allocation-free access for evaluation and readers/writers.
  //
  // Decodes entry i into its code points: returns their number (0..3) and
  // fills buf[0..n-1]; returns -1 when the entry lives in the pool (read it
  // with Pooled(i)). Beyond the end: 0.
  int CodePoints(std::size_t i, char32_t (&buf)[kInlineMax]) const noexcept;
  // The pooled text of entry i; empty unless CodePoints(i, ...) returned -1.
  std::string_view Pooled(std::size_t i) const noexcept;
  // Appends the code points of entry i to `out`; false (nothing appended) when a pooled text
  // is not valid UTF-8.
  bool Decode(std::size_t i, std::u32string& out) const;
  // The first code point of entry i; -1 when the entry is empty; U+FFFD for a stray byte.
  long FirstCodePoint(std::size_t i) const noexcept;
  // Stores n code points (n >= 0) as entry i, inline when they fit.
  void SetCodePoints(std::size_t i, const char32_t* cps, int n);

  // The value set of entry i on a scale of `count` values (1..256):
  // "" and "*" give {0..count-1}; otherwise each character 48 + k with
  // 0 <= k < count adds k and every other character is ignored.
  TByteSet GetValues(std::size_t i, int count) const;
  // Stores a value set on a scale of `count` values (1..256): the set
  // {0..255} gives "", the set {0..count-1} gives "*", any other set its
  // members below `count` as value characters in ascending order (the empty
  // set thus gives "").
  void SetValues(std::size_t i, const TByteSet& values, int count);
  // Stores every member of `values` as value characters in ascending order,
  // with no "*" or undefined shorthand (the empty set gives "").
  void SetMembers(std::size_t i, const TByteSet& values);

  // Bytes held by the store (cells and pool), for measurements.
  std::size_t MemoryUsage() const noexcept;
  // Number of live pooled entries.
  std::size_t PooledCount() const noexcept { return pool_.size() - free_.size(); }

 private:
  static constexpr std::uint32_t kPoolBit = 0x80000000u;

  // Encodes up to three code points below 512 into an inline cell.
  static std::uint32_t Pack(const char32_t* cps, int n) noexcept;
  // Encodes `value` into a cell when it fits inline; false otherwise.
  static bool TryPack(std::string_view value, std::uint32_t& cell) noexcept;

  // Puts `value` into a pool slot (reusing a free one) and returns its cell.
  std::uint32_t PoolCell(std::string_view value);
  // Releases the pool slot of `cell` if it has one.
  void Release(std::uint32_t cell) noexcept;
  void Store(std::size_t i, std::uint32_t cell);

  std::vector<std::uint32_t> cells_;
  std::vector<std::string> pool_;
  std::vector<std::uint32_t> free_;
};

}  // namespace zolm
