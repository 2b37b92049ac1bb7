// Decision functions: the complete rule table of an aggregate attribute.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/utils.h"
#include "model/object.h"
#include "model/rule_value.h"

namespace zolm {

class TZolmAttribute;

// TZolmFunction is the decision function of one aggregate attribute: one rule for every
// combination of values of the attribute's inputs, each mapping to an interval Low..High of the
// attribute's own scale and marked entered (by a user) or not (derived or still open).
//
// Rules are kept as TRuleValue in canonical order: the first input most significant, the last
// varying fastest, so the rule with arguments (x1, ..., xk) over input sizes (s1, ..., sk) has
// index (...(x1*s2 + x2)*s3 + ...)*sk + xk. The arguments follow from the index and the input
// sizes taken when the table was built (ArgSizes). SortRules(true) temporarily puts the table
// in the order where the first input varies fastest; GetArgVal and the rule entries follow the
// current order.
//
// The rule entry text of a rule (for positional text forms) is ArgCount argument characters,
// then Low, High (value characters, code point 48 + v) and "+" (entered) or "-".
//
// The function refers to its attribute without owning it; the attribute owns the function.
// Rule indices outside 0..Count-1 raise EListError "List index out of bounds (%d)" and change
// nothing. A table of more rules than the function can hold is refused with EZolmError.
class TZolmFunction : public TZolmObject {
 public:
  // The most rules a function holds (a table of 12 bytes per rule, about 1.6 GB).
  static constexpr std::int64_t kMaxRules = std::int64_t{1} << 27;

  TZolmFunction();
  ~TZolmFunction() override;
  std::string_view ClassName() const override { return "TZolmFunction"; }

  // AAtr is given and can carry a function (TZolmAttribute::CanCreateFunction).
  static bool CanSetAttribute(const TZolmAttribute* AAtr);

  TZolmAttribute* Attribute() const { return FAttribute; }
  // Builds the rule space: every combination in canonical order with Low 0, High the top
  // value of the own scale, not entered; resets the weight arrays (RequiredWeights equal,
  // summing to 100). When AAtr cannot carry a function, the function is left without
  // attribute and rules. EZolmError when the table is too large to hold (the function is then
  // left without attribute and rules).
  void SetAttribute(TZolmAttribute* AAtr);

  // Number of rules.
  int Count() const { return static_cast<int>(FRules.size()); }
  // Number of inputs the table was built for.
  int ArgCount() const { return static_cast<int>(FArgSizes.size()); }
  // The inputs' value counts when the table was built, in input order.
  const std::vector<int>& ArgSizes() const { return FArgSizes; }
  // The rule values in the current order (canonical unless FirstFastest).
  const std::vector<TRuleValue>& Rules() const { return FRules; }
  // Whether the table is currently in first-fastest order (SortRules(true)).
  bool FirstFastest() const { return FFirstFastest; }

  // Argument value of input AArg in rule ARule.
  int GetArgVal(int AArg, int ARule) const;
  int ArgVal(int AArg, int ARule) const { return GetArgVal(AArg, ARule); }
  int GetRuleValLow(int ARule) const;
  int GetRuleValHigh(int ARule) const;
  int RuleValLow(int ARule) const { return GetRuleValLow(ARule); }
  int RuleValHigh(int ARule) const { return GetRuleValHigh(ARule); }
  // Store one end of the interval (not validated) and mark the weights for recalculation.
  void SetRuleValLow(int ARule, int AVal);
  void SetRuleValHigh(int ARule, int AVal);
  // Low and High := AVal.
  void SetRuleVal(int ARule, int AVal);
  bool GetRuleEntered(int ARule) const;
  bool RuleEntered(int ARule) const { return GetRuleEntered(ARule); }
  void SetRuleEntered(int ARule, bool AEnt);
  // Whole rule value, stored as it stands without marking the weights (for readers).
  const TRuleValue& GetRule(int ARule) const;
  void SetRule(int ARule, const TRuleValue& AValue);

  // The rule entry text of ARule (arguments, Low, High, "+"/"-"). A Low or High that is no
  // valid character (below -48) is written as U+FFFD.
  std::string GetRuleEntry(int ARule) const;
  // Takes the last three characters of AText as they stand: Low and High := code point - 48,
  // entered := the last is "+". The argument characters are not read. The weights are not
  // marked. EZolmError when AText has fewer than three characters.
  void SetRuleEntry(int ARule, std::string_view AText);
  // Every rule entry in table order (the rule table as a list of texts).
  std::vector<std::string> List() const;

  // Number of rules with Low <= AClass <= High.
  int GetClassCount(int AClass) const;
  int ClassCount(int AClass) const { return GetClassCount(AClass); }
  // Number of entered rules.
  int EntCount() const;
  // Degree of determination 0..1: the mean over the rules of 1 - |High - Low| / (S - 1) with S
  // the own scale's value count; 0 without rules or with fewer than two values.
  double Determined() const;
  // "Rules: e/n (p%), determined: d% [distribution]".
  std::string FunctString() const;
  // "name:count" for every value of the own scale, joined by ",".
  std::string FunctClassDistr() const;

  // Low := 0, High := top value of the own scale, not entered; marks the weights.
  void ClearValue(int ARule);
  void ClearValues();
  // Copies description, attribute reference, rule table, weight arrays, UseWeights,
  // UseConsist and Rounding from AFnc (not the name, the fit or the states).
  void AssignFunction(const TZolmFunction& AFnc);
  // Marks the weights for recalculation.
  void AffectsWeights() { FRecalcWeights = true; }
  bool RecalcWeights() const { return FRecalcWeights; }
  void SetRecalcWeights(bool Value) { FRecalcWeights = Value; }

  // AFirstFastest false: canonical order (first input most significant); true: the first
  // input varies fastest. The exchange formats sort with true before reading or writing rules
  // by position and back with false afterwards.
  void SortRules(bool AFirstFastest);

  // ---- Evaluation (model/function_eval.cpp) ----
  // The option value string of the own scale for one option: the union of the intervals of
  // every rule whose arguments lie in the corresponding argument sets ("" or "*" = any value),
  // written as value characters in ascending order; "" when the union is every value or no
  // rule matches. ArgVal holds at least ArgCount strings. "" without attribute.
  std::string Evaluate(const std::vector<std::string>& ArgVal) const;
  std::string Evaluate(std::span<const std::string_view> ArgVal) const;

  // ---- Plain properties ----
  bool UseWeights() const { return FUseWeights; }
  void SetUseWeights(bool Value) { FUseWeights = Value; }
  bool UseConsist() const { return FUseConsist; }
  void SetUseConsist(bool Value) { FUseConsist = Value; }
  int Rounding() const { return FRounding; }
  void SetRounding(int Value) { FRounding = Value; }
  int KNState() const { return FKNState; }
  int CstState() const { return FCstState; }

  // Weights (their meaning belongs to the weight analyses): ArgCount + 1 factors and ArgCount
  // actual, normalised actual and required weights.
  floatarray WeightFactors;
  floatarray ActualWeights;
  floatarray NormActualWeights;
  floatarray RequiredWeights;

 protected:
  // Fields of the weight and consistency analyses.
  bool FUseWeights = false;
  bool FUseConsist = true;
  std::int32_t FRounding = 0;
  double FFunctK = 0;
  double FFunctN = 0;
  std::int32_t FKNState = 0;
  std::int32_t FCstState = 0;
  bool FRecalcWeights = false;

 private:
  void Check(int ARule) const;
  // The top value of the own scale (Count - 1), 0 without one.
  int TopValue() const;
  // Reorders FRules between the two orders.
  void Permute(bool ToFirstFastest);

  TZolmAttribute* FAttribute = nullptr;  // not owned
  std::vector<TRuleValue> FRules;
  std::vector<int> FArgSizes;
  bool FFirstFastest = false;

 public:
  // ---- Rule comparison, consistency, monotonicity, symmetry (model/function_consist.cpp) ----
  // Argument orders come from the inputs' scales, the own order from the attribute's scale;
  // an input or attribute without scale counts as unordered. Argument indices outside
  // 0..ArgCount-1 raise ERangeError, rule indices outside the table EListError (the two
  // consistency tests of single rules excepted: they treat such a rule as consistent).

  // The order the entered rules actually show along one argument, by value index.
  enum TActualScaleOrder : int { asoNone, asoConstant, asoAscending, asoDescending };

  // Dominance of rule i's arguments over rule j's under the argument orders: crLT when i is
  // nowhere better and somewhere worse, crGT the reverse, crEQ when equal, else crNE.
  TRuleCompare CompareRule(int i, int j) const;
  // Rules r1 and r2 on argument a alone, as plain numbers; crNE when another argument differs.
  TRuleCompare CompareArgValue(int a, int r1, int r2) const;
  // The intervals of rules i and j (CompareIntervals).
  TRuleCompare CompareRuleValue(int i, int j) const;
  // Rules i and j do not contradict the own order (True when unordered or out of range).
  bool RuleIsConsistentWith(int i, int j) const;
  // Rule i contradicts no entered rule.
  bool RuleIsConsistent(int i) const;
  // No entered rule is inconsistent; CountInconsistentRules counts the entered ones that are.
  bool IsConsistent() const;
  int CountInconsistentRules() const;
  // Bounds every non-entered rule by the entered rules below and above it; when some rule's
  // bounds cross, every non-entered rule returns to the whole scale. Under an unordered own
  // scale only clears the non-entered rules.
  void UpdateValues();
  void ClearNonEnteredValues();
  TActualScaleOrder ArgActualOrder(int a) const;
  // No argument is asoNone and the entered rules rise (or fall) together with their
  // arguments taken in their actual orders.
  bool IsActuallyMonotone() const;
  // Some two rules that differ only in argument a have different intervals.
  bool ArgAffects(int a) const;
  // Every two rules that differ only in argument a, with v1 < v2 there, agree (True if v1>=v2).
  bool ArgValuePairEqual(int a, int v1, int v2) const;
  // Exchanging the values of arguments i and j leaves every interval as it is.
  bool ArgIsSymmetricWith(int i, int j) const;
  bool ArgIsSymmetric(int i) const;
  // The share of the other arguments that argument a is symmetric with; 1 with one argument.
  double ArgSymmetricity(int a) const;
  bool IsSymmetric() const;
  // Status letters: "X"/"x" when inconsistent (X when the attribute can use weights), "O"/"o"
  // when the consistency state is not failed (O when UseConsist), "W"/"w" when the fit has not
  // failed (W when UseWeights). Empty without attribute.
  std::string FunctStatus() const;
};

}  // namespace zolm
