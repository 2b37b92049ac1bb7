/*
 * Implements the threshold arithmetic and order comparisons of TZolmScale, and the value editing
 * of TZolmDiscreteScale. Bad and good map onto FBGLow and FBGHigh according to the order: when
 * ascending, values at or below FBGLow are bad; when descending, values at or above FBGHigh are
 * bad. IsBad and IsGood compare value indices as reals against these thresholds. Inserting and
 * deleting values shift the thresholds by one index so the remaining values keep their categories.
 * Reverse goes through the FGoodBad working copy to carry each value's category across the flip.
 */
#include "model/scale.h"

#include <algorithm>
#include <memory>

namespace zolm {

namespace {

// Only negative indices raise; larger ones are allowed because the setters pad FGoodBad and the
// getters read false beyond its end.
void CheckMemberIndex(int Idx) {
  if (Idx < 0) ThrowRangeError();
}

}  // namespace

// ---- TZolmScale ----

double TZolmScale::GetBad() const {
  // The bad threshold is FBGLow when ascending and FBGHigh when descending. With default
  // thresholds 0.5 and 3.5 on five values, ascending makes 0 bad (0 is worse than 0.5), and
  // descending makes 4 bad.
  switch (FOrder) {
    case ordAscending:
      return FBGLow;
    case ordDescending:
      return FBGHigh;
    default:
      // Under ordNone the value is never used to classify, since IsBad and IsGood are false there.
      return Low() - kScaleTolerance;
  }
}

double TZolmScale::GetGood() const {
  switch (FOrder) {
    case ordAscending:
      return FBGHigh;
    case ordDescending:
      return FBGLow;
    default:
      return High() + kScaleTolerance;
  }
}

// Moving one threshold past the other drags the other along, so FBGLow <= FBGHigh holds.
void TZolmScale::SetBad(double Value) {
  // Descending: the bad threshold is FBGHigh. With FBGLow 1.5 and FBGHigh 3.5, SetBad(0.5) sets
  // both to 0.5, so values 1 and up become bad and 0 good.
  if (FOrder == ordDescending) {
    FBGHigh = Value;
    if (FBGLow > FBGHigh) FBGLow = Value;
  } else {
    FBGLow = Value;
    if (FBGLow > FBGHigh) FBGHigh = Value;
  }
}

void TZolmScale::SetGood(double Value) {
  if (FOrder == ordDescending) {
    FBGLow = Value;
    if (FBGLow > FBGHigh) FBGHigh = Value;
  } else {
    FBGHigh = Value;
    if (FBGLow > FBGHigh) FBGLow = Value;
  }
}

// There is no separator between name and sign: name "A", descending, unit "m" gives "A-[m]".
std::string TZolmScale::GetScaleString() const {
  std::string Result = GetName();
  if (FOrder == ordAscending) {
    Result += '+';
  } else if (FOrder == ordDescending) {
    Result += '-';
  }
  if (!FScaleUnit.empty()) {
    Result += '[';
    Result += FScaleUnit;
    Result += ']';
  }
  return Result;
}

// Unit and thresholds are left to Equal; this compares only the order and the value range.
bool TZolmScale::Compatible(const TZolmScale* AScale) const {
  return AScale != nullptr && AScale->Order() == Order() && AScale->Count() == Count() &&
         AScale->LowFloat() == LowFloat() && AScale->HighFloat() == HighFloat();
}

bool TZolmScale::Equal(const TZolmScale* AScale) const {
  return Compatible(AScale) && AScale->FScaleUnit == FScaleUnit &&
         SameFloat(AScale->FBGLow, FBGLow) && SameFloat(AScale->FBGHigh, FBGHigh);
}

// Values and the count are not touched; the discrete override appends values itself.
void TZolmScale::AssignScale(const TZolmScale& AScl) {
  FOrder = AScl.FOrder;
  FScaleUnit = AScl.FScaleUnit;
  FBGLow = AScl.FBGLow;
  FBGHigh = AScl.FBGHigh;
  FInterval = AScl.FInterval;
}

void TZolmScale::Reverse() {
  if (FOrder == ordAscending) {
    FOrder = ordDescending;
  } else if (FOrder == ordDescending) {
    FOrder = ordAscending;
  }
}

// Clamps to the real bounds, which lie half an index outside Low and High, e.g. -0.5 + 1e-12 for
// Low 0.
double TZolmScale::IntoBounds(double AFloat) const {
  const double L = LowFloat();
  const double H = HighFloat();
  if (AFloat < L) return L;
  if (AFloat > H) return H;
  return AFloat;
}

int TZolmScale::IntoBounds(int AInt) const {
  if (AInt < Low()) return Low();
  if (AInt > High()) return High();
  return AInt;
}

// Under ordNone neither IsBetter nor IsWorse holds for any pair.
bool TZolmScale::IsBetter(double AFloat1, double AFloat2) const {
  if (FOrder == ordAscending) return AFloat1 > AFloat2;
  if (FOrder == ordDescending) return AFloat1 < AFloat2;
  return false;
}

bool TZolmScale::IsBetter(int AInt1, int AInt2) const {
  if (FOrder == ordAscending) return AInt1 > AInt2;
  if (FOrder == ordDescending) return AInt1 < AInt2;
  return false;
}

bool TZolmScale::IsWorse(double AFloat1, double AFloat2) const {
  if (FOrder == ordAscending) return AFloat1 < AFloat2;
  if (FOrder == ordDescending) return AFloat1 > AFloat2;
  return false;
}

bool TZolmScale::IsWorse(int AInt1, int AInt2) const {
  if (FOrder == ordAscending) return AInt1 < AInt2;
  if (FOrder == ordDescending) return AInt1 > AInt2;
  return false;
}

bool TZolmScale::IsBetterEq(double AFloat1, double AFloat2) const {
  // The IsOrdered test is needed because SameFloat alone would make equal values better-or-equal
  // under ordNone.
  return IsOrdered() && (SameFloat(AFloat1, AFloat2) || IsBetter(AFloat1, AFloat2));
}

bool TZolmScale::IsBetterEq(int AInt1, int AInt2) const {
  return IsOrdered() && (AInt1 == AInt2 || IsBetter(AInt1, AInt2));
}

bool TZolmScale::IsWorseEq(double AFloat1, double AFloat2) const {
  return IsOrdered() && (SameFloat(AFloat1, AFloat2) || IsWorse(AFloat1, AFloat2));
}

bool TZolmScale::IsWorseEq(int AInt1, int AInt2) const {
  return IsOrdered() && (AInt1 == AInt2 || IsWorse(AInt1, AInt2));
}

// ---- TZolmDiscreteScale ----

TZolmDiscreteScale::TZolmDiscreteScale() : FValues(true, false, dupAccept) {}

TZolmDiscreteScale::~TZolmDiscreteScale() = default;

std::string TZolmDiscreteScale::GetNames(int Idx) const { return FValues.GetNames(Idx); }

void TZolmDiscreteScale::SetNames(int Idx, const std::string& AName) {
  FValues.SetNames(Idx, AName);
}

std::string TZolmDiscreteScale::GetDescriptions(int Idx) const {
  return FValues.GetDescriptions(Idx);
}

void TZolmDiscreteScale::SetDescriptions(int Idx, const std::string& ADescription) {
  FValues.SetDescriptions(Idx, ADescription);
}

// The unique_ptr frees the value if Add raises; once Add succeeds, the list owns it and release
// only drops the guard.
void TZolmDiscreteScale::AddValue(const std::string& AName, const std::string& ADescription) {
  auto Value = std::make_unique<TZolmScaleValue>(AName, ADescription);
  FValues.Add(Value.get());
  Value.release();
  AdjustAfterInsert(Count() - 1);
}

void TZolmDiscreteScale::InsertValue(int Idx, const std::string& AName,
                                     const std::string& ADescription) {
  // Appending goes through AddValue, which adjusts for the new last index.
  if (Idx == Count()) {
    AddValue(AName, ADescription);
    return;
  }
  auto Value = std::make_unique<TZolmScaleValue>(AName, ADescription);
  FValues.Insert(Idx, Value.get());  // checks Idx; on failure Value is freed here
  Value.release();
  AdjustAfterInsert(Idx);
}

void TZolmDiscreteScale::DeleteValue(int Idx) {
  // Delete raises on a bad index before the thresholds move, so a failed call changes nothing.
  FValues.Delete(Idx);
  AdjustAfterDelete(Idx);
}

// Thresholds stay put, so a moved value takes the category of the index it lands on.
void TZolmDiscreteScale::MoveUp(int Idx) { FValues.Move(Idx, Idx - 1); }

void TZolmDiscreteScale::MoveDown(int Idx) { FValues.Move(Idx, Idx + 1); }

// Count is already the new count. The thresholds lying at or above the new index move up with
// the values they separate; a value appended at the end extends the good (ascending) region.
void TZolmDiscreteScale::AdjustAfterInsert(int A) {
  // With two values or fewer, or on an unordered scale, the default categories are set again
  // instead of shifting.
  if (!IsOrdered() || Count() <= 2) {
    DefaultCategory();
    return;
  }
  // With 4 ascending values and thresholds 0.5 and 2.5 (bad {0}, good {3}), inserting at 1 leaves
  // FBGLow and moves FBGHigh to 3.5, so the old value 3, now at 4, stays good.
  if (FBGLow >= A) FBGLow += 1;
  if (A >= High() || FBGHigh >= A) FBGHigh += 1;
}

void TZolmDiscreteScale::AdjustAfterDelete(int A) {
  // With 5 ascending values and thresholds 0.5 and 3.5, deleting index 2 leaves FBGLow and moves
  // FBGHigh to 2.5, so the old value 4, now at 3, stays good; with one value or none, the defaults
  // are set.
  if (!IsOrdered() || Count() <= 1) {
    DefaultCategory();
    return;
  }
  if (FBGLow > A) FBGLow -= 1;
  if (A > High() || FBGHigh > A) FBGHigh -= 1;
}

// Five values give thresholds 0.5 and 3.5: ascending, 0 is bad and 4 good; descending, 4 is bad
// and 0 good.
void TZolmDiscreteScale::DefaultCategory() {
  if (IsOrdered() && Count() > 1) {
    FBGLow = Low() + 0.5;
    FBGHigh = High() - 0.5;
  } else {
    ResetThresholds();
  }
}

// Counts from the thresholds; FGoodBad is not consulted.
int TZolmDiscreteScale::CountBads() const {
  int N = 0;
  for (int v = 0; v < Count(); ++v) N += IsBad(static_cast<double>(v)) ? 1 : 0;
  return N;
}

int TZolmDiscreteScale::CountGoods() const {
  int N = 0;
  for (int v = 0; v < Count(); ++v) N += IsGood(static_cast<double>(v)) ? 1 : 0;
  return N;
}

// The string is rebuilt to exactly Count characters, dropping marks beyond the last value.
void TZolmDiscreteScale::SetGoodBad() {
  FGoodBad.assign(static_cast<std::size_t>(Count()), 'V');
  for (int v = 0; v < Count(); ++v) {
    if (IsGood(static_cast<double>(v))) {
      FGoodBad[static_cast<std::size_t>(v)] = 'G';
    } else if (IsBad(static_cast<double>(v))) {
      FGoodBad[static_cast<std::size_t>(v)] = 'B';
    }
  }
}

// Indices at or past the end pad the string with 'V' first, so marking index 5 of an empty string
// gives "VVVVVB".
void TZolmDiscreteScale::SetBadMember(int Idx) {
  CheckMemberIndex(Idx);
  const auto I = static_cast<std::size_t>(Idx);
  if (FGoodBad.size() <= I) FGoodBad.resize(I + 1, 'V');
  FGoodBad[I] = 'B';
}

void TZolmDiscreteScale::SetGoodMember(int Idx) {
  CheckMemberIndex(Idx);
  const auto I = static_cast<std::size_t>(Idx);
  if (FGoodBad.size() <= I) FGoodBad.resize(I + 1, 'V');
  FGoodBad[I] = 'G';
}

bool TZolmDiscreteScale::IsBadMember(int Idx) const {
  CheckMemberIndex(Idx);
  const auto I = static_cast<std::size_t>(Idx);
  return I < FGoodBad.size() && FGoodBad[I] == 'B';
}

bool TZolmDiscreteScale::IsGoodMember(int Idx) const {
  CheckMemberIndex(Idx);
  const auto I = static_cast<std::size_t>(Idx);
  return I < FGoodBad.size() && FGoodBad[I] == 'G';
}

// Only indices below Count are counted; padded marks beyond the last value are ignored.
int TZolmDiscreteScale::CountBadMembers() const {
  int N = 0;
  for (int v = 0; v < Count(); ++v) N += IsBadMember(v) ? 1 : 0;
  return N;
}

int TZolmDiscreteScale::CountGoodMembers() const {
  int N = 0;
  for (int v = 0; v < Count(); ++v) N += IsGoodMember(v) ? 1 : 0;
  return N;
}

// Three ascending values "lo", "mid", "hi" on a scale named "A" with default thresholds 0.5 and
// 1.5 give "A+ lo(-);mid;hi(+)".
std::string TZolmDiscreteScale::GetScaleString() const {
  std::string Result = TZolmScale::GetScaleString();
  if (!Result.empty()) Result += ' ';
  for (int v = 0; v < Count(); ++v) {
    if (v > 0) Result += ';';
    Result += GetNames(v);
    // Bad wins over good here, unlike SetGoodBad.
    if (IsBad(static_cast<double>(v))) {
      Result += "(-)";
    } else if (IsGood(static_cast<double>(v))) {
      Result += "(+)";
    }
  }
  return Result;
}

// Compatible has already required equal counts, so every index read from Other below exists.
bool TZolmDiscreteScale::Equal(const TZolmScale* AScale) const {
  if (!TZolmScale::Equal(AScale)) return false;
  const auto* Other = dynamic_cast<const TZolmDiscreteScale*>(AScale);
  if (Other == nullptr) return false;
  for (int v = 0; v < Count(); ++v) {
    if (GetNames(v) != Other->GetNames(v) || GetDescriptions(v) != Other->GetDescriptions(v)) {
      return false;
    }
  }
  return true;
}

void TZolmDiscreteScale::AssignScale(const TZolmScale& AScl) {
  TZolmScale::AssignScale(AScl);
  const auto* Source = dynamic_cast<const TZolmDiscreteScale*>(&AScl);
  if (Source == nullptr) return;
  // Fixed up front: assigning a scale to itself appends each value once.
  const int N = Source->Count();
  FValues.SetCapacity(Count() + N);
  for (int v = 0; v < N; ++v) {
    auto Value = std::make_unique<TZolmScaleValue>(Source->GetNames(v), Source->GetDescriptions(v));
    FValues.Add(Value.get());
    Value.release();
  }
}

// The steps run in this order. Categories are taken from the thresholds under the old order. Then
// the order is flipped and the thresholds reset. FGoodBad is reversed so that position v already
// holds the category of the value that will sit at v once the values are exchanged at the end.
void TZolmDiscreteScale::Reverse() {
  SetGoodBad();
  TZolmScale::Reverse();
  ResetThresholds();
  std::reverse(FGoodBad.begin(), FGoodBad.end());
  for (int v = 0; v < Count(); ++v) {
    const char Category = FGoodBad[static_cast<std::size_t>(v)];
    // The checks stop a later value of the same category from moving the threshold past an earlier
    // one. Descending, with 'B' at 3 and 4, SetBad(3) puts FBGHigh at 3, so 4 is already bad;
    // calling SetBad(4) would have dropped 3.
    if (Category == 'B' && !IsBad(static_cast<double>(v))) SetBad(v);
    // From ascending "BVG" on three values, reversed to "GVB": SetGood(0) puts FBGLow at 0 and
    // SetBad(2) puts FBGHigh at 2, so 0 is good and 2 bad on the descending scale.
    if (Category == 'G' && !IsGood(static_cast<double>(v))) SetGood(v);
  }
  // Swaps pairs from the ends inward; with an odd count the middle value stays.
  for (int i = 0; i < Count() / 2; ++i) FValues.Exchange(i, Count() - 1 - i);
}

}  // namespace zolm
