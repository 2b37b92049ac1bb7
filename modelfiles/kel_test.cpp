#include "modelfiles/kel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/lists.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/object.h"
#include "model/scale.h"
#include "modelfiles/format_test_support.h"
#include "modelfiles/model_file.h"
#include "tests/temp_dir.h"

namespace zolm {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// ---- Helpers ----

// Every parameter of the current section as it stands.
std::vector<std::string> Params(const TKelParser& P) {
  std::vector<std::string> Out;
  for (int i = 0; i < P.Count(); ++i) Out.push_back(P.GetParam(i));
  return Out;
}

// A KEL header (QEN, DKB with the model name) followed by Body.
TextLines Kel(std::vector<std::string> Body) {
  TextLines Lines{" QEN I1.5", " DKB Model", "T1 t1 A1"};
  Lines.insert(Lines.end(), Body.begin(), Body.end());
  return Lines;
}

std::string Load(TZolmModel& M, const TextLines& Lines) {
  std::string Warn = "stale";
  LoadFromKelStrings(M, Lines, Warn, "test.kel");
  return Warn;
}

// "LH+" per rule in canonical order (Low and High as numbers), separated by spaces.
std::string RulesAsNumbers(const TZolmFunction& F) {
  std::string S;
  for (const TRuleValue& R : F.Rules()) {
    if (!S.empty()) S += ' ';
    S += std::to_string(R.Low) + ".." + std::to_string(R.High) + (R.Entered ? "+" : "-");
  }
  return S;
}

// An attribute with a discrete scale of the given value names, appended to Parent.
TZolmAttribute* AddAtt(TZolmAttribute* Parent, const std::string& Name,
                       const std::vector<std::string>& Values, TZolmOrder Order = ordAscending) {
  auto* A = new TZolmAttribute(Name);
  Parent->AddAttribute(A);
  if (!Values.empty()) {
    auto S = std::make_unique<TZolmDiscreteScale>();
    S->SetOrder(Order);
    for (const std::string& V : Values) S->AddValue(V);
    A->SetScale(std::move(S));
  }
  return A;
}

TZolmFunction* AddFunction(TZolmAttribute* A) {
  auto* F = new TZolmFunction();
  F->SetAttribute(A);
  A->SetFunct(std::unique_ptr<TZolmFunction>(F));
  return F;
}

// ---- Tokenizer ----

TEST(KelParser, CutsSectionsIntoParameters) {
  struct Case {
    TextLines Lines;
    std::string Section;
    std::vector<std::string> Params;
  };
  const Case Cases[] = {
      // Text sections: the rest of the line from character 6 is one parameter, blanks kept.
      {{" ATT  Price of car  "}, "ATT", {"  Price of car  "}},
      {{" OPT Car 1"}, "OPT", {" Car 1"}},
      {{" GRP"}, "GRP", {" "}},
      // Other sections are split into words; repeated blanks make no empty words.
      {{" FNC DI   I5  "}, "FNC", {"DI", "I5"}},
      {{" VAL"}, "VAL", {}},
      // Continuation lines: description lines are whole parameters in DKB, ATT and GRP; the
      // other lines are split; an empty line adds nothing.
      {{" DKB My model", "DA long text", "", "T3 t2", "PP- UDU"},
       "DKB",
       {" My model", "DA long text", "T3", "t2", "PP-", "UDU"}},
      {{" ATT x", "Dsome text", "L1 I1"}, "ATT", {" x", "Dsome text", "L1", "I1"}},
      {{" FNC DI I1", "Dnot a text line"}, "FNC", {"DI", "I1", "Dnot", "a", "text", "line"}},
      // In DOM, lines beginning with B, D, G or N are whole parameters.
      {{" DOM D+", "Bvery low", "Dfirst value", "Nmid dle", "Ghigh", "X y"},
       "DOM",
       {"D+", "Bvery low", "Dfirst value", "Nmid dle", "Ghigh", "X", "y"}},
      // A leading part of a listed name is a section of that name; so is an empty name.
      {{" AT  rest"}, "AT", {" rest"}},
      {{"      rest of line"}, "", {"  rest of line"}},
      // The name is the first five characters, trimmed, whatever follows.
      {{"  DOMD+"}, "DOM", {"D+"}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Lines.front());
    TKelParser P(C.Lines);
    ASSERT_TRUE(P.NextSection());
    EXPECT_EQ(P.Section(), C.Section);
    EXPECT_EQ(Params(P), C.Params);
    EXPECT_TRUE(P.EOL());
  }
}

TEST(KelParser, ParameterAccessAndEnd) {
  const TextLines Lines{" FNC I12 W2.5 R1:3 r", " OPT Option A", "", " VAL"};
  TKelParser P(Lines);
  EXPECT_EQ(P.Section(), "");
  EXPECT_EQ(P.Count(), 0);
  ASSERT_TRUE(P.NextSection());
  EXPECT_EQ(P.Count(), 4);
  EXPECT_EQ(P.GetID(0), U'I');
  EXPECT_EQ(P.GetAsInteger(0), 12);
  EXPECT_DOUBLE_EQ(P.GetAsFloat(1), 2.5);
  EXPECT_EQ(P.GetAsString(2), "1:3");
  EXPECT_EQ(P.GetAsString(3), "");
  EXPECT_EQ(P.GetID(4), char32_t{0});
  EXPECT_EQ(P.GetID(-1), char32_t{0});
  EXPECT_THROW(P.GetAsInteger(2), EConvertError);
  EXPECT_THROW(P.GetParam(4), EListError);

  ASSERT_TRUE(P.NextSection());
  EXPECT_EQ(P.GetID(0), U' ');
  EXPECT_EQ(P.GetAsString(0), "Option A");
  EXPECT_EQ(P.GetParam(0), " Option A");
  EXPECT_FALSE(P.EOL());
  ASSERT_TRUE(P.NextSection());
  EXPECT_EQ(P.Section(), "VAL");
  EXPECT_TRUE(P.EOL());
  EXPECT_FALSE(P.NextSection());
  EXPECT_EQ(P.Section(), "EOF");
  EXPECT_EQ(P.Count(), 0);
}

TEST(KelParser, UnknownSectionNamesItsLine) {
  struct Case {
    TextLines Lines;
    std::string Message;
  };
  const Case Cases[] = {
      {{" XYZ a"}, "Error reading KEL around line 0: Unrecognized section \"XYZ\""},
      {{" QEN I1", "cont", " ATTX"},
       "Error reading KEL around line 2: Unrecognized section \"ATTX\""},
      {{" QEN I1", " QE N"}, "Error reading KEL around line 1: Unrecognized section \"QE N\""},
      {{" EOF"}, "Error reading KEL around line 0: Unrecognized section \"EOF\""},
      // The name is cut after five characters, not five bytes.
      {{" ATTérest"}, "Error reading KEL around line 0: Unrecognized section \"ATTé\""},
      // Empty lines count; a line beginning with a tab continues the section.
      {{" QEN I1", "", "\tXY", " XY"},
       "Error reading KEL around line 3: Unrecognized section \"XY\""},
  };
  for (const Case& C : Cases) {
    TKelParser P(C.Lines);
    test::ExpectThrows<EKelError>(
        [&] {
          while (P.NextSection()) {
          }
        },
        C.Message);
  }
}

// ---- Reading ----

TEST(KelRead, ReadsTreeScalesFunctionsAndOptions) {
  const TextLines Lines{
      " QEN I1.5",
      " DKB Car",
      "DEvaluation of cars",
      "T1 t2 A3 a1 b2 v3 G1 O2 o4",
      "PP- UDU MC* ME* MD*",
      "=4000",
      " ATT CAR",
      "DOverall",
      "L1 I1",
      " DOM D+",
      "Bunacc",
      "Dnot acceptable",
      "Nacc",
      "Ggood",
      " ATT PRICE",
      "L2 I2",
      " DOM D-",
      "Ghigh",
      "Nlow",
      " ATT SAFETY",
      "I3",
      " DOM D~",
      "Nsmall",
      "Nbig",
      " GRP",
      " FNC DI I1",
      "S4 d0.500000 MC* ME* MD*",
      // First input fastest: (0,0) (1,0) (0,1) (1,1).
      "R1 r2 R1:3 r3",
      " OPT Car A",
      " VAL * G1 I0",
      " VAL E G1 I1",
      "V3",
      " VAL G1 I2",
      "V2",
      " VAL * G1 I3",
      " OPT Car B",
      " VAL G1 I1",
      "V1 V2",
      " RPT",
  };
  TZolmModel M;
  M.SetModified(false);
  EXPECT_EQ(Load(M, Lines), "");
  EXPECT_TRUE(M.LoadedFromKEL());
  EXPECT_FALSE(M.Modified());
  EXPECT_EQ(M.Name(), "Car");
  EXPECT_EQ(M.Description(), "Evaluation of cars");

  ASSERT_EQ(M.Root()->InpCount(), 1);
  TZolmAttribute* Car = M.Root()->GetInputs(0);
  EXPECT_EQ(Car->Name(), "CAR");
  EXPECT_EQ(Car->Description(), "Overall");
  ASSERT_EQ(Car->InpCount(), 2);
  TZolmAttribute* Price = Car->GetInputs(0);
  TZolmAttribute* Safety = Car->GetInputs(1);
  EXPECT_EQ(Price->Name(), "PRICE");
  // Without L the attribute takes the previous one's level: a sibling.
  EXPECT_EQ(Safety->Name(), "SAFETY");

  const TZolmDiscreteScale* S = Car->DiscreteScale();
  ASSERT_NE(S, nullptr);
  EXPECT_EQ(S->Order(), ordAscending);
  EXPECT_EQ(S->ScaleString(), "+ unacc(-);acc;good(+)");
  EXPECT_EQ(S->GetDescriptions(0), "not acceptable");
  EXPECT_EQ(S->GetDescriptions(1), "");
  EXPECT_EQ(Price->DiscreteScale()->ScaleString(), "- high(+);low");
  EXPECT_EQ(Safety->DiscreteScale()->ScaleString(), "small;big");

  ASSERT_NE(Car->Funct(), nullptr);
  EXPECT_EQ(Car->Funct()->Attribute(), Car);
  EXPECT_FALSE(Car->Funct()->FirstFastest());
  EXPECT_TRUE(Car->Funct()->UseConsist());
  // Canonical order (0,0) (0,1) (1,0) (1,1).
  EXPECT_EQ(RulesAsNumbers(*Car->Funct()), "0..0+ 0..2+ 1..1- 2..2-");

  ASSERT_EQ(M.OptionCount(), 2);
  EXPECT_EQ(M.Options()[0], "Car A");
  EXPECT_EQ(M.Options()[1], "Car B");
  EXPECT_EQ(Car->GetOptVal(0), "2");
  EXPECT_EQ(Price->GetOptVal(0), "1");
  EXPECT_EQ(Safety->GetOptVal(0), "*");
  EXPECT_EQ(Car->GetOptVal(1), "01");
  EXPECT_EQ(Price->GetOptVal(1), "");
}

TEST(KelRead, HeaderIsRequired) {
  const std::string Unsupported = "Unsupported file format:\"test.kel\"";
  const std::vector<TextLines> Bad = {
      {},
      {" DKB x"},
      {" QEN I1.5"},
      {" OPT I1.5", " GRP"},
  };
  for (const TextLines& Lines : Bad) {
    TZolmModel M;
    test::ExpectThrows<EZolmError>([&] { Load(M, Lines); }, Unsupported);
  }
  // Either the name or the identifier of the first parameter is enough.
  for (const TextLines& Lines : {TextLines{" VAL I1", " OPT x"}, TextLines{" QEN", " DKB"}}) {
    TZolmModel M;
    EXPECT_NO_THROW(Load(M, Lines));
  }
}

TEST(KelRead, LevelsPlaceAttributes) {
  TZolmModel M;
  Load(M, Kel({" ATT A", "L1", " ATT B", "L2", " ATT C", "L3", " ATT D", " ATT E", "L2", " ATT F",
               "L1", " ATT G", "L5", " ATT H", "L0"}));
  std::string Tree;
  M.ForEachAttribute([&Tree](TZolmAttribute* A, int Depth) {
    Tree += std::string(static_cast<std::size_t>(Depth), '.') + A->Name() + " ";
  });
  // D without L is a sibling of C; G jumps levels and becomes F's input; a level below 1
  // makes a top attribute.
  EXPECT_EQ(Tree, "A .B ..C ..D .E F .G H ");
}

TEST(KelRead, ScaleOrderAndBadGoodMarks) {
  struct Case {
    std::vector<std::string> Dom;
    std::string ScaleString;
  };
  const Case Cases[] = {
      {{" DOM D+", "Ba", "Bb", "Nc", "Gd", "Ge"}, "+ a(-);b(-);c;d(+);e(+)"},
      {{" DOM", "Na", "Nb"}, "+ a;b"},
      {{" DOM D?", "Na", "Gb"}, "+ a;b(+)"},
      {{" DOM D~", "Ba", "Gb"}, "a;b"},
      // Descending: every marked value keeps its mark, and no mark means neither bad nor good.
      {{" DOM D-", "Ga", "Gb", "Nc", "Bd", "Be"}, "- a(+);b(+);c;d(-);e(-)"},
      {{" DOM D-", "Na", "Nb", "Nc"}, "- a;b;c"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Dom.front());
    std::vector<std::string> Body{" ATT X", "L1"};
    Body.insert(Body.end(), C.Dom.begin(), C.Dom.end());
    TZolmModel M;
    Load(M, Kel(Body));
    ASSERT_NE(M.First()->DiscreteScale(), nullptr);
    EXPECT_EQ(M.First()->DiscreteScale()->ScaleString(), C.ScaleString);
  }
}

TEST(KelRead, RuleForms) {
  // Inputs of 2 and 3 values; the own scale has 4.
  const std::vector<std::string> Att{" ATT Y",  "L1 I1", " DOM D+", "Na", "Nb",  "Nc",     "Nd",
                                     " ATT P",  "L2 I2", " DOM D+", "Na", "Nb",  " ATT Q", "L2 I3",
                                     " DOM D+", "Na",    "Nb",      "Nc", " GRP"};
  struct Case {
    std::vector<std::string> Fnc;
    std::string Rules;
  };
  const Case Cases[] = {
      // Positions run first input fastest: (0,0) (1,0) (0,1) (1,1) (0,2) (1,2).
      {{" FNC DI I1", "r2 R1:3 R4 r0 r1:4 R2:2"}, "1..1- 3..3+ 0..3- 0..2+ -1..-1- 1..1+"},
      // Rules not given keep the open interval.
      {{" FNC DI I1", "R2"}, "1..1+ 0..3- 0..3- 0..3- 0..3- 0..3-"},
  };
  for (const Case& C : Cases) {
    std::vector<std::string> Body = Att;
    Body.insert(Body.end(), C.Fnc.begin(), C.Fnc.end());
    TZolmModel M;
    Load(M, Kel(Body));
    ASSERT_NE(M.First()->Funct(), nullptr);
    EXPECT_EQ(RulesAsNumbers(*M.First()->Funct()), C.Rules);
  }
}

TEST(KelRead, RulesOfThreeInputsTakeTheFileOrder) {
  // Inputs of 2, 3 and 2 values; rule n of the file has Low n. In the order where the first
  // input varies fastest the table must read 0, 1, 2, ... again.
  std::vector<std::string> Body{" ATT Y", "L1 I1", " DOM D+"};
  for (int v = 0; v < 12; ++v) Body.push_back("Nv" + std::to_string(v));
  for (int i = 0; i < 3; ++i) {
    Body.insert(Body.end(), {" ATT X" + std::to_string(i), "L2", " DOM D+", "Na", "Nb"});
    if (i == 1) Body.push_back("Nc");
  }
  Body.insert(Body.end(), {" GRP", " FNC DI I1", "r1 r2 r3 r4 r5 r6 r7 r8 r9 r10 r11 r12"});
  TZolmModel M;
  Load(M, Kel(Body));
  TZolmFunction* F = M.First()->Funct();
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(F->Count(), 12);
  EXPECT_FALSE(F->FirstFastest());
  EXPECT_EQ(F->Rules()[1].Low, 6);  // canonical (0,0,1) is the seventh rule of the file
  F->SortRules(true);
  for (int n = 0; n < 12; ++n) EXPECT_EQ(F->Rules()[static_cast<std::size_t>(n)].Low, n) << n;
}

TEST(KelRead, ConsistencyMarksAndWeights) {
  const std::vector<std::string> Att{" ATT Y",  "L1 I1",   " DOM D+", "Na",  "Nb",     " ATT P",
                                     "L2 I2",   " DOM D+", "Na",      "Nb",  " ATT Q", "L2 I3",
                                     " DOM D+", "Na",      "Nb",      " GRP"};
  struct Case {
    std::string DkbMarks;
    std::string Fnc;
    bool UseConsist;
  };
  const Case Cases[] = {
      {"MC*", "DI I1 MC*", true}, {"MC*", "DI I1 MC-", false},        {"MC-", "DI I1 MC*", false},
      {"MC-", "DI I1 MC+", true}, {"ME- MD-", "DI I1 ME- MD-", true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.DkbMarks + " / " + C.Fnc);
    TextLines Lines{" QEN I1.5", " DKB M", "PP- UDU " + C.DkbMarks};
    Lines.insert(Lines.end(), Att.begin(), Att.end());
    Lines.push_back(" FNC " + C.Fnc);
    TZolmModel M;
    Load(M, Lines);
    ASSERT_NE(M.First()->Funct(), nullptr);
    EXPECT_EQ(M.First()->Funct()->UseConsist(), C.UseConsist);
    EXPECT_FALSE(M.First()->Funct()->UseWeights());
  }

  // Required weights: as many as there are inputs; later ones are ignored.
  std::vector<std::string> Body = Att;
  Body.insert(Body.end(), {" FNC DI I1 W30.5 W69.5 Wbad"});
  TZolmModel M;
  Load(M, Kel(Body));
  const TZolmFunction* F = M.First()->Funct();
  ASSERT_NE(F, nullptr);
  EXPECT_TRUE(F->UseWeights());
  EXPECT_THAT(F->RequiredWeights, ElementsAre(30.5, 69.5));
}

TEST(KelRead, FunctionWithoutUsableAttributeIsDropped) {
  // A function naming a basic attribute, an empty table entry, or no attribute at all.
  for (const std::string_view Fnc : {" FNC DI I2", " FNC DI I5", " FNC DI"}) {
    TZolmModel M;
    Load(M, Kel({" ATT Y", "L1 I1", " DOM D+", "Na", "Nb", " ATT P", "L2 I2", " DOM D+", "Na", "Nb",
                 " ATT Q", "L2 I6", " GRP", std::string(Fnc)}));
    EXPECT_EQ(M.First()->Funct(), nullptr) << Fnc;
  }
}

TEST(KelRead, SecondFunctionOfAnAttributeReplacesTheFirst) {
  TZolmModel M;
  const int Before = ZolmObjects().Count();
  Load(M, Kel({" ATT Y", "L1 I1", " DOM D+", "Na", "Nb", " ATT P", "L2 I2", " DOM D+", "Na", "Nb",
               " GRP", " FNC DI I1", "R1 R1", " FNC DI I1", "R2 R2"}));
  ASSERT_NE(M.First()->Funct(), nullptr);
  EXPECT_EQ(RulesAsNumbers(*M.First()->Funct()), "1..1+ 1..1+");
  // Two attributes, two scales with two values each, one function.
  EXPECT_EQ(ZolmObjects().Count() - Before, 2 + 2 * 3 + 1);
}

// The reader gives each attribute one scale, from the DOM section right after it; a second
// DOM section there ends the attribute list, and nothing of it is kept alive.
TEST(KelRead, SecondScaleSectionLeavesTheFirstScaleAndNoObject) {
  const int Before = ZolmObjects().Count();
  {
    TZolmModel M;
    Load(M, Kel({" ATT Y", "L1 I1", " DOM D+", "Na", "Nb", " DOM D-", "Nx", "Ny", "Nz", " ATT P",
                 "L2 I2", " DOM D+", "Na", "Nb"}));
    ASSERT_NE(M.First(), nullptr);
    EXPECT_EQ(M.First()->Scale()->ScaleString(), "+ a;b");
    EXPECT_EQ(M.First()->InpCount(), 0);
  }
  EXPECT_EQ(ZolmObjects().Count(), Before);
}

TEST(KelRead, Warnings) {
  const std::string Chain =
      "Input file contains chain attributes, which will not be automatically linked by ZOLm.\r";
  const std::string Groups =
      "Input file contains more than one group of functions. ZOLm will use only the first "
      "one.\r";
  const std::string Distributions =
      "Input file includes distributions, which are anly partially supported by ZOLm. Some "
      "data may be lost.\r";
  const std::vector<std::string> Att{" ATT Y", "L1 I1",   " DOM D+", "Na", "Nb", "Nc",
                                     " ATT P", "L2 I2 C", " DOM D+", "Na", "Nb", "Nc",
                                     " ATT Q", "L2 I3 C", " DOM D+", "Na", "Nb"};
  std::vector<std::string> Body = Att;
  Body.insert(Body.end(),
              {" GRP", " FNC DI I1", "R1 R1 R1 R1 R1 R1", " GRP", " FNC DI I1", "R3 R3 R3 R3 R3 R3",
               " GRP", " FNC DI I1", " OPT o1", " VAL G1 I2", "V1 V3", " VAL G1 I1", "V1 V3",
               " OPT o2", " VAL G1 I3", "V1 V2=0.5", " VAL G1 I2", "V2"});
  TZolmModel M;
  EXPECT_EQ(Load(M, Kel(Body)), Chain + Groups + Distributions);
  // Only the first group is read; chain attributes are read as ordinary ones.
  EXPECT_EQ(RulesAsNumbers(*M.First()->Funct()), "0..0+ 0..0+ 0..0+ 0..0+ 0..0+ 0..0+");
  TZolmAttribute* P = M.First()->GetInputs(0);
  TZolmAttribute* Q = M.First()->GetInputs(1);
  // A set of values of a basic attribute becomes any value; an aggregate one keeps its set.
  EXPECT_EQ(P->GetOptVal(0), "*");
  EXPECT_EQ(M.First()->GetOptVal(0), "02");
  EXPECT_EQ(Q->GetOptVal(1), "*");
  EXPECT_EQ(P->GetOptVal(1), "1");
}

TEST(KelRead, OptionValueSections) {
  struct Case {
    std::string Val;
    std::string Value;
  };
  const Case Cases[] = {
      {" VAL G1 I1|V2", "1"}, {" VAL G2 I1|V2", ""},    // other groups are ignored
      {" VAL I1|V2", ""},                               // no group
      {" VAL G1 I1", ""},                               // no value
      {" VAL * G1 I1", "*"},  {" VAL G1 I1|V13", "<"},  // value index 12 as its value character
      {" VAL G1 I2|V1", ""},                            // the number of no attribute
      {" VAL G1 I0|V1", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Val);
    std::vector<std::string> Body{" ATT Y", "L1 I1", " DOM D+"};
    for (int v = 0; v < 13; ++v) Body.push_back("Nv" + std::to_string(v));
    Body.push_back(" ATT X");
    Body.push_back("L1 I3");
    Body.push_back(" OPT o");
    const std::string Val = C.Val;
    Body.push_back(Val.substr(0, Val.find('|')));
    if (Val.find('|') != std::string::npos) Body.push_back(Val.substr(Val.find('|') + 1));
    TZolmModel M;
    Load(M, Kel(Body));
    EXPECT_EQ(M.First()->GetOptVal(0), C.Value);
  }
}

TEST(KelRead, Failures) {
  const std::vector<std::string> Att{" ATT Y", "L1 I1", " DOM D+", "Na", "Nb",
                                     " ATT P", "L2 I2", " DOM D+", "Na", "Nb"};
  struct Case {
    std::vector<std::string> Tail;
    std::string Message;
  };
  const Case Cases[] = {
      {{" GRP", " FNC DI I3"}, "List index out of bounds (3)"},
      {{" GRP", " FNC DI I-1"}, "List index out of bounds (-1)"},
      {{" GRP", " FNC DI I1", "R1 R1 R1"}, "List index out of bounds (2)"},
      {{" GRP", " FNC DI I1", "R1:x"}, "'x' is not a valid integer value"},
      {{" GRP", " FNC DI I1", "R-2147483648"}, "Range check error"},
      {{" GRP", " FNC DI I1", "R"}, "'' is not a valid integer value"},
      {{" GRP", " FNC DI", "R1"}, "List index out of bounds (0)"},  // a rule before any I
      {{" GRP", " FNC DI I1 W1,5"}, "'1,5' is not a valid floating point value"},
      {{" OPT o", " VAL G1 I7", "V1"}, "List index out of bounds (7)"},
      {{" OPT o", " VAL G1 I1", "V0"}, "Range check error"},
      {{" OPT o", " VAL G1 I1", "V257"}, "Range check error"},
      {{" OPT o", " VAL Gx I1"}, "'x' is not a valid integer value"},
      {{" ATT Z", "L1 I-4"}, "List index out of bounds (-4)"},
      {{" ATT Z", "Lone"}, "'one' is not a valid integer value"},
      // Large attribute numbers cost no table of that size; the table ends after the largest.
      {{" ATT Z", "L1 I2000000000", " GRP", " FNC DI I1999999999", " OPT o", " VAL G1 I2000000001",
        "V1"},
       "List index out of bounds (2000000001)"},
      {{" GRP", " FNC DI I1", " OOPS"},
       "Error reading KEL around line 15: Unrecognized section \"OOPS\""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Message);
    std::vector<std::string> Body = Att;
    Body.insert(Body.end(), C.Tail.begin(), C.Tail.end());
    TZolmModel M;
    try {
      Load(M, Kel(Body));
      ADD_FAILURE() << "no exception";
    } catch (const Exception& E) {
      EXPECT_EQ(E.what(), C.Message);
    }
  }
}

TEST(KelRead, FirstSectionOutOfPlaceEndsReadingSilently) {
  TZolmModel M;
  // "AT" is accepted as a section of its own name and ends the reading; the unknown section
  // after it is never reached.
  EXPECT_EQ(Load(M, Kel({" ATT A", "L1", " AT  B", "L1", " XYZ"})), "");
  EXPECT_EQ(M.Root()->InpCount(), 1);
  TZolmModel M2;
  Load(M2, Kel({" OPT o", " ATT A", "L1"}));
  EXPECT_EQ(M2.Root()->InpCount(), 0);
  EXPECT_EQ(M2.OptionCount(), 1);
}

// ---- Writing ----

// A small model: a two-input aggregate over an ascending and a descending scale.
class KelModel : public ::testing::Test {
 protected:
  void SetUp() override {
    M.SetName("Cars");
    M.SetDescription("Which car");
    Car = AddAtt(M.Root(), "CAR", {"bad", "ok", "good"});
    Car->SetDescription("Overall");
    Car->DiscreteScale()->SetBad(0);
    Car->DiscreteScale()->SetGood(2);
    Car->DiscreteScale()->SetDescriptions(1, "acceptable");
    Price = AddAtt(Car, "PRICE", {"high", "low"}, ordDescending);
    Price->DiscreteScale()->SetBad(1);
    Tech = AddAtt(Car, "TECH", {"poor", "fine"}, ordNone);
    F = AddFunction(Car);
    // Canonical order: (high,poor) (high,fine) (low,poor) (low,fine).
    F->SetRule(0, {0, 0, true});
    F->SetRule(1, {0, 1, false});
    F->SetRule(2, {1, 1, true});
    F->SetRule(3, {2, 2, true});
    M.AddOption("Car A");
    M.AddOption("Car B");
    Car->SetOptVal(0, "2");
    Price->SetOptVal(0, "1");
    Tech->SetOptVal(0, "*");
    Car->SetOptVal(1, "12");
  }

  TZolmModel M;
  TZolmAttribute* Car = nullptr;
  TZolmAttribute* Price = nullptr;
  TZolmAttribute* Tech = nullptr;
  TZolmFunction* F = nullptr;
};

TEST_F(KelModel, WritesEverySection) {
  TextLines Lines;
  SaveToKelStrings(M, Lines);
  EXPECT_THAT(Lines, ElementsAreArray({
                         " QEN I1.5",
                         " DKB Cars",
                         "DWhich car",
                         "T1 t2 A3 a1 b2 v3 G1 O2 o4",
                         "PP- UDU MC* ME* MD*",
                         "=4000",
                         " ATT CAR",
                         "DOverall",
                         "L1 I1",
                         " DOM D+",
                         "Bbad",
                         "Nok",
                         "Dacceptable",
                         "Ggood",
                         " ATT PRICE",
                         "L2 I2",
                         " DOM D-",
                         "Ghigh",  // a two-value scale starts with the default categories
                         "Blow",
                         " ATT TECH",
                         "L2 I3",
                         " DOM D~",
                         "Npoor",
                         "Nfine",
                         " GRP",
                         " FNC DI I1",
                         "S4 d0.875000 MC* ME* MD*",
                         // First input fastest: (high,poor) (low,poor) (high,fine) (low,fine).
                         "R1 R2 r1:2 R3",
                         " OPT Car A",
                         " VAL * G1 I0",
                         " VAL E G1 I1",
                         "V3",
                         " VAL G1 I2",
                         "V2",
                         " VAL * G1 I3",
                         " OPT Car B",
                         " VAL * G1 I0",
                         " VAL E G1 I1",
                         "V2 V3",
                         " VAL * G1 I2",
                         " VAL * G1 I3",
                     }));
  EXPECT_FALSE(F->FirstFastest());
}

TEST_F(KelModel, WriterDetails) {
  // Without a name or description the model's first attribute names it; without the
  // evaluation flag no "E"; UseConsist off is carried; rules wrap after 12.
  M.SetName("");
  M.SetDescription("");
  M.SetEvaluate(false);
  F->SetUseConsist(false);
  auto* Big = AddAtt(M.Root(), "BIG", {"a", "b"});
  AddAtt(Big, "I1", {"a", "b", "c", "d", "e"});
  AddAtt(Big, "I2", {"a", "b", "c"});
  AddFunction(Big);
  TextLines Lines;
  SaveToKelStrings(M, Lines);
  EXPECT_EQ(Lines[1], " DKB CAR");
  EXPECT_EQ(Lines[2], "DCAR");
  EXPECT_EQ(Lines[3], "T2 t2 A6 a2 b4 v5 G1 O2 o7");
  const auto Fnc = std::find(Lines.begin(), Lines.end(), " FNC DI I4");
  ASSERT_NE(Fnc, Lines.end());
  EXPECT_EQ(Fnc[1], "S15 d0.000000 MC* ME* MD*");
  EXPECT_EQ(Fnc[2], "r1:2 r1:2 r1:2 r1:2 r1:2 r1:2 r1:2 r1:2 r1:2 r1:2 r1:2 r1:2");
  EXPECT_EQ(Fnc[3], "r1:2 r1:2 r1:2");
  EXPECT_EQ(Fnc[4], " OPT Car A");
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), "S4 d0.875000 MC- ME* MD*"), Lines.end());
  EXPECT_NE(std::find(Lines.begin(), Lines.end(), " VAL G1 I1"), Lines.end());
}

TEST_F(KelModel, RoundTripKeepsWhatTheFormatCarries) {
  // Values above 9 travel too.
  auto* Wide =
      AddAtt(M.Root(), "WIDE",
             {"v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12"});
  AddAtt(Wide, "IN", {"x", "y"});
  auto* G = AddFunction(Wide);
  G->SetRule(0, {10, 12, true});
  G->SetRule(1, {3, 3, false});
  Wide->SetOptVal(0, "<:");
  Wide->GetInputs(0)->SetOptVal(1, "1");
  Price->DiscreteScale()->SetBad(0);  // both values bad on the descending scale
  Price->SetDescription("cost");
  F->SetUseConsist(false);
  // The format has one form for an undefined value and any value: both read back as "*".
  for (TZolmAttribute* A : {Price, Tech, Wide, Wide->GetInputs(0)}) {
    for (int o = 0; o < 2; ++o) {
      if (A->GetOptVal(o).empty()) A->SetOptVal(o, "*");
    }
  }

  TextLines Lines;
  SaveToKelStrings(M, Lines);
  TZolmModel Back;
  EXPECT_EQ(Load(Back, Lines), "");
  EXPECT_EQ(test::SavedText(Back), test::SavedText(M));
  EXPECT_EQ(Back.GetSelected(0), true);
  TextLines Again;
  SaveToKelStrings(Back, Again);
  EXPECT_EQ(Again, Lines);
}

TEST_F(KelModel, LineBreaksInTextsKeepTheFileReadable) {
  M.SetDescription("line one\r\nline two");
  Car->SetDescription("a\nI9 b");
  Price->DiscreteScale()->SetDescriptions(0, "x\r y");
  TextLines Lines;
  SaveToKelStrings(M, Lines);
  for (const std::string& L : Lines) EXPECT_EQ(L.find_first_of("\r\n"), std::string::npos) << L;
  TZolmModel Back;
  Load(Back, Lines);
  EXPECT_EQ(Back.Description(), "line one line two");
  EXPECT_EQ(Back.First()->Description(), "a I9 b");
  EXPECT_EQ(Back.First()->GetInputs(0)->DiscreteScale()->GetDescriptions(0), "x  y");
}

TEST_F(KelModel, FilesUseCrLfAndReadBack) {
  test::TTempDir Dir;
  const std::string Path = Dir.File("m.kel");
  SaveToKELFile(M, Path);
  std::ifstream In(Path, std::ios::binary);
  const std::string Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  EXPECT_EQ(Bytes.substr(0, 21), " QEN I1.5\r\n DKB Cars\r");
  EXPECT_EQ(Bytes.substr(Bytes.size() - 14), " VAL * G1 I3\r\n");

  TZolmModel Back;
  std::string Warn = "stale";
  LoadFromKelFile(Back, Path, Warn);
  EXPECT_EQ(Warn, "");
  TextLines Written;
  TextLines Again;
  SaveToKelStrings(M, Written);
  SaveToKelStrings(Back, Again);
  EXPECT_EQ(Again, Written);

  const std::string Missing = Dir.File("missing.kel");
  try {
    LoadFromKelFile(Back, Missing, Warn);
    ADD_FAILURE() << "no exception";
  } catch (const EFileError& E) {
    EXPECT_THAT(E.what(), HasSubstr("Cannot open file \"" + Missing + "\". "));
  }
  EXPECT_THROW(SaveToKELFile(M, Dir.File("no/dir/m.kel")), EFileError);
}

// The bytes of a UTF-16 text, low byte first or high byte first, after its byte-order mark.
std::string Utf16Bytes(std::u16string_view Text, bool LittleEndian) {
  std::string Out = LittleEndian ? "\xFF\xFE" : "\xFE\xFF";
  for (const char16_t C : Text) {
    const char Lo = static_cast<char>(C & 0xFF);
    const char Hi = static_cast<char>(C >> 8);
    Out += LittleEndian ? Lo : Hi;
    Out += LittleEndian ? Hi : Lo;
  }
  return Out;
}

TEST(KelFile, ReadsByByteOrderMarkElseUtf8ElseWindows1252) {
  const std::u16string Text = u" QEN I1.5\r\n DKB Gr\u00f6\u00dfe \u20ac\r\n ATT x\r\nL1 I1\r\n";
  struct Case {
    const char* What;
    std::string Bytes;
  };
  const Case Cases[] = {
      {"UTF-8",
       " QEN I1.5\r\n DKB Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x82\xAC\r\n ATT x\r\nL1 I1\r\n"},
      {"UTF-8 with mark",
       "\xEF\xBB\xBF QEN I1.5\n DKB Gr\xC3\xB6\xC3\x9F"
       "e \xE2\x82\xAC\n ATT x\nL1 I1"},
      {"Windows-1252",
       " QEN I1.5\r\n DKB Gr\xF6\xDF"
       "e \x80\r ATT x\rL1 I1\r"},
      {"UTF-16LE", Utf16Bytes(Text, true)},
      {"UTF-16BE", Utf16Bytes(Text, false)},
  };
  test::TTempDir Dir;
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    const std::string Path = Dir.File("in.kel");
    std::ofstream(Path, std::ios::binary) << C.Bytes;
    TZolmModel M;
    std::string Warn;
    LoadFromKelFile(M, Path, Warn);
    EXPECT_EQ(M.Name(), "Gr\u00f6\u00dfe \u20ac");
    ASSERT_EQ(M.Root()->InpCount(), 1);
    EXPECT_EQ(M.First()->Name(), "x");
  }
}

TEST(KelFile, WritesUtf8WithoutMark) {
  TZolmModel M;
  M.SetName("Gr\u00f6\u00dfe \u20ac");
  AddAtt(M.Root(), "\u00e9tat", {"bas", "\u00e9lev\u00e9"});
  test::TTempDir Dir;
  const std::string Path = Dir.File("out.kel");
  SaveToKELFile(M, Path);
  std::ifstream In(Path, std::ios::binary);
  const std::string Bytes{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
  const std::string Head =
      " QEN I1.5\r\n DKB Gr\xC3\xB6\xC3\x9F"
      "e \xE2\x82\xAC\r\n";
  EXPECT_EQ(Bytes.substr(0, Head.size()), Head);
  EXPECT_THAT(Bytes, HasSubstr("\r\n ATT \xC3\xA9tat\r\n"));
  EXPECT_THAT(Bytes, HasSubstr("\r\nG\xC3\xA9lev\xC3\xA9\r\n"));
}

TEST(KelSize, ASmallFileWithALargeTable) {
  // Twenty two-value inputs: a table of 2^20 rules from a few lines. The rules given are put
  // in place without reordering the table, and the writer walks it the same way.
  std::vector<std::string> Body{" ATT Y", "L1 I1", " DOM D+", "Na", "Nb", "Nc"};
  for (int i = 0; i < 20; ++i) Body.insert(Body.end(), {" ATT X", "L2", " DOM D+", "Na", "Nb"});
  Body.insert(Body.end(), {" GRP", " FNC DI I1", "r1 r1 r1 r1 r1 r1 r1 r1 r1 r1 r1 r1", "R3"});
  TZolmModel M;
  Load(M, Kel(Body));
  const TZolmFunction* F = M.First()->Funct();
  ASSERT_NE(F, nullptr);
  ASSERT_EQ(F->Count(), 1 << 20);
  EXPECT_FALSE(F->FirstFastest());
  // Rule 12 of the file has the third and fourth inputs at value 1.
  EXPECT_EQ(RulesAsNumbers(*F).substr(0, 6), "0..0- ");
  EXPECT_EQ(F->Rules()[(1 << 17) + (1 << 16)].Low, 2);
  EXPECT_TRUE(F->Rules()[(1 << 17) + (1 << 16)].Entered);
  EXPECT_EQ(F->Rules()[1 << 19].Low, 0);  // rule 1 of the file: the first input at value 1

  TextLines Lines;
  SaveToKelStrings(M, Lines);
  const auto Fnc = std::find(Lines.begin(), Lines.end(), " FNC DI I1");
  ASSERT_NE(Fnc, Lines.end());
  EXPECT_EQ(Fnc[1], "S1048576 d0.000012 MC* ME* MD*");  // 13 rules of 2^20 determined
  EXPECT_EQ(Fnc[2], "r1 r1 r1 r1 r1 r1 r1 r1 r1 r1 r1 r1");
  EXPECT_EQ(Fnc[3], "R3 r1:3 r1:3 r1:3 r1:3 r1:3 r1:3 r1:3 r1:3 r1:3 r1:3 r1:3");
  EXPECT_EQ(Lines.end() - Fnc, 2 + ((1 << 20) + 11) / 12);
}

TEST(KelDepth, ReadsAndWritesATreeOfDepth100000) {
  constexpr int kDepth = 100000;
  TextLines Lines{" QEN I1.5", " DKB Deep"};
  for (int i = 1; i <= kDepth; ++i) {
    Lines.push_back(" ATT A" + std::to_string(i));
    Lines.push_back("L" + std::to_string(i) + " I" + std::to_string(i));
  }
  TZolmModel M;
  Load(M, Lines);
  TZolmModelStatistics Stat;
  M.Statistics(Stat);
  EXPECT_EQ(Stat.Attributes, kDepth);
  EXPECT_EQ(Stat.Depth, kDepth - 1);
  TextLines Out;
  SaveToKelStrings(M, Out);
  ASSERT_GE(Out.size(), 2u);
  EXPECT_EQ(Out[Out.size() - 2], "L100000 I100000");
}

}  // namespace
}  // namespace zolm
