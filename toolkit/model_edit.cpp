/*
 * Applies editing operations to a model addressed by ids: TModelEdit turns attribute, value and
 * option ids into positions through TModelIds, checks the request, changes the model and keeps
 * rules, option values and ids in step. Each operation runs its checks before it changes the
 * model; unknown ids throw ENoSuchObject and refused edits EZolmError. Edits to the tree rebuild
 * the functions of the parents involved with RebuildFunction, carrying rules over by input
 * position, and then ReconcileFunctions replaces any function that no longer fits its attribute.
 * Scale edits reach both the attribute's own rules and its parent's rules through CarryIntoRules.
 */
#include "toolkit/model_edit.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <utility>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "model/settings.h"
#include "model/value_text.h"
#include "toolkit/model_ids.h"

namespace zolm::toolkit {

namespace {

// ENoSuchObject for an id or position that names nothing, EZolmError for a request that is
// refused.
[[noreturn]] void NotFound(const std::string& Msg) { throw ENoSuchObject(Msg); }
[[noreturn]] void Refuse(const std::string& Msg) { throw EZolmError(Msg); }

// A fixed list taken before any change, so callers can free or replace functions while going
// through it.
std::vector<TZolmAttribute*> AllAttributes(const TZolmModel& M) {
  std::vector<TZolmAttribute*> All;
  M.ForEachAttribute([&](TZolmAttribute* A, int) { All.push_back(A); });
  return All;
}

// Identity(3) is {0, 1, 2}, the OldOf of an input list left as it was.
std::vector<int> Identity(int N) {
  std::vector<int> V(static_cast<std::size_t>(N));
  std::iota(V.begin(), V.end(), 0);
  return V;
}

// Rebuilds the function of A for its present inputs and carries the rules over. OldOf[j] is
// the former input position of input j, or -1 for an input that is new. A new input does not
// change the rules (every value of it gives the former rule); a rule over a removed input
// keeps its value where every value of the removed input gave the same one, and is open
// otherwise. The closing update derives the open rules.
void RebuildFunction(TZolmAttribute* A, const std::vector<int>& OldOf) {
  TZolmFunction* Old = A->Funct();
  // An attribute that cannot carry a function loses the one it has.
  if (!TZolmFunction::CanSetAttribute(A)) {
    if (Old != nullptr) A->FreeFunctions();
    return;
  }
  auto F = std::make_unique<TZolmFunction>();
  F->SetAttribute(A);
  // Rules carry over only from a function bound to an attribute and when OldOf covers every
  // present input; otherwise the new function keeps the rules it starts with.
  const bool Carry = Old != nullptr && Old->Attribute() != nullptr &&
                     static_cast<int>(OldOf.size()) == A->InpCount();
  if (Carry) {
    const std::vector<int>& OldSizes = Old->ArgSizes();
    const int OldArgs = Old->ArgCount();
    // NewOf inverts OldOf, old position to new position with -1 for a removed input: deleting
    // input 1 of three gives OldOf {0, 2} and NewOf {0, -1, 1}.
    std::vector<int> NewOf(static_cast<std::size_t>(OldArgs), -1);
    for (std::size_t j = 0; j < OldOf.size(); ++j) {
      if (OldOf[j] >= 0 && OldOf[j] < OldArgs)
        NewOf[static_cast<std::size_t>(OldOf[j])] = static_cast<int>(j);
    }
    std::vector<int> OldArgVals(static_cast<std::size_t>(OldArgs), 0);
    for (int r = 0; r < F->Count(); ++r) {
      // Values of the kept inputs; the removed ones run through all their values.
      bool Fits = true;
      for (int a = 0; a < OldArgs; ++a) {
        const int j = NewOf[static_cast<std::size_t>(a)];
        const int V = j >= 0 ? F->GetArgVal(j, r) : 0;
        // A kept input whose value the old argument did not have leaves rule r as the new function
        // starts it.
        if (V >= OldSizes[static_cast<std::size_t>(a)]) Fits = false;
        OldArgVals[static_cast<std::size_t>(a)] = V;
      }
      if (!Fits) continue;
      bool First = true, Same = true, AllEntered = true;
      TRuleValue Found;
      while (true) {
        int Idx = 0;
        for (int a = 0; a < OldArgs; ++a) {
          // Mixed radix with the first argument most significant: sizes {3, 2} and values {2, 1}
          // give index 2 * 2 + 1 = 5.
          Idx =
              Idx * OldSizes[static_cast<std::size_t>(a)] + OldArgVals[static_cast<std::size_t>(a)];
        }
        const TRuleValue& R = Old->GetRule(Idx);
        if (First) {
          Found = R;
          First = false;
        } else if (R.Low != Found.Low || R.High != Found.High) {
          Same = false;
        }
        AllEntered = AllEntered && R.Entered;
        // Next combination of the removed inputs.
        int a = OldArgs - 1;
        for (; a >= 0; --a) {
          if (NewOf[static_cast<std::size_t>(a)] >= 0) continue;
          if (++OldArgVals[static_cast<std::size_t>(a)] < OldSizes[static_cast<std::size_t>(a)])
            break;
          OldArgVals[static_cast<std::size_t>(a)] = 0;
        }
        if (a < 0) break;
      }
      const int Top = A->Scale()->Count() - 1;
      // The value is kept only when all combinations agree and the interval fits the present
      // scale, and it is entered only if every combined rule was; any other rule stays open.
      if (Same && Found.Low >= 0 && Found.High <= Top && Found.Low <= Found.High) {
        F->SetRule(r, TRuleValue{Found.Low, Found.High, Found.Entered && AllEntered});
      }
    }
    F->SetUseWeights(Old->UseWeights());
    F->SetUseConsist(Old->UseConsist());
    F->SetRounding(Old->Rounding());
    F->SetDescription(Old->Description());
    // Kept inputs take their old required weights and each new input starts at 100 / InpCount
    // (33.33 for three inputs) before NormalizeSum brings the sum to 100.
    if (static_cast<int>(Old->RequiredWeights.size()) == OldArgs && OldArgs > 0) {
      const double Mean = 100.0 / A->InpCount();
      for (std::size_t j = 0; j < OldOf.size(); ++j) {
        F->RequiredWeights[j] = OldOf[j] >= 0 && OldOf[j] < OldArgs
                                    ? Old->RequiredWeights[static_cast<std::size_t>(OldOf[j])]
                                    : Mean;
      }
      NormalizeSum(F->RequiredWeights, 100);
    }
  }
  F->AffectsWeights();
  A->SetFunct(std::move(F));
  A->Funct()->UpdateFunction(false);
}

// The function that holds A's own rules, or null.
TZolmFunction* OwnRules(const TZolmAttribute* A) {
  TZolmFunction* F = A->Funct();
  // A function not bound to an attribute is not counted as anyone's own rules.
  return F != nullptr && F->Attribute() != nullptr ? F : nullptr;
}

// Carries an edit of A's scale into the rules: Own edits A's own function, Arg its parent's
// (given A's input position there).
template <class TOwn, class TArg>
void CarryIntoRules(TZolmAttribute* A, TOwn&& Own, TArg&& Arg) {
  if (TZolmFunction* F = OwnRules(A)) Own(*F);
  TZolmAttribute* P = A->Parent();
  if (P == nullptr) return;
  // Arg receives A's input position in its parent, the argument its values index.
  if (TZolmFunction* F = OwnRules(P)) Arg(*F, P->InpIndex(A));
}

// Renumbers the values of A's defined option values: value v becomes NewIndex(v).
template <class TMap>
void RenumberOptionValues(TZolmAttribute* A, int Count, TMap&& NewIndex) {
  for (int o = 0; o < A->OptCount(); ++o) {
    const std::string Raw = A->GetOptVal(o);
    // An empty option value and "*" hold no value set to renumber.
    if (Raw.empty() || Raw == "*") continue;
    const TByteSet Old = A->GetOptValues(o);
    TByteSet New;
    // Count bounds the old values: swapping 1 and 2 turns the set {1} into {2}.
    for (int v = 0; v < Count; ++v) {
      if (Old.test(static_cast<std::size_t>(v))) New.set(static_cast<std::size_t>(NewIndex(v)));
    }
    A->SetOptValues(o, New);
  }
}

// A name another attribute has already (letters compared without case, as the data files
// match them) is refused: Except is the attribute being renamed.
void CheckNewAttributeName(const TZolmModel& M, const std::string& Name,
                           const TZolmAttribute* Except) {
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    // Refuse throws from inside the walk, which ends it at the first clash.
    if (A != Except && SameText(A->Name(), Name))
      Refuse(Format(msg::kServeDuplicateAttribute, Name));
  });
}

// The same for the values of one scale.
void CheckNewValueName(const TZolmAttribute& A, const TZolmDiscreteScale& S,
                       const std::string& Name, int Except) {
  for (int v = 0; v < S.Count(); ++v) {
    if (v != Except && SameText(S.GetNames(v), Name))
      Refuse(Format(msg::kServeDuplicateValue, A.Name(), Name));
  }
}

// And for the options.
void CheckNewOptionName(const TZolmModel& M, const std::string& Name, int Except) {
  for (int i = 0; i < M.OptionCount(); ++i) {
    if (i != Except && SameText(M.Options().Strings(i), Name))
      Refuse(Format(msg::kServeDuplicateOption, Name));
  }
}

int ValuePosition(const TZolmAttribute& A, const TZolmDiscreteScale& S, int Index) {
  // Returns Index unchanged; most callers use the call for its check alone.
  if (Index < 0 || Index >= S.Count()) NotFound(Format(msg::kServeNoValue, A.Name(), Index));
  return Index;
}

}  // namespace

// ---- Rule conflicts ----

TRuleConflicts FindRuleConflicts(const TZolmFunction& F, int Rule) {
  TRuleConflicts Out;
  Out.Rule = Rule;
  // A rule out of range gives no conflicts, with Rule still set.
  if (Rule < 0 || Rule >= F.Count()) return Out;
  // (steps apart, index) of every conflicting rule; the nearest are named.
  std::vector<std::pair<int, int>> Found;
  for (int j = 0; j < F.Count(); ++j) {
    // A conflict is another entered rule that RuleIsConsistentWith rejects against Rule.
    if (j == Rule || !F.GetRule(j).Entered || F.RuleIsConsistentWith(Rule, j)) continue;
    int Steps = 0;
    for (int a = 0; a < F.ArgCount(); ++a)
      Steps += std::abs(F.GetArgVal(a, j) - F.GetArgVal(a, Rule));
    Found.emplace_back(Steps, j);
  }
  Out.Count = static_cast<int>(Found.size());
  const auto Named =
      Found.begin() + std::min<std::ptrdiff_t>(TRuleConflicts::kMostNamed,
                                               static_cast<std::ptrdiff_t>(Found.size()));
  // Pairs sort by steps, then by index, so equally near rules are named lowest index first; Count
  // counts all conflicts while Rules holds at most kMostNamed.
  std::partial_sort(Found.begin(), Named, Found.end());
  for (auto It = Found.begin(); It != Named; ++It) Out.Rules.push_back(It->second);
  return Out;
}

std::string RuleText(const TZolmFunction& F, int Rule) {
  const TZolmAttribute* A = F.Attribute();
  const TRuleValue& R = F.GetRule(Rule);
  auto Name = [](const TZolmAttribute* Att, int V) {
    const TZolmDiscreteScale* S = Att->DiscreteScale();
    // A value outside the discrete scale, or on an attribute without one, is shown as its number.
    return S != nullptr && V >= 0 && V < S->Count() ? S->GetNames(V) : std::to_string(V);
  };
  std::string Conditions;
  for (int a = 0; a < F.ArgCount(); ++a) {
    if (a > 0) Conditions += ", ";
    const TZolmAttribute* In = A->Inputs(a);
    Conditions += Format(msg::kEditRuleCondition, In->Name(), Name(In, F.GetArgVal(a, Rule)));
  }
  // A single value is shown by name, an interval as its two ends joined by " … ".
  const std::string Value =
      R.Low == R.High ? Name(A, R.Low) : Name(A, R.Low) + " … " + Name(A, R.High);
  return Format(msg::kEditRuleText, Conditions, Value);
}

std::string CleanName(std::string Name) {
  for (char& C : Name) {
    // Tabs and line breaks become spaces, so "a\tb" is kept as "a b".
    if (C == '\t' || C == '\r' || C == '\n') C = ' ';
  }
  // Refused when Trim of the name is empty, as for a name of only spaces.
  if (Trim(Name).empty()) Refuse(std::string(msg::kServeEmptyName));
  return Name;
}

void ReconcileFunctions(TZolmModel& M) {
  for (TZolmAttribute* A : AllAttributes(M)) {
    TZolmFunction* F = A->Funct();
    // A basic attribute holds no function, so any it has is freed.
    if (A->IsBasic()) {
      if (F != nullptr) A->FreeFunctions();
      continue;
    }
    const bool Can = TZolmFunction::CanSetAttribute(A);
    // A function is kept only when it belongs to A, has one argument per input and some rules,
    // each argument's size equals that input's scale size, and CanSetAttribute still allows it;
    // otherwise it is rebuilt keeping rules by position.
    bool Fits =
        F != nullptr && F->Attribute() == A && F->ArgCount() == A->InpCount() && F->Count() > 0;
    for (int j = 0; Fits && j < A->InpCount(); ++j) {
      Fits = F->ArgSizes()[static_cast<std::size_t>(j)] == A->Inputs(j)->Scale()->Count();
    }
    if (Fits && Can) continue;
    RebuildFunction(A, Identity(A->InpCount()));
  }
}

// ---- Looking up ----

TZolmAttribute& FindAttribute(const TModelIds& Ids, int Att) {
  TZolmAttribute* A = Ids.Att(Att);
  if (A == nullptr) NotFound(Format(msg::kServeNoAttribute, Att));
  return *A;
}

TZolmFunction& FunctionOf(const TZolmAttribute& A) {
  TZolmFunction* F = OwnRules(&A);
  if (F == nullptr) Refuse(Format(msg::kServeNoFunction, A.Name()));
  return *F;
}

TZolmDiscreteScale& ScaleOf(const TZolmAttribute& A) {
  TZolmDiscreteScale* S = A.DiscreteScale();
  if (S == nullptr) Refuse(Format(msg::kServeNoScale, A.Name()));
  return *S;
}

int FindOption(const TZolmModel& M, TModelIds& Ids, int Option) {
  const std::vector<int>& O = Ids.Options();
  // Ids.Options() lists option ids in option order, so the position of the id is the option index;
  // a position past OptionCount counts as missing.
  const auto It = std::find(O.begin(), O.end(), Option);
  if (It == O.end() || It - O.begin() >= M.OptionCount())
    NotFound(Format(msg::kServeNoOption, Option));
  return static_cast<int>(It - O.begin());
}

TZolmAttribute& TModelEdit::Attribute(int Att) const { return FindAttribute(FIds, Att); }

TZolmFunction& TModelEdit::Function(int Att) const { return FunctionOf(Attribute(Att)); }

TZolmDiscreteScale& TModelEdit::Scale(int Att) const { return ScaleOf(Attribute(Att)); }

int TModelEdit::ValueIndex(int Att, int ValueId) const {
  TZolmAttribute& A = Attribute(Att);
  const std::vector<int>& V = FIds.Values(&A);
  // The position of ValueId among the attribute's value ids is its value index.
  const auto It = std::find(V.begin(), V.end(), ValueId);
  if (It == V.end()) NotFound(Format(msg::kServeNoValueId, A.Name(), ValueId));
  return static_cast<int>(It - V.begin());
}

int TModelEdit::OptionIndex(int OptionId) const { return FindOption(FModel, FIds, OptionId); }

// ---- Rules and functions ----

TRuleConflicts TModelEdit::SetRule(int Att, int Rule, int Low, int High) {
  TZolmFunction& F = Function(Att);
  const TZolmAttribute& A = *F.Attribute();
  if (Rule < 0 || Rule >= F.Count()) NotFound(Format(msg::kServeNoRule, A.Name(), Rule));
  const int Top = A.Scale()->Count() - 1;
  // The interval must lie in the scale and run upward: with three values Top is 2, so [1, 3] and
  // [2, 1] are refused.
  if (Low < 0 || High > Top || Low > High)
    Refuse(Format(msg::kServeBadInterval, Rule, A.Name(), Low, High, Top));
  F.SetRuleValLow(Rule, Low);
  F.SetRuleValHigh(Rule, High);
  F.SetRuleEntered(Rule, true);
  F.AffectsWeights();
  F.UpdateFunction(false);
  // The conflicts are read after the update, against the other entered rules.
  return FindRuleConflicts(F, Rule);
}

void TModelEdit::ClearRule(int Att, int Rule) {
  TZolmFunction& F = Function(Att);
  if (Rule < 0 || Rule >= F.Count())
    NotFound(Format(msg::kServeNoRule, F.Attribute()->Name(), Rule));
  // The rule stops being entered, so the update derives its value like any open rule.
  F.SetRuleEntered(Rule, false);
  F.AffectsWeights();
  F.UpdateFunction(false);
}

void TModelEdit::ChangeFunction(int Att, const TFunctionChange& Change) {
  TZolmFunction& F = Function(Att);
  if (Change.RequiredWeights) {
    floatarray Ws;
    double Sum = 0;
    // Weights need one entry per argument, each finite and not negative, with a positive sum; they
    // are then scaled to sum 100.
    bool Ok = static_cast<int>(Change.RequiredWeights->size()) == F.ArgCount();
    for (std::size_t i = 0; Ok && i < Change.RequiredWeights->size(); ++i) {
      const double W = (*Change.RequiredWeights)[i];
      Ok = W >= 0 && std::isfinite(W);
      Ws.push_back(W);
      Sum += W;
    }
    if (!Ok || Sum <= 0) Refuse(Format(msg::kServeBadWeights, F.Attribute()->Name(), F.ArgCount()));
    NormalizeSum(Ws, 100);
    F.RequiredWeights = Ws;
  }
  if (Change.UseWeights) F.SetUseWeights(*Change.UseWeights);
  if (Change.UseConsist) F.SetUseConsist(*Change.UseConsist);
  // Rounding is held to -1 through 1: 5 becomes 1.
  if (Change.Rounding) F.SetRounding(std::clamp(*Change.Rounding, -1, 1));
  if (Change.EnterDerived) F.SetRulesEntered(false);
  if (Change.Description) F.SetDescription(*Change.Description);
  F.AffectsWeights();
  F.UpdateFunction(false);
}

// ---- The attribute tree ----

int TModelEdit::AddAttribute(int Parent, const std::string& Name, const std::string& Description) {
  // A negative Parent adds under the root.
  TZolmAttribute* P = Parent < 0 ? FModel.Root() : &Attribute(Parent);
  const std::string Clean = CleanName(Name);
  CheckNewAttributeName(FModel, Clean, nullptr);
  auto A = std::make_unique<TZolmAttribute>(Clean, Description);
  // A new attribute starts with the two-value scale "low", "high".
  auto S = std::make_unique<TZolmDiscreteScale>();
  S->AddValue("low");
  S->AddValue("high");
  S->DefaultCategory();
  A->SetScale(std::move(S));
  TZolmAttribute* Added = A.get();
  std::vector<int> OldOf = Identity(P->InpCount());
  // The new attribute is appended as the last input, which -1 marks as new so the parent's rules
  // stay as they were for each of its values.
  OldOf.push_back(-1);
  P->AddAttribute(A.release());
  // The root has no function; every other parent carries its rules over to the new input.
  if (P != FModel.Root()) RebuildFunction(P, OldOf);
  ReconcileFunctions(FModel);
  // Sync gives the new attribute an id, which is returned.
  FIds.Sync(FModel);
  return FIds.AttId(Added);
}

void TModelEdit::RenameAttribute(int Att, const std::string& Name) {
  TZolmAttribute& A = Attribute(Att);
  const std::string Clean = CleanName(Name);
  // A name left as it was skips the duplicate walk.
  if (Clean != A.Name()) CheckNewAttributeName(FModel, Clean, &A);
  A.SetName(Clean);
  FModel.Modify();
}

void TModelEdit::SetAttributeDescription(int Att, const std::string& Description) {
  Attribute(Att).SetDescription(Description);
  FModel.Modify();
}

void TModelEdit::DeleteAttribute(int Att) {
  TZolmAttribute& A = Attribute(Att);
  TZolmAttribute* Parent = A.Parent();
  const int Idx = Parent->InpIndex(&A);
  std::vector<int> OldOf;
  // OldOf lists the positions that stay: deleting input 1 of three gives {0, 2}.
  for (int j = 0; j < Parent->InpCount(); ++j) {
    if (j != Idx) OldOf.push_back(j);
  }
  Parent->DeleteChild(Idx);
  if (Parent != FModel.Root()) RebuildFunction(Parent, OldOf);
  ReconcileFunctions(FModel);
  FIds.Sync(FModel);
}

void TModelEdit::MoveAttribute(int Att, int Offset) {
  TZolmAttribute& A = Attribute(Att);
  TZolmAttribute* From = A.Parent();
  const int Idx = From->InpIndex(&A);
  // Offsets are far below overflow: no list comes near this.
  constexpr int kMaxStep = 1 << 24;
  // The clamp keeps Idx plus Offset far from overflow; a target outside the list or equal to Idx
  // is refused.
  const long long To = static_cast<long long>(Idx) + std::clamp(Offset, -kMaxStep, kMaxStep);
  if (To < 0 || To >= From->InpCount() || To == Idx)
    Refuse(Format(msg::kServeCannotMove, A.Name()));
  std::vector<int> OldOf = Identity(From->InpCount());
  const int Step = To > Idx ? 1 : -1;
  // One neighbour swap per step, mirrored in OldOf, so OldOf[j] stays the old position of input j:
  // moving 0 to 2 of three gives {1, 0, 2}, then {1, 2, 0}.
  for (int k = Idx; k != To; k += Step) {
    if (Step > 0) {
      From->MoveChildDown(k);
    } else {
      From->MoveChildUp(k);
    }
    std::swap(OldOf[static_cast<std::size_t>(k)], OldOf[static_cast<std::size_t>(k + Step)]);
  }
  if (From != FModel.Root()) RebuildFunction(From, OldOf);
  ReconcileFunctions(FModel);
}

void TModelEdit::MoveAttributeUnder(int Att, int Parent) {
  TZolmAttribute& A = Attribute(Att);
  TZolmAttribute* From = A.Parent();
  const int Idx = From->InpIndex(&A);
  TZolmAttribute* To = Parent < 0 ? FModel.Root() : &Attribute(Parent);
  // Refused when the target is A itself, its present parent, or any To for which A.Depends(To)
  // holds.
  if (To == &A || To == From || A.Depends(To)) Refuse(Format(msg::kServeCannotMove, A.Name()));
  std::vector<int> FromOld;
  for (int j = 0; j < From->InpCount(); ++j) {
    if (j != Idx) FromOld.push_back(j);
  }
  // The moved attribute leaves From at Idx and joins To as its new last input.
  std::vector<int> ToOld = Identity(To->InpCount());
  ToOld.push_back(-1);
  std::unique_ptr<TZolmAttribute> Taken(From->RemoveChild(Idx));
  To->AddAttribute(Taken.release());
  if (From != FModel.Root()) RebuildFunction(From, FromOld);
  if (To != FModel.Root()) RebuildFunction(To, ToOld);
  ReconcileFunctions(FModel);
}

// ---- Scales ----

int TModelEdit::InsertValue(int Att, int Index, const std::optional<std::string>& Name,
                            const std::string& Description) {
  TZolmAttribute& A = Attribute(Att);
  TZolmDiscreteScale& S = Scale(Att);
  // Index may equal Count, which appends the value.
  if (Index < 0 || Index > S.Count()) NotFound(Format(msg::kServeNoValue, A.Name(), Index));
  std::string New = "new value";
  if (Name) {
    New = CleanName(*Name);
    CheckNewValueName(A, S, New, -1);
  } else {
    const auto Taken = [&S](const std::string& N) {
      for (int v = 0; v < S.Count(); ++v) {
        if (SameText(S.GetNames(v), N)) return true;
      }
      return false;
    };
    // An unnamed value gets the first of "new value", "new value 2", "new value 3", ... that no
    // value of the scale has, letters compared without case.
    for (int n = 2; Taken(New); ++n) New = "new value " + std::to_string(n);
  }
  S.InsertValue(Index, New, Description);
  A.InsertScaleValue(Index);
  std::vector<int>& V = FIds.Values(&A);
  const int Id = FIds.FreshValue();
  // The fresh id goes in at Index, held to the end of the id list.
  V.insert(V.begin() + std::min<std::ptrdiff_t>(Index, static_cast<std::ptrdiff_t>(V.size())), Id);
  CarryIntoRules(
      &A, [&](TZolmFunction& F) { F.InsertFunctionValue(Index); },
      [&](TZolmFunction& F, int Arg) { F.InsertArgValue(Arg, Index); });
  ReconcileFunctions(FModel);
  return Id;
}

void TModelEdit::DeleteValue(int Att, int Index) {
  TZolmAttribute& A = Attribute(Att);
  TZolmDiscreteScale& S = Scale(Att);
  ValuePosition(A, S, Index);
  // An attribute in a function needs two values, or the function could no longer exist.
  const int Least = A.AffectsFunction() ? 2 : 1;
  // A scale in a function keeps at least two values and any other at least one: deleting from two
  // values of an attribute in a function is refused.
  if (S.Count() <= Least) Refuse(Format(msg::kServeLastValues, A.Name(), Least));
  S.DeleteValue(Index);
  A.DeleteScaleValue(Index);
  std::vector<int>& V = FIds.Values(&A);
  // The value's id goes with it, if the id list reaches that far.
  if (Index < static_cast<int>(V.size())) V.erase(V.begin() + Index);
  CarryIntoRules(
      &A, [&](TZolmFunction& F) { F.DeleteFunctionValue(Index); },
      [&](TZolmFunction& F, int Arg) { F.DeleteArgValue(Arg, Index); });
  ReconcileFunctions(FModel);
}

void TModelEdit::MoveValue(int Att, int Index, int Offset) {
  TZolmAttribute& A = Attribute(Att);
  TZolmDiscreteScale& S = Scale(Att);
  ValuePosition(A, S, Index);
  const long long To = static_cast<long long>(Index) + Offset;
  // A value moves only one place at a time and must stay within the scale.
  if ((Offset != 1 && Offset != -1) || To < 0 || To >= S.Count()) {
    Refuse(Format(msg::kServeCannotMove, S.GetNames(Index)));
  }
  const int T = static_cast<int>(To);
  if (Offset < 0) {
    S.MoveUp(Index);
  } else {
    S.MoveDown(Index);
  }
  // Option value sets swap the two positions and keep every other value.
  RenumberOptionValues(&A, S.Count(), [&](int v) { return v == Index ? T : v == T ? Index : v; });
  if (std::vector<int>& V = FIds.Values(&A); std::max(Index, T) < static_cast<int>(V.size())) {
    std::swap(V[static_cast<std::size_t>(Index)], V[static_cast<std::size_t>(T)]);
  }
  CarryIntoRules(
      &A, [&](TZolmFunction& F) { F.ExchangeFunctionValues(Index, T); },
      [&](TZolmFunction& F, int Arg) { F.ExchangeArgValues(Arg, Index, T); });
  ReconcileFunctions(FModel);
}

void TModelEdit::RenameValue(int Att, int Index, const std::string& Name) {
  TZolmAttribute& A = Attribute(Att);
  TZolmDiscreteScale& S = Scale(Att);
  ValuePosition(A, S, Index);
  const std::string Clean = CleanName(Name);
  if (Clean != S.GetNames(Index)) CheckNewValueName(A, S, Clean, Index);
  S.SetNames(Index, Clean);
  FModel.Modify();
}

void TModelEdit::SetValueDescription(int Att, int Index, const std::string& Description) {
  TZolmDiscreteScale& S = Scale(Att);
  ValuePosition(Attribute(Att), S, Index);
  S.SetDescriptions(Index, Description);
  FModel.Modify();
}

void TModelEdit::SetGroups(int Att, const std::vector<TValueGroup>& Groups) {
  TZolmAttribute& A = Attribute(Att);
  TZolmDiscreteScale& S = Scale(Att);
  const int N = S.Count();
  // One group is needed per value.
  if (static_cast<int>(Groups.size()) != N) Refuse(Format(msg::kServeBadGroups, A.Name()));
  // Walk from the worse end to the better end.
  std::vector<TValueGroup> W;
  for (int k = 0; k < N; ++k)
    W.push_back(Groups[static_cast<std::size_t>(S.IsReverse() ? N - 1 - k : k)]);
  int Bad = 0, Good = 0;
  while (Bad < N && W[static_cast<std::size_t>(Bad)] == TValueGroup::Bad) ++Bad;
  while (Good < N - Bad && W[static_cast<std::size_t>(N - 1 - Good)] == TValueGroup::Good) ++Good;
  for (int k = Bad; k < N - Good; ++k) {
    if (W[static_cast<std::size_t>(k)] != TValueGroup::None)
      Refuse(Format(msg::kServeBadGroups, A.Name()));
  }
  // Bad or good values need an ordered scale.
  if ((Bad > 0 || Good > 0) && !S.IsOrdered()) Refuse(Format(msg::kServeBadGroups, A.Name()));
  // The thresholds sit on the inner ends of the runs.
  S.ResetThresholds();
  auto Index = [&](int k) { return static_cast<double>(S.IsReverse() ? N - 1 - k : k); };
  // In the example above, not reversed, the bad threshold goes at 0 and the good at 2.
  if (Bad > 0) S.SetBad(Index(Bad - 1));
  if (Good > 0) S.SetGood(Index(N - Good));
  FModel.Modify();
}

void TModelEdit::SetOrder(int Att, TZolmOrder Order) {
  TZolmAttribute& A = Attribute(Att);
  TZolmDiscreteScale& S = Scale(Att);
  // Setting the present order changes nothing.
  if (Order == S.Order()) return;
  S.SetOrder(Order);
  // Without an order the thresholds go; a new order takes the default categories.
  if (Order == ordNone) {
    S.ResetThresholds();
  } else {
    S.DefaultCategory();
  }
  // Consistency reads the orders: both functions the scale takes part in are updated.
  CarryIntoRules(
      &A, [](TZolmFunction& F) { F.UpdateFunction(false); },
      [](TZolmFunction& F, int) { F.UpdateFunction(false); });
}

void TModelEdit::ReverseValues(int Att) {
  TZolmAttribute& A = Attribute(Att);
  TZolmDiscreteScale& S = Scale(Att);
  const int N = S.Count();
  S.Reverse();
  // Value v becomes N - 1 - v in option value sets, and the value ids reverse with the scale.
  RenumberOptionValues(&A, N, [&](int v) { return N - 1 - v; });
  std::vector<int>& V = FIds.Values(&A);
  std::reverse(V.begin(), V.end());
  CarryIntoRules(
      &A, [](TZolmFunction& F) { F.ReverseClass(); },
      [](TZolmFunction& F, int Arg) { F.ReverseAttr(Arg); });
}

// ---- Options ----

int TModelEdit::AddOption(const std::string& Name) {
  const std::string Clean = CleanName(Name);
  CheckNewOptionName(FModel, Clean, -1);
  // The option is appended and its fresh id appended too, keeping Ids.Options() in option order.
  FModel.InsertOption(FModel.OptionCount(), Clean);
  const int Id = FIds.FreshOption();
  FIds.Options().push_back(Id);
  return Id;
}

void TModelEdit::RenameOption(int Option, const std::string& Name) {
  const int O = OptionIndex(Option);
  const std::string Clean = CleanName(Name);
  // Except is O, so renaming an option to its own name passes the check.
  CheckNewOptionName(FModel, Clean, O);
  FModel.Options().PutString(O, Clean);
}

void TModelEdit::DeleteOption(int Option) {
  const int O = OptionIndex(Option);
  FModel.DeleteOption(O);
  // The id at the same position goes with the option.
  FIds.Options().erase(FIds.Options().begin() + O);
}

void TModelEdit::SetOptionValues(int Option, int Att, const std::vector<int>& Values) {
  const int O = OptionIndex(Option);
  TZolmAttribute& A = Attribute(Att);
  // Only basic attributes hold option values.
  if (!A.IsBasic()) Refuse(Format(msg::kServeNotBasic, A.Name()));
  TZolmDiscreteScale& S = Scale(Att);
  TByteSet Set;
  // Each value is checked to be on the scale; duplicates merge in the set.
  for (const int v : Values) Set.set(static_cast<std::size_t>(ValuePosition(A, S, v)));
  std::string Raw;
  // The stored text lists the chosen values in scale order whatever order they came in; no values
  // give an empty text.
  for (int v = 0; v < S.Count(); ++v) {
    if (Set.test(static_cast<std::size_t>(v))) AppendUtf8(Raw, ValueChar(v));
  }
  A.SetOptVal(O, Raw);
}

void TModelEdit::SetOptionAny(int Option, int Att) {
  const int O = OptionIndex(Option);
  TZolmAttribute& A = Attribute(Att);
  if (!A.IsBasic()) Refuse(Format(msg::kServeNotBasic, A.Name()));
  // Called only to refuse an attribute without a discrete scale before "*" is stored.
  Scale(Att);
  A.SetOptVal(O, "*");
}

void TModelEdit::SetSettings(const TZolmSettings& Settings) {
  // The settings are replaced as a whole.
  FModel.Settings() = Settings;
  FModel.Modify();
}

}  // namespace zolm::toolkit
