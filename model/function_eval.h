// Evaluation of a decision function for many options.
//
// `TFunctionEvaluator` prepares one TZolmFunction for evaluation and then
// evaluates it for any number of argument tuples without allocating: set
// each argument, call `Evaluate`, repeat. It reads the function's rule table
// as it stands, in whichever order the table currently is (the rules are
// visited in table order, as a plain scan would read them). A function
// without attribute, or whose attribute has no scale, evaluates to "".
//
// The evaluator refers to the function without owning it; the function (its
// rules, its attribute and that attribute's scale) must not change while the
// evaluator is in use.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "model/rule_eval.h"

namespace zolm {

class TZolmFunction;

class TFunctionEvaluator {
 public:
  explicit TFunctionEvaluator(const TZolmFunction& AFunct);

  // False when every result is "" (no attribute or no scale).
  bool Active() const { return eval_.has_value(); }
  // Number of arguments the function reads (0 when not active).
  int ArgCount() const { return arg_count_; }

  // Argument AArg (input order) as an option value string, or as its code
  // points, or as "any value".
  void SetArg(int AArg, std::string_view AText) { eval_->SetArg(Slot(AArg), AText); }
  void SetArgCodePoints(int AArg, std::span<const char32_t> AText) {
    eval_->SetArgCodePoints(Slot(AArg), AText);
  }

  // Raises what the evaluation raises for a list of only AGiven arguments
  // when that is fewer than ArgCount: the range error of a bad own scale
  // first, else the list index error "List index out of bounds (%d)" for the
  // first missing argument. Nothing when enough arguments are given.
  void CheckArgCount(int AGiven) const;

  // The result for the arguments set last (valid until the next call); ""
  // when not active. ERangeError as TRuleEvaluator::Evaluate.
  std::string_view Evaluate() { return eval_ ? eval_->Evaluate() : std::string_view(); }

 private:
  // Position of an input in the evaluator: reversed while the table is in
  // first-fastest order, where the last input is the most significant.
  int Slot(int AArg) const { return reversed_ ? arg_count_ - 1 - AArg : AArg; }

  int arg_count_ = 0;
  int own_count_ = 0;
  bool reversed_ = false;
  std::vector<int> sizes_;  // the input sizes in evaluator order, when reversed
  std::optional<TRuleEvaluator> eval_;
};

}  // namespace zolm
