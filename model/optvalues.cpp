/*
 * Implements TOptionValues, where each entry is a 32-bit cell: either up to three code points
 * below 512 packed inline with their count, or the pool bit plus an index into pool_. Writes go
 * through Store, which releases the old cell's pool slot when it overwrites it, or through
 * SetText, which tries TryPack first and otherwise reuses the entry's own pool slot or takes one
 * from PoolCell. Released slots are emptied and pushed onto free_ for reuse, so a pool-bit cell
 * refers to a slot that is not on free_. The value-set functions convert between a TByteSet and
 * value characters on a scale of 1 to 256 values.
 */
#include "model/optvalues.h"

#include <algorithm>
#include <utility>

#include "foundation/errors.h"
#include "foundation/utils.h"
#include "model/value_text.h"

namespace zolm {
namespace {

// Decodes one strict UTF-8 sequence at pos; returns false on a malformed
// sequence without moving pos.
bool DecodeStrict(std::string_view s, std::size_t& pos, char32_t& cp) noexcept {
  const int len = DecodeUtf8At(s, pos, cp);
  if (len == 0) return false;
  pos += static_cast<std::size_t>(len);
  return true;
}

// Appends the UTF-8 form of a code point below 512 (one or two bytes).
inline void AppendSmall(std::string& out, char32_t cp) {
  // The two-byte form is valid up to 0x7FF, which SetLongCodePoints relies on. For example, cp
  // 0x100 gives the bytes 0xC4 0x80.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Adds the value indices that the characters of a pooled text encode.
void AddValues(std::string_view s, int count, TByteSet& set) noexcept {
  std::size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp;
    if (!DecodeStrict(s, pos, cp)) {
      // Skipping a single byte lets the characters that follow a malformed byte still count.
      ++pos;  // a stray byte encodes no value
      continue;
    }
    if (cp >= kValueBase && cp < ValueChar(count)) set.set(ValueIndex(cp));
  }
}

void CheckCount(int count) {
  // TByteSet holds value indices 0 to 255, so a scale has between 1 and 256 values.
  if (count < 1 || count > 256) ThrowRangeError();
}

}  // namespace

std::uint32_t TOptionValues::Pack(const char32_t* cps, int n) noexcept {
  // With n = 0 the cell is 0, which is why a zero cell means the empty text. For example, "ab"
  // packs to 2<<27 | 0x61 | 0x62<<9 = 0x1000C461.
  std::uint32_t cell = static_cast<std::uint32_t>(n) << kLenShift;
  for (int k = 0; k < n; ++k) cell |= static_cast<std::uint32_t>(cps[k]) << (k * kBits);
  return cell;
}

bool TOptionValues::TryPack(std::string_view value, std::uint32_t& cell) noexcept {
  // Each code point below 512 takes at most two bytes, so a text longer than six bytes can never
  // fit.
  if (value.size() > 2 * kInlineMax) return false;
  char32_t cps[kInlineMax];
  int n = 0;
  std::size_t pos = 0;
  while (pos < value.size()) {
    char32_t cp;
    // A fourth code point, a malformed sequence or a code point of 512 or more sends the text to
    // the pool, where it is kept byte for byte.
    if (n == kInlineMax || !DecodeStrict(value, pos, cp) || cp >= kInlineLimit) return false;
    cps[n++] = cp;
  }
  cell = Pack(cps, n);
  return true;
}

std::uint32_t TOptionValues::PoolCell(std::string_view value) {
  std::uint32_t idx;
  // The slot is assigned before it leaves free_, so if assign throws, the slot stays free.
  if (!free_.empty()) {
    idx = free_.back();
    pool_[idx].assign(value);
    free_.pop_back();
  } else {
    // Indices must stay below the pool bit, or they would overlap the flag.
    if (pool_.size() >= kPoolBit) ThrowRangeError();
    idx = static_cast<std::uint32_t>(pool_.size());
    pool_.emplace_back(value);
  }
  return kPoolBit | idx;
}

void TOptionValues::Release(std::uint32_t cell) noexcept {
  if (!(cell & kPoolBit)) return;
  const std::uint32_t idx = cell & ~kPoolBit;
  // Swapping with an empty string frees the heap buffer, which clear would keep.
  std::string().swap(pool_[idx]);
  // free_ never outgrows pool_, whose capacity it may use; a failed push
  // only leaks one empty slot.
  try {
    free_.push_back(idx);
  } catch (...) {
  }
}

std::string TOptionValues::Get(std::size_t i) const {
  std::string out;
  AppendTo(i, out);
  return out;
}

void TOptionValues::AppendTo(std::size_t i, std::string& out) const {
  if (i >= cells_.size()) return;
  const std::uint32_t cell = cells_[i];
  if (cell & kPoolBit) {
    out += pool_[cell & ~kPoolBit];
    return;
  }
  const int n = static_cast<int>(cell >> kLenShift);
  // Each inline code point is below 512, so it is written back as one or two bytes.
  for (int k = 0; k < n; ++k) AppendSmall(out, (cell >> (k * kBits)) & kCpMask);
}

void TOptionValues::SetText(std::size_t i, std::string_view value) {
  std::uint32_t cell;
  if (TryPack(value, cell)) {
    Store(i, cell);
    return;
  }
  // A pooled entry is overwritten in its own slot, with no new slot and no change to free_.
  if (i < cells_.size() && (cells_[i] & kPoolBit)) {
    pool_[cells_[i] & ~kPoolBit].assign(value);  // reuse the entry's own slot
    return;
  }
  // Grow first so that a failure to grow leaves no orphaned pool slot.
  if (i >= cells_.size()) cells_.resize(i + 1, 0);
  // Here cells_[i] is inline or freshly zeroed, so overwriting it releases nothing.
  cells_[i] = PoolCell(value);
}

void TOptionValues::SetLongCodePoints(std::size_t i, const char32_t* cps, int n) {
  std::string text;
  for (int k = 0; k < n; ++k) {
    const char32_t cp = cps[k];
    // Encodes the code points as UTF-8 and lets SetText decide; SetCodePoints only comes here when
    // the inline form failed.
    if (cp < 0x800) {
      AppendSmall(text, cp);
    } else if (cp < 0x10000) {
      text.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      text.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  SetText(i, text);
}

void TOptionValues::CopyEntries(const TOptionValues& src, std::size_t from, std::size_t n,
                                std::size_t to) {
  // Only the part of the range that src holds can be non-empty.
  const std::size_t held = from < src.cells_.size() ? std::min(n, src.cells_.size() - from) : 0;
  std::size_t last = held;  // one past the last non-empty entry
  while (last > 0 && src.cells_[from + last - 1] == 0) --last;
  // The store grows only to just past the last non-empty copied entry, never shrinks.
  const std::size_t end = std::max(cells_.size(), last > 0 ? to + last : 0);
  if (end > cells_.size()) cells_.resize(end, 0);
  // Entries at or beyond `end` would be empty entries beyond the end.
  const std::size_t count = to < end ? std::min(n, end - to) : 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint32_t cell = k < held ? src.cells_[from + k] : 0;
    if (cell & kPoolBit) {
      // A pooled index refers to src's pool, so the text is stored again in this store's pool.
      SetText(to + k, src.pool_[cell & ~kPoolBit]);
    } else {
      Store(to + k, cell);
    }
  }
}

void TOptionValues::Insert(std::size_t i) {
  if (i > cells_.size()) ThrowRangeError();
  // A zero cell is the empty text.
  cells_.insert(cells_.begin() + static_cast<std::ptrdiff_t>(i), 0u);
}

void TOptionValues::Delete(std::size_t i) {
  if (i >= cells_.size()) ThrowRangeError();
  const std::uint32_t cell = cells_[i];
  cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(i));
  Release(cell);
}

void TOptionValues::Exchange(std::size_t i, std::size_t j) {
  if (i >= cells_.size() || j >= cells_.size()) ThrowRangeError();
  // Pooled indices travel with their cells; the pool is untouched.
  std::swap(cells_[i], cells_[j]);
}

void TOptionValues::Resize(std::size_t n) {
  for (std::size_t i = n; i < cells_.size(); ++i) Release(cells_[i]);
  cells_.resize(n, 0);
  // Once no pooled entries remain, the pool and free list are emptied, so slot indices start again
  // at 0.
  if (PooledCount() == 0) {
    pool_.clear();
    free_.clear();
  }
}

void TOptionValues::Clear() noexcept {
  // Swapping with empty vectors also returns their capacity.
  std::vector<std::uint32_t>().swap(cells_);
  std::vector<std::string>().swap(pool_);
  std::vector<std::uint32_t>().swap(free_);
}

std::string_view TOptionValues::Pooled(std::size_t i) const noexcept {
  if (i >= cells_.size() || !(cells_[i] & kPoolBit)) return {};
  return pool_[cells_[i] & ~kPoolBit];
}

bool TOptionValues::Decode(std::size_t i, std::u32string& out) const {
  char32_t cps[kInlineMax];
  const int n = CodePoints(i, cps);
  if (n >= 0) {
    out.append(cps, cps + n);
    return true;
  }
  const std::string_view s = Pooled(i);
  const std::size_t start = out.size();
  std::size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp;
    if (!DecodeStrict(s, pos, cp)) {
      // Rolls back to the entry's start so `out` keeps only what it held before.
      out.resize(start);
      return false;
    }
    out.push_back(cp);
  }
  return true;
}

long TOptionValues::FirstCodePoint(std::size_t i) const noexcept {
  char32_t cps[kInlineMax];
  const int n = CodePoints(i, cps);
  // n == 0 covers empty entries and indices past the end; a pooled text cannot be empty.
  if (n > 0) return static_cast<long>(cps[0]);
  if (n == 0) return -1;
  const std::string_view s = Pooled(i);
  std::size_t pos = 0;
  char32_t cp;
  return DecodeStrict(s, pos, cp) ? static_cast<long>(cp) : 0xFFFDL;
}

TByteSet TOptionValues::GetValues(std::size_t i, int count) const {
  CheckCount(count);
  TByteSet set;
  char32_t cps[kInlineMax];
  const int n = CodePoints(i, cps);
  // n == 0 also covers indices beyond the end.
  if (n == 0 || (n == 1 && cps[0] == U'*')) {
    for (int k = 0; k < count; ++k) set.set(k);
    return set;
  }
  if (n < 0) {
    AddValues(Pooled(i), count, set);  // a pooled text is never "" or "*"
    return set;
  }
  for (int k = 0; k < n; ++k) {
    if (cps[k] >= kValueBase && cps[k] < ValueChar(count)) set.set(ValueIndex(cps[k]));
  }
  return set;
}

void TOptionValues::SetValues(std::size_t i, const TByteSet& values, int count) {
  CheckCount(count);
  // The full 256-bit set maps to "" (cell 0) whatever the count is.
  if (values.all()) {
    Store(i, 0);
    return;
  }
  TByteSet kept = values;
  for (int k = count; k < 256; ++k) kept.reset(k);
  // "*" only for exactly the scale's values: members off the scale make the
  // set another one, stored as its members on the scale.
  if (kept == values && static_cast<int>(kept.count()) == count) {
    const char32_t star = U'*';
    Store(i, Pack(&star, 1));
    return;
  }
  SetMembers(i, kept);
}

void TOptionValues::SetMembers(std::size_t i, const TByteSet& values) {
  const std::size_t n = values.count();
  if (n <= static_cast<std::size_t>(kInlineMax)) {
    char32_t cps[kInlineMax];
    int m = 0;
    // The scan stops once all n members have been found.
    for (int k = 0; k < 256 && m < static_cast<int>(n); ++k) {
      if (values.test(k)) cps[m++] = ValueChar(k);
    }
    Store(i, Pack(cps, m));
    return;
  }
  std::string text;
  // AppendSmall writes at most two bytes per member.
  text.reserve(2 * n);
  for (int k = 0; k < 256; ++k) {
    if (values.test(k)) AppendSmall(text, ValueChar(k));
  }
  // Four or more characters miss the inline fast path and go to the pool through SetText.
  Set(i, text);
}

std::size_t TOptionValues::MemoryUsage() const noexcept {
  std::size_t bytes = cells_.capacity() * sizeof(std::uint32_t) +
                      pool_.capacity() * sizeof(std::string) +
                      free_.capacity() * sizeof(std::uint32_t);
  for (const std::string& s : pool_) {
    // Strings within the small-string buffer hold no heap memory; +1 counts the terminator.
    if (s.capacity() > std::string().capacity()) bytes += s.capacity() + 1;
  }
  return bytes;
}

}  // namespace zolm
