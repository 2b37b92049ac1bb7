// End-to-end tests of `zolm evaluate`: every layout and cell form of a data file gives the
// same evaluated table (exact text), on the bulk and on the general path; every output
// format; the same values as ZOLmEval on the bundled example; and a table of bad files with
// the one line each is refused with.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e_util.h"

namespace zolm::e2e {
namespace {

// Each test gets its own copy of the files in tests/data/evaluate, so tests may overwrite inputs
// or add files without changing the shared test data.
class EvaluateTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    for (const auto& Entry : std::filesystem::directory_iterator(TestDataPath("evaluate"))) {
      std::filesystem::copy_file(Entry.path(), Path(Entry.path().filename().string()));
    }
  }
  // Args is taken by value so evaluate can be put in front without changing the caller's vector;
  // every call through this helper therefore runs zolm evaluate.
  RunResult Zolm(std::vector<std::string> Args) const {
    Args.insert(Args.begin(), "evaluate");
    return RunProgram(ZOLM_EXE, Args, Dir);
  }
};

// The four flats of tests/data/evaluate, evaluated: Old Mill has an undefined noise, so its
// overall value is undefined; Station Road an undefined upkeep, which its low price makes
// irrelevant for the cost.
constexpr const char* kFlatsCsv =
    "option,Flat,Cost,Price,Upkeep,Noise\n"
    "Elm Street 4,good,low,low,low,low\n"
    "\"Harbour View, 12\",acceptable,medium,medium,high,medium\n"
    "Old Mill,*,high;medium,high;medium,low,*\n"
    "Station Road,acceptable,low,low,*,high\n";
// The same in value numbers.
constexpr const char* kFlatsNumbers =
    "option,Flat,Cost,Price,Upkeep,Noise\n"
    "Elm Street 4,3,3,3,2,1\n"
    "\"Harbour View, 12\",2,2,2,1,2\n"
    "Old Mill,*,1;2,1;2,2,*\n"
    "Station Road,2,3,3,*,3\n";

// Every case reads the same four options and must yield kFlatsCsv, or kFlatsNumbers when value
// numbers are asked for, first on the default path and again with --path general.
TEST_F(EvaluateTest, EveryLayoutAndFormGivesTheSameTableOnBothPaths) {
  // The same four options written in every layout and form a data file may take.
  Write("bom.csv", "\xEF\xBB\xBF" + ReadFile(Path("flats.csv")));
  // Only the basic attributes are given; the empty line between records is skipped, the quoted set
  // keeps its semicolon, and Station Road's empty upkeep field is undefined, shown as * in
  // kFlatsCsv.
  Write("crlf.csv",
        "flat,Price,Upkeep,Noise\r\nElm Street 4,low,low,low\r\n"
        "\"Harbour View, 12\",medium,high,medium\r\n\r\n"
        "Old Mill,\"high;medium\",low,*\r\nStation Road,low,,high\r\n");
  // Names and values carry blanks and mixed case; Old Mill's noise is an empty last field, and
  // Station Road's line ends in two extra delimiters that do not count as fields.
  Write("spaced.csv",
        "  flat , Price , Upkeep , Noise \nElm Street 4, low, Low ,LOW\n"
        "\"Harbour View, 12\",medium , high, medium\n"
        "Old Mill,high ; medium,low,\nStation Road,low,*,high,,\n");
  // The header starts with a tab, so the name column has no heading, and each attribute is named
  // by its path from the root, such as \Flat\Cost\Price; this file is read with --tab.
  Write("paths.data",
        "\t\\Flat\\Cost\\Price\t\\Flat\\Cost\\Upkeep\t\\Flat\\Noise\n"
        "Elm Street 4\tlow\tlow\tlow\nHarbour View, 12\tmedium\thigh\tmedium\n"
        "Old Mill\thigh;medium\tlow\t*\nStation Road\tlow\t\thigh\n");
  // Options are columns and attributes rows; the Upkeep row stops after three options, so Station
  // Road's upkeep is undefined, as is Old Mill's empty noise.
  Write("columns.csv",
        ",Elm Street 4,\"Harbour View, 12\",Old Mill,Station Road\n"
        "Price,low,medium,high;medium,low\nUpkeep,low,high,low\n"
        "Noise,low,medium,,high\n");
  // Value numbers in the columns layout, read only with --values numbers; sets are written as 1;2
  // and an undefined value as *.
  Write("numbers_columns.tab",
        "\tElm Street 4\tHarbour View, 12\tOld Mill\tStation Road\n"
        ". . Price\t3\t2\t1;2\t3\n. . Upkeep\t2\t1\t2\t*\n. Noise\t1\t2\t*\t3\n");
  struct Case {
    std::vector<std::string> Args;
    std::string What;
  };
  const std::vector<Case> Cases = {
      {{"flats.csv"}, "one row per option, CSV, plain names"},
      {{"flats_rows.tab"}, "one row per option, tab, indented names"},
      {{"flats_columns.tab"}, "the model's layout, tab, indented, an aggregate row"},
      {{"columns.csv"}, "the model's layout, CSV, a short row"},
      {{"flats_numbers.csv", "--values", "numbers"}, "value numbers (the result in numbers)"},
      {{"numbers_columns.tab", "--values", "numbers"}, "value numbers, the model's layout"},
      {{"bom.csv"}, "a byte-order mark"},
      {{"crlf.csv"}, "CR LF, an empty line, a quoted set, a short line"},
      {{"spaced.csv"}, "blanks around names and values, letter case, trailing delimiters"},
      {{"paths.data", "--tab"}, "attribute paths, tab-delimited by option"},
      {{"flats_rows.tab", "--layout", "rows"}, "layout given"},
      {{"flats_columns.tab", "--layout", "columns"}, "layout given"},
  };
  for (const Case& C : Cases) {
    // A run with --values numbers prints value numbers: a value's position in its scale counted
    // from 1, so Price low, third of (high, medium, low), prints as 3 and Noise low, first of
    // (low, medium, high), as 1.
    const bool InNumbers = std::find(C.Args.begin(), C.Args.end(), "numbers") != C.Args.end();
    std::vector<std::string> Args{"flats.zlm"};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    const RunResult Bulk = Zolm(Args);
    EXPECT_EQ(Bulk.ExitCode, 0) << C.What << "\n" << Bulk.Err;
    EXPECT_EQ(Bulk.Err, "") << C.What;
    EXPECT_EQ(Bulk.Out, std::string(InNumbers ? kFlatsNumbers : kFlatsCsv)) << C.What;
    // The same arguments plus --path general must give the bulk output exactly; only exit code and
    // stdout are compared.
    Args.insert(Args.end(), {"--path", "general"});
    const RunResult General = Zolm(Args);
    EXPECT_EQ(General.ExitCode, 0) << C.What;
    EXPECT_EQ(General.Out, Bulk.Out) << C.What;
  }
}

TEST_F(EvaluateTest, OutputFormatsAndAttributes) {
  struct Case {
    std::string Data;
    std::vector<std::string> Args;
    std::string Out;
  };
  // --attributes basic keeps only the basic columns; a list may mix names and paths such as
  // \Flat\Cost; JSON writes an undefined value as null and a set as an array, with --values
  // numbers as plain numbers; jsonl prints one object per line without brackets.
  const std::vector<Case> Cases = {
      {"flats.csv",
       {"--format", "tsv", "--attributes", "basic"},
       "option\tPrice\tUpkeep\tNoise\n"
       "Elm Street 4\tlow\tlow\tlow\n"
       "Harbour View, 12\tmedium\thigh\tmedium\n"
       "Old Mill\thigh;medium\tlow\t*\n"
       "Station Road\tlow\t*\thigh\n"},
      {"flats.csv",
       {"--format", "json", "--attributes", "Flat,\\Flat\\Cost"},
       "[\n"
       "{\"option\": \"Elm Street 4\", \"Flat\": \"good\", \"Cost\": \"low\"},\n"
       "{\"option\": \"Harbour View, 12\", \"Flat\": \"acceptable\", \"Cost\": \"medium\"},\n"
       "{\"option\": \"Old Mill\", \"Flat\": null, \"Cost\": [\"high\",\"medium\"]},\n"
       "{\"option\": \"Station Road\", \"Flat\": \"acceptable\", \"Cost\": \"low\"}\n"
       "]\n"},
      {"flats_numbers.csv",
       {"--format", "jsonl", "--attributes", "Noise,Flat", "--values", "numbers", "--layout",
        "rows", "--missing", "undefined", "--ignore-unknown"},
       "{\"option\": \"Elm Street 4\", \"Noise\": 1, \"Flat\": 3}\n"
       "{\"option\": \"Harbour View, 12\", \"Noise\": 2, \"Flat\": 2}\n"
       "{\"option\": \"Old Mill\", \"Noise\": null, \"Flat\": null}\n"
       "{\"option\": \"Station Road\", \"Noise\": 3, \"Flat\": 2}\n"},
  };
  for (const Case& C : Cases) {
    std::vector<std::string> Args{"flats.zlm", C.Data};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    const RunResult R = Zolm(Args);
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    // C.Args[1] is the value of --format in every case, so a failure is labelled tsv, json or
    // jsonl.
    EXPECT_EQ(R.Out, C.Out) << C.Args[1];
    // The general path must print the same text for each format.
    Args.insert(Args.end(), {"--path", "general"});
    EXPECT_EQ(Zolm(Args).Out, C.Out) << C.Args[1];
  }
}

TEST_F(EvaluateTest, WritesFilesAtomicallyInTheFormatOfTheirExtension) {
  // Without --format the format follows the extension of -o: .tsv gives tab-separated output.
  EXPECT_EQ(Zolm({"flats.zlm", "flats.csv", "-o", "out.tsv"}).ExitCode, 0);
  EXPECT_EQ(Read("out.tsv").find("option\tFlat\tCost\tPrice\tUpkeep\tNoise\nElm Street 4\t"), 0u);
  // --output is the long form of -o, and the extension is recognised in upper case too.
  EXPECT_EQ(
      Zolm({"flats.zlm", "flats.csv", "--output", "out.JSONL", "--attributes", "Flat"}).ExitCode,
      0);
  EXPECT_EQ(Read("out.JSONL").find("{\"option\": \"Elm Street 4\", \"Flat\": \"good\"}\n{"), 0u);
  EXPECT_EQ(Zolm({"flats.zlm", "flats.csv", "-o", "out.csv"}).ExitCode, 0);
  // A .csv file must hold exactly the table that flats.csv gives on stdout.
  EXPECT_EQ(Read("out.csv"), kFlatsCsv);

  // A failure leaves the target as it was.
  Write("bad.csv", "flat,Price,Upkeep,Noise\nA,low,low,lod\n");
  // lod is no value of Noise, so the run fails with exit 1 and the existing out.csv must keep its
  // earlier contents.
  EXPECT_EQ(Zolm({"flats.zlm", "bad.csv", "-o", "out.csv"}).ExitCode, 1);
  EXPECT_EQ(Read("out.csv"), kFlatsCsv);
  // Nor may a failed run create a target that did not exist.
  EXPECT_EQ(Zolm({"flats.zlm", "bad.csv", "-o", "new.csv"}).ExitCode, 1);
  EXPECT_FALSE(Exists("new.csv"));
  // Counts what remains to show no temporary file survived: 9 is the five files from SetUp,
  // out.tsv, out.JSONL, out.csv and bad.csv.
  std::vector<std::string> Left;
  for (const auto& E : std::filesystem::directory_iterator(Dir))
    Left.push_back(E.path().filename());
  EXPECT_EQ(Left.size(), 9u) << "five data files, three outputs, bad.csv: no temporary file";
}

// The bundled example in ZOLmEval's layout: zolm evaluate finds the layout itself and gives
// ZOLmEval's values.
TEST_F(EvaluateTest, MatchesZOLmEvalOnTheExample) {
  std::filesystem::copy_file(std::filesystem::path(ZOLM_EXAMPLES) / "supplier.zlm",
                             Path("supplier.zlm"));
  std::filesystem::copy_file(std::filesystem::path(ZOLM_EXAMPLES) / "suppliers.tab",
                             Path("suppliers.tab"));
  // Run produces the reference table ref.tab from the same model and data; its exit code must be 0
  // before anything is compared.
  const RunResult Ref =
      Run({"supplier.zlm", "suppliers.tab", "-ot", "-all", "-noindent", "ref.tab"});
  ASSERT_EQ(Ref.ExitCode, 0) << Ref.Err;
  // zolm heads the name column with option, so the word is put in front of the reference's first
  // line to make both headers alike.
  std::string Expected = "option" + Read("ref.tab");
  // The reference ends lines with CR LF; erasing the CR of each pair leaves the LF endings zolm
  // prints.
  for (std::size_t At; (At = Expected.find("\r\n")) != std::string::npos;) Expected.erase(At, 1);
  // auto lets zolm choose its path, general forces the general one; both must match the reference.
  for (const char* Path : {"auto", "general"}) {
    const RunResult R = Zolm({"supplier.zlm", "suppliers.tab", "--format", "tsv", "--path", Path});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Out, Expected) << Path;
  }
}

TEST_F(EvaluateTest, ManyOptionsGiveTheSameTableOnBothPaths) {
  // Enough options for the file to be read and written in many parts on several threads.
  std::mt19937 Rnd(5);
  // The cell forms drawn for each attribute: single values, sets joined by ;, * and, for Price, an
  // empty cell; the fixed seed makes the draws repeatable.
  const char* Price[] = {"high", "medium", "low", "high;low", "*", ""};
  const char* Upkeep[] = {"high", "low", "*"};
  const char* Noise[] = {"low", "medium", "high", "low;medium;high"};
  // The columns come in a different order from the other files, and the first is called name.
  std::string Data = "name,Noise,Upkeep,Price\n";
  for (int i = 0; i < 30000; ++i) {
    // Rnd() % N gives an index below each array's size: 4 noises, 3 upkeeps, 6 prices.
    Data += "o" + std::to_string(i) + "," + Noise[Rnd() % 4] + "," + Upkeep[Rnd() % 3] + "," +
            Price[Rnd() % 6] + "\n";
  }
  Write("many.csv", Data);
  const RunResult Bulk = Zolm({"flats.zlm", "many.csv"});
  const RunResult General = Zolm({"flats.zlm", "many.csv", "--path", "general"});
  ASSERT_EQ(Bulk.ExitCode, 0) << Bulk.Err;
  // One header line plus 30000 option lines makes 30001; index 30000 is the last option, o29999,
  // so no row was lost at the end.
  EXPECT_EQ(SplitLines(Bulk.Out).size(), 30001u);
  EXPECT_EQ(SplitLines(Bulk.Out)[30000].substr(0, 7), "o29999,");
  // EXPECT_TRUE on == keeps a failure from printing both long outputs in full.
  EXPECT_TRUE(Bulk.Out == General.Out);
}

// Every mistake in a data file: exit code 1 and one line naming the file, the line, the
// column and what was expected.
TEST_F(EvaluateTest, BadFilesAreRefusedWithOneLineEach) {
  const std::string Head = "flat,Price,Upkeep,Noise\n";
  struct Case {
    std::string Data;
    std::vector<std::string> Args;
    std::string Err;
  };
  const std::vector<Case> Cases = {
      {Head + "A,low,low,low\nB,low,low,lod\n",
       {},
       "d.csv:3: column \"Noise\": \"lod\" is no value of Noise (low, medium, high); did you mean "
       "\"low\"?"},
      {Head + "A,low,high;hig,low\n",
       {},
       "d.csv:2: column \"Upkeep\": \"hig\" is no value of Upkeep (high, low); did you mean "
       "\"high\"?"},
      {Head + "A,low,low,quiet\n",
       {},
       "d.csv:2: column \"Noise\": \"quiet\" is no value of Noise (low, medium, high)"},
      {Head + "A,3,low,low\n",
       {},
       "d.csv:2: column \"Price\": \"3\" is no value of Price (high, medium, low); value numbers "
       "need --values numbers"},
      {Head + "A,3,2,4\n",
       {"--values", "numbers"},
       "d.csv:2: column \"Noise\": \"4\" is no value number of Noise (1 to 3)"},
      {Head + "A,3,0,1\n",
       {"--values", "numbers"},
       "d.csv:2: column \"Upkeep\": \"0\" is no value number of Upkeep (1 to 2)"},
      {"flat,Price,Upkeep,Noize\nA,low,low,low\n",
       {},
       "d.csv:1: column \"Noize\" names no attribute of the model; did you mean \"Noise\"?"},
      {"flat,Price,Upkeep,Loudness\nA,low,low,low\n",
       {},
       "d.csv:1: column \"Loudness\" names no attribute of the model"},
      {"flat,Price,Upkeep\nA,low,low\n",
       {},
       "d.csv: no column for the basic attributes \"Noise\"; --missing undefined leaves them "
       "undefined"},
      {",A\nPrice,low\nNoise,low\n",
       {},
       "d.csv: no row for the basic attributes \"Upkeep\"; --missing undefined leaves them "
       "undefined"},
      {",A,B\nPrice,low,high\nUpkep,low,low\nNoise,low,low\n",
       {},
       "d.csv:3: row \"Upkep\" names no attribute of the model; did you mean \"Upkeep\"?"},
      {",A,B\nPrice,low,high\nUpkeep,low,low\nNoise,low,lod\n",
       {},
       "d.csv:4: column \"B\": \"lod\" is no value of Noise (low, medium, high); did you mean "
       "\"low\"?"},
      {"flat,Price,Upkeep,Price,Noise\nA,low,low,low,low\n",
       {},
       "d.csv:1: column \"Price\" names the attribute Price a second time"},
      {"flat,Prize,Upkep,Noize\nA,low,low,low\n",
       {},
       "d.csv: cannot tell the layout: 0 of 3 names in the first row (none) and 0 of 1 in the "
       "first column (none) are attributes of the model; give --layout rows or --layout columns"},
      {"flat,Price,Oak\nNoise,low,low\nElm,low,low\n",
       {},
       "d.csv: cannot tell the layout: 1 of 2 names in the first row (\"Price\") and 1 of 2 in "
       "the first column (\"Noise\") are attributes of the model; give --layout rows or "
       "--layout columns"},
      {Head + "A,low,low,low,high\n", {}, "d.csv:2: 5 fields, but the header has 4"},
      {Head + "A,low,low,low\n\"B,low,low,low\n",
       {},
       "d.csv:3: a quoted field has no closing quote"},
      {Head + "A,\"low,low,low\n", {}, "d.csv:2: a quoted field has no closing quote"},
      {"\r\n\n", {}, "d.csv: the file is empty"},
      {Head + "A,low,low,low\n",
       {"--attributes", "Flat,Nose"},
       "Unknown attribute \"Nose\" in model \"Flat\"; did you mean \"Noise\"?"},
  };
  for (const Case& C : Cases) {
    // The same d.csv is rewritten for each case.
    Write("d.csv", C.Data);
    std::vector<std::string> Args{"flats.zlm", "d.csv"};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    const RunResult R = Zolm(Args);
    // A bad file is exit 1, not the usage exit 2, with exactly one error line on stderr and
    // nothing on stdout.
    EXPECT_EQ(R.ExitCode, 1) << C.Data;
    EXPECT_EQ(R.Err, "zolm: error: " + C.Err + "\n") << C.Data;
    EXPECT_EQ(R.Out, "") << C.Data;
    // The general path finds the same first mistake.
    Args.insert(Args.end(), {"--path", "general"});
    EXPECT_EQ(Zolm(Args).Err, R.Err) << C.Data;
  }
}

TEST_F(EvaluateTest, UnknownNamesAndMissingAttributesOnRequest) {
  // Colour is no attribute of the model, and there is no Upkeep column.
  Write("d.csv", "flat,Price,Colour,Noise\nA,low,red,high\n");
  // --ignore-unknown turns the Colour column into a warning with exit 0, --missing undefined makes
  // the absent Upkeep *, and --attributes basic limits the output to the basic columns.
  const RunResult R = Zolm({"flats.zlm", "d.csv", "--ignore-unknown", "--missing", "undefined",
                            "--attributes", "basic"});
  EXPECT_EQ(R.ExitCode, 0);
  EXPECT_EQ(R.Err,
            "zolm: warning: d.csv:1: column \"Colour\" names no attribute of the model "
            "and is ignored\n");
  EXPECT_EQ(R.Out, "option,Price,Upkeep,Noise\nA,low,*,high\n");
}

// Command-line mistakes exit 2 and end with a pointer to evaluate --help, unlike the data-file
// errors above that exit 1.
TEST_F(EvaluateTest, CommandLineMistakesAreUsageErrors) {
  struct Case {
    std::vector<std::string> Args;
    std::string Err;
  };
  // An -o naming an input is refused even when written as ./flats.zlm and even with --format
  // given; an unknown extension needs --format; --csv and --tab cannot be combined.
  const std::vector<Case> Cases = {
      {{"-o", "flats.csv"},
       "\"flats.csv\" is an input of this command; write the results to another file"},
      {{"-o", "./flats.zlm", "--format", "csv"},
       "\"./flats.zlm\" is an input of this command; write the results to another file"},
      {{"-o", "out.xls"},
       "Cannot tell the output format of \"out.xls\"; use .csv, .tsv, .json or "
       ".jsonl, or give --format"},
      {{"--csv", "--tab"}, "--csv and --tab exclude each other"},
  };
  for (const Case& C : Cases) {
    std::vector<std::string> Args{"flats.zlm", "flats.csv"};
    Args.insert(Args.end(), C.Args.begin(), C.Args.end());
    const RunResult R = Zolm(Args);
    EXPECT_EQ(R.ExitCode, 2);
    EXPECT_EQ(R.Err,
              "zolm: error: " + C.Err + "\nTry 'zolm evaluate --help' for more information.\n");
  }
  // The refused -o flats.csv run must not have touched the input.
  EXPECT_EQ(Read("flats.csv"), ReadFile(TestDataPath("evaluate/flats.csv")));
}

}  // namespace
}  // namespace zolm::e2e

namespace zolm::e2e {
namespace {

// chart, whatif and render --data read data files through the same reader: a file of one
// row per option with value names is read right, and a bad one gets the same line.
TEST_F(EvaluateTest, ChartWhatIfAndRenderReadDataFilesTheSameWay) {
  // --option is given in lower case and still finds Harbour View, 12, which whatif prints first in
  // the spelling of the data.
  const RunResult WhatIf = RunProgram(
      ZOLM_EXE, {"whatif", "flats.zlm", "flats.csv", "--option", "harbour view, 12"}, Dir);
  EXPECT_EQ(WhatIf.ExitCode, 0) << WhatIf.Err;
  EXPECT_EQ(WhatIf.Out.find("Option: Harbour View, 12\nFlat = acceptable\n"), 0u) << WhatIf.Out;
  // The same lookup in a file of value numbers works with --values numbers.
  const RunResult Columns = RunProgram(ZOLM_EXE,
                                       {"whatif", "flats.zlm", "flats_numbers.csv", "--values",
                                        "numbers", "--option", "Elm Street 4"},
                                       Dir);
  EXPECT_EQ(Columns.Out.find("Option: Elm Street 4\nFlat = good\n"), 0u) << Columns.Err;
  // chart writes the SVG named as its third argument; it must contain an option name from the
  // data.
  EXPECT_EQ(
      RunProgram(ZOLM_EXE, {"chart", "flats.zlm", "flats_rows.tab", "chart.svg"}, Dir).ExitCode, 0);
  EXPECT_NE(Read("chart.svg").find("Old Mill"), std::string::npos);

  Write("bad.csv", "flat,Price,Upkeep,Noise\nA,low,low,lod\n");
  const std::string Line =
      "zolm: error: bad.csv:2: column \"Noise\": \"lod\" is no value of Noise "
      "(low, medium, high); did you mean \"low\"?\n";
  // evaluate, whatif, chart and render --data must each fail with exit 1 and this exact line.
  for (const std::vector<std::string>& Args : std::vector<std::vector<std::string>>{
           {"evaluate", "flats.zlm", "bad.csv"},
           {"whatif", "flats.zlm", "bad.csv", "--option", "A"},
           {"chart", "flats.zlm", "bad.csv", "out.svg"},
           {"render", "flats.zlm", "out.svg", "--data", "bad.csv", "--option", "A"}}) {
    const RunResult R = RunProgram(ZOLM_EXE, Args, Dir);
    EXPECT_EQ(R.ExitCode, 1) << Args.front();
    EXPECT_EQ(R.Err, Line) << Args.front();
  }
  // Neither failed chart nor failed render left out.svg behind.
  EXPECT_FALSE(Exists("out.svg"));
}

}  // namespace
}  // namespace zolm::e2e

namespace zolm::e2e {
namespace {

// Data files are text files like every other: Windows-1252 without a byte-order mark, UTF-16
// with one; the result is UTF-8.
TEST_F(EvaluateTest, ReadsTheEncodingsOfEveryTextFile) {
  // No byte-order mark and one byte outside ASCII in the option name.
  Write("cp1252.csv", "flat,Price,Upkeep,Noise\nCaf\xE9,low,low,low\n");
  // The two-byte mark, then each byte of the same text followed by a zero byte, giving two bytes
  // per character.
  std::string Utf16 = "\xFF\xFE";
  for (const char C : std::string("flat,Price,Upkeep,Noise\nCaf\xE9,low,low,low\n")) {
    Utf16 += C;
    Utf16 += '\0';
  }
  Write("utf16.csv", Utf16);
  for (const char* File : {"cp1252.csv", "utf16.csv"}) {
    const RunResult R = Zolm({"flats.zlm", File});
    EXPECT_EQ(R.ExitCode, 0) << File << R.Err;
    // Both files give one and the same output, so both readings of the name agree.
    EXPECT_EQ(R.Out, "option,Flat,Cost,Price,Upkeep,Noise\nCaf\xC3\xA9,good,low,low,low,low\n")
        << File;
  }
}

}  // namespace
}  // namespace zolm::e2e
