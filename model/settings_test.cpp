/*
 * Checks that SetEvalColumns stores its value as given, while EvalColumns reads 5 for zero or
 * negative values and the value itself otherwise.
 */
#include "model/settings.h"

#include <gtest/gtest.h>

namespace zolm {
namespace {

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
