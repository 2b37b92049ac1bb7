// Typed edits of a model being edited: rules, functions, the attribute tree, scales, options.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/object.h"
#include "model/scale.h"

namespace zolm {
class TZolmAttribute;
class TZolmFunction;
class TZolmModel;
class TZolmSettings;
}  // namespace zolm

namespace zolm::toolkit {

class TModelIds;

// An edit names an attribute, a value, an option or a rule the model does not have (a stale or
// mistyped id). Every other refusal of an edit is an EZolmError: the model cannot take it.
class ENoSuchObject : public EZolmIndexError {
 public:
  using EZolmIndexError::EZolmIndexError;
};

// Where a value of a scale lies: among the bad values, the good ones, or neither.
enum class TValueGroup { None, Bad, Good };

// What a function edit changes; absent fields stay as they are.
struct TFunctionChange {
  std::optional<std::vector<double>> RequiredWeights;  // one per input, scaled to sum 100
  std::optional<bool> UseWeights;
  std::optional<bool> UseConsist;
  std::optional<int> Rounding;  // -1, 0 or 1
  bool EnterDerived = false;    // the single-valued derived rules become entered
  std::optional<std::string> Description;
};

// The entered rules one rule contradicts under its function's orders: how many, and the
// nearest of them (fewest steps across the input values, then by index), at most kMostNamed.
struct TRuleConflicts {
  static constexpr int kMostNamed = 5;
  int Rule = -1;
  int Count = 0;
  std::vector<int> Rules;
};

// The entered rules of F that rule Rule contradicts (RuleIsConsistentWith), Rule excepted.
// None under an unordered own scale. Linear in the size of the table.
TRuleConflicts FindRuleConflicts(const TZolmFunction& F, int Rule);
// A rule as a person reads it: "Price = low, Quality = high → acceptable".
std::string RuleText(const TZolmFunction& F, int Rule);

// Lookups by id: ENoSuchObject for an id the model does not have, EZolmError for an attribute
// without function or without a scale of named values.
TZolmAttribute& FindAttribute(const TModelIds& Ids, int Att);
TZolmFunction& FunctionOf(const TZolmAttribute& A);
TZolmDiscreteScale& ScaleOf(const TZolmAttribute& A);
int FindOption(const TZolmModel& M, TModelIds& Ids, int Option);

// TModelEdit applies the editor's edits to a model and its stable ids (TModelIds): every
// attribute, value and option is named by its id, every edit keeps the rest of the model in
// step. Rule tables follow their inputs: a changed set of inputs rebuilds the function and
// carries the rules over, inserting, deleting, moving or reversing values carries both the
// attribute's own rules and its parent's, and option values are renumbered with the values.
// Every structure edit ends with every function fitting its attribute (ReconcileFunctions).
//
// An id the model does not have raises ENoSuchObject; an edit the model cannot take (a
// duplicate or empty name, a bad interval, a move that makes no tree) raises EZolmError. The
// checks come first where they can, but an edit that raises may have changed the model part
// way: callers that must keep the model (the editor's session) edit inside a transaction that
// reads the model back. The caller evaluates the model after an edit; the ids follow it
// (TModelIds::Sync) when attributes came or went.
class TModelEdit {
 public:
  TModelEdit(TZolmModel& AModel, TModelIds& AIds) : FModel(AModel), FIds(AIds) {}

  // ---- Looking up ----
  TZolmAttribute& Attribute(int Att) const;
  // The attribute's function; EZolmError when it has none.
  TZolmFunction& Function(int Att) const;
  // The attribute's scale of named values; EZolmError when it has none.
  TZolmDiscreteScale& Scale(int Att) const;
  // The position of a value (by id) in its scale, of an option (by id) among the options.
  int ValueIndex(int Att, int ValueId) const;
  int OptionIndex(int OptionId) const;

  // ---- Rules and functions ----
  // Enters Low..High as rule Rule and derives the open rules again; the answer names the
  // entered rules the new one contradicts.
  TRuleConflicts SetRule(int Att, int Rule, int Low, int High);
  // The rule is no longer entered: it is derived again.
  void ClearRule(int Att, int Rule);
  void ChangeFunction(int Att, const TFunctionChange& Change);

  // ---- The attribute tree ----
  // A new attribute under Parent (-1: at the top), with a scale of two values "low" and "high"
  // so that it takes part in its parent's function at once. Returns its id.
  int AddAttribute(int Parent, const std::string& Name, const std::string& Description);
  void RenameAttribute(int Att, const std::string& Name);
  void SetAttributeDescription(int Att, const std::string& Description);
  // Deletes the attribute and everything below it.
  void DeleteAttribute(int Att);
  // Moves the attribute Offset places among its siblings.
  void MoveAttribute(int Att, int Offset);
  // Moves the attribute to the end of Parent's inputs (-1: the top).
  void MoveAttributeUnder(int Att, int Parent);

  // ---- Scales ----
  // A new value at position Index (0..count); without a name it gets one of its own ("new
  // value", "new value 2", ...). Returns its id.
  int InsertValue(int Att, int Index, const std::optional<std::string>& Name,
                  const std::string& Description);
  void DeleteValue(int Att, int Index);
  // Moves the value at Index one place (Offset -1 or 1). The scale's thresholds stay, so the
  // bad and good groups keep their places; option values and both rule tables follow.
  void MoveValue(int Att, int Index, int Offset);
  void RenameValue(int Att, int Index, const std::string& Name);
  void SetValueDescription(int Att, int Index, const std::string& Description);
  // The group of every value, by position: the bad values must form a run at the worse end
  // and the good ones at the better end.
  void SetGroups(int Att, const std::vector<TValueGroup>& Groups);
  void SetOrder(int Att, TZolmOrder Order);
  // Turns the value order around: names with the scale, mirrored rules in both functions,
  // mirrored option values.
  void ReverseValues(int Att);

  // ---- Options ----
  // Returns the new option's id.
  int AddOption(const std::string& Name);
  void RenameOption(int Option, const std::string& Name);
  void DeleteOption(int Option);
  // The value of a basic attribute for an option: a set of value positions (empty:
  // undefined), or any value (All).
  void SetOptionValues(int Option, int Att, const std::vector<int>& Values);
  void SetOptionAny(int Option, int Att);

  // The model's settings (linking, the form of option data) as a whole.
  void SetSettings(const TZolmSettings& Settings);

  TZolmModel& Model() const { return FModel; }

 private:
  TZolmModel& FModel;
  TModelIds& FIds;
};

// A name as the model keeps it: on one line (tabs and line breaks become spaces); EZolmError
// when nothing but spaces is left.
std::string CleanName(std::string Name);

// Brings every function in step with its attribute: a function whose table no longer fits its
// inputs is rebuilt, one that can no longer exist is dropped, and an aggregate that can have
// a function gets one.
void ReconcileFunctions(TZolmModel& M);

}  // namespace zolm::toolkit
