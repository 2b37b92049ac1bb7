// The whole program as a user runs it: real model and option files in a
// fresh folder, the real executable, and the exact bytes it prints and
// writes. Each table row is one run; the runner also checks that the model
// and input files are left as they were and that nothing else (a temporary
// file, an output that should not exist) is left in the folder.
//
// Most rows use the small car model of tests/data/e2e: Car (unacc, acc, good)
// from Price (high, medium, low) and Comfort (low, high); Comfort from Seats
// (few, many) and Trunk (small, big).
//   Car:     (high, *) unacc; (medium or low, low) acc; (medium or low, high) good
//   Comfort: high only for (many, big)
// car.zlm has the default option-data settings and two stored options whose
// aggregate values are stored deliberately wrong (Car unacc, Comfort low for
// "Stored", which evaluates to good and high). car_text.zlm stores value
// names, basic attributes only, transposed, not indented, and no options.
// wide.zlm has two attributes with 256-value scales, Top equal to Leaf.
// linked.zlm links same-named attributes: Deal (no, yes) from Price and
// Value (low, high); Value from a second Price and Quality (low, high). The
// first Price takes the value entered for the second. Value is high for a
// low price, or a medium one with high quality; Deal is yes when Value is
// high and the price is not high.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e_util.h"

namespace zolm::e2e {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;

// Lines each ended by CR LF: what every written option file looks like.
std::string Crlf(std::initializer_list<std::string_view> Lines) {
  std::string s;
  for (std::string_view l : Lines) (s += l) += "\r\n";
  return s;
}

// Lines each ended by LF: the usage text and the progress log.
std::string Lf(std::initializer_list<std::string_view> Lines) {
  std::string s;
  for (std::string_view l : Lines) (s += l) += '\n';
  return s;
}

// UTF-16 bytes of a text (byte-order mark included when the text has one).
std::string Utf16(std::u16string_view Text, bool BigEndian) {
  std::string s;
  for (char16_t c : Text) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    s += BigEndian ? hi : lo;
    s += BigEndian ? lo : hi;
  }
  return s;
}

// Input file contents that are not written literally.
const std::string kFolder = "<folder>";  // an empty folder of that name
// "@name": a copy of tests/data/e2e/name.
// Expected output contents that are not bytes.
const std::string kAbsent = "<absent>";  // the file must not exist

const std::pair<std::string, std::string> kCar{"car.zlm", "@car.zlm"};
const std::pair<std::string, std::string> kCarText{"car_text.zlm", "@car_text.zlm"};

// Options A to D in base 1, normal orientation. A: high, many, big;
// B: medium, many, small; C: low, few, any trunk; D: medium, few or many, big.
const std::string kInBase1 = Crlf({
    "\tA\tB\tC\tD",
    "Price\t1\t2\t3\t2",
    "Seats\t2\t2\t1\t1;2",
    "Trunk\t2\t1\t*\t2",
});
const std::string kInBase0 = Crlf({
    "\tA\tB\tC\tD",
    "Price\t0\t1\t2\t1",
    "Seats\t1\t1\t0\t0;1",
    "Trunk\t1\t0\t*\t1",
});
// The same options as CSV, some fields quoted and some not.
const std::string kInCsv = Crlf({
    R"("","A","B","C","D")",
    R"("Price","1","2","3","2")",
    R"(Seats,2,2,1,"1;2")",
    R"("Trunk",2,"1","*","2")",
});

// Evaluated A to D, all attributes, indented, normal orientation. Comfort
// of D covers the whole scale (shown "*"), so Car of D is acc or good.
const std::string kAllBase1 = Crlf({
    "\tA\tB\tC\tD",
    "Car\t1\t2\t2\t2;3",
    ". Price\t1\t2\t3\t2",
    ". Comfort\t2\t1\t1\t*",
    ". . Seats\t2\t2\t1\t1;2",
    ". . Trunk\t2\t1\t*\t2",
});
const std::string kAllBase0 = Crlf({
    "\tA\tB\tC\tD",
    "Car\t0\t1\t1\t1;2",
    ". Price\t0\t1\t2\t1",
    ". Comfort\t1\t0\t0\t*",
    ". . Seats\t1\t1\t0\t0;1",
    ". . Trunk\t1\t0\t*\t1",
});
const std::string kAllText = Crlf({
    "\tA\tB\tC\tD",
    "Car\tunacc\tacc\tacc\tacc;good",
    ". Price\thigh\tmedium\tlow\tmedium",
    ". Comfort\thigh\tlow\tlow\t*",
    ". . Seats\tmany\tmany\tfew\tfew;many",
    ". . Trunk\tbig\tsmall\t*\tbig",
});
const std::string kAllBase1Csv = Crlf({
    R"("","A","B","C","D")",
    R"("Car","1","2","2","2;3")",
    R"(". Price","1","2","3","2")",
    R"(". Comfort","2","1","1","*")",
    R"(". . Seats","2","2","1","1;2")",
    R"(". . Trunk","2","1","*","2")",
});
// car_text.zlm's own format: value names, basic only, transposed, flat.
const std::string kBasicTextTransposed = Crlf({
    "\tPrice\tSeats\tTrunk",
    "A\thigh\tmany\tbig",
    "B\tmedium\tmany\tsmall",
    "C\tlow\tfew\t*",
    "D\tmedium\tfew;many\tbig",
});

struct Scenario {
  std::string Name;
  Strings Args;
  Files Inputs;  // written into the folder before the run
  int Code;
  std::string Err;    // exact standard error; "{dir}" stands for the folder
  Files Outputs;      // exact bytes of each file afterwards, or kAbsent
  std::string Out{};  // exact standard output, "{dir}" as above
};

class RunSteps : public TempDirTest {
 protected:
  static std::string InDir(std::string Text, const std::string& Where) {
    for (std::size_t p; (p = Text.find("{dir}")) != std::string::npos;) {
      Text.replace(p, 5, Where);
    }
    return Text;
  }

  static std::string InputBytes(const std::string& Contents) {
    if (!Contents.empty() && Contents[0] == '@') {
      return ReadFile(TestDataPath("e2e/" + Contents.substr(1)));
    }
    return Contents;
  }

  void Check(const std::vector<Scenario>& Table) {
    for (std::size_t i = 0; i < Table.size(); ++i) Check(Table[i], Dir / std::to_string(i));
  }

  void Check(const Scenario& S, const fs::path& Folder) {
    SCOPED_TRACE(S.Name + ": " + ::testing::PrintToString(S.Args));
    fs::create_directories(Folder);
    std::set<std::string> Left;  // files that must be in the folder afterwards
    for (const auto& [Name, Contents] : S.Inputs) {
      if (Contents == kFolder) {
        fs::create_directories(Folder / Name);
      } else {
        WriteFile(Folder / Name, InputBytes(Contents));
        Left.insert(Name);
      }
    }
    const std::string Where = fs::canonical(Folder).string();

    const RunResult R = RunZOLmEval(S.Args, Folder);
    EXPECT_EQ(R.Signal, 0) << ::testing::PrintToString(R);
    EXPECT_EQ(R.ExitCode, S.Code) << ::testing::PrintToString(R);
    EXPECT_EQ(R.Out, InDir(S.Out, Where));
    EXPECT_EQ(R.Err, InDir(S.Err, Where));

    std::set<std::string> Written;
    for (const auto& [Name, Contents] : S.Outputs) {
      if (Contents == kAbsent) {
        EXPECT_FALSE(fs::exists(Folder / Name)) << Name << " should not exist";
        continue;
      }
      Written.insert(Name);
      Left.insert(Name);
      if (!fs::exists(Folder / Name)) {
        ADD_FAILURE() << Name << " was not written";
        continue;
      }
      EXPECT_EQ(ReadFile(Folder / Name), Contents) << Name;
    }
    // The model file and the input file are never written.
    for (const auto& [Name, Contents] : S.Inputs) {
      if (Contents != kFolder && !Written.count(Name)) {
        EXPECT_EQ(ReadFile(Folder / Name), InputBytes(Contents)) << Name << " was changed";
      }
    }
    // No temporary file or unexpected output is left behind.
    for (const fs::directory_entry& E : fs::recursive_directory_iterator(Folder)) {
      if (!E.is_regular_file()) continue;
      const std::string Rel = fs::relative(E.path(), Folder).string();
      EXPECT_TRUE(Left.count(Rel)) << "unexpected file " << Rel;
    }
  }
};

// The format state: extension defaults, words carried from file to file,
// the model file's words applied before every file's own, reset words.
TEST_F(RunSteps, FormatStatePerFile) {
  Check({
      {"the tab of the input stays in force for an output without extension",
       {"car.zlm", "in.tab", "out.txt"},
       {kCar, {"in.tab", kInBase1}},
       0,
       "",
       {{"out.txt", kAllBase1}}},
      {"-r returns to CSV and the model file's settings",
       {"car.zlm", "in.tab", "-r", "out.txt"},
       {kCar, {"in.tab", kInBase1}},
       0,
       "",
       {{"out.txt", kAllBase1Csv}}},
      {"the model file's words come before every file's own",
       {"-vt", "car.zlm", "in.tab", "-v1", "out1.tab", "out2.tab"},
       {kCar, {"in.tab", kAllText}},
       0,
       "",
       {{"out1.tab", kAllBase1}, {"out2.tab", kAllText}}},
      {"an explicit word overrides the extension",
       {"car.zlm", "-csv", "in.tab", "out.tab"},
       {kCar, {"in.tab", kInCsv}},
       0,
       "",
       {{"out.tab", kAllBase1}}},
      {"extensions in any letter case",
       {"car.zlm", "in.CSV", "out.TAB", "out.Csv"},
       {kCar, {"in.CSV", kInCsv}},
       0,
       "",
       {{"out.TAB", kAllBase1}, {"out.Csv", kAllBase1Csv}}},
      {"words after the last file act for every data file",
       {"car.zlm", "in.tab", "o1.csv", "o2.tab", "-v0", "-ab"},
       {kCar, {"in.tab", kInBase0}},
       0,
       "",
       {{"o1.csv", Crlf({
                       R"("","A","B","C","D")",
                       R"(". Price","0","1","2","1")",
                       R"(". . Seats","1","1","0","0;1")",
                       R"(". . Trunk","1","0","*","1")",
                   })},
        {"o2.tab", Crlf({
                       "\tA\tB\tC\tD",
                       ". Price\t0\t1\t2\t1",
                       ". . Seats\t1\t1\t0\t0;1",
                       ". . Trunk\t1\t0\t*\t1",
                   })}}},
      {"a stored orientation: -on for one file, -o brings it back",
       {"car_text.zlm", "in.tab", "-on", "a.tab", "-o", "b.tab"},
       {kCarText, {"in.tab", kBasicTextTransposed}},
       0,
       "",
       {{"a.tab", Crlf({
                      "\tA\tB\tC\tD",
                      "Price\thigh\tmedium\tlow\tmedium",
                      "Seats\tmany\tmany\tfew\tfew;many",
                      "Trunk\tbig\tsmall\t*\tbig",
                  })},
        {"b.tab", kBasicTextTransposed}}},
      {"single resets: v, a, i and o each return one setting to the model's",
       {"car_text.zlm", "in.tab", "-v1", "-aa", "-ii", "-on", "o1.tab", "-v", "-a", "o2.tab", "-i",
        "-o", "o3.tab"},
       {kCarText, {"in.tab", kBasicTextTransposed}},
       0,
       "",
       {{"o1.tab", kAllBase1},
        {"o2.tab", Crlf({
                       "\tA\tB\tC\tD",
                       ". Price\thigh\tmedium\tlow\tmedium",
                       ". . Seats\tmany\tmany\tfew\tfew;many",
                       ". . Trunk\tbig\tsmall\t*\tbig",
                   })},
        {"o3.tab", kBasicTextTransposed}}},
      {"an existing output file is replaced",
       {"car.zlm", "in.tab", "out.tab"},
       {kCar, {"in.tab", kInBase1}, {"out.tab", std::string(4096, 'x')}},
       0,
       "",
       {{"out.tab", kAllBase1}}},
  });
}

// Options stored in the model file: deleted by default, kept and updated
// with -keep, used as stored (not evaluated) with -save.
TEST_F(RunSteps, StoredOptions) {
  const std::string keepInput = Crlf({"\tSTORED\tNew", "Price\t1\t3"});
  Check({
      {"-save with only the model file", {"-save", "car.zlm"}, {kCar}, 0, "", {}},
      {"-save writes the stored values as stored, not evaluated",
       {"-save", "car.zlm", "out.tab"},
       {kCar},
       0,
       "",
       {{"out.tab", Crlf({
                        "\tStored\tSecond",
                        "Car\t1\t1",
                        ". Price\t3\t1",
                        ". Comfort\t1\t2",
                        ". . Seats\t2\t1",
                        ". . Trunk\t2\t1",
                    })}}},
      {"-zlm is -save; file 1 is an output with its own words",
       {"-zlm", "car.zlm", "-ot", "-vt", "out.csv"},
       {kCar},
       0,
       "",
       {{"out.csv", Crlf({
                        R"("","Car",". Price",". Comfort",". . Seats",". . Trunk")",
                        R"("Stored","unacc","low","low","many","big")",
                        R"("Second","unacc","high","high","few","small")",
                    })}}},
      {"-keep updates a stored option of the same name (any case) and appends the others",
       {"-keep", "car.zlm", "in.tab", "out.tab"},
       {kCar, {"in.tab", keepInput}},
       0,
       "",
       {{"out.tab", Crlf({
                        "\tStored\tSecond\tNew",
                        "Car\t1\t1\t2;3",
                        ". Price\t1\t1\t3",
                        ". Comfort\t2\t1\t*",
                        ". . Seats\t2\t1\t*",
                        ". . Trunk\t2\t1\t*",
                    })}}},
      {"without -keep the stored options are gone",
       {"car.zlm", "in.tab", "out.tab"},
       {kCar, {"in.tab", keepInput}},
       0,
       "",
       {{"out.tab", Crlf({
                        "\tSTORED\tNew",
                        "Car\t1\t2;3",
                        ". Price\t1\t3",
                        ". Comfort\t*\t*",
                        ". . Seats\t*\t*",
                        ". . Trunk\t*\t*",
                    })}}},
      {"no output file: loaded and evaluated, nothing written",
       {"car.zlm", "in.tab"},
       {kCar, {"in.tab", kInBase1}},
       0,
       "",
       {}},
  });
}

// Failures: one line on standard error, exit code 1, no usage text; what was
// written before the failure stays, nothing after it is written.
TEST_F(RunSteps, Failures) {
  const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
  Check({
      {"model file missing",
       {"nope.zlm", "in.tab", "out.tab"},
       {{"in.tab", kInBase1}},
       1,
       "Error: Cannot open file \"{dir}/nope.zlm\". No such file or directory\n",
       {{"out.tab", kAbsent}}},
      {"model file without XML header",
       {"bad.zlm", "in.tab", "out.tab"},
       {{"bad.zlm", "<ZOLm>\r\n</ZOLm>\r\n"}, {"in.tab", kInBase1}},
       1,
       "Error: Error reading XML around line 2: Missing or unrecognized XML header\n",
       {{"out.tab", kAbsent}}},
      {"document element in other letter case",
       {"bad.zlm", "in.tab"},
       {{"bad.zlm", header + "<zolm>\r\n</zolm>\r\n"}, {"in.tab", kInBase1}},
       1,
       "Error: Unsupported file format:\"{dir}/bad.zlm\"\n",
       {}},
      {"a setting that is not a Boolean",
       {"bad.zlm", "in.tab"},
       {{"bad.zlm",
         header +
             "<ZOLm>\r\n<SETTINGS>\r\n<OPTLEVELS>maybe</OPTLEVELS>\r\n</SETTINGS>\r\n</ZOLm>\r\n"},
        {"in.tab", kInBase1}},
       1,
       "Error: \"maybe\" is not a valid Boolean value\n",
       {}},
      {"input file missing",
       {"car.zlm", "nope.tab", "out.tab"},
       {kCar},
       1,
       "Error: Cannot open file \"{dir}/nope.tab\". No such file or directory\n",
       {{"out.tab", kAbsent}}},
      {"input file is a folder",
       {"car.zlm", "in.tab"},
       {kCar, {"in.tab", kFolder}},
       1,
       "Error: Cannot open file \"{dir}/in.tab\". Is a directory\n",
       {}},
      {"an invalid value",
       {"car.zlm", "in.tab", "out.tab"},
       {kCar, {"in.tab", Crlf({"\tA\tB\tC", "Price\t1\t2\tx"})}},
       1,
       "Error: Data read error: [Attribute 0, Option 2] Value \"x\"\n",
       {{"out.tab", kAbsent}}},
      {"a value set with one bad member is reported whole",
       {"car.zlm", "in.tab"},
       {kCar, {"in.tab", Crlf({"\tA", "Price\t1", "Seats\t1;3"})}},
       1,
       "Error: Data read error: [Attribute 1, Option 0] Value \"1;3\"\n",
       {}},
      {"indices are table indices after orientation",
       {"car.zlm", "-ot", "in.tab"},
       {kCar, {"in.tab", Crlf({"\tPrice\tSeats", "A\t1\t2", "B\t2\t3"})}},
       1,
       "Error: Data read error: [Attribute 1, Option 1] Value \"3\"\n",
       {}},
      {"a value of an aggregate attribute must fit its scale too",
       {"car.zlm", "in.tab"},
       {kCar, {"in.tab", Crlf({"\tA", "Car\t4"})}},
       1,
       "Error: Data read error: [Attribute 0, Option 0] Value \"4\"\n",
       {}},
      {"the second output cannot be created: the first stays",
       {"car.zlm", "in.tab", "out1.tab", "nodir/out2.tab", "out3.tab"},
       {kCar, {"in.tab", kInBase1}},
       1,
       "Error: Cannot create file \"{dir}/nodir/out2.tab\". No such file or directory\n",
       {{"out1.tab", kAllBase1}, {"nodir/out2.tab", kAbsent}, {"out3.tab", kAbsent}}},
      {"an output that is a folder",
       {"car.zlm", "in.tab", "sub"},
       {kCar, {"in.tab", kInBase1}, {"sub", kFolder}},
       1,
       "Error: Cannot create file \"{dir}/sub\". Is a directory\n",
       {}},
  });
}

// Option files as users write them: orientations, value forms, indentation,
// CSV quoting, odd lines and fields, letter case, empty files, encodings.
TEST_F(RunSteps, OptionFiles) {
  Check({
      {"an all-attribute output reads back to itself",
       {"car.zlm", "all.tab", "out.tab"},
       {kCar, {"all.tab", kAllBase1}},
       0,
       "",
       {{"out.tab", kAllBase1}}},
      {"base 0 in and out",
       {"car.zlm", "-v0", "in.tab", "out.tab"},
       {kCar, {"in.tab", kInBase0}},
       0,
       "",
       {{"out.tab", kAllBase0}}},
      {"indented names match only with indentation on",
       {"car.zlm", "-in", "all.tab", "-ii", "out.tab"},
       {kCar, {"all.tab", kAllBase1}},
       0,
       "Warning: \"all.tab\": unknown attributes ignored: "
       "\". Price\";\". Comfort\";\". . Seats\";\". . Trunk\"\n",
       {{"out.tab", Crlf({
                        "\tA\tB\tC\tD",
                        "Car\t*\t*\t*\t*",
                        ". Price\t*\t*\t*\t*",
                        ". Comfort\t*\t*\t*\t*",
                        ". . Seats\t*\t*\t*\t*",
                        ". . Trunk\t*\t*\t*\t*",
                    })}}},
      {"transposed input; outputs in both orientations",
       {"car.zlm", "-ot", "in.tab", "-on", "out.tab", "-ot", "out2.tab"},
       {kCar,
        {"in.tab", Crlf({
                       "\tPrice\t. . Seats\tTrunk",
                       "A\t1\t2\t2",
                       "B\t2\t2\t1",
                       "C\t3\t1\t*",
                       "D\t2\t1;2\t2",
                   })}},
       0,
       "",
       {{"out.tab", kAllBase1},
        {"out2.tab", Crlf({
                         "\tCar\t. Price\t. Comfort\t. . Seats\t. . Trunk",
                         "A\t1\t1\t2\t2\t2",
                         "B\t2\t2\t1\t2\t1",
                         "C\t2\t3\t1\t1\t*",
                         "D\t2;3\t2\t*\t1;2\t2",
                     })}}},
      {"CSV: value sets, quoted commas, doubled quotes dropped, unquoted lines",
       {"car.zlm", "in.csv", "out.csv"},
       {kCar,
        {"in.csv", Crlf({
                       R"("","Smith, Jones","Doe ""Jr""")",
                       R"("Price","1;2","3")",
                       R"(Seats,2,"1;2")",
                       R"("Trunk","2","2")",
                   })}},
       0,
       "",
       {{"out.csv", Crlf({
                        R"("","Smith, Jones","Doe Jr")",
                        R"("Car","1;3","2;3")",
                        R"(". Price","1;2","3")",
                        R"(". Comfort","2","*")",
                        R"(". . Seats","2","1;2")",
                        R"(". . Trunk","2","2")",
                    })}}},
      {"a double quote in a name is doubled in CSV output",
       {"car.zlm", "in.tab", "out.csv"},
       {kCar, {"in.tab", Crlf({"\tSay \"hi\"", "Price\t2"})}},
       0,
       "",
       {{"out.csv", Crlf({
                        R"("","Say ""hi""")",
                        R"("Car","2;3")",
                        R"(". Price","2")",
                        R"(". Comfort","*")",
                        R"(". . Seats","*")",
                        R"(". . Trunk","*")",
                    })}}},
      {"a trailing empty line in transposed input is an option without name or values",
       {"car.zlm", "-ot", "in.tab", "-on", "out.tab"},
       {kCar, {"in.tab", "\tPrice\r\nA\t3\r\n\r\n"}},
       0,
       "",
       {{"out.tab", Crlf({
                        "\tA\t",
                        "Car\t2;3\t*",
                        ". Price\t3\t*",
                        ". Comfort\t*\t*",
                        ". . Seats\t*\t*",
                        ". . Trunk\t*\t*",
                    })}}},
      {"a trailing empty line in normal input is an unmatched row, ignored",
       {"car.zlm", "in.tab", "out.tab"},
       {kCar, {"in.tab", "\tA\nPrice\t3\n\n"}},
       0,
       "",
       {{"out.tab", Crlf({
                        "\tA",
                        "Car\t2;3",
                        ". Price\t3",
                        ". Comfort\t*",
                        ". . Seats\t*",
                        ". . Trunk\t*",
                    })}}},
      {"a line longer than the header adds options without names",
       {"car.zlm", "in.tab", "out.tab"},
       {kCar, {"in.tab", Crlf({"\tA", "Price\t1\t3"})}},
       0,
       "",
       {{"out.tab", Crlf({
                        "\tA\t",
                        "Car\t1\t2;3",
                        ". Price\t1\t3",
                        ". Comfort\t*\t*",
                        ". . Seats\t*\t*",
                        ". . Trunk\t*\t*",
                    })}}},
      {"option names repeated in other letter case make one option, the later column wins",
       {"car.zlm", "in.tab", "out.tab"},
       {kCar, {"in.tab", Crlf({"\tCar\tcar", "Price\t1\t3", "Seats\t2"})}},
       0,
       "",
       {{"out.tab", Crlf({
                        "\tCar",
                        "Car\t2;3",
                        ". Price\t3",
                        ". Comfort\t*",
                        ". . Seats\t*",
                        ". . Trunk\t*",
                    })}}},
      {"aggregate, misspelt and unknown rows are read but not transferred",
       {"car.zlm", "in.tab", "out.tab"},
       {kCar,
        {"in.tab",
         Crlf({"\tB", "Car\t1", "price\t3", "Price\t2", "Seats\t2", "Trunk\t1", "Bogus\tx;y"})}},
       0,
       "Warning: \"in.tab\": unknown attributes ignored: \"price\";\"Bogus\"\n",
       {{"out.tab", Crlf({
                        "\tB",
                        "Car\t2",
                        ". Price\t2",
                        ". Comfort\t1",
                        ". . Seats\t2",
                        ". . Trunk\t1",
                    })}}},
      {"an empty input file gives no options",
       {"car.zlm", "in.tab", "out.tab"},
       {kCar, {"in.tab", ""}},
       0,
       "",
       {{"out.tab", Crlf({"", "Car", ". Price", ". Comfort", ". . Seats", ". . Trunk"})}}},
      {"a header line alone adds options without values",
       {"car.zlm", "in.tab", "out.csv"},
       {kCar, {"in.tab", "\tA\tB"}},
       0,
       "",
       {{"out.csv", Crlf({
                        R"("","A","B")",
                        R"("Car","*","*")",
                        R"(". Price","*","*")",
                        R"(". Comfort","*","*")",
                        R"(". . Seats","*","*")",
                        R"(". . Trunk","*","*")",
                    })}}},
      {"UTF-8 with byte-order mark in, UTF-8 without it out",
       {"car.zlm", "-ab", "in.tab", "out.tab"},
       {kCar, {"in.tab", "\xEF\xBB\xBF\t\xC5\xA0koda\tCitro\xC3\xABn\r\nPrice\t1\t2\r\n"}},
       0,
       "",
       {{"out.tab", Crlf({"\t\xC5\xA0koda\tCitro\xC3\xABn", ". Price\t1\t2", ". . Seats\t*\t*",
                          ". . Trunk\t*\t*"})}}},
      {"UTF-16 little-endian CSV with byte-order mark",
       {"car.zlm", "-ab", "in.csv", "out.tab"},
       {kCar, {"in.csv", Utf16(u"\uFEFF\"\",\"\u0160koda\"\r\n\"Price\",\"3\"\r\n", false)}},
       0,
       "",
       {{"out.tab", Crlf({"\t\xC5\xA0koda", ". Price\t3", ". . Seats\t*", ". . Trunk\t*"})}}},
      {"UTF-16 big-endian with byte-order mark",
       {"car.zlm", "-ab", "in.tab", "out.tab"},
       {kCar, {"in.tab", Utf16(u"\uFEFF\t\u20ACuro\r\nSeats\t2\r\n", true)}},
       0,
       "",
       {{"out.tab", Crlf({"\t\xE2\x82\xAC"
                          "uro",
                          ". Price\t*", ". . Seats\t2", ". . Trunk\t*"})}}},
      {"a file that is not UTF-8 is read as Windows-1252",
       {"car.zlm", "-ab", "in.tab", "out.tab"},
       {kCar, {"in.tab", "\tCitro\xEBn \x80\r\nTrunk\t1\r\n"}},
       0,
       "",
       {{"out.tab",
         Crlf({"\tCitro\xC3\xABn \xE2\x82\xAC", ". Price\t*", ". . Seats\t*", ". . Trunk\t1"})}}},
      {"a linked attribute carries its target's value and is no basic row",
       {"linked.zlm", "in.tab", "all.tab", "-ab", "basic.tab"},
       {{"linked.zlm", "@linked.zlm"},
        {"in.tab", Crlf({"\tX\tY", "Price\t3\t1", "Quality\t1\t2"})}},
       0,
       "",
       {{"all.tab", Crlf({
                        "\tX\tY",
                        "Deal\t2\t1",
                        ". Price\t3\t1",
                        ". Value\t2\t1",
                        ". . Price\t3\t1",
                        ". . Quality\t1\t2",
                    })},
        {"basic.tab", Crlf({"\tX\tY", ". . Price\t3\t1", ". . Quality\t1\t2"})}}},
      {"scales of 256 values: value numbers of any length in base 0 and base 1",
       {"wide.zlm", "in.tab", "-v0", "o0.tab", "-vt", "ot.tab", "-v1", "o1.tab"},
       {{"wide.zlm", "@wide.zlm"}, {"in.tab", Crlf({"\tX\tY\tZ", "Leaf\t256\t1;12\t10"})}},
       0,
       "",
       {{"o0.tab", Crlf({"\tX\tY\tZ", "Top\t255\t0;11\t9", ". Leaf\t255\t0;11\t9"})},
        {"ot.tab", Crlf({"\tX\tY\tZ", "Top\tv255\tv0;v11\tv9", ". Leaf\tv255\tv0;v11\tv9"})},
        {"o1.tab", Crlf({"\tX\tY\tZ", "Top\t256\t1;12\t10", ". Leaf\t256\t1;12\t10"})}}},
  });
}

// The progress log: every step's lines in order, the table of an output
// named /dev/stdout between its "Output file format settings" and "Saved
// options" lines, and a failure's error line after the log printed so far.
TEST_F(RunSteps, ProgressLog) {
  const std::string settings = Lf({"Program settings:", " Verbose: yes"});
  Check({
      {"a full run with two outputs, one of them standard output",
       {"-verbose", "car.zlm", "in.tab", "/dev/stdout", "out.csv"},
       {kCar, {"in.tab", kInBase1}},
       0,
       "",
       {{"out.csv", kAllBase1Csv}},
       settings +
           Lf({
               " Save only: no",
               " Keep options: no",
               "Program arguments:",
               " 1. car.zlm: ",
               " 2. in.tab: tab",
               " 3. /dev/stdout: ",
               " 4. out.csv: csv",
               "Loading ZOLm model: {dir}/car.zlm",
               "Loaded: Attributes 5 (3 basic, 2 aggregate), Scales 5, Functions 2, Options 2",
               "Loaded options deleted",
               "ZOLm file format settings: -csv -base1 -all -normal -indent",
               "Loading options from {dir}/in.tab",
               "Input file format settings: -tab -base1 -all -normal -indent",
               "Loaded options: 4",
               "Evaluated options: 4",
               "Saving options to /dev/stdout",
               "Output file format settings: -tab -base1 -all -normal -indent",
           }) +
           kAllBase1 +
           Lf({
               "Saved options: 4",
               "Saving options to {dir}/out.csv",
               "Output file format settings: -csv -base1 -all -normal -indent",
               "Saved options: 4",
           })},
      {"-save: the log ends with the model's format settings",
       {"-l", "-save", "car.zlm"},
       {kCar},
       0,
       "",
       {},
       settings +
           Lf({
               " Save only: yes",
               " Keep options: no",
               "Program arguments:",
               " 1. car.zlm: ",
               "Loading ZOLm model: {dir}/car.zlm",
               "Loaded: Attributes 5 (3 basic, 2 aggregate), Scales 5, Functions 2, Options 2",
               "ZOLm file format settings: -csv -base1 -all -normal -indent",
           })},
      {"-keep, the model file's own words shown only with the data file, an empty input",
       {"-ot", "-log", "-keep", "sub/../car_text.zlm", "-v1", "in.dat"},
       {kCarText, {"sub", kFolder}, {"in.dat", ""}},
       0,
       "",
       {},
       settings +
           Lf({
               " Save only: no",
               " Keep options: yes",
               "Program arguments:",
               " 1. sub/../car_text.zlm: ot",
               " 2. in.dat: v1",
               "Loading ZOLm model: {dir}/car_text.zlm",
               "Loaded: Attributes 5 (3 basic, 2 aggregate), Scales 5, Functions 2, Options 0",
               "ZOLm file format settings: -csv -text -basic -transpose -noindent",
               "Loading options from {dir}/in.dat",
               "Input file format settings: -csv -base1 -basic -transpose -noindent",
               "Loaded options: 0",
               "Evaluated options: 0",
           })},
      {"a failing output ends the log; the error goes to standard error",
       {"-verbose", "car.zlm", "in.tab", "nodir/out.tab"},
       {kCar, {"in.tab", kInBase1}},
       1,
       "Error: Cannot create file \"{dir}/nodir/out.tab\". No such file or directory\n",
       {},
       settings +
           Lf({
               " Save only: no",
               " Keep options: no",
               "Program arguments:",
               " 1. car.zlm: ",
               " 2. in.tab: tab",
               " 3. nodir/out.tab: tab",
               "Loading ZOLm model: {dir}/car.zlm",
               "Loaded: Attributes 5 (3 basic, 2 aggregate), Scales 5, Functions 2, Options 2",
               "Loaded options deleted",
               "ZOLm file format settings: -csv -base1 -all -normal -indent",
               "Loading options from {dir}/in.tab",
               "Input file format settings: -tab -base1 -all -normal -indent",
               "Loaded options: 4",
               "Evaluated options: 4",
               "Saving options to {dir}/nodir/out.tab",
               "Output file format settings: -tab -base1 -all -normal -indent",
           })},
  });
}

// Standard output and standard error named as output files get the same
// bytes as a regular file in the same format, also for a table far larger
// than one write.
TEST_F(RunSteps, StandardStreamsAsOutputs) {
  std::string header, price = "Price", seats = "Seats";
  for (int i = 0; i < 20000; ++i) {
    header += "\tOption" + std::to_string(i);
    price += '\t' + std::to_string(i % 3 + 1);
    seats += (i % 2 ? "\t1" : "\t1;2");
  }
  CopyTestData("e2e/car.zlm", "car.zlm");
  Write("in.tab", header + "\n" + price + "\n" + seats + "\n");

  const RunResult R =
      Run({"car.zlm", "in.tab", "/dev/stdout", "out.tab", "-csv", "/dev/stderr", "out.csv"});
  ASSERT_EQ(R.ExitCode, 0) << R.Err.substr(0, 200);
  ASSERT_GT(R.Out.size(), std::size_t{1} << 17);
  EXPECT_TRUE(R.Out == Read("out.tab")) << "standard output differs from out.tab";
  EXPECT_TRUE(R.Err == Read("out.csv")) << "standard error differs from out.csv";
  EXPECT_EQ(R.Err.substr(0, 16), "\"\",\"Option0\",\"Op");
}

// The bundled example, run as build.sh runs it. The golden table was
// checked against an independent evaluation of the example's rules.
TEST_F(RunSteps, BundledExample) {
  for (const char* Name : {"supplier.zlm", "suppliers.tab"}) {
    fs::copy_file(fs::path(ZOLM_EXAMPLES) / Name, Path(Name));
  }
  const std::string golden = ReadFile(TestDataPath("e2e/supplier_evaluated.tab"));

  RunResult R = Run({"supplier.zlm", "suppliers.tab", "-tab", "-indent", "/dev/stdout"});
  EXPECT_EQ(R.ExitCode, 0) << ::testing::PrintToString(R);
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(R.Out, golden);

  // Written as CSV and read back (aggregate rows included), the options
  // evaluate to the same table.
  R = Run({"supplier.zlm", "suppliers.tab", "all.csv"});
  ASSERT_EQ(R.ExitCode, 0) << ::testing::PrintToString(R);
  R = Run({"supplier.zlm", "all.csv", "-tab", "again.tab"});
  ASSERT_EQ(R.ExitCode, 0) << ::testing::PrintToString(R);
  EXPECT_EQ(Read("again.tab"), golden);
}

// A chain of 100,000 attributes, each but the last negating its one input:
// read, linked, evaluated and written without running out of stack (20,000 under the
// sanitizers, whose larger stack frames run out sooner).
TEST_F(RunSteps, DeepModel) {
  constexpr int kDepth = kSanitized ? 20000 : 100000;
  std::string model = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZOLm>\n";
  for (int i = 0; i < kDepth; ++i) {
    model += "<ATTRIBUTE><NAME>A" + std::to_string(i) +
             "</NAME><SCALE><SCALEVALUE><NAME>no</NAME></SCALEVALUE>"
             "<SCALEVALUE><NAME>yes</NAME></SCALEVALUE></SCALE>";
    if (i + 1 < kDepth) model += "<FUNCTION><LOW>10</LOW></FUNCTION>";
    model += '\n';
  }
  for (int i = 0; i < kDepth; ++i) model += "</ATTRIBUTE>";
  model += "\n</ZOLm>\n";
  Write("deep.zlm", model);
  Write("in.tab", "\tX\tY\nA" + std::to_string(kDepth - 1) + "\tyes\tno\n");

  // A longer limit than the default, still catching a hang.
  const RunResult R =
      RunProgram(ZOLMEVAL_EXE, {"-vt", "-in", "deep.zlm", "in.tab", "out.tab"}, Dir, 300);
  ASSERT_EQ(R.ExitCode, 0) << ::testing::PrintToString(R);
  std::string expected = "\tX\tY\r\n";
  for (int i = 0; i < kDepth; ++i) {
    const bool leafValue = (kDepth - 1 - i) % 2 == 0;  // X's leaf is yes, Y's is no
    expected += "A" + std::to_string(i) + (leafValue ? "\tyes\tno\r\n" : "\tno\tyes\r\n");
  }
  EXPECT_EQ(Read("out.tab"), expected);
}

}  // namespace
}  // namespace zolm::e2e
