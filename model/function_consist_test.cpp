/*
 * Tests the rule comparisons, consistency checks, derived values, actual orders, influence,
 * symmetry and status letters of decision functions. The early tests build small tables through
 * test::TAggregate (own scale size, own order, input sizes and orders) and check hand-traced
 * results. A randomized test then checks every grid analysis against the literal pairwise forms
 * defined below, which are built only on the single-pair operations CompareRule, CompareArgValue,
 * CompareRuleValue and RuleIsConsistent. Because the two sides share no code beyond these pair
 * operations, a wrong stride or direction in a grid sweep shows up as a disagreement.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/lists.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/scale.h"
#include "model/test_support.h"

namespace zolm {
namespace {

using TAso = TZolmFunction::TActualScaleOrder;

class FunctionConsistTest : public test::ZolmLeakCheck {};

// Exposes the cached analysis states, which only the weight update sets.
class StatusFunction : public TZolmFunction {
 public:
  // FunctStatus shows the O/o and W/w letters only when these states are zero or more, so -1 hides
  // a letter.
  void SetStates(int Cst, int KN) {
    FCstState = Cst;
    FKNState = KN;
  }
};

using Input = test::TInputShape;
using test::TAggregate;

void Enter(TZolmFunction& F, int Rule, int Low, int High) {
  F.SetRule(Rule, TRuleValue{Low, High, true});
}

// "lo..hi" of every rule, "+" when entered.
std::string Values(const TZolmFunction& F) {
  // Rules appear in table order, separated by spaces, for example "0..2+ 0..1". The same string
  // serves as the expected value and as the failure message.
  std::string Text;
  for (int r = 0; r < F.Count(); ++r) {
    if (r > 0) Text += ' ';
    Text += std::to_string(F.GetRuleValLow(r)) + ".." + std::to_string(F.GetRuleValHigh(r)) +
            (F.GetRuleEntered(r) ? "+" : "");
  }
  return Text;
}

// ---- Literal pairwise forms of the analyses, built on the single-pair operations ----

int RefCountInconsistent(const TZolmFunction& F) {
  // An unordered own scale gives 0, as InconsistentRules does. Otherwise every entered rule is
  // tested against all rules, which is quadratic.
  if (F.Attribute()->Scale()->Order() == ordNone) return 0;
  int N = 0;
  for (int i = 0; i < F.Count(); ++i) N += F.GetRuleEntered(i) && !F.RuleIsConsistent(i);
  return N;
}

// Works on a copy, so F still holds its old values for UpdateValues. Only entered rules bound an
// open rule: the maximum Low of those strictly below it and the minimum High of those strictly
// above it. Open rules therefore never depend on each other, and the filling order does not
// matter.
std::vector<TRuleValue> RefUpdateValues(const TZolmFunction& F) {
  std::vector<TRuleValue> Out = F.Rules();
  const TZolmOrder Own = F.Attribute()->Scale()->Order();
  const int Top = F.Attribute()->Scale()->Count() - 1;
  auto ClearAll = [&] {
    for (TRuleValue& R : Out) {
      // A cleared rule spans the whole own scale and stays open, the same as ClearValue (see the
      // 0..3 expected below on a 4-value scale).
      if (!R.Entered) R = TRuleValue{0, Top, false};
    }
  };
  if (Own == ordNone) {
    ClearAll();
    return Out;
  }
  for (int r = 0; r < F.Count(); ++r) {
    if (F.GetRuleEntered(r)) continue;
    int Lo = 0, Hi = Top;
    for (int e = 0; e < F.Count(); ++e) {
      if (!F.GetRuleEntered(e)) continue;
      const TRuleCompare C = F.CompareRule(e, r);
      if (C == crLT) Lo = std::max(Lo, F.GetRuleValLow(e));
      if (C == crGT) Hi = std::min(Hi, F.GetRuleValHigh(e));
    }
    // With a descending own scale, worse arguments give the upper end, so the bounds swap. For
    // example, entered 00 = 2..2 and 11 = 0..0: for rule 01, Lo = 2 and Hi = 0, which swap to
    // 0..2.
    if (Own == ordDescending) std::swap(Lo, Hi);
    // One contradiction resets every open rule, including those already filled in Out, just as
    // UpdateValues does.
    if (Lo > Hi) {
      ClearAll();
      return Out;
    }
    Out[r].Low = Lo;
    Out[r].High = Hi;
  }
  return Out;
}

// Compares every pair of entered rules that differ only in argument a. A rising pair gives
// ascending and a falling pair gives descending, and meeting both gives asoNone. With no such
// pair, for example no entered rules, the result stays asoConstant.
TAso RefArgActualOrder(const TZolmFunction& F, int a) {
  TAso Result = TZolmFunction::asoConstant;
  for (int r1 = 0; r1 < F.Count(); ++r1) {
    for (int r2 = 0; r2 < F.Count(); ++r2) {
      if (!F.GetRuleEntered(r1) || !F.GetRuleEntered(r2)) continue;
      // CompareArgValue gives crNE unless all other arguments agree. Keeping crGT alone takes each
      // pair once, with r2 on the higher value.
      if (F.CompareArgValue(a, r2, r1) != crGT) continue;
      switch (F.CompareRuleValue(r2, r1)) {
        case crGT:
          if (Result == TZolmFunction::asoDescending) return TZolmFunction::asoNone;
          Result = TZolmFunction::asoAscending;
          break;
        case crLT:
          if (Result == TZolmFunction::asoAscending) return TZolmFunction::asoNone;
          Result = TZolmFunction::asoDescending;
          break;
        case crNE:
          return TZolmFunction::asoNone;
        case crEQ:
          break;
      }
    }
  }
  return Result;
}

// Each argument's direction is its actual order, not its scale's preference, so "below" becomes
// the numeric product order after negating descending arguments.
bool RefIsActuallyMonotone(const TZolmFunction& F) {
  std::vector<int> Sign(F.ArgCount());
  for (int a = 0; a < F.ArgCount(); ++a) {
    const TAso O = RefArgActualOrder(F, a);
    if (O == TZolmFunction::asoNone) return false;
    Sign[a] = O == TZolmFunction::asoDescending ? -1 : 1;
  }
  // Both orders of each pair are visited, so the two checks at the end are mirror images.
  for (int p = 0; p < F.Count(); ++p) {
    for (int q = 0; q < F.Count(); ++q) {
      if (p == q || !F.GetRuleEntered(p) || !F.GetRuleEntered(q)) continue;
      bool Less = false, Greater = false;
      for (int a = 0; a < F.ArgCount(); ++a) {
        // With Sign -1, value 2 becomes -2 and so lies below value 0.
        const int x = Sign[a] * F.GetArgVal(a, p), y = Sign[a] * F.GetArgVal(a, q);
        Less |= x < y;
        Greater |= x > y;
      }
      const TRuleCompare V = F.CompareRuleValue(p, q);
      if (Less && !Greater && (V == crGT || V == crNE)) return false;
      if (Greater && !Less && (V == crLT || V == crNE)) return false;
    }
  }
  return true;
}

// Entered and open rules alike are compared, matching ArgAffects, which reads every rule of a
// line.
bool RefArgAffects(const TZolmFunction& F, int a) {
  for (int r1 = 0; r1 < F.Count(); ++r1) {
    for (int r2 = 0; r2 < F.Count(); ++r2) {
      const TRuleCompare C = F.CompareArgValue(a, r1, r2);
      if ((C == crLT || C == crGT) && F.CompareRuleValue(r1, r2) != crEQ) return true;
    }
  }
  return false;
}

// For v1 >= v2 no pair passes the crGT test, so the result is true, as with the early return in
// ArgValuePairEqual.
bool RefArgValuePairEqual(const TZolmFunction& F, int a, int v1, int v2) {
  for (int r1 = 0; r1 < F.Count(); ++r1) {
    for (int r2 = 0; r2 < F.Count(); ++r2) {
      if (F.GetArgVal(a, r1) == v1 && F.GetArgVal(a, r2) == v2 &&
          F.CompareArgValue(a, r2, r1) == crGT && F.CompareRuleValue(r2, r1) != crEQ) {
        return false;
      }
    }
  }
  return true;
}

// l must be k with the values of i and j exchanged and all other arguments equal. When i equals j,
// l would need k's values everywhere, so no pair qualifies and the result is true.
bool RefArgIsSymmetricWith(const TZolmFunction& F, int i, int j) {
  if (F.Attribute()->GetInputs(i)->Scale()->Count() !=
      F.Attribute()->GetInputs(j)->Scale()->Count()) {
    return false;
  }
  for (int k = 0; k < F.Count(); ++k) {
    for (int l = k + 1; l < F.Count(); ++l) {
      bool Swapped =
          F.GetArgVal(i, k) == F.GetArgVal(j, l) && F.GetArgVal(j, k) == F.GetArgVal(i, l);
      for (int b = 0; b < F.ArgCount() && Swapped; ++b) {
        if (b != i && b != j) Swapped = F.GetArgVal(b, k) == F.GetArgVal(b, l);
      }
      if (Swapped && F.CompareRuleValue(k, l) != crEQ) return false;
    }
  }
  return true;
}

// ---- Pair operations ----

TEST_F(FunctionConsistTest, CompareRuleFollowsArgumentOrders) {
  // Inputs: ascending 3, descending 3, unordered 2.
  TAggregate M(3, ordAscending, {{3, ordAscending}, {3, ordDescending}, {2, ordNone}});
  TZolmFunction& F = *M.F;
  // Index with the last argument varying fastest, the table order unless SortRules(true) is
  // called. For example, (1, 2, 0) gives (3 + 2) * 2 = 10.
  auto Rule = [](int x, int y, int z) { return (x * 3 + y) * 2 + z; };
  struct Case {
    int I[3], J[3];
    TRuleCompare Expected;
  } Cases[] = {
      {{1, 1, 0}, {1, 1, 0}, crEQ},
      {{0, 1, 0}, {2, 1, 0}, crLT},  // worse on the ascending input
      {{2, 1, 0}, {0, 1, 0}, crGT},
      {{1, 2, 0}, {1, 0, 0}, crLT},  // higher index is worse on the descending input
      {{0, 2, 0}, {1, 0, 0}, crLT},  // worse on both
      {{0, 0, 0}, {1, 1, 0}, crNE},  // worse on one, better on the other
      {{1, 1, 0}, {1, 1, 1}, crNE},  // differs on the unordered input
      {{0, 1, 0}, {2, 1, 1}, crNE},
  };
  for (const Case& C : Cases) {
    const int i = Rule(C.I[0], C.I[1], C.I[2]), j = Rule(C.J[0], C.J[1], C.J[2]);
    EXPECT_EQ(F.CompareRule(i, j), C.Expected) << i << " vs " << j;
  }
}

TEST_F(FunctionConsistTest, CompareArgValueAndRuleValue) {
  TAggregate M(3, ordAscending, {{2}, {3, ordNone}});
  TZolmFunction& F = *M.F;
  // Rules are (x, y) -> 3x + y; the argument order does not matter here.
  EXPECT_EQ(F.CompareArgValue(1, 2, 0), crGT);
  EXPECT_EQ(F.CompareArgValue(1, 0, 2), crLT);
  EXPECT_EQ(F.CompareArgValue(1, 4, 4), crEQ);
  EXPECT_EQ(F.CompareArgValue(0, 4, 1), crGT);
  EXPECT_EQ(F.CompareArgValue(1, 4, 0), crNE);  // argument 0 differs too

  struct Case {
    int L1, H1, L2, H2;
    TRuleCompare Expected;
  } Cases[] = {{0, 2, 1, 1, crNE}, {1, 2, 0, 2, crGT}, {0, 1, 0, 2, crLT}, {1, 1, 1, 1, crEQ}};
  for (const Case& C : Cases) {
    Enter(F, 0, C.L1, C.H1);
    Enter(F, 1, C.L2, C.H2);
    EXPECT_EQ(F.CompareRuleValue(0, 1), C.Expected) << C.L1 << C.H1 << C.L2 << C.H2;
  }
}

TEST_F(FunctionConsistTest, IndexErrors) {
  TAggregate M(3, ordAscending, {{2}, {2}});
  TZolmFunction& F = *M.F;
  // Only rules 0 to 3 exist. CompareRule reads both rules first, so a bad index fails as a list
  // error before any argument is read.
  EXPECT_THROW(F.CompareRule(0, 4), EListError);
  EXPECT_THROW(F.CompareRuleValue(-1, 0), EListError);
  EXPECT_THROW(F.CompareArgValue(2, 0, 1), ERangeError);
  EXPECT_THROW(F.ArgActualOrder(-1), ERangeError);
  EXPECT_THROW(F.ArgAffects(2), ERangeError);
  EXPECT_THROW(F.ArgIsSymmetricWith(0, 2), ERangeError);
  EXPECT_THROW(F.ArgSymmetricity(5), ERangeError);
  // The consistency tests accept any rule index.
  Enter(F, 0, 2, 2);
  Enter(F, 3, 0, 0);
  // Out-of-range indices return true instead of throwing.
  EXPECT_TRUE(F.RuleIsConsistentWith(0, 4));
  EXPECT_TRUE(F.RuleIsConsistentWith(-1, 0));
  EXPECT_TRUE(F.RuleIsConsistent(99));
  EXPECT_FALSE(F.RuleIsConsistent(0));
}

// ---- Consistency and derived values ----

// Two ascending inputs of 2 values, own scale of 3 values; rules 00, 01, 10, 11.
TEST_F(FunctionConsistTest, ConsistencyAndUpdateOnTwoByTwo) {
  struct Case {
    const char* Name;
    TZolmOrder Own;
    TZolmOrder In1;
    std::vector<std::vector<int>> Entered;  // rule, low, high
    bool Consistent;
    int Inconsistent;
    std::string Updated;
  } Cases[] = {
      {"bounded both ways",
       ordAscending,
       ordAscending,
       {{0, 1, 1}, {3, 1, 1}},
       true,
       0,
       "1..1+ 1..1 1..1 1..1+"},
      {"wide bounds",
       ordAscending,
       ordAscending,
       {{0, 0, 0}, {3, 2, 2}},
       true,
       0,
       "0..0+ 0..2 0..2 2..2+"},
      {"contradiction clears",
       ordAscending,
       ordAscending,
       {{0, 2, 2}, {3, 0, 0}},
       false,
       2,
       "2..2+ 0..2 0..2 0..0+"},
      {"interval bounds",
       ordAscending,
       ordAscending,
       {{0, 0, 1}, {3, 1, 2}},
       true,
       0,
       "0..1+ 0..2 0..2 1..2+"},
      {"ends may not cross",
       ordAscending,
       ordAscending,
       {{0, 0, 2}, {3, 1, 1}},
       false,
       2,
       "0..2+ 0..1 0..1 1..1+"},
      {"one bound only", ordAscending, ordAscending, {{1, 1, 1}}, true, 0, "0..1 1..1+ 0..2 1..2"},
      {"unordered input separates",
       ordAscending,
       ordNone,
       {{0, 2, 2}, {3, 0, 0}},
       true,
       0,
       "2..2+ 0..0 2..2 0..0+"},
      {"unordered own scale",
       ordNone,
       ordAscending,
       {{0, 2, 2}, {3, 0, 0}},
       true,
       0,
       "2..2+ 0..2 0..2 0..0+"},
      {"descending own scale",
       ordDescending,
       ordAscending,
       {{0, 2, 2}, {3, 0, 0}},
       true,
       0,
       "2..2+ 0..2 0..2 0..0+"},
      {"descending own, rising values",
       ordDescending,
       ordAscending,
       {{0, 0, 0}, {3, 2, 2}},
       false,
       2,
       "0..0+ 0..2 0..2 2..2+"},
      {"descending own, open bounds swap",
       ordDescending,
       ordAscending,
       {{0, 0, 0}, {3, 0, 0}},
       true,
       0,
       "0..0+ 0..0 0..0 0..0+"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Example for "one bound only": entered rule 01 = 1..1. Rule 00 lies below it, so High = 1 and
    // it becomes 0..1. Rule 10 is incomparable with it and stays 0..2. Rule 11 lies above it, so
    // Low = 1 and it becomes 1..2.
    TAggregate M(3, C.Own, {{2, ordAscending}, {2, C.In1}});
    TZolmFunction& F = *M.F;
    // Open rules hold a stale value, which the update must overwrite or clear.
    for (int r = 0; r < 4; ++r) F.SetRule(r, TRuleValue{1, 1, false});
    for (const auto& E : C.Entered) Enter(F, E[0], E[1], E[2]);
    EXPECT_EQ(F.IsConsistent(), C.Consistent);
    EXPECT_EQ(F.CountInconsistentRules(), C.Inconsistent);
    // The flag is expected false after the entries and true after UpdateValues in every case. This
    // includes "bounded both ways", where the open rules keep their stale 1..1.
    EXPECT_FALSE(F.RecalcWeights());
    F.UpdateValues();
    EXPECT_EQ(Values(F), C.Updated);
    EXPECT_TRUE(F.RecalcWeights());
  }
}

TEST_F(FunctionConsistTest, PairConsistency) {
  TAggregate M(3, ordAscending, {{2}, {2}});
  TZolmFunction& F = *M.F;
  Enter(F, 0, 2, 2);
  Enter(F, 3, 0, 0);
  F.SetRule(1, TRuleValue{2, 2, false});
  EXPECT_EQ(F.CompareRule(0, 3), crLT);
  EXPECT_FALSE(F.RuleIsConsistentWith(0, 3));
  EXPECT_FALSE(F.RuleIsConsistentWith(3, 0));
  EXPECT_TRUE(F.RuleIsConsistentWith(1, 2));  // incomparable arguments
  // Rule 1 (non-entered, 2..2) is above entered rule 3 although rule 3 is better: it is
  // inconsistent with it, but never counted, being non-entered.
  EXPECT_FALSE(F.RuleIsConsistent(1));
  // Only entered rules are counted: rules 0 and 3, but not the open rule 1.
  EXPECT_EQ(F.CountInconsistentRules(), 2);
}

TEST_F(FunctionConsistTest, ClearNonEnteredValuesKeepsEnteredRules) {
  TAggregate M(4, ordAscending, {{3}});
  TZolmFunction& F = *M.F;
  Enter(F, 0, 1, 2);
  F.SetRule(1, TRuleValue{2, 2, false});
  F.SetRule(2, TRuleValue{3, 3, false});
  // The entered 1..2 stays. The open rules return to 0..3, the whole 4-value own scale.
  F.ClearNonEnteredValues();
  EXPECT_EQ(Values(F), "1..2+ 0..3 0..3");
}

// ---- Actual order, monotonicity, influence and symmetry ----

TEST_F(FunctionConsistTest, FunctionOfTheFirstArgument) {
  // 00 = 0, 01 = 0, 10 = 1, 11 = 1 on a 2-value own scale, all entered.
  TAggregate M(2, ordAscending, {{2}, {2}});
  TZolmFunction& F = *M.F;
  // r / 2 is the value of argument 0, so the value ignores argument 1.
  for (int r = 0; r < 4; ++r) Enter(F, r, r / 2, r / 2);
  EXPECT_TRUE(F.ArgAffects(0));
  EXPECT_FALSE(F.ArgAffects(1));
  EXPECT_EQ(F.ArgActualOrder(0), TZolmFunction::asoAscending);
  EXPECT_EQ(F.ArgActualOrder(1), TZolmFunction::asoConstant);
  EXPECT_FALSE(F.ArgIsSymmetricWith(0, 1));
  // An argument is always symmetric with itself.
  EXPECT_TRUE(F.ArgIsSymmetricWith(1, 1));
  EXPECT_TRUE(F.IsActuallyMonotone());
  EXPECT_FALSE(F.ArgValuePairEqual(0, 0, 1));
  EXPECT_TRUE(F.ArgValuePairEqual(0, 1, 0));  // only meaningful for v1 < v2
  EXPECT_TRUE(F.ArgValuePairEqual(1, 0, 1));
  // No other argument is symmetric with argument 0: 0 of 1.
  EXPECT_DOUBLE_EQ(F.ArgSymmetricity(0), 0.0);
  EXPECT_FALSE(F.IsSymmetric());
}

TEST_F(FunctionConsistTest, ActualOrdersAndMonotonicity) {
  // One input of 3 values (ascending preference; actual orders ignore it).
  struct Case {
    std::vector<std::vector<int>> Entered;  // rule, low, high
    TAso Order;
    bool Monotone;
  } Cases[] = {
      {{}, TZolmFunction::asoConstant, true},
      {{{0, 2, 2}, {2, 0, 0}}, TZolmFunction::asoDescending, true},
      {{{0, 0, 0}, {1, 2, 2}, {2, 1, 1}}, TZolmFunction::asoNone, false},
      {{{0, 0, 2}, {2, 1, 1}}, TZolmFunction::asoNone, false},
      {{{0, 1, 1}, {2, 1, 2}}, TZolmFunction::asoAscending, true},
      {{{0, 1, 1}, {1, 1, 1}}, TZolmFunction::asoConstant, true},
  };
  for (const Case& C : Cases) {
    TAggregate M(3, ordAscending, {{3}});
    TZolmFunction& F = *M.F;
    for (const auto& E : C.Entered) Enter(F, E[0], E[1], E[2]);
    // The second case shows that the preference is ignored: a fall from 2..2 to 0..0 gives
    // asoDescending and still counts as monotone.
    EXPECT_EQ(F.ArgActualOrder(0), C.Order) << Values(F);
    EXPECT_EQ(F.IsActuallyMonotone(), C.Monotone) << Values(F);
  }
  // 00 = 0, 01 = 1, 10 = 1, 11 = 0: argument 1 rises with argument 0 at 0 and falls with it
  // at 1.
  TAggregate M(3, ordAscending, {{2}, {2}});
  TZolmFunction& F = *M.F;
  // The bool converts to 0 or 1, so rules 01 and 10 hold 1..1 and rules 00 and 11 hold 0..0.
  for (int r = 0; r < 4; ++r) Enter(F, r, r == 1 || r == 2, r == 1 || r == 2);
  EXPECT_EQ(F.ArgActualOrder(1), TZolmFunction::asoNone);
  EXPECT_FALSE(F.IsActuallyMonotone());
}

TEST_F(FunctionConsistTest, SymmetryNeedsEqualScaleSizes) {
  TAggregate M(5, ordAscending, {{3}, {3}, {2}});
  TZolmFunction& F = *M.F;
  // Value = x0 + x1: the first two arguments can be exchanged; argument 2 has another size,
  // so it is symmetric with neither.
  for (int r = 0; r < F.Count(); ++r) {
    // The sum is at most 2 + 2 = 4, which fits the 5-value own scale.
    const int v = F.GetArgVal(0, r) + F.GetArgVal(1, r);
    Enter(F, r, v, v);
  }
  EXPECT_TRUE(F.ArgIsSymmetricWith(0, 1));
  EXPECT_TRUE(F.ArgIsSymmetricWith(1, 0));
  EXPECT_FALSE(F.ArgIsSymmetricWith(0, 2));
  EXPECT_FALSE(F.ArgIsSymmetric(0));
  // Argument 0 is symmetric with one of its two other arguments.
  EXPECT_DOUBLE_EQ(F.ArgSymmetricity(0), 0.5);
  EXPECT_DOUBLE_EQ(F.ArgSymmetricity(2), 0.0);
  EXPECT_FALSE(F.IsSymmetric());
  EXPECT_FALSE(F.ArgAffects(2));
  // One changed rule breaks the exchange of 0 and 1: rule (1, 2, 0) against (2, 1, 0).
  Enter(F, (1 * 3 + 2) * 2, 4, 4);
  EXPECT_FALSE(F.ArgIsSymmetricWith(0, 1));

  TAggregate One(3, ordAscending, {{3}});
  // With no other argument to compare, the symmetricity is 1.
  EXPECT_DOUBLE_EQ(One.F->ArgSymmetricity(0), 1.0);
  EXPECT_TRUE(One.F->IsSymmetric());
}

// ---- The grid analyses agree with the pairwise definitions ----

TEST_F(FunctionConsistTest, AnalysesAgreeWithPairwiseDefinitions) {
  // A fixed seed lets a failing trial be reproduced by its number.
  std::mt19937 Rng(20261213);
  auto Pick = [&](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
  const TZolmOrder Orders[] = {ordAscending, ordDescending, ordNone};
  for (int Trial = 0; Trial < 400; ++Trial) {
    SCOPED_TRACE("trial " + std::to_string(Trial));
    std::vector<Input> Inputs(1 + Pick(3));
    // Pick(4) % 3 maps both 0 and 3 to ascending, so ascending inputs come twice as often. Sizes
    // are 2 or 3.
    for (Input& In : Inputs) In = {2 + Pick(2), Orders[Pick(4) % 3]};
    const int Own = 2 + Pick(3);
    TAggregate M(Own, Orders[Pick(4) % 3], Inputs);
    TZolmFunction& F = *M.F;
    if (Pick(4) == 0) F.SortRules(true);  // positions then vary first argument fastest
    // Rule values: random, or a clamped sum of the arguments (monotone and symmetric over
    // equal sizes), perturbed now and then so that every outcome occurs.
    const int Mode = Pick(3);
    // A rule is entered when Pick(4) < Entered, so trials range from no rules entered (0) to all
    // rules entered (4).
    const int Entered = Pick(5);  // out of 4
    for (int r = 0; r < F.Count(); ++r) {
      int Lo, Hi;
      if (Mode == 0) {
        Lo = Pick(Own);
        Hi = Lo + Pick(Own - Lo);
      } else {
        int Sum = 0;
        for (int a = 0; a < F.ArgCount(); ++a) Sum += F.GetArgVal(a, r);
        // Example: Own 3, two arguments with sum 3 gives 3 * 2 / 4 = 1.
        Lo = std::min(Own - 1, Sum * (Own - 1) / (2 * F.ArgCount()));
        // Mode 2 sometimes widens a value to the top, so monotone and symmetric tables are also
        // broken at times.
        Hi = Mode == 2 && Pick(6) == 0 ? Own - 1 : Lo;
      }
      F.SetRule(r, TRuleValue{Lo, Hi, Pick(4) < Entered});
    }

    EXPECT_EQ(F.CountInconsistentRules(), RefCountInconsistent(F)) << Values(F);
    EXPECT_EQ(F.IsConsistent(), RefCountInconsistent(F) == 0);
    // The marks of the whole table (what the editor shows) are the single-rule test's.
    const std::vector<bool> Marks = F.InconsistentRules();
    ASSERT_EQ(static_cast<int>(Marks.size()), F.Count());
    for (int r = 0; r < F.Count(); ++r) {
      EXPECT_EQ(Marks[static_cast<std::size_t>(r)], F.GetRuleEntered(r) && !F.RuleIsConsistent(r))
          << r << ": " << Values(F);
    }
    EXPECT_EQ(F.IsActuallyMonotone(), RefIsActuallyMonotone(F)) << Values(F);
    bool AllSymmetric = true;
    for (int a = 0; a < F.ArgCount(); ++a) {
      bool Symmetric = true;
      for (int b = 0; b < F.ArgCount(); ++b) Symmetric &= a == b || RefArgIsSymmetricWith(F, a, b);
      EXPECT_EQ(F.ArgIsSymmetric(a), Symmetric) << a << ": " << Values(F);
      AllSymmetric &= Symmetric;
    }
    EXPECT_EQ(F.IsSymmetric(), AllSymmetric) << Values(F);
    for (int a = 0; a < F.ArgCount(); ++a) {
      EXPECT_EQ(F.ArgActualOrder(a), RefArgActualOrder(F, a)) << a << ": " << Values(F);
      EXPECT_EQ(F.ArgAffects(a), RefArgAffects(F, a)) << a << ": " << Values(F);
      // Argument a is the input built from Inputs[a].
      const int Size = Inputs[a].Size;
      for (int v1 = 0; v1 < Size; ++v1) {
        for (int v2 = 0; v2 < Size; ++v2) {
          // Pairs with v1 >= v2 are included, and both sides should give true for them.
          EXPECT_EQ(F.ArgValuePairEqual(a, v1, v2), RefArgValuePairEqual(F, a, v1, v2));
        }
      }
      for (int b = 0; b < F.ArgCount(); ++b) {
        EXPECT_EQ(F.ArgIsSymmetricWith(a, b), RefArgIsSymmetricWith(F, a, b))
            << a << "," << b << ": " << Values(F);
      }
    }
    // The reference reads F's rules, so it must run before UpdateValues changes them.
    const std::vector<TRuleValue> Expected = RefUpdateValues(F);
    F.UpdateValues();
    for (int r = 0; r < F.Count(); ++r) {
      EXPECT_EQ(F.Rules()[r].Low, Expected[r].Low) << r;
      EXPECT_EQ(F.Rules()[r].High, Expected[r].High) << r;
      EXPECT_EQ(F.Rules()[r].Entered, Expected[r].Entered) << r;
    }
  }
}

// ---- Status letters ----

TEST_F(FunctionConsistTest, FunctStatus) {
  struct Case {
    TZolmOrder In0;  // ascending inputs let the attribute use weights
    bool Consistent;
    int Cst, KN;
    bool UseConsist, UseWeights;
    const char* Expected;
  } Cases[] = {
      {ordAscending, true, 1, -1, true, false, "O"},
      {ordAscending, false, -1, 0, true, false, "Xw"},
      {ordDescending, false, -1, 0, true, false, "xw"},
      {ordAscending, true, 0, 1, false, true, "oW"},
      {ordAscending, true, -1, -1, true, true, ""},
      {ordAscending, false, 0, 0, true, true, "XOW"},
  };
  for (const Case& C : Cases) {
    // StatusFunction is used only to reach SetStates.
    TAggregate<StatusFunction> M(3, ordAscending, {{2, C.In0}, {2}});
    StatusFunction& F = *M.F;
    // Rules 00 and 01 differ in the second (ascending) input only, whatever the first's order.
    const int Worse = C.Consistent ? 0 : 2;
    Enter(F, 0, Worse, Worse);
    Enter(F, 1, 2 - Worse, 2 - Worse);
    // The expected letters assume this consistency, so a mismatch stops the case.
    ASSERT_EQ(F.IsConsistent(), C.Consistent);
    F.SetStates(C.Cst, C.KN);
    F.SetUseConsist(C.UseConsist);
    F.SetUseWeights(C.UseWeights);
    EXPECT_EQ(F.FunctStatus(), C.Expected);
  }
  // With no attribute, FunctStatus returns an empty string. OrderOf treats the missing attribute
  // as unordered, so IsConsistent marks no rules.
  TZolmFunction Unattached;
  EXPECT_EQ(Unattached.FunctStatus(), "");
  EXPECT_TRUE(Unattached.IsConsistent());
  EXPECT_TRUE(Unattached.IsSymmetric());
}

}  // namespace
}  // namespace zolm
