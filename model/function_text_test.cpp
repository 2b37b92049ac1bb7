#include "model/function_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "foundation/lists.h"
#include "model/attribute.h"
#include "model/scale.h"
#include "model/test_support.h"
#include "tests/temp_dir.h"

namespace zolm {
namespace {

class FunctionTextTest : public test::ZolmLeakCheck {};

// A scale as a raw pointer, for a TFixture to take over.
TZolmDiscreteScale* NewRawScale(const std::vector<std::string>& Names) {
  auto* S = new TZolmDiscreteScale();
  for (const auto& N : Names) S->AddValue(N);
  return S;
}

TZolmDiscreteScale* NewRawScale(int Count, const std::string& Prefix = "v") {
  std::vector<std::string> Names;
  for (int i = 0; i < Count; ++i) Names.push_back(Prefix + std::to_string(i));
  return NewRawScale(Names);
}

// Scale is a new object that the fixture takes over (a braced list cannot hold owners).
struct TInput {
  std::string Name;
  TZolmScale* Scale;
};

// An attribute "Y" with an own scale and the given inputs, and its function (owned by the
// attribute).
struct TFixture {
  std::unique_ptr<TZolmAttribute> Att;
  TZolmFunction* F = nullptr;

  TFixture(TZolmScale* Own, const std::vector<TInput>& Inputs) {
    Att = std::make_unique<TZolmAttribute>("Y", "");
    Att->SetScale(std::unique_ptr<TZolmScale>(Own));
    for (const TInput& In : Inputs) {
      auto* I = new TZolmAttribute(In.Name, "");
      I->SetScale(std::unique_ptr<TZolmScale>(In.Scale));
      Att->AddAttribute(I);
    }
    F = new TZolmFunction();
    Att->SetFunct(std::unique_ptr<TZolmFunction>(F));
    F->SetAttribute(Att.get());
  }
};

// Inputs of 2 and 2 values, own scale of 3 values.
TFixture Small() {
  return TFixture(NewRawScale(3), {{"a", NewRawScale(2)}, {"b", NewRawScale(2)}});
}

// A (a0, a1) and B (b0, b1, b2) into Y (y0 .. y3).
TFixture Named() {
  return TFixture(NewRawScale(4, "y"), {{"A", NewRawScale(2, "a")}, {"B", NewRawScale(3, "b")}});
}

void SetRule(TZolmFunction& F, int Rule, int Low, int High, bool Entered) {
  F.SetRuleValLow(Rule, Low);
  F.SetRuleValHigh(Rule, High);
  F.SetRuleEntered(Rule, Entered);
}

// Every interval form the text files know: whole scale, single value, from the bottom, to the
// top, and in between; entered and not.
void FillNamed(TZolmFunction& F) {
  SetRule(F, 0, 0, 3, true);
  SetRule(F, 1, 2, 2, false);
  SetRule(F, 2, 0, 2, true);
  SetRule(F, 3, 1, 3, false);
  SetRule(F, 4, 1, 2, true);
  SetRule(F, 5, 0, 3, false);
}

TZolmSettings MakeSettings(TOptDataType Type, bool All, TFncFormatType Format) {
  TZolmSettings S;
  S.SetFncDataType(Type);
  S.SetFncDataAll(All);
  S.SetFncFormatType(Format);
  return S;
}

TEST(RuleDigitTest, DigitsAndTheirValues) {
  // The digit of v is the character at position v + 1 of "1..9A..Za..z" (61 digits).
  const std::vector<std::pair<int, char>> Cases = {{0, '1'},  {8, '9'},  {9, 'A'},
                                                   {34, 'Z'}, {35, 'a'}, {60, 'z'}};
  for (const auto& [V, C] : Cases) {
    EXPECT_EQ(RuleDigit(V), C) << V;
    EXPECT_EQ(RuleDigitValue(static_cast<unsigned char>(C)), V) << C;
  }
  for (int V = 0; V <= 60; ++V) EXPECT_EQ(RuleDigitValue(RuleDigit(V)), V);
  EXPECT_THROW(RuleDigit(61), ERangeError);
  EXPECT_THROW(RuleDigit(-1), ERangeError);
  for (char32_t C : {U'0', U'-', U'*', U'=', U':', U' ', U'{', U'\u00e9'}) {
    EXPECT_EQ(RuleDigitValue(C), -1) << static_cast<int>(C);
  }
}

TEST_F(FunctionTextTest, RuleStringListsEnteredAndDeterminedRules) {
  TFixture X = Small();
  EXPECT_EQ(GetAsRuleString(*X.F), "") << "all rules open";
  SetRule(*X.F, 0, 0, 0, true);
  SetRule(*X.F, 1, 0, 1, false);
  SetRule(*X.F, 3, 0, 2, true);
  EXPECT_EQ(GetAsRuleString(*X.F), "11=1 12:1-2 22=*");
  // Bounds beyond the scale still count as the whole scale.
  SetRule(*X.F, 2, -1, 5, false);
  EXPECT_EQ(AsRuleString(*X.F), "11=1 12:1-2 22=*");

  TZolmFunction Loose;
  EXPECT_EQ(GetAsRuleString(Loose), "") << "no attribute";
}

TEST_F(FunctionTextTest, RuleStringFailsWithoutRuleDigit) {
  {
    // A bound above 60 on an own scale of 70 values.
    TFixture X(NewRawScale(70), {{"a", NewRawScale(2)}});
    SetRule(*X.F, 1, 61, 61, true);
    EXPECT_THROW(GetAsRuleString(*X.F), ERangeError);
    SetRule(*X.F, 1, 60, 69, false);
    EXPECT_THROW(GetAsRuleString(*X.F), ERangeError) << "the top, 69, has no digit";
    SetRule(*X.F, 1, 0, 69, true);
    EXPECT_EQ(GetAsRuleString(*X.F), "2=*");
    SetRule(*X.F, 1, 60, 60, false);
    EXPECT_EQ(GetAsRuleString(*X.F), "2:z");
  }
  {
    // An input of 62 values: its last rule has an argument without rule digit.
    TFixture X(NewRawScale(2), {{"a", NewRawScale(62)}});
    EXPECT_THROW(GetAsRuleString(*X.F), ERangeError);
  }
}

TEST_F(FunctionTextTest, SetAsRuleStringCases) {
  struct Case {
    std::string Input;
    int NotApplied;
    std::string After;  // AsRuleString afterwards
  };
  const std::vector<Case> Cases = {
      {"", 0, ""},
      {"11:2", 0, "11:2"},
      {"11=2", 0, "11=2"},
      {"11=2:3", 1, ""},  // split at the ":", so the arguments are "11=2"
      {"11=1 11=2", 1, "11=1"},
      {"  11=1\t\r\n22:2-3  ", 0, "11=1 22:2-3"},
      {"12=2 21=3 22:1-2", 0, "12=2 21=3 22:1-2"},
      {"11=*", 1, ""},
      {"13=1", 1, ""},   // the second input has no value 2
      {"111=1", 1, ""},  // too many arguments
      {"1=1", 1, ""},
      {"11=3-1", 1, ""},  // High below Low
      {"11=1-", 1, ""},
      {"11=-", 1, ""},
      {"11=1-2-3", 1, ""},
      {"11", 1, ""},
      {"1\xc3\xa9=1", 1, ""},
      {"11=4", 0, "11=4"},         // not checked against the own scale
      {"11:1-3 11=2", 0, "11=2"},  // 0..top not entered is still cleared
      {"x 11=2 y 22=1", 2, "11=2 22=1"},
  };
  for (const Case& C : Cases) {
    TFixture X = Small();
    SetRule(*X.F, 2, 1, 1, true);  // any earlier value is cleared
    EXPECT_EQ(SetAsRuleString(*X.F, C.Input), C.NotApplied) << C.Input;
    EXPECT_EQ(GetAsRuleString(*X.F), C.After) << C.Input;
  }
  {
    TFixture X = Small();
    ASSERT_EQ(SetAsRuleString(*X.F, "21:2 22=1-3"), 0);
    EXPECT_EQ(X.F->GetRule(2), (TRuleValue{1, 1, false}));
    EXPECT_EQ(X.F->GetRule(3), (TRuleValue{0, 2, true}));
    EXPECT_EQ(X.F->GetRule(0), (TRuleValue{0, 2, false}));
    EXPECT_TRUE(X.F->RecalcWeights());
  }
  TZolmFunction Loose;
  EXPECT_EQ(SetAsRuleString(Loose, "11=1"), -1);
}

TEST_F(FunctionTextTest, RuleStringRoundTrip) {
  // Entered rules with the whole scale are written "=*" and not read back; everything else
  // survives.
  TFixture X = Named();
  FillNamed(*X.F);
  const std::string Text = GetAsRuleString(*X.F);
  EXPECT_EQ(Text, "11=* 12:3 13=1-3 21:2-4 22=2-3");
  TFixture Y = Named();
  EXPECT_EQ(SetAsRuleString(*Y.F, Text), 1);
  std::vector<TRuleValue> Expected = X.F->Rules();
  Expected[0].Entered = false;
  EXPECT_EQ(Y.F->Rules(), Expected);
}

TEST_F(FunctionTextTest, SavedLinesPerSettings) {
  struct Case {
    TOptDataType Type;
    bool All;
    TFncFormatType Format;
    TextLines Rules;  // the lines after the header
  };
  const std::vector<Case> Cases = {
      {odtText,
       true,
       fftSgn,
       {"1\ta0\tb0\t*\t+", "2\ta0\tb1\ty2\t-", "3\ta0\tb2\t<=y2\t+", "4\ta1\tb0\t>=y1\t-",
        "5\ta1\tb1\ty1:y2\t+", "6\ta1\tb2\t*\t-"}},
      {odtOne, false, fftCol, {"1\t1\t1\t1:4", "3\t1\t3\t1:3", "5\t2\t2\t2:3"}},
      {odtZero,
       true,
       fftTab,
       {"1\t0\t0\t0\t3\t+", "2\t0\t1\t2\t2\t-", "3\t0\t2\t0\t2\t+", "4\t1\t0\t1\t3\t-",
        "5\t1\t1\t1\t2\t+", "6\t1\t2\t0\t3\t-"}},
      {odtZero, false, fftSgn, {"1\t0\t0\t*", "3\t0\t2\t<=2", "5\t1\t1\t1:2"}},
      {odtText, false, fftTab, {"1\ta0\tb0\ty0\ty3", "3\ta0\tb2\ty0\ty2", "5\ta1\tb1\ty1\ty2"}},
  };
  TFixture X = Named();
  FillNamed(*X.F);
  for (const Case& C : Cases) {
    TextLines Lines = {"old content"};
    SaveFunctionToTextLines(*X.F, Lines, MakeSettings(C.Type, C.All, C.Format));
    TextLines Expected = {"\tA\tB\tY"};
    Expected.insert(Expected.end(), C.Rules.begin(), C.Rules.end());
    EXPECT_EQ(Lines, Expected) << C.Type << " " << C.All << " " << C.Format;
  }
}

TEST_F(FunctionTextTest, SavingWithoutAttributeOrWithAValueWithoutName) {
  TextLines Lines = {"keep"};
  TZolmFunction Loose;
  SaveFunctionToTextLines(Loose, Lines, TZolmSettings());
  EXPECT_EQ(Lines, TextLines{"keep"});

  TFixture X = Named();
  SetRule(*X.F, 1, 2, 7, true);  // a stored value beyond the scale
  const TZolmSettings Text = MakeSettings(odtText, true, fftCol);
  EXPECT_THROW(SaveFunctionToTextLines(*X.F, Lines, Text), EListError);
  EXPECT_EQ(Lines, TextLines{"keep"}) << "a failed save leaves the list as it was";
  SaveFunctionToTextLines(*X.F, Lines, MakeSettings(odtOne, true, fftCol));
  EXPECT_EQ(Lines[2], "2\t1\t2\t3:8\t+");
}

TEST_F(FunctionTextTest, EverySettingReadsBackWhatItWrote) {
  for (TOptDataType Type : {odtZero, odtOne, odtText}) {
    for (bool All : {false, true}) {
      for (TFncFormatType Format : {fftTab, fftCol, fftSgn}) {
        const TZolmSettings S = MakeSettings(Type, All, Format);
        TFixture X = Named();
        FillNamed(*X.F);
        TextLines Lines;
        SaveFunctionToTextLines(*X.F, Lines, S);
        TFixture Y = Named();
        int Loaded = -1;
        int Changed = -1;
        LoadFunctionFromTextLines(*Y.F, Lines, S, Loaded, Changed);
        const std::string Where =
            std::to_string(Type) + " " + std::to_string(All) + " " + std::to_string(Format);
        // Without all rules only the entered ones are written, and they read as entered.
        std::vector<TRuleValue> Expected = X.F->Rules();
        if (!All) {
          for (TRuleValue& R : Expected) {
            if (!R.Entered) R = TRuleValue{0, 3, false};
          }
        }
        EXPECT_EQ(Y.F->Rules(), Expected) << Where;
        EXPECT_EQ(Loaded, All ? 6 : 3) << Where;
        // Rules 0 and 5 hold the whole scale; rule 5 is not entered, as a fresh rule.
        EXPECT_EQ(Changed, All ? 5 : 3) << Where;
      }
    }
  }
}

TEST_F(FunctionTextTest, LoadLinesCases) {
  struct Case {
    TOptDataType Type;
    TFncFormatType Format;
    TextLines Lines;
    int Loaded;
    std::string After;  // AsRuleString afterwards
  };
  const std::vector<Case> Cases = {
      {odtOne, fftCol, {"\tA\tB\tY"}, 0, ""},
      {odtOne, fftCol, {"5\t2\t2\t2:3\t-"}, 1, "22:2-3"},
      {odtOne, fftCol, {"5\t3"}, 1, "22=3"},     // no arguments: not compared
      {odtOne, fftCol, {"5\t1\t2\t3"}, 0, ""},   // arguments of another rule
      {odtOne, fftCol, {"5\t2\t3"}, 1, "22=3"},  // one argument field: not compared
      {odtOne, fftCol, {"3\t+"}, 0, ""},         // no value field
      {odtOne, fftCol, {"3"}, 0, ""},
      {odtOne, fftCol, {"5\t2\t"}, 1, "22=2"},  // a trailing tab makes no field
      {odtOne, fftCol, {" 5 \t2"}, 1, "22=2"},
      {odtOne, fftCol, {"0\t2", "7\t2", "x\t2", "\t2", "2.0\t2", "+\t2"}, 0, ""},
      {odtOne, fftCol, {"5\t3:2", "5\t5", "5\t0", "5\t1:x"}, 0, ""},
      {odtOne, fftCol, {"5\t2\t2\t2:3\t - \r"}, 1, "22:2-3"},
      {odtOne, fftCol, {"5\t*\t-", "6\t*"}, 2, "23=*"},
      {odtText,
       fftSgn,
       {"1\t>=y1", "2\t<=y2\t-", "3\ty1:y2", "4\ty3"},
       4,
       "11=2-4 12:1-3 13=2-3 21=4"},
      {odtText, fftSgn, {"1\ty9", "2\t>=y9", "3\ty2:", "4\t y1"}, 0, ""},
      {odtText, fftCol, {"5\ta1\tb1\ty2"}, 1, "22=3"},
      {odtText, fftCol, {"5\ta1\tb0\ty2", "5\ta1\tb1 \ty2"}, 0, ""},
      {odtText, fftCol, {"5\t1\t1\t2"}, 1, "22=3"},  // numbers where no name matches
      {odtZero, fftTab, {"2\t0\t1\t1\t3"}, 1, "12=2-4"},
      {odtZero, fftTab, {"2\t1\t3", "2\t1\t+", "2\t1:3"}, 1, "12=2-4"},
      {odtZero, fftTab, {"2\t3\t1", "2\t0\t4"}, 0, ""},
  };
  for (const Case& C : Cases) {
    TFixture X = Named();
    int Loaded = -1;
    int Changed = -1;
    LoadFunctionFromTextLines(*X.F, C.Lines, MakeSettings(C.Type, true, C.Format), Loaded, Changed);
    const std::string Where = C.Lines.empty() ? std::string() : C.Lines[0];
    EXPECT_EQ(Loaded, C.Loaded) << Where;
    EXPECT_EQ(GetAsRuleString(*X.F), C.After) << Where;
    EXPECT_EQ(X.F->RecalcWeights(), C.Loaded > 0) << Where;
  }
}

TEST_F(FunctionTextTest, LoadCountsChangedRules) {
  TFixture X = Named();
  SetRule(*X.F, 1, 2, 2, true);
  const TZolmSettings S = MakeSettings(odtZero, true, fftCol);
  int Loaded = 0;
  int Changed = 0;
  // Same value; other flag; same line twice (changes once); other value.
  LoadFunctionFromTextLines(*X.F, {"2\t2\t+", "3\t0:3\t+", "4\t1", "4\t1", "5\t0:3\t-"}, S, Loaded,
                            Changed);
  EXPECT_EQ(Loaded, 5);
  EXPECT_EQ(Changed, 2);

  TZolmFunction Loose;
  LoadFunctionFromTextLines(Loose, {"1\t1"}, S, Loaded, Changed);
  EXPECT_EQ(Loaded, 0);
  EXPECT_EQ(Changed, 0);
  LoadFunctionFromTextLines(*X.F, {}, S, Loaded, Changed);
  EXPECT_EQ(Loaded, 0);
}

TEST_F(FunctionTextTest, ValueTextsReadByNameOrNumber) {
  // Names that look like numbers: which reading wins depends on the form.
  struct Case {
    TOptDataType Type;
    std::string Text;
    int Value;  // -1: denotes no value
  };
  const std::vector<Case> Cases = {
      {odtOne, "0", 1},  // 0 - 1 is negative: looked up as a name
      {odtOne, "2", 1},  // the number comes first
      {odtOne, "3", 2},    {odtOne, "x", 2},   {odtOne, "4", -1}, {odtZero, "0", 0},
      {odtZero, "-1", -1}, {odtZero, "x", 2},  {odtText, "2", 0},  // the name comes first
      {odtText, "1", 1},                                           // no such name: read as a number
      {odtText, "0", 1},   {odtText, "X", -1},                     // names are case-sensitive
      {odtText, "", -1},
  };
  for (const Case& C : Cases) {
    TFixture X(NewRawScale({"2", "0", "x"}), {{"a", NewRawScale(2)}});
    int Loaded = 0;
    int Changed = 0;
    LoadFunctionFromTextLines(*X.F, {"1\t" + C.Text}, MakeSettings(C.Type, true, fftCol), Loaded,
                              Changed);
    EXPECT_EQ(Loaded, C.Value >= 0 ? 1 : 0) << C.Type << " '" << C.Text << "'";
    if (C.Value >= 0) {
      EXPECT_EQ(X.F->GetRuleValLow(0), C.Value) << C.Type << " " << C.Text;
    }
  }
}

TEST_F(FunctionTextTest, Files) {
  const test::TTempDir Tmp;
  const std::filesystem::path& Dir = Tmp.Path();
  const std::string FN = (Dir / "f.tab").string();
  const TZolmSettings S = MakeSettings(odtText, true, fftSgn);
  TFixture X = Named();
  FillNamed(*X.F);
  SaveFunctionToFile(*X.F, FN, S);
  std::ifstream In(FN, std::ios::binary);
  const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  EXPECT_EQ(Bytes.substr(0, 14), "\tA\tB\tY\r\n1\ta0\tb");
  EXPECT_EQ(Bytes.substr(Bytes.size() - 8), "b2\t*\t-\r\n");

  TFixture Y = Named();
  int Loaded = 0;
  int Changed = 0;
  LoadFunctionFromFile(*Y.F, FN, S, Loaded, Changed);
  EXPECT_EQ(Loaded, 6);
  EXPECT_EQ(Y.F->Rules(), X.F->Rules());

  // A UTF-16 file with a byte-order mark and LF line ends.
  {
    std::ofstream Out(FN, std::ios::binary);
    const std::string Text = "5\ta1\tb1\ty1:y2\n6\ty3\n";
    Out.write("\xff\xfe", 2);
    for (char Ch : Text) Out.put(Ch).put('\0');
  }
  TFixture Z = Named();
  LoadFunctionFromFile(*Z.F, FN, S, Loaded, Changed);
  EXPECT_EQ(Loaded, 2);
  EXPECT_EQ(GetAsRuleString(*Z.F), "22=2-3 23=4");

  // A file that cannot be read fails before any rule changes.
  Loaded = Changed = -1;
  EXPECT_THROW(LoadFunctionFromFile(*Z.F, (Dir / "missing.tab").string(), S, Loaded, Changed),
               EFileError);
  EXPECT_EQ(GetAsRuleString(*Z.F), "22=2-3 23=4");
  EXPECT_THROW(SaveFunctionToFile(*X.F, (Dir / "no" / "such.tab").string(), S), EFileError);
}

}  // namespace
}  // namespace zolm
