/*
 * Tests for TZolmFunction: sizing the rule table from an attribute's input scales, reading and
 * setting rules and their entry strings, and the class counts and determination summary. They also
 * cover copying, reordering rules between the two sort orders, and refusing attributes that cannot
 * carry a function or whose table would be too large. Each test builds an attribute with
 * NewAggregate and hands it a function with Attach, or sets an attribute on a stand-alone function
 * to check refusals.
 */
#include "model/function.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/attribute.h"
#include "model/scale.h"
#include "model/test_support.h"

namespace zolm {
namespace {

class FunctionTest : public test::ZolmLeakCheck {};

using test::NewScale;

// An attribute with an own scale and one input per entry of Sizes (0: input without scale).
std::unique_ptr<TZolmAttribute> NewAggregate(std::unique_ptr<TZolmScale> Own,
                                             std::vector<int> Sizes) {
  auto A = std::make_unique<TZolmAttribute>("agg", "");
  A->SetScale(std::move(Own));
  for (int n : Sizes) {
    auto* I = new TZolmAttribute("in", "");
    // A size of 0 leaves the input without scale, one of the refused cases further down.
    if (n > 0) I->SetScale(NewScale(n));
    A->AddAttribute(I);
  }
  return A;
}

// The function is owned by its attribute once built, so tests never free it twice.
TZolmFunction* Attach(TZolmAttribute& A) {
  auto* F = new TZolmFunction();
  A.SetFunct(std::unique_ptr<TZolmFunction>(F));
  // The function is given to the attribute first, and only SetAttribute then sizes the rule table,
  // as Count shows right after Attach.
  F->SetAttribute(&A);
  return F;
}

TEST_F(FunctionTest, RuleSpaceInCanonicalOrder) {
  auto A = NewAggregate(NewScale(4), {2, 3, 2});
  TZolmFunction* F = Attach(*A);
  EXPECT_EQ(F->Attribute(), A.get());
  // Inputs of 2, 3 and 2 values give 2·3·2 = 12 rules.
  ASSERT_EQ(F->Count(), 12);
  EXPECT_EQ(F->ArgCount(), 3);
  // Canonical order steps the last input fastest.
  const std::vector<std::string> Args = {"000", "001", "010", "011", "020", "021",
                                         "100", "101", "110", "111", "120", "121"};
  std::vector<std::string> Expected;
  // After the arguments each entry holds Low, High and the entered flag; a new rule spans 0..3 of
  // the 4-value own scale and is not entered.
  for (const auto& S : Args) Expected.push_back(S + "03-");
  EXPECT_EQ(F->List(), Expected);
  // Rule 4 is "020", so argument 1 is 2; rule 7 is "101", so argument 0 is 1.
  EXPECT_EQ(F->GetArgVal(1, 4), 2);
  EXPECT_EQ(F->GetArgVal(0, 7), 1);
  // An input index past the last input and a rule index past the last rule fail with different
  // error types.
  EXPECT_THROW(F->GetArgVal(3, 0), ERangeError);
  EXPECT_THROW(F->GetArgVal(0, 12), EListError);
  EXPECT_EQ(F->EntCount(), 0);
  EXPECT_FALSE(F->RecalcWeights());

  // WeightFactors has one entry per own value (4), the other weight arrays one per input (3), and
  // the required weights start equal.
  EXPECT_EQ(F->WeightFactors, floatarray(4, 0.0));
  EXPECT_EQ(F->ActualWeights, floatarray(3, 0.0));
  EXPECT_EQ(F->NormActualWeights, floatarray(3, 0.0));
  ASSERT_EQ(F->RequiredWeights.size(), 3u);
  for (double W : F->RequiredWeights) EXPECT_NEAR(W, 100.0 / 3, 1e-9);
}

TEST_F(FunctionTest, AttributesThatCannotCarryAFunction) {
  struct Case {
    const char* Name;
    int Own;
    std::vector<int> Inputs;
  };
  for (const Case& C : std::vector<Case>{{"no scale", 0, {2, 2}},
                                         {"one-value scale", 1, {2, 2}},
                                         {"no inputs", 3, {}},
                                         {"one-value input", 3, {2, 1}},
                                         {"input without scale", 3, {2, 0}}}) {
    SCOPED_TRACE(C.Name);
    auto A = NewAggregate(C.Own > 0 ? NewScale(C.Own) : nullptr, C.Inputs);
    auto Good = NewAggregate(NewScale(2), {2});
    TZolmFunction F;
    F.SetAttribute(Good.get());
    F.RequiredWeights = {7.0};
    // The good attribute is set first so the check also shows that a refused attribute drops the
    // table built before.
    F.SetAttribute(A.get());
    EXPECT_EQ(F.Attribute(), nullptr);
    EXPECT_EQ(F.Count(), 0);
    EXPECT_EQ(F.RequiredWeights, floatarray{7.0});  // the weights keep their values
    EXPECT_EQ(F.FunctString(), "Rules: 0/0 (0.00%), determined: 0.00% []");
  }
  TZolmFunction F;
  F.SetAttribute(nullptr);
  EXPECT_EQ(F.Attribute(), nullptr);
}

TEST_F(FunctionTest, ReassigningDiscardsRulesAndResetsWeights) {
  auto A = NewAggregate(NewScale(3), {2, 2});
  TZolmFunction* F = Attach(*A);
  F->SetRuleVal(0, 2);
  F->SetRuleEntered(0, true);
  F->RequiredWeights = {10, 90};
  F->WeightFactors = {1, 2, 3};
  F->SetUseWeights(true);
  // Setting the same attribute again rebuilds the table: rule 0 returns to 0..2, not entered, and
  // the required weights become equal shares.
  F->SetAttribute(A.get());
  EXPECT_EQ(F->GetRuleEntry(0), "0002-");
  EXPECT_EQ(F->EntCount(), 0);
  EXPECT_EQ(F->RequiredWeights, (floatarray{50, 50}));
  EXPECT_EQ(F->WeightFactors, (floatarray{1, 2, 3}));  // existing factors stay
  EXPECT_TRUE(F->UseWeights());
  EXPECT_FALSE(F->RecalcWeights());
}

TEST_F(FunctionTest, RuleValueSetters) {
  auto A = NewAggregate(NewScale(3), {2, 2});
  TZolmFunction* F = Attach(*A);
  F->SetRuleVal(1, 2);
  EXPECT_EQ(F->GetRuleValLow(1), 2);
  EXPECT_EQ(F->GetRuleValHigh(1), 2);
  // The value setters mark the weights for recalculation; SetRule further down does not.
  EXPECT_TRUE(F->RecalcWeights());

  F->SetRecalcWeights(false);
  F->SetRuleValLow(2, 1);
  EXPECT_TRUE(F->RecalcWeights());
  F->SetRecalcWeights(false);
  F->SetRuleEntered(2, true);
  EXPECT_TRUE(F->GetRuleEntered(2));
  EXPECT_TRUE(F->RecalcWeights());
  F->SetRuleValHigh(3, 7);  // not validated
  // Rule 3 has arguments "11", Low 0 and the unchecked High 7.
  EXPECT_EQ(F->GetRuleEntry(3), "1107-");

  const auto Before = F->List();
  EXPECT_THROW(F->SetRuleVal(4, 1), EListError);
  EXPECT_THROW(F->SetRuleEntered(-1, true), EListError);
  EXPECT_THROW(F->GetRuleValLow(4), EListError);
  // A failed setter leaves the table unchanged.
  EXPECT_EQ(F->List(), Before);

  F->SetRecalcWeights(false);
  F->SetRule(0, TRuleValue{1, 1, true});  // readers store without marking the weights
  EXPECT_EQ(F->GetRuleEntry(0), "0011+");
  EXPECT_FALSE(F->RecalcWeights());

  F->ClearValue(1);
  EXPECT_EQ(F->GetRuleEntry(1), "0102-");
  EXPECT_TRUE(F->RecalcWeights());
  F->ClearValues();
  EXPECT_EQ(F->EntCount(), 0);
  // After ClearValues all four rules span 0..2, so each counts for value 0.
  EXPECT_EQ(F->GetClassCount(0), 4);
}

TEST_F(FunctionTest, RuleEntriesAsTheReaderWritesThem) {
  auto A = NewAggregate(NewScale(200), {2, 130});
  TZolmFunction* F = Attach(*A);
  // 2·130 = 260 rules; argument values above 79 need characters beyond ASCII.
  ASSERT_EQ(F->Count(), 260);
  // Rule 259: arguments 1 and 129 (U+00B1), Low 0, High 199 (U+00F7).
  EXPECT_EQ(F->GetRuleEntry(259),
            "1\xC2\xB1"
            "0\xC3\xB7-");

  struct Case {
    std::string Text;
    TRuleValue Rule;
  };
  // Each value character stands for its code minus 48, so '1' is 1, '*' is -6 and 'x' is 72; only
  // a final '+' marks the rule as entered.
  for (const Case& C : std::vector<Case>{
           {"00"
            "12+",
            {1, 2, true}},
           {"00"
            "12-",
            {1, 2, false}},
           {"00"
            "21x",
            {2, 1, false}},  // stored as it stands
           {"00"
            "*\xC3\xB7+",
            {-6, 199, true}},         // characters below "0" and above 127
           {"xyz", {72, 73, false}},  // only the last three characters count
           {"\xC4\xAF\xC4\xAF+", {255, 255, true}},
       }) {
    SCOPED_TRACE(C.Text);
    F->SetRecalcWeights(false);
    F->SetRuleEntry(5, C.Text);
    EXPECT_EQ(F->GetRule(5), C.Rule);
    EXPECT_FALSE(F->RecalcWeights());
  }
  // An entry shorter than three characters is rejected, and so is a rule index equal to Count.
  EXPECT_THROW(F->SetRuleEntry(5, "1+"), EZolmError);
  EXPECT_THROW(F->SetRuleEntry(260, "000-"), EListError);

  F->SetRule(0, TRuleValue{-100, -48, false});
  // Low -100 has no code point and comes out as a substitute character; High -48 comes out as code
  // 0.
  EXPECT_EQ(F->GetRuleEntry(0), "00\xEF\xBF\xBD" + std::string(1, '\0') + "-");
}

TEST_F(FunctionTest, SummariesAndTheFunctionString) {
  auto A = NewAggregate(NewScale({"low", "med", "high"}), {3, 3});
  TZolmFunction* F = Attach(*A);
  ASSERT_EQ(F->Count(), 9);
  // Every new rule spans the whole scale, so all 9 count for the middle value.
  EXPECT_EQ(F->GetClassCount(1), 9);
  EXPECT_EQ(F->Determined(), 0.0);

  const std::vector<TRuleValue> Rules = {{0, 0, true}, {0, 0, true},  {0, 0, false},
                                         {1, 1, true}, {1, 1, false}, {2, 2, true},
                                         {0, 1, true}, {0, 1, false}, {1, 2, false}};
  for (int i = 0; i < 9; ++i) F->SetRule(i, Rules[i]);
  EXPECT_EQ(F->EntCount(), 5);
  EXPECT_EQ(F->GetClassCount(0), 5);
  EXPECT_EQ(F->GetClassCount(3), 0);
  // Six single-value rules count 1 each and three two-value intervals 0.5 each: 7.5 of 9.
  EXPECT_NEAR(F->Determined(), 7.5 / 9, 1e-12);
  // low counts rules 0, 1, 2, 6, 7; med counts 3, 4, 6, 7, 8; high counts 5 and 8; a value index
  // past the scale gives 0.
  EXPECT_EQ(F->FunctClassDistr(), "low:5,med:5,high:2");
  // 5 of the 9 rules are entered.
  EXPECT_EQ(F->FunctString(), "Rules: 5/9 (55.56%), determined: 83.33% [low:5,med:5,high:2]");
}

TEST_F(FunctionTest, ClassDistributionCountsIntervalsForEveryValue) {
  auto A = NewAggregate(NewScale({"low", "high"}), {3});
  TZolmFunction* F = Attach(*A);
  F->SetRuleVal(0, 0);
  F->SetRuleValHigh(1, 1);  // 0..1
  F->SetRuleVal(2, 1);
  EXPECT_EQ(F->FunctClassDistr(), "low:2,high:2");
  // Rules of one value count 1 and the 0..1 interval of a 2-value scale counts 0, giving 2 of 3.
  EXPECT_NEAR(F->Determined(), 2.0 / 3, 1e-12);
}

TEST_F(FunctionTest, AssignFunctionCopiesTableAndWeights) {
  auto A = NewAggregate(NewScale(3), {2, 2});
  TZolmFunction* F = Attach(*A);
  F->SetName("f");
  F->SetDescription("desc");
  F->SetRuleVal(3, 1);
  F->SetUseWeights(true);
  F->SetUseConsist(false);
  F->SetRounding(-1);
  F->RequiredWeights = {30, 70};
  F->SortRules(true);

  TZolmFunction G;
  G.AssignFunction(*F);
  // Everything but the name is copied, and the copy does not ask for recalculated weights.
  EXPECT_EQ(G.GetName(), "");
  EXPECT_EQ(G.GetDescription(), "desc");
  EXPECT_EQ(G.Attribute(), A.get());
  EXPECT_EQ(G.List(), F->List());
  EXPECT_TRUE(G.UseWeights());
  EXPECT_FALSE(G.UseConsist());
  EXPECT_EQ(G.Rounding(), -1);
  EXPECT_EQ(G.RequiredWeights, (floatarray{30, 70}));
  EXPECT_FALSE(G.RecalcWeights());
  F->SetRuleVal(0, 2);
  // The copied table is independent: changing F afterwards leaves G as it was.
  EXPECT_NE(G.List(), F->List());
}

TEST_F(FunctionTest, SortRulesBothWays) {
  auto A = NewAggregate(NewScale(7), {2, 3, 2});
  TZolmFunction* F = Attach(*A);
  for (int i = 0; i < F->Count(); ++i) F->SetRuleVal(i, i % 7);
  const auto Canonical = F->List();

  F->SortRules(true);
  EXPECT_TRUE(F->FirstFastest());
  std::vector<std::string> Args;
  for (int i = 0; i < F->Count(); ++i) Args.push_back(F->GetRuleEntry(i).substr(0, 3));
  // First-fastest order steps the first input fastest; each rule moves with its value.
  EXPECT_EQ(Args, (std::vector<std::string>{"000", "100", "010", "110", "020", "120", "001", "101",
                                            "011", "111", "021", "121"}));
  // Each rule keeps its value: rule "101" is canonical rule 7.
  EXPECT_EQ(F->GetRuleEntry(7), "101" + Canonical[7].substr(3));
  // Sorting again into the same order leaves the table as it is.
  F->SortRules(true);
  EXPECT_EQ(F->GetRuleEntry(7), "101" + Canonical[7].substr(3));

  F->SortRules(false);
  EXPECT_FALSE(F->FirstFastest());
  // Sorting back restores the canonical list exactly.
  EXPECT_EQ(F->List(), Canonical);
}

TEST_F(FunctionTest, HugeFunctionsAreRefused) {
  struct Case {
    std::vector<int> Inputs;
    std::string Message;
  };
  // 256^4 overflows int, as does the third case despite its small middle input, so the size is
  // capped at 2147483647; 256·256·256·9 = 150994944 fits in int but exceeds the limit of
  // 134217728.
  for (const Case& C : std::vector<Case>{
           {{256, 256, 256, 256},
            "The decision function of \"agg\" is too large: more than 2147483647 rules "
            "(at most 134217728)"},
           {{256, 256, 256, 9},
            "The decision function of \"agg\" is too large: 150994944 rules (at most 134217728)"},
           {{256, 256, 256, 9, 256, 256},
            "The decision function of \"agg\" is too large: more than 2147483647 rules "
            "(at most 134217728)"},
       }) {
    auto A = NewAggregate(NewScale(2), C.Inputs);
    EXPECT_EQ(A->FunctionSize(),
              C.Message.find("more") != std::string::npos ? 2147483647 : 150994944);
    TZolmFunction F;
    try {
      F.SetAttribute(A.get());
      ADD_FAILURE() << "not refused";
    } catch (const EZolmError& E) {
      EXPECT_EQ(E.what(), C.Message);
    }
    // A refused attribute leaves the function without attribute and without rules.
    EXPECT_EQ(F.Attribute(), nullptr);
    EXPECT_EQ(F.Count(), 0);
  }
}

}  // namespace
}  // namespace zolm
