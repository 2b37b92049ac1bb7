/*
 * Tests the text, number and UTF-8 helpers of foundation/utils with tables of cases, each looped
 * over and checked against an expected result or an expected conversion error text. Conversions to
 * and from Booleans, floats, integers, float arrays and byte sets are covered, along with
 * code-point-based substring and field splitting, case mapping over all of Unicode and UTF-8
 * encoding and validation. ConvertErrorOf turns a thrown EConvertError into its message, so each
 * failing case is compared as a string. The locale test changes the process locale and sets it
 * back to "C" before returning.
 */
#include "foundation/utils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/errors.h"

namespace zolm {
namespace {

// Runs Fn and returns the EConvertError message. If nothing is thrown it returns "no error", so a
// missing throw shows up as a string mismatch. Exceptions of any other type pass through and fail
// the test.
template <class F>
std::string ConvertErrorOf(F&& Fn) {
  try {
    Fn();
  } catch (const EConvertError& E) {
    return E.what();
  }
  return "no error";
}

TEST(UtilsTest, Booleans) {
  struct Case {
    const char* Text;
    int Expected;  // 0, 1, or -1 for an error
  };
  // Spellings are matched without regard to case ("truE" and "FALSE" pass). Surrounding blanks,
  // "n" and other words are rejected.
  const Case Cases[] = {{"yes", 1}, {"t", 1},    {"TRUE", 1},  {"1", 1},    {"0", 0},  {"False", 0},
                        {"f", 0},   {"No", 0},   {" yes", -1}, {"", -1},    {"2", -1}, {"yes ", -1},
                        {"ja", -1}, {"truE", 1}, {"n", -1},    {"FALSE", 0}};
  for (const Case& C : Cases) {
    if (C.Expected < 0) {
      // Boolean errors quote the text with double quotes, while the float and integer errors below
      // use single quotes.
      EXPECT_EQ(ConvertErrorOf([&] { TextToBool(C.Text); }),
                std::string("\"") + C.Text + "\" is not a valid Boolean value");
    } else {
      EXPECT_EQ(TextToBool(C.Text), C.Expected == 1) << C.Text;
    }
  }
  EXPECT_EQ(BoolToText(true), "True");
  EXPECT_EQ(BoolToText(false), "False");
}

TEST(UtilsTest, ReadingNumbers) {
  struct Case {
    const char* Text;
    double Expected;
    bool Ok;
  };
  // Blanks around the number, a bare leading or trailing dot and exponents are accepted. An
  // underflow such as 1e-400 reads as 0, but an overflow such as 1e400 is an error, as are inf,
  // nan, hex and a decimal comma.
  const Case Cases[] = {
      {"1.5", 1.5, true},  {"-2", -2, true},    {"+3.25", 3.25, true}, {" 7 ", 7, true},
      {".5", 0.5, true},   {"5.", 5, true},     {"1e3", 1000, true},   {"2.5E-2", 0.025, true},
      {"1e-400", 0, true}, {"", 0, false},      {"1,5", 0, false},     {"abc", 0, false},
      {"1e", 0, false},    {"inf", 0, false},   {"nan", 0, false},     {"0x10", 0, false},
      {"1e400", 0, false}, {"1.2.3", 0, false}, {"-", 0, false},       {".", 0, false},
  };
  for (const Case& C : Cases) {
    if (C.Ok) {
      EXPECT_DOUBLE_EQ(TextToFloat(C.Text), C.Expected) << C.Text;
    } else {
      EXPECT_EQ(ConvertErrorOf([&] { TextToFloat(C.Text); }),
                std::string("'") + C.Text + "' is not a valid floating point value");
    }
  }
  struct IntCase {
    const char* Text;
    int Expected;
    bool Ok;
  };
  // A leading blank is accepted but a trailing one is not. The range is exactly that of a 32-bit
  // int: 2147483648 fails. The minimum is written as -2147483647 - 1 because 2147483648 alone does
  // not fit in an int.
  const IntCase IntCases[] = {{"42", 42, true},
                              {"-7", -7, true},
                              {" 3", 3, true},
                              {"+5", 5, true},
                              {"2147483647", 2147483647, true},
                              {"-2147483648", -2147483647 - 1, true},
                              {"2147483648", 0, false},
                              {"3 ", 0, false},
                              {"", 0, false},
                              {"1.0", 0, false},
                              {"x", 0, false},
                              {"-", 0, false}};
  for (const IntCase& C : IntCases) {
    if (C.Ok) {
      EXPECT_EQ(StrToInt(C.Text), C.Expected) << C.Text;
    } else {
      EXPECT_EQ(ConvertErrorOf([&] { StrToInt(C.Text); }),
                std::string("'") + C.Text + "' is not a valid integer value");
    }
  }
  // A value beyond the int range comes out whole, so IntToStr is not limited to int.
  EXPECT_EQ(IntToStr(-1234567890123LL), "-1234567890123");
}

TEST(UtilsTest, WritingNumbers) {
  struct Case {
    double X;
    const char* Text;
  };
  // Output uses up to 15 significant digits: 1/3 gives fifteen 3s, and 200/3 rounds to
  // 66.6666666666667. Negative zero prints as "0". Large and tiny values switch to a capital E
  // with no plus sign or padding, while 0.0001 stays plain.
  const Case General[] = {{0, "0"},
                          {-0.0, "0"},
                          {1.5, "1.5"},
                          {-2, "-2"},
                          {0.1, "0.1"},
                          {1.0 / 3, "0.333333333333333"},
                          {123456789012345.0, "123456789012345"},
                          {1e20, "1E20"},
                          {1.5e-7, "1.5E-7"},
                          {0.0001, "0.0001"},
                          {2.0 / 3 * 100, "66.6666666666667"}};
  for (const Case& C : General) EXPECT_EQ(FloatToText(C.X), C.Text) << C.Text;

  struct FixedCase {
    double X;
    int Dec;
    const char* Text;
  };
  // Rounding follows the decimal value as written, not the stored binary value: 2.675 and 9.995
  // are stored slightly below their halves, yet they give 2.68 and 10.00. A negative result that
  // rounds to zero drops its minus sign, and a negative Dec acts as 0.
  const FixedCase Fixed[] = {{2.5, 2, "2.50"},
                             {2.675, 2, "2.68"},
                             {-2.675, 2, "-2.68"},
                             {0.005, 2, "0.01"},
                             {0.004, 2, "0.00"},
                             {-0.004, 2, "0.00"},
                             {9.995, 2, "10.00"},
                             {99.5, 0, "100"},
                             {0.4, 0, "0"},
                             {1234.5, 1, "1234.5"},
                             {0, 3, "0.000"},
                             {1e-9, 3, "0.000"},
                             {12345678, 2, "12345678.00"},
                             {1.25, -1, "1"},
                             {33.333333, 4, "33.3333"}};
  for (const FixedCase& C : Fixed) EXPECT_EQ(FloatToTextFixed(C.X, C.Dec), C.Text) << C.Text;
}

TEST(UtilsTest, NumberTextsIgnoreTheLocale) {
  for (const char* L : {"de_DE.UTF-8", "de_DE", "fr_FR.UTF-8"}) {
    // setlocale returns null when the locale is not installed, so the next candidate is tried.
    if (!std::setlocale(LC_ALL, L)) continue;
    EXPECT_EQ(FloatToText(1.5), "1.5");
    // Even FloatToTextLocal is expected to write a dot under a decimal-comma locale.
    EXPECT_EQ(FloatToTextLocal(2.5, 2), "2.50");
    EXPECT_DOUBLE_EQ(TextToFloat("1.5"), 1.5);
    // The "C" locale is restored before returning, so later tests in the same process see the
    // default again.
    std::setlocale(LC_ALL, "C");
    return;
  }
  GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST(UtilsTest, FloatArrays) {
  EXPECT_EQ(TextToFloatArray("1.5;2"), (floatarray{1.5, 2.0}));
  EXPECT_EQ(TextToFloatArray(""), floatarray{});
  EXPECT_EQ(ConvertErrorOf([] { TextToFloatArray("1;"); }),
            "'' is not a valid floating point value");
  EXPECT_EQ(ConvertErrorOf([] { TextToFloatArray(";1"); }),
            "'' is not a valid floating point value");
  EXPECT_EQ(FloatArrayToText({}), "");
  EXPECT_EQ(FloatArrayToText({25, 12.5, 1.0 / 3}), "25;12.5;0.333333333333333");
  EXPECT_EQ(FloatArrayToTextFixed({25, 12.345}, 2), "25.00;12.35");
  const floatarray RoundTrip{0.1, 1e-5, 123.456, -7};
  // The comparison is exact, so the 15-digit text must read back to the very same doubles for
  // these values.
  EXPECT_EQ(TextToFloatArray(FloatArrayToText(RoundTrip)), RoundTrip);
}

TEST(UtilsTest, SameFloatAndNormalizeSum) {
  // For values near 1, the tolerance lies between 5e-13 (same) and 2e-12 (different).
  EXPECT_TRUE(SameFloat(1.0, 1.0 + 5e-13));
  EXPECT_FALSE(SameFloat(1.0, 1.0 + 2e-12));
  floatarray A{1, 3};
  // The elements are scaled so that they sum to the target: {1, 3} sums to 4, each is multiplied
  // by 100/4 = 25, giving {25, 75}.
  NormalizeSum(A, 100);
  EXPECT_EQ(A, (floatarray{25, 75}));
  floatarray Zero{0, 0};
  // A zero sum cannot be scaled, so the array is left as it was. The same holds for {1, -1} below,
  // whose parts cancel.
  NormalizeSum(Zero, 100);
  EXPECT_EQ(Zero, (floatarray{0, 0}));
  floatarray Cancel{1, -1};
  NormalizeSum(Cancel, 100);
  EXPECT_EQ(Cancel, (floatarray{1, -1}));
  // Compensated summation: many small parts next to a large one.
  floatarray Many(1, 1e8);
  // The input sums to 1e8 + 1000000 × 0.1 = 100100000. After normalizing to 1, the results, added
  // plainly, must land within 1e-9 of 1.
  Many.resize(1000001, 0.1);
  NormalizeSum(Many, 1);
  double Sum = 0;
  for (double X : Many) Sum += X;
  EXPECT_NEAR(Sum, 1.0, 1e-9);
}

TEST(UtilsTest, ByteSets) {
  // Members are written in ascending order, joined by ';'.
  EXPECT_EQ(ByteSetToText(TByteSet{}), "");
  TByteSet Ends;
  Ends.set(0);
  Ends.set(255);
  EXPECT_EQ(ByteSetToText(Ends), "0;255");
  EXPECT_EQ(TextToByteSet("0;255"), Ends);
  TByteSet Three;
  Three.set(3);
  // Numbers outside 0..255 are dropped silently. An empty field between separators or a non-number
  // throws.
  EXPECT_EQ(TextToByteSet("3;300;-1"), Three);
  EXPECT_EQ(TextToByteSet("3;"), Three);  // a trailing separator gives no field
  EXPECT_EQ(TextToByteSet(""), TByteSet{});
  EXPECT_EQ(ConvertErrorOf([] { TextToByteSet("1;;2"); }), "'' is not a valid integer value");
  EXPECT_EQ(ConvertErrorOf([] { TextToByteSet("1;x"); }), "'x' is not a valid integer value");
}

TEST(UtilsTest, CharactersAndSubstrings) {
  // Positions count code points: "é" and the value character U+012F are one each.
  const std::string S =
      "aé\xC4\xAF"
      "b";
  // Positions are 1-based: position 0 and any position past the end both give U'\0'.
  EXPECT_EQ(CharAt("abc", 0), U'\0');
  EXPECT_EQ(CharAt("abc", 4), U'\0');
  EXPECT_EQ(CharAt("abc", 1), U'a');
  EXPECT_EQ(CharAt(S, 2), U'é');
  EXPECT_EQ(CharAt(S, 3), char32_t{0x12F});
  EXPECT_EQ(CharAt(S, 4), U'b');
  // RestOf(S, 3) starts at the third code point. Start 0 returns the whole text, and a start past
  // the end returns an empty one.
  EXPECT_EQ(RestOf(S, 3),
            "\xC4\xAF"
            "b");
  EXPECT_EQ(RestOf("abc", 0), "abc");
  EXPECT_EQ(RestOf("abc", 5), "");
  // The range is inclusive and 1-based. An end past the length is clipped, and an end before the
  // start gives an empty text.
  EXPECT_EQ(CopyFromTo(S, 2, 3), "é\xC4\xAF");
  EXPECT_EQ(CopyFromTo("abcdef", 2, 4), "bcd");
  EXPECT_EQ(CopyFromTo("abc", 3, 9), "c");
  EXPECT_EQ(CopyFromTo("abc", 3, 2), "");
  EXPECT_EQ(CountChar("a;b;;c", U';'), 3);
  // Counting is by code point, so a two-byte "ä" counts once.
  EXPECT_EQ(CountChar("äaä", U'ä'), 2);
  EXPECT_EQ(RepeatChar(3, U'-'), "---");
  EXPECT_EQ(RepeatChar(2, char32_t{0x12F}), "\xC4\xAF\xC4\xAF");
  EXPECT_EQ(RepeatChar(-1, U'x'), "");
  EXPECT_EQ(RepeatText(3, "ab"), "ababab");
  EXPECT_EQ(RepeatText(0, "ab"), "");
  // Both split at the first occurrence of the separator. Without any occurrence, both return the
  // whole text.
  EXPECT_EQ(TextBefore("key=value=x", "="), "key");
  EXPECT_EQ(TextAfter("key=value=x", "="), "value=x");
  EXPECT_EQ(TextBefore("plain", "="), "plain");
  EXPECT_EQ(TextAfter("plain", "="), "plain");
  // Matches are replaced left to right without overlap ("aaa" gives "ba"), and inserted text is
  // not scanned again, so "&amp;" does not grow. An empty search text changes nothing.
  EXPECT_EQ(ReplaceText("aaa", "aa", "b"), "ba");
  EXPECT_EQ(ReplaceText("a&b&c", "&", "&amp;"), "a&amp;b&amp;c");
  EXPECT_EQ(ReplaceText("abc", "", "x"), "abc");
  EXPECT_EQ(ReplaceText("abc", "x", "y"), "abc");
  EXPECT_EQ(ReplaceChar("a.b.c", U'.', U','), "a,b,c");
  EXPECT_EQ(ReplaceChar("aäa", U'ä', U'o'), "aoa");
  int A = 1, B = 2;
  SwapInts(A, B);
  EXPECT_EQ(A * 10 + B, 21);
  // Tabs, carriage returns and line feeds are trimmed as well as blanks.
  EXPECT_EQ(Trim("\t  x y \r\n"), "x y");
}

TEST(UtilsTest, WordsAndFields) {
  // Loops over the whole text, in both the string and the view form.
  auto Fields = [](std::string S, const char* Delim) {
    // Calls NextField until the text is empty, once on a std::string and once on a string_view,
    // and requires both overloads to split alike.
    std::vector<std::string> Out;
    const std::string Copy = S;
    std::string_view V = Copy;
    std::vector<std::string> FromView;
    while (!S.empty()) Out.push_back(NextField(S, Delim));
    while (!V.empty()) FromView.emplace_back(NextField(V, Delim));
    EXPECT_EQ(Out, FromView);
    return Out;
  };
  using L = std::vector<std::string>;
  EXPECT_EQ(Fields("a;b", ";"), (L{"a", "b"}));
  EXPECT_EQ(Fields("a;;b", ";"), (L{"a", "", "b"}));
  // The loop stops once the rest is empty, so a trailing separator yields no final empty field.
  EXPECT_EQ(Fields("a;b;", ";"), (L{"a", "b"}));
  EXPECT_EQ(Fields(";a", ";"), (L{"", "a"}));
  EXPECT_EQ(Fields("", ";"), L{});
  EXPECT_EQ(Fields("x\ty", "\t;"), (L{"x", "y"}));  // only the first character counts
  // The separator "·" is two bytes in UTF-8, so the first character means the first code point,
  // not the first byte.
  EXPECT_EQ(Fields("1·2", "·"), (L{"1", "2"}));
  std::string X = "x";
  EXPECT_EQ(NextField(X, ";"), "x");
  EXPECT_EQ(X, "");

  auto Words = [](std::string S) {
    std::vector<std::string> Out;
    // An empty word ends the loop. Words are split only at blanks, so the tab stays inside
    // "-all\tx".
    for (std::string W = NextWord(S); !W.empty(); W = NextWord(S)) Out.push_back(W);
    return Out;
  };
  EXPECT_EQ(Words("  -tab   -all\tx  "), (L{"-tab", "-all\tx"}));
  EXPECT_EQ(Words(""), L{});
  std::string W = " one two  ";
  EXPECT_EQ(NextWord(W), "one");
  // After a word is taken, the rest loses its trailing blanks as well: " one two  " leaves "two".
  EXPECT_EQ(W, "two");

  std::string T = "a::b::";
  // The whole separator "::" is consumed along with the token.
  EXPECT_EQ(NextToken(T, "::"), "a");
  EXPECT_EQ(T, "b::");
  EXPECT_EQ(NextToken(T, "::"), "b");
  EXPECT_EQ(T, "");
  std::string NoDelim = "  p q";
  // With an empty separator, the token ends at a blank after leading blanks are skipped.
  EXPECT_EQ(NextToken(NoDelim, ""), "p");
  std::string Missing = "abc";
  EXPECT_EQ(NextToken(Missing, "::"), "abc");
  // Without the separator, the whole text becomes the token and the source is emptied.
  EXPECT_EQ(Missing, "");
}

TEST(UtilsTest, LetterCase) {
  struct Case {
    const char* Upper;
    const char* Lower;
  };
  const Case Pairs[] = {{"ABC XYZ", "abc xyz"}, {"ÀÉÎÕÜÇÑ", "àéîõüçñ"}, {"ĀĞŁŇŒŠŽ", "āğłňœšž"},
                        {"ƏƠǍǄ", "əơǎǆ"},       {"ΑΒΓΔΩΆΏ", "αβγδωάώ"}, {"ЁАБВЯЎ", "ёабвяў"},
                        {"ѢҐӁӐԀ", "ѣґӂӑԁ"},     {"ԱՖ", "աֆ"},           {"ḀẞỲ", "ḁßỳ"},
                        {"ＡＺ", "ａｚ"}};
  for (const Case& C : Pairs) EXPECT_EQ(LowerCase(C.Upper), C.Lower) << C.Upper;
  for (const Case& C : Pairs) {
    if (std::string(C.Upper) == "ḀẞỲ") continue;  // ß has no one-letter capital
    EXPECT_EQ(UpperCase(C.Lower), C.Upper) << C.Lower;
  }
  // Final sigma maps to Σ, ÿ to a capital outside Latin-1, and the title-case ǅ to the full
  // capital Ǆ.
  EXPECT_EQ(UpperCase("ς"), "Σ");
  EXPECT_EQ(UpperCase("ÿ"), "Ÿ");
  EXPECT_EQ(LowerCase("Ǆ"), "ǆ");
  EXPECT_EQ(UpperCase("ǅ"), "Ǆ");
  EXPECT_EQ(LowerCase("×÷ß1€"), "×÷ß1€");  // no case: unchanged
  // The invalid byte 0xFF is copied through, and decoding resumes so that the following "A" is
  // still lowered.
  EXPECT_EQ(LowerCase("\xFF"
                      "A"),
            "\xFF"
            "a");  // malformed bytes stay as they are

  // The comparison ignores case, only the sign of the result is checked, and a proper prefix sorts
  // first.
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_LT(CompareText("abc", "abd"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  EXPECT_LT(CompareText("ab", "abc"), 0);
  EXPECT_GT(CompareText("abc", "AB"), 0);
  EXPECT_EQ(CompareText("", ""), 0);
  EXPECT_TRUE(SameText("Ärger", "äRGER"));
  // Case is ignored but diacritics are not: Ä and A differ.
  EXPECT_FALSE(SameText("Ärger", "Arger"));
}

TEST(UtilsTest, LetterCaseOfAllScripts) {
  struct Case {
    char32_t C, Lower, Upper;
  };
  // Each row gives a code point, its expected lowercase and its expected uppercase. Mappings are
  // one letter to one letter: letters whose capital would be two letters (ß, ŉ, U+1FB2) map to
  // themselves.
  const Case Cases[] = {
      // Georgian Mtavruli / Mkhedruli
      {0x1C90, 0x10D0, 0x1C90},
      {0x10D0, 0x10D0, 0x1C90},
      // Georgian Asomtavruli / Nuskhuri
      {0x10A0, 0x2D00, 0x10A0},
      {0x2D00, 0x2D00, 0x10A0},
      // Cherokee
      {0x13A0, 0xAB70, 0x13A0},
      {0xAB70, 0xAB70, 0x13A0},
      {0x13F0, 0x13F8, 0x13F0},
      {0x13F8, 0x13F8, 0x13F0},
      // Greek Extended
      {0x1F08, 0x1F00, 0x1F08},
      {0x1F00, 0x1F00, 0x1F08},
      // with ypogegrammeni: title form
      {0x1FB3, 0x1FB3, 0x1FBC},
      {0x1FBC, 0x1FB3, 0x1FBC},
      // ... or none when it is two letters
      {0x1F80, 0x1F80, 0x1F88},
      {0x1FB2, 0x1FB2, 0x1FB2},
      // Glagolitic
      {0x2C00, 0x2C30, 0x2C00},
      {0x2C30, 0x2C30, 0x2C00},
      // Coptic, Cyrillic Extended-B
      {0x2C80, 0x2C81, 0x2C80},
      {0xA640, 0xA641, 0xA640},
      // Latin Extended-D, -E
      {0xA722, 0xA723, 0xA722},
      {0xAB53, 0xAB53, 0xA7B3},
      // Latin Extended-C, IPA
      {0x2C62, 0x026B, 0x2C62},
      {0x0250, 0x0250, 0x2C6F},
      // Deseret
      {0x10400, 0x10428, 0x10400},
      {0x10428, 0x10428, 0x10400},
      // Adlam, Medefaidrin
      {0x1E900, 0x1E922, 0x1E900},
      {0x16E40, 0x16E60, 0x16E40},
      // full-width Latin
      {0xFF21, 0xFF41, 0xFF21},
      {0xFF41, 0xFF41, 0xFF21},
      // Turkish dotted / dotless i
      {0x0130, U'i', 0x0130},
      {0x0131, 0x0131, U'I'},
      // long s, micro sign
      {0x017F, 0x017F, U'S'},
      {0x00B5, 0x00B5, 0x039C},
      // final sigma, capital sharp s
      {0x03C2, 0x03C2, 0x03A3},
      {0x1E9E, 0x00DF, 0x1E9E},
      // no one-letter capital
      {0x00DF, 0x00DF, 0x00DF},
      {0x0149, 0x0149, 0x0149},
      // title-case digraph, Kelvin sign
      {0x01C5, 0x01C6, 0x01C4},
      {0x212A, U'k', 0x212A},
      // circled letter; CJK has no case
      {0x24B6, 0x24D0, 0x24B6},
      {0x4E2D, 0x4E2D, 0x4E2D},
      {0x10FFFF, 0x10FFFF, 0x10FFFF},
      {0x110000, 0x110000, 0x110000},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(LowerChar(C.C), C.Lower) << std::hex << static_cast<unsigned>(C.C);
    EXPECT_EQ(UpperChar(C.C), C.Upper) << std::hex << static_cast<unsigned>(C.C);
  }
  // Over all code points: mapping twice changes nothing more, and no mapping leaves its plane.
  for (char32_t C = 0; C <= 0x10FFFF; ++C) {
    // This check runs over every code point. Each mapping must be idempotent and stay within its
    // 65536-wide plane. ASSERT stops at the first failure, so a wrong range reports once rather
    // than thousands of times.
    const char32_t L = LowerChar(C);
    const char32_t U = UpperChar(C);
    ASSERT_EQ(LowerChar(L), L) << std::hex << static_cast<unsigned>(C);
    ASSERT_EQ(UpperChar(U), U) << std::hex << static_cast<unsigned>(C);
    ASSERT_EQ(L >> 16, C >> 16);
    ASSERT_EQ(U >> 16, C >> 16);
  }
  // The same mappings are checked through the string functions, including four-byte Deseret
  // letters.
  EXPECT_EQ(LowerCase("ᲒᲔᲝᲠᲒᲘ Ꭰ 𐐀𐐁 ⰀⰁ"),
            "გეორგი ꭰ 𐐨𐐩 ⰰⰱ");
  EXPECT_EQ(UpperCase("გეორგი ꭰ 𐐨𐐩 ⰰⰱ ᾳ straße"),
            "ᲒᲔᲝᲠᲒᲘ Ꭰ 𐐀𐐁 ⰀⰁ ᾼ STRAßE");
  EXPECT_TRUE(SameText("ᲒᲔᲝᲠᲒᲘ", "გეორგი"));
}

TEST(UtilsTest, IsLetterOrDigit) {
  // Letters of every kind (upper, lower, title, modifier, other) and decimal digits: ASCII,
  // ordinal, Georgian, Arabic and its digit, modifier h, Greek title case, Devanagari, Hebrew,
  // Thai, CJK, Hangul, Deseret, a mathematical digit and a letter of the second plane.
  for (char32_t C : {U'a', U'Z', U'0', U'ª', U'ა', U'Ა', U'ا', U'٣', U'ʰ', U'ᾼ', U'अ', U'०', U'א',
                     U'ก', U'中', U'가', U'𐐀', U'𝟎', U'𠀀'})
    EXPECT_TRUE(IsLetterOrDigit(C)) << std::hex << static_cast<unsigned>(C);
  // Marks, punctuation, symbols and other numbers: underscore, blank, times, superscript two,
  // combining acute, Arabic fathatan, Greek koronis, Devanagari vowel sign, ideographic space,
  // Roman numeral one, circled A (which has a case mapping), an emoji, and beyond the range.
  for (char32_t C : {U'_', U' ', U'×', U'²', U'\u0301', U'\u064B', U'᾽', U'\u093F', U'\u3000', U'Ⅰ',
                     U'Ⓐ', U'😀', char32_t{0x10FFFF}, char32_t{0x110000}})
    EXPECT_FALSE(IsLetterOrDigit(C)) << std::hex << static_cast<unsigned>(C);
}

TEST(UtilsTest, Utf8Helpers) {
  // A surrogate (0xD800) and a value past U+10FFFF are each written as U+FFFD.
  std::string Out;
  for (char32_t C : {U'A', U'é', U'€', U'\U0001F600', char32_t{0xD800}, char32_t{0x110000}})
    AppendUtf8(Out, C);
  EXPECT_EQ(Out, "Aé€\U0001F600\uFFFD\uFFFD");
  std::vector<char32_t> Decoded;
  // NextCodePoint returns one code point and moves Pos past its bytes, so this loop decodes
  // everything appended above.
  for (std::size_t Pos = 0; Pos < Out.size();) Decoded.push_back(NextCodePoint(Out, Pos));
  EXPECT_EQ(Decoded, (std::vector<char32_t>{U'A', U'é', U'€', U'\U0001F600', 0xFFFD, 0xFFFD}));
  EXPECT_EQ(CodePointCount(Out), 6u);

  struct Case {
    std::string Bytes;
    bool Valid;
  };
  // The validator must reject truncated, overlong, surrogate and out-of-range sequences, and also
  // a bad byte that follows a run of ASCII.
  const Case Cases[] = {{"plain ascii text that is long enough", true},
                        {"é€\U0001F600", true},
                        {"\xC3", false},              // truncated
                        {"\xC0\xAF", false},          // overlong
                        {"\xED\xA0\x80", false},      // surrogate
                        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
                        {"abcdefgh\x80", false},      // stray continuation after an ASCII run
                        {"\xE9t\xE9", false}};        // Windows-1252
  for (const Case& C : Cases) EXPECT_EQ(IsValidUtf8(C.Bytes), C.Valid) << C.Bytes;
  std::size_t Pos = 0;
  // A lead byte without its continuation decodes to U+FFFD and advances by one byte only, so '('
  // is read next.
  EXPECT_EQ(NextCodePoint("\xC3(", Pos), char32_t{0xFFFD});
  EXPECT_EQ(Pos, 1u);
}

}  // namespace
}  // namespace zolm
