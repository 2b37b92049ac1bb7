/*
 * Runs the program entry in memory and checks its exit code, its exact error-stream text and that
 * the usage text is printed once. ZOLmEvalRun gets fresh string streams through RunInMemory, so
 * each case sees only what its own run wrote. Separate tests pin the layout of the usage text, the
 * once-per-run rule of Usage, the verbose settings block and the yes/no form of WriteSetting. Each
 * test builds its own TRunState or streams, so no state passes from one test to the next.
 */
#include "program/zolmeval.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/messages.h"
#include "program/args.h"

namespace zolm {
namespace {

using Strings = std::vector<std::string>;

// Exit code of one run together with everything it wrote to standard output and to standard error.
struct RunOutput {
  int code;
  std::string out, err;
};

// Fresh streams per call, so the strings hold exactly this run's output and nothing from an
// earlier case.
RunOutput RunInMemory(const Strings& argv) {
  std::ostringstream out, err;
  const int code = ZOLmEvalRun(argv, out, err);
  return {code, out.str(), err.str()};
}

// Counts matches, overlapping ones included, because each search restarts one character past the
// last hit; for example "aaa" holds "aa" twice.
std::size_t Occurrences(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(UsageText, HasItsLinesAndColumns) {
  // 31 lines, each ended by a line break; the descriptions line up.
  const std::string usage(msg::kUsageText);
  std::vector<std::string> lines;
  std::istringstream in(usage);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(usage.back(), '\n');
  EXPECT_EQ(lines[1], "ZOLmEval: ZOLm command-line evaluator");
  for (int n : {1, 3, 5, 10, 16}) EXPECT_EQ(lines[n - 1], "") << n;
  for (int n = 7; n <= 9; ++n) {
    EXPECT_EQ(lines[n - 1][11], ' ') << n;
    EXPECT_NE(lines[n - 1][12], ' ') << n;
  }
  for (int n : {12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}) {
    EXPECT_EQ(lines[n - 1][20], ' ') << n;
    EXPECT_NE(lines[n - 1][21], ' ') << n;
  }
  // lines[30] is the 31st and last line: a continuation indented by 21 spaces to the description
  // column.
  EXPECT_EQ(lines[30].find_first_not_of(' '), 21u);
}

// The second call must add nothing: the output holds exactly one copy, and UsageShown is set by
// the first call.
TEST(UsageText, PrintedAtMostOncePerRun) {
  std::ostringstream out;
  TRunState state(out);
  Usage(state);
  Usage(state);
  EXPECT_TRUE(state.UsageShown);
  EXPECT_EQ(out.str(), msg::kUsageText);
}

// The expected block shows the format Validate takes from each file's extension: "tab" for in.tab,
// "csv" for out.csv, and an empty format for the model file.
TEST(ProgramSettings, BlockShowsFlagsAndValidatedArguments) {
  std::ostringstream out;
  TRunState state(out);
  TEvalArgs args(state);
  args.Parse(Strings{"-verbose", "m.zlm", "in.tab", "out.csv"});
  args.Validate();
  WriteProgramSettings(state, args);
  EXPECT_EQ(out.str(),
            "Program settings:\n"
            " Verbose: yes\n"
            " Save only: no\n"
            " Keep options: no\n"
            "Program arguments:\n"
            " 1. m.zlm: \n"
            " 2. in.tab: tab\n"
            " 3. out.csv: csv\n");
}

TEST(ProgramSettings, WriteSettingSaysYesOrNo) {
  std::ostringstream out;
  WriteSetting(out, true, "Keep options");
  WriteSetting(out, false, "Save only");
  EXPECT_EQ(out.str(), " Keep options: yes\n Save only: no\n");
}

// Command lines that end before any file is touched.
TEST(ZOLmEvalRun, CommandLineOutcomes) {
  const std::string usage(msg::kUsageText);
  struct Case {
    Strings argv;
    int code;
    std::string err;
  };
  // Each case gives the arguments, the exit code and the exact error-stream text; the expected
  // messages show settings reported lower-cased ("-Verbose" as "-verbose"), and "-TAB" accepted
  // while "-L" is refused.
  const Case cases[] = {
      {{}, 2, "ZOLmEval error: Input required: ZOLm model file\n"},
      {{"-verbose", "-keep"}, 2, "ZOLmEval error: Input required: ZOLm model file\n"},
      {{"m.zlm"}, 2, "ZOLmEval error: Input required: Options data file\n"},
      {{"-Verbose", "m.zlm", "in.tab"}, 2, "ZOLmEval error: Unknown format setting: -verbose\n"},
      {{"m.zlm", "in.tab", "-TAB", "-L"}, 2, "ZOLmEval error: Unknown format setting: -l\n"},
      {{"m.zlm", "-", "in.tab"}, 2, "ZOLmEval error: Empty format setting\n"},
      // Help anywhere wins over everything validation would report.
      {{"-help"}, 0, ""},
      {{"-?"}, 0, ""},
      {{"-bogus", "m.zlm", "-help"}, 0, ""},
      {{"m.zlm", "in.tab", "out.csv", "-?", "-x"}, 0, ""},
      // ...but not over an error met while parsing, before or after it.
      {{"-", "-help"}, 2, "ZOLmEval error: Empty format setting\n"},
      {{"-help", "-"}, 2, "ZOLmEval error: Empty format setting\n"},
      // A line break inside a message prints as one space.
      {{"m.zlm", "-ta\nb", "-c\r\nsv", "in"}, 2, "ZOLmEval error: Unknown format setting: -ta b\n"},
      {{"m.zlm", "-c\r\nsv\rx", "in"}, 2, "ZOLmEval error: Unknown format setting: -c sv x\n"},
  };
  // SCOPED_TRACE prints the failing case's argument list alongside any failed expectation.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    const RunOutput r = RunInMemory(c.argv);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.err, c.err);
    // The usage text follows every command-line error and every help, once.
    EXPECT_EQ(r.out, usage);
  }
}

// -bad makes validation fail although -verbose was given, so the test expects no settings block
// anywhere in the output.
TEST(ZOLmEvalRun, VerboseBlockIsNotPrintedForCommandLineErrors) {
  const RunOutput r = RunInMemory({"-verbose", "m.zlm", "-bad", "in.tab"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(Occurrences(r.out, "Program settings:"), 0u);
}

// With badbit set on the output stream, even a help run, which otherwise exits with 0, must exit
// with 1 and print the fixed error line.
TEST(ZOLmEvalRun, UnwritableStandardOutputIsAFailure) {
  std::ostringstream out, err;
  out.setstate(std::ios::badbit);
  EXPECT_EQ(ZOLmEvalRun(Strings{"-help"}, out, err), 1);
  EXPECT_EQ(err.str(), "Error: Cannot write to standard output\n");
}

}  // namespace
}  // namespace zolm
