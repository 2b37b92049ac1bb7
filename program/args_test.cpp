/*
 * Tests how TArgs and TEvalArgs split a command line: files and their per-file words, general
 * parameters that set run-state flags, validation that adds extension words and reports missing
 * files or unknown words, the numbered listing, and the accessors' bounds. Most tests are tables
 * run through the Parsed fixture, with each case traced by its argv so a failure names its command
 * line. Errors are matched by the exact EZOLmError message text, so a changed message breaks these
 * tests.
 */
#include "program/args.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundation/lists.h"
#include "program/zolmeval.h"

namespace zolm {
namespace {

using ::testing::ElementsAreArray;
using Strings = std::vector<std::string>;

// A parsed command line with the run state its general parameters set.
struct Parsed {
  // Declaration order matters: members are built in this order, so out exists before state takes
  // it and state exists before args refers to it. Reordering them would hand an unbuilt object to
  // a constructor.
  std::ostringstream out;
  TRunState state{out};
  TEvalArgs args{state};

  // Only parsing happens here; each test calls Validate itself, so parse-only cases see the words
  // before extension words are added.
  explicit Parsed(const Strings& argv) { args.Parse(argv); }

  // Goes through the public accessors, so their bounds checks run too; with no files both helpers
  // return empty vectors.
  Strings Files() const {
    Strings r;
    for (int i = 0; i < args.Count(); ++i) r.push_back(args.GetFiles(i));
    return r;
  }
  Strings Params() const {
    Strings r;
    for (int i = 0; i < args.Count(); ++i) r.push_back(args.GetParams(i));
    return r;
  }
};

// An empty B with CheckEmpty false returns A as it is, so two empty texts give "" with no stray
// space; a B holding several words is joined whole.
TEST(AddParam, JoinsWithOneSpaceAndRejectsEmptyWhenAsked) {
  EXPECT_EQ(AddParam("", "", false), "");
  EXPECT_EQ(AddParam("tab", "", false), "tab");
  EXPECT_EQ(AddParam("", "ot", false), "ot");
  EXPECT_EQ(AddParam("tab", "ot", true), "tab ot");
  EXPECT_EQ(AddParam("tab csv", "v0 r", true), "tab csv v0 r");
  try {
    AddParam("tab", "", true);
    FAIL() << "no error";
  } catch (const EZOLmError& e) {
    EXPECT_STREQ(e.what(), "Empty format setting");
  }
}

struct ParseCase {
  Strings argv;
  Strings files;
  Strings params;  // before validation
};

// The words pending before a file go to that file, and those after the last file join entry 0; in
// the second case "tab" comes before m.zlm and "ot" follows out.dat, so entry 0 becomes "tab ot".
TEST(TArgsParse, SplitsFilesAndTheirWords) {
  const ParseCase cases[] = {
      {{"m.zlm", "in.tab", "out.csv"}, {"m.zlm", "in.tab", "out.csv"}, {"", "", ""}},
      // Words after the last file join the model file's entry.
      {{"-tab", "m.zlm", "in.dat", "out.dat", "-ot"},
       {"m.zlm", "in.dat", "out.dat"},
       {"tab ot", "", ""}},
      {{"m.zlm", "-csv", "in.tab", "out.TAB"}, {"m.zlm", "in.tab", "out.TAB"}, {"", "csv", ""}},
      // Empty arguments are skipped and do not end the pending words.
      {{"m.zlm", "-v0", "", "-ab", "in.tab", ""}, {"m.zlm", "in.tab"}, {"", "v0 ab"}},
      // Only A..Z are lowered; the word is trimmed of controls and blanks.
      {{"-TAB", "m.zlm", "-\t Base1 \r", "in"}, {"m.zlm", "in"}, {"tab", "base1"}},
      {{"-TÄB", "m.zlm"}, {"m.zlm"}, {"tÄb"}},
      // One argument may hold several words; inner spacing is kept.
      {{"m.zlm", "-tab  csv", "in"}, {"m.zlm", "in"}, {"", "tab  csv"}},
      // Wrong-case general parameters are format words.
      {{"-Verbose", "-L", "m.zlm"}, {"m.zlm"}, {"verbose l"}},
      {{"--tab", "m.zlm"}, {"m.zlm"}, {"-tab"}},
      // Words without any file are dropped.
      {{"-tab", "-v0"}, {}, {}},
      {{}, {}, {}},
      // A name that merely contains "-" later is a file.
      {{"m-1.zlm", "in-2.tab"}, {"m-1.zlm", "in-2.tab"}, {"", ""}},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    Parsed p(c.argv);
    EXPECT_THAT(p.Files(), ElementsAreArray(c.files));
    EXPECT_THAT(p.Params(), ElementsAreArray(c.params));
    // No case uses a general parameter spelled exactly, so every flag must stay false; "-Verbose"
    // and "-L" end up as words.
    EXPECT_FALSE(p.state.Verbose || p.state.SaveOnly || p.state.KeepOptions);
  }
}

// Parse clears both lists first, so the earlier "tab" word and both earlier files are gone and
// x.zlm gets an empty entry.
TEST(TArgsParse, ReparseStartsAfresh) {
  Parsed p({"-tab", "m.zlm", "in.tab"});
  p.args.Parse(Strings{"x.zlm"});
  EXPECT_THAT(p.Files(), ElementsAreArray(Strings{"x.zlm"}));
  EXPECT_THAT(p.Params(), ElementsAreArray(Strings{""}));
}

// "-" and "- \t" are both empty after trimming, and the error is raised during Parse, before any
// validation; in the third case the pending "tab" does not prevent it.
TEST(TArgsParse, EmptyFormatParameterFailsWhileParsing) {
  for (const Strings& argv : {Strings{"-"}, Strings{"m.zlm", "- \t"}, Strings{"-tab", "-", "m"}}) {
    SCOPED_TRACE(::testing::PrintToString(argv));
    std::ostringstream out;
    TRunState state(out);
    TEvalArgs args(state);
    try {
      args.Parse(argv);
      FAIL() << "no error";
    } catch (const EZOLmError& e) {
      EXPECT_STREQ(e.what(), "Empty format setting");
    }
  }
}

// The base ParseGeneralParam accepts nothing, so "-verbose" and "-save" become words; "-save"
// comes after the last file and joins entry 0.
TEST(TArgsParse, PlainTArgsKnowsNoGeneralParameters) {
  TArgs args;
  args.Parse(Strings{"-verbose", "m.zlm", "-save"});
  ASSERT_EQ(args.Count(), 1);
  EXPECT_EQ(args.GetParams(0), "verbose save");
}

// A general parameter is handled wherever it stands, even after the last file, and leaves no word
// in any entry.
TEST(TEvalArgsParse, GeneralParametersSetFlagsWhereverTheyStand) {
  struct Case {
    Strings argv;
    bool verbose, saveOnly, keep;
  };
  const Case cases[] = {
      {{"-l", "m.zlm", "in"}, true, false, false},
      {{"m.zlm", "in", "-log"}, true, false, false},
      {{"m.zlm", "-verbose", "in"}, true, false, false},
      {{"-save", "m.zlm"}, false, true, false},
      {{"m.zlm", "-zlm"}, false, true, false},
      {{"m.zlm", "in", "-keep"}, false, false, true},
      {{"-keep", "-l", "-zlm", "m.zlm"}, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    Parsed p(c.argv);
    EXPECT_EQ(p.state.Verbose, c.verbose);
    EXPECT_EQ(p.state.SaveOnly, c.saveOnly);
    EXPECT_EQ(p.state.KeepOptions, c.keep);
    // General parameters belong to no file.
    for (const std::string& params : p.Params()) EXPECT_EQ(params, "");
    // Only help prints, so without it nothing is written and the usage flag stays unset.
    EXPECT_FALSE(p.state.UsageShown);
    EXPECT_EQ(p.out.str(), "");
  }
}

// Help does not stop parsing: "-verbose" and the file "in" after it are still taken. "-help" and
// "-?" together give a single usage text.
TEST(TEvalArgsParse, HelpPrintsUsageOnceAndParsingGoesOn) {
  Parsed p({"-help", "m.zlm", "-?", "-verbose", "in"});
  EXPECT_TRUE(p.state.UsageShown);
  EXPECT_TRUE(p.state.Verbose);
  EXPECT_EQ(p.args.Count(), 2);
  const std::string out = p.out.str();
  // find and rfind agree only when the text occurs at most once; the next check rules out zero.
  EXPECT_EQ(out.find("Usage: ZOLmEval"), out.rfind("Usage: ZOLmEval"));
  EXPECT_NE(out.find("Usage: ZOLmEval"), std::string::npos);
}

// An empty message means Validate must succeed; an empty params list skips the comparison of
// words.
struct ValidateCase {
  Strings argv;
  Strings params;       // after validation, when it succeeds
  std::string message;  // the EZOLmError message, when it fails
};

// In the second case "-csv" belongs to in.tab, so validation gives "tab csv", and csv wins once
// the words are applied left to right. "-bogus m.zlm" fails for the missing options file even
// though bogus is not a word, because file checks run first. Messages put "-" before the word, so
// the word "-tab" from "--tab" is shown as "--tab". A tab inside "-tab\tcsv" is expected to stay
// within one word.
TEST(TEvalArgsValidate, AddsExtensionWordsAndChecksFilesAndWords) {
  const ValidateCase cases[] = {
      {{"m.zlm", "in.tab", "out.csv"}, {"", "tab", "csv"}, ""},
      // The extension word goes first, so the file's own word wins.
      {{"m.zlm", "-csv", "in.tab", "out.TAB"}, {"", "tab csv", "tab"}, ""},
      {{"-tab", "m.zlm", "in.dat", "out.dat", "-ot"}, {"tab ot", "", ""}, ""},
      // The model file never gets an extension word.
      {{"m.csv", "in.Csv", "out"}, {"", "csv", ""}, ""},
      // Only the last component's last extension counts.
      {{"m.zlm", "dir.tab/in", "out.tab.bak", ".tab", "x/out.", "a.b/c.CSV"},
       {"", "", "", "tab", "", "csv"},
       ""},
      {{"-save", "m.zlm", "out.tab"}, {"", "tab"}, ""},
      {{"-save", "m.zlm"}, {""}, ""},
      {{"-vt", "m.zlm", "in.tab", "-v1", "out1.tab", "out2.tab"},
       {"vt", "tab", "tab v1", "tab"},
       ""},
      // Every one of the 33 words passes.
      {{"-tab csv v v0 v1 vt base0 base1 text a aa ab all basic i ii in i+ i- indent no_indent",
        "m.zlm", "-noindent o on ot normal transpose r rv ra ri ro reset", "in"},
       {"tab csv v v0 v1 vt base0 base1 text a aa ab all basic i ii in i+ i- indent no_indent",
        "noindent o on ot normal transpose r rv ra ri ro reset"},
       ""},
      // Missing files are reported before bad words, model file first.
      {{}, {}, "Input required: ZOLm model file"},
      {{"-bogus", "-l"}, {}, "Input required: ZOLm model file"},
      {{"m.zlm"}, {}, "Input required: Options data file"},
      {{"-bogus", "m.zlm"}, {}, "Input required: Options data file"},
      // Words are checked file by file, left to right; the first bad one fails.
      {{"m.zlm", "-tab", "-foo", "-bar", "in"}, {}, "Unknown format setting: -foo"},
      {{"m.zlm", "-foo", "in", "-bar"}, {}, "Unknown format setting: -bar"},
      {{"-Verbose", "m.zlm", "in"}, {}, "Unknown format setting: -verbose"},
      {{"-L", "m.zlm", "in"}, {}, "Unknown format setting: -l"},
      {{"--tab", "m.zlm", "in"}, {}, "Unknown format setting: --tab"},
      {{"-rx", "m.zlm", "in"}, {}, "Unknown format setting: -rx"},
      {{"-help", "m.zlm", "in"}, {}, ""},
      {{"-tab\tcsv", "m.zlm", "in"}, {}, "Unknown format setting: -tab\tcsv"},
      {{"-TÄB", "m.zlm", "in"}, {}, "Unknown format setting: -tÄb"},
  };
  for (const ValidateCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    Parsed p(c.argv);
    if (c.message.empty()) {
      ASSERT_NO_THROW(p.args.Validate());
      if (!c.params.empty()) {
        EXPECT_THAT(p.Params(), ElementsAreArray(c.params));
      }
    } else {
      // ADD_FAILURE does not end the test, so the other cases still run; an exception other than
      // EZOLmError escapes the catch and fails the test.
      try {
        p.args.Validate();
        ADD_FAILURE() << "no error";
      } catch (const EZOLmError& e) {
        EXPECT_EQ(e.what(), c.message);
      }
    }
  }
}

// "a/b.c/d" gives "" because only "d", the last component, is searched; "x." and "dir/" give ""
// because nothing follows the dot or slash; "f.Ä" keeps Ä because only A to Z are lowered.
TEST(FileExtensionWord, TakesTheLastExtensionOfTheLastComponent) {
  const std::pair<std::string, std::string> cases[] = {
      {"out.tab", "tab"}, {"OUT.TaB", "tab"},   {"a/b.c/d", ""}, {"noext", ""}, {"x.", ""},
      {".csv", "csv"},    {"a.tab.csv", "csv"}, {"", ""},        {"dir/", ""},  {"d.x/f.Ä", "Ä"},
  };
  for (const auto& [name, ext] : cases) EXPECT_EQ(FileExtensionWord(name), ext) << name;
}

// Validate runs first, so in.tab lists "tab v0". Ten files show the two-digit number field: 1 to 9
// get a leading space, while 10 fills it. Files with no words still print a space after the colon.
TEST(TArgsWrite, OneNumberedLinePerFile) {
  Parsed p({"m.zlm", "-v0", "in.tab", "out.csv", "f4", "f5", "f6", "f7", "f8", "f9", "f10"});
  p.args.Validate();
  std::ostringstream out;
  p.args.Write(out);
  EXPECT_EQ(out.str(),
            " 1. m.zlm: \n"
            " 2. in.tab: tab v0\n"
            " 3. out.csv: csv\n"
            " 4. f4: \n 5. f5: \n 6. f6: \n 7. f7: \n 8. f8: \n 9. f9: \n"
            "10. f10: \n");
}

// -1 and Count() (here 2) are the nearest indices outside the range, and each accessor must reject
// both.
TEST(TArgsAccess, IndexOutsideTheFilesFails) {
  Parsed p({"m.zlm", "in"});
  EXPECT_EQ(p.args.GetFiles(1), "in");
  for (int idx : {-1, 2}) {
    EXPECT_THROW(p.args.GetFiles(idx), EListError) << idx;
    EXPECT_THROW(p.args.GetParams(idx), EListError) << idx;
  }
}

}  // namespace
}  // namespace zolm
