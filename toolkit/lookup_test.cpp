#include "toolkit/lookup.h"

#include <gtest/gtest.h>

namespace zolm::toolkit {
namespace {

TEST(ClosestNameTest, SuggestsOnlyNamesCloseEnoughToBeMeant) {
  const std::vector<std::string> Values = {"low", "medium", "high"};
  struct Case {
    const char* Typed;
    const char* Expected;
  };
  for (const Case& C : {Case{"lod", "low"}, Case{"Low", "low"}, Case{"LOW", "low"},
                        Case{"meduim", "medium"}, Case{"hihg", "high"}, Case{"lo", ""},
                        Case{"xyz", ""}, Case{"", ""}, Case{"quiet", ""}}) {
    EXPECT_EQ(ClosestName(C.Typed, Values), C.Expected) << C.Typed;
  }
  // Letter case is a smaller difference than another letter.
  EXPECT_EQ(ClosestName("Lot", {"lot", "Lit"}), "lot");
  EXPECT_EQ(ClosestName("anything", {}), "");
}

}  // namespace
}  // namespace zolm::toolkit
