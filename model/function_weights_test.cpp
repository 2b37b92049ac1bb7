/*
 * Tests of the weight operations of a decision function: the least-squares fit of rule values
 * (WeightFactors and the two actual-weight arrays), the line through the required weights (FunctK,
 * FunctN, KNState), rounding to the own scale, filling of non-entered rules and the closing
 * UpdateFunction. Each test builds a WeightedAggregate, an attribute over inputs of given sizes
 * whose function is a WeightFunction, so tests can plant a line or a failed state directly. Rules
 * are addressed by index in canonical order, where with two inputs of size 2 rule 1 has arguments
 * 0 and 1.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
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

using ::testing::DoubleNear;
using ::testing::ElementsAre;

class FunctionWeightsTest : public test::ZolmLeakCheck {};

// Exposes the fitted line and the states, which only the weight operations set.
class WeightFunction : public TZolmFunction {
 public:
  // Planting K and N lets Weighted and WeightVal be tested without a fit; with K = 0, Weighted is
  // N for every rule.
  void SetLine(double K, double N) {
    FFunctK = K;
    FFunctN = N;
  }
  // A KNState of -1 stands for an earlier failed line, which UpdateFunction retries only while
  // RecalcWeights is set.
  void SetKNState(int Value) { FKNState = Value; }
};

// An aggregate attribute over inputs of the given sizes, owning them and its function.
struct WeightedAggregate : test::TAggregate<WeightFunction> {
  WeightedAggregate(int OwnSize, const std::vector<int>& Sizes) : TAggregate(OwnSize, Sizes) {}
  // Entered single values, one per rule in canonical order.
  void Enter(const std::vector<int>& Values) {
    for (int r = 0; r < static_cast<int>(Values.size()); ++r) {
      F->SetRule(r, TRuleValue{Values[r], Values[r], true});
    }
  }
};

constexpr double kNear = 1e-9;
// A coefficient no fit here produces: marks WeightFactors left alone by a failed fit.
constexpr double kSentinel = -12345.678;

// Assigning the attribute zeroes both actual-weight arrays and spreads RequiredWeights evenly to a
// sum of 100, so 100/3 each, while WeightFactors keeps its old values.
TEST_F(FunctionWeightsTest, AssigningAttributeResetsWeights) {
  WeightedAggregate M(3, {2, 2, 2});
  M.F->ActualWeights = {5, 6, 7};
  M.F->NormActualWeights = {1, 2, 3};
  M.F->RequiredWeights = {10, 20, 70};
  M.F->WeightFactors = {1, 2, 3, 4};
  M.F->SetAttribute(M.Att.get());
  EXPECT_THAT(M.F->ActualWeights, ElementsAre(0, 0, 0));
  EXPECT_THAT(M.F->NormActualWeights, ElementsAre(0, 0, 0));
  for (double W : M.F->RequiredWeights) EXPECT_NEAR(W, 100.0 / 3, kNear);
  EXPECT_THAT(M.F->WeightFactors, ElementsAre(1, 2, 3, 4));
}

// y = x0 + x1 is reproduced exactly with factors 1, 1 and intercept 0; both inputs have size 2, so
// the normalised weights |k| * size are also 50/50.
TEST_F(FunctionWeightsTest, ActualWeightsOfAdditiveFunction) {
  WeightedAggregate M(3, {2, 2});
  M.Enter({0, 1, 1, 2});
  M.F->CalcActualWeights(true);
  EXPECT_THAT(M.F->WeightFactors,
              ElementsAre(DoubleNear(1, kNear), DoubleNear(1, kNear), DoubleNear(0, kNear)));
  EXPECT_THAT(M.F->ActualWeights, ElementsAre(DoubleNear(50, kNear), DoubleNear(50, kNear)));
  EXPECT_THAT(M.F->NormActualWeights, ElementsAre(DoubleNear(50, kNear), DoubleNear(50, kNear)));
  EXPECT_EQ(M.F->LinCount(true, false), 4);
  EXPECT_NEAR(M.F->LinDistance(true), 0, kNear);
}

// With weights 50, 50 the weighted sums are 0, 50, 50, 100 against values 0, 1, 1, 2, so the line
// is K = 0.02, N = 0 and rule 1 weighs 0.02 * 50 = 1.
TEST_F(FunctionWeightsTest, RequiredWeightsLine) {
  WeightedAggregate M(3, {2, 2});
  M.Enter({0, 1, 1, 2});
  M.F->RequiredWeights = {50, 50};
  M.F->CalcWeightKN(true);
  EXPECT_NEAR(M.F->FunctK(), 0.02, kNear);
  EXPECT_NEAR(M.F->FunctN(), 0, kNear);
  EXPECT_EQ(M.F->KNState(), 1);
  EXPECT_NEAR(M.F->Weighted(1), 1, kNear);
  EXPECT_EQ(M.F->WeightVal(1), 1);
}

// Values 0, 1, 1, 1 have no exact plane; the fit leaves a residual of 0.25 at every rule, which is
// within 0.5 under both LinCount tests and is the mean distance.
TEST_F(FunctionWeightsTest, ApproximateFitAndLinCount) {
  WeightedAggregate M(3, {2, 2});
  M.Enter({0, 1, 1, 1});
  M.F->CalcActualWeights(true);
  EXPECT_THAT(M.F->WeightFactors,
              ElementsAre(DoubleNear(0.5, kNear), DoubleNear(0.5, kNear), DoubleNear(0.25, kNear)));
  const double Model4[] = {0.25, 0.75, 0.75, 1.25};
  for (int r = 0; r < 4; ++r) EXPECT_NEAR(M.F->WeightedActual(r), Model4[r], kNear);
  EXPECT_EQ(M.F->LinCount(true, true), 4);
  EXPECT_EQ(M.F->LinCount(true, false), 4);
  EXPECT_NEAR(M.F->LinDistance(true), 0.25, kNear);
}

// LinCount with given coefficients: a distance of exactly 0.5 passes only the strict test.
TEST_F(FunctionWeightsTest, LinCountBoundaries) {
  struct Case {
    floatarray Factors;
    bool All, Strict;
    int Expected;
  };
  const Case Cases[] = {
      {{0, 0, 0.5}, true, true, 4},   // every rule 0..0 at distance 0.5
      {{0, 0, 0.5}, true, false, 0},  //
      {{0, 0, 0.4}, true, false, 4},  //
      {{0, 0, 0.5}, false, true, 2},  // only the two entered rules
      {{1, 0, 0}, true, false, 2},    // rules 00, 01 reproduced, 10, 11 one value off
  };
  for (const Case& C : Cases) {
    WeightedAggregate M(3, {2, 2});
    // Even rules are entered, so with All false only rules 0 and 2 are counted; with factors 1, 0,
    // 0 the model is x0, off by one at rules 10 and 11.
    for (int r = 0; r < 4; ++r) M.F->SetRule(r, TRuleValue{0, 0, r % 2 == 0});
    M.F->WeightFactors = C.Factors;
    EXPECT_EQ(M.F->LinCount(C.All, C.Strict), C.Expected)
        << C.Factors[0] << " " << C.Factors[2] << " all " << C.All << " strict " << C.Strict;
  }
}

// No rule is entered, so nothing is used: LinDistance returns 0 instead of dividing by zero.
TEST_F(FunctionWeightsTest, LinDistanceWithoutRulesUsed) {
  WeightedAggregate M(3, {2, 2});
  M.F->WeightFactors = {1, 1, 1};
  EXPECT_EQ(M.F->LinDistance(false), 0.0);
  EXPECT_EQ(M.F->LinCount(false, true), 0);
}

// A singular system keeps WeightFactors and zeroes the actual weights.
TEST_F(FunctionWeightsTest, SingularSystemZeroesActualWeights) {
  // Each case leaves the normal equations singular: a first argument that is always 0 gives a zero
  // column, equal arguments give two equal columns, and one rule or none gives too few equations
  // for three unknowns.
  struct Case {
    const char* Name;
    std::vector<int> EnteredRules;
  };
  const Case Cases[] = {
      {"constant first argument", {0, 1}},  // rules 00 and 01
      {"arguments equal", {0, 3}},          // rules 00 and 11
      {"single rule", {2}},                 //
      {"no rule", {}},                      //
  };
  for (const Case& C : Cases) {
    WeightedAggregate M(3, {2, 2});
    for (int r : C.EnteredRules) M.F->SetRule(r, TRuleValue{r % 3, r % 3, true});
    M.F->WeightFactors = {7, 8, 9};
    M.F->ActualWeights = {30, 70};
    M.F->NormActualWeights = {40, 60};
    // The fit zeroes the actual weights on failure but assigns WeightFactors only after a
    // successful solve, so the planted 7, 8, 9 survive.
    M.F->CalcActualWeights(false);
    EXPECT_THAT(M.F->ActualWeights, ElementsAre(0, 0)) << C.Name;
    EXPECT_THAT(M.F->NormActualWeights, ElementsAre(0, 0)) << C.Name;
    EXPECT_THAT(M.F->WeightFactors, ElementsAre(7, 8, 9)) << C.Name;
  }
}

// An exactly linear function is reproduced; the normalised weights scale by the input sizes.
TEST_F(FunctionWeightsTest, ExactLinearFunctionInEitherOrder) {
  // Only rules with r % 3 != 0 are entered and fitted; sorting the table afterwards checks that
  // the odometer walk pairs values with the right arguments in either order.
  for (const bool FirstFastest : {false, true}) {
    WeightedAggregate M(16, {3, 2, 4});
    const double K[] = {2, 1, 3};
    for (int r = 0; r < M.F->Count(); ++r) {
      int Y = 0;
      for (int a = 0; a < 3; ++a) Y += static_cast<int>(K[a]) * M.F->GetArgVal(a, r);
      M.F->SetRule(r, TRuleValue{Y, Y, r % 3 != 0});
    }
    M.F->SortRules(FirstFastest);
    M.F->CalcActualWeights(false);
    ASSERT_EQ(M.F->WeightFactors.size(), 4u);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(M.F->WeightFactors[a], K[a], kNear);
    EXPECT_NEAR(M.F->WeightFactors[3], 0, kNear);
    // The weights |k| are 2, 1, 3 of 6, giving 100/3, 100/6 and 50.
    EXPECT_THAT(M.F->ActualWeights,
                ElementsAre(DoubleNear(100.0 / 3, kNear), DoubleNear(100.0 / 6, kNear),
                            DoubleNear(50, kNear)));
    // |k| * size: 6, 2, 12 of 20.
    EXPECT_THAT(M.F->NormActualWeights,
                ElementsAre(DoubleNear(30, kNear), DoubleNear(10, kNear), DoubleNear(60, kNear)));
    EXPECT_EQ(M.F->LinCount(true, false), M.F->Count()) << FirstFastest;
    EXPECT_NEAR(M.F->LinDistance(true), 0, kNear);
  }
}

// The least-squares solution leaves residuals orthogonal to every argument and the constant.
TEST_F(FunctionWeightsTest, RandomFitSolvesNormalEquations) {
  // A fixed seed keeps all 30 rounds reproducible: 1 to 4 inputs of size 2 to 5, Low in 0..5 and
  // High in Low..5, about three rules in four entered.
  std::mt19937 Rng(7);
  for (int Round = 0; Round < 30; ++Round) {
    std::vector<int> Sizes;
    const int Args = 1 + static_cast<int>(Rng() % 4);
    for (int a = 0; a < Args; ++a) Sizes.push_back(2 + static_cast<int>(Rng() % 4));
    WeightedAggregate M(6, Sizes);
    for (int r = 0; r < M.F->Count(); ++r) {
      const int Low = static_cast<int>(Rng() % 6);
      const int High = Low + static_cast<int>(Rng() % (6 - Low));
      M.F->SetRule(r, TRuleValue{Low, High, Rng() % 4 != 0});
    }
    const bool All = Round % 2 == 0;
    // A failed fit leaves WeightFactors untouched, so the sentinel in the first factor marks a
    // singular round to skip.
    M.F->WeightFactors.assign(Args + 1, kSentinel);
    M.F->CalcActualWeights(All);
    if (M.F->WeightFactors[0] == kSentinel) continue;  // singular: too few entered rules
    // The normal equations say the residuals are orthogonal to each argument column and to the
    // constant column; each sum must come out near zero.
    std::vector<double> Dot(Args + 1, 0.0);
    for (int r = 0; r < M.F->Count(); ++r) {
      if (!All && !M.F->GetRuleEntered(r)) continue;
      const double Res =
          M.F->WeightedActual(r) - (M.F->GetRuleValLow(r) + M.F->GetRuleValHigh(r)) / 2.0;
      for (int a = 0; a < Args; ++a) Dot[a] += Res * M.F->GetArgVal(a, r);
      Dot[Args] += Res;
    }
    for (int a = 0; a <= Args; ++a) EXPECT_NEAR(Dot[a], 0, 1e-7) << "round " << Round;
    double Sum = 0;
    for (double W : M.F->ActualWeights) Sum += W;
    // ActualWeights is normalised to a sum of 100 after every successful fit.
    EXPECT_NEAR(Sum, 100, 1e-9);
  }
}

// With no entered rule N stays 0; rules 01 and 10 under equal weights both have the weighted sum
// 50, so the spread Cww is zero and the line fails.
TEST_F(FunctionWeightsTest, FailedLineSwitchesWeightsOff) {
  struct Case {
    const char* Name;
    std::vector<int> EnteredRules;
  };
  const Case Cases[] = {
      {"no entered rule", {}},
      {"same weighted sum", {1, 2}},  // rules 01 and 10 under equal weights
  };
  for (const Case& C : Cases) {
    WeightedAggregate M(3, {2, 2});
    for (int r : C.EnteredRules) M.F->SetRule(r, TRuleValue{r % 3, r % 3, true});
    M.F->SetUseWeights(true);
    // A planted line of 3, 4 shows that the failure overwrites K and N with 0.
    M.F->SetLine(3, 4);
    M.F->CalcWeightKN(false);
    EXPECT_EQ(M.F->KNState(), -1) << C.Name;
    EXPECT_FALSE(M.F->UseWeights()) << C.Name;
    EXPECT_EQ(M.F->FunctK(), 0) << C.Name;
    EXPECT_EQ(M.F->FunctN(), 0) << C.Name;
  }
}

// Three weights for two inputs are replaced by 1, 1 normalised to 50, 50 before the line is
// fitted.
TEST_F(FunctionWeightsTest, LineResetsRequiredWeightsOfWrongSize) {
  WeightedAggregate M(3, {2, 2});
  M.Enter({0, 1, 1, 2});
  M.F->RequiredWeights = {10, 20, 70};
  M.F->CalcWeightKN(true);
  EXPECT_THAT(M.F->RequiredWeights, ElementsAre(50, 50));
  EXPECT_EQ(M.F->KNState(), 1);
}

// K is 0, so Weighted equals Value; the own scale of 3 has top value 2. Exact halves go to the
// even neighbour (0.5 to 0, 2.5 to 2, -0.5 to 0), a Rounding of +1 or -1 tips them up or down, and
// values beyond the ends clamp, with 1e300 clamped before the integer conversion.
TEST_F(FunctionWeightsTest, WeightValRounding) {
  struct Case {
    double Value;
    int Rounding;
    int Expected;
  };
  const Case Cases[] = {
      {1.5, 0, 2}, {0.5, 0, 0},  {2.5, 0, 2},  {1.4999, 0, 1}, {1.5001, 0, 2},
      {0.5, 1, 1}, {1.5, -1, 1}, {1.5, 1, 2},  {0.5, -1, 0},   {-3, 0, 0},
      {7, 0, 2},   {2.6, 0, 2},  {-0.5, 0, 0}, {1e300, 0, 2},  {-1e300, 0, 0},
  };
  WeightedAggregate M(3, {2, 2});
  for (const Case& C : Cases) {
    M.F->SetLine(0, C.Value);  // Weighted is the intercept for every rule
    M.F->SetRounding(C.Rounding);
    EXPECT_EQ(M.F->WeightVal(2), C.Expected) << C.Value << " rounding " << C.Rounding;
  }
}

// With every own value deleted the top value is below 0, and RoundToScale returns 0.
TEST_F(FunctionWeightsTest, WeightValOnAnEmptiedOwnScaleIsZero) {
  // An editor may delete every value of the own scale; there is no value left to round to.
  WeightedAggregate M(2, {2});
  auto* Own = static_cast<TZolmDiscreteScale*>(M.Att->Scale());
  Own->DeleteValue(1);
  Own->DeleteValue(0);
  M.F->SetLine(0, 1.5);
  EXPECT_EQ(M.F->WeightVal(0), 0);
}

// Check runs first, so a bad rule index raises EListError even while the weight array is too
// short; arrays shorter than n or n + 1 raise ERangeError.
TEST_F(FunctionWeightsTest, WeightedNeedsWeightArraysAndRule) {
  WeightedAggregate M(3, {2, 2});
  M.F->RequiredWeights = {50};
  EXPECT_THROW(M.F->Weighted(0), ERangeError);
  M.F->WeightFactors = {1, 1};
  EXPECT_THROW(M.F->WeightedActual(0), ERangeError);
  EXPECT_THROW(M.F->LinCount(true, true), ERangeError);
  M.F->WeightFactors = {1, 1, 1};
  EXPECT_THROW(M.F->WeightedActual(4), EListError);
  EXPECT_THROW(M.F->WeightVal(-1), EListError);
}

TEST_F(FunctionWeightsTest, UpdateWeightValFillsOpenRulesOnly) {
  WeightedAggregate M(5, {3, 3});
  M.F->RequiredWeights = {50, 50};
  M.F->SetLine(0.02, 0);  // the argument sum
  M.F->SetRule(0, TRuleValue{3, 4, true});
  M.F->SetRule(4, TRuleValue{0, 1, false});  // 11: bounded to its interval
  M.F->SetRule(8, TRuleValue{1, 1, false});  // 22: weighted 4, bounded to 1

  // Without UseWeights nothing happens.
  const std::vector<TRuleValue> Before = M.F->Rules();
  // Both updates return at once while UseWeights is off.
  M.F->UpdateWeightVal();
  M.F->UpdateWeightValBounded(true);
  EXPECT_EQ(M.F->Rules(), Before);

  M.F->SetUseWeights(true);
  M.F->UpdateWeightValBounded(true);
  EXPECT_EQ(M.F->GetRule(0), (TRuleValue{3, 4, true}));
  EXPECT_EQ(M.F->GetRule(4), (TRuleValue{1, 1, false}));
  EXPECT_EQ(M.F->GetRule(8), (TRuleValue{1, 1, false}));
  EXPECT_EQ(M.F->GetRule(5), (TRuleValue{3, 3, false}));  // 12, open 0..4 before

  // Unbounded, every non-entered rule takes the argument sum; entered rule 0 keeps 3..4.
  M.F->UpdateWeightVal();
  EXPECT_EQ(M.F->GetRule(0), (TRuleValue{3, 4, true}));
  for (int r = 1; r < M.F->Count(); ++r) {
    const int Sum = M.F->GetArgVal(0, r) + M.F->GetArgVal(1, r);
    EXPECT_EQ(M.F->GetRule(r), (TRuleValue{Sum, Sum, false})) << r;
  }
  // Setting open rules through the rule setters leaves the weights marked for recalculation.
  EXPECT_TRUE(M.F->RecalcWeights());
}

// Rule 00 with value 2 above rule 01 with 0 makes the table inconsistent; a frozen update records
// that and switches consistency off, but returns before touching rules or RecalcWeights.
TEST_F(FunctionWeightsTest, UpdateFunctionFreezeOnlyTestsConsistency) {
  WeightedAggregate M(3, {2, 2});
  M.Enter({2, 0, 1, 2});  // 00 above 01: inconsistent
  M.F->SetRule(3, TRuleValue{1, 2, false});
  M.F->SetRecalcWeights(true);
  const std::vector<TRuleValue> Before = M.F->Rules();
  M.F->UpdateFunction(true);
  EXPECT_EQ(M.F->CstState(), -1);
  EXPECT_FALSE(M.F->UseConsist());
  EXPECT_EQ(M.F->Rules(), Before);
  EXPECT_TRUE(M.F->RecalcWeights());

  // Without consistency the open rule is cleared to the whole own scale 0..2, and the update ends
  // with RecalcWeights off.
  M.F->UpdateFunction(false);  // no longer by consistency: the open rule is cleared
  EXPECT_EQ(M.F->GetRule(3), (TRuleValue{0, 2, false}));
  EXPECT_FALSE(M.F->RecalcWeights());
}

// Rules 00, 02, 11, 20 and 22 carry the argument sum. Consistency derives the others, the fit over
// all rules then finds k = 1, the line over the entered rules K = 0.02, and the bounded weighted
// values keep the sum.
TEST_F(FunctionWeightsTest, UpdateFunctionDerivesByConsistencyAndWeights) {
  WeightedAggregate M(5, {3, 3});
  // Entered: the argument sum on the diagonal and the corners; the rest is derived.
  for (int r : {0, 2, 4, 6, 8}) {
    const int Sum = M.F->GetArgVal(0, r) + M.F->GetArgVal(1, r);
    M.F->SetRule(r, TRuleValue{Sum, Sum, true});
  }
  M.F->SetUseWeights(true);
  M.F->RequiredWeights = {50, 50};
  M.F->SetRecalcWeights(true);
  M.F->UpdateFunction(false);
  EXPECT_EQ(M.F->CstState(), 1);
  EXPECT_TRUE(M.F->UseConsist());
  EXPECT_EQ(M.F->KNState(), 1);
  EXPECT_NEAR(M.F->FunctK(), 0.02, kNear);
  EXPECT_NEAR(M.F->FunctN(), 0, kNear);
  EXPECT_NEAR(M.F->WeightFactors[0], 1, kNear);
  EXPECT_NEAR(M.F->ActualWeights[0], 50, kNear);
  EXPECT_FALSE(M.F->RecalcWeights());
  for (int r = 0; r < M.F->Count(); ++r) {
    const int Sum = M.F->GetArgVal(0, r) + M.F->GetArgVal(1, r);
    EXPECT_EQ(M.F->GetRuleValLow(r), Sum) << r;
    EXPECT_EQ(M.F->GetRuleValHigh(r), Sum) << r;
  }
}

// A KNState of -1 with RecalcWeights set reruns the line even though UseWeights is off; success
// sets KNState to 1 but does not switch UseWeights back on.
TEST_F(FunctionWeightsTest, UpdateFunctionRetriesFailedLine) {
  WeightedAggregate M(3, {2, 2});
  M.Enter({0, 1, 1, 2});
  M.F->SetKNState(-1);  // an earlier fit failed and switched the weights off
  M.F->SetRecalcWeights(true);
  M.F->UpdateFunction(false);
  EXPECT_EQ(M.F->KNState(), 1);
  EXPECT_FALSE(M.F->UseWeights());

  // Without a change since the last update there is nothing to retry.
  M.F->SetKNState(-1);
  // The previous update cleared RecalcWeights, so the planted failure stays.
  M.F->UpdateFunction(false);
  EXPECT_EQ(M.F->KNState(), -1);
}

}  // namespace
}  // namespace zolm
