#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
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

using ::testing::ElementsAre;

class FunctionEditTest : public test::ZolmLeakCheck {};

// An aggregate attribute owning its inputs and function, with the edits a model editor makes:
// the scale (and the stored option values) change together with the rule table.
struct EditedAggregate : test::TAggregate<> {
  using TAggregate::TAggregate;

  void InsertArgValue(int a, int v) {
    Input(a)->DiscreteScale()->InsertValue(v, "new");
    Input(a)->InsertScaleValue(v);
    F->InsertArgValue(a, v);
  }
  void DeleteArgValue(int a, int v) {
    Input(a)->DiscreteScale()->DeleteValue(v);
    Input(a)->DeleteScaleValue(v);
    F->DeleteArgValue(a, v);
  }
  void ReverseInput(int a) {
    Input(a)->DiscreteScale()->Reverse();
    F->ReverseAttr(a);
  }
  void ExchangeInputValues(int a, int v1, int v2) {
    TZolmDiscreteScale* S = Input(a)->DiscreteScale();
    const std::string Name = S->GetNames(v1);
    S->SetNames(v1, S->GetNames(v2));
    S->SetNames(v2, Name);
    F->ExchangeArgValues(a, v1, v2);
  }
  void InsertOwnValue(int v) {
    Att->DiscreteScale()->InsertValue(v, "new");
    F->InsertFunctionValue(v);
  }
  void DeleteOwnValue(int v) {
    Att->DiscreteScale()->DeleteValue(v);
    F->DeleteFunctionValue(v);
  }
  void ReverseOwn() {
    Att->DiscreteScale()->Reverse();
    F->ReverseClass();
  }
  std::vector<int> ScaleSizes() const {
    std::vector<int> Sizes;
    for (int a = 0; a < Att->InpCount(); ++a) Sizes.push_back(Input(a)->Scale()->Count());
    return Sizes;
  }
};

// A rule with its arguments, as the rule entry text spells it out.
struct Entry {
  std::vector<int> Args;
  TRuleValue Value;
};

std::vector<Entry> EntriesOf(const TZolmFunction& F) {
  std::vector<Entry> E;
  for (int r = 0; r < F.Count(); ++r) {
    Entry Rule{{}, F.GetRule(r)};
    for (int a = 0; a < F.ArgCount(); ++a) Rule.Args.push_back(F.GetArgVal(a, r));
    E.push_back(Rule);
  }
  return E;
}

// "0012+ 0100-": per rule the argument digits, Low, High and "+" or "-".
std::vector<Entry> ParseEntries(const std::string& Text) {
  std::vector<Entry> E;
  std::istringstream In(Text);
  for (std::string Word; In >> Word;) {
    Entry Rule;
    const std::size_t Args = Word.size() - 3;
    for (std::size_t i = 0; i < Args; ++i) Rule.Args.push_back(Word[i] - '0');
    Rule.Value = TRuleValue{Word[Args] - '0', Word[Args + 1] - '0', Word[Args + 2] == '+'};
    E.push_back(Rule);
  }
  return E;
}

std::string Join(const std::vector<std::string>& List) {
  std::string Text;
  for (const std::string& S : List) Text += (Text.empty() ? "" : " ") + S;
  return Text;
}

void SortCanonical(std::vector<Entry>& E) {
  std::stable_sort(E.begin(), E.end(),
                   [](const Entry& A, const Entry& B) { return A.Args < B.Args; });
}

// ---- The rewriting of the rule entries, literally, one rule at a time ----

void RefInsertArgValue(std::vector<Entry>& E, int AArg, int AVal, int Top) {
  const std::size_t N = E.size();
  for (std::size_t i = 0; i < N; ++i) {
    if (E[i].Args[AArg] == 0) {
      Entry New = E[i];
      New.Args[AArg] = AVal;
      New.Value = TRuleValue{0, Top, false};
      E.push_back(New);
    }
    if (E[i].Args[AArg] >= AVal) ++E[i].Args[AArg];
  }
  SortCanonical(E);
}

void RefDeleteArgValue(std::vector<Entry>& E, int AArg, int AVal) {
  for (std::size_t i = E.size(); i-- > 0;) {
    if (E[i].Args[AArg] == AVal) {
      E.erase(E.begin() + static_cast<std::ptrdiff_t>(i));
    } else if (E[i].Args[AArg] > AVal) {
      --E[i].Args[AArg];
    }
  }
}

void RefReverseAttr(std::vector<Entry>& E, int AIdx, int Size) {
  for (Entry& R : E) R.Args[AIdx] = Size - 1 - R.Args[AIdx];
  SortCanonical(E);
}

void RefExchangeArgValues(std::vector<Entry>& E, int AArg, int AVal1, int AVal2) {
  for (Entry& R : E) {
    int& V = R.Args[AArg];
    V = V == AVal1 ? AVal2 : V == AVal2 ? AVal1 : V;
  }
  SortCanonical(E);
}

void RefExchangeArgs(std::vector<Entry>& E, int A1, int A2) {
  for (Entry& R : E) std::swap(R.Args[A1 - 1], R.Args[A2 - 1]);
  SortCanonical(E);
}

// What the closing update makes of a rewritten table: a second function over the attribute
// as it is now, with the flags the edited function had before the edit, holds the rewritten
// rules and is updated. A table of entered rules only is final as it stands (then the
// attribute need not be able to carry a function any more).
std::vector<std::string> AfterUpdate(const EditedAggregate& M, const TZolmFunction& Before,
                                     const std::vector<Entry>& Rewritten) {
  auto Text = [](const std::vector<Entry>& E) {
    std::vector<std::string> List;
    for (const Entry& R : E) {
      std::string S;
      for (int x : R.Args) S += static_cast<char>('0' + x);
      S += static_cast<char>('0' + R.Value.Low);
      S += static_cast<char>('0' + R.Value.High);
      S += R.Value.Entered ? '+' : '-';
      List.push_back(S);
    }
    return List;
  };
  if (std::all_of(Rewritten.begin(), Rewritten.end(),
                  [](const Entry& R) { return R.Value.Entered; })) {
    return Text(Rewritten);
  }
  TZolmFunction G;
  G.SetAttribute(M.Att.get());
  G.SetUseConsist(Before.UseConsist());
  G.SetUseWeights(Before.UseWeights());
  G.SetRounding(Before.Rounding());
  G.RequiredWeights = Before.RequiredWeights;
  const std::vector<Entry> Canon = EntriesOf(G);
  EXPECT_EQ(Canon.size(), Rewritten.size());
  if (Canon.size() != Rewritten.size()) return {};
  for (int r = 0; r < G.Count(); ++r) {
    EXPECT_EQ(Canon[r].Args, Rewritten[r].Args) << "rewritten table not canonical at " << r;
    G.SetRule(r, Rewritten[r].Value);
  }
  G.SetRecalcWeights(true);
  G.UpdateFunction(false);
  return Text(EntriesOf(G));
}

void SetEntries(TZolmFunction& F, const std::string& Text) {
  const std::vector<Entry> E = ParseEntries(Text);
  ASSERT_EQ(static_cast<int>(E.size()), F.Count());
  for (int r = 0; r < F.Count(); ++r) F.SetRule(r, E[r].Value);
}

// An edit of a function and the table its rewriting gives, from an initial table.
struct EditCase {
  const char* Name;
  const char* Initial;
  std::function<void(EditedAggregate&)> Edit;
  const char* Rewritten;
};

// Runs the edit of C on M from C's initial table: the rules are C's rewriting after the
// closing update, and the function's sizes follow the scales.
void ExpectRewriting(EditedAggregate& M, const EditCase& C) {
  SCOPED_TRACE(C.Name);
  SetEntries(*M.F, C.Initial);
  TZolmFunction Before;
  Before.AssignFunction(*M.F);
  C.Edit(M);
  EXPECT_EQ(M.F->List(), AfterUpdate(M, Before, ParseEntries(C.Rewritten)));
  EXPECT_EQ(M.F->ArgSizes(), M.ScaleSizes());
}

// The edits on a function over two inputs of 2 values and an own scale of 3 values. Expected
// is the table the rewriting gives; the closing update then re-derives its open rules.
TEST_F(FunctionEditTest, EditsOfSmallFunction) {
  const char* Sum = "0000+ 0111+ 1011+ 1122+";
  const EditCase Cases[] = {
      {"insert middle value of input 0", Sum, [](EditedAggregate& M) { M.InsertArgValue(0, 1); },
       "0000+ 0111+ 1002- 1102- 2011+ 2122+"},
      {"insert first value of input 1", Sum, [](EditedAggregate& M) { M.InsertArgValue(1, 0); },
       "0002- 0100+ 0211+ 1002- 1111+ 1222+"},
      {"append value to input 1", Sum, [](EditedAggregate& M) { M.InsertArgValue(1, 2); },
       "0000+ 0111+ 0202- 1011+ 1122+ 1202-"},
      {"delete first value of input 0", Sum, [](EditedAggregate& M) { M.DeleteArgValue(0, 0); },
       "0011+ 0122+"},
      {"delete last value of input 1", Sum, [](EditedAggregate& M) { M.DeleteArgValue(1, 1); },
       "0000+ 1011+"},
      {"reverse input 1", Sum, [](EditedAggregate& M) { M.ReverseInput(1); },
       "0011+ 0100+ 1022+ 1111+"},
      {"reverse input 0", "0000+ 0111+ 1012+ 1122-", [](EditedAggregate& M) { M.ReverseInput(0); },
       "0012+ 0122- 1000+ 1111+"},
      {"insert own value 1", "0000+ 0102+ 1012+ 1122+",
       [](EditedAggregate& M) { M.InsertOwnValue(1); }, "0000+ 0103+ 1023+ 1133+"},
      {"append own value", "0000+ 0102+ 1012+ 1122-",
       [](EditedAggregate& M) { M.InsertOwnValue(3); }, "0000+ 0102+ 1012+ 1122-"},
      {"delete own value 1", "0000+ 0111+ 1012+ 1122+",
       [](EditedAggregate& M) { M.DeleteOwnValue(1); }, "0000+ 0100- 1001- 1111+"},
      {"delete own value 0", "0000+ 0111+ 1012+ 1122+",
       [](EditedAggregate& M) { M.DeleteOwnValue(0); }, "0000- 0100+ 1001+ 1111+"},
      {"reverse own scale", "0001+ 0111+ 1012+ 1122+", [](EditedAggregate& M) { M.ReverseOwn(); },
       "0012+ 0111+ 1001+ 1100+"},
      {"enter single-valued rules", "0000- 0102- 1012+ 1122-",
       [](EditedAggregate& M) { M.F->SetRulesEntered(false); }, "0000+ 0102- 1012+ 1122+"},
      {"enter all open rules", "0000- 0102- 1012+ 1122-",
       [](EditedAggregate& M) { M.F->SetRulesEntered(true); }, "0000+ 0102+ 1012+ 1122+"},
      {"all entered", "0000- 0102- 1012+ 1122-",
       [](EditedAggregate& M) { M.F->SetAllEntered(true); }, "0000+ 0102+ 1012+ 1122+"},
      {"none entered", Sum, [](EditedAggregate& M) { M.F->SetAllEntered(false); },
       "0000- 0111- 1011- 1122-"},
  };
  for (const EditCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EditedAggregate M(3, {2, 2});
    ExpectRewriting(M, C);
    EXPECT_FALSE(M.F->RecalcWeights());
    EXPECT_EQ(M.F->CstState(), 1);
  }
}

// Two exchanged values take their rules along; an own interval that no longer forms one is
// widened and opened. The scales are unordered, so that any table stays consistent.
TEST_F(FunctionEditTest, ExchangedValuesTakeTheirRulesAlong) {
  const EditCase Cases[] = {
      {"values of input 0", "0000+ 0111+ 1011+ 1122+",
       [](EditedAggregate& M) { M.ExchangeInputValues(0, 1, 0); }, "0011+ 0122+ 1000+ 1111+"},
      {"values of input 1", "0000+ 0101- 1012+ 1122+",
       [](EditedAggregate& M) { M.ExchangeInputValues(1, 0, 1); }, "0001- 0100+ 1022+ 1112+"},
      {"own values 0 and 1", "0000+ 0102+ 1012+ 1122+",
       [](EditedAggregate& M) { M.F->ExchangeFunctionValues(0, 1); }, "0011+ 0102+ 1002- 1122+"},
      {"own values 2 and 1", "0000+ 0101+ 1012+ 1122+",
       [](EditedAggregate& M) { M.F->ExchangeFunctionValues(2, 1); }, "0000+ 0102- 1012+ 1111+"},
  };
  for (const EditCase& C : Cases) {
    EditedAggregate M(3, ordNone, {{2, ordNone}, {2, ordNone}});
    ExpectRewriting(M, C);
  }
}

// The argument edits on random tables give exactly what the literal rewriting and sort give,
// also when the table starts in first-fastest order.
TEST_F(FunctionEditTest, RandomArgEditsMatchRewriting) {
  std::mt19937 Rng(11);
  auto Pick = [&](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
  const TZolmOrder Orders[] = {ordAscending, ordDescending, ordNone};
  for (int Round = 0; Round < 300; ++Round) {
    const int Args = 1 + Pick(3);
    std::vector<int> Sizes;
    std::vector<TZolmOrder> Ords;
    for (int a = 0; a < Args; ++a) {
      Sizes.push_back(2 + Pick(3));
      Ords.push_back(Orders[Pick(3)]);
    }
    EditedAggregate M(4, Sizes, Ords);
    for (int r = 0; r < M.F->Count(); ++r) {
      const int Low = Pick(4);
      M.F->SetRule(r, TRuleValue{Low, Low + Pick(4 - Low), Pick(3) != 0});
    }
    M.F->SetUseConsist(Pick(4) != 0);
    M.F->SetUseWeights(Pick(3) == 0);
    if (Pick(2) == 0) M.F->SortRules(true);
    TZolmFunction Before;
    Before.AssignFunction(*M.F);
    std::vector<Entry> E = EntriesOf(*M.F);
    SortCanonical(E);
    const int a = Pick(Args);
    std::string Op;
    switch (Pick(5)) {
      case 0: {
        const int v = Pick(Sizes[a] + 1);
        Op = "insert " + std::to_string(a) + "," + std::to_string(v);
        RefInsertArgValue(E, a, v, 3);
        M.InsertArgValue(a, v);
        break;
      }
      case 1: {
        if (Sizes[a] < 3) continue;  // the attribute must keep two values per input
        const int v = Pick(Sizes[a]);
        Op = "delete " + std::to_string(a) + "," + std::to_string(v);
        RefDeleteArgValue(E, a, v);
        M.DeleteArgValue(a, v);
        break;
      }
      case 2:
        Op = "reverse " + std::to_string(a);
        RefReverseAttr(E, a, Sizes[a]);
        M.ReverseInput(a);
        break;
      case 3: {
        const int v1 = Pick(Sizes[a]), v2 = (v1 + 1 + Pick(Sizes[a] - 1)) % Sizes[a];
        Op = "exchange values " + std::to_string(a) + "," + std::to_string(v1) + "," +
             std::to_string(v2);
        RefExchangeArgValues(E, a, v1, v2);
        M.ExchangeInputValues(a, v1, v2);
        break;
      }
      default: {
        // The attribute's inputs keep their places: no update follows, the table alone is
        // compared.
        const int b = Pick(Args);
        Op = "exchange " + std::to_string(a) + "," + std::to_string(b);
        RefExchangeArgs(E, a + 1, b + 1);
        M.F->ExchangeArgs(a + 1, b + 1);
        std::swap(Sizes[a], Sizes[b]);
        EXPECT_EQ(M.F->ArgSizes(), Sizes) << Op;
        ASSERT_EQ(static_cast<int>(E.size()), M.F->Count()) << Op;
        for (int r = 0; r < M.F->Count(); ++r) {
          EXPECT_EQ(M.F->GetRule(r), E[r].Value) << Op << " rule " << r;
        }
        EXPECT_FALSE(M.F->FirstFastest());
        continue;
      }
    }
    SCOPED_TRACE(Op);
    EXPECT_FALSE(M.F->FirstFastest());
    EXPECT_EQ(M.F->ArgSizes(), M.ScaleSizes());
    EXPECT_EQ(M.F->List(), AfterUpdate(M, Before, E));
  }
}

// Inserting a value and deleting it again gives back an entered table; so does exchanging two
// inputs twice, together with the weight arrays.
TEST_F(FunctionEditTest, RandomEditsUndoThemselves) {
  std::mt19937 Rng(5);
  auto Pick = [&](int N) { return static_cast<int>(Rng() % static_cast<unsigned>(N)); };
  for (int Round = 0; Round < 200; ++Round) {
    const int Args = 1 + Pick(4);
    std::vector<int> Sizes;
    for (int a = 0; a < Args; ++a) Sizes.push_back(2 + Pick(3));
    EditedAggregate M(5, Sizes);
    for (int r = 0; r < M.F->Count(); ++r) {
      const int Low = Pick(5);
      M.F->SetRule(r, TRuleValue{Low, Low + Pick(5 - Low), true});
    }
    for (int a = 0; a < Args; ++a) M.F->RequiredWeights[a] = a + 1;
    M.F->WeightFactors.assign(Args + 1, 0);
    for (int a = 0; a <= Args; ++a) M.F->WeightFactors[a] = 10 * a;
    const std::vector<TRuleValue> Original = M.F->Rules();
    const floatarray Required = M.F->RequiredWeights;
    const floatarray Factors = M.F->WeightFactors;
    if (Pick(2) == 0) M.F->SortRules(true);

    const int a = Pick(Args);
    const int v = Pick(Sizes[a] + 1);
    M.InsertArgValue(a, v);
    EXPECT_EQ(M.F->Count(), static_cast<int>(Original.size()) / Sizes[a] * (Sizes[a] + 1));
    M.DeleteArgValue(a, v);
    EXPECT_EQ(M.F->Rules(), Original) << "insert/delete " << a << "," << v;
    EXPECT_EQ(M.F->ArgSizes(), Sizes);

    const int b = Pick(Args);
    M.F->ExchangeArgs(a + 1, b + 1);
    if (Sizes[a] != Sizes[b]) {
      EXPECT_NE(M.F->ArgSizes(), Sizes);
    }
    M.F->ExchangeArgs(b + 1, a + 1);
    EXPECT_EQ(M.F->Rules(), Original) << "exchange " << a << "," << b;
    EXPECT_EQ(M.F->ArgSizes(), Sizes);
    EXPECT_EQ(M.F->RequiredWeights, Required);
    EXPECT_EQ(M.F->WeightFactors, Factors);
  }
}

TEST_F(FunctionEditTest, ExchangeArgsMovesWeightsOnly) {
  EditedAggregate M(3, {2, 3, 2});
  for (int r = 0; r < M.F->Count(); ++r) M.F->SetRule(r, TRuleValue{0, 2, false});
  M.F->SetRule(1, TRuleValue{1, 1, true});  // arguments 0 0 1
  M.F->SetRecalcWeights(false);
  M.F->RequiredWeights = {10, 20, 70};
  M.F->ActualWeights = {1, 2, 3};
  M.F->NormActualWeights = {4, 5};  // too short for the pair: left alone
  M.F->WeightFactors = {0.5, 0.25, 2, 9};
  M.F->ExchangeArgs(1, 3);
  EXPECT_EQ(M.F->ArgSizes(), (std::vector<int>{2, 3, 2}));
  EXPECT_EQ(M.F->GetRule(6), (TRuleValue{1, 1, true}));  // now arguments 1 0 0
  EXPECT_THAT(M.F->RequiredWeights, ElementsAre(70, 20, 10));
  EXPECT_THAT(M.F->ActualWeights, ElementsAre(3, 2, 1));
  EXPECT_THAT(M.F->NormActualWeights, ElementsAre(4, 5));
  EXPECT_THAT(M.F->WeightFactors, ElementsAre(2, 0.25, 0.5, 9));
  // No update: nothing re-derived, the states untouched.
  EXPECT_EQ(M.F->GetRule(0), (TRuleValue{0, 2, false}));
  EXPECT_EQ(M.F->CstState(), 0);
  EXPECT_FALSE(M.F->RecalcWeights());

  const std::vector<TRuleValue> Rules = M.F->Rules();
  M.F->ExchangeArgs(2, 2);
  EXPECT_EQ(M.F->Rules(), Rules);
}

TEST_F(FunctionEditTest, BadIndicesChangeNothing) {
  struct Case {
    const char* Name;
    std::function<void(TZolmFunction&)> Edit;
  };
  const Case Cases[] = {
      {"insert into input -1", [](TZolmFunction& F) { F.InsertArgValue(-1, 0); }},
      {"insert into input 2", [](TZolmFunction& F) { F.InsertArgValue(2, 0); }},
      {"insert value -1", [](TZolmFunction& F) { F.InsertArgValue(0, -1); }},
      {"insert value past the end", [](TZolmFunction& F) { F.InsertArgValue(1, 4); }},
      {"delete value past the end", [](TZolmFunction& F) { F.DeleteArgValue(0, 2); }},
      {"delete value -1", [](TZolmFunction& F) { F.DeleteArgValue(1, -1); }},
      {"delete from input 2", [](TZolmFunction& F) { F.DeleteArgValue(2, 0); }},
      {"exchange values of input 2", [](TZolmFunction& F) { F.ExchangeArgValues(2, 0, 1); }},
      {"exchange value past the end", [](TZolmFunction& F) { F.ExchangeArgValues(1, 0, 3); }},
      {"exchange value -1", [](TZolmFunction& F) { F.ExchangeArgValues(0, -1, 1); }},
      {"exchange own value past the end", [](TZolmFunction& F) { F.ExchangeFunctionValues(1, 3); }},
      {"exchange own value -1", [](TZolmFunction& F) { F.ExchangeFunctionValues(-1, 0); }},
      {"exchange input 0", [](TZolmFunction& F) { F.ExchangeArgs(0, 1); }},
      {"exchange input 3", [](TZolmFunction& F) { F.ExchangeArgs(1, 3); }},
  };
  for (const Case& C : Cases) {
    EditedAggregate M(3, {2, 3});
    M.F->SetRule(4, TRuleValue{1, 2, true});
    M.F->SortRules(true);
    const std::vector<TRuleValue> Rules = M.F->Rules();
    EXPECT_THROW(C.Edit(*M.F), ERangeError) << C.Name;
    EXPECT_EQ(M.F->Rules(), Rules) << C.Name;
    EXPECT_EQ(M.F->ArgSizes(), (std::vector<int>{2, 3})) << C.Name;
    EXPECT_TRUE(M.F->FirstFastest()) << C.Name;
    EXPECT_EQ(M.F->CstState(), 0) << C.Name;
  }
  EditedAggregate M(3, {2, 3});
  const std::vector<TRuleValue> Rules = M.F->Rules();
  M.F->ReverseAttr(2);
  M.F->ReverseAttr(-1);
  EXPECT_EQ(M.F->Rules(), Rules);
  EXPECT_EQ(M.F->CstState(), 0);
}

// Deleting every value of an input empties the table; a value inserted again brings back one
// open rule per combination of the other inputs.
TEST_F(FunctionEditTest, InputWithoutValues) {
  EditedAggregate M(3, {2, 2});
  SetEntries(*M.F, "0000+ 0111+ 1011+ 1122+");
  M.DeleteArgValue(0, 1);
  M.DeleteArgValue(0, 0);
  EXPECT_EQ(M.F->Count(), 0);
  EXPECT_EQ(M.F->ArgSizes(), (std::vector<int>{0, 2}));
  EXPECT_EQ(M.F->Evaluate(std::vector<std::string>{"0", "1"}), "");
  M.InsertArgValue(0, 0);
  EXPECT_EQ(Join(M.F->List()), "0002- 0102-");
  M.F->SetRuleVal(1, 1);
  EXPECT_EQ(M.F->Evaluate(std::vector<std::string>{"0", "1"}), "1");
}

// An edit that makes the entered rules contradict each other stops the use of consistency.
TEST_F(FunctionEditTest, EditLeavingInconsistentTable) {
  EditedAggregate M(3, {2, 2});
  SetEntries(*M.F, "0000+ 0111+ 1011+ 1122-");
  // Reversing the own scale's values without reversing its order turns the rules around.
  M.F->ReverseClass();
  EXPECT_EQ(M.F->CstState(), -1);
  EXPECT_FALSE(M.F->UseConsist());
  EXPECT_EQ(Join(M.F->List()), "0022+ 0111+ 1011+ 1102-");
}

// A model editor changes a scale, its stored option values and the function together; the
// options evaluate as before for the old values, and the new value gets the derived rules.
TEST_F(FunctionEditTest, OptionsEvaluateAfterEdits) {
  EditedAggregate M(4, {3, 2});
  // Own value = x0 + x1, all entered.
  for (int r = 0; r < M.F->Count(); ++r) {
    const int V = M.F->GetArgVal(0, r) + M.F->GetArgVal(1, r);
    M.F->SetRule(r, TRuleValue{V, V, true});
  }
  // One option per combination, one with a value set, one undefined.
  const std::vector<std::pair<std::string, std::string>> Options = {
      {"0", "0"}, {"0", "1"}, {"1", "0"},  {"1", "1"},
      {"2", "0"}, {"2", "1"}, {"01", "1"}, {"", "0"}};
  const int N = static_cast<int>(Options.size());
  for (int o = 0; o < N; ++o) {
    M.Input(0)->SetOptVal(o, Options[o].first);
    M.Input(1)->SetOptVal(o, Options[o].second);
  }
  auto Results = [&] {
    M.Att->Evaluate(N);
    std::vector<std::string> R;
    for (int o = 0; o < M.Att->OptCount(); ++o) R.push_back(M.Att->GetOptVal(o));
    return R;
  };
  const std::vector<std::string> Plain = Results();
  EXPECT_EQ(Plain, (std::vector<std::string>{"0", "1", "1", "2", "2", "3", "12", "012"}));

  M.InsertArgValue(0, 1);  // "new" between v0 and v1, its rules derived by consistency
  EXPECT_EQ(Results(), Plain);
  M.Input(0)->SetOptVal(N, "1");
  M.Input(1)->SetOptVal(N, "0");
  M.Att->Evaluate(N + 1);
  EXPECT_EQ(M.Att->GetOptVal(N), "01");  // between 00 (0) and 20 (1)
  M.DeleteArgValue(0, 1);
  M.Input(0)->DeleteOption(N);
  M.Input(1)->DeleteOption(N);
  M.Att->DeleteOption(N);
  EXPECT_EQ(Results(), Plain);

  // Reversing an input's values: the option values are mirrored with it.
  M.ReverseInput(1);
  for (int o = 0; o < N; ++o) {
    std::string V = M.Input(1)->GetOptVal(o);
    for (char& C : V) C = static_cast<char>('0' + 1 - (C - '0'));
    M.Input(1)->SetOptVal(o, V);
  }
  EXPECT_EQ(Results(), Plain);
  EXPECT_EQ(M.F->CstState(), 1);

  // A value inserted into the own scale below 2 moves the results from 2 on up.
  M.InsertOwnValue(2);
  EXPECT_EQ(Results(), (std::vector<std::string>{"0", "1", "1", "3", "3", "4", "13", "013"}));
}

}  // namespace
}  // namespace zolm
