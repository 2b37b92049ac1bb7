/*
 * Checks the "did you mean" choice of ClosestName against a small scale of names, and the plain
 * edit distance against known pairs.
 */
#include "foundation/spelling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolm {
namespace {

TEST(ClosestNameTest, SuggestsOnlyNamesCloseEnoughToBeMeant) {
  const std::vector<std::string> Values = {"low", "medium", "high"};
  struct Case {
    const char* Typed;
    const char* Expected;
  };
  // "lo" is one edit from "low", but twice that is not below its length of two, so there is no
  // hint; "" fails the same test.
  for (const Case& C :
       {Case{"lod", "low"}, Case{"Low", "low"}, Case{"LOW", "low"}, Case{"meduim", "medium"},
        Case{"hihg", "high"}, Case{"lo", ""}, Case{"xyz", ""}, Case{"", ""}, Case{"quiet", ""}}) {
    EXPECT_EQ(ClosestName(C.Typed, Values), C.Expected) << C.Typed;
  }
  // Letter case is a smaller difference than another letter.
  EXPECT_EQ(ClosestName("Lot", {"lot", "Lit"}), "lot");
  EXPECT_EQ(ClosestName("anything", {}), "");
}

TEST(EditDistanceTest, CountsInsertionsDeletionsAndReplacements) {
  struct Case {
    const char* A;
    const char* B;
    int Expected;
  };
  for (const Case& C :
       {Case{"", "", 0}, Case{"abc", "", 3}, Case{"", "ab", 2}, Case{"kitten", "sitting", 3},
        Case{"hihg", "high", 2}, Case{"same", "same", 0}}) {
    // "hihg" counts 2 here, because EditDistance treats a swap as two replacements.
    EXPECT_EQ(EditDistance(C.A, C.B), C.Expected) << C.A << " / " << C.B;
  }
}

}  // namespace
}  // namespace zolm
