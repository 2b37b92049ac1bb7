// Compact store of option value strings.
//
// `TOptionValues` holds one option value string per option (an attribute's
// values, or one column of an option data table). An option value string is
// UTF-8 text: "" (undefined), "*" (any value) or value characters (code point
// kValueBase + v for value index v = 0..255), possibly with other characters read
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
  void Set(std::size_t i, std::string_view value) {
    // Short ASCII texts (every single value below 80, "*", "") are the bulk
    // of all stores: packed here without decoding.
    if (value.size() <= static_cast<std::size_t>(kInlineMax)) {
      std::uint32_t cell = static_cast<std::uint32_t>(value.size()) << kLenShift;
      bool ascii = true;
      for (std::size_t k = 0; k < value.size(); ++k) {
        const auto b = static_cast<unsigned char>(value[k]);
        ascii = ascii && b < 0x80;
        cell |= static_cast<std::uint32_t>(b) << (k * kBits);
      }
      if (ascii) {
        Store(i, cell);
        return;
      }
    }
    SetText(i, value);
  }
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
  int CodePoints(std::size_t i, char32_t (&buf)[kInlineMax]) const noexcept {
    if (i >= cells_.size()) return 0;
    const std::uint32_t cell = cells_[i];
    if (cell & kPoolBit) return -1;
    const int n = static_cast<int>(cell >> kLenShift);
    for (int k = 0; k < n; ++k) buf[k] = (cell >> (k * kBits)) & kCpMask;
    return n;
  }
  // A hint that entry i will be read soon, for readers that walk many stores
  // side by side (each walk alone is too short for the hardware to foresee).
  void Prefetch(std::size_t i) const noexcept {
    if (i < cells_.size()) __builtin_prefetch(cells_.data() + i);
  }
  // The pooled text of entry i; empty unless CodePoints(i, ...) returned -1.
  std::string_view Pooled(std::size_t i) const noexcept;
  // Appends the code points of entry i to `out`; false (nothing appended) when a pooled text
  // is not valid UTF-8.
  bool Decode(std::size_t i, std::u32string& out) const;
  // The first code point of entry i; -1 when the entry is empty; U+FFFD for a stray byte.
  long FirstCodePoint(std::size_t i) const noexcept;
  // Stores n code points (n >= 0) as entry i, inline when they fit.
  void SetCodePoints(std::size_t i, const char32_t* cps, int n) {
    if (n <= kInlineMax) {
      std::uint32_t cell = static_cast<std::uint32_t>(n) << kLenShift;
      bool fits = true;
      for (int k = 0; k < n; ++k) {
        fits = fits && cps[k] < kInlineLimit;
        cell |= static_cast<std::uint32_t>(cps[k]) << (k * kBits);
      }
      if (fits) {
        Store(i, cell);
        return;
      }
    }
    SetLongCodePoints(i, cps, n);
  }
  // Entries [from, from + n) of `src` become entries [to, to + n) of this
  // store, in order, with the rule of an attribute's option values: an
  // empty entry that would lie beyond the end is not added, so the store
  // grows only up to the last non-empty entry copied. Entries of `src`
  // beyond its end count as empty. `src` must not be this store.
  void CopyEntries(const TOptionValues& src, std::size_t from, std::size_t n, std::size_t to);

  // The value set of entry i on a scale of `count` values (1..256):
  // "" and "*" give {0..count-1}; otherwise each character kValueBase + k with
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
  // Inline cell layout (pool bit clear): bits 0-8, 9-17 and 18-26 hold the
  // code points, bits 27-28 their number.
  static constexpr int kBits = 9;
  static constexpr std::uint32_t kCpMask = (1u << kBits) - 1;
  static constexpr int kLenShift = 3 * kBits;
  static constexpr char32_t kInlineLimit = 1u << kBits;

  // The general cases of Set and SetCodePoints.
  void SetText(std::size_t i, std::string_view value);
  void SetLongCodePoints(std::size_t i, const char32_t* cps, int n);

  // Encodes up to three code points below 512 into an inline cell.
  static std::uint32_t Pack(const char32_t* cps, int n) noexcept;
  // Encodes `value` into a cell when it fits inline; false otherwise.
  static bool TryPack(std::string_view value, std::uint32_t& cell) noexcept;

  // Puts `value` into a pool slot (reusing a free one) and returns its cell.
  std::uint32_t PoolCell(std::string_view value);
  // Releases the pool slot of `cell` if it has one.
  void Release(std::uint32_t cell) noexcept;
  void Store(std::size_t i, std::uint32_t cell) {
    if (i < cells_.size()) {
      const std::uint32_t old = cells_[i];
      cells_[i] = cell;
      if (old & kPoolBit) Release(old);
    } else if (i == cells_.size()) {
      cells_.push_back(cell);
    } else {
      cells_.resize(i + 1, 0);
      cells_[i] = cell;
    }
  }

  std::vector<std::uint32_t> cells_;
  std::vector<std::string> pool_;
  std::vector<std::uint32_t> free_;
};

}  // namespace zolm
