// The what-if analysis against direct evaluation of the changed option, on generated models.
#include "toolkit/whatif.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/test_models.h"
#include "toolkit/values.h"

namespace zolm::toolkit {
namespace {

// Every value of every attribute for every option, to see that nothing changed.
std::vector<std::string> Snapshot(const TZolmModel& M) {
  std::vector<std::string> S;
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    for (int o = 0; o < M.OptionCount(); ++o) S.push_back(A->GetOptVal(o));
  });
  return S;
}

TEST(WhatIfTest, MovesAgreeWithEvaluatingTheChangedOption) {
  int Moves = 0;
  for (unsigned Seed = 1; Seed <= 60; ++Seed) {
    SCOPED_TRACE(Seed);
    TZolmModel M;
    test::GenerateModel(M, Seed);
    if (M.OptionCount() == 0) continue;
    M.Evaluation();
    const std::vector<std::string> Before = Snapshot(M);
    const int Opt = M.OptionCount() - 1;
    const TWhatIfResult R = WhatIf(M, Opt);
    EXPECT_EQ(Snapshot(M), Before) << "the analysis must leave every value as it was";

    for (const TWhatIfRow& Row : R.Rows) {
      for (const auto* Move : {&Row.Down, &Row.Up}) {
        if (!*Move) continue;
        ++Moves;
        // The same change made by hand and evaluated with the whole model.
        const std::string Saved = Row.Attribute->GetOptVal(Opt);
        Row.Attribute->SetOptValue(Opt, (*Move)->Value);
        M.Evaluation();
        for (std::size_t p = 0; p < Row.Path.size(); ++p) {
          EXPECT_EQ((*Move)->PathValues[p], OptionValueText(*Row.Path[p], Opt));
        }
        Row.Attribute->SetOptVal(Opt, Saved);
        M.Evaluation();
      }
      if (Row.Down) {
        EXPECT_EQ(Row.Down->Value + 1, Row.Attribute->GetOptValue(Opt));
      }
      if (Row.Up) {
        EXPECT_EQ(Row.Up->Value - 1, Row.Attribute->GetOptValue(Opt));
      }
    }
  }
  EXPECT_GT(Moves, 20) << "the generated models should offer moves to check";
}

TEST(WhatIfTest, EffectFollowsTheTopScaleOrder) {
  // Top with an ascending scale over one input that maps low->bad, high->good; then the
  // same with the top scale descending, where a higher index is worse.
  for (const TZolmOrder Order : {ordAscending, ordDescending}) {
    SCOPED_TRACE(Order);
    TZolmModel M;
    auto* Top = new TZolmAttribute("Top");
    M.Root()->AddAttribute(Top);
    auto TopScale = std::make_unique<TZolmDiscreteScale>();
    TopScale->AddValue("a");
    TopScale->AddValue("b");
    TopScale->AddValue("c");
    TopScale->SetOrder(Order);
    Top->SetScale(std::move(TopScale));
    auto* In = new TZolmAttribute("In");
    Top->AddAttribute(In);
    auto InScale = std::make_unique<TZolmDiscreteScale>();
    InScale->AddValue("x");
    InScale->AddValue("y");
    InScale->AddValue("z");
    In->SetScale(std::move(InScale));
    auto* F = new TZolmFunction();
    Top->SetFunct(std::unique_ptr<TZolmFunction>(F));
    F->SetAttribute(Top);
    for (int r = 0; r < 3; ++r) F->SetRuleVal(r, r);
    M.AddOption("o");
    In->SetOptValue(0, 1);
    M.Evaluation();

    const TWhatIfResult R = WhatIf(M, 0);
    ASSERT_EQ(R.Rows.size(), 1u);
    ASSERT_TRUE(R.Rows[0].Down && R.Rows[0].Up);
    EXPECT_EQ(R.Rows[0].Down->PathValues, std::vector<std::string>{"a"});
    EXPECT_EQ(R.Rows[0].Up->PathValues, std::vector<std::string>{"c"});
    const TEffect Lower = Order == ordAscending ? TEffect::Worse : TEffect::Better;
    const TEffect Higher = Order == ordAscending ? TEffect::Better : TEffect::Worse;
    EXPECT_EQ(R.Rows[0].Down->Effect, Lower);
    EXPECT_EQ(R.Rows[0].Up->Effect, Higher);
  }
}

}  // namespace
}  // namespace zolm::toolkit
