// End-to-end tests of the conventions zolm shares with the tools people know: --version and
// version, help COMMAND, and rules --rule, which sets one rule and keeps the others.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_util.h"
#include "zolm_version.h"

namespace zolm::e2e {
namespace {

// Runs zolm in the fixture's directory Dir on a copy of the bundled supplier example, so runs that
// write a model change only the copy.
class ZolmConventionsTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    // The copy is what --in-place may rewrite; the last test compares it byte for byte with the
    // bundled file to show refused runs left it alone.
    std::filesystem::copy_file(std::filesystem::path(ZOLM_EXAMPLES) / "supplier.zlm",
                               Path("supplier.zlm"));
  }
  RunResult Zolm(const std::vector<std::string>& Args) const {
    return RunProgram(ZOLM_EXE, Args, Dir);
  }
};

TEST_F(ZolmConventionsTest, VersionFromTheBuild) {
  // The expected output is a single line: zolm, a blank, the version constant the build provides,
  // a newline.
  const std::string Expected = std::string("zolm ") + kVersion + "\n";
  // Both spellings must behave identically: exit 0, the version line on stdout and nothing on
  // stderr.
  for (const char* Arg : {"--version", "version"}) {
    const RunResult R = Zolm({Arg});
    EXPECT_EQ(R.ExitCode, 0) << Arg;
    EXPECT_EQ(R.Out, Expected) << Arg;
    EXPECT_EQ(R.Err, "") << Arg;
  }
}

TEST_F(ZolmConventionsTest, HelpCommandShowsTheHelpOfTheCommand) {
  for (const char* Command : {"evaluate", "rules", "chart"}) {
    const RunResult Help = Zolm({"help", Command});
    // help COMMAND must print exactly what COMMAND --help prints.
    const RunResult Option = Zolm({Command, "--help"});
    EXPECT_EQ(Help.ExitCode, 0);
    EXPECT_EQ(Help.Out, Option.Out) << Command;
    // The Usage line must be the second line of the help: it starts one character after the first
    // newline.
    EXPECT_EQ(Help.Out.find(std::string("Usage: zolm ") + Command + " [OPTIONS]"),
              Help.Out.find('\n') + 1)
        << Help.Out;
  }
  EXPECT_EQ(Zolm({"help"}).Out, Zolm({"--help"}).Out);
  // A misspelt command is a usage error with exit 2, a suggestion of the nearest command and a
  // pointer to help --help.
  const RunResult Bad = Zolm({"help", "evalute"});
  EXPECT_EQ(Bad.ExitCode, 2);
  EXPECT_EQ(Bad.Err,
            "zolm: error: unknown command 'evalute'; did you mean 'evaluate'?\n"
            "Try 'zolm help --help' for more information.\n");
}

// The table of Quality before and after: only the rules named change, and they are entered.
TEST_F(ZolmConventionsTest, RuleSetsOneRuleAndKeepsTheOthers) {
  // The rule table of Quality before any change, split into lines so each row can be compared with
  // its counterpart afterwards.
  const std::vector<std::string> Before =
      SplitLines(Zolm({"rules", "supplier.zlm", "Quality"}).Out);
  // Two --rule options each name both inputs of Quality and, after =, the value; the blank after
  // the comma in the first is accepted. -o writes changed.zlm and leaves supplier.zlm as it was.
  const RunResult R = Zolm({"rules", "supplier.zlm", "Quality", "--rule", "high, none=medium",
                            "--rule", "low,partial=medium", "-o", "changed.zlm"});
  ASSERT_EQ(R.ExitCode, 0) << R.Err;
  const std::vector<std::string> After = SplitLines(Zolm({"rules", "changed.zlm", "Quality"}).Out);
  ASSERT_EQ(After.size(), Before.size());
  // The table printed by the changing run must equal the table read back from the saved file.
  EXPECT_EQ(SplitLines(R.Out), After);
  for (std::size_t i = 0; i < After.size(); ++i) {
    // After[0] is the header and After[i] holds rule i-1, so index 2 is rule 1 (high, none) and
    // index 9 is rule 8 (low, partial); the trailing * marks them as entered.
    if (i == 2) {
      EXPECT_EQ(After[i], "1  high         none           medium   *");
    } else if (i == 9) {
      EXPECT_EQ(After[i], "8  low          partial        medium   *");
    } else {
      EXPECT_EQ(After[i], Before[i]) << i;
    }
  }
  // Guards against a pass in which the two rules already had these values.
  EXPECT_NE(Before[2], After[2]);
  EXPECT_NE(Before[9], After[9]);
}

TEST_F(ZolmConventionsTest, BadRulesAreUsageErrors) {
  struct Case {
    std::string Rule;
    std::string Err;
  };
  // A rule with fewer than two input values or without = gets the format hint; a misspelt input
  // value gets a suggestion; an unknown output value gets the list of values only.
  const std::vector<Case> Cases = {
      {"high=medium",
       "--rule \"high=medium\": give the values of the 2 inputs of \"Quality\" "
       "(Defect rate, Certification), comma-separated, then = and its value"},
      {"high,none",
       "--rule \"high,none\": give the values of the 2 inputs of \"Quality\" "
       "(Defect rate, Certification), comma-separated, then = and its value"},
      {"high,nome=low",
       "--rule \"high,nome=low\": \"nome\" is no value of Certification (none, "
       "partial, full); did you mean \"none\"?"},
      {"high,none=great",
       "--rule \"high,none=great\": \"great\" is no value of Quality (low, "
       "medium, high)"},
  };
  for (const Case& C : Cases) {
    // --in-place would rewrite supplier.zlm had the rule been accepted.
    const RunResult R = Zolm({"rules", "supplier.zlm", "Quality", "--rule", C.Rule, "--in-place"});
    EXPECT_EQ(R.ExitCode, 2) << C.Rule;
    EXPECT_EQ(R.Err, "zolm: error: " + C.Err + "\nTry 'zolm rules --help' for more information.\n");
  }
  EXPECT_EQ(Read("supplier.zlm"), ReadFile(std::filesystem::path(ZOLM_EXAMPLES) / "supplier.zlm"));
}

}  // namespace
}  // namespace zolm::e2e
