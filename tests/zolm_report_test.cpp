// End-to-end tests of zolm report: the document of the bundled example parsed as HTML (every
// element closed, every attribute, scale value and option present), the model's report
// settings against what the document shows, cutting long rule listings, and the PDF printed by
// headless Chromium where it is installed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/model_file.h"
#include "modelfiles/test_models.h"
#include "tests/e2e_util.h"

namespace zolm::e2e {
namespace {

// Parses an HTML file with Python's html.parser: every element but the void ones must be
// closed in order. Prints "OK" and then the document's text (entities resolved), or the
// first fault.
constexpr const char* kHtmlChecker = R"PY(
import sys
from html.parser import HTMLParser
VOID = {"meta", "br", "hr", "img", "input", "link", "col", "wbr", "source", "area", "base"}
class Checker(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.fault, self.text = [], None, []
    def handle_starttag(self, tag, attrs):
        if tag not in VOID:
            self.stack.append((tag, self.getpos()))
    def handle_endtag(self, tag):
        if self.fault:
            return
        if not self.stack or self.stack[-1][0] != tag:
            self.fault = "</%s> at %s closes %s" % (tag, self.getpos(), self.stack[-1] if self.stack else "nothing")
        else:
            self.stack.pop()
    def handle_data(self, data):
        self.text.append(data)
c = Checker()
c.feed(open(sys.argv[1], encoding="utf-8").read())
c.close()
if c.fault or c.stack:
    print("FAULT", c.fault or ("unclosed %s" % (c.stack,)))
else:
    print("OK")
    print("\n".join(c.text))
)PY";

// Runs zolm in the test directory on copies of the bundled supplier model and its options file.
class ZolmReportTest : public TempDirTest {
 protected:
  // No command is prepended here, so each call names report or rules itself.
  RunResult Zolm(const std::vector<std::string>& args) const {
    return RunProgram(ZOLM_EXE, args, Dir);
  }
  void SetUp() override {
    TempDirTest::SetUp();
    for (const char* name : {"supplier.zlm", "suppliers.tab"}) {
      std::filesystem::copy_file(std::filesystem::path(ZOLM_EXAMPLES) / name, Path(name));
    }
  }
  // The text of the HTML file (after "OK"), failing the test when it is not well formed.
  std::string CheckedText(const std::string& name) const {
    // python3 runs the checker passed with -c on the HTML path; it prints OK and all text nodes
    // joined by newlines, or FAULT and the first mismatch.
    const RunResult r = RunProgram("/usr/bin/python3", {"-c", kHtmlChecker, Path(name).string()});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // On failure only the first 300 characters are shown, enough for FAULT and its cause.
    EXPECT_EQ(r.Out.substr(0, 3), "OK\n") << r.Out.substr(0, 300);
    // The returned text still starts with OK and a newline; callers only search in it.
    return r.Out;
  }
  // The example with extra keys in its SETTINGS element.
  void WriteExampleWithSettings(const std::string& name, const std::string& settings) const {
    // Inserts the settings right after the first <SETTINGS>, preceded by CR LF; a failed ASSERT_NE
    // returns from this helper only, so the test fails and the file is not written.
    std::string model = ReadFile(std::filesystem::path(ZOLM_EXAMPLES) / "supplier.zlm");
    const std::string anchor = "<SETTINGS>";
    ASSERT_NE(model.find(anchor), std::string::npos);
    model.insert(model.find(anchor) + anchor.size(), "\r\n" + settings);
    Write(name, model);
  }
};

// Counts occurrences, overlapping ones too, since each search resumes one character after the last
// hit: Count("aaaa", "aa") is 3.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ZolmReportTest, ExampleReportIsWellFormedAndShowsEverything) {
  // --option chooses the option whose what-if analysis the report shows; with -o report.html
  // nothing goes to stdout or stderr.
  const RunResult r = Zolm({"report", "supplier.zlm", "suppliers.tab", "-o", "report.html",
                            "--option", "Cedar Components"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(r.Out, "");
  const std::string html = Read("report.html");
  const std::string text = CheckedText("report.html");
  // The document must stand alone: no script and no img element.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos) << "pictures are inline SVG";
  // Each of the six sections must be present.
  for (const char* id : {"model", "scales", "functions", "weights", "options", "status"}) {
    EXPECT_NE(html.find(std::string("<section id=\"") + id + "\""), std::string::npos) << id;
  }
  // 7 SVGs: the tree, the chart and one bar chart for each of the example's 5 functions.
  EXPECT_EQ(Count(html, "<svg"), 2 + 5) << "tree, chart and one bar chart per function";

  TZolmModel model;
  LoadFromFile(model, Path("supplier.zlm").string());
  // Every attribute's name and description, and each value of its discrete scale, must appear in
  // the document's text.
  model.ForEachAttribute([&](TZolmAttribute* a, int) {
    EXPECT_NE(text.find(a->Name()), std::string::npos) << a->Name();
    EXPECT_NE(text.find(a->Description()), std::string::npos) << a->Description();
    const TZolmDiscreteScale* scale = a->DiscreteScale();
    for (int v = 0; scale != nullptr && v < scale->Count(); ++v) {
      // A newline on both sides requires the value to be a whole text node, since the checker
      // joins nodes with newlines, not part of a longer text.
      EXPECT_NE(text.find("\n" + scale->GetNames(v) + "\n"), std::string::npos)
          << a->Name() << ": " << scale->GetNames(v);
    }
  });
  // Lines of suppliers.tab lose a trailing CR; only lines starting with a tab, the header of
  // option names, are used, and each tab-separated field after the first tab must appear in the
  // text.
  for (std::string line : SplitLines(Read("suppliers.tab"))) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("\t", 0) != 0) continue;  // the header row names the options
    std::size_t start = 1;
    while (start < line.size()) {
      // The last field has no tab after it; min turns npos into the line's end.
      const std::size_t end = std::min(line.find('\t', start), line.size());
      EXPECT_NE(text.find(line.substr(start, end - start)), std::string::npos)
          << line.substr(start, end - start);
      start = end + 1;
    }
  }
  // The what-if section names the chosen option, and the status section counts all 5 functions as
  // sound.
  EXPECT_NE(text.find("What if: Cedar Components"), std::string::npos);
  EXPECT_NE(text.find("5 functions checked: 5 sound, 0 to mend."), std::string::npos);
}

// Generated models carry names with markup, quotes, line breaks and other scripts: the
// document must stay well formed and show no name unescaped.
TEST_F(ZolmReportTest, GeneratedModelsGiveWellFormedDocuments) {
  // Twelve seeds give twelve generated models; SCOPED_TRACE tags any failure with its seed.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    TZolmModel model;
    test::GenerateModel(model, seed);
    SaveToFile(model, Path("gen.zlm").string());
    // --max-rules 50 keeps the rule listings of large generated functions short.
    const RunResult r = Zolm({"report", "gen.zlm", "-o", "gen.html", "--max-rules", "50"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string html = Read("gen.html");
    // A literal <tag> in the file would be markup from a name written without escaping.
    EXPECT_EQ(html.find("<tag>"), std::string::npos);
    CheckedText("gen.html");
  }
}

// Each case adds settings to the example's SETTINGS element and checks the HTML that results.
TEST_F(ZolmReportTest, ModelSettingsAreHonoured) {
  struct Case {
    std::string settings;
    std::function<void(const std::string& html)> check;
  };
  // The empty case shows the defaults: no page breaks, compact listings of the 5 functions, 12
  // options split 5 per table into 3 evaluation tables, Arial 10pt and the default bad colour;
  // EVALCOL 4 also gives 3 tables (12 / 4) and EVALCOL 12 one.
  const std::vector<Case> cases = {
      {"",
       [](const std::string& h) {
         EXPECT_EQ(Count(h, "class=\"break\""), 0);
         EXPECT_EQ(Count(h, "<table class=\"compact\">"), 5) << "compact listing by default";
         EXPECT_EQ(Count(h, "<table class=\"evaluation\">"), 3) << "12 options, 5 per table";
         EXPECT_NE(h.find("font-family:\"Arial\",sans-serif;font-size:10pt"), std::string::npos);
         EXPECT_NE(h.find(".bad{color:#c0392b"), std::string::npos);
       }},
      {"<PAGEBREAK>True</PAGEBREAK>",
       [](const std::string& h) {
         // PAGEBREAK puts a break before every section but the first, so breaks are one fewer than
         // sections.
         EXPECT_EQ(Count(h, "<section id=\"") - 1, Count(h, "class=\"break\""));
       }},
      {"<REPORTS>0;5</REPORTS>",
       [](const std::string& h) {
         // REPORTS 0;5 keeps only the model and status sections.
         EXPECT_EQ(Count(h, "<section id=\""), 2);
         EXPECT_NE(h.find("<section id=\"model\""), std::string::npos);
         EXPECT_NE(h.find("<section id=\"status\""), std::string::npos);
       }},
      {"<EVALCOL>4</EVALCOL>",
       [](const std::string& h) { EXPECT_EQ(Count(h, "<table class=\"evaluation\">"), 3); }},
      {"<EVALCOL>12</EVALCOL>",
       [](const std::string& h) { EXPECT_EQ(Count(h, "<table class=\"evaluation\">"), 1); }},
      {"<EVALTRIM>3</EVALTRIM>",
       [](const std::string& h) {
         // The document from the first evaluation table on: with EVALTRIM 3 the value acceptable
         // appears as acc, and the first table has no untrimmed acceptable.
         const std::string eval = h.substr(h.find("<table class=\"evaluation\">"));
         EXPECT_NE(eval.find(">acc</td>"), std::string::npos);
         EXPECT_EQ(eval.substr(0, eval.find("</table>")).find(">acceptable</td>"),
                   std::string::npos);
       }},
      {"<WEIGHTDEC>3</WEIGHTDEC>",
       [](const std::string& h) {
         // From the weights section on, one cell must show three decimals and none exactly two.
         const std::string w = h.substr(h.find("<section id=\"weights\""));
         EXPECT_TRUE(std::regex_search(w, std::regex("<td class=\"num\">[0-9]+\\.[0-9]{3}</td>")));
         EXPECT_FALSE(std::regex_search(w, std::regex("<td class=\"num\">[0-9]+\\.[0-9]{2}</td>")));
       }},
      {"<WEIGHTS>0</WEIGHTS>",
       [](const std::string& h) {
         // WEIGHTS 0 shows only the required weights column.
         EXPECT_NE(h.find("<th>required %</th>"), std::string::npos);
         EXPECT_EQ(h.find("<th>actual %</th>"), std::string::npos);
         EXPECT_EQ(h.find("<th>normalised %</th>"), std::string::npos);
       }},
      {"<COMPLEX>False</COMPLEX>",
       [](const std::string& h) {
         // COMPLEX False replaces the 5 compact tables with full rule tables holding 81 + 27 + 9 +
         // 9 + 6 = 132 entered rows.
         EXPECT_EQ(Count(h, "<table class=\"compact\">"), 0);
         EXPECT_EQ(Count(h, "<table class=\"rules\">"), 5);
         EXPECT_EQ(Count(h, "<tr class=\"entered\">"), 81 + 27 + 9 + 9 + 6);
         // By default each full rule table starts its header with a # column.
         EXPECT_EQ(Count(h, "<table class=\"rules\">\n<thead><tr><th>#</th>"), 5);
       }},
      {"<COMPLEX>False</COMPLEX><SHOWNUM>False</SHOWNUM><ENTERED>True</ENTERED>",
       [](const std::string& h) {
         // SHOWNUM False drops the # column; ENTERED True lists only entered rules and says so.
         EXPECT_EQ(Count(h, "<table class=\"rules\">\n<thead><tr><th>#</th>"), 0);
         EXPECT_NE(h.find("Only the rules entered by the user are listed."), std::string::npos);
       }},
      {"<SHOWWEIGHTS>False</SHOWWEIGHTS>",
       [](const std::string& h) { EXPECT_EQ(h.find("<p>Weights: "), std::string::npos); }},
      {"<BADCOLOR>ff0000</BADCOLOR><GOODCOLOR>0000ff</GOODCOLOR>",
       [](const std::string& h) {
         // Colours given without # appear with one in the style sheet.
         EXPECT_NE(h.find(".bad{color:#ff0000"), std::string::npos);
         EXPECT_NE(h.find(".good{color:#0000ff"), std::string::npos);
       }},
      {"<FONTNAME>Georgia</FONTNAME><FONTSIZE>12</FONTSIZE>",
       [](const std::string& h) {
         // The font name is quoted in font-family and the size given in pt.
         EXPECT_NE(h.find("font-family:\"Georgia\",sans-serif;font-size:12pt"), std::string::npos);
       }},
  };
  // set.zlm is rewritten from the bundled example for each case, so settings never pile up across
  // cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteExampleWithSettings("set.zlm", c.settings);
    const RunResult r = Zolm({"report", "set.zlm", "suppliers.tab", "-o", "set.html"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    c.check(Read("set.html"));
    CheckedText("set.html");
  }
}

TEST_F(ZolmReportTest, SectionsOptionAndRuleLimit) {
  // Full rule tables, so the row limit has rows to cut.
  WriteExampleWithSettings("full.zlm", "<COMPLEX>False</COMPLEX>");
  // Section names match regardless of case and appear in the document's order, not the order
  // given: functions comes before status.
  RunResult r = Zolm({"report", "full.zlm", "-o", "r.html", "--sections", "Status,functions",
                      "--max-rules", "10"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  std::string html = Read("r.html");
  EXPECT_EQ(Count(html, "<section id=\""), 2);
  EXPECT_LT(html.find("<section id=\"functions\""), html.find("<section id=\"status\""));
  // With --max-rules 10 the 81- and 27-row tables are cut with a note; the 9-row tables stay under
  // the limit and get none.
  EXPECT_NE(html.find("10 of 81 rows shown"), std::string::npos);
  EXPECT_NE(html.find("10 of 27 rows shown"), std::string::npos);
  EXPECT_EQ(html.find("of 9 rows shown"), std::string::npos);
  CheckedText("r.html");

  // Without data the options section says there are none.
  r = Zolm({"report", "supplier.zlm", "-o", "-", "--sections", "options"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_NE(r.Out.find("The model has no options."), std::string::npos);

  struct Bad {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  };
  // An unknown section or option exits 1; a zero rule limit or a missing --output is a usage error
  // with exit 2; x.html must not exist after any of them.
  for (const Bad& b : std::vector<Bad>{
           {{"report", "supplier.zlm", "-o", "x.html", "--sections", "model,tables"},
            1,
            "Unknown report section \"tables\""},
           {{"report", "supplier.zlm", "-o", "x.html", "--max-rules", "0"}, 2, "--max-rules"},
           {{"report", "supplier.zlm", "suppliers.tab", "-o", "x.html", "--option", "Nobody"},
            1,
            "Unknown option \"Nobody\""},
           {{"report", "supplier.zlm"}, 2, "--output"},
       }) {
    SCOPED_TRACE(b.message);
    r = Zolm(b.args);
    EXPECT_EQ(r.ExitCode, b.exitCode) << r.Err;
    EXPECT_NE(r.Err.find(b.message), std::string::npos) << r.Err;
    EXPECT_FALSE(Exists("x.html"));
  }
}

TEST_F(ZolmReportTest, RequiredWeightsShownWhenAFunctionUsesThem) {
  // rules --weights gives Cost required weights of 50, 20 and 30 percent for its three inputs in
  // order, saved as w.zlm.
  ASSERT_EQ(
      Zolm({"rules", "supplier.zlm", "Cost", "--weights", "50,20,30", "-o", "w.zlm"}).ExitCode, 0);
  RunResult r = Zolm({"report", "w.zlm", "-o", "-", "--sections", "functions"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  // Only a function that uses weights gets the Weights paragraph.
  EXPECT_EQ(Count(r.Out, "<p>Weights: "), 1) << "only Cost uses weights";
  EXPECT_NE(r.Out.find("<p>Weights: Unit price 50%, Payment terms 20%, Logistics cost 30%</p>"),
            std::string::npos);
  std::string model = Read("w.zlm");
  const std::size_t at = model.find("<SETTINGS>");
  ASSERT_NE(at, std::string::npos);
  // 10 is the length of <SETTINGS>, so SHOWWEIGHTS goes right after it; with False the paragraph
  // disappears.
  model.insert(at + 10, "\r\n<SHOWWEIGHTS>False</SHOWWEIGHTS>");
  Write("w2.zlm", model);
  r = Zolm({"report", "w2.zlm", "-o", "-", "--sections", "functions"});
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  EXPECT_EQ(Count(r.Out, "<p>Weights: "), 0);
}

TEST_F(ZolmReportTest, PdfNamesThePackageWhenChromiumIsMissing) {
  // env runs zolm with PATH set to a directory that does not exist, so no browser is found through
  // PATH; the error must name the chromium package and no PDF may be left.
  const RunResult r =
      RunProgram("/usr/bin/env",
                 {"PATH=/nonexistent", ZOLM_EXE, "report", "supplier.zlm", "-o", "r.pdf"}, Dir);
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_NE(r.Err.find("\"chromium\""), std::string::npos) << r.Err;
  EXPECT_FALSE(Exists("r.pdf"));
}

TEST_F(ZolmReportTest, PdfPrintedByChromium) {
  // Skipped, not failed, where /usr/bin/chromium is absent.
  if (!std::filesystem::exists("/usr/bin/chromium")) GTEST_SKIP() << "chromium is not installed";
  const RunResult r = RunProgram(ZOLM_EXE,
                                 {"report", "supplier.zlm", "suppliers.tab", "-o", "report.pdf",
                                  "--option", "Cedar Components"},
                                 Dir, 180);
  ASSERT_EQ(r.ExitCode, 0) << r.Err;
  const std::string pdf = Read("report.pdf");
  // A PDF file begins with %PDF-.
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  // The intermediate HTML and PDF named after the target must be gone after success.
  EXPECT_FALSE(Exists("report.pdf.tmp.html"));
  EXPECT_FALSE(Exists("report.pdf.tmp.pdf"));
  // Page objects ("/Type /Page", not "/Pages"): the example fills several pages.
  std::regex page("/Type\\s*/Page[^s]");
  // Counts regex matches over the whole file; [^s] excludes /Pages, the node above the pages.
  const auto pages =
      std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), page), std::sregex_iterator());
  EXPECT_GE(pages, 4);
  // RecordProperty stores the page count in the test's XML output.
  RecordProperty("pdf_pages", std::to_string(pages));

  // Kept for a person to look at: the PDF, a picture of the first page as the browser shows
  // the document, and the pages as PNG where poppler-utils is installed.
  const std::filesystem::path artifacts(ZOLM_ARTIFACTS);
  std::filesystem::create_directories(artifacts);
  std::filesystem::copy_file(Path("report.pdf"), artifacts / "report_supplier.pdf",
                             std::filesystem::copy_options::overwrite_existing);
  // The HTML form of the same report, to be shown by headless Chromium and saved as a screenshot
  // among the artifacts.
  ASSERT_EQ(Zolm({"report", "supplier.zlm", "suppliers.tab", "-o", "report.html"}).ExitCode, 0);
  // A profile directory inside the test directory keeps the headless browser off the user's own
  // profile.
  const RunResult shot =
      RunProgram("/usr/bin/chromium",
                 {"--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                  "--disable-background-networking", "--hide-scrollbars",
                  "--user-data-dir=" + Path("profile").string(),
                  "--screenshot=" + (artifacts / "report_supplier_first_page.png").string(),
                  "--window-size=794,1123", "file://" + Path("report.html").string()},
                 Dir, 180);
  EXPECT_EQ(shot.ExitCode, 0) << shot.Err;
  EXPECT_TRUE(std::filesystem::exists(artifacts / "report_supplier_first_page.png"));
  // pdftoppm writes one PNG per page at 50 dpi under the given prefix, so the files with that
  // prefix must number as many as the pages.
  if (std::filesystem::exists("/usr/bin/pdftoppm")) {
    const RunResult png =
        RunProgram("/usr/bin/pdftoppm", {"-png", "-r", "50", Path("report.pdf").string(),
                                         (artifacts / "report_supplier_page").string()});
    EXPECT_EQ(png.ExitCode, 0) << png.Err;
    int pngs = 0;
    for (const auto& e : std::filesystem::directory_iterator(artifacts)) {
      pngs += e.path().filename().string().rfind("report_supplier_page", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(pngs, pages);
  }
}

// A function of 20,000 rules: the full table is cut at the limit with a note, and the
// document stays well formed. The time it takes is recorded, not judged.
TEST_F(ZolmReportTest, LargeFunctionIsCutWithANote) {
  {
    // One top attribute Top with three values and four inputs: In1 with 20 values, In2 to In4 with
    // 10 each, so its function has 20 × 10 × 10 × 10 = 20000 rules.
    TZolmModel model;
    auto* top = new TZolmAttribute("Top");
    model.Root()->AddAttribute(top);
    auto scale = std::make_unique<TZolmDiscreteScale>();
    for (const char* v : {"low", "medium", "high"}) scale->AddValue(v);
    top->SetScale(std::move(scale));
    for (int a = 0; a < 4; ++a) {
      auto* in = new TZolmAttribute("In" + std::to_string(a + 1));
      top->AddAttribute(in);
      auto s = std::make_unique<TZolmDiscreteScale>();
      for (int v = 0; v < (a == 0 ? 20 : 10); ++v) s->AddValue("v" + std::to_string(v));
      in->SetScale(std::move(s));
    }
    auto* f = new TZolmFunction();
    top->SetFunct(std::unique_ptr<TZolmFunction>(f));
    f->SetAttribute(top);
    ASSERT_EQ(f->Count(), 20000);
    for (int r = 0; r < f->Count(); ++r) {
      // The rule's argument values summed with the first halved; below 13 gives value 0, below 23
      // value 1, else 2, so sums 12, 13 and 23 give 0, 1 and 2. Every rule is marked entered.
      const int sum = f->ArgVal(0, r) / 2 + f->ArgVal(1, r) + f->ArgVal(2, r) + f->ArgVal(3, r);
      f->SetRuleVal(r, sum < 13 ? 0 : sum < 23 ? 1 : 2);
      f->SetRuleEntered(r, true);
    }
    SaveToFile(model, Path("big.zlm").string());
  }
  // big_full.zlm is big.zlm with COMPLEX False, inside SETTINGS if the saved file has that
  // element, else in a new SETTINGS element before the first <ATTRIBUTE>.
  WriteFile(Path("big_full.zlm"), [&] {
    std::string m = Read("big.zlm");
    const std::size_t at = m.find("<SETTINGS>");
    if (at == std::string::npos) {
      m.insert(m.find("<ATTRIBUTE>"), "<SETTINGS>\n<COMPLEX>False</COMPLEX>\n</SETTINGS>\n");
    } else {
      // at + 10 is just past <SETTINGS>.
      m.insert(at + 10, "\n<COMPLEX>False</COMPLEX>");
    }
    return m;
  }());
  for (const char* file : {"big.zlm", "big_full.zlm"}) {
    SCOPED_TRACE(file);
    // The run time goes into the test's properties as seconds_ plus the file name; no bound is
    // checked.
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = Zolm({"report", file, "-o", "big.html"});
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty(std::string("seconds_") + file, std::to_string(seconds));
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const std::string html = Read("big.html");
    // Without --max-rules the full listing stops at 1000 of the 20000 rows, each an entered row;
    // the compact form needs one compact table.
    if (std::string(file) == "big_full.zlm") {
      EXPECT_NE(html.find("1000 of 20000 rows shown"), std::string::npos);
      EXPECT_EQ(Count(html, "<tr class=\"entered\">"), 1000);
    } else {
      EXPECT_EQ(Count(html, "<table class=\"compact\">"), 1);
    }
    CheckedText("big.html");
  }
}

}  // namespace
}  // namespace zolm::e2e
