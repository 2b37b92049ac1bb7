// The compact rule listing against the rule table it stands for: on generated models and on
// functions filled at random (few distinct values, so that rows do merge), expanding the rows
// must give back exactly the table.
#include "toolkit/compact_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <utility>

#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/test_models.h"

namespace zolm::toolkit {
namespace {

bool InBox(const TZolmFunction& F, int R, const TCompactRow& Row) {
  for (int a = 0; a < F.ArgCount(); ++a) {
    const int V = F.ArgVal(a, R);
    if (V < Row.Ranges[a].first || V > Row.Ranges[a].second) return false;
  }
  return true;
}

// Every rule in at least one row, every row holding it agrees with it, and each row's counts
// are those of its box.
void ExpectRowsAreTheTable(const TZolmFunction& F, const std::vector<TCompactRow>& Rows) {
  std::vector<int> RulesIn(Rows.size(), 0);
  std::vector<int> EnteredIn(Rows.size(), 0);
  for (int r = 0; r < F.Count(); ++r) {
    int Covering = 0;
    for (std::size_t i = 0; i < Rows.size(); ++i) {
      if (!InBox(F, r, Rows[i])) continue;
      ++Covering;
      ++RulesIn[i];
      EnteredIn[i] += F.RuleEntered(r) ? 1 : 0;
      EXPECT_EQ(Rows[i].Low, F.RuleValLow(r)) << "rule " << r << " row " << i;
      EXPECT_EQ(Rows[i].High, F.RuleValHigh(r)) << "rule " << r << " row " << i;
    }
    EXPECT_GE(Covering, 1) << "rule " << r << " is in no row";
  }
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    ASSERT_EQ(Rows[i].Ranges.size(), static_cast<std::size_t>(F.ArgCount()));
    long Volume = 1;
    for (int a = 0; a < F.ArgCount(); ++a) {
      EXPECT_LE(0, Rows[i].Ranges[a].first);
      EXPECT_LE(Rows[i].Ranges[a].first, Rows[i].Ranges[a].second);
      EXPECT_LT(Rows[i].Ranges[a].second, F.ArgSizes()[a]);
      Volume *= Rows[i].Ranges[a].second - Rows[i].Ranges[a].first + 1;
    }
    EXPECT_EQ(Rows[i].Rules, Volume);
    EXPECT_EQ(Rows[i].Rules, RulesIn[i]);
    EXPECT_EQ(Rows[i].Entered, EnteredIn[i]);
  }
  EXPECT_LE(Rows.size(), static_cast<std::size_t>(F.Count()));
}

TEST(CompactRulesTest, RowsExpandToTheTableOfGeneratedAndRandomFunctions) {
  int Functions = 0;
  std::size_t RowsTotal = 0;
  long RulesTotal = 0;
  for (unsigned Seed = 1; Seed <= 40; ++Seed) {
    SCOPED_TRACE(Seed);
    TZolmModel M;
    test::GenerateModel(M, Seed);
    std::mt19937 Rng(Seed);
    M.ForEachAttribute([&](TZolmAttribute* A, int) {
      TZolmFunction* F = A->Funct();
      if (F == nullptr || F->Count() == 0 || F->Count() > 5000) return;
      ++Functions;
      ExpectRowsAreTheTable(*F, CompactRules(*F));
      // The same table filled at random with a few intervals and entered marks.
      const int Top = A->DiscreteScale() != nullptr ? A->DiscreteScale()->Count() - 1 : 1;
      for (int r = 0; r < F->Count(); ++r) {
        const int Low = static_cast<int>(Rng() % static_cast<unsigned>(std::min(Top, 2) + 1));
        F->SetRuleValLow(r, Low);
        F->SetRuleValHigh(r, Rng() % 5 == 0 ? std::min(Low + 1, Top) : Low);
        F->SetRuleEntered(r, Rng() % 3 == 0);
      }
      const std::vector<TCompactRow> Rows = CompactRules(*F);
      ExpectRowsAreTheTable(*F, Rows);
      RowsTotal += Rows.size();
      RulesTotal += F->Count();
    });
  }
  EXPECT_GT(Functions, 30);
  // Merging must pay off on tables of few values.
  EXPECT_LT(static_cast<long>(RowsTotal), RulesTotal);
}

TEST(CompactRulesTest, OneValueEverywhereIsOneRowOfStars) {
  TZolmModel M;
  auto* Top = new TZolmAttribute("Top");
  M.Root()->AddAttribute(Top);
  auto S = std::make_unique<TZolmDiscreteScale>();
  for (const char* V : {"bad", "ok", "good"}) S->AddValue(V);
  Top->SetScale(std::move(S));
  for (const char* Name : {"A", "B", "C"}) {
    auto* In = new TZolmAttribute(Name);
    Top->AddAttribute(In);
    auto IS = std::make_unique<TZolmDiscreteScale>();
    for (const char* V : {"lo", "mid", "hi"}) IS->AddValue(V);
    In->SetScale(std::move(IS));
  }
  auto* Fn = new TZolmFunction();
  Top->SetFunct(std::unique_ptr<TZolmFunction>(Fn));
  Fn->SetAttribute(Top);
  TZolmFunction& F = *Top->Funct();
  for (int r = 0; r < F.Count(); ++r) F.SetRuleVal(r, 1);
  std::vector<TCompactRow> Rows = CompactRules(F);
  ASSERT_EQ(Rows.size(), 1u);
  EXPECT_EQ(Rows[0].Rules, 27);
  EXPECT_EQ(RangeText(*Top->GetInputs(0), 0, 2), "*");
  // One rule different in a corner: the rest still in few rows, the corner alone.
  F.SetRuleVal(F.Count() - 1, 2);
  Rows = CompactRules(F);
  ExpectRowsAreTheTable(F, Rows);
  EXPECT_LE(Rows.size(), 4u);
  const TZolmAttribute& A = *Top->GetInputs(0);
  EXPECT_EQ(RangeText(A, 0, 1), "<= mid");
  EXPECT_EQ(RangeText(A, 1, 2), ">= mid");
  EXPECT_EQ(RangeText(A, 1, 1), "mid");
}

}  // namespace
}  // namespace zolm::toolkit
