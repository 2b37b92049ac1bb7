/*
 * Implements the attribute tree: each TZolmAttribute owns its inputs through an FInputs list that
 * is created on the first add and dropped when empty, keeps a parent pointer, and holds an
 * optional scale and function. Walks over the tree use explicit stacks instead of recursion,
 * including teardown in Clear. Each option holds a text in FOptions whose characters stand for
 * scale value indices through ValueChar and ValueIndex. Single values, value sets and "*" are read
 * and written through it, and inserting or deleting a scale value renumbers those characters in
 * every option.
 */
#include "model/attribute.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <unordered_set>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/function.h"
#include "model/scale.h"
#include "model/value_text.h"

namespace zolm {
namespace {

// Only negative indices are rejected here. Indices past the stored options are handled by each
// caller.
void CheckOption(int AOpt) {
  if (AOpt < 0) detail::ThrowListIndex(AOpt);
}

// {0..count-1}; ERangeError for a scale that cannot carry value sets.
TByteSet FullScaleSet(int Count) {
  // Count must lie in 1..256. For example, Count 3 gives the set {0, 1, 2}.
  if (Count < 1 || Count > 256) ThrowRangeError();
  TByteSet Set;
  for (int k = 0; k < Count; ++k) Set.set(k);
  return Set;
}

// Predicates passed to CollectInputs.
bool IsBasicCond(const TZolmAttribute* A) { return A->IsBasic(); }
bool IsNonLinkedBasicCond(const TZolmAttribute* A) { return A->IsBasic() && !A->Link(); }
bool IsAggregateCond(const TZolmAttribute* A) { return A->IsAggregate(); }

// Needs a parent, so it is called only for nodes below the root.
bool IsLastInput(const TZolmAttribute* A) {
  const TZolmAttribute* P = A->Parent();
  return P->InpIndex(A) == P->InpCount() - 1;
}

}  // namespace

TZolmAttribute::TZolmAttribute(const std::string& AName, const std::string& ADesc) {
  FName = AName;
  FDescription = ADesc;
}

TZolmAttribute::~TZolmAttribute() { Clear(); }

void TZolmAttribute::Clear() {
  // Detach every input before destroying it, so that no destructor ever finds a subtree
  // below it: the tree is taken apart with an explicit stack, whatever its depth.
  std::vector<TZolmAttribute*> Pending;
  // Each input is pulled out of the list before the list is deleted. Once an input is itself
  // deleted, its FInputs is already null, so its own Clear finds no subtree.
  auto Detach = [&Pending](TZolmAttribute* A) {
    if (A->FInputs == nullptr) return;
    for (int i = 0; i < A->FInputs->Count(); ++i) Pending.push_back(A->FInputs->Pull(i));
    delete A->FInputs;
    A->FInputs = nullptr;
  };
  Detach(this);
  while (!Pending.empty()) {
    TZolmAttribute* A = Pending.back();
    Pending.pop_back();
    if (A == nullptr) continue;
    Detach(A);
    delete A;
  }
  // The function, the scale and the option texts are released only after the subtree is gone.
  FreeFunctions();
  FScale.reset();
  FOptions.Clear();
}

void TZolmAttribute::FreeFunctions() { FFunction.reset(); }

// ---- Tree ----

TZolmAttribute* TZolmAttribute::GetInputs(int Idx) const {
  // Without a list, any index throws.
  if (FInputs == nullptr) detail::ThrowListIndex(Idx);
  return FInputs->GetObjects(Idx);
}

void TZolmAttribute::AddAttribute(TZolmAttribute* AAtt) {
  if (AAtt == nullptr) return;
  // The list is created on the first add.
  if (FInputs == nullptr) FInputs = new TZolmAttributeList(true, false, dupAccept);
  FInputs->Add(AAtt);
  AAtt->FParent = this;
}

// Deletes an empty list, so a node without inputs goes back to a null FInputs.
void TZolmAttribute::DropEmptyInputs() {
  if (FInputs != nullptr && FInputs->Count() == 0) {
    delete FInputs;
    FInputs = nullptr;
  }
}

// Unlike Clear, each input's own destructor dismantles its subtree. The scale and the options are
// kept, but the function is freed.
void TZolmAttribute::DeleteChildren() {
  FreeFunctions();
  std::vector<TZolmAttribute*> Inputs;
  if (FInputs != nullptr) {
    for (int i = 0; i < FInputs->Count(); ++i) Inputs.push_back(FInputs->Pull(i));
    delete FInputs;
    FInputs = nullptr;
  }
  for (TZolmAttribute* A : Inputs) delete A;  // each destructor takes its subtree apart
}

// RemoveChild detaches and returns the input, and this overload deletes it.
void TZolmAttribute::DeleteChild(int Idx) { delete RemoveChild(Idx); }

void TZolmAttribute::DeleteChild(TZolmAttribute* AAtt) { DeleteChild(InpIndex(AAtt)); }

TZolmAttribute* TZolmAttribute::RemoveChild(int Idx) {
  if (FInputs == nullptr) detail::ThrowListIndex(Idx);
  // PullOut takes the input out of the list without deleting it.
  TZolmAttribute* A = FInputs->PullOut(Idx);
  DropEmptyInputs();
  return A;
}

TZolmAttribute* TZolmAttribute::RemoveChild(TZolmAttribute* AAtt) {
  return RemoveChild(InpIndex(AAtt));
}

void TZolmAttribute::MoveChildUp(int Idx) {
  if (FInputs == nullptr) detail::ThrowListIndex(Idx);
  // Swaps with the previous input. Range checks are left to the list, as they are for
  // MoveChildDown.
  FInputs->Exchange(Idx - 1, Idx);
}

void TZolmAttribute::MoveChildDown(int Idx) {
  if (FInputs == nullptr) detail::ThrowListIndex(Idx);
  FInputs->Exchange(Idx + 1, Idx);
}

// Returns -1 when there are no inputs.
int TZolmAttribute::InpIndex(const TZolmAttribute* AAtr) const {
  return FInputs == nullptr ? -1 : FInputs->IndexOf(AAtr);
}

// The root is level 0.
int TZolmAttribute::GetLevel() const {
  int Level = 0;
  for (const TZolmAttribute* A = FParent; A != nullptr; A = A->FParent) ++Level;
  return Level;
}

// Returns the next node at the same depth in pre-order from the root, which may belong to another
// parent, or nullptr when this node is last on its level. Inputs are pushed in reverse so that the
// first input is popped first.
TZolmAttribute* TZolmAttribute::GetRight() const {
  TZolmAttribute* Top = const_cast<TZolmAttribute*>(this);
  while (Top->FParent != nullptr) Top = Top->FParent;
  const int MyDepth = GetLevel();
  bool Passed = false;
  std::vector<std::pair<TZolmAttribute*, int>> Stack{{Top, 0}};
  while (!Stack.empty()) {
    auto [A, Depth] = Stack.back();
    Stack.pop_back();
    if (Passed && Depth == MyDepth) return A;
    if (A == this) Passed = true;
    // Nothing below MyDepth can be the answer, so deeper levels are not walked.
    if (Depth < MyDepth) {
      for (int i = A->InpCount() - 1; i >= 0; --i) {
        if (TZolmAttribute* Inp = A->GetInputs(i)) Stack.emplace_back(Inp, Depth + 1);
      }
    }
  }
  return nullptr;
}

// Names run from the root down, each one preceded by a backslash: "\Root\Mid\This".
std::string TZolmAttribute::GetParentPath() const {
  std::vector<const TZolmAttribute*> Chain;
  for (const TZolmAttribute* A = this; A != nullptr; A = A->FParent) Chain.push_back(A);
  std::string Path;
  for (auto It = Chain.rbegin(); It != Chain.rend(); ++It) {
    Path += '\\';
    Path += (*It)->GetName();
  }
  return Path;
}

// Gives one code for each level below the root's inputs. The last input is written as '+' and any
// other as '*' for this node, while each ancestor is written as '%' when it is last and '|'
// otherwise. For a level-3 node C with parent B and grandparent A, the codes are gathered as C, B,
// A, reversed to A, B, C, and A's code is erased, leaving B's and C's. A level-1 node gets "".
std::string TZolmAttribute::TreeIndent() const {
  if (FParent == nullptr) return {};
  // Built bottom-up in reverse, then turned around: prepending would be quadratic in depth.
  std::string Codes(1, IsLastInput(this) ? '+' : '*');
  for (const TZolmAttribute* A = FParent; A->FParent != nullptr; A = A->FParent) {
    Codes += IsLastInput(A) ? '%' : '|';
  }
  std::reverse(Codes.begin(), Codes.end());
  Codes.erase(0, 1);
  return Codes;
}

// True only when AAtr is a strict ancestor, so an input affects each node above it. Depends is the
// reverse relation.
bool TZolmAttribute::Affects(const TZolmAttribute* AAtr) const {
  if (AAtr == nullptr) return false;
  for (const TZolmAttribute* A = FParent; A != nullptr; A = A->FParent) {
    if (A == AAtr) return true;
  }
  return false;
}

bool TZolmAttribute::Depends(const TZolmAttribute* AAtr) const {
  return AAtr != nullptr && AAtr->Affects(this);
}

void TZolmAttribute::CollectInputs(TZolmAttributeList& AList, TAttributeCondition ACond) const {
  AList.Clear();
  // The set stands in for a search of AList, which would make the walk quadratic.
  std::unordered_set<const TZolmAttribute*> Seen;
  std::vector<TZolmAttribute*> Stack;
  // The walk is pre-order and depth-first, and its start node itself is never listed. Null inputs
  // are skipped, and a node reached twice is listed once.
  for (int i = InpCount() - 1; i >= 0; --i) Stack.push_back(GetInputs(i));
  while (!Stack.empty()) {
    TZolmAttribute* A = Stack.back();
    Stack.pop_back();
    if (A == nullptr || !Seen.insert(A).second) continue;
    if (ACond == nullptr || ACond(A)) AList.Add(A);
    for (int i = A->InpCount() - 1; i >= 0; --i) Stack.push_back(A->GetInputs(i));
  }
}

void TZolmAttribute::CollectBasic(TZolmAttributeList& AList) const {
  CollectInputs(AList, IsBasicCond);
}

void TZolmAttribute::CollectNonLinkedBasic(TZolmAttributeList& AList) const {
  CollectInputs(AList, IsNonLinkedBasicCond);
}

void TZolmAttribute::CollectAggregate(TZolmAttributeList& AList) const {
  CollectInputs(AList, IsAggregateCond);
}

// ---- Scale and function ----

std::unique_ptr<TZolmScale> TZolmAttribute::SetScale(std::unique_ptr<TZolmScale> AScale) {
  // The previous scale is handed back to the caller, which may be null. SetFunct works the same
  // way.
  FScale.swap(AScale);
  return AScale;
}

std::unique_ptr<TZolmFunction> TZolmAttribute::SetFunct(std::unique_ptr<TZolmFunction> AFunct) {
  FFunction.swap(AFunct);
  return AFunct;
}

// Null when there is no scale or the scale is not discrete.
TZolmDiscreteScale* TZolmAttribute::DiscreteScale() const {
  return dynamic_cast<TZolmDiscreteScale*>(FScale.get());
}

bool TZolmAttribute::AffectsFunction() const {
  // True when this attribute or its parent has a function.
  return FFunction != nullptr || (FParent != nullptr && FParent->FFunction != nullptr);
}

bool TZolmAttribute::CanCreateFunction() const {
  // Requires a scale of more than one value, at least one input, and every input having a scale of
  // more than one value.
  if (FScale == nullptr || FScale->Count() <= 1 || InpCount() == 0) return false;
  for (const TZolmAttribute* Inp : *FInputs) {
    if (Inp == nullptr || Inp->FScale == nullptr || Inp->FScale->Count() <= 1) return false;
  }
  return true;
}

bool TZolmAttribute::CanUseWeights() const {
  if (!CanCreateFunction()) return false;
  for (const TZolmAttribute* Inp : *FInputs) {
    // Weights need every input scale to be ascending.
    if (Inp->FScale->Order() != ordAscending) return false;
  }
  return true;
}

// The result is the product of the input scale sizes, so 3, 4 and 5 values give 60 entries. It is
// -1 when no function can be made and capped at INT_MAX. Each factor is at most INT_MAX, so the
// 64-bit product cannot overflow before the check.
int TZolmAttribute::FunctionSize() const {
  if (!CanCreateFunction()) return -1;
  std::int64_t Size = 1;
  for (const TZolmAttribute* Inp : *FInputs) {
    Size *= Inp->FScale->Count();
    if (Size > INT_MAX) return INT_MAX;
  }
  return static_cast<int>(Size);
}

// ---- Option values ----

std::string TZolmAttribute::GetOptVal(int AOpt) const {
  CheckOption(AOpt);
  return FOptions.Get(static_cast<std::size_t>(AOpt));
}

void TZolmAttribute::SetOptVal(int AOpt, std::string_view AVal) {
  CheckOption(AOpt);
  // An empty value past the stored end is not stored, so FOptions does not grow for it.
  if (static_cast<std::size_t>(AOpt) >= FOptions.size() && AVal.empty()) return;
  FOptions.Set(static_cast<std::size_t>(AOpt), AVal);
}

int TZolmAttribute::GetOptValue(int AOpt) const {
  CheckOption(AOpt);
  if (FScale == nullptr) return -1;
  // A negative result means the text has no first character. ValueIndex maps that character back
  // to a scale index, and an index outside the scale gives -1.
  const long First = FOptions.FirstCodePoint(static_cast<std::size_t>(AOpt));
  if (First < 0) return -1;
  const long long Value = ValueIndex(static_cast<char32_t>(First));
  return Value >= 0 && Value < FScale->Count() ? static_cast<int>(Value) : -1;
}

void TZolmAttribute::SetOptValue(int AOpt, int AVal) {
  // An invalid AVal or a missing scale stores an empty text. The index check happens in SetOptVal.
  if (FScale != nullptr && AVal >= 0 && AVal < FScale->Count()) {
    std::string Text;
    AppendUtf8(Text, ValueChar(AVal));
    SetOptVal(AOpt, Text);
  } else {
    SetOptVal(AOpt, "");
  }
}

TByteSet TZolmAttribute::GetOptValues(int AOpt) const {
  CheckOption(AOpt);
  // Without a scale, every bit is set.
  if (FScale == nullptr) return TByteSet().set();
  const int Count = FScale->Count();
  const auto Opt = static_cast<std::size_t>(AOpt);
  if (Count >= 1 && Count <= 256) return FOptions.GetValues(Opt, Count);
  // A scale that cannot carry value sets fails only where its full set is needed ("" and
  // "*") or where a member does not fit a set; other texts read as usual.
  const std::string Text = FOptions.Get(Opt);
  if (Text.empty() || Text == "*") ThrowRangeError();
  TByteSet Set;
  for (std::size_t Pos = 0; Pos < Text.size();) {
    const long long K = ValueIndex(NextCodePoint(Text, Pos));
    // Characters outside the scale are skipped, while values over 255 do not fit the set and
    // throw.
    if (K < 0 || K >= Count) continue;
    if (K > 255) ThrowRangeError();
    Set.set(static_cast<std::size_t>(K));
  }
  return Set;
}

void TZolmAttribute::SetOptValues(int AOpt, const TByteSet& AVal) {
  // An all-set value or a missing scale is stored as an empty text.
  if (FScale == nullptr || AVal.all()) {
    SetOptVal(AOpt, "");
    return;
  }
  CheckOption(AOpt);
  // Throws for scale sizes outside 1..256.
  const TByteSet Full = FullScaleSet(FScale->Count());
  const TByteSet OnScale = AVal & Full;
  // Beyond the end an empty text is not stored (SetOptVal), and only the empty set gives one.
  if (static_cast<std::size_t>(AOpt) >= FOptions.size() && OnScale.none()) return;
  // "*" only for exactly the scale's values: a set with members beyond the scale keeps the
  // members on it, spelled out.
  if (AVal == Full) {
    FOptions.SetValues(static_cast<std::size_t>(AOpt), Full, FScale->Count());
  } else {
    FOptions.SetMembers(static_cast<std::size_t>(AOpt), OnScale);
  }
}

std::string TZolmAttribute::OptValToStr(const TByteSet& AVal) const {
  // An empty set, or a scale that is not discrete, is written as "*". Otherwise names are joined
  // by ", " in index order, and at most 256 are checked.
  if (FScale == nullptr || AVal.none()) return "*";
  const TZolmDiscreteScale* Scale = DiscreteScale();
  if (Scale == nullptr) return "*";
  std::string Text;
  const int Count = std::min(Scale->Count(), 256);
  for (int k = 0; k < Count; ++k) {
    if (!AVal.test(k)) continue;
    if (!Text.empty()) Text += ", ";
    Text += Scale->GetNames(k);
  }
  return Text;
}

bool TZolmAttribute::IsAll(const TByteSet& AVals) const {
  if (FScale == nullptr) return false;
  return AVals == FullScaleSet(FScale->Count());
}

void TZolmAttribute::InsertOption(int Idx) {
  CheckOption(Idx);
  // Inserts only at or before the stored end. Past the end nothing is stored.
  if (static_cast<std::size_t>(Idx) <= FOptions.size())
    FOptions.Insert(static_cast<std::size_t>(Idx));
}

void TZolmAttribute::DeleteOption(int Idx) {
  CheckOption(Idx);
  if (static_cast<std::size_t>(Idx) < FOptions.size())
    FOptions.Delete(static_cast<std::size_t>(Idx));
}

template <class Edit>
void TZolmAttribute::EditOptionChars(Edit&& E) {
  // Decodes each non-empty option into code points, lets E edit them, and writes the text back
  // only when E reports a change.
  std::u32string Chars;
  for (std::size_t i = 0; i < FOptions.size(); ++i) {
    if (FOptions.IsEmpty(i)) continue;
    Chars.clear();
    // A text that is not UTF-8 holds no value characters to adjust.
    if (!FOptions.Decode(i, Chars)) continue;
    if (E(Chars)) FOptions.SetCodePoints(i, Chars.data(), static_cast<int>(Chars.size()));
  }
}

void TZolmAttribute::InsertScaleValue(int Idx) {
  // kValueBase + Idx is the character of value Idx. Every character at or above it moves up by
  // one: with Idx 2, the characters of values 2 and 3 become those of 3 and 4.
  const long long From = static_cast<long long>(kValueBase) + Idx;
  EditOptionChars([From](std::u32string& Chars) {
    bool Changed = false;
    for (char32_t& C : Chars) {
      if (C >= From) {
        ++C;
        Changed = true;
      }
    }
    return Changed;
  });
}

void TZolmAttribute::DeleteScaleValue(int Idx) {
  const long long Gone = static_cast<long long>(kValueBase) + Idx;
  EditOptionChars([Gone](std::u32string& Chars) {
    bool Changed = false;
    // The walk goes backward so that erase does not skip the next character. The deleted value's
    // characters are removed and higher ones move down by one.
    for (std::size_t k = Chars.size(); k-- > 0;) {
      if (Chars[k] == Gone) {
        Chars.erase(k, 1);
        Changed = true;
      } else if (Chars[k] > Gone) {
        --Chars[k];
        Changed = true;
      }
    }
    return Changed;
  });
}

// Finds the index of a value name by exact match. It throws EZolmError when the attribute is null
// or has no discrete scale (naming kNullName), and when no name matches.
int ScaleValueIndex(const TZolmAttribute* AAtt, std::string_view AValue) {
  const TZolmDiscreteScale* Scale = AAtt != nullptr ? AAtt->DiscreteScale() : nullptr;
  if (Scale == nullptr) {
    throw EZolmError(Format(msg::kUnknownAttributeValue, msg::kNullName, AValue));
  }
  for (int i = 0; i < Scale->Count(); ++i) {
    if (Scale->GetNames(i) == AValue) return i;
  }
  throw EZolmError(Format(msg::kUnknownAttributeValue, AAtt->GetName(), AValue));
}

}  // namespace zolm
