/*
 * Exercises the MURN reader and writer end to end: documents are built as text, read with
 * LoadMurnFromStringList or LoadFromMurnFile, and the resulting model is checked through its tree,
 * scales, functions and option values, or written back and compared line by line. kCarsModel is
 * read with the system's own loader to give a model with shared scales, a partly entered rule
 * table and every kind of option value, and most tests start from it. Tree and ScaleText turn a
 * model into text that can be compared. The fixture's TearDown checks after every test that the
 * XML unit was put back into its standard header and UTF-8 state, also after failures.
 */
#include "modelfiles/murn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/format_test_support.h"
#include "modelfiles/model_file.h"
#include "modelfiles/test_models.h"
#include "tests/temp_dir.h"
#include "xml/xml_error.h"
#include "xml/xml_text.h"

namespace zolm {
namespace {

using ::testing::ElementsAre;

// A small model: Car over Cost (over Price and Upkeep, which share a scale
// with Cost) and Safety (descending), two options with single values, a set,
// "*" and "".
constexpr std::string_view kCarsModel = R"(<ZOLm>
  <NAME>Cars</NAME>
  <DESCRIPTION>Choosing a car</DESCRIPTION>
  <OPTION>Alpha</OPTION>
  <OPTION>Beta</OPTION>
  <ATTRIBUTE>
    <NAME>Car</NAME>
    <DESCRIPTION>Overall &amp; &lt;final&gt;&lf;verdict</DESCRIPTION>
    <SCALE>
      <SCALEVALUE>
        <NAME>unacc</NAME>
        <GROUP>BAD</GROUP>
      </SCALEVALUE>
      <SCALEVALUE>
        <NAME>acc</NAME>
        <DESCRIPTION>acceptable</DESCRIPTION>
      </SCALEVALUE>
      <SCALEVALUE>
        <NAME>exc</NAME>
        <GROUP>GOOD</GROUP>
      </SCALEVALUE>
    </SCALE>
    <FUNCTION>
      <LOW>001012</LOW>
      <HIGH>011122</HIGH>
      <ENTERED>++-+++</ENTERED>
    </FUNCTION>
    <ATTRIBUTE>
      <NAME>Cost</NAME>
      <SCALE>
        <SCALEVALUE>
          <NAME>high</NAME>
          <GROUP>BAD</GROUP>
        </SCALEVALUE>
        <SCALEVALUE>
          <NAME>low</NAME>
          <GROUP>GOOD</GROUP>
        </SCALEVALUE>
      </SCALE>
      <FUNCTION>
        <LOW>0001</LOW>
      </FUNCTION>
      <ATTRIBUTE>
        <NAME>Price</NAME>
        <SCALE>
          <SCALEVALUE>
            <NAME>high</NAME>
            <GROUP>BAD</GROUP>
          </SCALEVALUE>
          <SCALEVALUE>
            <NAME>low</NAME>
            <GROUP>GOOD</GROUP>
          </SCALEVALUE>
        </SCALE>
        <OPTION>0</OPTION>
        <OPTION>01</OPTION>
      </ATTRIBUTE>
      <ATTRIBUTE>
        <NAME>Upkeep</NAME>
        <SCALE>
          <SCALEVALUE>
            <NAME>high</NAME>
            <GROUP>BAD</GROUP>
          </SCALEVALUE>
          <SCALEVALUE>
            <NAME>low</NAME>
            <GROUP>GOOD</GROUP>
          </SCALEVALUE>
        </SCALE>
        <OPTION>1</OPTION>
        <OPTION>*</OPTION>
      </ATTRIBUTE>
    </ATTRIBUTE>
    <ATTRIBUTE>
      <NAME>Safety</NAME>
      <SCALE>
        <ORDER>DESC</ORDER>
        <SCALEVALUE>
          <NAME>good</NAME>
          <GROUP>GOOD</GROUP>
        </SCALEVALUE>
        <SCALEVALUE>
          <NAME>fair</NAME>
        </SCALEVALUE>
        <SCALEVALUE>
          <NAME>poor</NAME>
          <GROUP>BAD</GROUP>
        </SCALEVALUE>
      </SCALE>
      <OPTION>0</OPTION>
      <OPTION></OPTION>
    </ATTRIBUTE>
  </ATTRIBUTE>
</ZOLm>)";

// The lines of a text split at LF.
TextLines Lines(std::string_view Text) {
  TextLines L;
  std::size_t Start = 0;
  // Splits at LF only and keeps any CR. A text ending in LF gives no empty last line, an empty
  // text gives no lines, and two LFs in a row give an empty line between them.
  while (Start < Text.size()) {
    std::size_t End = Text.find('\n', Start);
    if (End == std::string_view::npos) End = Text.size();
    L.emplace_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return L;
}

void LoadModelText(TZolmModel& M, std::string_view Text) {
  // The system's own format is read here with the standard header as its first line, while MURN is
  // read without one, so the header is added in code and the text constants stay free of it.
  TextLines L{std::string(kXmlStandardHeader)};
  for (std::string& Line : Lines(Text)) L.push_back(std::move(Line));
  LoadAllFromStringList(M, L);
}

void LoadMurnText(TZolmModel& M, std::string_view Text) {
  // "test.murn" is the name the format errors quote, as the expected messages of ReadingFailures
  // show.
  LoadMurnFromStringList(M, Lines(Text), "test.murn");
}

// Every attribute as "name<parent" in pre-order ("" for a top attribute).
std::vector<std::string> Tree(const TZolmModel& M) {
  std::vector<std::string> T;
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    // A parent that is the model's root prints as nothing after "<", so "Top<" is a top attribute
    // and "X<T" an input of T. An attribute name used twice shows up as two entries.
    T.push_back(A->GetName() + "<" +
                (A->Parent() == M.Root() ? std::string() : A->Parent()->GetName()));
  });
  return T;
}

// A scale as text: order, then per value name, description and "-"/"+" for
// bad/good.
std::string ScaleText(const TZolmAttribute* A) {
  const TZolmDiscreteScale* D = A->DiscreteScale();
  // An attribute without a discrete scale and one whose scale has no order both start with "none",
  // so these two cases are not told apart here.
  if (D == nullptr) return "none";
  std::string S = D->Order() == ordNone ? "none" : D->IsReverse() ? "desc" : "asc";
  for (int v = 0; v < D->Count(); ++v) {
    S += " " + D->GetNames(v);
    if (!D->GetDescriptions(v).empty()) S += "(" + D->GetDescriptions(v) + ")";
    // A value marked both bad and good prints "-+", as when the two thresholds meet on one value.
    if (D->IsBad(v)) S += "-";
    if (D->IsGood(v)) S += "+";
  }
  return S;
}

class MurnTest : public ::testing::Test {
 protected:
  // Runs after each test body, also when an ASSERT ended it early, so the restored XML state is
  // checked on every path.
  void TearDown() override {
    // Every operation leaves the XML unit in its standard state.
    EXPECT_EQ(XmlHeader, kXmlStandardHeader);
    EXPECT_TRUE(XmlUtf8);
  }
};

TEST_F(MurnTest, WritesTheModelFlat) {
  TZolmModel M;
  LoadModelText(M, kCarsModel);
  // Set before writing so that the writer is seen to clear Modified, rather than a value left over
  // from loading.
  M.SetModified(true);
  TextLines Out;
  SaveMurnToStringList(M, Out);
  EXPECT_FALSE(M.Modified());
  // Price and Upkeep share Cost's scale, so only three SCALE elements appear, each named after the
  // first attribute in pre-order that uses it. Car's table comes out by LOW only: 001012 becomes
  // unacc, unacc, acc, unacc, acc, exc, including the third rule, which was not entered. Every
  // ATTRIBUTE names a FUNCTION after itself, basic ones too, but FUNCTION elements are written
  // only for Car and Cost. Beta's "" for Safety is written as "*", and Price's set "01" as
  // "high;low".
  EXPECT_EQ(test::Join(Out), R"(<MODEL>
  <NAME>Cars</NAME>
  <DESCRIPTION>Choosing a car</DESCRIPTION>
  <SCALE>
    <NAME>Car</NAME>
    <ORDERED>YES</ORDERED>
    <ORDER>ASC</ORDER>
    <SCALEVALUE>
      <NAME>unacc</NAME>
      <GROUP>BAD</GROUP>
    </SCALEVALUE>
    <SCALEVALUE>
      <NAME>acc</NAME>
      <DESCRIPTION>acceptable</DESCRIPTION>
    </SCALEVALUE>
    <SCALEVALUE>
      <NAME>exc</NAME>
      <GROUP>GOOD</GROUP>
    </SCALEVALUE>
  </SCALE>
  <SCALE>
    <NAME>Cost</NAME>
    <ORDERED>YES</ORDERED>
    <ORDER>ASC</ORDER>
    <SCALEVALUE>
      <NAME>high</NAME>
      <GROUP>BAD</GROUP>
    </SCALEVALUE>
    <SCALEVALUE>
      <NAME>low</NAME>
      <GROUP>GOOD</GROUP>
    </SCALEVALUE>
  </SCALE>
  <SCALE>
    <NAME>Safety</NAME>
    <ORDERED>YES</ORDERED>
    <ORDER>DESC</ORDER>
    <SCALEVALUE>
      <NAME>good</NAME>
      <GROUP>GOOD</GROUP>
    </SCALEVALUE>
    <SCALEVALUE>
      <NAME>fair</NAME>
    </SCALEVALUE>
    <SCALEVALUE>
      <NAME>poor</NAME>
      <GROUP>BAD</GROUP>
    </SCALEVALUE>
  </SCALE>
  <ATTRIBUTE>
    <NAME>Car</NAME>
    <DESCRIPTION>Overall &amp; &lt;final&gt;&lf;verdict</DESCRIPTION>
    <SCALE>Car</SCALE>
    <FUNCTION>Car</FUNCTION>
  </ATTRIBUTE>
  <ATTRIBUTE>
    <NAME>Cost</NAME>
    <PARENT>Car</PARENT>
    <SCALE>Cost</SCALE>
    <FUNCTION>Cost</FUNCTION>
  </ATTRIBUTE>
  <ATTRIBUTE>
    <NAME>Price</NAME>
    <PARENT>Cost</PARENT>
    <SCALE>Cost</SCALE>
    <FUNCTION>Price</FUNCTION>
  </ATTRIBUTE>
  <ATTRIBUTE>
    <NAME>Upkeep</NAME>
    <PARENT>Cost</PARENT>
    <SCALE>Cost</SCALE>
    <FUNCTION>Upkeep</FUNCTION>
  </ATTRIBUTE>
  <ATTRIBUTE>
    <NAME>Safety</NAME>
    <PARENT>Car</PARENT>
    <SCALE>Safety</SCALE>
    <FUNCTION>Safety</FUNCTION>
  </ATTRIBUTE>
  <FUNCTION>
    <NAME>Car</NAME>
    <ATTRLIST>Cost;Safety</ATTRLIST>
    <RULE>
      <CONDITION>high;good</CONDITION>
      <RESULT>unacc</RESULT>
    </RULE>
    <RULE>
      <CONDITION>high;fair</CONDITION>
      <RESULT>unacc</RESULT>
    </RULE>
    <RULE>
      <CONDITION>high;poor</CONDITION>
      <RESULT>acc</RESULT>
    </RULE>
    <RULE>
      <CONDITION>low;good</CONDITION>
      <RESULT>unacc</RESULT>
    </RULE>
    <RULE>
      <CONDITION>low;fair</CONDITION>
      <RESULT>acc</RESULT>
    </RULE>
    <RULE>
      <CONDITION>low;poor</CONDITION>
      <RESULT>exc</RESULT>
    </RULE>
  </FUNCTION>
  <FUNCTION>
    <NAME>Cost</NAME>
    <ATTRLIST>Price;Upkeep</ATTRLIST>
    <RULE>
      <CONDITION>high;high</CONDITION>
      <RESULT>high</RESULT>
    </RULE>
    <RULE>
      <CONDITION>high;low</CONDITION>
      <RESULT>high</RESULT>
    </RULE>
    <RULE>
      <CONDITION>low;high</CONDITION>
      <RESULT>high</RESULT>
    </RULE>
    <RULE>
      <CONDITION>low;low</CONDITION>
      <RESULT>low</RESULT>
    </RULE>
  </FUNCTION>
  <OPTION>
    <NAME>Alpha</NAME>
    <OPTIONVALUE>
      <ATTRIBUTE>Price</ATTRIBUTE>
      <VALUE>high</VALUE>
    </OPTIONVALUE>
    <OPTIONVALUE>
      <ATTRIBUTE>Upkeep</ATTRIBUTE>
      <VALUE>low</VALUE>
    </OPTIONVALUE>
    <OPTIONVALUE>
      <ATTRIBUTE>Safety</ATTRIBUTE>
      <VALUE>good</VALUE>
    </OPTIONVALUE>
  </OPTION>
  <OPTION>
    <NAME>Beta</NAME>
    <OPTIONVALUE>
      <ATTRIBUTE>Price</ATTRIBUTE>
      <VALUE>high;low</VALUE>
    </OPTIONVALUE>
    <OPTIONVALUE>
      <ATTRIBUTE>Upkeep</ATTRIBUTE>
      <VALUE>*</VALUE>
    </OPTIONVALUE>
    <OPTIONVALUE>
      <ATTRIBUTE>Safety</ATTRIBUTE>
      <VALUE>*</VALUE>
    </OPTIONVALUE>
  </OPTION>
</MODEL>
)");
}

TEST_F(MurnTest, ReadsBackWhatItWrites) {
  TZolmModel M;
  LoadModelText(M, kCarsModel);
  TextLines Out;
  SaveMurnToStringList(M, Out);

  TZolmModel B;
  // The model already has one option, so the two read from the file must land at positions 1 and
  // 2, and every attribute must keep "" at position 0.
  B.AddOption("Earlier");
  LoadMurnFromStringList(B, Out, "x");
  EXPECT_EQ(B.GetName(), "Cars");
  EXPECT_EQ(B.GetDescription(), "Choosing a car");
  EXPECT_EQ(B.AttributeByName("Car")->GetDescription(), "Overall & <final>\nverdict");
  EXPECT_EQ(Tree(B), Tree(M));
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    const TZolmAttribute* C = B.AttributeByName(A->GetName());
    ASSERT_NE(C, nullptr);
    EXPECT_EQ(C->GetDescription(), A->GetDescription());
    EXPECT_EQ(ScaleText(C), ScaleText(A)) << A->GetName();
  });
  // Each attribute owns its own copy of a shared scale definition.
  EXPECT_NE(B.AttributeByName("Price")->Scale(), B.AttributeByName("Upkeep")->Scale());

  // Every rule comes back entered with its interval reduced to Low.
  const TZolmFunction* F = B.AttributeByName("Car")->Funct();
  // F's High is compared with G's Low because only the lower value travels. Car's rule 2, not
  // entered in kCarsModel, reads back entered.
  const TZolmFunction* G = M.AttributeByName("Car")->Funct();
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(F->Count(), G->Count());
  for (int r = 0; r < F->Count(); ++r) {
    EXPECT_EQ(F->GetRuleValLow(r), G->GetRuleValLow(r)) << r;
    EXPECT_EQ(F->GetRuleValHigh(r), G->GetRuleValLow(r)) << r;
    EXPECT_TRUE(F->GetRuleEntered(r)) << r;
  }
  // Cost's source gave only LOW, and all four of its rules come back entered.
  EXPECT_EQ(B.AttributeByName("Cost")->Funct()->EntCount(), 4);

  // Option names are appended after those the model had; values are stored
  // at their option's position, "" comes back as "*".
  ASSERT_EQ(B.OptionCount(), 3);
  EXPECT_EQ(B.Options().Strings(1), "Alpha");
  EXPECT_EQ(B.Options().Strings(2), "Beta");
  // Stored values are value characters: Price's "01" is the set of its two values. Beta's Safety
  // was written as "*" and reads back as "*".
  const std::vector<std::pair<std::string, std::vector<std::string>>> Values = {
      {"Price", {"", "0", "01"}}, {"Upkeep", {"", "1", "*"}}, {"Safety", {"", "0", "*"}}};
  for (const auto& [Name, Expected] : Values) {
    const TZolmAttribute* A = B.AttributeByName(Name);
    for (int o = 0; o < 3; ++o) EXPECT_EQ(A->GetOptVal(o), Expected[o]) << Name << " " << o;
  }
  // Reading ends with Modify.
  EXPECT_TRUE(B.Modified());
  EXPECT_TRUE(B.GetEvaluate());
}

TEST_F(MurnTest, FilesRoundTrip) {
  const test::TTempDir Tmp;
  const std::filesystem::path& Dir = Tmp.Path();
  const std::string FN = (Dir / "cars.murn").string();
  TZolmModel M;
  LoadModelText(M, kCarsModel);
  SaveToMurnFile(M, FN);
  std::ifstream In(FN, std::ios::binary);
  // Read in binary so that CR LF and any byte-order mark are seen as bytes.
  const std::string Bytes{std::istreambuf_iterator<char>(In), {}};
  // The file starts with the document element at once: no byte-order mark and no header line, and
  // CR LF ends the first line.
  EXPECT_EQ(Bytes.substr(0, 9), "<MODEL>\r\n");
  TextLines Expected;
  SaveMurnToStringList(M, Expected);
  std::string Joined;
  // CR LF follows every line, the last one included, so the file equals the in-memory lines joined
  // this way.
  for (const std::string& L : Expected) Joined += L + "\r\n";
  EXPECT_EQ(Bytes, Joined);

  TZolmModel B;
  LoadFromMurnFile(B, FN);
  EXPECT_EQ(Tree(B), Tree(M));
  // A file that cannot be read raises EFileError, not an XML or format error.
  EXPECT_THROW(LoadFromMurnFile(B, (Dir / "missing.murn").string()), EFileError);
}

// Documents that fail, with the message (or only the class for EXmlError).
TEST_F(MurnTest, ReadingFailures) {
  const std::string Scale =
      "<SCALE><NAME>S</NAME><SCALEVALUE><NAME>lo</NAME></SCALEVALUE>"
      "<SCALEVALUE><NAME>hi</NAME></SCALEVALUE></SCALE>";
  // Scale gives S the values lo (0) and hi (1). Atts adds T with the single input X, both on S,
  // and both name a FUNCTION after themselves, so X is basic and still names one.
  const std::string Atts =
      "<ATTRIBUTE><NAME>T</NAME><SCALE>S</SCALE><FUNCTION>T</FUNCTION></ATTRIBUTE>"
      "<ATTRIBUTE><NAME>X</NAME><PARENT>T</PARENT><SCALE>S</SCALE><FUNCTION>X</FUNCTION>"
      "</ATTRIBUTE>";
  struct Case {
    std::string Doc;
    std::string Message;
  };
  // The root must be exactly MODEL: the system's ZOLm root and a lower-case "model" both fail. A
  // function on X, which has no inputs, cannot be created. A missing CONDITION is an empty value
  // name for X. In a set such as "lo;mid" the message names the failing member. An option value
  // for an attribute that is not in the model reports the attribute as "NULL".
  const std::vector<Case> Cases = {
      {"<ZOLm></ZOLm>", "Unsupported file format:\"test.murn\""},
      {"<model></model>", "Unsupported file format:\"test.murn\""},
      // A FUNCTION names an attribute by its FUNCTION element, not by name.
      {"<MODEL>" + Scale + "<ATTRIBUTE><NAME>T</NAME><SCALE>S</SCALE></ATTRIBUTE>" +
           "<FUNCTION><NAME>T</NAME></FUNCTION></MODEL>",
       "Unknown function \"T\""},
      {"<MODEL>" + Scale + Atts + "<FUNCTION><NAME>Y</NAME></FUNCTION></MODEL>",
       "Unknown function \"Y\""},
      {"<MODEL>" + Scale + Atts +
           "<FUNCTION><NAME>T</NAME><ATTRLIST>Z</ATTRLIST></FUNCTION></MODEL>",
       "Error in function parameters \"T\": \"Z\""},
      {"<MODEL>" + Scale + Atts +
           "<FUNCTION><NAME>X</NAME><ATTRLIST></ATTRLIST></FUNCTION></MODEL>",
       "Cannot create function \"X\""},
      {"<MODEL>" + Scale + Atts +
           "<FUNCTION><NAME>T</NAME><ATTRLIST>X</ATTRLIST><RULE><CONDITION>lo</CONDITION>"
           "<RESULT>mid</RESULT></RULE></FUNCTION></MODEL>",
       "Unknown attribute value \"T\": \"mid\""},
      // Value names are compared exactly.
      {"<MODEL>" + Scale + Atts +
           "<FUNCTION><NAME>T</NAME><ATTRLIST>X</ATTRLIST><RULE><CONDITION>lo</CONDITION>"
           "<RESULT>Hi</RESULT></RULE></FUNCTION></MODEL>",
       "Unknown attribute value \"T\": \"Hi\""},
      {"<MODEL>" + Scale + Atts +
           "<FUNCTION><NAME>T</NAME><ATTRLIST>X</ATTRLIST><RULE><RESULT>hi</RESULT></RULE>"
           "</FUNCTION></MODEL>",
       "Unknown attribute value \"X\": \"\""},
      {"<MODEL>" + Scale + Atts +
           "<FUNCTION><NAME>T</NAME><ATTRLIST>X</ATTRLIST><RULE><CONDITION>top</CONDITION>"
           "<RESULT>lo</RESULT></RULE></FUNCTION></MODEL>",
       "Unknown attribute value \"X\": \"top\""},
      {"<MODEL>" + Scale + Atts +
           "<OPTION><NAME>o</NAME><OPTIONVALUE><ATTRIBUTE>X</ATTRIBUTE><VALUE>mid</VALUE>"
           "</OPTIONVALUE></OPTION></MODEL>",
       "Unknown attribute value \"X\": \"mid\""},
      {"<MODEL>" + Scale + Atts +
           "<OPTION><NAME>o</NAME><OPTIONVALUE><ATTRIBUTE>X</ATTRIBUTE><VALUE>lo;mid</VALUE>"
           "</OPTIONVALUE></OPTION></MODEL>",
       "Unknown attribute value \"X\": \"mid\""},
      {"<MODEL>" + Scale + Atts +
           "<OPTION><NAME>o</NAME><OPTIONVALUE><ATTRIBUTE>Q</ATTRIBUTE><VALUE>lo</VALUE>"
           "</OPTIONVALUE></OPTION></MODEL>",
       "Unknown attribute value \"NULL\": \"lo\""},
  };
  // Each case reads into a fresh model, since a failed reading leaves what it read so far in the
  // model.
  for (const Case& C : Cases) {
    TZolmModel M;
    try {
      LoadMurnText(M, C.Doc);
      ADD_FAILURE() << "no failure: " << C.Doc;
    } catch (const EZolmError& E) {
      EXPECT_EQ(std::string(E.what()), C.Message) << C.Doc;
    }
    // Checked inside the loop, because TearDown sees only the state after the last case.
    EXPECT_EQ(XmlHeader, kXmlStandardHeader);
  }

  // A header line reads as an element that is never closed.
  TZolmModel M;
  // The failure comes from the XML layer, so EXmlError is thrown rather than EZolmError.
  EXPECT_THROW(
      LoadMurnFromStringList(M, {std::string(kXmlStandardHeader), "<MODEL>", "</MODEL>"}, "h"),
      EXmlError);
  // NAME is never closed, so this document also fails as XML.
  EXPECT_THROW(LoadMurnText(M, "<MODEL><NAME>a</MODEL>"), EXmlError);
}

TEST_F(MurnTest, FailureKeepsWhatWasReadAndTheOldFunction) {
  TZolmModel M;
  // T declares its function as "t" while the FUNCTION elements say "T". The first FUNCTION enters
  // only hi -> hi, that is rule 1 with value 1. The second enters lo -> hi for rule 0 and then
  // meets the unknown result "bad".
  const std::string Doc =
      "<MODEL><NAME>m</NAME>"
      "<SCALE><NAME>S</NAME><SCALEVALUE><NAME>lo</NAME></SCALEVALUE>"
      "<SCALEVALUE><NAME>hi</NAME></SCALEVALUE></SCALE>"
      "<ATTRIBUTE><NAME>T</NAME><SCALE>S</SCALE><FUNCTION>t</FUNCTION></ATTRIBUTE>"
      "<ATTRIBUTE><NAME>X</NAME><PARENT>T</PARENT><SCALE>S</SCALE></ATTRIBUTE>"
      "<FUNCTION><NAME>T</NAME><ATTRLIST>X</ATTRLIST>"
      "<RULE><CONDITION>hi</CONDITION><RESULT>hi</RESULT></RULE></FUNCTION>"
      "<FUNCTION><NAME>T</NAME><ATTRLIST>X;extra</ATTRLIST>"
      "<RULE><CONDITION>lo</CONDITION><RESULT>hi</RESULT></RULE>"
      "<RULE><CONDITION>hi</CONDITION><RESULT>bad</RESULT></RULE></FUNCTION>"
      "<ATTRIBUTE><NAME>Never</NAME></ATTRIBUTE></MODEL>";
  // Reading stops at the error, so the attribute Never that follows it never reaches the tree.
  EXPECT_THROW(LoadMurnText(M, Doc), EZolmError);
  EXPECT_EQ(M.GetName(), "m");
  EXPECT_THAT(Tree(M), ElementsAre("T<", "X<T"));
  // The function of the first FUNCTION element (found case-insensitively,
  // ATTRLIST may carry more than the inputs) stays; the failed one is gone.
  const TZolmFunction* F = M.AttributeByName("T")->Funct();
  ASSERT_NE(F, nullptr);
  // One entered rule: rule 0's lo -> hi from the failed function did not reach the kept table.
  EXPECT_EQ(F->EntCount(), 1);
  // Rule 0 holds 0, not the hi (1) that the failed function gave it.
  EXPECT_EQ(F->GetRuleValLow(0), 0);
  EXPECT_EQ(F->GetRuleValHigh(1), 1);
  EXPECT_TRUE(F->GetRuleEntered(1));
}

// A second scale or function for an attribute replaces the first, which is destroyed.
TEST_F(MurnTest, SecondScaleOrFunctionReplacesTheFirstWithoutLeak) {
  // The count from ZolmObjects must be the same after the model is destroyed as before it was
  // made, so the replaced scale and function leave nothing behind.
  const int Before = ZolmObjects().Count();
  {
    TZolmModel M;
    LoadMurnText(M,
                 "<MODEL><NAME>m</NAME>"
                 "<SCALE><NAME>S</NAME><SCALEVALUE><NAME>lo</NAME></SCALEVALUE>"
                 "<SCALEVALUE><NAME>hi</NAME></SCALEVALUE></SCALE>"
                 "<SCALE><NAME>R</NAME><SCALEVALUE><NAME>a</NAME></SCALEVALUE>"
                 "<SCALEVALUE><NAME>b</NAME></SCALEVALUE><SCALEVALUE><NAME>c</NAME></SCALEVALUE>"
                 "</SCALE>"
                 "<ATTRIBUTE><NAME>T</NAME><SCALE>S</SCALE><SCALE>R</SCALE>"
                 "<FUNCTION>t</FUNCTION></ATTRIBUTE>"
                 "<ATTRIBUTE><NAME>X</NAME><PARENT>T</PARENT><SCALE>S</SCALE></ATTRIBUTE>"
                 "<FUNCTION><NAME>T</NAME><ATTRLIST>X</ATTRLIST>"
                 "<RULE><CONDITION>lo</CONDITION><RESULT>a</RESULT></RULE></FUNCTION>"
                 "<FUNCTION><NAME>T</NAME><ATTRLIST>X</ATTRLIST>"
                 "<RULE><CONDITION>hi</CONDITION><RESULT>c</RESULT></RULE></FUNCTION>"
                 "</MODEL>");
    const TZolmAttribute* T = M.AttributeByName("T");
    ASSERT_NE(T->DiscreteScale(), nullptr);
    // Index 2 exists only on R, so the name "c" there shows that R replaced S.
    EXPECT_EQ(T->DiscreteScale()->GetNames(2), "c");
    const TZolmFunction* F = T->Funct();
    ASSERT_NE(F, nullptr);
    EXPECT_EQ(F->EntCount(), 1);
    // Rule 0 (lo) was entered only by the first function, so it is not entered in the one that
    // stays.
    EXPECT_FALSE(F->GetRuleEntered(0));
    // Rule 1 (hi) holds c, index 2, from the second function.
    EXPECT_EQ(F->GetRuleValLow(1), 2);
  }
  EXPECT_EQ(ZolmObjects().Count(), Before);
}

TEST_F(MurnTest, ReadsLooseDocuments) {
  TZolmModel M;
  // The options old, Alpha and Beta survive the MURN reading, which appends one and two after them
  // at positions 3 and 4.
  M.AddOption("old");
  LoadModelText(M, kCarsModel);  // replaced by the reading below
  // Each top-level element sits on its own line. Lost names a parent declared only later and a
  // scale that does not exist, Nobody is no attribute at all, and scale N is unordered while
  // giving a meaningless ORDER.
  LoadMurnText(M,
               "<MODEL>\n"
               "<SCALE><NAME>D</NAME><ORDERED>YES</ORDERED><ORDER>DESC</ORDER>"
               "<SCALEVALUE><NAME>a</NAME><GROUP>GOOD</GROUP></SCALEVALUE>"
               "<SCALEVALUE><NAME>b</NAME><GROUP>GOOD</GROUP></SCALEVALUE>"
               "<SCALEVALUE><NAME>c</NAME><DESCRIPTION>cc</DESCRIPTION></SCALEVALUE>"
               "<SCALEVALUE><NAME>d</NAME><GROUP>BAD</GROUP></SCALEVALUE></SCALE>\n"
               "<SCALE><NAME>E</NAME><ORDER>DESC</ORDER>"
               "<SCALEVALUE><NAME>x</NAME></SCALEVALUE><SCALEVALUE><NAME>y</NAME></SCALEVALUE>"
               "</SCALE>\n"
               "<SCALE><NAME>N</NAME><ORDERED>NO</ORDERED><ORDER>sideways</ORDER>"
               "<SCALEVALUE><NAME>p</NAME><GROUP>BAD</GROUP></SCALEVALUE>"
               "<SCALEVALUE><NAME>q</NAME><GROUP>GOOD</GROUP></SCALEVALUE></SCALE>\n"
               "<SCALE><NAME>A</NAME>"
               "<SCALEVALUE><NAME>l</NAME><GROUP>BAD</GROUP></SCALEVALUE>"
               "<SCALEVALUE><NAME>m</NAME><GROUP>BAD</GROUP></SCALEVALUE>"
               "<SCALEVALUE><NAME>h</NAME></SCALEVALUE></SCALE>\n"
               "<ATTRIBUTE><NAME>Top</NAME><SCALE>D</SCALE></ATTRIBUTE>\n"
               "<ATTRIBUTE><NAME>Lost</NAME><PARENT>Later</PARENT><SCALE>nothing</SCALE>"
               "</ATTRIBUTE>\n"
               "<ATTRIBUTE><NAME>E1</NAME><PARENT>Top</PARENT><SCALE>E</SCALE></ATTRIBUTE>\n"
               "<ATTRIBUTE><NAME>N1</NAME><PARENT>Top</PARENT><SCALE>N</SCALE></ATTRIBUTE>\n"
               "<ATTRIBUTE><NAME>A1</NAME><PARENT>N1</PARENT><SCALE>A</SCALE></ATTRIBUTE>\n"
               "<ATTRIBUTE><NAME>Later</NAME></ATTRIBUTE>\n"
               "<OPTION><NAME>one</NAME>"
               "<OPTIONVALUE><ATTRIBUTE>E1</ATTRIBUTE><VALUE>y</VALUE></OPTIONVALUE>"
               "<OPTIONVALUE><ATTRIBUTE>A1</ATTRIBUTE><VALUE>h;l</VALUE></OPTIONVALUE>"
               "<OPTIONVALUE><ATTRIBUTE>Lost</ATTRIBUTE><VALUE></VALUE></OPTIONVALUE>"
               "<OPTIONVALUE><ATTRIBUTE>Nobody</ATTRIBUTE><VALUE>*</VALUE></OPTIONVALUE>"
               "</OPTION>\n"
               "<OPTION><NAME>two</NAME>"
               "<OPTIONVALUE><ATTRIBUTE>A1</ATTRIBUTE><VALUE>m</VALUE></OPTIONVALUE>"
               "</OPTION>\n"
               "</MODEL>");
  // An unknown parent puts the attribute under the root; an unknown scale
  // leaves it without one.
  EXPECT_THAT(Tree(M), ElementsAre("Top<", "E1<Top", "N1<Top", "A1<N1", "Lost<", "Later<"));
  EXPECT_EQ(M.AttributeByName("Lost")->Scale(), nullptr);
  // The groups of a descending scale are its low (good) and high (bad)
  // values; a descending scale without groups has neither.
  const std::vector<std::pair<std::string, std::string>> Scales = {
      {"Top", "desc a+ b+ c(cc) d-"},
      {"E1", "desc x y"},
      {"N1", "none p q"},
      {"A1", "asc l- m- h"},
  };
  // E has no ORDERED element and still reads as descending; A has neither ORDERED nor ORDER and
  // reads as ascending.
  for (const auto& [Name, Text] : Scales) EXPECT_EQ(ScaleText(M.AttributeByName(Name)), Text);
  // Option values: a name list keeps its order; an attribute missing from an
  // option leaves "" and shifts nothing.
  // The names read follow those the model had ("old", then the two of the
  // model file read first).
  ASSERT_EQ(M.OptionCount(), 5);
  EXPECT_EQ(M.Options().Strings(3), "one");
  // E1's "y" is index 1 of x, y, stored at option 3 (one).
  EXPECT_EQ(M.AttributeByName("E1")->GetOptVal(3), "1");
  EXPECT_EQ(M.AttributeByName("E1")->GetOptVal(4), "");
  // h is index 2 and l index 0, so "h;l" is stored as "20". Option two's "m" is index 1.
  EXPECT_EQ(M.AttributeByName("A1")->GetOptVal(3), "20");
  EXPECT_EQ(M.AttributeByName("A1")->GetOptVal(4), "1");
  // Lost has no scale and its VALUE is empty, and no option value is stored for it. The "*" for
  // the unknown attribute Nobody raises no error, unlike a named value for an unknown attribute in
  // ReadingFailures.
  EXPECT_EQ(M.AttributeByName("Lost")->OptCount(), 0);
}

TEST_F(MurnTest, RulesAndValuesBeyondTheDigits) {
  // Twelve values: indices of 10 and more travel by name both ways.
  TZolmModel M;
  std::string Doc = "<MODEL><SCALE><NAME>S</NAME>";
  for (int v = 0; v < 12; ++v)
    Doc += "<SCALEVALUE><NAME>v" + std::to_string(v) + "</NAME></SCALEVALUE>";
  Doc +=
      "</SCALE>"
      "<ATTRIBUTE><NAME>T</NAME><SCALE>S</SCALE><FUNCTION>T</FUNCTION></ATTRIBUTE>"
      "<ATTRIBUTE><NAME>X</NAME><PARENT>T</PARENT><SCALE>S</SCALE></ATTRIBUTE>"
      "<ATTRIBUTE><NAME>Y</NAME><PARENT>T</PARENT><SCALE>S</SCALE></ATTRIBUTE>"
      "<FUNCTION><NAME>T</NAME><ATTRLIST>X;Y</ATTRLIST>"
      "<RULE><CONDITION>v11;v10</CONDITION><RESULT>v11</RESULT></RULE>"
      "<RULE><CONDITION>v1;v2</CONDITION><RESULT>v3</RESULT></RULE></FUNCTION>"
      "<OPTION><NAME>o</NAME>"
      "<OPTIONVALUE><ATTRIBUTE>X</ATTRIBUTE><VALUE>v10</VALUE></OPTIONVALUE>"
      "<OPTIONVALUE><ATTRIBUTE>Y</ATTRIBUTE><VALUE>v11;v0</VALUE></OPTIONVALUE>"
      "</OPTION></MODEL>";
  LoadMurnText(M, Doc);
  const TZolmFunction* F = M.AttributeByName("T")->Funct();
  ASSERT_NE(F, nullptr);
  // Only two of the 12 * 12 = 144 rules are entered.
  EXPECT_EQ(F->EntCount(), 2);
  // With 12 values per input and X first in ATTRLIST, condition (v11, v10) is rule 11 * 12 + 10 =
  // 142.
  EXPECT_EQ(F->GetRuleValLow(11 * 12 + 10), 11);
  EXPECT_TRUE(F->GetRuleEntered(11 * 12 + 10));
  // v1;v2 is rule 1 * 12 + 2 = 14, and its result v3 is stored as 3 in High as well as Low.
  EXPECT_EQ(F->GetRuleValHigh(1 * 12 + 2), 3);
  // A value is stored as the character '0' plus its index, so index 10 becomes ':', the character
  // after '9'.
  EXPECT_EQ(M.AttributeByName("X")->GetOptVal(0), ":");
  // The set v11, v0 is stored in its listed order: ';' is '0' plus 11, then '0'.
  EXPECT_EQ(M.AttributeByName("Y")->GetOptVal(0), ";0");

  TextLines Out;
  SaveMurnToStringList(M, Out);
  const std::string Text = test::Join(Out);
  // The stored characters go out as the names v10 and v11, never as raw characters.
  EXPECT_NE(Text.find("<CONDITION>v11;v10</CONDITION>"), std::string::npos);
  EXPECT_NE(Text.find("<VALUE>v10</VALUE>"), std::string::npos);
  EXPECT_NE(Text.find("<VALUE>v11;v0</VALUE>"), std::string::npos);
  TZolmModel B;
  LoadMurnFromStringList(B, Out, "x");
  // The set ";0" survives the round trip, although its first character is the separator of the
  // written text.
  EXPECT_EQ(B.AttributeByName("Y")->GetOptVal(0), ";0");
  EXPECT_EQ(B.AttributeByName("T")->Funct()->GetRuleValLow(11 * 12 + 10), 11);
}

// Values the format cannot name fail the writing; nothing is written.
TEST_F(MurnTest, WritingRefusesValuesWithoutName) {
  struct Case {
    std::string What;
    std::function<void(TZolmModel&)> Spoil;
    std::string Message;
  };
  // Each Spoil breaks one thing after loading kCarsModel. Upkeep has two values, so "5" is off its
  // scale. "0/" is value 0 together with '/', the character just below '0'. Cost has two values,
  // so 7 is off its scale, and -1 is below every scale. Deleting Safety's third value, poor (index
  // 2), leaves Car's rule 0 * 3 + 2 = 2, high with poor, holding an argument that no longer
  // exists.
  const std::vector<Case> Cases = {
      {"option value", [](TZolmModel& M) { M.AttributeByName("Upkeep")->SetOptVal(0, "5"); },
       "Option value \"5\" of attribute \"Upkeep\" is not a value of its scale"},
      {"member of a set", [](TZolmModel& M) { M.AttributeByName("Price")->SetOptVal(1, "0/"); },
       "Option value \"0/\" of attribute \"Price\" is not a value of its scale"},
      {"rule value", [](TZolmModel& M) { M.AttributeByName("Cost")->Funct()->SetRuleVal(2, 7); },
       "Rule 2 of the function of \"Cost\" holds a value that is not on its scale"},
      {"rule value below the scale",
       [](TZolmModel& M) { M.AttributeByName("Car")->Funct()->SetRuleValLow(5, -1); },
       "Rule 5 of the function of \"Car\" holds a value that is not on its scale"},
      {"argument beyond an input's scale",
       [](TZolmModel& M) {
         // The table keeps its arguments; the input lost its top value.
         M.AttributeByName("Safety")->DiscreteScale()->DeleteValue(2);
       },
       "Rule 2 of the function of \"Car\" holds a value that is not on its scale"},
      {"table built for fewer inputs",
       [](TZolmModel& M) {
         // Cost's table was built for Price and Upkeep; with a third input it no longer fits, and
         // the writer reports it from rule 0.
         auto* Extra = new TZolmAttribute("Extra");
         auto S = std::make_unique<TZolmDiscreteScale>();
         S->AddValue("no");
         S->AddValue("yes");
         Extra->SetScale(std::move(S));
         M.AttributeByName("Cost")->AddAttribute(Extra);
       },
       "Rule 0 of the function of \"Cost\" holds a value that is not on its scale"},
  };
  const test::TTempDir Tmp;
  const std::filesystem::path FN = Tmp.Path() / "refused.murn";
  for (const Case& C : Cases) {
    TZolmModel M;
    LoadModelText(M, kCarsModel);
    C.Spoil(M);
    // Set before the call so that a refused writing is seen to leave Modified as it was.
    M.SetModified(true);
    // Out holds a marker line: a refused writing must neither clear it nor add to it.
    TextLines Out{"kept"};
    try {
      SaveMurnToStringList(M, Out);
      ADD_FAILURE() << "no failure: " << C.What;
    } catch (const EZolmError& E) {
      EXPECT_EQ(std::string(E.what()), C.Message) << C.What;
    }
    EXPECT_TRUE(M.Modified()) << C.What;
    EXPECT_THAT(Out, ElementsAre("kept")) << C.What;
    // The file form refuses in the same way and does not create the file, not even an empty one.
    EXPECT_THROW(SaveToMurnFile(M, FN.string()), EZolmError) << C.What;
    EXPECT_FALSE(std::filesystem::exists(FN)) << C.What;
  }
}

// Whatever the model, the writer gives a text its own reader takes back, or refuses with the
// reader's reason and writes nothing.
TEST_F(MurnTest, WritesOnlyWhatItsReaderTakes) {
  const test::TTempDir Tmp;
  const std::string FN = (Tmp.Path() / "gen.murn").string();
  int Refused = 0;
  int ReadBack = 0;  // refused because the text would not read back
  // For each of 200 generated models the writer must either give a text that reads back or refuse
  // with EZolmError; no other outcome passes.
  for (unsigned Seed = 1; Seed <= 200; ++Seed) {
    SCOPED_TRACE("seed " + std::to_string(Seed));
    TZolmModel M;
    test::TModelGenerator(Seed).Fill(M);
    TextLines Out;
    try {
      SaveMurnToStringList(M, Out);
    } catch (const EZolmError& E) {
      ++Refused;
      // Refusals with this prefix are those whose text would not read back; the others name an
      // option or rule value that is not on its scale.
      ReadBack += std::string_view(E.what()).starts_with("MURN cannot carry this model: ");
      // A refusal in memory means the file form refuses too, with no file left behind.
      EXPECT_THROW(SaveToMurnFile(M, FN), EZolmError);
      EXPECT_FALSE(std::filesystem::exists(FN));
      continue;
    }
    TZolmModel Back;
    // A text the writer gives out must read back with no error of any kind.
    EXPECT_NO_THROW(LoadMurnFromStringList(Back, Out, "gen.murn"));
  }
  // The generator's odd names make some models unwritable, not all.
  EXPECT_GT(ReadBack, 0);
  EXPECT_LT(Refused, 200);
}

TEST_F(MurnTest, LeavesOutAFunctionNoReaderTakes) {
  // Upkeep's scale loses a value: Cost can no longer have a function (its
  // function, rebuilt, holds no rule); Car's function stays.
  TZolmModel M;
  LoadModelText(M, kCarsModel);
  // Deleting index 1 leaves Upkeep with the single value high.
  M.AttributeByName("Upkeep")->DiscreteScale()->DeleteValue(1);
  TZolmAttribute* Cost = M.AttributeByName("Cost");
  // Setting the attribute again rebuilds Cost's table against the input scale that just shrank.
  Cost->Funct()->SetAttribute(Cost);
  ASSERT_FALSE(Cost->CanCreateFunction());
  ASSERT_NE(Cost->Funct(), nullptr);
  // Alpha's Upkeep held "1", the deleted value low; left so, the writer would refuse the model for
  // an option value off its scale.
  M.AttributeByName("Upkeep")->SetOptVal(0, "0");
  TextLines Out;
  SaveMurnToStringList(M, Out);
  const std::string Text = test::Join(Out);
  // A FUNCTION element's NAME is followed by ATTRLIST and an ATTRIBUTE element's by PARENT or
  // SCALE, so this pattern finds only a function element of Cost.
  EXPECT_EQ(Text.find("<NAME>Cost</NAME>\n    <ATTRLIST>"), std::string::npos);
  EXPECT_NE(Text.find("<NAME>Car</NAME>\n    <ATTRLIST>"), std::string::npos);
  TZolmModel B;
  LoadMurnFromStringList(B, Out, "x");
  EXPECT_EQ(B.AttributeByName("Cost")->Funct(), nullptr);
  ASSERT_NE(B.AttributeByName("Car")->Funct(), nullptr);
  // All six of Car's rules, including the one not entered in kCarsModel, come back entered.
  EXPECT_EQ(B.AttributeByName("Car")->Funct()->EntCount(), 6);
}

// Bad and good values: the reader sets the thresholds at the inner ends of
// the groups by the scale's order, and the writer marks every value of a
// group, so the scale reads back the same.
TEST_F(MurnTest, GroupsTravelWithTheScale) {
  struct Case {
    std::string Scale;  // ORDER and SCALEVALUE elements
    std::string Text;   // ScaleText after reading
  };
  // Groups is a string with one GROUP element per character: 'B' gives BAD, and every other
  // character gives GOOD.
  auto V = [](std::string_view Name, std::string_view Groups = "") {
    std::string S = "<SCALEVALUE><NAME>" + std::string(Name) + "</NAME>";
    for (char G : Groups) S += G == 'B' ? "<GROUP>BAD</GROUP>" : "<GROUP>GOOD</GROUP>";
    return S + "</SCALEVALUE>";
  };
  // In the second case b is the lowest GOOD value, so in ascending order every value from b up is
  // good, c included though it carries no GROUP. In the descending third case the good values are
  // the low indices a and b, and d is the bad one.
  const std::vector<Case> Cases = {
      {V("l", "B") + V("m", "B") + V("h"), "asc l- m- h"},
      {V("a") + V("b", "G") + V("c") + V("d", "G"), "asc a b+ c+ d+"},
      {"<ORDER>DESC</ORDER>" + V("a", "G") + V("b", "G") + V("c") + V("d", "B"), "desc a+ b+ c d-"},
      {"<ORDER>DESC</ORDER>" + V("x") + V("y"), "desc x y"},
      // The two thresholds meet on h, which is then bad and good.
      {V("l", "G") + V("m") + V("h", "B"), "asc l- m- h-+"},
      {"<ORDERED>NO</ORDERED>" + V("p", "B") + V("q", "G"), "none p q"},
  };
  for (const Case& C : Cases) {
    TZolmModel M;
    LoadMurnText(M, "<MODEL><SCALE><NAME>S</NAME>" + C.Scale +
                        "</SCALE><ATTRIBUTE><NAME>A</NAME><SCALE>S</SCALE></ATTRIBUTE></MODEL>");
    const TZolmScale* S = M.AttributeByName("A")->Scale();
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(ScaleText(M.AttributeByName("A")), C.Text) << C.Scale;
    TextLines Out;
    SaveMurnToStringList(M, Out);
    TZolmModel B;
    LoadMurnFromStringList(B, Out, "x");
    EXPECT_EQ(ScaleText(B.AttributeByName("A")), C.Text) << C.Scale;
    EXPECT_TRUE(S->Equal(B.AttributeByName("A")->Scale())) << C.Scale;
  }

  // Groups on an unordered scale mean nothing: it equals the same scale
  // without them, and one SCALE serves both attributes.
  TZolmModel M;
  LoadMurnText(M, "<MODEL><SCALE><NAME>N</NAME><ORDERED>NO</ORDERED>" + V("p", "B") + V("q", "G") +
                      "</SCALE><SCALE><NAME>P</NAME><ORDERED>NO</ORDERED>" + V("p") + V("q") +
                      "</SCALE><ATTRIBUTE><NAME>A</NAME><SCALE>N</SCALE></ATTRIBUTE>"
                      "<ATTRIBUTE><NAME>B</NAME><SCALE>P</SCALE></ATTRIBUTE></MODEL>");
  // P carries no groups, so equal scales here mean N's groups were dropped when it was read.
  EXPECT_TRUE(M.AttributeByName("A")->Scale()->Equal(M.AttributeByName("B")->Scale()));
  TextLines Out;
  SaveMurnToStringList(M, Out);
  // Scale definitions sit at two spaces of indent and the attributes' references deeper, so this
  // counts definitions only: N and P are written as one.
  EXPECT_EQ(std::count(Out.begin(), Out.end(), "  <SCALE>"), 1);
}

// The rule table of a function is built for the inputs its attribute has
// when the FUNCTION element is read.
TEST_F(MurnTest, AFunctionMustFollowItsInputs) {
  const std::string Head =
      "<MODEL><SCALE><NAME>S</NAME><SCALEVALUE><NAME>lo</NAME></SCALEVALUE>"
      "<SCALEVALUE><NAME>hi</NAME></SCALEVALUE></SCALE>"
      "<ATTRIBUTE><NAME>T</NAME><SCALE>S</SCALE><FUNCTION>T</FUNCTION></ATTRIBUTE>"
      "<ATTRIBUTE><NAME>X</NAME><PARENT>T</PARENT><SCALE>S</SCALE></ATTRIBUTE>";
  const std::string Fn =
      "<FUNCTION><NAME>T</NAME><ATTRLIST>X</ATTRLIST>"
      "<RULE><CONDITION>hi</CONDITION><RESULT>lo</RESULT></RULE></FUNCTION>";
  const std::string Y = "<ATTRIBUTE><NAME>Y</NAME><PARENT>T</PARENT><SCALE>S</SCALE></ATTRIBUTE>";

  // An input added after the function: the function is gone.
  TZolmModel M;
  LoadMurnText(M, Head + Fn + Y + "</MODEL>");
  EXPECT_THAT(Tree(M), ElementsAre("T<", "X<T", "Y<T"));
  EXPECT_EQ(M.AttributeByName("T")->Funct(), nullptr);

  // After both inputs, ATTRLIST must start with both, and the table has 4
  // rules.
  try {
    // T has inputs X and Y here, and the message quotes the whole ATTRLIST, "X".
    LoadMurnText(M, Head + Y + Fn + "</MODEL>");
    ADD_FAILURE() << "no failure";
  } catch (const EZolmError& E) {
    EXPECT_STREQ(E.what(), "Error in function parameters \"T\": \"X\"");
  }
  LoadMurnText(M, Head + Y +
                      "<FUNCTION><NAME>T</NAME><ATTRLIST>X;Y</ATTRLIST>"
                      "<RULE><CONDITION>hi;lo</CONDITION><RESULT>lo</RESULT></RULE></FUNCTION>"
                      "</MODEL>");
  const TZolmFunction* F = M.AttributeByName("T")->Funct();
  ASSERT_NE(F, nullptr);
  // Two inputs of two values each give 2 * 2 = 4 rules.
  EXPECT_EQ(F->Count(), 4);
  EXPECT_EQ(F->EntCount(), 1);
  // hi;lo is rule 1 * 2 + 0 = 2, and its result lo is stored as 0.
  EXPECT_TRUE(F->GetRuleEntered(2));
  EXPECT_EQ(F->GetRuleValHigh(2), 0);
}

// Files are decoded by their byte-order mark, else as UTF-8 when valid, else
// as Windows-1252; they are written as UTF-8 without byte-order mark.
TEST_F(MurnTest, FileEncodings) {
  const test::TTempDir Tmp;
  const std::filesystem::path& Dir = Tmp.Path();
  const std::string FN = (Dir / "m.murn").string();
  const std::string Doc = "<MODEL>\r\n<NAME>Caf#</NAME>\r\n</MODEL>\r\n";  // # for U+00E9
  // Widens every character of Doc to two bytes in the chosen byte order after the matching
  // byte-order mark; this works because Doc holds only single-byte characters apart from the
  // placeholder.
  auto Utf16 = [&](bool Big) {
    std::string B = Big ? "\xFE\xFF" : "\xFF\xFE";
    for (char C : Doc) {
      const char Low = C == '#' ? '\xE9' : C;
      B += Big ? std::string(1, '\0') + Low : std::string(1, Low) + '\0';
    }
    return B;
  };
  // Puts the given bytes in place of the placeholder, for the single-byte form and the UTF-8
  // forms.
  auto With = [&](std::string_view E) {
    std::string S = Doc;
    S.replace(S.find('#'), 1, E);
    return S;
  };
  const std::vector<std::pair<std::string, std::string>> Cases = {
      {"Windows-1252", With("\xE9")},
      {"UTF-8", With("\xC3\xA9")},
      {"UTF-8 with mark", "\xEF\xBB\xBF" + With("\xC3\xA9")},
      {"UTF-16LE", Utf16(false)},
      {"UTF-16BE", Utf16(true)},
  };
  for (const auto& [What, Bytes] : Cases) {
    // Overwrites the file each round; the temporary stream closes it before it is read.
    std::ofstream(FN, std::ios::binary) << Bytes;
    TZolmModel M;
    LoadFromMurnFile(M, FN);
    // Every encoding must decode to the same UTF-8 name.
    EXPECT_EQ(M.GetName(), "Caf\xC3\xA9") << What;
  }

  TZolmModel M;
  M.SetName("Caf\xC3\xA9");
  SaveToMurnFile(M, FN);
  std::ifstream In(FN, std::ios::binary);
  // The writer indents the child by two spaces and writes the name's UTF-8 bytes with no
  // byte-order mark.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(In), {}),
            "<MODEL>\r\n  <NAME>Caf\xC3\xA9</NAME>\r\n</MODEL>\r\n");
}

// A name shared by several attributes stands for the first of them in
// pre-order, which need not be the first one read.
TEST_F(MurnTest, SharedNamesMeanTheFirstInPreOrder) {
  TZolmModel M;
  // C1 is read while the only Q is the top one. By the time C2 is read a second Q sits under P,
  // and P comes before the top Q in pre-order.
  LoadMurnText(M,
               "<MODEL>"
               "<SCALE><NAME>S</NAME><SCALEVALUE><NAME>lo</NAME></SCALEVALUE>"
               "<SCALEVALUE><NAME>hi</NAME></SCALEVALUE></SCALE>"
               "<ATTRIBUTE><NAME>P</NAME><SCALE>S</SCALE></ATTRIBUTE>"
               "<ATTRIBUTE><NAME>Q</NAME><DESCRIPTION>top</DESCRIPTION></ATTRIBUTE>"
               "<ATTRIBUTE><NAME>C1</NAME><PARENT>Q</PARENT></ATTRIBUTE>"
               "<ATTRIBUTE><NAME>Q</NAME><DESCRIPTION>under P</DESCRIPTION><PARENT>P</PARENT>"
               "<SCALE>S</SCALE></ATTRIBUTE>"
               "<ATTRIBUTE><NAME>C2</NAME><PARENT>Q</PARENT><SCALE>S</SCALE></ATTRIBUTE>"
               "<OPTION><NAME>o</NAME>"
               "<OPTIONVALUE><ATTRIBUTE>Q</ATTRIBUTE><VALUE>hi</VALUE></OPTIONVALUE>"
               "</OPTION></MODEL>");
  EXPECT_THAT(Tree(M), ElementsAre("P<", "Q<P", "C2<Q", "Q<", "C1<Q"));
  EXPECT_EQ(M.AttributeByName("C2")->Parent()->GetDescription(), "under P");
  EXPECT_EQ(M.AttributeByName("C1")->Parent()->GetDescription(), "top");
  // The option value goes to the Q under P; hi is index 1.
  EXPECT_EQ(M.AttributeByName("Q")->GetOptVal(0), "1");
}

TEST_F(MurnTest, ValueSetsTravelByNameOnlyWhenTheyReadBack) {
  // One basic attribute X with the scale names given and one option value:
  // the VALUE text written, and the option value read back from it.
  struct TCase {
    std::vector<std::string> Names;
    std::string Stored, Written, Back;
  };
  // lo;hi is indices 0 and 2, and hi;lo keeps its order as "20". For {"a;b","c"}, "0" goes out
  // whole as "a;b", but a set would join to text that splits into names not on the scale. With
  // {"x","x"} the name x reads back as index 0, so index 1 cannot travel while index 0 can. An
  // empty single name cannot travel because an empty VALUE is skipped, while ";y" splits into the
  // empty first name and y.
  const TCase kCases[] = {
      {{"lo", "mid", "hi"}, "02", "lo;hi", "02"},
      {{"lo", "mid", "hi"}, "20", "hi;lo", "20"},
      {{"lo", "mid", "hi"}, "1", "mid", "1"},
      // A name holding ";" reads back as a whole, but not inside a joined set.
      {{"a;b", "c"}, "0", "a;b", "0"},
      {{"a;b", "c"}, "01", "*", "*"},
      {{"a;b", "c"}, "10", "*", "*"},
      // The joined text is itself the name of a third value.
      {{"a", "b", "a;b"}, "01", "*", "*"},
      // A repeated name reads as its first value; an empty VALUE is skipped.
      {{"x", "x"}, "1", "*", "*"},
      {{"x", "x"}, "0", "x", "0"},
      {{"", "y"}, "0", "*", "*"},
      {{"", "y"}, "01", ";y", "01"},
      {{"lo", "hi"}, "", "*", "*"},
  };
  for (const TCase& C : kCases) {
    SCOPED_TRACE(::testing::PrintToString(C.Names) + " " + C.Stored);
    TZolmModel M;
    auto* X = new TZolmAttribute("X");
    auto S = std::make_unique<TZolmDiscreteScale>();
    for (const std::string& N : C.Names) S->AddValue(N);
    X->SetScale(std::move(S));
    M.Root()->AddAttribute(X);
    M.AddOption("o");
    // Appended directly, so X's value for option 0 is exactly C.Stored.
    X->OptionValues().Append(C.Stored);
    TextLines Out;
    SaveMurnToStringList(M, Out);
    // The VALUE line sits six spaces deep, inside OPTIONVALUE inside OPTION under MODEL.
    EXPECT_THAT(Out, ::testing::Contains("      <VALUE>" + C.Written + "</VALUE>"));
    TZolmModel B;
    LoadMurnFromStringList(B, Out, "back.murn");
    EXPECT_EQ(B.AttributeByName("X")->GetOptVal(0), C.Back);
  }
}

// A tree as deep as it is long, from a flat document: no step of reading or
// writing recurses over the depth.
TEST_F(MurnTest, DeepChain) {
  constexpr int kDepth = 50000;
  // Each attribute takes one line and names the previous one as its parent, so the chain is 50,000
  // deep although every element is flat.
  TextLines Doc{"<MODEL>",
                "<SCALE><NAME>S</NAME><SCALEVALUE><NAME>a</NAME></SCALEVALUE>"
                "<SCALEVALUE><NAME>b</NAME></SCALEVALUE></SCALE>"};
  for (int i = 0; i < kDepth; ++i) {
    const std::string N = "A" + std::to_string(i);
    Doc.push_back("<ATTRIBUTE><NAME>" + N + "</NAME>" +
                  (i > 0 ? "<PARENT>A" + std::to_string(i - 1) + "</PARENT>" : "") +
                  "<SCALE>S</SCALE><FUNCTION>" + N + "</FUNCTION></ATTRIBUTE>");
  }
  Doc.push_back(
      "<FUNCTION><NAME>A0</NAME><ATTRLIST>A1</ATTRLIST>"
      "<RULE><CONDITION>b</CONDITION><RESULT>a</RESULT></RULE></FUNCTION>");
  // Only the last attribute, A49999, has no input, so it is the one basic attribute and the only
  // one given an option value.
  Doc.push_back("<OPTION><NAME>o</NAME><OPTIONVALUE><ATTRIBUTE>A" + std::to_string(kDepth - 1) +
                "</ATTRIBUTE><VALUE>b</VALUE></OPTIONVALUE></OPTION>");
  Doc.push_back("</MODEL>");
  TZolmModel M;
  LoadMurnFromStringList(M, Doc, "deep");
  TZolmModelStatistics Stat;
  M.Statistics(Stat);
  EXPECT_EQ(Stat.Attributes, kDepth);
  // Depth is 0 for the top attribute, so 50,000 levels give 49,999.
  EXPECT_EQ(Stat.Depth, kDepth - 1);
  // A0's input A1 has the values a and b, so the rule b -> a is rule 1 with value 0.
  EXPECT_EQ(M.AttributeByName("A0")->Funct()->GetRuleValHigh(1), 0);
  TextLines Out;
  SaveMurnToStringList(M, Out);
  TZolmModel B;
  LoadMurnFromStringList(B, Out, "deep");
  B.Statistics(Stat);
  EXPECT_EQ(Stat.Depth, kDepth - 1);
  // b is index 1, so the value comes through the round trip as "1".
  EXPECT_EQ(B.AttributeByName("A" + std::to_string(kDepth - 1))->GetOptVal(0), "1");
}

}  // namespace
}  // namespace zolm
