/*
 * Checks the chart's colour scale at its stops and beyond them, the goodness of value sets under
 * each scale order, and that a rendered chart escapes markup characters and colours the cells at
 * both ends of the scale.
 */
#include "toolkit/option_chart.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"
#include "toolkit/values.h"

namespace zolm::toolkit {
namespace {

TEST(OptionChartTest, ColoursRunFromRedOverYellowToGreen) {
  struct Case {
    double Goodness;
    const char* Color;
  };
  // The three stops of the gradient, then a negative goodness (grey) and one above 1 (clamped to
  // green).
  for (const Case& C : {Case{0.0, "#e74c3c"}, Case{0.5, "#f7dc6f"}, Case{1.0, "#52be80"},
                        Case{-1.0, "#dddddd"}, Case{2.0, "#52be80"}}) {
    EXPECT_EQ(GoodnessColor(C.Goodness), C.Color) << C.Goodness;
  }
}

TEST(OptionChartTest, GoodnessFollowsTheScaleOrderAndSets) {
  TZolmAttribute A("A");
  // The raw pointer is kept after the scale is handed to the attribute, so each case below can
  // change its order.
  auto* S = new TZolmDiscreteScale();
  for (const char* N : {"low", "mid", "high"}) S->AddValue(N);
  A.SetScale(std::unique_ptr<TZolmScale>(S));
  struct Case {
    TZolmOrder Order;
    std::vector<int> Members;
    double Expected;
  };
  // On a three-value ascending scale the ends map to 0 and 1, and the set {low, mid} expects 0.25,
  // the mean of the places 0 and 0.5. A descending scale swaps the ends, and an unordered scale or
  // an empty set gives -1.
  const Case Cases[] = {
      {ordAscending, {0}, 0.0},  {ordAscending, {2}, 1.0},  {ordAscending, {0, 1}, 0.25},
      {ordDescending, {0}, 1.0}, {ordDescending, {2}, 0.0}, {ordNone, {1}, -1.0},
      {ordAscending, {}, -1.0},
  };
  for (const Case& C : Cases) {
    S->SetOrder(C.Order);
    TByteSet Set;
    for (int M : C.Members) Set.set(static_cast<std::size_t>(M));
    EXPECT_DOUBLE_EQ(Goodness(A, Set), C.Expected);
  }
}

TEST(OptionChartTest, NamesAreEscapedAndEveryCellDrawn) {
  TZolmModel M;
  // The name contains every character MarkupText has to escape.
  auto* A = new TZolmAttribute("Price <&> \"net\"");
  M.Root()->AddAttribute(A);
  auto S = std::make_unique<TZolmDiscreteScale>();
  S->AddValue("cheap & good");
  S->AddValue("dear");
  A->SetScale(std::move(S));
  M.AddOption("Tom's");
  M.AddOption("B");
  // Option 0 gets the first value and option 1 the last, so one cell should be red and the other
  // green.
  A->SetOptValue(0, 0);
  A->SetOptValue(1, 1);
  const std::string Svg = OptionChartSvg(M, DefaultChartAttributes(M));
  EXPECT_NE(Svg.find("Price &lt;&amp;&gt; &quot;net&quot;"), std::string::npos);
  EXPECT_NE(Svg.find("cheap &amp; good"), std::string::npos);
  EXPECT_NE(Svg.find("Tom&#39;s"), std::string::npos);
  // No raw markup characters from the name may remain in the output.
  EXPECT_EQ(Svg.find("<&>"), std::string::npos);
  // One coloured cell per option: the worst value red, the best green.
  EXPECT_NE(Svg.find("fill=\"#e74c3c\""), std::string::npos);
  EXPECT_NE(Svg.find("fill=\"#52be80\""), std::string::npos);
}

}  // namespace
}  // namespace zolm::toolkit
