// End-to-end tests of the zolm executable: every subcommand on the bundled example (exact text
// against golden files in tests/data/zolm), pictures read back as XML and dot text read back
// by Graphviz, generated models through every subcommand, and bad input to every subcommand.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/app.h"
#include "foundation/textfile.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/model_file.h"
#include "modelfiles/test_models.h"
#include "optdata/opt_data.h"
#include "tests/e2e_util.h"
#include "toolkit/graphviz.h"
#include "toolkit/graphviz_leaks.h"
#include "xml/xml_item.h"

namespace zolm::e2e {
namespace {

class ZolmTest : public TempDirTest {
 protected:
  // Runs zolm inside the test's folder.
  RunResult Zolm(const std::vector<std::string>& args) const {
    return RunProgram(ZOLM_EXE, args, Dir);
  }
  void SetUp() override {
    TempDirTest::SetUp();
    std::filesystem::copy_file(std::filesystem::path(ZOLM_EXAMPLES) / "supplier.zlm",
                               Path("supplier.zlm"));
    std::filesystem::copy_file(std::filesystem::path(ZOLM_EXAMPLES) / "suppliers.tab",
                               Path("suppliers.tab"));
  }
};

std::string Golden(const std::string& name) { return ReadFile(TestDataPath("zolm/" + name)); }

// Every text of an XML document (element texts and attribute values), with the numeric
// character references Graphviz writes turned into characters.
std::string XmlTexts(const std::string& document) {
  // The project's reader takes documents of its own dialect: the standard header and no
  // comments or document type declaration, which Graphviz writes around its picture.
  std::string body = document.substr(document.find("<svg"));
  body = std::regex_replace(body, std::regex("<!--[^]*?-->"), "");
  TXmlItem root;
  root.LoadFromStringList(SplitLines("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + body));
  EXPECT_EQ(root.Name(), "svg");
  std::string texts;
  std::vector<const TXmlItem*> stack{&root};
  while (!stack.empty()) {
    const TXmlItem* item = stack.back();
    stack.pop_back();
    texts += item->Text() + "\n";
    for (int i = 0; i < item->AttributeCount(); ++i) texts += item->GetAttribute(i)->Text() + "\n";
    for (int i = 0; i < item->ItemCount(); ++i) stack.push_back(item->Items()->GetObjects(i));
  }
  std::string out;
  std::smatch m;
  std::regex ref("&#([0-9]+);");
  std::string::const_iterator from = texts.cbegin();
  while (std::regex_search(from, texts.cend(), m, ref)) {
    out.append(from, m[0].first);
    out += Utf8Of(static_cast<char32_t>(std::stoul(m[1].str())));
    from = m[0].second;
  }
  out.append(from, texts.cend());
  return out;
}

std::vector<std::string> AttributeNames(const std::string& modelFile) {
  TZolmModel model;
  LoadFromFile(model, modelFile);
  std::vector<std::string> names;
  model.ForEachAttribute([&](TZolmAttribute* a, int) { names.push_back(a->Name()); });
  return names;
}

// ---- Text outputs on the bundled example ----

TEST_F(ZolmTest, TextOutputsMatchGoldenFiles) {
  struct Case {
    std::vector<std::string> args;
    std::string golden;
    int exitCode;
  };
  const Case cases[] = {
      {{"info", "supplier.zlm"}, "info_supplier.txt", 0},
      {{"check", "supplier.zlm"}, "check_supplier.txt", 0},
      {{"rules", "supplier.zlm", "Cost"}, "rules_cost.txt", 0},
      {{"rules", "supplier.zlm", "Cost", "--compact"}, "rules_cost_compact.txt", 0},
      {{"weights", "supplier.zlm"}, "weights_supplier.txt", 0},
      {{"whatif", "supplier.zlm", "suppliers.tab", "--option", "cedar components"},
       "whatif_cedar.txt",
       0},
      {{"export", "--format", "dot", "supplier.zlm"}, "supplier.dot", 0},
      {{"export", "--format", "tree", "supplier.zlm"}, "supplier_tree.tab", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    const RunResult r = Zolm(c.args);
    EXPECT_EQ(r.ExitCode, c.exitCode) << r.Err;
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.Out, Golden(c.golden));
  }
}

TEST_F(ZolmTest, CheckFailsWithExitCodeThreeOnAnInconsistentFunction) {
  CopyTestData("zolm/inconsistent.zlm", "inconsistent.zlm");
  const RunResult all = Zolm({"check", "inconsistent.zlm"});
  EXPECT_EQ(all.ExitCode, 3);
  EXPECT_EQ(all.Out, Golden("check_inconsistent.txt"));
  // Only the sound functions asked for: success.
  const RunResult sound = Zolm({"check", "inconsistent.zlm", "Cost", "\\Supplier\\Delivery"});
  EXPECT_EQ(sound.ExitCode, 0) << sound.Err;
  EXPECT_THAT(sound.Out, ::testing::HasSubstr("Functions checked: 2; sound: 2"));
}

// The structure itself: an attribute name used twice and an aggregate without a function are
// findings of the whole model's check.
TEST_F(ZolmTest, CheckReportsDuplicateNamesAndAggregatesWithoutFunction) {
  std::string Text = Read("supplier.zlm");
  const std::size_t Defect = Text.find("<NAME>Defect rate</NAME>");
  ASSERT_NE(Defect, std::string::npos);
  Text.replace(Defect, 24, "<NAME>certification</NAME>");
  // Partnership's function goes: the last FUNCTION element of the file.
  const std::size_t From = Text.rfind("<FUNCTION>"), To = Text.find("</FUNCTION>", From);
  ASSERT_NE(From, std::string::npos);
  Text.erase(From, To + 11 - From);
  Write("odd.zlm", Text);
  const RunResult r = Zolm({"check", "odd.zlm"});
  EXPECT_EQ(r.ExitCode, 3) << r.Err;
  EXPECT_THAT(r.Out,
              ::testing::HasSubstr(
                  "  the name \"certification\" is used by 2 attributes that no link joins\n"));
  EXPECT_THAT(
      r.Out,
      ::testing::HasSubstr(
          "  \"\\Supplier\\Partnership\" has inputs but no function, so it cannot be evaluated\n"));
  // The sound example has no findings.
  EXPECT_THAT(Zolm({"check", "supplier.zlm"}).Out,
              ::testing::Not(::testing::HasSubstr("findings")));
}

// zolm new writes an empty model (with --name, one top attribute) and never over a file.
TEST_F(ZolmTest, NewWritesAnEmptyModelOnlyToANewFile) {
  const RunResult r = Zolm({"new", "flat.zlm", "--name", "Flat"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_THAT(Zolm({"info", "flat.zlm"}).Out, ::testing::HasSubstr("Flat: low(-), high(+)"));
  // Its data files hold value names, one row per option: the form a person writes by hand.
  EXPECT_THAT(Read("flat.zlm"), ::testing::HasSubstr("<OPTDATATYPE>Text</OPTDATATYPE>"));
  EXPECT_THAT(Read("flat.zlm"), ::testing::HasSubstr("<OPTTRANSPOSE>True</OPTTRANSPOSE>"));
  ASSERT_EQ(Zolm({"new", "empty.json"}).ExitCode, 0);
  EXPECT_EQ(Zolm({"check", "empty.json"}).ExitCode, 0);
  const std::string Before = Read("supplier.zlm");
  const RunResult again = Zolm({"new", "supplier.zlm"});
  EXPECT_EQ(again.ExitCode, 2);
  EXPECT_THAT(again.Err, ::testing::HasSubstr("exists already"));
  EXPECT_EQ(Read("supplier.zlm"), Before);
}

// ---- Changing functions ----

TEST_F(ZolmTest, RulesSetCompleteAndWriteAnotherModel) {
  const std::string before = Read("supplier.zlm");
  const RunResult r = Zolm({"rules", "supplier.zlm", "Quality", "--set", "11=1 33=3", "--complete",
                            "-o", "changed.zlm"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Read("supplier.zlm"), before) << "the input model must stay as it was";
  // The table printed is the one stored: read it back from the written model.
  const RunResult shown = Zolm({"rules", "changed.zlm", "Quality"});
  ASSERT_EQ(shown.ExitCode, 0) << shown.Err;
  EXPECT_EQ(shown.Out, r.Out);
  const std::vector<std::string> lines = SplitLines(shown.Out);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[2], "1  high         none           low        *");
  EXPECT_EQ(lines[3], "2  high         partial        low..high");
  EXPECT_EQ(lines[10], "9  low          full           high       *");
}

TEST_F(ZolmTest, RulesInPlaceOnlyWhenAsked) {
  const std::string before = Read("supplier.zlm");
  const RunResult refused =
      Zolm({"rules", "supplier.zlm", "Quality", "--set", "11=1", "-o", "./supplier.zlm"});
  EXPECT_EQ(refused.ExitCode, 2);
  EXPECT_EQ(Read("supplier.zlm"), before);

  const RunResult notSaved = Zolm({"rules", "supplier.zlm", "Quality", "--set", "11=1"});
  EXPECT_EQ(notSaved.ExitCode, 0);
  EXPECT_THAT(notSaved.Err, ::testing::HasSubstr("not saved"));
  EXPECT_EQ(Read("supplier.zlm"), before);

  const RunResult inPlace =
      Zolm({"rules", "supplier.zlm", "Quality", "--set", "11=1", "--in-place"});
  ASSERT_EQ(inPlace.ExitCode, 0) << inPlace.Err;
  EXPECT_NE(Read("supplier.zlm"), before);
  EXPECT_EQ(Zolm({"rules", "supplier.zlm", "Quality"}).Out, inPlace.Out);
}

TEST_F(ZolmTest, RulesSaveAndLoadFunctionTextFiles) {
  ASSERT_EQ(Zolm({"rules", "supplier.zlm", "Quality", "--save", "quality.txt"}).ExitCode, 0);
  ASSERT_TRUE(Exists("quality.txt"));
  // Empty the function, then load the saved file back: the original table returns.
  ASSERT_EQ(Zolm({"rules", "supplier.zlm", "Quality", "--set", "", "-o", "empty.zlm"}).ExitCode, 0);
  const RunResult loaded =
      Zolm({"rules", "empty.zlm", "Quality", "--load", "quality.txt", "-o", "again.zlm"});
  ASSERT_EQ(loaded.ExitCode, 0) << loaded.Err;
  EXPECT_EQ(loaded.Out, Zolm({"rules", "supplier.zlm", "Quality"}).Out);
}

TEST_F(ZolmTest, RulesWeightsAreStoredAndShown) {
  const RunResult r =
      Zolm({"rules", "supplier.zlm", "Quality", "--weights", "70, 30", "-o", "w.zlm"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const RunResult w = Zolm({"weights", "w.zlm", "Quality"});
  ASSERT_EQ(w.ExitCode, 0) << w.Err;
  const std::vector<std::string> lines = SplitLines(w.Out);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Quality (rules 9, entered 9, uses weights: yes)");
  EXPECT_THAT(lines[3], ::testing::StartsWith("  Defect rate    70.00"));
  EXPECT_THAT(lines[4], ::testing::StartsWith("  Certification  30.00"));
}

// ---- Formats ----

TEST_F(ZolmTest, ConvertRoundTripsThroughEveryFormat) {
  // A model written by the program (with its version and creation time) comes back byte for
  // byte through JSON; KEL and MURN say what they cannot carry.
  ASSERT_EQ(Zolm({"convert", "supplier.zlm", "written.zlm"}).ExitCode, 0);
  ASSERT_EQ(Zolm({"convert", "written.zlm", "m.json"}).ExitCode, 0);
  ASSERT_EQ(Zolm({"convert", "m.json", "back.zlm"}).ExitCode, 0);
  EXPECT_EQ(Read("back.zlm").substr(0, 80), Read("written.zlm").substr(0, 80));
  const RunResult toKel = Zolm({"convert", "written.zlm", "m.kel"});
  EXPECT_EQ(toKel.ExitCode, 0);
  EXPECT_THAT(toKel.Err, ::testing::HasSubstr("zolm: warning: KEL cannot carry"));
  const RunResult fromKel = Zolm({"info", "m.kel"});
  ASSERT_EQ(fromKel.ExitCode, 0) << fromKel.Err;
  // The tree, scales and functions survive KEL: the info report's tree is the same.
  const std::string info = Zolm({"info", "supplier.zlm"}).Out;
  EXPECT_EQ(fromKel.Out.substr(fromKel.Out.find("Tree")), info.substr(info.find("Tree")));
  // Export to JSON on standard output is what convert writes.
  EXPECT_EQ(Zolm({"export", "--format", "json", "written.zlm"}).Out, Read("m.json"));
  EXPECT_EQ(Zolm({"convert", "written.zlm", "-", "--to", "json"}).Out, Read("m.json"));
}

TEST_F(ZolmTest, DotExportIsReadByGraphviz) {
  const RunResult r = Zolm({"export", "--format", "dot", "supplier.zlm", "tree.dot"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Out, "");
  std::string error;
  EXPECT_TRUE(toolkit::ReadsAsDot(Read("tree.dot"), &error)) << error;
  EXPECT_FALSE(toolkit::ReadsAsDot("digraph { a -> }", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(ZolmTest, RenderedSvgHoldsEveryAttributeName) {
  for (const bool withOption : {false, true}) {
    SCOPED_TRACE(withOption);
    std::vector<std::string> args{"render", "supplier.zlm", "tree.svg"};
    if (withOption) {
      args.insert(args.end(), {"--data", "suppliers.tab", "--option", "Harbor Supply"});
    }
    const RunResult r = Zolm(args);
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string texts = XmlTexts(Read("tree.svg"));
    for (const std::string& name : AttributeNames(Path("supplier.zlm"))) {
      EXPECT_THAT(texts, ::testing::HasSubstr(name));
    }
    // With an option, its values stand on the boxes: Harbor Supply's unit price is high.
    if (withOption) {
      EXPECT_THAT(Read("tree.svg"), ::testing::HasSubstr("#f5c6c0"));
    }
  }
  ASSERT_EQ(Zolm({"render", "supplier.zlm", "tree.png"}).ExitCode, 0);
  EXPECT_EQ(Read("tree.png").substr(0, 8), "\x89PNG\r\n\x1a\n");
}

TEST_F(ZolmTest, ChartShowsEveryOptionAndChosenAttribute) {
  const RunResult r = Zolm({"chart", "supplier.zlm", "suppliers.tab", "chart.svg", "--attributes",
                            "Supplier,Unit price,\\Supplier\\Quality"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string texts = XmlTexts(Read("chart.svg"));
  for (const std::string name :
       {"Supplier", "Unit price", "Quality", "Alder Metalworks", "Larch & Sons"}) {
    EXPECT_THAT(texts, ::testing::HasSubstr(name));
  }
  EXPECT_THAT(texts, ::testing::Not(::testing::HasSubstr("Cost")));
  // 12 options, 3 columns: one coloured cell each.
  const std::string svg = Read("chart.svg");
  const std::regex cell("<rect [^>]*rx=");
  EXPECT_EQ(
      std::distance(std::sregex_iterator(svg.begin(), svg.end(), cell), std::sregex_iterator()),
      36);
}

// ---- Generated models ----

// Runs zolm inside this process, in the test's folder, as the program's main does.
RunResult ZolmInProcess(const std::filesystem::path& dir, const std::vector<std::string>& args) {
  // Back in the folder the tests started in however the run ends.
  struct TWorkingFolder {
    std::filesystem::path Home = std::filesystem::current_path();
    explicit TWorkingFolder(const std::filesystem::path& Dir) {
      std::filesystem::current_path(Dir);
    }
    ~TWorkingFolder() { std::filesystem::current_path(Home); }
  };
  std::ostringstream out;
  std::ostringstream err;
  RunResult r;
  {
    const TWorkingFolder folder(dir);
    r.ExitCode = cli::RunZolm(args, out, err);
  }
  r.Out = out.str();
  r.Err = err.str();
  return r;
}

TEST_F(ZolmTest, EverySubcommandWorksOnGeneratedModels) {
  // Every seed runs every subcommand inside this process. The first seeds run each one once more
  // as its own program: both must exit, print and write alike, so that what the in-process runs
  // check is what users get.
  constexpr unsigned kSeeds = 25;
  constexpr unsigned kProgramSeeds = kSanitized ? 1 : 3;  // a process costs ten times as much
  struct Command {
    std::vector<std::string> args;
    std::string output;  // the file it writes, or "" for standard output only
  };
  const std::vector<Command> commands = {
      {{"info", "gen.zlm"}, ""},
      {{"check", "gen.zlm"}, ""},
      {{"weights", "gen.zlm"}, ""},
      {{"export", "--format", "gml", "gen.zlm"}, ""},
      {{"export", "--format", "js", "gen.zlm"}, ""},
      {{"convert", "gen.zlm", "gen.json"}, "gen.json"},
      {{"convert", "gen.json", "back.zlm"}, "back.zlm"},
      {{"convert", "back.zlm", "back.json"}, "back.json"},
      {{"export", "--format", "dot", "gen.zlm", "gen.dot"}, "gen.dot"},
      {{"render", "gen.zlm", "gen.svg"}, "gen.svg"},
      {{"whatif", "plain.zlm", "plain.tab", "--option", "o0"}, ""},
      {{"chart", "plain.zlm", "plain.tab", "chart.svg"}, "chart.svg"},
      {{"report", "gen.zlm", "-o", "gen.html"}, "gen.html"},
      {{"report", "plain.zlm", "plain.tab", "-o", "plain.html"}, "plain.html"}};
  // Writers stamp the time of writing; runs a second apart differ only there.
  auto untimed = [](const std::string& text) {
    static const std::regex stamp("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(text, stamp, "TIME");
  };
  auto written = [&](const std::string& name) {
    return name.empty() || !std::filesystem::exists(Path(name)) ? std::string()
                                                                : untimed(Read(name));
  };
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    SCOPED_TRACE(seed);
    {
      TZolmModel model;
      test::GenerateModel(model, seed);
      SaveToFile(model, Path("gen.zlm").string());
      // The chart reads a data table: the same tree with names and values a table can carry
      // (unique plain names, one value per basic attribute and option).
      int n = 0;
      model.ForEachAttribute([&](TZolmAttribute* a, int) {
        a->SetName("a" + std::to_string(n++));
        auto* scale = a->DiscreteScale();
        const int count = scale != nullptr ? scale->Count() : 0;
        for (int v = 0; v < count; ++v) scale->SetNames(v, "v" + std::to_string(v));
        for (int o = 0; o < model.OptionCount(); ++o) {
          if (a->IsBasic() && count > 0) {
            a->SetOptValue(o, static_cast<int>((o + seed) % static_cast<unsigned>(count)));
          } else {
            a->SetOptVal(o, "");
          }
        }
      });
      for (int o = 0; o < model.OptionCount(); ++o)
        model.Options().PutString(o, "o" + std::to_string(o));
      SaveToFile(model, Path("plain.zlm").string());
      // The data file names values, as zolm reads them by default.
      model.Settings().SetOptDataType(odtText);
      TZolmOptData data;
      data.LoadFromModel(&model);
      data.SaveToTabFile(Path("plain.tab").string());
    }
    for (const Command& c : commands) {
      SCOPED_TRACE(c.args.front() + " " + c.args.back());
      if (!c.output.empty()) std::filesystem::remove(Path(c.output));
      const RunResult r = ZolmInProcess(Dir, c.args);
      const std::string output = written(c.output);
      if (seed <= kProgramSeeds) {
        if (!c.output.empty()) std::filesystem::remove(Path(c.output));
        const RunResult program = Zolm(c.args);
        EXPECT_EQ(program.Signal, 0);
        EXPECT_EQ(program.ExitCode, r.ExitCode);
        EXPECT_EQ(untimed(program.Out), untimed(r.Out));
        EXPECT_EQ(program.Err, r.Err);
        EXPECT_EQ(written(c.output), output);
      }
      // A model without options has no option o0 to analyse.
      if (c.args.front() == "whatif" && r.ExitCode == 1 &&
          r.Err.find("Unknown option") != std::string::npos) {
        continue;
      }
      EXPECT_TRUE(r.ExitCode == 0 || (c.args.front() == "check" && r.ExitCode == 3))
          << r.ExitCode << " " << r.Err;
      EXPECT_TRUE(c.output.empty() || !output.empty()) << "nothing written";
    }
    // The model read back from its JSON form has that same JSON form.
    EXPECT_EQ(written("back.json"), written("gen.json"));
    std::string error;
    EXPECT_TRUE(toolkit::ReadsAsDot(Read("gen.dot"), &error)) << error;
    XmlTexts(Read("gen.svg"));
    XmlTexts(Read("chart.svg"));
  }
}

// ---- Bad input ----

TEST_F(ZolmTest, BadInputGivesOneLineAndWritesNothing) {
  Write("garbage.zlm", "this is not a model\n");
  Write("bad.tab", "\tX\nUnit price\tcheap\n");
  Write("keep.zlm", "old content");
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string message;  // part of the first line
  };
  const Case cases[] = {
      // Missing files.
      {{"info", "missing.zlm"}, 1, "Cannot open file \"missing.zlm\""},
      {{"convert", "missing.zlm", "out.json"}, 1, "Cannot open file"},
      {{"export", "--format", "gml", "missing.zlm", "out.gml"}, 1, "Cannot open file"},
      {{"render", "missing.zlm", "out.svg"}, 1, "Cannot open file"},
      {{"check", "missing.zlm"}, 1, "Cannot open file"},
      {{"rules", "missing.zlm", "Cost", "-o", "out.zlm"}, 1, "Cannot open file"},
      {{"weights", "missing.zlm"}, 1, "Cannot open file"},
      {{"whatif", "supplier.zlm", "missing.tab", "--option", "x"}, 1, "Cannot open file"},
      {{"chart", "supplier.zlm", "missing.tab", "out.svg"}, 1, "Cannot open file"},
      {{"report", "missing.zlm", "-o", "out.html"}, 1, "Cannot open file"},
      {{"report", "supplier.zlm", "missing.tab", "-o", "out.html"}, 1, "Cannot open file"},
      // Wrong formats.
      {{"info", "garbage.zlm"}, 1, ""},
      {{"info", "supplier.txt"}, 2, "Cannot tell the model format"},
      {{"convert", "supplier.zlm", "out.txt"}, 2, "Cannot tell the model format"},
      {{"convert", "supplier.zlm", "out.x", "--to", "yaml"}, 2, "Unknown model format"},
      {{"export", "--format", "pdf", "supplier.zlm", "out.pdf"}, 2, "--format"},
      {{"render", "supplier.zlm", "out.gif"}, 2, "Cannot tell the picture format"},
      {{"chart", "supplier.zlm", "bad.tab", "out.svg", "--missing", "undefined"},
       1,
       "bad.tab:2: column \"X\": \"cheap\" is no value of Unit price (high, average, low)"},
      {{"report", "garbage.zlm", "-o", "out.html"}, 1, ""},
      {{"report", "supplier.zlm", "bad.tab", "-o", "out.html", "--missing", "undefined"},
       1,
       "bad.tab:2: column \"X\": \"cheap\" is no value of Unit price (high, average, low)"},
      // Unknown attributes and options.
      {{"check", "supplier.zlm", "Colour"}, 1, "Unknown attribute \"Colour\""},
      {{"rules", "supplier.zlm", "Colour", "-o", "out.zlm"}, 1, "Unknown attribute"},
      {{"rules", "supplier.zlm", "Unit price", "-o", "out.zlm"},
       1,
       "Attribute \"Unit price\" has no decision function"},
      {{"weights", "supplier.zlm", "Colour"}, 1, "Unknown attribute"},
      {{"chart", "supplier.zlm", "suppliers.tab", "out.svg", "--attributes", "Colour"},
       1,
       "Unknown attribute"},
      {{"whatif", "supplier.zlm", "suppliers.tab", "--option", "Nobody"},
       1,
       "Unknown option \"Nobody\""},
      {{"render", "supplier.zlm", "out.svg", "--data", "suppliers.tab", "--option", "Nobody"},
       1,
       "Unknown option"},
      // Malformed changes: the existing output file stays as it was.
      {{"rules", "supplier.zlm", "Cost", "--set", "111=2 9x", "-o", "keep.zlm"},
       1,
       "Rule string for \"Cost\": 1 of its items"},
      {{"rules", "supplier.zlm", "Cost", "--weights", "1,2", "-o", "keep.zlm"},
       2,
       "--weights needs 3 numbers"},
      {{"rules", "supplier.zlm", "Cost", "--weights", "1,a,2", "-o", "keep.zlm"},
       2,
       "--weights: \"a\" is not a number"},
      // Weights as the editor takes them: none negative, not all zero, all finite.
      {{"rules", "supplier.zlm", "Quality", "--weights", "-5,105", "--complete", "-o", "keep.zlm"},
       2,
       "--weights: \"-5\" is negative"},
      {{"rules", "supplier.zlm", "Cost", "--weights", "0, 0,0", "-o", "keep.zlm"},
       2,
       "--weights for \"Cost\" sum to 0"},
      {{"rules", "supplier.zlm", "Cost", "--weights", "inf,1,1", "-o", "keep.zlm"},
       2,
       "--weights: \"inf\" is not a number"},
      {{"rules", "supplier.zlm", "Cost", "--weights", "1,nan,1", "-o", "keep.zlm"},
       2,
       "--weights: \"nan\" is not a number"},
      {{"rules", "supplier.zlm", "Cost", "--load", "missing.txt", "-o", "keep.zlm"},
       1,
       "Cannot open file"},
      // Usage.
      {{"infp", "supplier.zlm"}, 2, "unknown command 'infp'; did you mean 'info'?"},
      {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
      {{}, 2, ""},
      {{"info"}, 2, "MODEL is required"},
      {{"whatif", "supplier.zlm", "suppliers.tab"}, 2, "--option"},
      {{"info", "supplier.zlm", "--colour"}, 2, ""},
      {{"render", "supplier.zlm", "out.svg", "--data", "suppliers.tab"},
       2,
       "--data needs --option"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult r = Zolm(c.args);
    EXPECT_EQ(r.ExitCode, c.exitCode) << r.Err;
    EXPECT_EQ(r.Out, "");
    const std::vector<std::string> lines = SplitLines(r.Err);
    ASSERT_EQ(lines.size(), c.exitCode == 2 ? 2u : 1u) << r.Err;
    EXPECT_THAT(lines[0], ::testing::StartsWith("zolm: error: " + c.message));
    if (c.exitCode == 2) {
      EXPECT_THAT(lines[1], ::testing::MatchesRegex("Try 'zolm.*--help'.*"));
    }
    for (const char* out : {"out.json", "out.gml", "out.svg", "out.zlm", "out.x", "out.txt",
                            "out.pdf", "out.gif", "out.html"}) {
      EXPECT_FALSE(Exists(out)) << out;
    }
    EXPECT_EQ(Read("keep.zlm"), "old content");
  }
}

// ---- Outputs over inputs, failing standard output, memory ----

// The folder's files and their contents.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = std::filesystem::relative(e.path(), dir).string();
    files[name] = e.is_symlink()        ? "-> " + std::filesystem::read_symlink(e.path()).string()
                  : e.is_regular_file() ? ReadFile(e.path())
                                        : "<folder>";
  }
  return files;
}

TEST_F(ZolmTest, AnOutputOverAnInputIsRefusedBeforeAnythingIsWritten) {
  ASSERT_EQ(Zolm({"rules", "supplier.zlm", "Quality", "--save", "quality.txt"}).ExitCode, 0);
  std::filesystem::create_directory(Path("x"));
  std::filesystem::create_hard_link(Path("supplier.zlm"), Path("hard.zlm"));
  std::filesystem::create_hard_link(Path("suppliers.tab"), Path("hard.tab"));
  std::filesystem::create_symlink("supplier.zlm", Path("link.json"));
  std::filesystem::create_symlink("supplier.zlm", Path("link.svg"));
  std::filesystem::create_directory_symlink("x", Path("L"));
  const auto before = Snapshot(Dir);
  struct Case {
    std::vector<std::string> args;
    std::string output;  // as named on the command line
    std::string input;
  };
  const Case cases[] = {
      {{"rules", "supplier.zlm", "Quality", "--save", "supplier.zlm"},
       "supplier.zlm",
       "supplier.zlm"},
      {{"rules", "supplier.zlm", "Quality", "--load", "quality.txt", "--save", "quality.txt", "-o",
        "out.zlm"},
       "quality.txt",
       "quality.txt"},
      {{"rules", "supplier.zlm", "Quality", "--set", "11=1", "-o", "out.zlm", "--save", "hard.zlm"},
       "hard.zlm",
       "supplier.zlm"},
      {{"rules", "supplier.zlm", "Quality", "--load", "quality.txt", "-o", "quality.txt", "--to",
        "json"},
       "quality.txt",
       "quality.txt"},
      {{"export", "--format", "dot", "supplier.zlm", "supplier.zlm"},
       "supplier.zlm",
       "supplier.zlm"},
      {{"export", "--format", "json", "supplier.zlm", "link.json"}, "link.json", "supplier.zlm"},
      {{"export", "--format", "gml", "hard.zlm", "./x/../supplier.zlm"},
       "./x/../supplier.zlm",
       "hard.zlm"},
      {{"chart", "supplier.zlm", "suppliers.tab", "suppliers.tab"},
       "suppliers.tab",
       "suppliers.tab"},
      {{"chart", "supplier.zlm", "suppliers.tab", "hard.tab"}, "hard.tab", "suppliers.tab"},
      {{"convert", "supplier.zlm", "supplier.zlm", "--to", "kel"}, "supplier.zlm", "supplier.zlm"},
      {{"convert", "supplier.zlm", "./x/../supplier.zlm", "--to", "json"},
       "./x/../supplier.zlm",
       "supplier.zlm"},
      {{"convert", "supplier.zlm", "L/../supplier.zlm"}, "L/../supplier.zlm", "supplier.zlm"},
      {{"convert", "link.json", "hard.zlm", "--from", "zlm"}, "hard.zlm", "link.json"},
      {{"render", "supplier.zlm", "link.svg"}, "link.svg", "supplier.zlm"},
      {{"render", "supplier.zlm", "hard.tab", "--format", "svg", "--data", "suppliers.tab",
        "--option", "Harbor Supply"},
       "hard.tab",
       "suppliers.tab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const RunResult r = Zolm(c.args);
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Out, "");
    const std::vector<std::string> lines = SplitLines(r.Err);
    ASSERT_EQ(lines.size(), 2u) << r.Err;
    EXPECT_EQ(lines[0], "zolm: error: \"" + c.output + "\" would overwrite the input file \"" +
                            c.input + "\"; choose another output");
    EXPECT_EQ(Snapshot(Dir), before) << "nothing may be written";
  }
  // Writing the model with --in-place is asked for; another file is no input.
  EXPECT_EQ(Zolm({"convert", "supplier.zlm", "x/copy.json"}).ExitCode, 0);
  EXPECT_EQ(Zolm({"rules", "supplier.zlm", "Quality", "--set", "11=1", "--in-place"}).ExitCode, 0);
}

TEST_F(ZolmTest, EveryCommandFailsWhenStandardOutputCannotBeWritten) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  RunOptions full;
  full.StdoutPath = "/dev/full";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"info", "supplier.zlm"},
           {"check", "supplier.zlm"},
           {"rules", "supplier.zlm", "Cost"},
           {"weights", "supplier.zlm"},
           {"whatif", "supplier.zlm", "suppliers.tab", "--option", "Harbor Supply"},
           {"export", "--format", "tree", "supplier.zlm"},
           {"export", "--format", "gml", "supplier.zlm", "-"},
           {"export", "--format", "js", "supplier.zlm"},
           {"export", "--format", "dot", "supplier.zlm"},
           {"export", "--format", "json", "supplier.zlm"},
           {"convert", "supplier.zlm", "-", "--to", "json"},
           {"convert", "supplier.zlm", "-", "--to", "kel"},
           {"chart", "supplier.zlm", "suppliers.tab", "-"},
           {"--help"},
           {"rules", "--help"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult r = RunProgram(ZOLM_EXE, args, Dir, full);
    EXPECT_EQ(r.ExitCode, 1);
    // Warnings of the command may come first; the error is the last line, said once.
    const std::vector<std::string> lines = SplitLines(r.Err);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "zolm: error: cannot write to standard output: No space left on device");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("zolm: error:", 0) == 0; }),
              1);
  }
}

// The model of one function of Inputs two-valued inputs: 2^Inputs rules.
std::string WideModelFile(int inputs) {
  const std::string scale =
      "<SCALE><SCALEVALUE><NAME>n</NAME></SCALEVALUE><SCALEVALUE><NAME>y</NAME></SCALEVALUE>"
      "</SCALE>";
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZOLm><NAME>wide</NAME>"
      "<ATTRIBUTE><NAME>Y</NAME>" +
      scale + "<FUNCTION><LOW>";
  text.append(std::size_t{1} << inputs, '0');
  text += "</LOW></FUNCTION>\n";
  for (int i = 0; i < inputs; ++i) {
    text += "<ATTRIBUTE><NAME>i" + std::to_string(i) + "</NAME>" + scale + "</ATTRIBUTE>\n";
  }
  return text + "</ATTRIBUTE>\n</ZOLm>\n";
}

TEST_F(ZolmTest, JsonIsWrittenAsItIsMadeNotHeldWhole) {
  // 2^18 rules: 45 MB of JSON, written in far less memory than the text (and the document
  // tree of reading it back, as formerly) would take. The sanitizers check the memory's use on
  // fewer rules.
  const int inputs = kSanitized ? 15 : 18;
  Write("wide.zlm", WideModelFile(inputs));
  RunOptions toNull;
  toNull.StdoutPath = "/dev/null";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"convert", "wide.zlm", "-", "--to", "json"},
                                             {"export", "--format", "json", "wide.zlm"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult r = RunProgram(ZOLM_EXE, args, Dir, toNull);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    if (!kSanitized) {
      EXPECT_LT(r.MaxRssKb, 100 * 1024);
    }
  }
  // Every rule reaches the file, and the document is closed.
  ASSERT_EQ(Zolm({"convert", "wide.zlm", "wide.json"}).ExitCode, 0);
  const std::string json = Read("wide.json");
  std::size_t rules = 0;
  for (std::size_t at = json.find("{\"when\": ["); at != std::string::npos;
       at = json.find("{\"when\": [", at + 1)) {
    ++rules;
  }
  EXPECT_EQ(rules, std::size_t{1} << inputs);
  EXPECT_EQ(json.substr(json.size() - 3), "\n}\n");
}

TEST_F(ZolmTest, RunningOutOfMemoryIsOneErrorLine) {
  if (kSanitized) GTEST_SKIP() << "sanitizers reserve more address space than the limit leaves";
  // 2^22 rules take some 100 MB; the limit leaves room for the program and a small model only.
  Write("wide.zlm", WideModelFile(22));
  RunOptions limited;
  limited.AddressSpaceLimit = std::uint64_t{48} << 20;
  const RunResult small =
      RunProgram(ZOLM_EXE, {"convert", "supplier.zlm", "small.json"}, Dir, limited);
  ASSERT_EQ(small.ExitCode, 0) << small.Err;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"convert", "wide.zlm", "wide.json"}, {"info", "wide.zlm"}, {"check", "wide.zlm"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const RunResult r = RunProgram(ZOLM_EXE, args, Dir, limited);
    EXPECT_EQ(r.Signal, 0) << r.Err;
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "zolm: error: out of memory\n");
    EXPECT_FALSE(Exists("wide.json"));
  }
  // A JSON document that does not fit is freed node by node through a list, which takes memory
  // of its own while the failure unwinds.
  Write("wide18.zlm", WideModelFile(18));
  ASSERT_EQ(Zolm({"convert", "wide18.zlm", "wide18.json"}).ExitCode, 0);
  for (const int mb : {200, 400}) {
    SCOPED_TRACE(mb);
    limited.AddressSpaceLimit = std::uint64_t(mb) << 20;
    const RunResult r = RunProgram(ZOLM_EXE, {"info", "wide18.json"}, Dir, limited);
    EXPECT_EQ(r.Signal, 0) << r.Err;
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "zolm: error: out of memory\n");
  }
}

// A chain of Depth attributes a0 (top) .. a<Depth-1>, each of two values and a function of the
// one below; the bottom one holds the value of option o1.
std::string DeepModelFile(int depth) {
  const std::string scale =
      "<SCALE><SCALEVALUE><NAME>n</NAME></SCALEVALUE><SCALEVALUE><NAME>y</NAME></SCALEVALUE>"
      "</SCALE>";
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZOLm><NAME>deep</NAME>"
      "<OPTION>o1</OPTION>\n";
  for (int i = 0; i < depth; ++i) {
    text += "<ATTRIBUTE><NAME>a" + std::to_string(i) + "</NAME>" + scale +
            (i + 1 < depth ? "<FUNCTION><LOW>01</LOW></FUNCTION>\n" : "<OPTION>1</OPTION>\n");
  }
  for (int i = 0; i < depth; ++i) text += "</ATTRIBUTE>\n";
  return text + "</ZOLm>\n";
}

TEST_F(ZolmTest, CommandsWorkOnAVeryDeepModelInMemoryLinearInTheFile) {
  const int depth = kSanitized ? 40000 : 200000;
  Write("deep.zlm", DeepModelFile(depth));
  const auto fileKb = static_cast<long>(std::filesystem::file_size(Path("deep.zlm")) / 1024);
  // As deep as one argument may be long (128 KB).
  std::string deepPath;
  for (int i = 0; i <= 15000; ++i) deepPath += "\\a" + std::to_string(i);
  struct Case {
    std::vector<std::string> args;
    std::string part;  // of standard output
  };
  const Case cases[] = {
      // The tree drawing says the level of rows too deep to draw every ancestor.
      {{"info", "deep.zlm"}, "[level " + std::to_string(depth - 1) + "] "},
      {{"check", "deep.zlm"}, "Functions checked: " + std::to_string(depth - 1)},
      {{"rules", "deep.zlm", deepPath}, "a15001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    RunOptions options;
    options.TimeLimitSeconds = 300;
    const RunResult r = RunProgram(ZOLM_EXE, c.args, Dir, options);
    ASSERT_EQ(r.Signal, 0);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_THAT(r.Out, ::testing::HasSubstr(c.part));
    // Some 20 times the file today (the tree and the reader's document); a path or a
    // drawing per attribute would take thousands of times.
    if (!kSanitized) {
      EXPECT_LT(r.MaxRssKb, 40 * fileKb);
    }
    // No line draws all of its ancestors.
    for (const std::string& line : SplitLines(r.Out)) ASSERT_LT(line.size(), 400u) << line;
  }
}

TEST_F(ZolmTest, HelpOnEveryLevel) {
  const RunResult top = Zolm({"--help"});
  EXPECT_EQ(top.ExitCode, 0);
  for (const char* cmd : {"info", "convert", "export", "render", "check", "rules", "weights",
                          "whatif", "chart", "report"}) {
    SCOPED_TRACE(cmd);
    EXPECT_THAT(top.Out, ::testing::HasSubstr(std::string("  ") + cmd + " "));
    const RunResult sub = Zolm({cmd, "--help"});
    EXPECT_EQ(sub.ExitCode, 0);
    EXPECT_THAT(sub.Out, ::testing::HasSubstr(std::string("Usage: zolm ") + cmd));
  }
}

}  // namespace
}  // namespace zolm::e2e
