/*
 * Tests of the discrete scale: its empty state, and how AddValue, InsertValue, DeleteValue,
 * MoveUp, MoveDown, SetBad, SetGood and Reverse place the bad and good thresholds BGLow and
 * BGHigh. Other tests cover the comparisons under each order, the member marks written by
 * SetGoodBad, Compatible and Equal, copying by AssignScale, index bounds and the registry of live
 * objects. Most scales come from DescribedScale, so each description differs from its name and
 * shows whether it travels with its value. Thresholds are half-integers between value indices:
 * with ascending order, values at or below BGLow are bad and those at or above BGHigh are good.
 */
#include "model/scale.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zolm {
namespace {

// The thresholds of a scale without categories (empty, one value or unordered): BGLow at the
// lowest and BGHigh at the highest float a scale allows.
constexpr double kMin = kScaleMinFloat;
constexpr double kMax = kScaleMaxFloat;

// A scale of the given values, each described as "d" and its name.
std::unique_ptr<TZolmDiscreteScale> DescribedScale(const std::vector<std::string>& Names,
                                                   TZolmOrder Order = ordAscending) {
  // The order is set before any value is added, so each AddValue places default thresholds under
  // that order. Built as ordNone the scale keeps kMin and kMax; a scale built ascending and then
  // set to ordNone keeps 0.5 and 2.5, as SetBadAndSetGoodDragTheOtherThreshold shows.
  auto S = std::make_unique<TZolmDiscreteScale>();
  S->SetOrder(Order);
  // Value "b", for example, gets the description "db".
  for (const std::string& N : Names) S->AddValue(N, "d" + N);
  return S;
}

// Names in index order, so whole orderings can be compared in one expectation.
std::vector<std::string> ValueNames(const TZolmDiscreteScale& S) {
  std::vector<std::string> Names;
  for (int v = 0; v < S.Count(); ++v) Names.push_back(S.GetNames(v));
  return Names;
}

// Passes only when Op throws EListError with exactly Message; an exception of another type is not
// caught here and escapes.
template <class F>
void ExpectListError(F Op, const std::string& Message) {
  try {
    Op();
    ADD_FAILURE() << "no error, expected " << Message;
  } catch (const EListError& E) {
    EXPECT_EQ(E.what(), Message);
  }
}

// LowFloat and HighFloat are both -0.5 here, half a step below Low and above High, so the empty
// scale spans no index.
TEST(ScaleTest, NewScaleIsEmptyAscendingIntervalWithoutCategories) {
  TZolmDiscreteScale S;
  EXPECT_EQ(S.ClassName(), "TZolmDiscreteScale");
  EXPECT_EQ(S.Order(), ordAscending);
  EXPECT_TRUE(S.IsInterval());
  EXPECT_EQ(S.Count(), 0);
  EXPECT_EQ(S.Low(), 0);
  EXPECT_EQ(S.High(), -1);
  EXPECT_NEAR(S.LowFloat(), -0.5, 1e-9);
  EXPECT_NEAR(S.HighFloat(), -0.5, 1e-9);
  EXPECT_EQ(S.BGLow(), kMin);
  EXPECT_EQ(S.BGHigh(), kMax);
  // The order sign and its space come before the value list even when the list is empty; without
  // an order both vanish.
  EXPECT_EQ(S.ScaleString(), "+ ");
  S.SetOrder(ordNone);
  EXPECT_EQ(S.ScaleString(), "");
}

// Building by AddValue alone and the resulting categories and scale string.
TEST(ScaleTest, AddValueSetsDefaultCategories) {
  // Default thresholds for n ordered values are 0.5 and n - 1.5, except that two values give 0.5
  // for both. Five values give 0.5 and 3.5, so a is bad and e is good. Descending order keeps the
  // thresholds but flips the marks: the first value is (+).
  const struct {
    std::vector<std::string> Names;
    TZolmOrder Order;
    double BGLow, BGHigh;
    std::string ScaleString;
  } Cases[] = {
      {{"a"}, ordAscending, kMin, kMax, "+ a"},
      {{"a", "b"}, ordAscending, 0.5, 0.5, "+ a(-);b(+)"},
      {{"a", "b", "c"}, ordAscending, 0.5, 1.5, "+ a(-);b;c(+)"},
      {{"a", "b", "c", "d", "e"}, ordAscending, 0.5, 3.5, "+ a(-);b;c;d;e(+)"},
      {{"a", "b", "c"}, ordDescending, 0.5, 1.5, "- a(+);b;c(-)"},
      {{"a", "b", "c"}, ordNone, kMin, kMax, "a;b;c"},
  };
  for (const auto& C : Cases) {
    auto S = DescribedScale(C.Names, C.Order);
    EXPECT_EQ(S->BGLow(), C.BGLow) << C.ScaleString;
    EXPECT_EQ(S->BGHigh(), C.BGHigh) << C.ScaleString;
    EXPECT_EQ(S->ScaleString(), C.ScaleString);
    // An ordered scale of two or more values has exactly one bad and one good value; one value or
    // no order gives none.
    const bool Ordered = C.Order != ordNone && C.Names.size() > 1;
    EXPECT_EQ(S->CountBads(), Ordered ? 1 : 0) << C.ScaleString;
    EXPECT_EQ(S->CountGoods(), Ordered ? 1 : 0) << C.ScaleString;
  }
}

// The name comes first, then the order sign, then the unit in brackets, then a space and the
// values.
TEST(ScaleTest, ScaleStringWithNameAndUnit) {
  auto S = DescribedScale({"cheap", "dear"}, ordDescending);
  S->SetName("Price");
  S->SetScaleUnit("EUR");
  EXPECT_EQ(S->ScaleString(), "Price-[EUR] cheap(+);dear(-)");
  S->SetOrder(ordNone);
  EXPECT_EQ(S->ScaleString(), "Price[EUR] cheap;dear");
}

// Threshold adjustment after inserting or deleting a value. Start: the scale built by AddValue
// (default categories) with Count values.
TEST(ScaleTest, InsertAndDeleteMoveTheThresholds) {
  enum Op { Insert, Delete };
  // Start of each case: default thresholds, 0.5 and 2.5 for four values. An insert at or below a
  // threshold moves that threshold up by one. Inserting at 0 moves both, giving 1.5 and 3.5.
  // Inserting at 3 moves neither, so the new value at 3 and the old good value, now at 4, are both
  // good. A delete below a threshold moves it down by one: deleting 0 of three values leaves -0.5,
  // so no value is bad.
  const struct {
    int Count;
    TZolmOrder Order;
    Op What;
    int Idx;
    double BGLow, BGHigh;
  } Cases[] = {
      {4, ordAscending, Insert, 0, 1.5, 3.5},  // new value 0 and old value 0 are bad
      {4, ordAscending, Insert, 1, 0.5, 3.5},  // between the bad value and the rest
      {4, ordAscending, Insert, 3, 0.5, 2.5},  // next to the good value: good too
      {4, ordAscending, Insert, 4, 0.5, 3.5},  // appended: the new last value is good
      {2, ordAscending, Insert, 1, 0.5, 0.5},  // the middle one of three is good
      {1, ordAscending, Insert, 0, 0.5, 0.5},  // two values: defaults
      {4, ordDescending, Insert, 0, 1.5, 3.5},
      {3, ordNone, Insert, 1, kMin, kMax},
      {3, ordAscending, Delete, 2, 0.5, 0.5},   // last of three
      {3, ordAscending, Delete, 0, -0.5, 0.5},  // the only bad value goes
      {5, ordAscending, Delete, 0, -0.5, 2.5},
      {5, ordAscending, Delete, 2, 0.5, 2.5},
      {5, ordAscending, Delete, 4, 0.5, 2.5},
      {2, ordAscending, Delete, 0, kMin, kMax},  // one value left
      {4, ordDescending, Delete, 1, 0.5, 1.5},
  };
  // Values are named v0, v1, ..., so only the index of "new" is checked, not the other names.
  for (const auto& C : Cases) {
    std::vector<std::string> Names;
    for (int i = 0; i < C.Count; ++i) Names.push_back("v" + std::to_string(i));
    auto S = DescribedScale(Names, C.Order);
    if (C.What == Insert) {
      // An empty description; the thresholds under test depend only on where the value goes.
      S->InsertValue(C.Idx, "new", "");
      EXPECT_EQ(S->GetNames(C.Idx), "new");
      EXPECT_EQ(S->Count(), C.Count + 1);
    } else {
      S->DeleteValue(C.Idx);
      EXPECT_EQ(S->Count(), C.Count - 1);
    }
    EXPECT_EQ(S->BGLow(), C.BGLow)
        << (C.What == Insert ? "insert " : "delete ") << C.Idx << " of " << C.Count;
    EXPECT_EQ(S->BGHigh(), C.BGHigh)
        << (C.What == Insert ? "insert " : "delete ") << C.Idx << " of " << C.Count;
    // Whatever the edit, the bad threshold never passes the good one.
    EXPECT_LE(S->BGLow(), S->BGHigh());
  }
}

// Both thresholds move up by one, so a stays bad and d stays good; z, inserted in the bad region,
// is bad too.
TEST(ScaleTest, InsertAtFrontKeepsCategoriesOfTheOldValues) {
  auto S = DescribedScale({"a", "b", "c", "d"});
  S->InsertValue(0, "z", "");
  EXPECT_EQ(ValueNames(*S), (std::vector<std::string>{"z", "a", "b", "c", "d"}));
  EXPECT_EQ(S->ScaleString(), "+ z(-);a(-);b;c;d(+)");
}

// Every failing call names the offending index. MoveUp(0) reports -1 and MoveDown(2) reports 3,
// the neighbour it would swap with. InsertValue accepts Count, an append, but not Count + 1.
TEST(ScaleTest, BadIndicesRaiseListErrorsAndChangeNothing) {
  auto S = DescribedScale({"a", "b", "c"});
  // Checked once after all the failed calls: no failure may leave a partial change.
  auto Unchanged = [&] {
    EXPECT_EQ(ValueNames(*S), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(S->BGLow(), 0.5);
    EXPECT_EQ(S->BGHigh(), 1.5);
  };
  ExpectListError([&] { S->GetNames(3); }, "List index out of bounds (3)");
  ExpectListError([&] { S->SetNames(-1, "x"); }, "List index out of bounds (-1)");
  ExpectListError([&] { S->GetDescriptions(5); }, "List index out of bounds (5)");
  ExpectListError([&] { S->SetDescriptions(3, "x"); }, "List index out of bounds (3)");
  ExpectListError([&] { S->InsertValue(4, "x"); }, "List index out of bounds (4)");
  ExpectListError([&] { S->InsertValue(-1, "x"); }, "List index out of bounds (-1)");
  ExpectListError([&] { S->DeleteValue(3); }, "List index out of bounds (3)");
  ExpectListError([&] { S->DeleteValue(-1); }, "List index out of bounds (-1)");
  ExpectListError([&] { S->MoveUp(0); }, "List index out of bounds (-1)");
  ExpectListError([&] { S->MoveDown(2); }, "List index out of bounds (3)");
  Unchanged();
}

// MoveUp swaps a value with the one below its index, MoveDown with the one above. Descriptions
// move with the values, but the thresholds stay by index, so c, now at index 0, is the bad value.
TEST(ScaleTest, MoveUpAndDownKeepThresholds) {
  auto S = DescribedScale({"a", "b", "c"});
  S->MoveUp(2);
  EXPECT_EQ(ValueNames(*S), (std::vector<std::string>{"a", "c", "b"}));
  S->MoveDown(0);
  EXPECT_EQ(ValueNames(*S), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(S->GetDescriptions(0), "dc");
  EXPECT_EQ(S->BGLow(), 0.5);
  EXPECT_EQ(S->BGHigh(), 1.5);
}

// IsBetter/IsWorse and their Eq forms in both overloads, under each order.
TEST(ScaleTest, ComparisonsFollowTheOrder) {
  // Strict IsBetter and IsWorse take no tolerance, while the Eq forms treat values closer than
  // about 1e-12 as equal. So 2 against 2 + 1e-13 is both worse and better-or-equal under ascending
  // order, and 1e-11 is too far apart to be equal. Without an order every comparison is false,
  // even between equal values.
  const struct {
    TZolmOrder Order;
    double A, B;
    bool Better, Worse, BetterEq, WorseEq;
  } Cases[] = {
      {ordAscending, 3, 2, true, false, true, false},
      {ordAscending, 2, 3, false, true, false, true},
      {ordAscending, 2, 2, false, false, true, true},
      {ordAscending, 2, 2 + 1e-13, false, true, true, true},  // equal within the tolerance
      {ordAscending, 2, 2 + 1e-11, false, true, false, true},
      {ordDescending, 3, 2, false, true, false, true},
      {ordDescending, 2, 3, true, false, true, false},
      {ordDescending, 2, 2 + 1e-13, true, false, true, true},
      {ordNone, 3, 2, false, false, false, false},
      {ordNone, 2, 2, false, false, false, false},
  };
  for (const auto& C : Cases) {
    auto S = DescribedScale({"a", "b", "c", "d"}, C.Order);
    SCOPED_TRACE(testing::Message() << "order " << C.Order << ": " << C.A << " vs " << C.B);
    EXPECT_EQ(S->IsBetter(C.A, C.B), C.Better);
    EXPECT_EQ(S->IsWorse(C.A, C.B), C.Worse);
    EXPECT_EQ(S->IsBetterEq(C.A, C.B), C.BetterEq);
    EXPECT_EQ(S->IsWorseEq(C.A, C.B), C.WorseEq);
    // The int overloads are checked only when both numbers are whole: the cast truncates 2 + 1e-13
    // to 2, which would compare as equal.
    const int IA = static_cast<int>(C.A);
    const int IB = static_cast<int>(C.B);
    if (IA == C.A && IB == C.B) {
      EXPECT_EQ(S->IsBetter(IA, IB), C.Better);
      EXPECT_EQ(S->IsWorse(IA, IB), C.Worse);
      EXPECT_EQ(S->IsBetterEq(IA, IB), C.BetterEq);
      EXPECT_EQ(S->IsWorseEq(IA, IB), C.WorseEq);
    }
  }
}

// Bad() and Good() give the threshold on the bad and the good side: BGLow and BGHigh when
// ascending, swapped when descending. Without an order they lie 1e-12 outside the indices 0 to 3,
// so no value is bad or good.
TEST(ScaleTest, BadAndGoodUnderEachOrder) {
  auto S = DescribedScale({"a", "b", "c", "d"});
  EXPECT_EQ(S->Bad(), 0.5);
  EXPECT_EQ(S->Good(), 2.5);
  S->SetOrder(ordDescending);
  EXPECT_EQ(S->Bad(), 2.5);
  EXPECT_EQ(S->Good(), 0.5);
  EXPECT_TRUE(S->IsBad(3));
  EXPECT_TRUE(S->IsGood(0));
  S->SetOrder(ordNone);
  EXPECT_DOUBLE_EQ(S->Bad(), -1e-12);
  EXPECT_DOUBLE_EQ(S->Good(), 3 + 1e-12);
  for (int v = 0; v < 4; ++v) {
    EXPECT_FALSE(S->IsBad(v));
    EXPECT_FALSE(S->IsGood(v));
  }
}

// Each setter moves the threshold of its side, and the other threshold follows when it would be
// crossed. Ascending SetBad(3) sets BGLow to 3, above 2.5, so BGHigh becomes 3 too. Descending,
// the bad side is BGHigh: SetBad(0) sets it to 0 and drags BGLow down to 0. Without an order the
// setters act as under ascending order.
TEST(ScaleTest, SetBadAndSetGoodDragTheOtherThreshold) {
  const struct {
    TZolmOrder Order;
    bool Good;  // SetGood, else SetBad
    double Value;
    double BGLow, BGHigh;
  } Cases[] = {
      // Start: thresholds 0.5 and 2.5.
      {ordAscending, false, 1, 1, 2.5}, {ordAscending, false, 3, 3, 3},
      {ordAscending, true, 0, 0, 0},    {ordAscending, true, 2, 0.5, 2},
      {ordDescending, false, 0, 0, 0},  {ordDescending, false, 2, 0.5, 2},
      {ordDescending, true, 3, 3, 3},   {ordNone, false, 3, 3, 3},
      {ordNone, true, 0, 0, 0},
  };
  for (const auto& C : Cases) {
    auto S = DescribedScale({"a", "b", "c", "d"});
    S->SetOrder(C.Order);
    if (C.Good) {
      S->SetGood(C.Value);
    } else {
      S->SetBad(C.Value);
    }
    EXPECT_EQ(S->BGLow(), C.BGLow) << C.Order << (C.Good ? " good " : " bad ") << C.Value;
    EXPECT_EQ(S->BGHigh(), C.BGHigh) << C.Order << (C.Good ? " good " : " bad ") << C.Value;
  }
}

TEST(ScaleTest, ValueBothBadAndGoodShowsBadButCountsAsGoodMember) {
  // Index 3 lies on both thresholds. The scale string marks it bad, while the mark string from
  // SetGoodBad, one letter per index, gives it G. CountBads and CountGoods follow the thresholds
  // (4 and 1); the member counts follow the marks (3 and 1).
  auto S = DescribedScale({"a", "b", "c", "d"});  // 0.5, 2.5
  S->SetGood(2);
  S->SetBad(3);  // FBGHigh follows to 3
  EXPECT_EQ(S->BGLow(), 3);
  EXPECT_EQ(S->BGHigh(), 3);
  EXPECT_TRUE(S->IsBad(3));
  EXPECT_TRUE(S->IsGood(3));
  EXPECT_EQ(S->ScaleString(), "+ a(-);b(-);c(-);d(-)");
  S->SetGoodBad();
  EXPECT_EQ(S->GoodBad(), "BBBG");
  EXPECT_EQ(S->CountBads(), 4);
  EXPECT_EQ(S->CountGoods(), 1);
  EXPECT_EQ(S->CountBadMembers(), 3);
  EXPECT_EQ(S->CountGoodMembers(), 1);
}

TEST(ScaleTest, MemberMarksPadAndCheckTheirIndex) {
  // Marks are B for bad, G for good and V for neither. SetBadMember(5) pads the string with V up
  // to index 5. A query past its end reads false, and a negative index throws ERangeError rather
  // than EListError.
  auto S = DescribedScale({"a", "b", "c"});
  S->SetGoodBad();
  EXPECT_EQ(S->GoodBad(), "BVG");
  S->SetBadMember(5);
  EXPECT_EQ(S->GoodBad(), "BVGVVB");
  S->SetGoodMember(1);
  EXPECT_EQ(S->GoodBad(), "BGGVVB");
  EXPECT_TRUE(S->IsBadMember(5));
  EXPECT_FALSE(S->IsBadMember(6));
  EXPECT_FALSE(S->IsGoodMember(100));
  // Only value indices of the scale are counted.
  EXPECT_EQ(S->CountBadMembers(), 1);
  EXPECT_EQ(S->CountGoodMembers(), 2);
  EXPECT_THROW(S->SetBadMember(-1), ERangeError);
  EXPECT_THROW(S->SetGoodMember(-1), ERangeError);
  EXPECT_THROW(S->IsBadMember(-1), ERangeError);
  EXPECT_THROW(S->IsGoodMember(-1), ERangeError);
}

TEST(ScaleTest, ReverseKeepsEachValueCategory) {
  // Reverse turns both the values and the order around, so a stays bad and d stays good, now at
  // the other end. A second Reverse restores the start.
  auto S = DescribedScale({"a", "b", "c", "d"});
  S->Reverse();
  EXPECT_EQ(S->Order(), ordDescending);
  EXPECT_EQ(ValueNames(*S), (std::vector<std::string>{"d", "c", "b", "a"}));
  EXPECT_EQ(S->GetDescriptions(0), "dd");
  EXPECT_EQ(S->ScaleString(), "- d(+);c;b;a(-)");

  S->Reverse();
  EXPECT_EQ(S->Order(), ordAscending);
  EXPECT_EQ(ValueNames(*S), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(S->ScaleString(), "+ a(-);b;c;d(+)");
}

TEST(ScaleTest, ReverseWithWiderRegionsAndOddCount) {
  // Bad threshold 1 and good threshold 4 give two bad values and one good one; after Reverse, e at
  // index 0 is good and b and a at the end are bad.
  auto S = DescribedScale({"a", "b", "c", "d", "e"});
  S->SetBad(1);   // a, b bad
  S->SetGood(4);  // e good
  S->Reverse();
  EXPECT_EQ(S->ScaleString(), "- e(+);d;c;b(-);a(-)");
  EXPECT_EQ(S->CountBads(), 2);
  EXPECT_EQ(S->CountGoods(), 1);
}

TEST(ScaleTest, ReverseUnorderedOnlyReversesValues) {
  // Without an order there are no categories to keep; only the list is turned around.
  auto S = DescribedScale({"a", "b", "c"}, ordNone);
  S->Reverse();
  EXPECT_EQ(S->Order(), ordNone);
  EXPECT_EQ(S->ScaleString(), "c;b;a");
}

TEST(ScaleTest, CompatibleAndEqual) {
  // Compatible needs the same count and order; Equal also needs the same names, descriptions, unit
  // and thresholds within the tolerance. The scale's own name and interval flag count for neither.
  // Equal is checked in both directions, and a null scale is neither.
  auto Base = DescribedScale({"a", "b", "c"});
  struct Case {
    const char* What;
    std::unique_ptr<TZolmDiscreteScale> Other;
    bool Compatible, Equal;
  };
  std::vector<Case> Cases;
  Cases.push_back({"same", DescribedScale({"a", "b", "c"}), true, true});
  Cases.push_back({"other names", DescribedScale({"x", "y", "z"}), true, false});
  Cases.push_back({"other count", DescribedScale({"a", "b"}), false, false});
  Cases.push_back({"other order", DescribedScale({"a", "b", "c"}, ordDescending), false, false});
  {
    auto S = DescribedScale({"a", "b", "c"});
    S->SetDescriptions(1, "other");
    Cases.push_back({"other description", std::move(S), true, false});
  }
  {
    auto S = DescribedScale({"a", "b", "c"});
    S->SetScaleUnit("kg");
    Cases.push_back({"other unit", std::move(S), true, false});
  }
  {
    auto S = DescribedScale({"a", "b", "c"});
    S->SetBad(0.5 + 1e-13);
    Cases.push_back({"threshold within tolerance", std::move(S), true, true});
  }
  {
    auto S = DescribedScale({"a", "b", "c"});
    S->SetGood(2);
    Cases.push_back({"other threshold", std::move(S), true, false});
  }
  {
    auto S = DescribedScale({"a", "b", "c"});
    S->SetName("other name");
    S->SetIsInterval(false);
    Cases.push_back({"name and interval flag", std::move(S), true, true});
  }
  for (const Case& C : Cases) {
    EXPECT_EQ(Base->Compatible(C.Other.get()), C.Compatible) << C.What;
    EXPECT_EQ(Base->Equal(C.Other.get()), C.Equal) << C.What;
    EXPECT_EQ(C.Other->Equal(Base.get()), C.Equal) << C.What;
  }
  EXPECT_FALSE(Base->Compatible(nullptr));
  EXPECT_FALSE(Base->Equal(nullptr));
}

TEST(ScaleTest, AssignScaleCopiesSettingsAndAppendsValues) {
  // AssignScale copies the order, unit, interval flag and both thresholds. It keeps the target's
  // name and appends copies of the source values after the target's own, so x lands at index 3.
  auto Source = DescribedScale({"x", "y"}, ordDescending);
  Source->SetName("source");
  Source->SetScaleUnit("m");
  Source->SetIsInterval(false);
  Source->SetBad(1);

  auto Target = DescribedScale({"a", "b", "c"});
  Target->SetName("target");
  Target->AssignScale(*Source);
  EXPECT_EQ(Target->Name(), "target");
  EXPECT_EQ(Target->Order(), ordDescending);
  EXPECT_EQ(Target->ScaleUnit(), "m");
  EXPECT_FALSE(Target->IsInterval());
  EXPECT_EQ(Target->BGLow(), Source->BGLow());
  EXPECT_EQ(Target->BGHigh(), Source->BGHigh());
  EXPECT_EQ(ValueNames(*Target), (std::vector<std::string>{"a", "b", "c", "x", "y"}));
  EXPECT_EQ(Target->GetDescriptions(4), "dy");
  // Copies, not shared objects.
  EXPECT_NE(Target->Values().GetObjects(3), Source->Values().GetObjects(0));

  // An empty target becomes equal to its source.
  auto Empty = std::make_unique<TZolmDiscreteScale>();
  Empty->AssignScale(*Source);
  EXPECT_TRUE(Empty->Equal(Source.get()));

  // Assigning a scale to itself appends its own values a second time.
  Source->AssignScale(*Source);
  EXPECT_EQ(ValueNames(*Source), (std::vector<std::string>{"x", "y", "x", "y"}));
}

TEST(ScaleTest, BoundsOfValueIndices) {
  // The int form accepts indices 0 to Count - 1. The float form accepts half a step past the first
  // index, so -0.49 and 2.49 are in and 2.5 is out. IntoBounds clamps to the same range in either
  // form and leaves values inside it unchanged.
  auto S = DescribedScale({"a", "b", "c"});
  EXPECT_TRUE(S->InBounds(0));
  EXPECT_TRUE(S->InBounds(2));
  EXPECT_FALSE(S->InBounds(3));
  EXPECT_FALSE(S->InBounds(-1));
  EXPECT_TRUE(S->InBounds(-0.49));
  EXPECT_TRUE(S->InBounds(2.49));
  EXPECT_FALSE(S->InBounds(2.5));
  EXPECT_EQ(S->IntoBounds(7), 2);
  EXPECT_EQ(S->IntoBounds(-7), 0);
  EXPECT_EQ(S->IntoBounds(1), 1);
  EXPECT_EQ(S->IntoBounds(9.0), S->HighFloat());
  EXPECT_EQ(S->IntoBounds(-9.0), S->LowFloat());
  EXPECT_EQ(S->IntoBounds(1.25), 1.25);
}

TEST(ScaleTest, ValuesAreOwnedByTheScale) {
  // Counted against Before, so objects that other code keeps alive do not matter. The scale and
  // each of its values are registered: three values make four objects. DeleteValue frees its
  // value, and destroying the scale frees the rest.
  const int Before = ZolmObjects().Count();
  {
    auto S = DescribedScale({"a", "b", "c"});
    EXPECT_EQ(ZolmObjects().Count(), Before + 4);
    S->DeleteValue(1);
    EXPECT_EQ(ZolmObjects().Count(), Before + 3);
  }
  EXPECT_EQ(ZolmObjects().Count(), Before);
}

TEST(ScaleTest, NameStringsPairTheValues) {
  // Each string is paired with its value object itself, the pointer that Values() holds. With true
  // the descriptions are appended after the two names, so "da" lands at index 2.
  auto S = DescribedScale({"a", "b"});
  TStrList<TZolmScaleValue> Str;
  S->GetNameStrings(Str, false);
  ASSERT_EQ(Str.Count(), 2);
  EXPECT_EQ(Str[1], "b");
  EXPECT_EQ(Str.Objects(1), S->Values().GetObjects(1));
  S->GetDescriptionStrings(Str, true);
  ASSERT_EQ(Str.Count(), 4);
  EXPECT_EQ(Str[2], "da");
}

TEST(ScaleTest, TwoHundredFiftySixValues) {
  // The default thresholds follow the n - 1.5 rule: 254.5. After Reverse, v255 at index 0 is the
  // one good value and v0 at index 255 the one bad value.
  auto S = std::make_unique<TZolmDiscreteScale>();
  for (int v = 0; v < 256; ++v) S->AddValue("v" + std::to_string(v));
  EXPECT_EQ(S->Count(), 256);
  EXPECT_EQ(S->BGLow(), 0.5);
  EXPECT_EQ(S->BGHigh(), 254.5);
  S->Reverse();
  EXPECT_EQ(S->GetNames(0), "v255");
  EXPECT_TRUE(S->IsGood(0));
  EXPECT_TRUE(S->IsBad(255));
  EXPECT_EQ(S->CountBads(), 1);
}

}  // namespace
}  // namespace zolm
