// The command line of the real executable: usage text, help, command-line
// errors and their exit codes. Every case here ends before a file is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e_util.h"

namespace zolm::e2e {
namespace {

using Strings = std::vector<std::string>;

class CommandLine : public TempDirTest {
 protected:
  std::string Usage() const { return ReadFile(TestDataPath("cmdline_usage.txt")); }
};

TEST_F(CommandLine, HelpPrintsTheUsageTextExactly) {
  const RunResult r = Run({"-help"});
  EXPECT_EQ(r.ExitCode, 0) << ::testing::PrintToString(r);
  EXPECT_EQ(r.Out, Usage());
  EXPECT_EQ(r.Err, "");
}

TEST_F(CommandLine, UsageTextIs31LinesEndedByLineFeeds) {
  const std::string usage = Usage();
  EXPECT_EQ(SplitLines(usage).size(), 31u);
  EXPECT_EQ(usage.find('\r'), std::string::npos);
  EXPECT_EQ(usage.back(), '\n');
}

// Command lines that end before any file is read: exit code, the one error
// line on standard error, and whether the usage text (once) is on standard
// output.
TEST_F(CommandLine, OutcomesBeforeAnyFileIsRead) {
  struct Case {
    Strings args;
    int code;
    std::string err;
    bool usage;
  };
  const Case cases[] = {
      {{}, 2, "ZOLmEval error: Input required: ZOLm model file\n", true},
      {{"-verbose", "-x"}, 2, "ZOLmEval error: Input required: ZOLm model file\n", true},
      {{"m.zlm"}, 2, "ZOLmEval error: Input required: Options data file\n", true},
      {{"-keep", "-l", "m.zlm"}, 2, "ZOLmEval error: Input required: Options data file\n", true},
      {{"-Verbose", "m.zlm", "in.tab"},
       2,
       "ZOLmEval error: Unknown format setting: -verbose\n",
       true},
      {{"m.zlm", "-L", "in.tab"}, 2, "ZOLmEval error: Unknown format setting: -l\n", true},
      {{"m.zlm", "-TAB", "-vt", "-sideways", "in.tab"},
       2,
       "ZOLmEval error: Unknown format setting: -sideways\n",
       true},
      {{"m.zlm", "in.tab", "out.csv", "-"}, 2, "ZOLmEval error: Empty format setting\n", true},
      {{"m.zlm", "in.tab", "-two\nlines"},
       2,
       "ZOLmEval error: Unknown format setting: -two lines\n",
       true},
      // Help anywhere: usage once, nothing validated or loaded, exit 0.
      {{"-help"}, 0, "", true},
      {{"-?"}, 0, "", true},
      {{"missing.zlm", "-help", "in.tab", "-bogus"}, 0, "", true},
      {{"-help", "-?", "-help"}, 0, "", true},
      // An error met while parsing still fails, and the usage is not repeated.
      {{"-", "-help"}, 2, "ZOLmEval error: Empty format setting\n", true},
      {{"-help", "-"}, 2, "ZOLmEval error: Empty format setting\n", true},
  };
  const std::string usage = Usage();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.ExitCode, c.code) << ::testing::PrintToString(r);
    EXPECT_EQ(r.Err, c.err);
    EXPECT_EQ(r.Out, c.usage ? usage : "");
  }
}

TEST_F(CommandLine, NothingIsWrittenWhenTheCommandLineFails) {
  Write("m.zlm", "not read");
  Write("in.tab", "not read");
  for (const Strings& args : {Strings{"m.zlm", "in.tab", "out.tab", "-bogus"},
                              Strings{"-help", "m.zlm", "in.tab", "out.tab"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult r = Run(args);
    EXPECT_EQ(r.Signal, 0);
    EXPECT_FALSE(Exists("out.tab"));
    EXPECT_EQ(Read("m.zlm"), "not read");
    EXPECT_EQ(Read("in.tab"), "not read");
  }
}

}  // namespace
}  // namespace zolm::e2e
