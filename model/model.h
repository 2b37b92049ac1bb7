// The decision model as one object.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/lists.h"
#include "model/attribute.h"
#include "model/object.h"
#include "model/scale.h"
#include "model/settings.h"

namespace zolm {

// Counts describing a model (filled by TZolmModel::Statistics).
struct TZolmModelStatistics {
  int Attributes = 0;           // attributes below the root
  int BasicAttributes = 0;      // basic attributes without a link
  int AggregateAttributes = 0;  // attributes with inputs
  int LinkedAttributes = 0;     // basic attributes with a link
  int ChainAttributes = 0;      // always 0
  int Scales = 0;               // attributes with a scale
  int Functions = 0;            // attributes with a function
  int Options = 0;              // number of options
  int Depth = 0;                // greatest depth, the root's inputs at depth 0
  double Width = 0;             // mean number of inputs of an aggregate attribute
};

// A list of texts paired with scales (GetScaleStrings, GetDifferentScales).
using TScaleStrings = TStrList<TZolmScale>;
// The option name list: strings only, compared ignoring letter case.
using TOptionNames = TStrList<>;

// TZolmModel is a whole decision model: the attribute tree under an invisible root named
// "Root" (its inputs are the model's top attributes), the option names with a selection flag
// per option, the settings, and the flags that tell whether the model changed and needs
// evaluation.
//
// Ownership: the model owns its root (and so the whole tree), the option name list and the
// settings. The default scale is only a reference to a scale owned by some attribute; it reads
// as null once that scale is destroyed. Model-wide walks visit the attributes below the root in
// pre-order (the root itself is not visited).
//
// Bad option indices raise EListError "List index out of bounds (%d)"; InsertOption and
// DeleteOption check before any attribute changes.
class TZolmModel : public TZolmObject {
 public:
  TZolmModel();
  ~TZolmModel() override;
  std::string_view ClassName() const override { return "TZolmModel"; }

  // Destroys the attribute tree and creates a new empty root named "Root"; Modified and
  // Evaluate become true. Option names, selection, settings, name and description stay.
  void Clear();

  TZolmAttribute* Root() const { return FRoot; }
  // The root's first input; nullptr when there is none.
  TZolmAttribute* First() const;
  // First's name; "" without First.
  std::string ModelName() const;

  bool Modified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  // The evaluation flag: option values need a new evaluation.
  bool GetEvaluate() const { return FEvaluate; }
  void SetEvaluate(bool Value) { FEvaluate = Value; }
  bool Linking() const { return FSettings.Linking(); }
  bool Undoing() const { return FSettings.Undoing(); }
  bool LoadedFromKEL() const { return FLoadedFromKEL; }
  void SetLoadedFromKEL(bool Value) { FLoadedFromKEL = Value; }
  int GetGroups() const { return 1; }
  int Groups() const { return GetGroups(); }

  // The default scale; null once the scale it referred to has been destroyed.
  TZolmDiscreteScale* GetDefaultScale();
  TZolmDiscreteScale* DefaultScale() { return GetDefaultScale(); }
  void SetDefaultScale(TZolmDiscreteScale* Value);

  TZolmSettings& Settings() { return FSettings; }
  const TZolmSettings& Settings() const { return FSettings; }

  // ---- Options ----
  TOptionNames& Options() { return FOptions; }
  const TOptionNames& Options() const { return FOptions; }
  int OptionCount() const { return FOptions.Count(); }
  // Selection flags, one character per option ("1" selected, "0" not); options beyond the end
  // count as selected.
  const std::string& SelectedString() const { return FSelected; }
  bool GetSelected(int Idx) const;
  // Pads the flags with "1" up to Idx + 1 characters, then sets flag Idx.
  void SetSelected(int Idx, bool ASel);

  // Appends an option name; no attribute changes.
  void AddOption(const std::string& Name);
  // Inserts an option at Idx (0..OptionCount) into the names, every attribute and the flags.
  void InsertOption(int Idx, const std::string& Name);
  // Deletes option Idx from the names, every attribute and the flags.
  void DeleteOption(int Idx);
  // Every attribute's value for TIdx := its value for FIdx.
  void CopyOption(int FIdx, int TIdx);
  // Exchanges two options: names, selection flags and every attribute's values.
  void ExchangeOption(int FIdx, int TIdx);
  void MoveOptionUp(int Idx);
  void MoveOptionDown(int Idx);

  // An attribute's option values past the option count belong to no option: a model reader
  // drops them once the whole file is read, so that an option added later never takes one of
  // them. Returns one entry per attribute that held such values, in pre-order, with how many
  // option values it held.
  struct TStrayOptionValues {
    std::string Attribute;
    std::size_t Values = 0;
  };
  std::vector<TStrayOptionValues> DropStrayOptionValues();

  // ---- Queries ----
  void Statistics(TZolmModelStatistics& ModStat) const;
  // The first attribute in pre-order named exactly AName; nullptr when none.
  TZolmAttribute* AttributeByName(std::string_view AName) const;
  // Among the attributes named exactly AName: the last unlinked basic one in pre-order; else
  // the last other one; nullptr when none.
  TZolmAttribute* InputAttributeByName(std::string_view AName) const;
  // Str := ("<undefined>" when CompScale is null, then) the distinct scale strings of the
  // scales in use that are compatible with CompScale (all when null), each paired with its
  // scale: Attr's subtree first, then the whole tree.
  void GetScaleStrings(TScaleStrings& Str, TZolmAttribute* Attr, const TZolmScale* CompScale) const;
  // Str := one entry per scale in use that equals none listed before: the attribute's name
  // paired with its scale.
  void GetDifferentScales(TScaleStrings& Str) const;
  // Removes Antec, which must have exactly the one input Desc: Desc takes Antec's place (and
  // its name, description and scale where it has none) and Antec is destroyed. Returns Desc,
  // or nullptr when nothing was done. Antec without parent: Desc becomes a parentless top
  // attribute owned by the caller.
  TZolmAttribute* JoinAttributes(TZolmAttribute* Antec, TZolmAttribute* Desc);

  // Calls Visit(att, depth) for every attribute below the root in pre-order, the root's inputs
  // at depth 0, without recursion. Visit must not change the tree.
  template <class F>
  void ForEachAttribute(F&& Visit) const {
    for (int i = 0; i < FRoot->InpCount(); ++i) {
      VisitPreOrder(FRoot->GetInputs(i), Visit);
    }
  }

  // ---- Evaluation (model/model_eval.cpp) ----
  // The attribute a basic attribute named AName is to be linked to, or nullptr.
  TZolmAttribute* LinkAttributeByName(std::string_view AName) const;
  // Sets or clears the link of every attribute by the Linking setting; never makes a cycle.
  void LinkAttributes();
  // LinkAttributes, then evaluates every option; Evaluate := false, Modified := true.
  void Evaluation();
  // Modified := true, Evaluate := true, then LinkAttributes.
  void Modify();

  // ---- Version of the model format written ----
  static int MajorVersion() { return 5; }
  static int MinorVersion() { return 2; }
  // "5.02".
  static std::string VersionString();

 private:
  void CheckOptionIndex(int Idx) const;

  TZolmAttribute* FRoot = nullptr;  // owned
  bool FModified = false;
  bool FEvaluate = false;
  TZolmDiscreteScale* FDefaultScale = nullptr;  // not owned
  unsigned long long FDefaultScaleSerial = 0;
  TOptionNames FOptions;
  std::string FSelected;
  TZolmSettings FSettings;
  bool FLoadedFromKEL = false;
};

}  // namespace zolm
