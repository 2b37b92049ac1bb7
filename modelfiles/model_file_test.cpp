/*
 * Checks the model file reader and writer against a golden file in several text encodings, against
 * the exact messages of bad input, and case by case for settings, descriptions, scales, functions,
 * subtrees, linking and very deep trees. Most cases pass a body to Doc, which puts the XML header
 * before it and splits it at LF. They then read it with LoadAllFromStringList into a fresh
 * TZolmModel and inspect the result, or write a model and compare lines. Round trips compare a
 * model's written text with that of the model read back from it. Leak checks compare
 * ZolmObjects().Count() before and after a scope holding the model.
 */
#include "modelfiles/model_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/object.h"
#include "model/scale.h"
#include "model/settings.h"
#include "modelfiles/format_test_support.h"
#include "tests/temp_dir.h"
#include "xml/xml_error.h"

namespace zolm {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Directory of the golden model files, built from the ZOLM_TEST_DATA macro with a trailing slash
// so that file names are simply appended.
const std::string kModelsDataDir = std::string(ZOLM_TEST_DATA) + "/models/";
// The exact first line the writers produce; Doc puts it before each body, and several tests
// compare the first written line with it.
constexpr std::string_view kHeader = R"(<?xml version="1.0" encoding="UTF-8"?>)";

// The lines of a text (split at LF only, so CR can be part of a line).
TextLines SplitAtLf(std::string_view Text) {
  TextLines Lines;
  std::size_t Start = 0;
  // The condition is <= rather than <, so an empty text gives one empty line and a text ending in
  // LF gives a final empty line: "a\n" yields "a" and "". A CR stays in the line that holds it.
  while (Start <= Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    Lines.emplace_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Lines;
}

// A document: the standard header, then Body.
TextLines Doc(std::string_view Body) {
  TextLines Lines{std::string(kHeader)};
  // Doc("") is therefore the header plus one empty line, a document without an element.
  for (std::string& L : SplitAtLf(Body)) Lines.push_back(std::move(L));
  return Lines;
}

// "LH+" per rule (Low and High as value characters, entered mark), separated by spaces.
std::string RulesAsValueChars(const TZolmFunction& F) {
  std::string S;
  for (const TRuleValue& R : F.Rules()) {
    if (!S.empty()) S += ' ';
    // A value v becomes code point 48 + v, so 0, 1 and 2 print as '0', '1' and '2'; Utf8Of turns
    // larger values into multibyte UTF-8, as scales of hundreds of values need.
    S += Utf8Of(static_cast<char32_t>(48 + R.Low));
    S += Utf8Of(static_cast<char32_t>(48 + R.High));
    S += R.Entered ? '+' : '-';
  }
  return S;
}

std::string OptionsText(const TZolmAttribute& A) {
  // Joins the attribute's option values with '|', so an empty value still shows: "1|" is "1"
  // followed by an empty value, and an attribute without values gives an empty text.
  std::string S;
  for (int i = 0; i < A.OptCount(); ++i) S += (i ? "|" : "") + A.GetOptVal(i);
  return S;
}

// ---- The golden model file ----

TEST(ModelFileGolden, LoadsEveryPartOfTheModel) {
  TZolmModel M;
  // The golden file sets every part of a model; the next test shows that each setting in it
  // differs from a new model's.
  LoadFromFile(M, kModelsDataDir + "full.zlm");

  EXPECT_EQ(M.Name(), "Car evaluation");
  // Description lines come back joined with CR LF, an empty line giving an empty line between
  // them; blanks, quotes and ampersands come back unescaped.
  EXPECT_EQ(M.Description(), "Evaluation of cars\r\n\r\n  by price & technical \"merit\"");
  ASSERT_EQ(M.Options().Count(), 2);
  EXPECT_EQ(M.Options()[0], "Car1");
  EXPECT_EQ(M.Options()[1], "Car 2 <used>");
  EXPECT_FALSE(M.Modified());
  EXPECT_TRUE(M.GetEvaluate());

  const TZolmSettings& S = M.Settings();
  EXPECT_TRUE(S.Linking());
  EXPECT_FALSE(S.Undoing());
  EXPECT_TRUE(S.RptHtml());
  EXPECT_TRUE(S.DefBrowser());
  // ByteSetToText lists the members of a byte set separated by ';', and 255, the highest member,
  // is kept.
  EXPECT_EQ(ByteSetToText(S.SelectedReports()), "0;2;5");
  EXPECT_EQ(ByteSetToText(S.SelectedWeights()), "1;3;255");
  EXPECT_TRUE(S.PageBreak());
  EXPECT_EQ(S.WeightDec(), 2);
  EXPECT_EQ(S.EvalColumns(), 3);
  EXPECT_EQ(S.EvalTrim(), -4);
  EXPECT_FALSE(S.FncShowWeights());
  EXPECT_FALSE(S.FncShowNum());
  EXPECT_FALSE(S.FncComplex());
  EXPECT_TRUE(S.FncEntered());
  EXPECT_EQ(S.FontSize(), 12);
  EXPECT_EQ(S.FontName(), "Times New Roman");
  EXPECT_EQ(S.OptDataType(), odtText);
  EXPECT_FALSE(S.OptDataAll());
  EXPECT_TRUE(S.OptTranspose());
  EXPECT_FALSE(S.OptLevels());
  EXPECT_EQ(S.FncDataType(), odtZero);
  EXPECT_FALSE(S.FncDataAll());
  EXPECT_EQ(S.FncFormatType(), fftTab);
  EXPECT_TRUE(S.FncStatus());
  EXPECT_TRUE(S.ModelProtect());

  const TZolmAttribute* Root = M.Root();
  ASSERT_EQ(Root->InpCount(), 3);
  const TZolmAttribute* Car = Root->GetInputs(0);
  EXPECT_EQ(Car->Name(), "CAR");
  EXPECT_EQ(Car->Description(), "Overall\r\nevaluation");
  EXPECT_EQ(OptionsText(*Car), "0|12");
  ASSERT_EQ(Car->InpCount(), 2);
  const TZolmAttribute* Price = Car->GetInputs(0);
  const TZolmAttribute* Tech = Car->GetInputs(1);
  ASSERT_EQ(Price->InpCount(), 2);
  const TZolmAttribute* Buy = Price->GetInputs(0);
  const TZolmAttribute* Maint = Price->GetInputs(1);
  EXPECT_EQ(Buy->Name(), "BUY.PRICE");
  EXPECT_EQ(Maint->Description(), "Maintenance costs");
  // Maint holds two option values, the second of them empty.
  EXPECT_EQ(OptionsText(*Maint), "1|");
  EXPECT_EQ(OptionsText(*Price), "0|*");
  EXPECT_EQ(OptionsText(*Tech), "02|1");

  const TZolmDiscreteScale* CarScale = Car->DiscreteScale();
  ASSERT_NE(CarScale, nullptr);
  // ScaleString gives the order sign ('+' ascending, '-' descending, none when unordered), then
  // the value names separated by ';', with "(-)" after bad values and "(+)" after good ones.
  EXPECT_EQ(CarScale->ScaleString(), "+ unacc(-);acc;good;exc(+)");
  EXPECT_EQ(CarScale->GetDescriptions(0), "not acceptable");
  EXPECT_EQ(Maint->DiscreteScale()->Order(), ordDescending);
  EXPECT_EQ(Maint->DiscreteScale()->ScaleString(), "- low(+);medium;high(-)");
  EXPECT_FALSE(Tech->Scale()->IsInterval());
  EXPECT_EQ(Tech->DiscreteScale()->GetDescriptions(1), "rated \"acceptable\" by 'tests'");
  const TZolmAttribute* Notes = Root->GetInputs(1);
  EXPECT_EQ(Notes->Scale()->Order(), ordNone);
  EXPECT_EQ(Notes->Scale()->ScaleString(), "red;blue");
  const TZolmAttribute* Unnamed = Root->GetInputs(2);
  EXPECT_EQ(Unnamed->Name(), "");
  EXPECT_EQ(Unnamed->Scale(), nullptr);
  EXPECT_EQ(Unnamed->OptCount(), 0);

  const TZolmFunction* F = Car->Funct();
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Attribute(), Car);
  // Each rule shows low, high and entered mark; "01-" spans values 0 to 1 and is not entered,
  // copied from the file as it stands.
  EXPECT_EQ(RulesAsValueChars(*F), "00+ 00+ 11+ 01- 11+ 22+ 11+ 23+ 33+");
  EXPECT_EQ(F->Description(), "Price first,\r\nthen technics");
  EXPECT_TRUE(F->UseWeights());
  EXPECT_THAT(F->RequiredWeights, ElementsAre(62.5, 37.5));
  EXPECT_THAT(F->ActualWeights, ElementsAre(55.56, 44.44));
  EXPECT_THAT(F->NormActualWeights, ElementsAre(55.56, 44.44));
  EXPECT_FALSE(F->UseConsist());
  // A negative rounding is read as it is.
  EXPECT_EQ(F->Rounding(), -1);
  EXPECT_FALSE(F->RecalcWeights());
  const TZolmFunction* PF = Price->Funct();
  ASSERT_NE(PF, nullptr);
  EXPECT_EQ(RulesAsValueChars(*PF), "00+ 00+ 00+ 00+ 11+ 11+ 00+ 11+ 22+");
  EXPECT_FALSE(PF->UseWeights());
  EXPECT_TRUE(PF->UseConsist());
  // An attribute without a FUNCTION element keeps a null function.
  EXPECT_EQ(Buy->Funct(), nullptr);
}

// Cleared settings are new ones. The golden file changes every setting the writer lists (each
// of its setting lines differs from a new model's), and Clear sets each back; only the two
// colours, which a model file never writes, are kept.
TEST(ModelFileGolden, ClearedSettingsAreNewOnes) {
  // Collects the lines strictly between <SETTINGS> and </SETTINGS>. The end tag is tested before
  // copying and the start tag after, so neither tag line is kept, and "<SETTINGS/>" matches
  // neither and gives no lines. The fixed creation text keeps the output independent of the
  // present time.
  const auto SettingLines = [](TZolmModel& M) {
    TextLines Lines, Settings;
    SaveModelFileToStringList(M, Lines, "2000-01-01");
    bool In = false;
    for (const std::string& L : Lines) {
      if (L.find("</SETTINGS>") != std::string::npos) In = false;
      if (In) Settings.push_back(L);
      if (L.find("<SETTINGS>") != std::string::npos) In = true;
    }
    return Settings;
  };
  TZolmModel Fresh;
  TZolmModel M;
  LoadFromFile(M, kModelsDataDir + "full.zlm");
  // Colours set before clearing; the checks below expect Clear to leave them as they are.
  M.Settings().SetBadColor(0xFF0000);
  M.Settings().SetGoodColor(0x00FF00);
  const TextLines Loaded = SettingLines(M);
  // At least 20 setting lines, so that the comparison below cannot pass on an empty list.
  ASSERT_GE(Loaded.size(), 20u);
  TextLines FreshLines;
  SaveModelFileToStringList(Fresh, FreshLines, "2000-01-01");
  for (const std::string& L : Loaded) {
    // Each setting line written for the loaded model must be absent from a new model's file, so
    // every written setting was changed by the golden file.
    EXPECT_EQ(std::count(FreshLines.begin(), FreshLines.end(), L), 0)
        << "not changed by the file: " << L;
  }

  M.Settings().Clear();
  // After Clear the written settings match a new model's. With the colours set on a new
  // TZolmSettings, the whole settings objects also compare equal.
  EXPECT_EQ(SettingLines(M), SettingLines(Fresh));
  EXPECT_EQ(M.Settings().BadColor(), 0xFF0000);
  EXPECT_EQ(M.Settings().GoodColor(), 0x00FF00);
  TZolmSettings New;
  New.SetBadColor(0xFF0000);
  New.SetGoodColor(0x00FF00);
  EXPECT_TRUE(M.Settings() == New);
}

TEST(ModelFileGolden, WritesTheSameFileAgainByteForByte) {
  test::TTempDir Dir;
  const std::string Golden = test::ReadBytes(kModelsDataDir + "full.zlm");
  TZolmModel M;
  LoadFromFile(M, kModelsDataDir + "full.zlm");
  // Marked modified first, so that the check after saving shows that SaveToFile clears the flag.
  M.SetModified(true);
  SaveToFile(M, Dir.File("a.zlm"));
  EXPECT_FALSE(M.Modified());
  const std::string First = test::ReadBytes(Dir.File("a.zlm"));
  // CREATED holds the time of writing, so both sides go through WithoutCreated; every other byte
  // must match the golden file.
  EXPECT_EQ(test::WithoutCreated(First), test::WithoutCreated(Golden));

  // A second generation: read what was written, write it again.
  TZolmModel M2;
  LoadFromFile(M2, Dir.File("a.zlm"));
  SaveToFile(M2, Dir.File("b.zlm"));
  // A second read and write must reproduce the first output, and the saved-list texts of both
  // models must agree.
  EXPECT_EQ(test::WithoutCreated(test::ReadBytes(Dir.File("b.zlm"))), test::WithoutCreated(First));
  EXPECT_EQ(test::SavedText(M2), test::SavedText(M));
}

TEST(ModelFileGolden, SavedListRoundTripKeepsEverything) {
  TZolmModel M;
  LoadFromFile(M, kModelsDataDir + "full.zlm");
  TextLines Lines;
  M.SetModified(true);
  SaveAllToStringList(M, Lines);
  EXPECT_FALSE(M.Modified());
  const std::string Text = test::Join(Lines);
  // The saved list starts like a file, with the header and then <ZOLm>, but carries neither
  // VERSION nor CREATED.
  EXPECT_EQ(Lines.front(), kHeader);
  EXPECT_EQ(Lines[1], "<ZOLm>");
  EXPECT_THAT(Text, ::testing::Not(HasSubstr("<VERSION>")));
  EXPECT_THAT(Text, ::testing::Not(HasSubstr("<CREATED>")));
  // The model description is one text in the saved list; a function's keeps its LINE form.
  EXPECT_THAT(Text, HasSubstr("  <DESCRIPTION>Evaluation of cars&cr;&lf;&cr;&lf;  by price &amp; "
                              "technical &quot;merit&quot;</DESCRIPTION>\n"));
  EXPECT_THAT(Text, HasSubstr("        <LINE>then technics</LINE>\n"));

  TZolmModel Back;
  // Reading the list back restores the one-text description, and writing again gives the same
  // text.
  LoadAllFromStringList(Back, Lines);
  EXPECT_EQ(Back.Description(), M.Description());
  EXPECT_EQ(test::SavedText(Back), Text);
}

TEST(ModelFileGolden, ReadsEveryTextEncodingAlike) {
  // Five files, named for five encodings, must all decode to the same UTF-8 strings for the name,
  // option, font, attribute and scale value.
  for (const char* Name : {"accents-utf8.zlm", "accents-utf8bom.zlm", "accents-utf16le.zlm",
                           "accents-utf16be.zlm", "accents-cp1252.zlm"}) {
    SCOPED_TRACE(Name);
    TZolmModel M;
    LoadFromFile(M, kModelsDataDir + Name);
    EXPECT_EQ(M.Name(), "Qualit\u00e9 \u20ac");
    ASSERT_EQ(M.Options().Count(), 1);
    EXPECT_EQ(M.Options()[0], "Caf\u00e9");
    EXPECT_EQ(M.Settings().FontName(), "\u00c4rial");
    ASSERT_EQ(M.Root()->InpCount(), 1);
    const TZolmAttribute* A = M.Root()->GetInputs(0);
    EXPECT_EQ(A->Name(), "Gr\u00f6\u00dfe");
    EXPECT_EQ(A->DiscreteScale()->GetNames(1), "gro\u00df");
    EXPECT_EQ(A->GetOptVal(0), "1");
  }
}

TEST(ModelFileGolden, WritesUtf8WithoutByteOrderMark) {
  test::TTempDir Dir;
  TZolmModel M;
  LoadFromFile(M, kModelsDataDir + "accents-cp1252.zlm");
  SaveToFile(M, Dir.File("out.zlm"));
  const std::string Bytes = test::ReadBytes(Dir.File("out.zlm"));
  // rfind at position 0 tests for a prefix: the file must start with the header and CR LF, so no
  // byte-order mark comes first.
  EXPECT_EQ(Bytes.rfind(std::string(kHeader) + "\r\n", 0), 0u);
  EXPECT_THAT(Bytes, HasSubstr("<NAME>Qualit\u00e9 \u20ac</NAME>\r\n"));
  // The same bytes as the UTF-8 original, plus VERSION (after the header and "<ZOLm>").
  std::string Expected = test::ReadBytes(kModelsDataDir + "accents-utf8.zlm");
  // Insertion point: the header, its CR LF (2 bytes) and "<ZOLm>" with CR LF (6 + 2 = 8 bytes), so
  // VERSION becomes the second element line.
  Expected.insert(kHeader.size() + 2 + 8, "  <VERSION>5.02</VERSION>\r\n");
  EXPECT_EQ(test::WithoutCreated(Bytes), Expected);
}

// ---- Failures ----

TEST(ModelFileErrors, ReportsEachFailureWithItsMessage) {
  // Each case pairs a body for Doc with a check that reads it into a fresh model and expects one
  // exception type carrying one message.
  struct Case {
    const char* Body;
    std::function<void(const TextLines&)> Expect;
  };
  // Makes a check expecting EZolmError with Message from LoadAllFromStringList.
  auto Zolm = [](const std::string& Message) {
    return [Message](const TextLines& L) {
      TZolmModel M;
      test::ExpectThrows<EZolmError>([&] { LoadAllFromStringList(M, L); }, Message);
    };
  };
  // Makes a check expecting EConvertError with Message from LoadAllFromStringList.
  auto Convert = [](const std::string& Message) {
    return [Message](const TextLines& L) {
      TZolmModel M;
      test::ExpectThrows<EConvertError>([&] { LoadAllFromStringList(M, L); }, Message);
    };
  };
  // The saved-list reader puts "SavedList" where a file name would go.
  const std::string Unsupported = "Unsupported file format:\"SavedList\"";
  // An empty document, a differently cased document element and a SUBTREE document all give the
  // format error. A bad Boolean is quoted with double quotes and a bad integer with single ones,
  // and a leading blank is not trimmed. Colours are hexadecimal, so their text shows with a '$'
  // prefix, and nine hex digits are refused. An empty item in a float list fails on ''.
  const Case Cases[] = {
      {"", Zolm(Unsupported)},
      {"<zolm/>", Zolm(Unsupported)},
      {"<ZOLM></ZOLM>", Zolm(Unsupported)},
      {"<SUBTREE><ATTRIBUTE/></SUBTREE>", Zolm(Unsupported)},
      {"<ZOLm><LINKING>maybe</LINKING></ZOLm>", Convert("\"maybe\" is not a valid Boolean value")},
      {"<ZOLm><SETTINGS><HTML> yes</HTML></SETTINGS></ZOLm>",
       Convert("\" yes\" is not a valid Boolean value")},
      {"<ZOLm><EVALCOL>x</EVALCOL></ZOLm>", Convert("'x' is not a valid integer value")},
      {"<ZOLm><SETTINGS><FONTSIZE>1.5</FONTSIZE></SETTINGS></ZOLm>",
       Convert("'1.5' is not a valid integer value")},
      {"<ZOLm><SETTINGS><BADCOLOR>zz</BADCOLOR></SETTINGS></ZOLm>",
       Convert("'$zz' is not a valid integer value")},
      {"<ZOLm><SETTINGS><GOODCOLOR/></SETTINGS></ZOLm>",
       Convert("'$' is not a valid integer value")},
      {"<ZOLm><SETTINGS><GOODCOLOR>123456789</GOODCOLOR></SETTINGS></ZOLm>",
       Convert("'$123456789' is not a valid integer value")},
      {"<ZOLm><SETTINGS><REPORTS>1;a</REPORTS></SETTINGS></ZOLm>",
       Convert("'a' is not a valid integer value")},
      {"<ZOLm><ATTRIBUTE><SCALE><INTERVAL>yes!</INTERVAL></SCALE></ATTRIBUTE></ZOLm>",
       Convert("\"yes!\" is not a valid Boolean value")},
      {"<ZOLm><ATTRIBUTE><FUNCTION><CONSIST>-</CONSIST></FUNCTION></ATTRIBUTE></ZOLm>",
       Convert("\"-\" is not a valid Boolean value")},
      {"<ZOLm><ATTRIBUTE><FUNCTION><ROUNDING>abc</ROUNDING></FUNCTION></ATTRIBUTE></ZOLm>",
       Convert("'abc' is not a valid integer value")},
      {"<ZOLm><ATTRIBUTE><FUNCTION><WEIGHTS>1;</WEIGHTS></FUNCTION></ATTRIBUTE></ZOLm>",
       Convert("'' is not a valid floating point value")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Body);
    C.Expect(Doc(C.Body));
  }
}

TEST(ModelFileErrors, XmlErrorsPassOn) {
  // The first case lacks the XML header, the second the end tag, and the third has a mismatched
  // end tag; each EXmlError must carry the position text and the parser's message.
  const std::pair<TextLines, const char*> Cases[] = {
      {TextLines{"<ZOLm/>"}, "Missing or unrecognized XML header"},
      {Doc("<ZOLm><NAME>x</NAME>"), "Missing tag \"</ZOLm>\""},
      {Doc("<ZOLm><NAME>x</name></ZOLm>"), "Expecting terminating tag \"</NAME>\" instead of"},
  };
  for (const auto& [Lines, Message] : Cases) {
    SCOPED_TRACE(Message);
    TZolmModel M;
    try {
      LoadAllFromStringList(M, Lines);
      ADD_FAILURE() << "no exception";
    } catch (const EXmlError& E) {
      EXPECT_THAT(E.what(), HasSubstr("Error reading XML around line "));
      EXPECT_THAT(E.what(), HasSubstr(Message));
    }
  }
}

TEST(ModelFileErrors, FileErrorsNameTheFile) {
  test::TTempDir Dir;
  TZolmModel M;
  const std::string Missing = Dir.File("missing.zlm");
  try {
    // A missing file gives EFileError naming the path in double quotes.
    LoadFromFile(M, Missing);
    ADD_FAILURE() << "no exception";
  } catch (const EFileError& E) {
    EXPECT_THAT(E.what(), HasSubstr("Cannot open file \"" + Missing + "\". "));
  }

  const std::string Other = Dir.File("other.zlm");
  {
    std::ofstream Out(Other, std::ios::binary);
    // A well-formed SUBTREE file is not a model file, and the format error names its path.
    Out << kHeader << "\r\n<SUBTREE/>\r\n";
  }
  test::ExpectThrows<EZolmError>([&] { LoadFromFile(M, Other); },
                                 "Unsupported file format:\"" + Other + "\"");
  // A file of only the header has no document element.
  {
    std::ofstream Out(Other, std::ios::binary);
    // A file holding only the header has no element and gives the same format error, not an XML
    // error.
    Out << kHeader << "\r\n";
  }
  test::ExpectThrows<EZolmError>([&] { LoadFromFile(M, Other); },
                                 "Unsupported file format:\"" + Other + "\"");

  try {
    // Writing into a directory that does not exist gives EFileError "Cannot create file" with the
    // path.
    SaveToFile(M, Dir.File("no/such/dir/m.zlm"));
    ADD_FAILURE() << "no exception";
  } catch (const EFileError& E) {
    EXPECT_THAT(E.what(), HasSubstr("Cannot create file \"" + Dir.File("no/such/dir/m.zlm")));
  }
}

// ---- Document element and model-level elements ----

TEST(ModelFileRead, EmptyDocumentElementGivesAnEmptyTree) {
  TZolmModel M;
  M.Options().Add("kept");
  M.Settings().SetFontSize(14);
  // The first read fills the tree. The second, an empty ZOLm, replaces it with an empty root named
  // "Root". The preset option and font size stay, since a read only appends options and changes
  // the settings present in the file.
  LoadAllFromStringList(M, Doc("<ZOLm><ATTRIBUTE><NAME>A</NAME></ATTRIBUTE></ZOLm>"));
  LoadAllFromStringList(M, Doc("<ZOLm/>"));
  EXPECT_EQ(M.Root()->Name(), "Root");
  EXPECT_EQ(M.Root()->InpCount(), 0);
  EXPECT_EQ(M.Settings().FontSize(), 14);
  EXPECT_EQ(M.Options().Count(), 1);
  EXPECT_FALSE(M.Modified());
  EXPECT_TRUE(M.GetEvaluate());
}

TEST(ModelFileRead, ModelElementsInDocumentOrder) {
  TZolmModel M;
  M.Options().Add("old");
  // Elements apply in document order. The later NAME wins, each OPTION is appended after "old" (an
  // empty OPTION adds an empty name), and unknown elements are ignored. A setting key directly
  // under ZOLm is read like one inside SETTINGS, so the later SETTINGS EVALCOL gives 2.
  LoadAllFromStringList(M, Doc(R"(<ZOLm>
  <OPTION>a</OPTION>
  <NAME>first</NAME>
  <UNKNOWN>ignored</UNKNOWN>
  <OPTION/>
  <NAME>second</NAME>
  <LINKING>yes</LINKING>
  <EVALCOL>7</EVALCOL>
  <SETTINGS><EVALCOL>2</EVALCOL></SETTINGS>
</ZOLm>)"));
  EXPECT_EQ(M.Name(), "second");
  EXPECT_EQ(M.Options().ToLines(), (TextLines{"old", "a", ""}));
  EXPECT_TRUE(M.Settings().Linking());
  EXPECT_EQ(M.Settings().EvalColumns(), 2);
}

// ---- Settings ----

TEST(ModelFileSettings, ReadsEachKeyWithItsEncoding) {
  struct Case {
    const char* Keys;
    std::function<void(const TZolmSettings&)> Check;
  };
  // Colours are hexadecimal in either case, and FFFFFFFF reads as -1. Type names must match
  // exactly, and an unknown or differently cased name gives odtOne or fftSgn. Report numbers
  // outside 0 to 255 are dropped, a repeated key keeps its last value, and EVALCOL -3 reads as 5.
  // Unknown keys are ignored, and "F" is false.
  const Case Cases[] = {
      {"<BADCOLOR>ff0000</BADCOLOR>", [](auto& S) { EXPECT_EQ(S.BadColor(), 16711680); }},
      {"<GOODCOLOR>0000FF</GOODCOLOR>", [](auto& S) { EXPECT_EQ(S.GoodColor(), 255); }},
      {"<GOODCOLOR>FFFFFFFF</GOODCOLOR>", [](auto& S) { EXPECT_EQ(S.GoodColor(), -1); }},
      {"<OPTDATATYPE>Zero</OPTDATATYPE>", [](auto& S) { EXPECT_EQ(S.OptDataType(), odtZero); }},
      {"<OPTDATATYPE>Text</OPTDATATYPE>", [](auto& S) { EXPECT_EQ(S.OptDataType(), odtText); }},
      {"<OPTDATATYPE>text</OPTDATATYPE>", [](auto& S) { EXPECT_EQ(S.OptDataType(), odtOne); }},
      {"<OPTDATATYPE>Base2</OPTDATATYPE>", [](auto& S) { EXPECT_EQ(S.OptDataType(), odtOne); }},
      {"<FNCDATATYPE>Text</FNCDATATYPE>", [](auto& S) { EXPECT_EQ(S.FncDataType(), odtText); }},
      {"<FNCFORMATTYPE>Tab</FNCFORMATTYPE>", [](auto& S) { EXPECT_EQ(S.FncFormatType(), fftTab); }},
      {"<FNCFORMATTYPE>Col</FNCFORMATTYPE>", [](auto& S) { EXPECT_EQ(S.FncFormatType(), fftCol); }},
      {"<FNCFORMATTYPE>Grid</FNCFORMATTYPE>",
       [](auto& S) { EXPECT_EQ(S.FncFormatType(), fftSgn); }},
      {"<REPORTS>3;300;-1</REPORTS>",
       [](auto& S) { EXPECT_EQ(ByteSetToText(S.SelectedReports()), "3"); }},
      {"<WEIGHTS/>", [](auto& S) { EXPECT_TRUE(S.SelectedWeights().none()); }},
      {"<FONTNAME>arial</FONTNAME>", [](auto& S) { EXPECT_EQ(S.FontName(), "arial"); }},
      {"<LINKING>1</LINKING><LINKING>no</LINKING>", [](auto& S) { EXPECT_FALSE(S.Linking()); }},
      {"<EVALCOL>-3</EVALCOL>", [](auto& S) { EXPECT_EQ(S.EvalColumns(), 5); }},
      {"<OPTLEVELS>F</OPTLEVELS><MYKEY>whatever</MYKEY>",
       [](auto& S) { EXPECT_FALSE(S.OptLevels()); }},
      // An absent key leaves the field as it was (preset below).
      {"", [](auto& S) { EXPECT_EQ(S.FontSize(), 14); }},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Keys);
    TZolmModel M;
    // Preset so that the last case can show that an absent key leaves the field as it was.
    M.Settings().SetFontSize(14);
    LoadAllFromStringList(M, Doc(std::string("<ZOLm><SETTINGS>") + C.Keys + "</SETTINGS></ZOLm>"));
    C.Check(M.Settings());
  }
}

// The lines inside SETTINGS as written.
std::string SettingsLines(TZolmModel& M) {
  TextLines Lines;
  SaveAllToStringList(M, Lines);
  std::string S;
  for (const std::string& L : Lines) {
    // Keeps lines indented by exactly four spaces and then '<', the SETTINGS children of a model
    // without attributes, and joins them without the indent. An attribute's children share that
    // indent, so this fits only models without attributes.
    if (L.rfind("    <", 0) == 0) S += L.substr(4);
  }
  return S;
}

TEST(ModelFileSettings, WritesOnlyKeysThatDifferFromTheirDefault) {
  struct Case {
    std::function<void(TZolmSettings&)> Change;
    const char* Written;  // the keys inside SETTINGS
  };
  // EVALCOL values 0, 5 and -2 write nothing, while 3 is written. An empty font name writes an
  // empty element, and the colours are never written. An empty report set is written as
  // <REPORTS/>, so the default set is not empty. WEIGHTDEC is written before FONTSIZE.
  const Case Cases[] = {
      {[](auto&) {}, ""},
      {[](auto& S) { S.SetEvalColumns(0); }, ""},
      {[](auto& S) { S.SetEvalColumns(5); }, ""},
      {[](auto& S) { S.SetEvalColumns(-2); }, ""},
      {[](auto& S) { S.SetEvalColumns(3); }, "<EVALCOL>3</EVALCOL>"},
      {[](auto& S) { S.SetFontName("arial"); }, "<FONTNAME>arial</FONTNAME>"},
      {[](auto& S) { S.SetFontName(""); }, "<FONTNAME/>"},
      {[](auto& S) {
         S.SetBadColor(255);
         S.SetGoodColor(1);
       },
       ""},
      {[](auto& S) { S.SetSelectedReports({}); }, "<REPORTS/>"},
      {[](auto& S) { S.SetSelectedWeights(TByteSet().set(0).set(255)); },
       "<WEIGHTS>0;255</WEIGHTS>"},
      {[](auto& S) {
         S.SetOptDataType(odtZero);
         S.SetFncDataType(odtText);
       },
       "<OPTDATATYPE>Zero</OPTDATATYPE><FNCDATATYPE>Text</FNCDATATYPE>"},
      {[](auto& S) { S.SetFncFormatType(fftSgn); }, "<FNCFORMATTYPE>Sgn</FNCFORMATTYPE>"},
      {[](auto& S) {
         S.SetFontSize(0);
         S.SetWeightDec(-1);
       },
       "<WEIGHTDEC>-1</WEIGHTDEC><FONTSIZE>0</FONTSIZE>"},
  };
  for (std::size_t i = 0; i < std::size(Cases); ++i) {
    SCOPED_TRACE(i);
    TZolmModel M;
    Cases[i].Change(M.Settings());
    EXPECT_EQ(SettingsLines(M), Cases[i].Written);
  }
}

TEST(ModelFileSettings, DefaultSettingsAreAnEmptyElement) {
  TZolmModel M;
  TextLines Lines;
  SaveAllToStringList(M, Lines);
  // A new model writes just the header, the document element and an empty SETTINGS: no name,
  // description, options or attributes.
  EXPECT_EQ(Lines, (TextLines{std::string(kHeader), "<ZOLm>", "  <SETTINGS/>", "</ZOLm>"}));
}

// ---- Descriptions ----

TEST(ModelFileDescriptions, DescriptionFormOfModelAndFunction) {
  struct Case {
    std::string Desc;
    const char* Written;  // the model file's DESCRIPTION lines
    std::string ReadBack;
  };
  // CR LF pairs split the model description into LINE elements. A leading empty line is written as
  // <LINE/> but dropped on reading, and a final CR LF is not written, so neither end comes back. A
  // lone LF or CR keeps the one-text form with &lf; and &cr;, and markup characters become
  // entities, including &apos;.
  const Case Cases[] = {
      {"a\r\nb", "  <DESCRIPTION>|    <LINE>a</LINE>|    <LINE>b</LINE>|  </DESCRIPTION>|",
       "a\r\nb"},
      {"\r\nb", "  <DESCRIPTION>|    <LINE/>|    <LINE>b</LINE>|  </DESCRIPTION>|", "b"},
      {"a\r\n", "  <DESCRIPTION>|    <LINE>a</LINE>|  </DESCRIPTION>|", "a"},
      {"a\r\n\r\nb",
       "  <DESCRIPTION>|    <LINE>a</LINE>|    <LINE/>|    <LINE>b</LINE>|  </DESCRIPTION>|",
       "a\r\n\r\nb"},
      {"a\nb\rc", "  <DESCRIPTION>a&lf;b&cr;c</DESCRIPTION>|", "a\nb\rc"},
      {"<x> & 'y'", "  <DESCRIPTION>&lt;x&gt; &amp; &apos;y&apos;</DESCRIPTION>|", "<x> & 'y'"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Desc);
    test::TTempDir Dir;
    TZolmModel M;
    M.SetDescription(C.Desc);
    SaveToFile(M, Dir.File("d.zlm"));
    std::string Lines;
    for (const std::string& L : ReadTextLines(Dir.File("d.zlm"))) {
      // Keeps the DESCRIPTION and LINE lines, each ended with '|', so that the expected lines fit
      // in one string.
      if (L.find("DESCRIPTION>") != std::string::npos || L.find("<LINE") != std::string::npos) {
        Lines += L + "|";
      }
    }
    EXPECT_EQ(Lines, C.Written);
    TZolmModel Back;
    LoadFromFile(Back, Dir.File("d.zlm"));
    EXPECT_EQ(Back.Description(), C.ReadBack);
  }
}

TEST(ModelFileDescriptions, ReadingJoinsLinesAndIgnoresOtherChildren) {
  TZolmModel M;
  // LINE texts are joined with CR LF after the leading empty LINE is dropped. Other children such
  // as OTHER are ignored, and blanks inside a LINE stay. An attribute's DESCRIPTION is one text
  // whose &cr;&lf; become CR LF.
  LoadAllFromStringList(M, Doc(R"(<ZOLm>
  <DESCRIPTION>
    <LINE/>
    <LINE>one</LINE>
    <OTHER>x</OTHER>
    <LINE/>
    <LINE>  two  </LINE>
  </DESCRIPTION>
  <ATTRIBUTE>
    <NAME>A</NAME>
    <DESCRIPTION>x&cr;&lf;y</DESCRIPTION>
  </ATTRIBUTE>
</ZOLm>)"));
  EXPECT_EQ(M.Description(), "one\r\n\r\n  two  ");
  EXPECT_EQ(M.Root()->GetInputs(0)->Description(), "x\r\ny");
}

TEST(ModelFileDescriptions, AttributeDescriptionIsOneTextWithEntities) {
  TZolmModel M;
  auto* A = new TZolmAttribute("A", "line 1\r\nline 2");
  M.Root()->AddAttribute(A);
  TextLines Lines;
  SaveAllToStringList(M, Lines);
  // An attribute description holding CR LF is still written as one text with &cr;&lf;, unlike the
  // model and function descriptions.
  EXPECT_THAT(test::Join(Lines),
              HasSubstr("\n    <DESCRIPTION>line 1&cr;&lf;line 2</DESCRIPTION>\n"));
  TZolmModel Back;
  LoadAllFromStringList(Back, Lines);
  EXPECT_EQ(Back.Root()->GetInputs(0)->Description(), "line 1\r\nline 2");
}

// ---- Scales ----

TEST(ModelFileScales, GroupsSetTheThresholds) {
  TZolmModel M;
  // GROUP BAD and GOOD set the thresholds. In Asc, BAD on v0 and v1 and GOOD on v3 and v4 give
  // BGLow 1 and BGHigh 3. In Desc, GOOD on value 0 and BAD on values 2 and 3 give BGLow 0 and
  // BGHigh 2.
  LoadAllFromStringList(M, Doc(R"(<ZOLm>
  <ATTRIBUTE><NAME>Asc</NAME><SCALE>
    <SCALEVALUE><NAME>v0</NAME><GROUP>BAD</GROUP></SCALEVALUE>
    <SCALEVALUE><NAME>v1</NAME><GROUP>BAD</GROUP></SCALEVALUE>
    <SCALEVALUE><NAME>v2</NAME></SCALEVALUE>
    <SCALEVALUE><NAME>v3</NAME><GROUP>GOOD</GROUP></SCALEVALUE>
    <SCALEVALUE><NAME>v4</NAME><GROUP>GOOD</GROUP></SCALEVALUE>
  </SCALE></ATTRIBUTE>
  <ATTRIBUTE><NAME>Desc</NAME><SCALE><ORDER>DESC</ORDER>
    <SCALEVALUE><GROUP>GOOD</GROUP></SCALEVALUE>
    <SCALEVALUE/>
    <SCALEVALUE><GROUP>BAD</GROUP></SCALEVALUE>
    <SCALEVALUE><GROUP>BAD</GROUP></SCALEVALUE>
  </SCALE></ATTRIBUTE>
  <ATTRIBUTE><NAME>Plain</NAME><SCALE><ORDER>asc</ORDER><INTERVAL>False</INTERVAL>
    <SCALEVALUE><NAME>a</NAME><DESCRIPTION>first</DESCRIPTION></SCALEVALUE>
    <SCALEVALUE><NAME>b</NAME><GROUP>bad</GROUP></SCALEVALUE>
    <SCALEVALUE><NAME>c</NAME></SCALEVALUE>
  </SCALE></ATTRIBUTE>
  <ATTRIBUTE><NAME>Empty</NAME><SCALE/></ATTRIBUTE>
</ZOLm>)"));
  const TZolmScale* Asc = M.Root()->GetInputs(0)->Scale();
  EXPECT_EQ(Asc->BGLow(), 1);
  EXPECT_EQ(Asc->BGHigh(), 3);
  EXPECT_EQ(Asc->ScaleString(), "+ v0(-);v1(-);v2;v3(+);v4(+)");
  const TZolmScale* Desc = M.Root()->GetInputs(1)->Scale();
  EXPECT_EQ(Desc->Order(), ordDescending);
  EXPECT_EQ(Desc->BGLow(), 0);
  EXPECT_EQ(Desc->BGHigh(), 2);
  // An unknown ORDER text is ascending; GROUP is compared exactly; no GROUP means no category.
  const TZolmDiscreteScale* Plain = M.Root()->GetInputs(2)->DiscreteScale();
  EXPECT_EQ(Plain->Order(), ordAscending);
  EXPECT_FALSE(Plain->IsInterval());
  EXPECT_EQ(Plain->ScaleString(), "+ a;b;c");
  EXPECT_EQ(Plain->GetDescriptions(0), "first");
  EXPECT_EQ(M.Root()->GetInputs(3)->Scale()->Count(), 0);

  // Written back, the same groups and scale elements come out.
  TZolmModel Back;
  // The saved text is split at LF and read again, and writing it gives the same text; unnamed
  // values show only their group marks.
  LoadAllFromStringList(Back, SplitAtLf(test::SavedText(M)));
  EXPECT_EQ(test::SavedText(Back), test::SavedText(M));
  EXPECT_EQ(Back.Root()->GetInputs(1)->Scale()->ScaleString(), "- (+);;(-);(-)");
}

TEST(ModelFileScales, SecondScaleOrFunctionReplacesTheFirstWithoutLeak) {
  // Live objects before the model exists; equality after its scope shows that the replaced scale
  // and function were freed.
  const int Before = ZolmObjects().Count();
  {
    TZolmModel M;
    // The function is built after the whole ATTRIBUTE, so the second FUNCTION replaces the first.
    // It meets the second scale (2 values) and the one input B of 2 values, giving two rules: the
    // first with LOW 1, the second left at its default of 0 to 1, not entered.
    LoadAllFromStringList(M, Doc(R"(<ZOLm><ATTRIBUTE><NAME>A</NAME>
  <FUNCTION><LOW>0</LOW></FUNCTION>
  <SCALE><SCALEVALUE><NAME>x</NAME></SCALEVALUE></SCALE>
  <SCALE><SCALEVALUE><NAME>lo</NAME></SCALEVALUE><SCALEVALUE><NAME>hi</NAME></SCALEVALUE></SCALE>
  <FUNCTION><LOW>1</LOW></FUNCTION>
  <ATTRIBUTE><NAME>B</NAME><SCALE><SCALEVALUE/><SCALEVALUE/></SCALE></ATTRIBUTE>
</ATTRIBUTE></ZOLm>)"));
    const TZolmAttribute* A = M.Root()->GetInputs(0);
    EXPECT_EQ(A->DiscreteScale()->GetNames(1), "hi");
    ASSERT_NE(A->Funct(), nullptr);
    EXPECT_EQ(RulesAsValueChars(*A->Funct()), "11+ 01-");
  }
  EXPECT_EQ(ZolmObjects().Count(), Before);
}

TEST(ModelFileScales, ValueCharactersBeyondAsciiTravelAsCodePoints) {
  // A 300-value scale on a basic attribute, and a function whose own scale
  // and input have 200 values.
  TZolmModel M;
  auto* Top = new TZolmAttribute("Top");
  auto* In = new TZolmAttribute("In");
  auto* Big = new TZolmAttribute("Big");
  M.Root()->AddAttribute(Top);
  M.Root()->AddAttribute(Big);
  Top->AddAttribute(In);
  auto MakeScale = [](int N) {
    auto S = std::make_unique<TZolmDiscreteScale>();
    for (int i = 0; i < N; ++i) S->AddValue("v" + std::to_string(i));
    return S;
  };
  Top->SetScale(MakeScale(200));
  In->SetScale(MakeScale(200));
  Big->SetScale(MakeScale(300));
  // Top's function has one input of 200 values, hence 200 rules. Rule r holds low r and high 199 -
  // r / 2, so rule 10 is 10 to 194; it is entered unless r is a multiple of 3.
  auto* F = new TZolmFunction();
  F->SetAttribute(Top);
  Top->SetFunct(std::unique_ptr<TZolmFunction>(F));
  for (int r = 0; r < F->Count(); ++r) {
    F->SetRule(r, TRuleValue{r, 199 - r / 2, r % 3 != 0});
  }
  M.AddOption("first");
  M.AddOption("second");
  // Option values are value characters too: 299 and 80 become code points 347 and 128, and '0' is
  // value 0.
  Big->SetOptVal(0, Utf8Of(48 + 299) + Utf8Of(48 + 80) + "0");
  In->SetOptVal(1, Utf8Of(48 + 255));
  Top->SetOptVal(0, Utf8Of(48 + 128));

  TextLines Lines;
  SaveAllToStringList(M, Lines);
  const std::string Text = test::Join(Lines);
  // Code points above 127 are written as the characters themselves; rule lows 0, 1, 2 and 3 start
  // the LOW text.
  EXPECT_THAT(Text, HasSubstr("<OPTION>" + Utf8Of(347) + Utf8Of(128) + "0</OPTION>"));
  EXPECT_THAT(Text, HasSubstr("<OPTION>" + Utf8Of(303) + "</OPTION>"));
  EXPECT_THAT(Text, HasSubstr("<LOW>0123"));

  TZolmModel Back;
  LoadAllFromStringList(Back, Lines);
  const TZolmAttribute* BTop = Back.Root()->GetInputs(0);
  ASSERT_NE(BTop->Funct(), nullptr);
  EXPECT_EQ(BTop->Funct()->Rules(), F->Rules());
  EXPECT_EQ(Back.Root()->GetInputs(1)->GetOptVal(0), Big->GetOptVal(0));
  EXPECT_EQ(BTop->GetInputs(0)->GetOptVal(1), In->GetOptVal(1));
  EXPECT_EQ(BTop->GetOptVal(0), Top->GetOptVal(0));
  EXPECT_EQ(Back.Root()->GetInputs(1)->Scale()->Count(), 300);
  // Writing the read model again gives exactly the same text.
  EXPECT_EQ(test::SavedText(Back), Text);
}

// ---- Functions ----

// A function of two inputs with 2 values each, own scale of 3 values, with
// the FUNCTION children given.
std::string FunctionDoc(std::string_view FunctionChildren) {
  // FUNCTION comes before the inputs X and Y, 2 values each, so the table reaches 2 × 2 = 4 rules
  // only if it is built after the inputs are read. A's own 3 values make the default rule 0 to 2.
  return std::string(R"(<ZOLm><ATTRIBUTE><NAME>A</NAME>
  <SCALE><SCALEVALUE/><SCALEVALUE/><SCALEVALUE/></SCALE>
  <FUNCTION>)") +
         std::string(FunctionChildren) + R"(</FUNCTION>
  <ATTRIBUTE><NAME>X</NAME><SCALE><SCALEVALUE/><SCALEVALUE/></SCALE></ATTRIBUTE>
  <ATTRIBUTE><NAME>Y</NAME><SCALE><SCALEVALUE/><SCALEVALUE/></SCALE></ATTRIBUTE>
</ATTRIBUTE></ZOLm>)";
}

TEST(ModelFileFunctions, RuleValuesAreCopiedAsTheyStand) {
  // A rule not given stays "02-" (0 to the highest value, not entered). Each LOW character sets
  // one rule's low and marks it entered, and extra characters are ignored. Without a HIGH
  // character, high equals low. ENTERED marks override LOW's in any element order, '+' meaning
  // entered and any other character not, while rules past the ENTERED text keep the mark LOW gave.
  // Characters such as '9', '*' and 'z' are copied unchecked, and a repeated element keeps its
  // last text.
  const std::pair<const char*, const char*> Cases[] = {
      {"", "02- 02- 02- 02-"},
      {"<LOW/>", "02- 02- 02- 02-"},
      {"<LOW>0120</LOW>", "00+ 11+ 22+ 00+"},
      {"<LOW>01</LOW>", "00+ 11+ 02- 02-"},
      {"<LOW>012012</LOW>", "00+ 11+ 22+ 00+"},
      {"<LOW>0120</LOW><HIGH/>", "00+ 11+ 22+ 00+"},
      {"<LOW>0000</LOW><HIGH>12</HIGH>", "01+ 02+ 00+ 00+"},
      {"<LOW>0000</LOW><HIGH>1222</HIGH><ENTERED>+-</ENTERED>", "01+ 02- 02+ 02+"},
      {"<ENTERED>----</ENTERED><LOW>2101</LOW>", "22- 11- 00- 11-"},
      {"<LOW>9*</LOW><HIGH>z</HIGH><ENTERED>x+</ENTERED>", "9z- **+ 02- 02-"},
      {"<LOW>00</LOW><LOW>11</LOW><HIGH>22</HIGH><HIGH/>", "11+ 11+ 02- 02-"},
  };
  for (const auto& [Children, Rules] : Cases) {
    SCOPED_TRACE(Children);
    TZolmModel M;
    LoadAllFromStringList(M, Doc(FunctionDoc(Children)));
    const TZolmFunction* F = M.Root()->GetInputs(0)->Funct();
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->Count(), 4) << "FUNCTION before the inputs still gets the full table";
    EXPECT_EQ(RulesAsValueChars(*F), Rules);
    // Reading never asks for the weights to be recomputed.
    EXPECT_FALSE(F->RecalcWeights());
  }
}

TEST(ModelFileFunctions, WeightsConsistRoundingAndDescription) {
  TZolmModel M;
  // Elements in an unusual order, WEIGHTS with three numbers for two inputs, and an empty
  // LOCWEIGHTS.
  LoadAllFromStringList(M, Doc(FunctionDoc(R"(<LOW>0122</LOW>
    <DESCRIPTION><LINE>d1</LINE><LINE>d2</LINE></DESCRIPTION>
    <NORMLOCWEIGHTS>0.5;0.5</NORMLOCWEIGHTS>
    <WEIGHTS>1;2;3</WEIGHTS>
    <LOCWEIGHTS></LOCWEIGHTS>
    <CONSIST>no</CONSIST>
    <ROUNDING>4</ROUNDING>)")));
  const TZolmFunction* F = M.Root()->GetInputs(0)->Funct();
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Description(), "d1\r\nd2");
  EXPECT_TRUE(F->UseWeights());
  // Stored weights are taken as they are, whatever their number.
  EXPECT_THAT(F->RequiredWeights, ElementsAre(1, 2, 3));
  EXPECT_TRUE(F->ActualWeights.empty());
  EXPECT_THAT(F->NormActualWeights, ElementsAre(0.5, 0.5));
  EXPECT_FALSE(F->UseConsist());
  EXPECT_EQ(F->Rounding(), 4);

  TextLines Lines;
  SaveAllToStringList(M, Lines);
  // The written order is fixed: DESCRIPTION, LOW, WEIGHTS, LOCWEIGHTS, NORMLOCWEIGHTS, CONSIST,
  // ROUNDING. NORMLOCWEIGHTS gets two decimals and an empty list an empty element. Neither HIGH
  // nor ENTERED appears when every high equals its low and every rule is entered.
  EXPECT_THAT(test::Join(Lines), HasSubstr(R"(
    <FUNCTION>
      <DESCRIPTION>
        <LINE>d1</LINE>
        <LINE>d2</LINE>
      </DESCRIPTION>
      <LOW>0122</LOW>
      <WEIGHTS>1;2;3</WEIGHTS>
      <LOCWEIGHTS/>
      <NORMLOCWEIGHTS>0.50;0.50</NORMLOCWEIGHTS>
      <CONSIST>False</CONSIST>
      <ROUNDING>4</ROUNDING>
    </FUNCTION>
)"));
}

TEST(ModelFileFunctions, FunctionOfAnAttributeThatCannotHaveOne) {
  TZolmModel M;
  // A FUNCTION on an attribute without inputs is kept, attached to no attribute and with no rules.
  // Its LOW text is dropped while ROUNDING is read, and it is written with an empty LOW.
  LoadAllFromStringList(M, Doc(R"(<ZOLm><ATTRIBUTE><NAME>Leaf</NAME>
  <SCALE><SCALEVALUE/><SCALEVALUE/></SCALE>
  <FUNCTION><LOW>01</LOW><ROUNDING>1</ROUNDING></FUNCTION>
</ATTRIBUTE></ZOLm>)"));
  const TZolmFunction* F = M.Root()->GetInputs(0)->Funct();
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Attribute(), nullptr);
  EXPECT_EQ(F->Count(), 0);
  EXPECT_EQ(F->Rounding(), 1);
  TextLines Lines;
  SaveAllToStringList(M, Lines);
  EXPECT_THAT(test::Join(Lines),
              HasSubstr("    <FUNCTION>\n      <LOW/>\n      <ROUNDING>1</ROUNDING>\n"));
}

TEST(ModelFileFunctions, HugeFunctionIsRefusedClearly) {
  // 256 values on the attribute and on each of its five inputs make 256^5 = 2^40 rules. Reading
  // must throw EZolmError naming the attribute, and the partly read model must free every object
  // when it leaves scope.
  std::string Scale = "<SCALE>";
  for (int i = 0; i < 256; ++i) Scale += "<SCALEVALUE/>";
  Scale += "</SCALE>";
  std::string Body =
      "<ZOLm><ATTRIBUTE><NAME>Huge</NAME>" + Scale + "<FUNCTION><LOW>0</LOW></FUNCTION>";
  for (int i = 0; i < 5; ++i) Body += "<ATTRIBUTE>" + Scale + "</ATTRIBUTE>";
  Body += "</ATTRIBUTE></ZOLm>";
  const int Before = ZolmObjects().Count();
  {
    TZolmModel M;
    try {
      LoadAllFromStringList(M, Doc(Body));
      ADD_FAILURE() << "no exception";
    } catch (const EZolmError& E) {
      EXPECT_THAT(E.what(), HasSubstr("\"Huge\" is too large"));
    }
  }
  EXPECT_EQ(ZolmObjects().Count(), Before);
}

// ---- Round trip of a model built in code ----

// Root -> A(function over B, C) ; B ; C, with option values and flags set.
void BuildSmallModel(TZolmModel& M) {
  M.SetName("small");
  M.Options().Add("o1");
  M.Options().Add("o2");
  auto* A = new TZolmAttribute("A", "aggregate");
  auto* B = new TZolmAttribute("B");
  auto* C = new TZolmAttribute("C");
  M.Root()->AddAttribute(A);
  A->AddAttribute(B);
  A->AddAttribute(C);
  for (TZolmAttribute* X : {A, B, C}) {
    auto S = std::make_unique<TZolmDiscreteScale>();
    S->AddValue("lo");
    S->AddValue("mid", "middle");
    S->AddValue("hi");
    X->SetScale(std::move(S));
  }
  auto* F = new TZolmFunction();
  F->SetAttribute(A);
  A->SetFunct(std::unique_ptr<TZolmFunction>(F));
  // Nine rules from two inputs of 3 values each. Rule r holds r % 3 to (r + 1) % 3 and is entered
  // for even r, so rule 2 is 2 to 0, copied as it stands.
  for (int r = 0; r < F->Count(); ++r) F->SetRule(r, TRuleValue{r % 3, (r + 1) % 3, r % 2 == 0});
  F->SetUseWeights(true);
  // Weights with long fractions, to show the precision each list keeps when written.
  F->RequiredWeights = {100.0 / 3, 200.0 / 3};
  F->ActualWeights = {33.333, 66.667};
  F->NormActualWeights = {1.0 / 3, 2.0 / 3};
  F->SetDescription("f\r\nd");
  B->SetOptVal(0, "0");
  B->SetOptVal(1, "12");
  // C gets a value only for the second option.
  C->SetOptVal(1, "*");
  A->SetOptVal(0, "2");
}

TEST(ModelFileRoundTrip, WriteThenReadGivesTheSameModel) {
  TZolmModel M;
  BuildSmallModel(M);
  TextLines Lines;
  SaveAllToStringList(M, Lines);
  TZolmModel Back;
  LoadAllFromStringList(Back, Lines);
  // The read-back model writes exactly the original text.
  EXPECT_EQ(test::SavedText(Back), test::Join(Lines));

  const TZolmFunction* F = Back.Root()->GetInputs(0)->Funct();
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Rules(), M.Root()->GetInputs(0)->Funct()->Rules());
  // Required weights keep 15 significant digits, while actual and normalized weights come back
  // rounded to two decimals: 33.333 becomes 33.33 and 1/3 becomes 0.33.
  EXPECT_EQ(FloatArrayToText(F->RequiredWeights), "33.3333333333333;66.6666666666667");
  EXPECT_THAT(F->ActualWeights, ElementsAre(33.33, 66.67));
  EXPECT_THAT(F->NormActualWeights, ElementsAre(0.33, 0.67));
  // C has no value for the first option, so its entry before the '|' is empty.
  EXPECT_EQ(OptionsText(*Back.Root()->GetInputs(0)->GetInputs(1)), "|*");
}

// ---- Subtrees ----

TEST(ModelFileSubtree, SaveLoadAndClone) {
  TZolmModel M;
  BuildSmallModel(M);
  TZolmAttribute* A = M.Root()->GetInputs(0);
  M.SetModified(true);

  TextLines Lines;
  // Writing a subtree leaves the modified flag set.
  SaveToStringList(M, A, Lines);
  EXPECT_TRUE(M.Modified());
  ASSERT_GE(Lines.size(), 4u);
  EXPECT_EQ(Lines[0], kHeader);
  EXPECT_EQ(Lines[1], "<SUBTREE>");
  EXPECT_EQ(Lines[2], "  <ATTRIBUTE>");
  EXPECT_EQ(Lines.back(), "</SUBTREE>");

  // The copy is detached, and writing it again gives the same lines.
  std::unique_ptr<TZolmAttribute> Copy = LoadFromStringList(M, Lines);
  ASSERT_NE(Copy, nullptr);
  EXPECT_EQ(Copy->Parent(), nullptr);
  TextLines CopyLines;
  SaveToStringList(M, Copy.get(), CopyLines);
  EXPECT_EQ(CopyLines, Lines);

  // The clone's function points at the clone, and its inputs have scales of their own. Changing
  // the clone leaves A and the model's tree as they were.
  std::unique_ptr<TZolmAttribute> Clone = CloneSubtree(M, A);
  ASSERT_NE(Clone, nullptr);
  ASSERT_EQ(Clone->InpCount(), 2);
  ASSERT_NE(Clone->Funct(), nullptr);
  EXPECT_EQ(Clone->Funct()->Attribute(), Clone.get());
  EXPECT_NE(Clone->GetInputs(0)->Scale(), A->GetInputs(0)->Scale());
  Clone->GetInputs(0)->SetName("changed");
  Clone->Funct()->SetRuleVal(0, 2);
  EXPECT_EQ(A->GetInputs(0)->Name(), "B");
  EXPECT_EQ(A->Funct()->RuleValLow(0), 0);
  EXPECT_EQ(M.Root()->InpCount(), 1);

  // Without an attribute the root is copied.
  std::unique_ptr<TZolmAttribute> RootCopy = CloneSubtree(M, nullptr);
  ASSERT_NE(RootCopy, nullptr);
  EXPECT_EQ(RootCopy->Name(), "Root");
  EXPECT_EQ(RootCopy->InpCount(), 1);
}

TEST(ModelFileSubtree, CloneEqualsTheTextRoundTripForAwkwardTexts) {
  // Texts the writer and reader treat specially: surrounding blanks, markup
  // characters, entities, line breaks, tabs and non-ASCII text.
  const std::string Texts[] = {"",          "  padded  ", "a<b>&c\"d'e", "&amp;",     "x\r\ny",
                               "tab\there", "\r\nlead",   "trail\r\n",   "ä€\u00a0z", "   "};
  for (const std::string& T : Texts) {
    SCOPED_TRACE(T);
    TZolmModel M;
    auto* A = new TZolmAttribute(T, T);
    auto* Inp = new TZolmAttribute(T, T);
    A->AddAttribute(Inp);
    auto S = std::make_unique<TZolmDiscreteScale>();
    S->AddValue(T, T);
    S->AddValue("v1", "");
    Inp->SetScale(std::move(S));
    // The option value is appended directly, so it holds the awkward text itself.
    Inp->OptionValues().Append(T);
    M.Root()->AddAttribute(A);

    TextLines Lines;
    SaveToStringList(M, A, Lines);
    const std::unique_ptr<TZolmAttribute> ViaText = LoadFromStringList(M, Lines);
    // CloneSubtree goes through the subtree form, so its result must equal reading that form back,
    // whatever the form does to these texts.
    const std::unique_ptr<TZolmAttribute> Clone = CloneSubtree(M, A);
    ASSERT_NE(ViaText, nullptr);
    ASSERT_NE(Clone, nullptr);
    TextLines TextForm, CloneForm;
    SaveToStringList(M, ViaText.get(), TextForm);
    SaveToStringList(M, Clone.get(), CloneForm);
    EXPECT_EQ(CloneForm, TextForm);
    EXPECT_EQ(Clone->Name(), ViaText->Name());
    EXPECT_EQ(Clone->Description(), ViaText->Description());
    EXPECT_EQ(Clone->GetInputs(0)->GetOptVal(0), ViaText->GetInputs(0)->GetOptVal(0));
  }
}

TEST(ModelFileSubtree, DocumentsWithoutAttributeOrOfAnotherForm) {
  TZolmModel M;
  // A SUBTREE that is empty or holds no ATTRIBUTE gives null. Otherwise the first ATTRIBUTE is
  // read, past other elements, and later ones are skipped. A ZOLm document, an empty document and
  // a lower-case subtree element are refused.
  EXPECT_EQ(LoadFromStringList(M, Doc("<SUBTREE><NAME>x</NAME></SUBTREE>")), nullptr);
  EXPECT_EQ(LoadFromStringList(M, Doc("<SUBTREE/>")), nullptr);
  std::unique_ptr<TZolmAttribute> Second =
      LoadFromStringList(M, Doc("<SUBTREE><X/><ATTRIBUTE><NAME>first</NAME></ATTRIBUTE>"
                                "<ATTRIBUTE><NAME>second</NAME></ATTRIBUTE></SUBTREE>"));
  ASSERT_NE(Second, nullptr);
  EXPECT_EQ(Second->Name(), "first");
  for (const char* Body : {"", "<ZOLm><ATTRIBUTE/></ZOLm>", "<subtree/>"}) {
    SCOPED_TRACE(Body);
    test::ExpectThrows<EZolmError>([&] { LoadFromStringList(M, Doc(Body)); },
                                   "Unsupported string format");
  }
}

// ---- Linking and flags after reading ----

TEST(ModelFileRead, LinksSameNamedAttributesAfterReading) {
  TZolmModel M;
  // With linking on, of the two attributes named X, the one met first (Top's first input) links to
  // the deeper one, which links to nothing. Reading still ends with Modified false and Evaluate
  // true.
  LoadAllFromStringList(M, Doc(R"(<ZOLm><SETTINGS><LINKING>True</LINKING></SETTINGS>
  <ATTRIBUTE><NAME>Top</NAME><SCALE><SCALEVALUE/><SCALEVALUE/></SCALE>
    <ATTRIBUTE><NAME>X</NAME><SCALE><SCALEVALUE/><SCALEVALUE/></SCALE></ATTRIBUTE>
    <ATTRIBUTE><NAME>Agg</NAME><SCALE><SCALEVALUE/><SCALEVALUE/></SCALE>
      <ATTRIBUTE><NAME>X</NAME><SCALE><SCALEVALUE/><SCALEVALUE/></SCALE></ATTRIBUTE>
    </ATTRIBUTE>
  </ATTRIBUTE></ZOLm>)"));
  const TZolmAttribute* Top = M.Root()->GetInputs(0);
  const TZolmAttribute* X1 = Top->GetInputs(0);
  const TZolmAttribute* X2 = Top->GetInputs(1)->GetInputs(0);
  EXPECT_EQ(X1->Link(), X2);
  EXPECT_EQ(X2->Link(), nullptr);
  EXPECT_FALSE(M.Modified());
  EXPECT_TRUE(M.GetEvaluate());
}

// ---- Depth ----

// A chain of Depth attributes below the root, as document lines.
TextLines DeepDocument(int Depth) {
  // One model option, so each attribute holds one option value; the start tags nest on separate
  // lines, and the end tags follow together.
  TextLines Lines{std::string(kHeader), "<ZOLm>", "<OPTION>o</OPTION>"};
  // Three opening lines, Depth start lines, Depth end lines and </ZOLm>: 2 × Depth + 4.
  Lines.reserve(2 * Depth + 4);
  for (int i = 0; i < Depth; ++i) {
    Lines.push_back("<ATTRIBUTE><NAME>n" + std::to_string(i) + "</NAME><OPTION>0</OPTION>");
  }
  for (int i = 0; i < Depth; ++i) Lines.push_back("</ATTRIBUTE>");
  Lines.push_back("</ZOLm>");
  return Lines;
}

int ChainDepth(const TZolmAttribute* A) {
  int Depth = 0;
  // Counts steps along first inputs down to an attribute without inputs; from the root of
  // DeepDocument(D) that gives D.
  for (; A->InpCount() > 0; A = A->GetInputs(0)) ++Depth;
  return Depth;
}

TEST(ModelFileDepth, ReadsAndClonesATreeOfDepth100000) {
  constexpr int kDepth = 100000;
  TZolmModel M;
  // A chain of 100,000 nested levels is read and cloned; the clone starts at n0, one level below
  // the root, hence kDepth - 1.
  LoadAllFromStringList(M, DeepDocument(kDepth));
  EXPECT_EQ(ChainDepth(M.Root()), kDepth);
  std::unique_ptr<TZolmAttribute> Clone = CloneSubtree(M, M.Root()->GetInputs(0));
  ASSERT_NE(Clone, nullptr);
  EXPECT_EQ(ChainDepth(Clone.get()), kDepth - 1);
}

TEST(ModelFileDepth, WritesDeepTreesWithoutRecursion) {
  // Written lines are indented two spaces per level, so the text grows with
  // the square of the depth; 3000 levels is deep enough for any stack.
  constexpr int kDepth = 3000;
  TZolmModel M;
  LoadAllFromStringList(M, DeepDocument(kDepth));
  TextLines Saved;
  SaveAllToStringList(M, Saved);
  // ATTRIBUTE, NAME, OPTION, end tag per level; the model's option
  EXPECT_EQ(Saved.size(), 4u * kDepth + 5);
  TZolmModel Back;
  LoadAllFromStringList(Back, Saved);
  EXPECT_EQ(ChainDepth(Back.Root()), kDepth);
  TextLines Again;
  SaveAllToStringList(Back, Again);
  // The second generation writes the same lines as the first.
  EXPECT_EQ(Again, Saved);
}

}  // namespace
}  // namespace zolm
