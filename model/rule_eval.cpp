#include "model/rule_eval.h"

#include <algorithm>
#include <bit>

#include "foundation/errors.h"
#include "foundation/lists.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/value_text.h"

namespace zolm {

namespace {

using TWords = std::array<std::uint64_t, 4>;

// A code point that is never a value character (stands for malformed bytes).
constexpr std::uint32_t kNoValue = 0xFFFFFFFFu;

// Decodes the code point at text[i] and advances i past it. A malformed
// sequence yields kNoValue and skips one byte.
std::uint32_t NextValueCode(std::string_view text, std::size_t& i) {
  char32_t cp = 0;
  const int len = DecodeUtf8At(text, i, cp);
  if (len == 0) {
    ++i;
    return kNoValue;
  }
  i += static_cast<std::size_t>(len);
  return cp;
}

void AddRange(TWords& w, int lo, int hi) {
  const int first = lo >> 6;
  const int last = hi >> 6;
  const std::uint64_t lowMask = ~std::uint64_t{0} << (lo & 63);
  const std::uint64_t highMask = ~std::uint64_t{0} >> (63 - (hi & 63));
  if (first == last) {
    w[first] |= lowMask & highMask;
    return;
  }
  w[first] |= lowMask;
  for (int k = first + 1; k < last; ++k) w[k] = ~std::uint64_t{0};
  w[last] |= highMask;
}

// Adds the interval of a matching rule to the union; true when the union
// has become the whole scale.
inline bool AddRule(const TRuleValue& r, TWords& acc, const TWords& full) {
  if (static_cast<std::uint32_t>(r.Low) > 255u || static_cast<std::uint32_t>(r.High) > 255u) {
    ThrowRangeError();
  }
  if (r.Low <= r.High) AddRange(acc, r.Low, r.High);
  return acc == full;
}

}  // namespace

TRuleEvaluator::TRuleEvaluator(std::span<const TRuleValue> rules, std::span<const int> inputCounts,
                               int ownCount)
    : rules_(rules), counts_(inputCounts), own_count_(ownCount) {
  const std::size_t k = counts_.size();
  strides_.Resize(k);
  sel_.Resize(k);
  pos_.Resize(k);
  list_begin_.Resize(k + 1);
  // The product of the counts, refused on overflow: it must equal the table size.
  std::size_t product = 1;
  bool ok = true;
  for (std::size_t b = k; b-- > 0;) {
    strides_[b] = product;
    const int c = counts_[b];
    if (c < 0 || __builtin_mul_overflow(product, static_cast<std::size_t>(c), &product)) {
      ok = false;
      break;
    }
  }
  if (!ok || product != rules_.size()) {
    throw EAssertionFailed(std::string(msg::kRuleTableMismatch));
  }
  if (own_count_ >= 1 && own_count_ <= 256) AddRange(full_, 0, own_count_ - 1);
  for (std::size_t b = 0; b < k; ++b) sel_[b].All = true;
}

void TRuleEvaluator::ClearSelection(TSelection& sel, int count) {
  sel.All = false;
  sel.Count = 0;
  sel.Bits = {};
  if (count > 256) sel.Big.clear();
}

void TRuleEvaluator::AddValue(TSelection& sel, int count, std::uint32_t cp) {
  const std::int64_t v = ValueIndex(cp);
  if (v < 0 || v >= count) return;  // no value of this input: matches no rule
  if (count <= 256) {
    sel.Bits[v >> 6] |= std::uint64_t{1} << (v & 63);
  } else {
    sel.Big.push_back(static_cast<int>(v));
  }
}

void TRuleEvaluator::FinishSelection(TSelection& sel, int count) {
  if (count <= 256) {
    int n = 0;
    int first = -1;
    for (int w = 0; w < 4; ++w) {
      if (sel.Bits[w] == 0) continue;
      if (first < 0) first = w * 64 + std::countr_zero(sel.Bits[w]);
      n += std::popcount(sel.Bits[w]);
    }
    sel.Count = n;
    sel.First = first;
  } else {
    std::sort(sel.Big.begin(), sel.Big.end());
    sel.Big.erase(std::unique(sel.Big.begin(), sel.Big.end()), sel.Big.end());
    sel.Count = static_cast<int>(sel.Big.size());
    sel.First = sel.Big.empty() ? -1 : sel.Big.front();
  }
}

void TRuleEvaluator::SetArgAll(int arg) { sel_[static_cast<std::size_t>(arg)].All = true; }

void TRuleEvaluator::SetArg(int arg, std::string_view text) {
  TSelection& sel = sel_[static_cast<std::size_t>(arg)];
  if (text.empty() || text == "*") {
    sel.All = true;
    return;
  }
  const int count = counts_[static_cast<std::size_t>(arg)];
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
    // The common single value: no set to build. Bits stay stale; nothing
    // reads them while Count is 1.
    const int v = static_cast<int>(ValueIndex(static_cast<unsigned char>(text[0])));
    sel.All = false;
    sel.Count = (v >= 0 && v < count) ? 1 : 0;
    sel.First = v;
    return;
  }
  ClearSelection(sel, count);
  for (std::size_t i = 0; i < text.size();) AddValue(sel, count, NextValueCode(text, i));
  FinishSelection(sel, count);
}

void TRuleEvaluator::SetArgCodePoints(int arg, std::span<const char32_t> text) {
  TSelection& sel = sel_[static_cast<std::size_t>(arg)];
  if (text.empty() || (text.size() == 1 && text[0] == U'*')) {
    sel.All = true;
    return;
  }
  const int count = counts_[static_cast<std::size_t>(arg)];
  if (text.size() == 1) {
    const std::int64_t v = ValueIndex(text[0]);
    sel.All = false;
    sel.Count = (v >= 0 && v < count) ? 1 : 0;
    sel.First = static_cast<int>(sel.Count == 1 ? v : 0);
    return;
  }
  ClearSelection(sel, count);
  for (char32_t cp : text) AddValue(sel, count, static_cast<std::uint32_t>(cp));
  FinishSelection(sel, count);
}

std::string_view TRuleEvaluator::Evaluate() {
  if (own_count_ < 1 || own_count_ > 256) ThrowRangeError();
  const std::size_t k = counts_.size();
  // One rule when every input has exactly one candidate value; none when an
  // argument selects no value of its input.
  bool single = true;
  std::size_t index = 0;
  for (std::size_t b = 0; b < k; ++b) {
    const TSelection& sel = sel_[b];
    if (sel.All) {
      if (counts_[b] == 0) return {};
      if (counts_[b] != 1) single = false;
    } else if (sel.Count == 0) {
      return {};
    } else if (sel.Count == 1) {
      index += static_cast<std::size_t>(sel.First) * strides_[b];
    } else {
      single = false;
    }
  }
  if (!single) return Enumerate();
  TWords acc{};
  if (AddRule(rules_[index], acc, full_)) return {};
  return Result(acc);
}

// Visits the matching rules in ascending index order: an odometer over the
// selected values of every input, the last input turning fastest.
std::string_view TRuleEvaluator::Enumerate() {
  const std::size_t k = counts_.size();
  std::size_t total = 0;
  for (std::size_t b = 0; b < k; ++b) {
    total += sel_[b].All ? static_cast<std::size_t>(counts_[b])
                         : static_cast<std::size_t>(sel_[b].Count);
  }
  steps_.Resize(total);
  std::size_t at = 0;
  for (std::size_t b = 0; b < k; ++b) {
    list_begin_[b] = at;
    const TSelection& sel = sel_[b];
    const std::size_t stride = strides_[b];
    if (sel.All) {
      for (int v = 0; v < counts_[b]; ++v) steps_[at++] = static_cast<std::size_t>(v) * stride;
    } else if (sel.Count == 1) {
      steps_[at++] = static_cast<std::size_t>(sel.First) * stride;
    } else if (counts_[b] <= 256) {
      for (int w = 0; w < 4; ++w) {
        for (std::uint64_t bits = sel.Bits[w]; bits != 0; bits &= bits - 1) {
          steps_[at++] = static_cast<std::size_t>(w * 64 + std::countr_zero(bits)) * stride;
        }
      }
    } else {
      for (int v : sel.Big) steps_[at++] = static_cast<std::size_t>(v) * stride;
    }
  }
  list_begin_[k] = at;

  const TRuleValue* rules = rules_.data();
  const std::size_t* steps = steps_.data();
  TWords acc{};
  const int last = static_cast<int>(k) - 1;
  std::size_t base = 0;
  for (int b = 0; b < last; ++b) {
    pos_[b] = list_begin_[b];
    base += steps[pos_[b]];
  }
  const std::size_t* innerBegin = steps + list_begin_[last];
  const std::size_t* innerEnd = steps + list_begin_[last + 1];
  for (;;) {
    for (const std::size_t* p = innerBegin; p != innerEnd; ++p) {
      if (AddRule(rules[base + *p], acc, full_)) return {};
    }
    int b = last - 1;
    for (; b >= 0; --b) {
      base -= steps[pos_[b]];
      if (++pos_[b] < list_begin_[b + 1]) {
        base += steps[pos_[b]];
        break;
      }
      pos_[b] = list_begin_[b];
      base += steps[pos_[b]];
    }
    if (b < 0) break;
  }
  return Result(acc);
}

// Writes the union as value characters in ascending order; the empty text
// when no rule added a value.
std::string_view TRuleEvaluator::Result(const TWords& acc) {
  std::size_t n = 0;
  for (int w = 0; w < 4; ++w) {
    for (std::uint64_t bits = acc[w]; bits != 0; bits &= bits - 1) {
      const unsigned cp = ValueChar(w * 64 + std::countr_zero(bits));
      if (cp < 0x80) {
        text_[n++] = static_cast<char>(cp);
      } else {
        text_[n++] = static_cast<char>(0xC0 | (cp >> 6));
        text_[n++] = static_cast<char>(0x80 | (cp & 0x3F));
      }
    }
  }
  return {text_, n};
}

std::string EvaluateRules(std::span<const TRuleValue> rules, std::span<const int> inputCounts,
                          int ownCount, std::span<const std::string> args) {
  TRuleEvaluator eval(rules, inputCounts, ownCount);
  if (args.size() < inputCounts.size()) {
    // What the scan meets first: the own scale, then the missing argument.
    if (ownCount < 1 || ownCount > 256) ThrowRangeError();
    detail::ThrowListIndex(static_cast<long long>(args.size()));
  }
  for (int b = 0; b < eval.ArgCount(); ++b) eval.SetArg(b, args[static_cast<std::size_t>(b)]);
  return std::string(eval.Evaluate());
}

}  // namespace zolm
