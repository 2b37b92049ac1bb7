// Evaluation of a decision function straight from its rule table.
//
// `TRuleEvaluator` computes what a function gives for one option: the union
// of the intervals of every rule whose arguments lie in the inputs' value
// sets, written as an option value string, or the empty string when that
// union is the whole own scale or no rule matches. The table is given in
// canonical order (first input most significant, last input fastest), so a
// rule's arguments follow from its index and are never searched: single
// values address their rule directly, value sets and undefined inputs visit
// only the matching combinations, in ascending rule index. Because rules are
// visited in the order a plain scan would read them, the early stop (the
// union reaches the whole scale) and the range errors (a matching rule value
// outside 0..255) happen at exactly the same rule.
//
// The evaluator refers to the rule table and the value counts without owning
// them; both must outlive it and stay unchanged while it is used. It is set
// up once per function and then reused for any number of options: set every
// argument (`SetArg...`), call `Evaluate`, repeat. It allocates nothing per
// call unless an input has a scale of more than 256 values, there are more
// than `kInlineInputs` inputs, or the listed argument values are unusually
// many.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/rule_value.h"

namespace zolm {

namespace detail {
// A scratch array kept inline up to N elements and on the heap beyond; the
// heap part keeps its capacity, so reuse does not allocate again. Resizing
// does not preserve the contents.
template <class T, std::size_t N>
class TScratch {
 public:
  TScratch() = default;
  TScratch(const TScratch&) = delete;
  TScratch& operator=(const TScratch&) = delete;

  void Resize(std::size_t n) {
    if (n <= N) {
      data_ = inline_.data();
    } else {
      heap_.resize(n);
      data_ = heap_.data();
    }
    size_ = n;
  }
  std::size_t size() const { return size_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

 private:
  std::array<T, N> inline_{};
  std::vector<T> heap_;
  T* data_ = inline_.data();
  std::size_t size_ = 0;
};
}  // namespace detail

class TRuleEvaluator {
 public:
  // Inputs handled without heap storage.
  static constexpr int kInlineInputs = 16;
  // Longest result text: 256 value characters of at most two UTF-8 bytes.
  static constexpr std::size_t kMaxResultBytes = 512;

  // `rules` holds one rule per combination of input values (the product of
  // `inputCounts`), in canonical order; `ownCount` is the value count of the
  // function's own scale, checked by `Evaluate`. A table whose size is not
  // that product is a programming error (EAssertionFailed).
  TRuleEvaluator(std::span<const TRuleValue> rules, std::span<const int> inputCounts, int ownCount);

  TRuleEvaluator(const TRuleEvaluator&) = delete;
  TRuleEvaluator& operator=(const TRuleEvaluator&) = delete;

  int ArgCount() const { return static_cast<int>(counts_.size()); }

  // Sets argument `arg` from an option value string (UTF-8): "" and "*" select
  // every value of the input; otherwise each character kValueBase + v with v a value
  // of the input selects v, and every other character (also "*" inside a
  // longer text, or a malformed byte) is ignored.
  void SetArg(int arg, std::string_view text);
  // The same for a text given as code points.
  void SetArgCodePoints(int arg, std::span<const char32_t> text);
  // Selects every value of input `arg`.
  void SetArgAll(int arg);

  // Evaluates the function for the arguments set last. Returns the result
  // text (UTF-8), valid until the next call. Raises ERangeError ("Range
  // check error") when the own scale has no value or more than 256, or when
  // a matching rule read before the union covered the scale has a value
  // outside 0..255.
  std::string_view Evaluate();

 private:
  // The values of one input that the argument selects.
  struct TSelection {
    bool All = true;
    int Count = 0;  // members selected, when not All
    int First = 0;  // the smallest member, when Count > 0
    // Members below 256; not kept up to date for a single member (Count 1).
    std::array<std::uint64_t, 4> Bits{};
    std::vector<int> Big;  // members of scales over 256 values, ascending
  };

  void ClearSelection(TSelection& sel, int count);
  void AddValue(TSelection& sel, int count, std::uint32_t cp);
  void FinishSelection(TSelection& sel, int count);
  std::string_view Enumerate();
  std::string_view Result(const std::array<std::uint64_t, 4>& acc);

  std::span<const TRuleValue> rules_;
  std::span<const int> counts_;
  int own_count_;
  std::array<std::uint64_t, 4> full_{};  // values 0..ownCount - 1
  // Rule index step of each input: the product of the counts after it.
  detail::TScratch<std::size_t, kInlineInputs> strides_;
  detail::TScratch<TSelection, kInlineInputs> sel_;
  // Enumeration scratch: the selected values of every input, each multiplied
  // by its stride, one list after the other; where each list begins (plus
  // the end); the current position in each list.
  detail::TScratch<std::size_t, 512> steps_;
  detail::TScratch<std::size_t, kInlineInputs + 1> list_begin_;
  detail::TScratch<std::size_t, kInlineInputs> pos_;
  char text_[kMaxResultBytes];
};

// Evaluates a function once for arguments given as option value strings
// (one per input; extra strings are ignored). Same result and errors as
// `TRuleEvaluator::Evaluate`; too few strings raise EListError "List index
// out of bounds (%d)" for the first missing one.
std::string EvaluateRules(std::span<const TRuleValue> rules, std::span<const int> inputCounts,
                          int ownCount, std::span<const std::string> args);

}  // namespace zolm
