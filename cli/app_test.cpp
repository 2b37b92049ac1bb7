#include "cli/app.h"

#include <gtest/gtest.h>

#include <sstream>

namespace zolm::cli {
namespace {

TEST(EditDistanceTest, CountsInsertionsDeletionsAndSubstitutions) {
  struct Case {
    const char* A;
    const char* B;
    int D;
  };
  for (const Case& C : {Case{"", "", 0}, Case{"info", "info", 0}, Case{"infp", "info", 1},
                        Case{"inf", "info", 1}, Case{"infoo", "info", 1},
                        Case{"chekc", "check", 2}, Case{"", "abc", 3},
                        Case{"kitten", "sitting", 3}}) {
    EXPECT_EQ(EditDistance(C.A, C.B), C.D) << C.A << " / " << C.B;
    EXPECT_EQ(EditDistance(C.B, C.A), C.D) << "symmetric";
  }
}

TEST(RunZolmTest, SuggestsOnlyCloseCommands) {
  struct Case {
    const char* Typed;
    const char* Expected;  // the error line
  };
  for (const Case& C :
       {Case{"chekc", "zolm: error: unknown command 'chekc'; did you mean 'check'?"},
        Case{"rule", "zolm: error: unknown command 'rule'; did you mean 'rules'?"},
        Case{"xy", "zolm: error: unknown command 'xy'"},
        Case{"banana", "zolm: error: unknown command 'banana'"}}) {
    std::ostringstream Out, Err;
    EXPECT_EQ(RunZolm({C.Typed}, Out, Err), kExitUsage);
    EXPECT_EQ(Err.str().substr(0, Err.str().find('\n')), C.Expected);
    EXPECT_EQ(Out.str(), "");
  }
}

}  // namespace
}  // namespace zolm::cli
