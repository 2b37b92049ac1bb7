// Decision functions: the complete rule table of an aggregate attribute.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/object.h"
#include "model/rule_value.h"

namespace zolm {

class TZolmAttribute;

// A dense matrix of reals, row by row (the normal equations of the weight fit).
using TMatrix = std::vector<std::vector<double>>;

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
// then Low, High (value characters, code point kValueBase + v) and "+" (entered) or "-".
//
// The function refers to its attribute without owning it; the attribute owns the function.
// Rule indices outside 0..Count-1 raise EListError "List index out of bounds (%d)" and change
// nothing. A table of more rules than the function can hold, or than the room left by all
// other functions (kMaxRules together), is refused with EZolmError; memory that runs out
// while a table is built raises std::bad_alloc.
class TZolmFunction : public TZolmObject {
 public:
  // The most rules the functions in existence hold together (tables of 12 bytes per rule,
  // about 1.6 GB): a model's memory is bounded by this, however many functions it has.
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
  // valid character (below -kValueBase) is written as U+FFFD.
  std::string GetRuleEntry(int ARule) const;
  // Takes the last three characters of AText as they stand: Low and High := code point -
  // kValueBase, entered := the last is "+". The argument characters are not read. The weights
  // are not marked. EZolmError when AText has fewer than three characters.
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

  // ---- Projections and status report (model/function_proj.cpp, function_report.cpp) ----
  // A projection string has one character (code point) per input: a character of code
  // kValueBase or more fixes that input to the value code - kValueBase, a lower one leaves it
  // free; code 0 marks the first axis and code 1 the second. A rule matches when it has the
  // fixed values. Result arrays have one element per value of the axis input's scale, starting
  // as the whole own scale, not entered; a matching rule whose axis value lies beyond that
  // scale raises ERangeError.

  // Per value of input AIdx: the sums of Low and of High of every rule (All) or of the entered
  // ones with that value; Entered stays false. Empty when AIdx is no input. ERangeError when a
  // sum leaves the 32-bit range.
  TRuleArray1 ProjSum(int AIdx, bool All) const;
  // The rule values along the first axis (the last matching rule per element). Empty when
  // AProj does not have ArgCount characters or has no axis.
  TRuleArray1 Projection1(std::string_view AProj) const;
  // The grid [first-axis value][second-axis value]; empty unless AProj has ArgCount characters
  // and both axes.
  TRuleArray2 Projection2(std::string_view AProj) const;
  // Replaces ARpt by the findings about the function, one per line: not fully determined,
  // descending scales, own values no rule gives, inconsistent rules, inputs without influence
  // and pairs of input values that affect it equally. Left empty without attribute.
  void FunctionStatusReport(TextLines& ARpt) const;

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
  // Brings the count of rules held by all functions up to this table's size.
  void CountRules();
  // The most rules this table may grow to while the other functions keep theirs.
  std::int64_t RuleRoom() const;

  TZolmAttribute* FAttribute = nullptr;  // not owned
  std::vector<TRuleValue> FRules;
  std::int64_t FCountedRules = 0;  // this table's part of the shared rule count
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
  // For every rule, whether it is entered and not RuleIsConsistent: the whole table in one
  // pass, where asking RuleIsConsistent rule by rule is quadratic.
  std::vector<bool> InconsistentRules() const;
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

  // ---- Weights (model/function_weights.cpp) ----
  // Two linear models of the rule values y = (Low + High) / 2 over the argument values x_a:
  // the least-squares fit with one coefficient per input plus a constant (WeightFactors; their
  // magnitudes as percentages are ActualWeights, scaled by the input sizes NormActualWeights),
  // and the line K * sum(RequiredWeights[a] * x_a) + N through the user's weights, which
  // fills in the values of non-entered rules when UseWeights is on. With All (AAll) false only
  // the entered rules are fitted or measured. Degenerate data raise nothing: a singular system
  // leaves the actual weights at zero, a failed line sets KNState -1 and UseWeights off.

  // Refits WeightFactors, ActualWeights and NormActualWeights.
  void CalcActualWeights(bool All);
  // Refits FunctK and FunctN to the required weights; KNState 1, or -1 when it fails.
  void CalcWeightKN(bool All);
  double FunctK() const { return FFunctK; }
  double FunctN() const { return FFunctN; }
  // FunctK * sum(RequiredWeights[a] * x_a) + FunctN; ERangeError when RequiredWeights has
  // fewer than ArgCount elements.
  double Weighted(int ARule) const;
  // sum(WeightFactors[a] * x_a) + WeightFactors[ArgCount]; ERangeError when WeightFactors has
  // fewer than ArgCount + 1 elements.
  double WeightedActual(int ARule) const;
  // Weighted rounded to a value of the own scale: halves to the even neighbour when Rounding
  // is 0, up when it is positive, down when negative.
  int WeightVal(int ARule) const;
  // With UseWeights: every non-entered rule := its WeightVal.
  void UpdateWeightVal();
  // With UseWeights: every non-entered rule := its WeightVal, held inside the rule's present
  // interval when AExistingBounds.
  void UpdateWeightValBounded(bool AExistingBounds);
  // Rules whose both ends lie within 0.5 of WeightedActual (exactly 0.5 counts when AStrict).
  int LinCount(bool AAll, bool AStrict) const;
  // Mean |WeightedActual - y| over the rules; 0 without rules.
  double LinDistance(bool AAll) const;
  // The update after an edit: tests consistency (an inconsistent function stops using it);
  // unless AFreeze, re-derives the non-entered rules and, as needed, the weights.
  void UpdateFunction(bool AFreeze);

  // ---- Function structure edits (model/function_edit.cpp) ----
  // The caller changes the scale in the same step; these operations carry the rule table
  // along without losing entered values and then call UpdateFunction(false) (ExchangeArgs
  // excepted). The argument edits leave the table in canonical order (a table in first-fastest
  // order is brought back first) with ArgSizes changed as the input's scale changed, so the
  // table and the real scale sizes agree again. Argument and value indices that do not fit the
  // table raise ERangeError and change nothing; ReverseAttr ignores a bad input index. A table
  // that would grow beyond kMaxRules (with the rules of all other functions) is refused with
  // EZolmError.

  // A value was inserted at AVal (0..size) into input AArg's scale: rules for it are new, open
  // (0..top) and not entered.
  void InsertArgValue(int AArg, int AVal);
  // Value AVal of input AArg's scale was deleted: its rules go, the ones above move down.
  void DeleteArgValue(int AArg, int AVal);
  // A value was inserted at AVal into the own scale (already done): bounds >= AVal move up.
  void InsertFunctionValue(int AVal);
  // Value AVal of the own scale was deleted (already done): bounds on it move down one and
  // their rules become not entered, bounds above it move down.
  void DeleteFunctionValue(int AVal);
  // The own scale's value order was reversed: every interval is mirrored.
  void ReverseClass();
  // Input AIdx's value order was reversed: its argument values are mirrored.
  void ReverseAttr(int AIdx);
  // Values AVal1 and AVal2 of input AArg's scale exchanged places (a value moved up or down):
  // the rules of the two values exchange with them.
  void ExchangeArgValues(int AArg, int AVal1, int AVal2);
  // Values AVal1 and AVal2 of the own scale exchanged places: every rule keeps the values it
  // held. An interval that no longer forms one (it held one of the two but not the other,
  // away from its ends) becomes the smallest interval around them, not entered.
  void ExchangeFunctionValues(int AVal1, int AVal2);
  // Inputs A1 and A2 (counted from 1) exchanged places. The per-input weight arrays
  // (WeightFactors too, whose constant stays last) follow; arrays too short for the pair are
  // left alone. No update follows and the weights are not marked.
  void ExchangeArgs(int A1, int A2);
  // Every rule entered (or not).
  void SetAllEntered(bool AEntered);
  // Non-entered rules become entered: all (AAll) or only the single-valued ones.
  void SetRulesEntered(bool AAll);
};

}  // namespace zolm
