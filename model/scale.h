// Scales: the preference order, unit and bad/good thresholds of an attribute's values
// (TZolmScale), and the discrete scale of named values (TZolmDiscreteScale).
#pragma once

#include <limits>
#include <string>

#include "model/object.h"

namespace zolm {

// Preference order of a scale's values.
enum TZolmOrder : int {
  ordNone = 0,        // no preference order
  ordAscending = 1,   // a higher value index is better
  ordDescending = 2,  // a lower value index is better
};

// The extremes the thresholds take when no value is bad or good.
inline constexpr double kScaleMinFloat = std::numeric_limits<double>::lowest();
inline constexpr double kScaleMaxFloat = std::numeric_limits<double>::max();
// Tolerance of real comparisons of values and thresholds.
inline constexpr double kScaleTolerance = 1e-12;

// TZolmScale is the abstract scale of an attribute: the preference order, an optional unit,
// two thresholds that classify values as bad or good, and every comparison of values under the
// order. A value index v is compared as the real number v; equality of reals means a
// difference below 1e-12. Under ordNone no value is better, worse, bad or good.
//
// The thresholds: for an ascending scale FBGLow is the upper end of the bad region and FBGHigh
// the lower end of the good region; for a descending scale FBGLow bounds the good region from
// above and FBGHigh the bad region from below. FBGLow <= FBGHigh always holds.
//
// A scale is owned by exactly one attribute (or a reader's temporary TZolmScaleList).
class TZolmScale : public TZolmObject {
 public:
  TZolmScale() = default;
  std::string_view ClassName() const override { return "TZolmScale"; }

  virtual int GetCount() const = 0;
  virtual int GetLow() const { return 0; }
  virtual int GetHigh() const { return Count() - 1; }
  virtual double GetLowFloat() const { return Low() - 0.5 + kScaleTolerance; }
  virtual double GetHighFloat() const { return High() + 0.5 - kScaleTolerance; }
  virtual double GetBad() const;
  virtual void SetBad(double Value);
  virtual double GetGood() const;
  virtual void SetGood(double Value);
  // Name, then "+" (ascending) or "-" (descending), then "[unit]" when there is a unit.
  virtual std::string GetScaleString() const;
  // AScale is given, has the same Order and Count, and exactly the same LowFloat and HighFloat.
  virtual bool Compatible(const TZolmScale* AScale) const;
  // Compatible, the same unit (case-sensitive) and the same thresholds within the tolerance.
  virtual bool Equal(const TZolmScale* AScale) const;
  // Copies order, unit, thresholds and the interval flag; not the name or description.
  virtual void AssignScale(const TZolmScale& AScl);
  // Flips ascending and descending; ordNone stays.
  virtual void Reverse();

  TZolmOrder Order() const { return FOrder; }
  void SetOrder(TZolmOrder Value) { FOrder = Value; }
  bool IsOrdered() const { return FOrder != ordNone; }
  bool IsReverse() const { return FOrder == ordDescending; }
  bool IsInterval() const { return FInterval; }
  void SetIsInterval(bool Value) { FInterval = Value; }
  const std::string& ScaleUnit() const { return FScaleUnit; }
  void SetScaleUnit(const std::string& Value) { FScaleUnit = Value; }
  int Count() const { return GetCount(); }
  int Low() const { return GetLow(); }
  int High() const { return GetHigh(); }
  double LowFloat() const { return GetLowFloat(); }
  double HighFloat() const { return GetHighFloat(); }
  double BGLow() const { return FBGLow; }
  double BGHigh() const { return FBGHigh; }
  double Bad() const { return GetBad(); }
  double Good() const { return GetGood(); }
  std::string ScaleString() const { return GetScaleString(); }

  // Both thresholds to the extremes: no value is bad or good. Readers call it before marking
  // the bad and good values with SetBad/SetGood.
  void ResetThresholds() {
    FBGLow = kScaleMinFloat;
    FBGHigh = kScaleMaxFloat;
  }

  bool InBounds(double AFloat) const { return LowFloat() <= AFloat && AFloat <= HighFloat(); }
  bool InBounds(int AInt) const { return Low() <= AInt && AInt <= High(); }
  double IntoBounds(double AFloat) const;
  int IntoBounds(int AInt) const;

  bool IsBetter(double AFloat1, double AFloat2) const;
  bool IsBetter(int AInt1, int AInt2) const;
  bool IsWorse(double AFloat1, double AFloat2) const;
  bool IsWorse(int AInt1, int AInt2) const;
  // Equal (reals within the tolerance, integers exactly) or better/worse; false under ordNone.
  bool IsBetterEq(double AFloat1, double AFloat2) const;
  bool IsBetterEq(int AInt1, int AInt2) const;
  bool IsWorseEq(double AFloat1, double AFloat2) const;
  bool IsWorseEq(int AInt1, int AInt2) const;
  bool IsBad(double AFloat) const { return IsWorseEq(AFloat, Bad()); }
  bool IsGood(double AFloat) const { return IsBetterEq(AFloat, Good()); }

 protected:
  TZolmOrder FOrder = ordAscending;
  std::string FScaleUnit;
  double FBGLow = kScaleMinFloat;
  double FBGHigh = kScaleMaxFloat;
  bool FInterval = true;
};

// TZolmDiscreteScale is a scale of named values with indices 0 .. Count-1 (Low is 0, High is
// Count-1). It owns its values (FValues). Inserting and deleting values moves the thresholds
// so that the values keep their bad/good categories where possible; Reverse turns the value
// order around together with the categories.
//
// FGoodBad is a working copy of the categories, one character per value ('B' bad, 'G' good,
// 'V' neither), rebuilt by SetGoodBad and set by SetBadMember/SetGoodMember; it is not kept in
// step with the thresholds otherwise.
//
// Bad indices in the value operations raise EListError "List index out of bounds (%d)" and
// change nothing; a negative index in the *Member operations raises ERangeError.
class TZolmDiscreteScale : public TZolmScale {
 public:
  TZolmDiscreteScale();
  ~TZolmDiscreteScale() override;
  std::string_view ClassName() const override { return "TZolmDiscreteScale"; }

  int GetCount() const override { return FValues.Count(); }
  // The base scale string, a space when it is not empty, then the value names separated by
  // ";", each followed by "(-)" when bad or else "(+)" when good.
  std::string GetScaleString() const override;
  // TZolmScale::Equal and, per value index, equal names and equal descriptions.
  bool Equal(const TZolmScale* AScale) const override;
  // TZolmScale::AssignScale, then copies of AScl's values (when discrete) are appended after
  // the values already here; thresholds are not adjusted.
  void AssignScale(const TZolmScale& AScl) override;
  // Reverses the value order and the order of preference; every value keeps its category.
  void Reverse() override;

  TZolmScaleValueList& Values() { return FValues; }
  const TZolmScaleValueList& Values() const { return FValues; }

  std::string GetNames(int Idx) const;
  void SetNames(int Idx, const std::string& AName);
  std::string GetDescriptions(int Idx) const;
  void SetDescriptions(int Idx, const std::string& ADescription);
  template <class TStrings>
  void GetNameStrings(TStrings& Str, bool Append) const {
    FValues.GetNameStrings(Str, Append);
  }
  template <class TStrings>
  void GetDescriptionStrings(TStrings& Str, bool Append) const {
    FValues.GetDescriptionStrings(Str, Append);
  }

  // Appends a value and adjusts the thresholds for an insertion at the new last index.
  void AddValue(const std::string& AName, const std::string& ADescription = {});
  // Inserts a value at Idx (0..Count; Count appends) and adjusts the thresholds.
  void InsertValue(int Idx, const std::string& AName, const std::string& ADescription = {});
  // Deletes value Idx and adjusts the thresholds.
  void DeleteValue(int Idx);
  // Moves value Idx one place down/up the index order; thresholds unchanged.
  void MoveUp(int Idx);
  void MoveDown(int Idx);

  // Ordered with more than one value: the lowest index is bad and the highest good on an
  // ascending scale (vice versa descending), thresholds halfway between indices. Otherwise no
  // bad and no good values.
  void DefaultCategory();
  int CountBads() const;
  int CountGoods() const;

  // Rebuilds FGoodBad from the thresholds ('G' wins when a value is both bad and good).
  void SetGoodBad();
  // Marks value Idx in FGoodBad, padding it with 'V' as needed.
  void SetBadMember(int Idx);
  void SetGoodMember(int Idx);
  // Whether FGoodBad marks Idx bad/good (false beyond its length).
  bool IsBadMember(int Idx) const;
  bool IsGoodMember(int Idx) const;
  int CountBadMembers() const;
  int CountGoodMembers() const;
  const std::string& GoodBad() const { return FGoodBad; }

 private:
  void AdjustAfterInsert(int A);
  void AdjustAfterDelete(int A);

  TZolmScaleValueList FValues;
  std::string FGoodBad;
};

// A list of scales (a reader's temporary scales: owning, unsorted, dupAccept).
class TZolmScaleList : public TZolmList<TZolmScale> {
 public:
  using TZolmList<TZolmScale>::TZolmList;
};

}  // namespace zolm
