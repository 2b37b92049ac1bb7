#include "model/settings.h"

#include <gtest/gtest.h>

namespace zolm {
namespace {

void ExpectDefaults(const TZolmSettings& S) {
  EXPECT_FALSE(S.Linking());
  EXPECT_TRUE(S.Undoing());
  EXPECT_FALSE(S.RptHtml());
  EXPECT_FALSE(S.DefBrowser());
  EXPECT_TRUE(S.SelectedReports().all());
  EXPECT_TRUE(S.SelectedWeights().all());
  EXPECT_FALSE(S.PageBreak());
  EXPECT_EQ(S.WeightDec(), 0);
  EXPECT_EQ(S.FEvalColumns, 0);
  EXPECT_EQ(S.EvalTrim(), 0);
  EXPECT_TRUE(S.FncShowWeights());
  EXPECT_TRUE(S.FncShowNum());
  EXPECT_TRUE(S.FncComplex());
  EXPECT_FALSE(S.FncEntered());
  EXPECT_EQ(S.FontSize(), 10);
  EXPECT_EQ(S.FontName(), "Arial");
  EXPECT_EQ(S.OptDataType(), odtOne);
  EXPECT_TRUE(S.OptDataAll());
  EXPECT_FALSE(S.OptTranspose());
  EXPECT_TRUE(S.OptLevels());
  EXPECT_EQ(S.FncDataType(), odtOne);
  EXPECT_TRUE(S.FncDataAll());
  EXPECT_EQ(S.FncFormatType(), fftCol);
  EXPECT_FALSE(S.FncStatus());
  EXPECT_FALSE(S.ModelProtect());
}

TEST(SettingsTest, NewObjectHasDefaultsAndZeroColours) {
  TZolmSettings S;
  ExpectDefaults(S);
  EXPECT_EQ(S.BadColor(), 0);
  EXPECT_EQ(S.GoodColor(), 0);
  EXPECT_EQ(S.EvalColumns(), 5);
}

TEST(SettingsTest, ClearRestoresEveryFieldButKeepsColours) {
  TZolmSettings S;
  S.SetLinking(true);
  S.SetUndoing(false);
  S.SetRptHtml(true);
  S.SetDefBrowser(true);
  S.SetSelectedReports(TByteSet().set(3));
  S.SetSelectedWeights(TByteSet());
  S.SetPageBreak(true);
  S.SetWeightDec(3);
  S.SetEvalColumns(9);
  S.SetEvalTrim(4);
  S.SetFncShowWeights(false);
  S.SetFncShowNum(false);
  S.SetFncComplex(false);
  S.SetFncEntered(true);
  S.SetFontSize(14);
  S.SetFontName("Courier");
  S.SetOptDataType(odtText);
  S.SetOptDataAll(false);
  S.SetOptTranspose(true);
  S.SetOptLevels(false);
  S.SetFncDataType(odtZero);
  S.SetFncDataAll(false);
  S.SetFncFormatType(fftSgn);
  S.SetFncStatus(true);
  S.SetModelProtect(true);
  S.SetBadColor(255);
  S.SetGoodColor(65280);

  S.Clear();

  ExpectDefaults(S);
  EXPECT_EQ(S.BadColor(), 255);
  EXPECT_EQ(S.GoodColor(), 65280);
}

TEST(SettingsTest, EvalColumnsReadsFiveUnlessPositive) {
  const struct {
    int Stored;
    int Read;
  } Cases[] = {{0, 5}, {-3, 5}, {1, 1}, {7, 7}};
  for (const auto& C : Cases) {
    TZolmSettings S;
    S.SetEvalColumns(C.Stored);
    EXPECT_EQ(S.FEvalColumns, C.Stored);
    EXPECT_EQ(S.EvalColumns(), C.Read) << "stored " << C.Stored;
  }
}

}  // namespace
}  // namespace zolm
