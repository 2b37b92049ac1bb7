// Attributes: the nodes of a model's attribute tree and their option values.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/lists.h"
#include "foundation/utils.h"
#include "model/object.h"
#include "model/optvalues.h"

namespace zolm {

class TZolmAttribute;
class TZolmFunction;
class TZolmScale;
class TZolmDiscreteScale;

// A list of attributes. Every attribute keeps its inputs in an owning one; collections of
// attributes (CollectInputs, option data columns, exchange formats) use not-owning ones.
class TZolmAttributeList : public TZolmList<TZolmAttribute> {
 public:
  using TZolmList<TZolmAttribute>::TZolmList;
};

// A condition that selects attributes in CollectInputs.
using TAttributeCondition = bool (*)(const TZolmAttribute* AAtt);

// A string list whose entries are paired with attributes (value vectors of GetOptVector,
// SetOptVector and Sensitivity).
using TAttributeStrings = TStrList<TZolmAttribute>;

// TZolmAttribute is one node of the attribute tree. A basic attribute (no inputs) takes its
// value for each option from the user's data; an aggregate attribute gets it from its decision
// function applied to its inputs' values.
//
// Ownership: an attribute owns its inputs (and so its whole subtree), its scale and its
// function; it refers to its parent and its link without owning them. SetScale and SetFunct
// take the new object over and hand the one it replaces back, so the caller decides: keep the
// result to own the old object, or ignore it to have it destroyed. Scale() and Funct() lend.
// Destroying an attribute destroys its subtree without recursion, so trees of any depth are
// safe.
//
// Option values are option value strings kept in a compact TOptionValues, one entry per
// option of the model in option order; entries beyond the end read as "". Negative option
// indices raise EListError "List index out of bounds (%d)".
class TZolmAttribute : public TZolmObject {
 public:
  explicit TZolmAttribute(const std::string& AName = {}, const std::string& ADesc = {});
  ~TZolmAttribute() override;
  std::string_view ClassName() const override { return "TZolmAttribute"; }

  // Destroys all inputs (with their subtrees), the function and the scale, and removes every
  // option entry. Name, Description, Parent and Link stay.
  void Clear();
  // Destroys the function, if any (as SetFunct(nullptr) with the result ignored).
  void FreeFunctions();

  // ---- Tree ----
  // Input Idx; EListError when Idx is not an input index (also without inputs).
  TZolmAttribute* GetInputs(int Idx) const;
  TZolmAttribute* Inputs(int Idx) const { return GetInputs(Idx); }
  int GetInpCount() const { return FInputs ? FInputs->Count() : 0; }
  int InpCount() const { return GetInpCount(); }
  // The inputs as a list; nullptr while the attribute has none.
  const TZolmAttributeList* InputList() const { return FInputs; }

  // Appends AAtt (ignored when null) as the last input and makes this attribute its parent.
  // AAtt must not be the input of another attribute.
  void AddAttribute(TZolmAttribute* AAtt);
  // Destroys the function, then all inputs.
  void DeleteChildren();
  // Destroys one input (its subtree with it); the function is not changed.
  void DeleteChild(int Idx);
  void DeleteChild(TZolmAttribute* AAtt);
  // Takes one input out without destroying it and returns it: the caller owns it; its Parent
  // still names this attribute.
  TZolmAttribute* RemoveChild(int Idx);
  TZolmAttribute* RemoveChild(TZolmAttribute* AAtt);
  // Exchange input Idx with the one before / after it.
  void MoveChildUp(int Idx);
  void MoveChildDown(int Idx);
  void MoveChildUp(TZolmAttribute* AAtt) { MoveChildUp(InpIndex(AAtt)); }
  void MoveChildDown(TZolmAttribute* AAtt) { MoveChildDown(InpIndex(AAtt)); }
  // Position of AAtr among the inputs (by identity); -1 when it is not one of them.
  int InpIndex(const TZolmAttribute* AAtr) const;

  TZolmAttribute* Parent() const { return FParent; }
  TZolmAttribute* Link() const { return FLink; }
  // Sets the link; only the model's linking calls it.
  void SetLink(TZolmAttribute* ALink) { FLink = ALink; }

  // Number of ancestors (0 for the top of a tree).
  int GetLevel() const;
  int Level() const { return GetLevel(); }
  bool GetIsBasic() const { return InpCount() == 0; }
  bool IsBasic() const { return GetIsBasic(); }
  bool GetIsAggregate() const { return InpCount() > 0; }
  bool IsAggregate() const { return GetIsAggregate(); }
  bool GetIsRoot() const { return FParent == nullptr; }
  bool IsRoot() const { return GetIsRoot(); }
  // The next attribute at the same depth in a pre-order walk of the whole tree after this
  // one (not necessarily a sibling); nullptr when there is none.
  TZolmAttribute* GetRight() const;
  TZolmAttribute* Right() const { return GetRight(); }
  // "\" + the names from the top of the tree down to this attribute, joined by "\".
  std::string GetParentPath() const;
  std::string ParentPath() const { return GetParentPath(); }
  // Drawing codes for a text tree, one per level below the top level: for ancestors "|"
  // (more siblings follow) or "%" (last input), for this attribute "*" or "+"; the code of
  // the top level's child is dropped, so a child of the top attribute gets "".
  std::string TreeIndent() const;
  // AAtr is an ancestor of this attribute (not the attribute itself).
  bool Affects(const TZolmAttribute* AAtr) const;
  // This attribute is an ancestor of AAtr.
  bool Depends(const TZolmAttribute* AAtr) const;

  // Clears AList, then adds the descendants (not this attribute) that satisfy ACond (all of
  // them when ACond is null), in pre-order. AList should be a not-owning list.
  void CollectInputs(TZolmAttributeList& AList, TAttributeCondition ACond) const;
  void CollectBasic(TZolmAttributeList& AList) const;
  void CollectNonLinkedBasic(TZolmAttributeList& AList) const;
  void CollectAggregate(TZolmAttributeList& AList) const;

  // ---- Scale and function ----
  TZolmScale* Scale() const { return FScale.get(); }
  // Takes AScale (null for none) over and returns the scale it replaces, null when there was
  // none; ignoring the result destroys the old scale. Option values are not touched.
  std::unique_ptr<TZolmScale> SetScale(std::unique_ptr<TZolmScale> AScale);
  // The scale when it is a discrete scale; nullptr otherwise.
  TZolmDiscreteScale* DiscreteScale() const;
  TZolmFunction* Funct() const { return FFunction.get(); }
  // Takes AFunct (null for none) over and returns the function it replaces, null when there
  // was none; ignoring the result destroys the old function.
  std::unique_ptr<TZolmFunction> SetFunct(std::unique_ptr<TZolmFunction> AFunct);

  // The attribute has a function, or its parent has one.
  bool AffectsFunction() const;
  // A scale of more than one value, at least one input, and every input has a scale of more
  // than one value.
  bool CanCreateFunction() const;
  // CanCreateFunction, and every input's scale is ascending.
  bool CanUseWeights() const;
  // -1 when CanCreateFunction is false; otherwise the product of the inputs' value counts,
  // 2147483647 when that exceeds the Integer range.
  int FunctionSize() const;

  // ---- Option values ----
  const TOptionValues& Options() const { return FOptions; }
  // Direct access for evaluation, readers and writers.
  TOptionValues& OptionValues() { return FOptions; }
  const TOptionValues& OptionValues() const { return FOptions; }
  // Number of option entries held (may be fewer than the model's options).
  int OptCount() const { return static_cast<int>(FOptions.size()); }

  // Entry AOpt; "" at or beyond the end.
  std::string GetOptVal(int AOpt) const;
  // Inside the list: the entry becomes AVal. At or beyond the end: nothing for an empty AVal,
  // otherwise the list is padded with "" and AVal stored at AOpt.
  void SetOptVal(int AOpt, std::string_view AVal);
  // The single value AOpt: the first character's code - kValueBase when the attribute has a
  // scale and that is a value of it; -1 otherwise.
  int GetOptValue(int AOpt) const;
  // The one-character string of AVal when it is a value of the scale; "" otherwise.
  void SetOptValue(int AOpt, int AVal);
  // The value set of entry AOpt: {0..255} without a scale; every value of the scale for ""
  // and "*"; otherwise the values the characters encode (other characters ignored).
  // ERangeError for "" or "*" on a scale of 0 or more than 256 values, and for a member
  // above 255.
  TByteSet GetOptValues(int AOpt) const;
  // Stores a value set: "" without a scale or for {0..255}; "*" for exactly every value of
  // the scale; otherwise the members on the scale, ascending. ERangeError unless the scale
  // has 1..256 values (or AVal is {0..255}).
  void SetOptValues(int AOpt, const TByteSet& AVal);
  // The names of the members (on a discrete scale), joined by ", "; "*" without a scale, for
  // the empty set, or on a scale that is not discrete.
  std::string OptValToStr(const TByteSet& AVal) const;
  // AVals is exactly every value of the scale (false without a scale). ERangeError as above.
  bool IsAll(const TByteSet& AVals) const;
  // Inserts an empty entry at Idx (Idx at the end appends; beyond it nothing).
  void InsertOption(int Idx);
  // Deletes entry Idx (nothing beyond the end).
  void DeleteOption(int Idx);
  // Keep stored values in step with a value inserted into / deleted from the scale at Idx:
  // value characters at or above Idx move up one; the deleted value disappears and those
  // above it move down one ("*" and "" never change).
  void InsertScaleValue(int Idx);
  void DeleteScaleValue(int Idx);

  // ---- Evaluation (model/attribute_eval.cpp) ----
  // This attribute's value for option AOpt from its inputs' values (aggregate with scale and
  // function), from its link (linked basic), or unchanged (unlinked basic). Does not descend.
  void EvalOpt(int AOpt);
  // Option AOpt for the link target's subtree, every input's subtree, then this attribute.
  void EvalOpts(int AOpt);
  // Options 0..OptCount-1 for the link target's subtree, the inputs' subtrees and this
  // attribute, padding option lists to OptCount entries.
  void Evaluate(int OptCount);
  // AList := this attribute's value for AOpt, then the values of the distinct unlinked basic
  // attributes it depends on (following links), each paired with its attribute.
  void GetOptVector(int AOpt, TAttributeStrings& AList) const;
  // Stores each entry of AList as the AOpt value of the attribute paired with it.
  void SetOptVector(int AOpt, const TAttributeStrings& AList);
  // One-step sensitivity of this attribute's value for AOpt to each basic attribute it
  // depends on; ALow/AHigh run parallel to AVal. Every value is restored afterwards.
  void Sensitivity(int AOpt, TAttributeStrings& AVal, TAttributeStrings& ALow,
                   TAttributeStrings& AHigh);

  // Scratch mark of the evaluation code (e.g. the number of the pass that last evaluated
  // this attribute); nothing else reads or writes it.
  unsigned long long FEvalMark = 0;

 private:
  // The model rewires parents and input slots when it joins attributes.
  friend class TZolmModel;

  // Removes the inputs list when it has become empty.
  void DropEmptyInputs();
  // Applies Edit to the code points of every option entry (for scale value edits).
  template <class Edit>
  void EditOptionChars(Edit&& E);

  TZolmAttributeList* FInputs = nullptr;  // owned; null while there are no inputs
  TZolmAttribute* FParent = nullptr;
  TZolmAttribute* FLink = nullptr;
  std::unique_ptr<TZolmScale> FScale;
  std::unique_ptr<TZolmFunction> FFunction;
  TOptionValues FOptions;
};

// The index of the first value of AAtt's discrete scale named exactly AValue. EZolmError
// "Unknown attribute value "%s": "%s"" (attribute name, or "NULL" when AAtt is null or has no
// discrete scale; then AValue) when there is none.
int ScaleValueIndex(const TZolmAttribute* AAtt, std::string_view AValue);

// Calls Visit(att, depth) for ATop (depth 0) and every attribute below it in pre-order (an
// attribute before its inputs, inputs in order), without recursion. Visit must not change the
// tree.
template <class F>
void VisitPreOrder(TZolmAttribute* ATop, F&& Visit) {
  std::vector<std::pair<TZolmAttribute*, int>> Stack;
  if (ATop != nullptr) Stack.emplace_back(ATop, 0);
  while (!Stack.empty()) {
    auto [Att, Depth] = Stack.back();
    Stack.pop_back();
    Visit(Att, Depth);
    for (int i = Att->InpCount() - 1; i >= 0; --i) {
      if (TZolmAttribute* Inp = Att->GetInputs(i)) Stack.emplace_back(Inp, Depth + 1);
    }
  }
}

}  // namespace zolm
