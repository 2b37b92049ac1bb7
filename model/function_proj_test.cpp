#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/lists.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/scale.h"
#include "model/test_support.h"

namespace zolm {
namespace {

class FunctionProjTest : public test::ZolmLeakCheck {};

struct ScaleDef {
  std::string Name;  // the attribute's; its values are Prefix0, Prefix1, ...
  std::string Prefix;
  int Size;
  TZolmOrder Order = ordAscending;
};

std::unique_ptr<TZolmDiscreteScale> PrefixedScale(const ScaleDef& S) {
  auto D = std::make_unique<TZolmDiscreteScale>();
  for (int i = 0; i < S.Size; ++i) D->AddValue(S.Prefix + std::to_string(i));
  D->SetOrder(S.Order);
  return D;
}

// An aggregate attribute owning its inputs and its function.
struct NamedAggregate {
  NamedAggregate(const ScaleDef& Own, const std::vector<ScaleDef>& Inputs)
      : Att(std::make_unique<TZolmAttribute>(Own.Name, "")) {
    Att->SetScale(PrefixedScale(Own));
    for (const ScaleDef& In : Inputs) {
      auto* I = new TZolmAttribute(In.Name, "");
      I->SetScale(PrefixedScale(In));
      Att->AddAttribute(I);
    }
    F = new TZolmFunction();
    Att->SetFunct(std::unique_ptr<TZolmFunction>(F));
    F->SetAttribute(Att.get());
  }
  std::unique_ptr<TZolmAttribute> Att;
  TZolmFunction* F = nullptr;  // owned by Att
};

// Inputs of 2 and 3 values, own scale of 3, all ascending, every rule entered:
// 00 = 0, 01 = 0, 02 = 1, 10 = 1, 11 = 1..2, 12 = 2.
NamedAggregate Example() {
  NamedAggregate M({"Y", "y", 3}, {{"A", "a", 2}, {"B", "b", 3}});
  const int Values[6][2] = {{0, 0}, {0, 0}, {1, 1}, {1, 1}, {1, 2}, {2, 2}};
  for (int r = 0; r < 6; ++r) M.F->SetRule(r, TRuleValue{Values[r][0], Values[r][1], true});
  return M;
}

// Axis characters and fixed values as a projection string.
const std::string X0(1, '\0');
const std::string X1(1, '\1');

TRuleValue V(int Low, int High, bool Entered = true) { return TRuleValue{Low, High, Entered}; }

TEST_F(FunctionProjTest, Projection1) {
  NamedAggregate M = Example();
  const TRuleValue Open = V(0, 2, false);
  struct Case {
    std::string Proj;
    TRuleArray1 Expected;
  } Cases[] = {
      {X0 + "2", {V(1, 1), V(2, 2)}},           // rules 02 and 12
      {"1" + X0, {V(1, 1), V(1, 2), V(2, 2)}},  // rules 10, 11, 12
      {X0 + X1, {V(1, 1), V(2, 2)}},            // B free: the last rule per element stays
      {X0 + " ", {V(1, 1), V(2, 2)}},
      {X0 + "3", {Open, Open}},                // no such value: nothing matches
      {X0 + "\u00e9", {Open, Open}},           // one character of two bytes, value 185
      {X1 + X0, {V(1, 1), V(1, 2), V(2, 2)}},  // code 1 alone is no first axis
      {X0 + X0, {V(1, 1), V(2, 2)}},           // the first code 0 is the axis
      {X0, {}},                                // wrong lengths
      {X0 + "2" + "0", {}},
      {"", {}},
      {"12", {}},  // no axis
      {X1 + "2", {}},
  };
  for (const Case& C : Cases) EXPECT_EQ(M.F->Projection1(C.Proj), C.Expected) << C.Proj;
}

TEST_F(FunctionProjTest, Projection2) {
  NamedAggregate M = Example();
  const TRuleArray2 Table = {{V(0, 0), V(0, 0), V(1, 1)}, {V(1, 1), V(1, 2), V(2, 2)}};
  EXPECT_EQ(M.F->Projection2(X0 + X1), Table);
  EXPECT_EQ(M.F->Projection2(X1 + X0),
            (TRuleArray2{{V(0, 0), V(1, 1)}, {V(0, 0), V(1, 2)}, {V(1, 1), V(2, 2)}}));
  for (const std::string& Proj : {X0 + "1", X1 + "1", X0, X0 + X1 + X1, std::string("11")}) {
    EXPECT_TRUE(M.F->Projection2(Proj).empty()) << Proj;
  }
  // A function in first-fastest order projects the same.
  M.F->SortRules(true);
  EXPECT_EQ(M.F->Projection2(X0 + X1), Table);
  EXPECT_EQ(M.F->Projection1("1" + X0), (TRuleArray1{V(1, 1), V(1, 2), V(2, 2)}));
}

TEST_F(FunctionProjTest, ProjectionWithFixedAndFreeInputs) {
  // Three inputs: fixing the middle one leaves a grid of the outer two; a free middle one lets
  // its last value win.
  NamedAggregate M({"Y", "y", 4}, {{"A", "a", 2}, {"B", "b", 3}, {"C", "c", 2}});
  for (int r = 0; r < M.F->Count(); ++r) {
    M.F->SetRule(r, V(M.F->GetArgVal(1, r), M.F->GetArgVal(1, r) + M.F->GetArgVal(2, r), r % 2));
  }
  EXPECT_EQ(M.F->Projection2(X1 + "1" + X0),
            (TRuleArray2{{V(1, 1, false), V(1, 1, false)}, {V(1, 2), V(1, 2)}}));
  EXPECT_EQ(M.F->Projection1(X0 + "/" + "1"), (TRuleArray1{V(2, 3), V(2, 3)}));
}

TEST_F(FunctionProjTest, ValueCharactersBeyondAscii) {
  // Values above 79 are written as non-ASCII characters: compared by value, not by byte.
  NamedAggregate M({"Y", "y", 3}, {{"A", "a", 2}, {"B", "b", 200}});
  M.F->SetRule(1 * 200 + 150, V(2, 2));
  M.F->SetRule(0 * 200 + 151, V(1, 1));
  EXPECT_EQ(M.F->Projection1(X0 + Utf8Of(48 + 150)), (TRuleArray1{V(0, 2, false), V(2, 2)}));
  EXPECT_EQ(M.F->Projection1(X0 + Utf8Of(48 + 151)), (TRuleArray1{V(1, 1), V(0, 2, false)}));
  const TRuleArray1 Row = M.F->Projection1("1" + X0);
  ASSERT_EQ(Row.size(), 200u);
  EXPECT_EQ(Row[150], V(2, 2));
}

TEST_F(FunctionProjTest, AxisValueBeyondTheScaleIsARangeError) {
  // The input's scale lost a value after the table was built: rules with B = 2 have no element.
  NamedAggregate M = Example();
  M.Att->GetInputs(1)->DiscreteScale()->DeleteValue(2);
  EXPECT_THROW(M.F->Projection1("1" + X0), ERangeError);
  EXPECT_THROW(M.F->Projection2(X0 + X1), ERangeError);
  EXPECT_THROW(M.F->ProjSum(1, true), ERangeError);
  // Fixing B = 1 keeps the rules with B = 2 out.
  EXPECT_EQ(M.F->Projection1(X0 + "1"), (TRuleArray1{V(0, 0), V(1, 2)}));
}

TEST_F(FunctionProjTest, ProjSum) {
  NamedAggregate M = Example();
  M.F->SetRuleEntered(4, false);  // rule 11
  struct Case {
    int Idx;
    bool All;
    TRuleArray1 Expected;
  } Cases[] = {
      {0, true, {V(1, 1, false), V(4, 5, false)}},
      {0, false, {V(1, 1, false), V(3, 3, false)}},
      {1, true, {V(1, 1, false), V(1, 2, false), V(3, 3, false)}},
      {1, false, {V(1, 1, false), V(0, 0, false), V(3, 3, false)}},
      {-1, true, {}},
      {2, true, {}},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(M.F->ProjSum(C.Idx, C.All), C.Expected) << C.Idx << " " << C.All;
  }
  // Sums beyond the 32-bit range are refused rather than wrapped.
  M.F->SetRule(0, V(0, 2000000000));
  M.F->SetRule(1, V(0, 2000000000));
  EXPECT_THROW(M.F->ProjSum(0, true), ERangeError);
  EXPECT_EQ(M.F->ProjSum(1, true)[0], V(1, 2000000001, false));
}

TEST_F(FunctionProjTest, NoAttribute) {
  TZolmFunction F;
  EXPECT_TRUE(F.ProjSum(0, true).empty());
  EXPECT_TRUE(F.Projection1(X0).empty());
  EXPECT_TRUE(F.Projection1("").empty());
  EXPECT_TRUE(F.Projection2(X0 + X1).empty());
  TextLines Report = {"old"};
  F.FunctionStatusReport(Report);
  EXPECT_TRUE(Report.empty());
}

// ---- Status report ----

TEST_F(FunctionProjTest, ReportOfTheExample) {
  NamedAggregate M = Example();
  TextLines Report = {"old line"};
  M.F->FunctionStatusReport(Report);
  EXPECT_EQ(Report, TextLines{"Function is not fully determined: 91.67%"});
}

TEST_F(FunctionProjTest, EmptyReportOfAFlawlessFunction) {
  // 00 = 0, 01 = 1, 10 = 1, 11 = 2: determined, consistent, every value reached, every input
  // and value pair relevant.
  NamedAggregate M({"Y", "y", 3}, {{"A", "a", 2}, {"B", "b", 2}});
  for (int r = 0; r < 4; ++r) M.F->SetRule(r, V(r / 2 + r % 2, r / 2 + r % 2));
  TextLines Report = {"old line"};
  M.F->FunctionStatusReport(Report);
  EXPECT_EQ(Report, TextLines{});
}

TEST_F(FunctionProjTest, ReportWithEveryFinding) {
  // B (descending, 2 values) has no influence; A (4 values) gives 0 for a0 and a1 and 2..3 for
  // a2 and a3 on a descending own scale of 5 values: a better A gives a worse value.
  NamedAggregate M({"Y", "y", 5, ordDescending}, {{"B", "b", 2, ordDescending}, {"A", "a", 4}});
  for (int r = 0; r < 8; ++r) M.F->SetRule(r, r % 4 < 2 ? V(0, 0) : V(2, 3));
  TextLines Report;
  M.F->FunctionStatusReport(Report);
  const TextLines Expected = {
      "Function is not fully determined: 87.50%",
      "Function space uses 2 descending scales; scale reversal is advised",
      "Function does not map to value(s): y1, y4",
      "Function has 8 inconsistent rule(s)",
      "Attribute B does not influence function value",
      "Attribute \"A\": values 'a0' and 'a1' equally affect function value",
      "Attribute \"A\": values 'a2' and 'a3' equally affect function value",
  };
  EXPECT_EQ(Report, Expected);
}

TEST_F(FunctionProjTest, UnmappedValuesWithEmptyNamesAreListed) {
  // Own scale y0, y1, y2 with the names given per case; the rules give y0 only, or y0 and y2.
  struct Case {
    const char* What;
    std::vector<std::string> Names;
    bool GiveTop;
    const char* Line;
  };
  const Case Cases[] = {
      {"an empty name alone", {"y0", "", "y2"}, true, "Function does not map to value(s): "},
      {"an empty name first among others",
       {"y0", "", "y2"},
       false,
       "Function does not map to value(s): , y2"},
      {"an empty name last among others",
       {"y0", "y1", ""},
       false,
       "Function does not map to value(s): y1, "},
      {"two empty names", {"y0", "", ""}, false, "Function does not map to value(s): , "},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    NamedAggregate M({"Y", "y", 3}, {{"A", "a", 2}});
    TZolmDiscreteScale* Own = M.Att->DiscreteScale();
    for (int v = 0; v < 3; ++v) Own->SetNames(v, C.Names[static_cast<std::size_t>(v)]);
    M.F->SetRule(0, V(0, 0));
    M.F->SetRule(1, C.GiveTop ? V(2, 2) : V(0, 0));
    TextLines Report;
    M.F->FunctionStatusReport(Report);
    EXPECT_THAT(Report, ::testing::Contains(std::string(C.Line)));
  }
}

}  // namespace
}  // namespace zolm
