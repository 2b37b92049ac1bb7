/*
 * Implements the model: the owned attribute tree under a root that Clear creates, and option
 * bookkeeping kept in step across the name list, the selection flags and every attribute's option
 * values. It also provides tree-wide queries and the merge of a single-input attribute into its
 * input. Nearly every operation walks the tree with ForEachAttribute, so its cost grows with the
 * attribute count. The default scale is held by address plus serial and is checked on each read.
 */
#include "model/model.h"

#include <algorithm>

#include "foundation/errors.h"
#include "foundation/messages.h"
#include "model/function.h"

namespace zolm {

// FRoot starts null, so the first delete in Clear has nothing to destroy.
TZolmModel::TZolmModel() { Clear(); }

TZolmModel::~TZolmModel() { delete FRoot; }

void TZolmModel::Clear() {
  delete FRoot;
  FRoot = nullptr;
  FRoot = new TZolmAttribute(std::string(msg::kRootName), "");
  FModified = true;
  FEvaluate = true;
}

TZolmAttribute* TZolmModel::First() const {
  return FRoot != nullptr && FRoot->InpCount() > 0 ? FRoot->GetInputs(0) : nullptr;
}

std::string TZolmModel::ModelName() const {
  const TZolmAttribute* F = First();
  return F != nullptr ? F->GetName() : std::string();
}

TZolmDiscreteScale* TZolmModel::GetDefaultScale() {
  // The serial tells the scale apart from a new object that reuses its address.
  if (FDefaultScale != nullptr && !ZolmObjects().Contains(FDefaultScale, FDefaultScaleSerial)) {
    FDefaultScale = nullptr;
  }
  return FDefaultScale;
}

void TZolmModel::SetDefaultScale(TZolmDiscreteScale* Value) {
  FDefaultScale = Value;
  FDefaultScaleSerial = Value != nullptr ? Value->Serial() : 0;
}

// ---- Options ----

bool TZolmModel::GetSelected(int Idx) const {
  if (Idx < 0) detail::ThrowListIndex(Idx);
  // Flags past the end of FSelected read as selected, so the string may be shorter than the option
  // list.
  return static_cast<std::size_t>(Idx) >= FSelected.size() || FSelected[Idx] == '1';
}

void TZolmModel::SetSelected(int Idx, bool ASel) {
  if (Idx < 0) detail::ThrowListIndex(Idx);
  // Example: with flags "10", SetSelected(4, false) pads them to "10111" and then sets them to
  // "10110".
  if (FSelected.size() < static_cast<std::size_t>(Idx) + 1) FSelected.resize(Idx + 1, '1');
  FSelected[Idx] = ASel ? '1' : '0';
}

void TZolmModel::CheckOptionIndex(int Idx) const {
  if (Idx < 0 || Idx >= FOptions.Count()) detail::ThrowListIndex(Idx);
}

void TZolmModel::AddOption(const std::string& Name) { FOptions.Add(Name); }

void TZolmModel::InsertOption(int Idx, const std::string& Name) {
  FOptions.Insert(Idx, Name);  // checks Idx before anything changes
  ForEachAttribute([Idx](TZolmAttribute* A, int) { A->InsertOption(Idx); });
  // A flag is inserted only when the flags reach Idx; otherwise the new option lies past the end
  // and already reads as selected.
  if (FSelected.size() >= static_cast<std::size_t>(Idx) + 1)
    FSelected.insert(FSelected.begin() + Idx, '1');
}

void TZolmModel::DeleteOption(int Idx) {
  CheckOptionIndex(Idx);
  FOptions.Delete(Idx);
  ForEachAttribute([Idx](TZolmAttribute* A, int) { A->DeleteOption(Idx); });
  if (FSelected.size() >= static_cast<std::size_t>(Idx) + 1)
    FSelected.erase(FSelected.begin() + Idx);
}

void TZolmModel::CopyOption(int FIdx, int TIdx) {
  // Only negative indices are rejected here; names and flags stay as they are.
  if (FIdx < 0) detail::ThrowListIndex(FIdx);
  if (TIdx < 0) detail::ThrowListIndex(TIdx);
  ForEachAttribute(
      [FIdx, TIdx](TZolmAttribute* A, int) { A->SetOptVal(TIdx, A->GetOptVal(FIdx)); });
}

void TZolmModel::ExchangeOption(int FIdx, int TIdx) {
  CheckOptionIndex(FIdx);
  CheckOptionIndex(TIdx);
  FOptions.Exchange(FIdx, TIdx);
  // Both flags are read before either is written; SetSelected may pad the flags to reach the
  // larger index.
  const bool SelF = GetSelected(FIdx);
  const bool SelT = GetSelected(TIdx);
  SetSelected(FIdx, SelT);
  SetSelected(TIdx, SelF);
  // Each attribute's values are grown to cover the larger index before the exchange. Example:
  // indices 3 and 1 give Need 4.
  const std::size_t Need = static_cast<std::size_t>(std::max(FIdx, TIdx)) + 1;
  ForEachAttribute([=](TZolmAttribute* A, int) {
    TOptionValues& Values = A->OptionValues();
    if (Values.size() < Need) Values.Resize(Need);
    Values.Exchange(FIdx, TIdx);
  });
}

void TZolmModel::MoveOptionUp(int Idx) {
  if (Idx > 0) ExchangeOption(Idx, Idx - 1);
}

void TZolmModel::MoveOptionDown(int Idx) {
  // At or past the last option nothing happens.
  if (Idx < FOptions.Count() - 1) ExchangeOption(Idx, Idx + 1);
}

std::vector<TZolmModel::TStrayOptionValues> TZolmModel::DropStrayOptionValues() {
  std::vector<TStrayOptionValues> Dropped;
  const auto Count = static_cast<std::size_t>(FOptions.Count());
  ForEachAttribute([&](TZolmAttribute* A, int) {
    TOptionValues& V = A->OptionValues();
    if (V.size() <= Count) return;
    // Empty entries past the end are no values of anyone: dropped without a word.
    bool Held = false;
    // Example: with three options and five stored values, the fifth of them non-empty, one entry
    // {name, 5} is reported and the values are cut to three.
    for (std::size_t i = Count; i < V.size() && !Held; ++i) Held = !V.IsEmpty(i);
    if (Held) Dropped.push_back({A->Name(), V.size()});
    V.Resize(Count);
  });
  return Dropped;
}

// ---- Queries ----

void TZolmModel::Statistics(TZolmModelStatistics& ModStat) const {
  ModStat = TZolmModelStatistics{};
  ModStat.Options = FOptions.Count();
  long long Inputs = 0;
  ForEachAttribute([&](TZolmAttribute* X, int Depth) {
    ModStat.Depth = std::max(ModStat.Depth, Depth);
    ++ModStat.Attributes;
    if (X->IsBasic()) {
      ++(X->Link() != nullptr ? ModStat.LinkedAttributes : ModStat.BasicAttributes);
    } else {
      ++ModStat.AggregateAttributes;
      // Width is the mean input count over aggregates: inputs of 2, 3 and 4 give 3.0. With no
      // aggregates it stays 0.
      Inputs += X->InpCount();
    }
    if (X->Scale() != nullptr) ++ModStat.Scales;
    if (X->Funct() != nullptr) ++ModStat.Functions;
  });
  if (ModStat.AggregateAttributes > 0) {
    ModStat.Width = static_cast<double>(Inputs) / ModStat.AggregateAttributes;
  }
}

TZolmAttribute* TZolmModel::AttributeByName(std::string_view AName) const {
  TZolmAttribute* Found = nullptr;
  ForEachAttribute([&](TZolmAttribute* A, int) {
    // The walk cannot stop early, so the null test keeps the first match.
    if (Found == nullptr && A->GetName() == AName) Found = A;
  });
  return Found;
}

TZolmAttribute* TZolmModel::InputAttributeByName(std::string_view AName) const {
  TZolmAttribute* Input = nullptr;
  TZolmAttribute* Other = nullptr;
  ForEachAttribute([&](TZolmAttribute* A, int) {
    if (A->GetName() != AName) return;
    (A->IsBasic() && A->Link() == nullptr ? Input : Other) = A;
  });
  return Input != nullptr ? Input : Other;
}

void TZolmModel::GetScaleStrings(TScaleStrings& Str, TZolmAttribute* Attr,
                                 const TZolmScale* CompScale) const {
  Str.Clear();
  if (CompScale == nullptr) Str.AddObject(std::string(msg::kUndefinedScale), nullptr);
  auto Visit = [&](TZolmAttribute* A, int) {
    TZolmScale* S = A->Scale();
    if (S == nullptr || (CompScale != nullptr && !CompScale->Compatible(S))) return;
    std::string Text = S->ScaleString();
    if (Str.IndexOf(Text) < 0) Str.AddObject(std::move(Text), S);
  };
  // Attr's subtree is visited first so its scales head the list. The whole-tree pass then adds the
  // rest, and IndexOf skips texts already listed.
  if (Attr != nullptr) VisitPreOrder(Attr, Visit);
  ForEachAttribute(Visit);
}

void TZolmModel::GetDifferentScales(TScaleStrings& Str) const {
  Str.Clear();
  ForEachAttribute([&](TZolmAttribute* A, int) {
    TZolmScale* S = A->Scale();
    if (S == nullptr) return;
    // Entries are compared with Equal on the scale, not by text, using a linear scan over the
    // entries listed so far.
    for (const auto& E : Str) {
      if (S->Equal(E.Object)) return;
    }
    Str.AddObject(A->GetName(), S);
  });
}

TZolmAttribute* TZolmModel::JoinAttributes(TZolmAttribute* Antec, TZolmAttribute* Desc) {
  // Only an attribute other than the root whose single input is Desc qualifies; anything else
  // changes nothing.
  if (Antec == nullptr || Desc == nullptr || Antec == FRoot || Antec->InpCount() != 1 ||
      Antec->GetInputs(0) != Desc) {
    return nullptr;
  }
  TZolmAttribute* P = Antec->Parent();
  if (P != nullptr) {
    // Desc goes into the same slot Antec held, so the parent's input order is kept. If Antec is
    // not found among the parent's inputs, nothing changes.
    const int Idx = P->InpIndex(Antec);
    if (Idx < 0) return nullptr;
    P->FInputs->Pull(Idx);  // Antec leaves the slot without being destroyed
    P->FInputs->SetObjects(Idx, Desc);
  }
  // Without a parent Desc becomes a top attribute owned by the caller: it must not keep
  // referring to the attribute destroyed below.
  Desc->FParent = P;
  if (Desc->GetName().empty()) {
    Desc->SetName(Antec->GetName());
    Desc->SetDescription(Antec->GetDescription());
  }
  // A Desc without a scale takes Antec's, and Antec is left holding Desc's null scale.
  if (Desc->FScale == nullptr) std::swap(Desc->FScale, Antec->FScale);
  // Desc is taken out of Antec's inputs before Antec is deleted.
  Antec->FInputs->PullOut(0);
  Antec->DropEmptyInputs();
  // Links are recomputed before every evaluation, but until then none may point to Antec.
  ForEachAttribute([Antec](TZolmAttribute* A, int) {
    if (A->Link() == Antec) A->SetLink(nullptr);
  });
  delete Antec;  // with its function and any scale it kept
  return Desc;
}

std::string TZolmModel::VersionString() {
  const int Minor = MinorVersion();
  // The minor number is written with two digits: 5 and 2 give "5.02", and 5 and 12 give "5.12".
  return std::to_string(MajorVersion()) + "." + (Minor < 10 ? "0" : "") + std::to_string(Minor);
}

}  // namespace zolm
