// The editor's edits on small models built with the edits themselves: refusals, rules carried
// along with the tree and the scales, option values renumbered, stable ids through every edit
// and through snapshots of the model text (the undo steps), and the conflicts of an entered rule.
#include "toolkit/model_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/textfile.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/model_file.h"
#include "toolkit/model_ids.h"

namespace zolm::toolkit {
namespace {

TFunctionChange Weights(std::vector<double> W) {
  TFunctionChange C;
  C.RequiredWeights = std::move(W);
  return C;
}

// Car (Price, Safety), each input of three values low, mid, high, ascending; one option.
class ModelEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Ids.Reset(M);
    Car = Ed.AddAttribute(-1, "Car", "");
    Price = Ed.AddAttribute(Car, "Price", "");
    Safety = Ed.AddAttribute(Car, "Safety", "");
    for (const int A : {Car, Price, Safety}) {
      Ed.RenameValue(A, 1, "high");
      Ed.RenameValue(A, 0, "low");
      Ed.InsertValue(A, 1, std::string("mid"), "");
    }
    Opt = Ed.AddOption("Mine");
    Done();
  }

  // What the editor's session does after every edit.
  void Done() {
    M.Evaluation();
    Ids.Sync(M);
  }

  std::vector<std::string> Values(int Att) {
    std::vector<std::string> Names;
    const TZolmDiscreteScale& S = Ed.Scale(Att);
    for (int v = 0; v < S.Count(); ++v) Names.push_back(S.GetNames(v));
    return Names;
  }

  // Value ids by name.
  std::map<std::string, int> ValueIds(int Att) {
    std::map<std::string, int> Out;
    const std::vector<int>& V = Ids.Values(&Ed.Attribute(Att));
    const std::vector<std::string> Names = Values(Att);
    EXPECT_EQ(V.size(), Names.size());
    for (std::size_t k = 0; k < V.size() && k < Names.size(); ++k) Out[Names[k]] = V[k];
    return Out;
  }

  // The rule of Car for the given input values, as "low".."high" or "lo:hi", "+" when entered.
  std::string CarRule(int P, int S) {
    TZolmFunction& F = Ed.Function(Car);
    const int Sizes = F.ArgSizes()[1];
    const TRuleValue& R = F.GetRule(P * Sizes + S);
    const std::vector<std::string> N = Values(Car);
    return (R.Low == R.High ? N[R.Low] : N[R.Low] + ":" + N[R.High]) + (R.Entered ? "+" : "");
  }

  TZolmModel M;
  TModelIds Ids;
  TModelEdit Ed{M, Ids};
  int Car = -1, Price = -1, Safety = -1, Opt = -1;
};

TEST_F(ModelEditTest, BuildsATreeWithFunctionsFromNothing) {
  EXPECT_EQ(Values(Price), (std::vector<std::string>{"low", "mid", "high"}));
  TZolmFunction& F = Ed.Function(Car);
  EXPECT_EQ(F.Count(), 9);
  EXPECT_EQ(F.ArgSizes(), (std::vector<int>{3, 3}));
  EXPECT_EQ(Ed.Attribute(Price).Parent(), &Ed.Attribute(Car));
  EXPECT_EQ(M.OptionCount(), 1);
  EXPECT_EQ(Ed.OptionIndex(Opt), 0);
}

// Every refusal, with the kind of error (unknown id or an edit the model cannot take) and a
// part of its message; a refused edit that is checked before any change leaves the model text
// as it was.
TEST_F(ModelEditTest, RefusesWhatTheModelCannotTake) {
  struct TCase {
    const char* Name;
    std::function<void()> Edit;
    bool Unknown;  // ENoSuchObject, else EZolmError
    const char* Message;
  };
  const std::vector<TCase> Cases = {
      {"unknown attribute", [&] { Ed.RenameAttribute(999, "X"); }, true,
       "No attribute with id 999"},
      {"unknown parent", [&] { Ed.AddAttribute(999, "X", ""); }, true, "999"},
      {"unknown value id", [&] { Ed.ValueIndex(Price, 999); }, true, "no value with id 999"},
      {"value beyond the scale", [&] { Ed.DeleteValue(Price, 3); }, true, "has no value 3"},
      {"insert beyond the end", [&] { Ed.InsertValue(Price, 4, std::nullopt, ""); }, true,
       "no value 4"},
      {"unknown option", [&] { Ed.RenameOption(999, "X"); }, true, "No option with id 999"},
      {"rule beyond the table", [&] { Ed.SetRule(Car, 9, 0, 0); }, true, "has no rule 9"},
      {"option value beyond the scale", [&] { Ed.SetOptionValues(Opt, Price, {3}); }, true,
       "no value 3"},
      {"basic attribute has no rules", [&] { Ed.SetRule(Price, 0, 0, 0); }, false,
       "no decision function"},
      {"interval upside down", [&] { Ed.SetRule(Car, 0, 2, 1); }, false, "is no interval"},
      {"interval beyond the scale", [&] { Ed.SetRule(Car, 0, 0, 3); }, false, "is no interval"},
      {"duplicate attribute", [&] { Ed.AddAttribute(Car, "price", ""); }, false, "exists already"},
      {"rename to a used name", [&] { Ed.RenameAttribute(Safety, "PRICE"); }, false,
       "exists already"},
      {"empty name", [&] { Ed.AddAttribute(Car, " \t ", ""); }, false, "must not be empty"},
      {"duplicate value", [&] { Ed.InsertValue(Price, 0, std::string("Mid"), ""); }, false,
       "value named"},
      {"value renamed to a used one", [&] { Ed.RenameValue(Price, 0, "high"); }, false,
       "value named"},
      {"duplicate option", [&] { Ed.AddOption("mine"); }, false, "exists already"},
      {"move a value two places", [&] { Ed.MoveValue(Price, 0, 2); }, false, "cannot move"},
      {"move the first value up", [&] { Ed.MoveValue(Price, 0, -1); }, false, "cannot move"},
      {"move the first input up", [&] { Ed.MoveAttribute(Price, -1); }, false, "cannot move"},
      {"move under itself", [&] { Ed.MoveAttributeUnder(Car, Price); }, false, "cannot move"},
      {"move to its own parent", [&] { Ed.MoveAttributeUnder(Price, Car); }, false, "cannot move"},
      {"groups not in runs",
       [&] {
         Ed.SetGroups(Price, {TValueGroup::None, TValueGroup::Bad, TValueGroup::None});
       },
       false, "bad values must lie together"},
      {"groups of another count", [&] { Ed.SetGroups(Price, {TValueGroup::Bad}); }, false,
       "bad values"},
      {"weights of another count", [&] { Ed.ChangeFunction(Car, Weights({1})); }, false,
       "Weights of"},
      {"weights all zero",
       [&] {
         Ed.ChangeFunction(Car, Weights({0, 0}));
       },
       false, "Weights of"},
      {"negative weight",
       [&] {
         Ed.ChangeFunction(Car, Weights({-1, 2}));
       },
       false, "Weights of"},
      {"evaluated attribute's option value", [&] { Ed.SetOptionAny(Opt, Car); }, false,
       "not a basic attribute"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TextLines Before, After;
    SaveAllToStringList(M, Before);
    try {
      C.Edit();
      ADD_FAILURE() << "not refused";
    } catch (const ENoSuchObject& E) {
      EXPECT_TRUE(C.Unknown) << E.what();
      EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
    } catch (const EZolmError& E) {
      EXPECT_FALSE(C.Unknown) << E.what();
      EXPECT_NE(std::string(E.what()).find(C.Message), std::string::npos) << E.what();
    }
    SaveAllToStringList(M, After);
    EXPECT_EQ(Before, After);
  }
}

TEST_F(ModelEditTest, ValueEditsCarryRulesOptionsAndIds) {
  // Entered rules along the diagonal; the rest derived.
  Ed.SetRule(Car, 0, 0, 0);  // low, low -> low
  Ed.SetRule(Car, 8, 2, 2);  // high, high -> high
  Ed.SetRule(Car, 5, 1, 1);  // mid, high -> mid
  Ed.SetOptionValues(Opt, Price, {1});
  Ed.SetOptionValues(Opt, Safety, {2});
  Done();
  const std::map<std::string, int> Before = ValueIds(Price);
  EXPECT_EQ(Ed.Attribute(Car).GetOptVal(Opt), "1");

  struct TStep {
    const char* Name;
    std::function<void()> Edit;
    std::vector<std::string> Values;  // of Price afterwards
    std::string Option;               // Price's value of the option, by name
    std::string MidHigh;              // the rule of Price "mid", Safety "high"
  };
  int NewId = -1;
  const std::vector<TStep> Steps = {
      {"insert before mid",
       [&] { NewId = Ed.InsertValue(Price, 1, std::nullopt, ""); },
       {"low", "new value", "mid", "high"},
       "mid",
       "mid+"},
      {"move mid up",
       [&] { Ed.MoveValue(Price, 2, -1); },
       {"low", "mid", "new value", "high"},
       "mid",
       "mid+"},
      {"delete the new value",
       [&] { Ed.DeleteValue(Price, 2); },
       {"low", "mid", "high"},
       "mid",
       "mid+"},
      {"reverse", [&] { Ed.ReverseValues(Price); }, {"high", "mid", "low"}, "mid", "mid+"},
      {"reverse back", [&] { Ed.ReverseValues(Price); }, {"low", "mid", "high"}, "mid", "mid+"},
  };
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.Name);
    S.Edit();
    Done();
    EXPECT_EQ(Values(Price), S.Values);
    const int Mid = Ed.ValueIndex(Price, Before.at("mid"));
    EXPECT_EQ(Values(Price)[static_cast<std::size_t>(Mid)], "mid");
    EXPECT_EQ(Values(Price)[static_cast<std::size_t>(Ed.Attribute(Price).GetOptValue(Opt))],
              S.Option);
    EXPECT_EQ(Ed.Function(Car).ArgSizes()[0], static_cast<int>(S.Values.size()));
    // Car's rules follow Price's values.
    const int Sizes = Ed.Function(Car).ArgSizes()[1];
    const TRuleValue& R = Ed.Function(Car).GetRule(Mid * Sizes + 2);
    EXPECT_EQ(Values(Car)[static_cast<std::size_t>(R.Low)] + (R.Entered ? "+" : ""), S.MidHigh);
    // Every value kept its id; ids are never given twice.
    const std::map<std::string, int> Now = ValueIds(Price);
    for (const auto& [Name, Id] : Before) EXPECT_EQ(Now.at(Name), Id) << Name;
    if (Now.count("new value")) {
      EXPECT_EQ(Now.at("new value"), NewId);
    }
  }
  for (const auto& [Name, Id] : Before) EXPECT_NE(Id, NewId);
}

TEST_F(ModelEditTest, OwnScaleEditsCarryTheRuleValues) {
  Ed.SetRule(Car, 0, 0, 0);
  Ed.SetRule(Car, 4, 1, 1);
  Ed.SetRule(Car, 8, 2, 2);
  Done();
  Ed.InsertValue(Car, 2, std::string("good"), "");
  Done();
  EXPECT_EQ(Values(Car), (std::vector<std::string>{"low", "mid", "good", "high"}));
  EXPECT_EQ(CarRule(0, 0), "low+");
  EXPECT_EQ(CarRule(1, 1), "mid+");
  EXPECT_EQ(CarRule(2, 2), "high+") << "bounds above an inserted value move up";
  Ed.DeleteValue(Car, 1);
  Done();
  EXPECT_EQ(CarRule(0, 0), "low+");
  EXPECT_EQ(CarRule(2, 2), "high+") << "bounds above a deleted value move down";
  EXPECT_FALSE(Ed.Function(Car).GetRule(4).Entered) << "a rule on a deleted value is open again";
  Ed.ReverseValues(Car);
  Done();
  EXPECT_EQ(Values(Car), (std::vector<std::string>{"high", "good", "low"}));
  EXPECT_EQ(CarRule(0, 0), "low+");
  EXPECT_EQ(CarRule(2, 2), "high+");
}

TEST_F(ModelEditTest, TreeEditsCarryRulesAndKeepIds) {
  Ed.SetRule(Car, 0, 0, 0);
  Ed.SetRule(Car, 8, 2, 2);
  Ed.SetRule(Car, 2, 1, 1);  // Price low, Safety high -> mid
  Done();
  const int SafetyValue = ValueIds(Safety).at("mid");

  // A new input changes no rule: every value of it gives the former one.
  const int Comfort = Ed.AddAttribute(Car, "Comfort", "");
  Done();
  TZolmFunction& F = Ed.Function(Car);
  EXPECT_EQ(F.Count(), 18);
  EXPECT_TRUE(F.GetRule(2 * 2 + 0).Entered);  // Price low, Safety high, Comfort low
  EXPECT_EQ(F.GetRule(2 * 2 + 1).Low, 1);     // ... Comfort high
  EXPECT_EQ(Ed.Attribute(Price).Parent(), &Ed.Attribute(Car));

  // Moving Comfort first: the rules follow their inputs.
  Ed.MoveAttribute(Comfort, -2);
  Done();
  EXPECT_EQ(Ed.Attribute(Car).Inputs(0), &Ed.Attribute(Comfort));
  EXPECT_EQ(Ed.Function(Car).GetRule(1 * 9 + 0 * 3 + 2).Low,
            1);  // Comfort high, Price low, Safety high
  EXPECT_TRUE(Ed.Function(Car).GetRule(1 * 9 + 0 * 3 + 2).Entered);

  // Deleting it again: every value of Comfort gave the same rule, so the rule stays entered.
  Ed.DeleteAttribute(Comfort);
  Done();
  EXPECT_EQ(CarRule(0, 2), "mid+");
  EXPECT_EQ(Ids.Att(Comfort), nullptr);
  EXPECT_THROW(Ed.Attribute(Comfort), ENoSuchObject);

  // An attribute moved under another keeps its id and its values' ids; the ids of the others
  // stay, and the new one is never one given before.
  const int Engine = Ed.AddAttribute(Car, "Engine", "");
  Done();
  EXPECT_NE(Engine, Comfort);
  Ed.MoveAttributeUnder(Safety, Engine);
  Done();
  EXPECT_EQ(Ed.Attribute(Safety).Parent(), &Ed.Attribute(Engine));
  EXPECT_EQ(ValueIds(Safety).at("mid"), SafetyValue);
  EXPECT_EQ(Ed.Function(Car).ArgCount(), 2);
  EXPECT_EQ(Ed.Function(Engine).ArgCount(), 1);
  EXPECT_EQ(Ed.Attribute(Price).Name(), "Price");
  // The engine is basic no more: its own values in options are evaluated.
  EXPECT_THROW(Ed.SetOptionAny(Opt, Engine), EZolmError);
}

TEST_F(ModelEditTest, GroupsOrderOptionsAndNames) {
  Ed.SetGroups(Price, {TValueGroup::Bad, TValueGroup::None, TValueGroup::Good});
  Done();
  EXPECT_TRUE(Ed.Scale(Price).IsBad(0));
  EXPECT_TRUE(Ed.Scale(Price).IsGood(2));
  EXPECT_FALSE(Ed.Scale(Price).IsBad(1));
  Ed.SetOrder(Price, ordNone);
  Done();
  EXPECT_FALSE(Ed.Scale(Price).IsOrdered());
  EXPECT_THROW(Ed.SetGroups(Price, {TValueGroup::Bad, TValueGroup::None, TValueGroup::None}),
               EZolmError);

  const int Second = Ed.AddOption("Yours");
  Ed.SetOptionValues(Second, Safety, {0, 2});
  Ed.SetOptionAny(Opt, Safety);
  Done();
  EXPECT_EQ(Ed.Attribute(Safety).GetOptVal(1), "02");
  EXPECT_EQ(Ed.Attribute(Safety).GetOptVal(0), "*");
  Ed.DeleteOption(Opt);
  Done();
  EXPECT_EQ(Ed.OptionIndex(Second), 0);
  EXPECT_THROW(Ed.OptionIndex(Opt), ENoSuchObject);
  Ed.RenameOption(Second, "Theirs\tnow");
  EXPECT_EQ(M.Options().Strings(0), "Theirs now") << "names are kept on one line";
  Ed.RenameAttribute(Price, "price");  // the same name in other letters is no duplicate of itself
  EXPECT_EQ(Ed.Attribute(Price).Name(), "price");
  Ed.InsertValue(Price, 0, std::nullopt, "");
  Ed.InsertValue(Price, 0, std::nullopt, "");
  EXPECT_EQ(Values(Price)[0], "new value 2");
  EXPECT_EQ(Values(Price)[1], "new value");
}

TEST_F(ModelEditTest, FunctionSettings) {
  TFunctionChange Change = Weights({1, 3});
  Change.UseConsist = false;
  Change.Rounding = 1;
  Change.Description = "how good a car is";
  Ed.ChangeFunction(Car, Change);
  Done();
  TZolmFunction& F = Ed.Function(Car);
  EXPECT_DOUBLE_EQ(F.RequiredWeights[0], 25);
  EXPECT_DOUBLE_EQ(F.RequiredWeights[1], 75);
  EXPECT_FALSE(F.UseConsist());
  EXPECT_EQ(F.Rounding(), 1);
  EXPECT_EQ(F.Description(), "how good a car is");
  // The best inputs give the worst value: consistency makes every derived rule "low".
  Change = {};
  Change.UseConsist = true;
  Ed.ChangeFunction(Car, Change);
  Ed.SetRule(Car, 8, 0, 0);
  Change = {};
  Change.EnterDerived = true;
  Ed.ChangeFunction(Car, Change);
  EXPECT_EQ(F.EntCount(), 9);
  EXPECT_EQ(CarRule(1, 1), "low+");
  Ed.ClearRule(Car, 0);
  EXPECT_FALSE(F.GetRule(0).Entered);
  EXPECT_EQ(F.EntCount(), 8);
}

// The ids of a state come back with its text, as the editor's undo and redo steps keep them.
TEST_F(ModelEditTest, IdsSurviveSnapshotsOfTheModelText) {
  auto Text = [&] {
    TextLines L;
    SaveAllToStringList(M, L);
    return L;
  };
  struct TState {
    TextLines Text;
    TModelIds::TSnapshot Ids;
  };
  auto Take = [&] { return TState{Text(), Ids.Save(M)}; };
  auto Back = [&](TZolmModel& Into, const TState& S) {
    LoadAllFromStringList(Into, S.Text);
    Into.Evaluation();
    Ids.Restore(Into, S.Ids);
  };
  const TState First = Take();
  const std::map<std::string, int> PriceIds = ValueIds(Price);
  const int NewValue = Ed.InsertValue(Price, 0, std::string("cheap"), "");
  const int Wheels = Ed.AddAttribute(Car, "Wheels", "");
  Ed.MoveAttribute(Price, 1);
  Done();
  const TState Second = Take();

  // Undo: the earlier text with its ids.
  TZolmModel Undone;
  Back(Undone, First);
  TModelEdit U(Undone, Ids);
  EXPECT_EQ(U.Attribute(Price).Name(), "Price");
  EXPECT_EQ(U.Attribute(Car).Inputs(0), &U.Attribute(Price));
  EXPECT_THROW(U.Attribute(Wheels), ENoSuchObject);
  EXPECT_THROW(U.ValueIndex(Price, NewValue), ENoSuchObject);
  EXPECT_EQ(U.ValueIndex(Price, PriceIds.at("high")), 2);
  // An attribute added now gets an id never given before.
  const int Other = U.AddAttribute(Car, "Doors", "");
  EXPECT_NE(Other, Wheels);

  // Redo: the later text with the ids it had.
  TZolmModel Redone;
  Back(Redone, Second);
  TModelEdit R(Redone, Ids);
  EXPECT_EQ(R.Attribute(Wheels).Name(), "Wheels");
  EXPECT_EQ(R.Attribute(Car).Inputs(1), &R.Attribute(Price));
  EXPECT_EQ(R.ValueIndex(Price, NewValue), 0);
  EXPECT_EQ(R.ValueIndex(Price, PriceIds.at("high")), 3);
  EXPECT_THROW(R.Attribute(Other), ENoSuchObject);
}

// Conflicts: a rule with better inputs must not get a worse value (ascending scales), so the
// conflicts of an entered rule are the entered rules below it with a higher value and above it
// with a lower one; incomparable rules never conflict.
TEST_F(ModelEditTest, ConflictsOfAnEnteredRule) {
  auto Rule = [](int P, int S) { return P * 3 + S; };
  struct TCase {
    const char* Name;
    std::vector<std::pair<int, int>> Entered;  // (rule, value) entered before
    int Rule, Value;
    std::vector<int> Named;  // nearest first
    int Count;
  };
  const std::vector<TCase> Cases = {
      {"none", {{Rule(0, 0), 0}, {Rule(2, 2), 2}}, Rule(1, 1), 1, {}, 0},
      {"worse inputs, better value", {{Rule(0, 0), 2}}, Rule(1, 1), 1, {Rule(0, 0)}, 1},
      {"better inputs, worse value",
       {{Rule(2, 2), 0}, {Rule(2, 1), 0}, {Rule(1, 2), 0}},
       Rule(1, 1),
       1,
       {Rule(1, 2), Rule(2, 1), Rule(2, 2)},
       3},
      {"incomparable rules never conflict",
       {{Rule(0, 2), 0}, {Rule(2, 0), 2}},
       Rule(1, 1),
       1,
       {},
       0},
      {"lower inputs, lower value", {{Rule(2, 2), 1}}, Rule(0, 0), 0, {}, 0},
      {"equal inputs: the rule itself", {{Rule(1, 1), 2}}, Rule(1, 1), 0, {}, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TZolmFunction& F = Ed.Function(Car);
    F.SetAllEntered(false);
    for (const auto& [R, V] : C.Entered) Ed.SetRule(Car, R, V, V);
    const TRuleConflicts Found = Ed.SetRule(Car, C.Rule, C.Value, C.Value);
    EXPECT_EQ(Found.Rule, C.Rule);
    EXPECT_EQ(Found.Count, C.Count);
    EXPECT_EQ(Found.Rules, C.Named);
    // The marks of the whole table agree with the conflicts: a conflicting entry makes both
    // rules inconsistent.
    const std::vector<bool> Bad = F.InconsistentRules();
    EXPECT_EQ(Bad[static_cast<std::size_t>(C.Rule)], C.Count > 0);
    for (const int j : C.Named) EXPECT_TRUE(Bad[static_cast<std::size_t>(j)]);
  }
}

TEST_F(ModelEditTest, ConflictsNameTheNearestFiveAndNoneWithoutOrder) {
  // Price high, Safety high is the best; every other rule entered "high" conflicts with
  // entering it "low".
  for (int r = 0; r < 8; ++r) Ed.SetRule(Car, r, 2, 2);
  const TRuleConflicts Found = Ed.SetRule(Car, 8, 0, 0);
  EXPECT_EQ(Found.Count, 8);
  ASSERT_EQ(Found.Rules.size(), 5U);
  // One step away: (1,2) and (2,1); two steps: (0,2), (1,1), (2,0).
  EXPECT_EQ(Found.Rules, (std::vector<int>{5, 7, 2, 4, 6}));
  EXPECT_EQ(RuleText(Ed.Function(Car), 5), "Price = mid, Safety = high → high");
  Ed.SetRule(Car, 8, 0, 1);
  EXPECT_EQ(RuleText(Ed.Function(Car), 8), "Price = high, Safety = high → low … mid");

  // An unordered own scale has no consistency to break.
  Ed.SetOrder(Car, ordNone);
  EXPECT_EQ(Ed.SetRule(Car, 8, 0, 0).Count, 0);
  // A descending input turns its side around: Price low is now the better one.
  Ed.SetOrder(Car, ordAscending);
  Ed.SetOrder(Price, ordDescending);
  Ed.Function(Car).SetAllEntered(false);
  Ed.SetRule(Car, 0, 0, 0);                              // Price low (best), Safety low
  const TRuleConflicts Desc = Ed.SetRule(Car, 6, 2, 2);  // Price high (worst), Safety low
  EXPECT_EQ(Desc.Count, 1);
  EXPECT_EQ(Desc.Rules, std::vector<int>{0});
}

}  // namespace
}  // namespace zolm::toolkit
