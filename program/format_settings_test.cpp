#include "program/format_settings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "model/settings.h"
#include "program/args.h"
#include "program/zolmeval.h"

namespace zolm {
namespace {

using Strings = std::vector<std::string>;

TEST(IsFormatWord, AcceptsExactlyTheFormatWords) {
  const char* accepted[] = {"tab",      "csv",  "v",  "v0", "v1",     "vt",        "base0",
                            "base1",    "text", "a",  "aa", "ab",     "all",       "basic",
                            "i",        "ii",   "in", "i+", "i-",     "indent",    "no_indent",
                            "noindent", "o",    "on", "ot", "normal", "transpose", "r",
                            "rv",       "ra",   "ri", "ro", "reset"};
  EXPECT_EQ(std::size(accepted), 33u);
  for (const char* w : accepted) EXPECT_TRUE(IsFormatWord(w)) << w;
  for (const char* w : {"", "TAB", "-tab", "tab ", " tab", "rx", "x", "verbose", "l", "help",
                        "base2", "v2", "indent+", "no-indent", "transposed", "csv\t"}) {
    EXPECT_FALSE(IsFormatWord(w)) << w;
  }
}

// Settings as a model file could leave them, different from the built-in
// defaults, so that the reset words are told apart from the fixed words.
TZolmSettings StoredSettings() {
  TZolmSettings s;
  s.SetOptDataType(odtText);
  s.SetOptDataAll(false);
  s.SetOptTranspose(true);
  s.SetOptLevels(false);
  return s;
}

TEST(TFormatSettings, DefaultModelSettingsRenderAsCsvBase1AllNormalIndent) {
  TArgs args;
  TZolmSettings settings;
  TFormatSettings format(args, settings);
  EXPECT_EQ(format.FormatSettingsText(), "-csv -base1 -all -normal -indent");
}

TEST(TFormatSettings, SaveFormatDefaultsTakesTheModelSettingsAndCsv) {
  TArgs args;
  TZolmSettings settings;
  TFormatSettings format(args, settings);
  format.CsvFormat = false;
  settings = StoredSettings();
  format.SaveFormatDefaults();
  EXPECT_TRUE(format.CsvFormat);
  EXPECT_EQ(format.DefOptDataType(), odtText);
  EXPECT_FALSE(format.DefOptDataAll());
  EXPECT_TRUE(format.DefOptTranspose());
  EXPECT_FALSE(format.DefOptLevels());
  EXPECT_EQ(format.FormatSettingsText(), "-csv -text -basic -transpose -noindent");
}

TEST(TFormatSettings, EachWordSetsItsChoice) {
  // Start: tab-delimited, base 0, all, normal, indented; saved defaults are
  // text, basic, transposed, not indented.
  const std::pair<std::string, std::string> cases[] = {
      {"", "-tab -base0 -all -normal -indent"},
      {"csv", "-csv -base0 -all -normal -indent"},
      {"csv tab", "-tab -base0 -all -normal -indent"},
      {"r", "-csv -text -basic -transpose -noindent"},
      {"reset", "-csv -text -basic -transpose -noindent"},
      {"v", "-tab -text -all -normal -indent"},
      {"rv", "-tab -text -all -normal -indent"},
      {"v1", "-tab -base1 -all -normal -indent"},
      {"base1", "-tab -base1 -all -normal -indent"},
      {"vt", "-tab -text -all -normal -indent"},
      {"text", "-tab -text -all -normal -indent"},
      {"text v0", "-tab -base0 -all -normal -indent"},
      {"text base0", "-tab -base0 -all -normal -indent"},
      {"a", "-tab -base0 -basic -normal -indent"},
      {"ra", "-tab -base0 -basic -normal -indent"},
      {"ab", "-tab -base0 -basic -normal -indent"},
      {"basic", "-tab -base0 -basic -normal -indent"},
      {"basic aa", "-tab -base0 -all -normal -indent"},
      {"basic all", "-tab -base0 -all -normal -indent"},
      {"i", "-tab -base0 -all -normal -noindent"},
      {"ri", "-tab -base0 -all -normal -noindent"},
      {"in", "-tab -base0 -all -normal -noindent"},
      {"i-", "-tab -base0 -all -normal -noindent"},
      {"noindent", "-tab -base0 -all -normal -noindent"},
      {"no_indent", "-tab -base0 -all -normal -noindent"},
      {"in ii", "-tab -base0 -all -normal -indent"},
      {"in i+", "-tab -base0 -all -normal -indent"},
      {"in indent", "-tab -base0 -all -normal -indent"},
      {"o", "-tab -base0 -all -transpose -indent"},
      {"ro", "-tab -base0 -all -transpose -indent"},
      {"ot", "-tab -base0 -all -transpose -indent"},
      {"transpose", "-tab -base0 -all -transpose -indent"},
      {"ot on", "-tab -base0 -all -normal -indent"},
      {"ot normal", "-tab -base0 -all -normal -indent"},
      // Later words override earlier ones; a reset in between undoes them.
      {"vt ab r v1 tab", "-tab -base1 -basic -transpose -noindent"},
  };
  for (const auto& [words, expected] : cases) {
    SCOPED_TRACE(words);
    std::ostringstream out;
    TRunState state(out);
    TEvalArgs args(state);
    args.Parse(words.empty() ? Strings{"m.zlm", "in"} : Strings{"m.zlm", "-" + words, "in"});
    TZolmSettings settings = StoredSettings();
    TFormatSettings format(args, settings);
    settings.SetOptDataType(odtZero);
    settings.SetOptDataAll(true);
    settings.SetOptTranspose(false);
    settings.SetOptLevels(true);
    format.CsvFormat = false;
    format.ApplyParams(1);
    EXPECT_EQ(format.FormatSettingsText(), expected);
  }
}

TEST(TFormatSettings, UnknownWordIsACommandLineError) {
  TArgs args;
  TZolmSettings settings;
  TFormatSettings format(args, settings);
  try {
    format.ApplyWord("sideways");
    FAIL() << "no error";
  } catch (const EZOLmError& e) {
    EXPECT_STREQ(e.what(), "Unknown format setting: -sideways");
  }
}

// Runs the format state through the files of a command line the way the run
// does: defaults from the model settings, then each data file in order.
// Returns the format text in force for each data file.
Strings FormatsPerFile(const Strings& argv, const TZolmSettings& stored = TZolmSettings()) {
  std::ostringstream out;
  TRunState state(out);
  TEvalArgs args(state);
  args.Parse(argv);
  args.Validate();
  TZolmSettings settings = stored;
  TFormatSettings format(args, settings);
  format.SaveFormatDefaults();
  Strings r;
  for (int i = 1; i < args.Count(); ++i) {
    format.ApplyFileParams(i);
    r.push_back(format.FormatSettingsText());
  }
  return r;
}

TEST(TFormatSettings, StateCarriesOverFromFileToFile) {
  struct Case {
    Strings argv;
    Strings formats;
  };
  const Case cases[] = {
      // The "tab" of in.tab stays in force for out.txt.
      {{"m.zlm", "in.tab", "out.txt"},
       {"-tab -base1 -all -normal -indent", "-tab -base1 -all -normal -indent"}},
      // A reset brings back CSV and the model's settings.
      {{"m.zlm", "in.tab", "-r", "out.txt"},
       {"-tab -base1 -all -normal -indent", "-csv -base1 -all -normal -indent"}},
      // The model file's words are applied before every file's own words.
      {{"-vt", "m.zlm", "in.tab", "-v1", "out1.tab", "out2.tab"},
       {"-tab -text -all -normal -indent", "-tab -base1 -all -normal -indent",
        "-tab -text -all -normal -indent"}},
      // Words after the last file act like words before the model file.
      {{"m.zlm", "in.tab", "out1.csv", "-ab", "out2", "-in"},
       {"-tab -base1 -all -normal -noindent", "-csv -base1 -all -normal -noindent",
        "-csv -base1 -basic -normal -noindent"}},
      // An explicit word overrides the extension word.
      {{"m.zlm", "-csv", "in.tab"}, {"-csv -base1 -all -normal -indent"}},
      // With -save, file 1 is an output file like any other.
      {{"-save", "m.zlm", "-ot", "out.tab", "-tab", "out2"},
       {"-tab -base1 -all -transpose -indent", "-tab -base1 -all -transpose -indent"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.argv));
    EXPECT_EQ(FormatsPerFile(c.argv), c.formats);
  }
}

TEST(TFormatSettings, ResetWordsReturnToTheModelFilesSettings) {
  TZolmSettings stored;
  stored.SetOptTranspose(true);
  stored.SetOptDataType(odtZero);
  const Strings formats = FormatsPerFile(
      {"m.zlm", "in.tab", "-on", "-v1", "out1.tab", "-o", "out2.tab", "-rv", "out3.tab"}, stored);
  EXPECT_EQ(
      formats,
      (Strings{"-tab -base0 -all -transpose -indent", "-tab -base1 -all -normal -indent",
               "-tab -base1 -all -transpose -indent", "-tab -base0 -all -transpose -indent"}));
}

}  // namespace
}  // namespace zolm
