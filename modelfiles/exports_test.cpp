#include "modelfiles/exports.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/format_test_support.h"
#include "modelfiles/model_file.h"
#include "tests/temp_dir.h"

namespace zolm {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

const std::string kExportsDataDir = std::string(ZOLM_TEST_DATA) + "/exports/";

// The golden model: duplicate names differing in case, a name with a slash and a space, a
// linked attribute, an attribute without a scale, an aggregate without a function, scales of
// all three orders and a function with an interval rule.
class ExportsGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadFromFile(Model, kExportsDataDir + "model.zlm"); }
  TZolmModel Model;
};

TEST_F(ExportsGoldenTest, WritesTheGoldenFiles) {
  struct TCase {
    const char* Golden;
    void (*Save)(const TZolmModel&, TextLines&);
  };
  const TCase kCases[] = {
      {"model.gml", [](const TZolmModel& M, TextLines& L) { SaveToGMLStringList(M, L); }},
      {"model.js",
       [](const TZolmModel& M, TextLines& L) { SaveToJSStringList(M, L, "2026-01-31T12:34:56"); }},
      {"model.tab", [](const TZolmModel& M, TextLines& L) { SaveTreeToTabStringList(M, L); }},
  };
  for (const TCase& C : kCases) {
    SCOPED_TRACE(C.Golden);
    TextLines Lines{"left over"};
    C.Save(Model, Lines);
    EXPECT_EQ(Lines, ReadTextLines(kExportsDataDir + C.Golden));
  }
}

TEST_F(ExportsGoldenTest, FileWrappersWriteCrLfLinesAndLeaveTheModelAlone) {
  const test::TTempDir Tmp;
  const std::filesystem::path& Dir = Tmp.Path();
  Model.SetModified(false);
  struct TCase {
    const char* Name;
    void (*SaveFile)(const TZolmModel&, const std::string&);
    void (*SaveLines)(const TZolmModel&, TextLines&);
  };
  const TCase kCases[] = {
      {"g.gml", SaveToGMLFile, SaveToGMLStringList},
      {"t.tab", SaveTreeToTabFile, SaveTreeToTabStringList},
  };
  for (const TCase& C : kCases) {
    SCOPED_TRACE(C.Name);
    const std::string FN = (Dir / C.Name).string();
    C.SaveFile(Model, FN);
    TextLines Expected;
    C.SaveLines(Model, Expected);
    std::string Bytes;
    for (const std::string& L : Expected) Bytes += L + "\r\n";
    EXPECT_EQ(test::ReadBytes(FN), Bytes);
  }
  // The JS file carries the current time: compare all but that line.
  const std::string JsFN = (Dir / "m.js").string();
  SaveToJSFile(Model, JsFN);
  const std::string Js = test::ReadBytes(JsFN);
  EXPECT_TRUE(std::regex_search(
      Js, std::regex("\r\ncreated: \"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\",\r\n")));
  EXPECT_EQ(Js.substr(Js.size() - 6), "]\r\n}\r\n");
  EXPECT_FALSE(Model.Modified());

  EXPECT_THROW(SaveToGMLFile(Model, (Dir / "no such dir" / "g.gml").string()), EFileError);
  EXPECT_THROW(SaveTreeToTabFile(Model, (Dir / "no such dir" / "t.tab").string()), EFileError);
  EXPECT_THROW(SaveToJSFile(Model, (Dir / "no such dir" / "m.js").string()), EFileError);
}

// A model of top attributes with the given names, for identifier tests.
void AddTops(TZolmModel& M, const std::vector<std::string>& Names) {
  for (const std::string& N : Names) M.Root()->AddAttribute(new TZolmAttribute(N));
}

// A GML string (without its quotes) with its entities replaced, as readers
// that unescape HTML entities take it.
std::string GmlUnescape(std::string_view S) {
  std::string Out;
  for (std::size_t i = 0; i < S.size();) {
    if (S.substr(i).starts_with("&quot;")) {
      Out += '"', i += 6;
    } else if (S.substr(i).starts_with("&amp;")) {
      Out += '&', i += 5;
    } else if (S.substr(i).starts_with("&#")) {
      const std::size_t End = S.find(';', i);
      AppendUtf8(Out, static_cast<char32_t>(std::stoul(std::string(S.substr(i + 2, End - i - 2)))));
      i = End + 1;
    } else {
      Out += S[i++];
    }
  }
  return Out;
}

// The values of the GML lines " Key "..."", unescaped.
std::vector<std::string> GmlValues(const TZolmModel& M, std::string_view Key) {
  TextLines L;
  SaveToGMLStringList(M, L);
  const std::string Prefix = " " + std::string(Key) + " \"";
  std::vector<std::string> Values;
  for (const std::string& S : L) {
    if (S.starts_with(Prefix)) {
      Values.push_back(GmlUnescape(S.substr(Prefix.size(), S.size() - Prefix.size() - 1)));
    }
  }
  return Values;
}

std::vector<std::string> GmlIds(const TZolmModel& M) { return GmlValues(M, "id"); }

// The identifiers as written in the JS file (JS strings without their quotes).
std::vector<std::string> JsIds(const TZolmModel& M) {
  TextLines L;
  SaveToJSStringList(M, L, "t");
  std::vector<std::string> Ids;
  for (const std::string& S : L) {
    const std::size_t P = S.find("id: \"");
    if (P != std::string::npos && S.find_first_not_of(' ') == P) {
      Ids.push_back(S.substr(P + 5, S.size() - P - 7));
    }
  }
  return Ids;
}

TEST(ExportsIdentifierTest, UniqueIgnoringCaseWithTheSmallestFreeSuffix) {
  struct TCase {
    std::vector<std::string> Names, Gml, Js;
  };
  const TCase kCases[] = {
      {{"Price", "price"}, {"Price", "price_1"}, {"price", "price_1"}},
      {{"Net income/yr"}, {"Net income/yr"}, {"net_income_yr"}},
      {{"a", "A", "a_1", "a"}, {"a", "A_1", "a_1_1", "a_2"}, {"a", "a_1", "a_1_1", "a_2"}},
      {{"x-y", "x y", "X.Y"}, {"x-y", "x y", "X.Y"}, {"x_y", "x_y_1", "x_y_2"}},
      {{"Éclair", "éclair", "Größe 2"},
       {"Éclair", "éclair_1", "Größe 2"},
       {R"(\u00E9clair)", R"(\u00E9clair_1)", R"(gr\u00F6\u00DFe_2)"}},
      {{"", "", "+"}, {"", "_1", "+"}, {"", "_1", "_"}},
      // Georgian Mtavruli lowers; "²" and the combining accent are no letters.
      {{"ᲐᲑ 1", "Ω²", "e\u0301"},
       {"ᲐᲑ 1", "Ω²", "e\u0301"},
       {R"(\u10D0\u10D1_1)", R"(\u03C9_)", "e_"}},
  };
  for (const TCase& C : kCases) {
    SCOPED_TRACE(::testing::PrintToString(C.Names));
    TZolmModel M;
    AddTops(M, C.Names);
    EXPECT_EQ(GmlIds(M), C.Gml);
    EXPECT_EQ(JsIds(M), C.Js);
  }
}

TEST(ExportsIdentifierTest, ManyEqualNamesGetConsecutiveSuffixes) {
  TZolmModel M;
  AddTops(M, std::vector<std::string>(3000, "Same"));
  const std::vector<std::string> Ids = GmlIds(M);
  ASSERT_EQ(Ids.size(), 3000u);
  EXPECT_EQ(Ids[0], "Same");
  for (int I = 1; I < 3000; ++I) ASSERT_EQ(Ids[I], "Same_" + std::to_string(I));
}

TEST(ExportsJSStringTest, EscapesControlQuoteSlashAndNonAscii) {
  struct TCase {
    std::string In, Out;
  };
  const TCase kCases[] = {
      {"", R"("")"},
      {"plain text 123 ~", R"("plain text 123 ~")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"a/b\\c", R"("a\/b\\c")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x01\x1F\x7F", 3), R"("\u0001\u001F\u007F")"},
      {std::string("nul\0x", 5), R"("nul\u0000x")"},
      {"café", R"("caf\u00E9")"},
      {"€ ∑", R"("\u20AC \u2211")"},
      {"\xF0\x9F\x98\x80", R"("\uD83D\uDE00")"},
      {"bad\xFF", R"("bad\uFFFD")"},
  };
  for (const TCase& C : kCases) {
    EXPECT_EQ(JSString(C.In), C.Out) << ::testing::PrintToString(C.In);
  }
}

TEST(ExportsGMLStringTest, SevenBitWithEntitiesAndLineBreaksAsSpaces) {
  struct TCase {
    std::string In, Out;
  };
  const TCase kCases[] = {
      {"", R"("")"},
      {"plain ~ text/1", R"("plain ~ text/1")"},
      {"say \"hi\"", R"("say &quot;hi&quot;")"},
      {"R&D", R"("R&amp;D")"},
      {"a\r\nb\rc\nd", R"("a b c d")"},
      {"tab\there\x7F", R"("tab&#9;here&#127;")"},
      {"Größe €", R"("Gr&#246;&#223;e &#8364;")"},
      {"\xF0\x9F\x98\x80", R"("&#128512;")"},
      {"bad\xFF", R"("bad&#65533;")"},
  };
  for (const TCase& C : kCases) {
    EXPECT_EQ(GMLString(C.In), C.Out) << ::testing::PrintToString(C.In);
  }
}

TEST(ExportsTest, GMLOfOddNamesIsSevenBitAndReadsBackTheNames) {
  // Names with quotes, markup, non-ASCII and line breaks: the file stays 7-bit ASCII, every
  // label unescapes to its name (line breaks as spaces), and names that differ only in a line
  // break still get two identifiers.
  const std::vector<std::string> Names = {"say \"yes\"", "Čas in €", "two\r\nlines",
                                          "two lines",   "R&D <x>",  "日本語"};
  TZolmModel M;
  AddTops(M, Names);
  TextLines L;
  SaveToGMLStringList(M, L);
  for (const std::string& S : L) {
    for (const char C : S) ASSERT_TRUE(C >= 0x20 && C <= 0x7E) << S;
  }
  std::vector<std::string> Expected = Names;
  Expected[2] = "two lines";
  EXPECT_EQ(GmlValues(M, "label"), Expected);
  const std::vector<std::string> Ids = GmlIds(M);
  ASSERT_EQ(Ids.size(), Names.size());
  EXPECT_EQ(Ids[2], "two lines");
  EXPECT_EQ(Ids[3], "two lines_1");
}

// Two inputs linked to one attribute make two equal edges: the graph says it has parallel
// edges, which readers need to take it; a graph without them stays as it was.
TEST(ExportsTest, GMLSaysWhenItHasParallelEdges) {
  const std::string Cases = std::string(ZOLM_TEST_DATA) + "/cases/";
  for (const auto& [File, Multi] : {std::pair{"gml-parallel-edges/model.zlm", true},
                                    std::pair{"dot-empty-name/model.zlm", false}}) {
    TZolmModel M;
    LoadFromFile(M, Cases + File);
    TextLines L;
    SaveToGMLStringList(M, L);
    ASSERT_GE(L.size(), 3u);
    EXPECT_EQ(L[1], " directed 1") << File;
    EXPECT_EQ(L[2] == " multigraph 1", Multi) << File;
    EXPECT_EQ(std::count(L.begin(), L.end(), " multigraph 1"), Multi ? 1 : 0) << File;
  }
}

TEST(ExportsTest, EmptyModel) {
  TZolmModel M;
  M.SetName("M");
  TextLines L;
  SaveToGMLStringList(M, L);
  EXPECT_THAT(L, ElementsAre("graph [", " directed 1", "]"));
  SaveTreeToTabStringList(M, L);
  EXPECT_TRUE(L.empty());
  SaveToJSStringList(M, L, "now");
  EXPECT_THAT(L, ElementsAre("ZOLm.model = {", "name: \"M\",", "description: \"\",",
                             "version: \"5.02\",", "created: \"now\",", "attributes: [", "]", "}"));
}

TEST(ExportsTest, TreeLinesStayOneLinePerAttribute) {
  // A description of several lines (as model files carry them) and a tab in a name must not
  // split the attribute's line or shift its fields.
  TZolmModel M;
  auto* A = new TZolmAttribute("Net\tincome");
  A->SetDescription("first line\r\nsecond line");
  M.Root()->AddAttribute(A);
  TextLines L;
  SaveTreeToTabStringList(M, L);
  EXPECT_THAT(L, ElementsAre("Net income\t:\t<undefined>\tfirst line  second line"));
}

TEST(ExportsTest, TreeLinesKeepFourFieldsWhateverTheValueNames) {
  TZolmModel M;
  auto* A = new TZolmAttribute("A");
  auto S = std::make_unique<TZolmDiscreteScale>();
  for (const char* V : {"lo\tw", "mid\r\ndle", "hi\ngh"}) S->AddValue(V);
  A->SetScale(std::move(S));
  M.Root()->AddAttribute(A);
  TextLines L;
  SaveTreeToTabStringList(M, L);
  EXPECT_THAT(L, ElementsAre("A\t:\t+ lo w(-);mid  dle;hi gh(+)\t"));
}

TEST(ExportsTest, FunctionValuesAndAutoRules) {
  // One input of three values: a function of three rules.
  TZolmModel M;
  auto* Top = new TZolmAttribute("Top");
  auto* In = new TZolmAttribute("In");
  M.Root()->AddAttribute(Top);
  Top->AddAttribute(In);
  for (TZolmAttribute* A : {Top, In}) {
    auto S = std::make_unique<TZolmDiscreteScale>();
    for (const char* V : {"a", "b", "c", "d"}) S->AddValue(V);
    A->SetScale(std::move(S));
  }
  auto* F = new TZolmFunction();
  F->SetAttribute(Top);
  Top->SetFunct(std::unique_ptr<TZolmFunction>(F));
  ASSERT_EQ(F->Count(), 4);
  struct TCase {
    std::vector<TRuleValue> Rules;
    std::string Values, Auto;
  };
  const TCase kCases[] = {
      {{{0, 0, true}, {1, 2, false}, {2, 2, true}, {0, 3, false}},
       "values: [0, [1,2], 2, [0,1,2,3]],",
       "auto: [1, 3]"},
      {{{3, 3, true}, {3, 3, true}, {3, 3, true}, {3, 3, true}},
       "values: [3, 3, 3, 3],",
       "auto: []"},
      {{{2, 1, false}, {0, 0, false}, {1, 1, false}, {1, 1, true}},
       "values: [[], 0, 1, 1],",
       "auto: [0, 1, 2]"},
  };
  for (const TCase& C : kCases) {
    for (int R = 0; R < 4; ++R) F->SetRule(R, C.Rules[R]);
    TextLines L;
    SaveToJSStringList(M, L, "t");
    EXPECT_THAT(L, Contains("      dimensions: [4],"));
    EXPECT_THAT(L, Contains("      " + C.Values));
    EXPECT_THAT(L, Contains("      " + C.Auto));
  }
}

TEST(ExportsTest, DeepTreeIsExportedWithoutRecursion) {
  // A chain of 100,000 attributes: every level gets a node and an edge.
  constexpr int kDepth = 100000;
  TZolmModel M;
  TZolmAttribute* Parent = M.Root();
  for (int I = 0; I < kDepth; ++I) {
    auto* A = new TZolmAttribute("n");
    Parent->AddAttribute(A);
    Parent = A;
  }
  TextLines L;
  SaveToGMLStringList(M, L);
  ASSERT_EQ(L.size(), 3u + 4u * kDepth + 4u * (kDepth - 1));
  EXPECT_EQ(L[L.size() - 3], " target \"n_99999\"");
}

TEST(ExportsTest, IndentationStopsGrowingSoDeepTreesExportInLinearText) {
  constexpr int kDepth = 5000;
  TZolmModel M;
  TZolmAttribute* Parent = M.Root();
  for (int I = 0; I < kDepth; ++I) {
    auto* A = new TZolmAttribute("n");
    Parent->AddAttribute(A);
    Parent = A;
  }
  const auto TotalSize = [](const TextLines& Lines) {
    std::size_t N = 0;
    for (const std::string& S : Lines) N += S.size();
    return N;
  };
  TextLines L;
  SaveTreeToTabStringList(M, L);
  ASSERT_EQ(L.size(), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(L[199], std::string(199, ' ') + "n\t*\t<undefined>\t");
  EXPECT_EQ(L[200], std::string(200, ' ') + "n\t*\t<undefined>\t");
  EXPECT_EQ(L.back(), std::string(200, ' ') + "n\t:\t<undefined>\t");
  SaveToJSStringList(M, L, "t");
  // Linear: without the limit the text would grow with the square of the depth, to some
  // 250 MB here.
  EXPECT_LT(TotalSize(L), 3000u * kDepth);
  // The "indent" codes are TreeIndent's, of the nearest 200 levels for deeper attributes.
  std::vector<std::string> Codes;
  for (const std::string& S : L) {
    const auto At = S.find("indent: ");
    if (At != std::string::npos) Codes.push_back(S.substr(At + 8));
  }
  ASSERT_EQ(Codes.size(), static_cast<std::size_t>(kDepth));
  const TZolmAttribute* A = M.Root();
  for (int I = 0; I < 300; ++I) {
    A = A->GetInputs(0);
    const std::string Full = A->TreeIndent();
    EXPECT_EQ(Codes[static_cast<std::size_t>(I)],
              JSString(Full.substr(Full.size() - std::min<std::size_t>(Full.size(), 200))) + ",")
        << I;
  }
}

TEST(ExportsTest, JSIndentCodesMarkLastInputs) {
  // Top(A(X, Y), B(Z)): the codes draw the lines of the ancestors' levels.
  TZolmModel M;
  auto* Top = new TZolmAttribute("Top");
  M.Root()->AddAttribute(Top);
  auto* A = new TZolmAttribute("A");
  auto* B = new TZolmAttribute("B");
  Top->AddAttribute(A);
  Top->AddAttribute(B);
  A->AddAttribute(new TZolmAttribute("X"));
  A->AddAttribute(new TZolmAttribute("Y"));
  B->AddAttribute(new TZolmAttribute("Z"));
  TextLines L;
  SaveToJSStringList(M, L, "t");
  std::vector<std::string> Codes;
  for (const std::string& S : L) {
    const auto At = S.find("indent: ");
    if (At != std::string::npos) Codes.push_back(S.substr(At + 8));
  }
  EXPECT_EQ(Codes, (std::vector<std::string>{"\"\",", "\"*\",", "\"|*\",", "\"|+\",", "\"+\",",
                                             "\"%+\","}));
}

TEST(ExportsTest, JSBracketsBalanceOnNestedTrees) {
  // Three levels, several siblings per level: every opened bracket is closed, commas separate
  // sibling objects only.
  TZolmModel M;
  for (int I = 0; I < 2; ++I) {
    auto* A = new TZolmAttribute("a");
    M.Root()->AddAttribute(A);
    for (int J = 0; J < 3; ++J) {
      auto* B = new TZolmAttribute("b");
      A->AddAttribute(B);
      for (int K = 0; K < J; ++K) B->AddAttribute(new TZolmAttribute("c"));
    }
  }
  TextLines L;
  SaveToJSStringList(M, L, "t");
  int Depth = 0;
  int Objects = 0;
  int Closed = 0;
  ASSERT_GE(L.size(), 2u);
  EXPECT_EQ(L.front(), "ZOLm.model = {");
  EXPECT_EQ(L.back(), "}");
  // Between the first and the last line the indentation is twice the number of open brackets.
  for (std::size_t I = 1; I + 1 < L.size(); ++I) {
    const std::string& S = L[I];
    const std::string T = S.substr(S.find_first_not_of(' '));
    if (T.ends_with("{") || T.ends_with("[")) {
      EXPECT_EQ(S.size() - T.size(), 2u * Depth) << I << ": " << S;
      ++Depth;
      if (T == "{") ++Objects;
    } else if (T.starts_with("}") || T.starts_with("]")) {
      --Depth;
      EXPECT_EQ(S.size() - T.size(), 2u * Depth) << I << ": " << S;
      // An attribute object (closed right after its funct object) closes with a comma exactly
      // when a sibling object follows at the same indentation.
      if (T.starts_with("}") && L[I - 1].substr(L[I - 1].find_first_not_of(' ')) == "}") {
        const std::string Indent(S.size() - T.size(), ' ');
        EXPECT_EQ(T == "},", L[I + 1] == Indent + "{") << I << ": " << S;
        ++Closed;
      }
    }
  }
  EXPECT_EQ(Depth, 0);
  EXPECT_EQ(Objects, 2 + 6 + 6);
  EXPECT_EQ(Closed, Objects);
}

}  // namespace
}  // namespace zolm
