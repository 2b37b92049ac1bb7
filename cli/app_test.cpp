/*
 * Tests of the command-line entry: EditDistance on known pairs in both orders, the suggestions
 * RunZolm makes for mistyped commands, and how a standard output that cannot be written is
 * reported. Each RunZolm call gets its own string streams, or a stream over a buffer whose every
 * write fails, so both the exit code and the exact error text can be compared.
 */
#include "cli/app.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <streambuf>

namespace zolm::cli {
namespace {

TEST(EditDistanceTest, CountsInsertionsDeletionsAndSubstitutions) {
  struct Case {
    const char* A;
    const char* B;
    int D;
  };
  for (const Case& C : {Case{"", "", 0}, Case{"info", "info", 0}, Case{"infp", "info", 1},
                        Case{"inf", "info", 1}, Case{"infoo", "info", 1}, Case{"chekc", "check", 2},
                        Case{"", "abc", 3}, Case{"kitten", "sitting", 3}}) {
    EXPECT_EQ(EditDistance(C.A, C.B), C.D) << C.A << " / " << C.B;
    // Each pair is also checked in reverse, so a distance that depends on argument order fails
    // here.
    EXPECT_EQ(EditDistance(C.B, C.A), C.D) << "symmetric";
  }
}

// "chekc" (two edits from "check") and "rule" (one from "rules") must get a suggestion; "xy" and
// "banana" must get the plain unknown-command line.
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
    // Only the first line is compared, because a usage error writes the help hint as a second
    // line.
    EXPECT_EQ(Err.str().substr(0, Err.str().find('\n')), C.Expected);
    EXPECT_EQ(Out.str(), "");
  }
}

// A stream whose every write fails as on a full disk.
class TFullBuf : public std::streambuf {
 protected:
  // Each way out of the buffer sets errno to ENOSPC before failing, so the error line built from
  // errno reads "No space left on device".
  int_type overflow(int_type) override {
    errno = ENOSPC;
    return traits_type::eof();
  }
  std::streamsize xsputn(const char*, std::streamsize) override {
    errno = ENOSPC;
    return 0;
  }
  int sync() override {
    errno = ENOSPC;
    return -1;
  }
};

TEST(RunZolmTest, AFailingStandardOutputFailsTheCommandOnce) {
  TFullBuf Full;
  std::ostream Out(&Full);
  std::ostringstream Err;
  // The help goes into the failing buffer without an error of its own; the failure appears only
  // when RunZolm checks the buffered output, and it is reported once.
  EXPECT_EQ(RunZolm({"--help"}, Out, Err), kExitFailure);
  EXPECT_EQ(Err.str(), "zolm: error: cannot write to standard output: No space left on device\n");
  // A command that fails for another reason says that error only.
  std::ostream Out2(&Full);
  std::ostringstream Err2;
  // This command fails reading the model with kExitFailure, so RunZolm skips the output check and
  // the file error is the only line.
  EXPECT_EQ(RunZolm({"info", "/no/such/model.zlm"}, Out2, Err2), kExitFailure);
  EXPECT_EQ(Err2.str(),
            "zolm: error: Cannot open file \"/no/such/model.zlm\". No such file or directory\n");
}

}  // namespace
}  // namespace zolm::cli
