/*
 * Tests the value text rules: value characters and their inverse, reading cells in each form, a
 * callback that stops the reading, long scales and a reader with no scale, a reader built from a
 * scale, and writing cells back. Read results go through ReadAll into TRead, so one table row can
 * hold the expected result, the indices in order and the bad item together. Writing is checked
 * twice: against the expected text, and by reading that text back into the same value characters.
 */
#include "model/value_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/scale.h"

namespace zolm {
namespace {

// "Top" and "TOP" differ only in letter case, so exact "TOP" finds index 4, while a folded "top"
// matches two names and names no value.
const std::vector<std::string> kNames = {"low", "mid", "high", "Top", "TOP"};

// A cell read: its result, the value indices in the order written, the
// item named as bad.
struct TRead {
  TCellRead Result;
  std::vector<long long> Values;
  std::string Bad;
};

// The callback always returns true, so Stopped never comes from here. Bad stays empty unless the
// result is NoValue.
TRead ReadAll(const TValueCellReader& R, std::string_view Cell) {
  TRead r;
  std::string_view bad;
  r.Result = R.Read(
      Cell,
      [&r](long long K) {
        r.Values.push_back(K);
        return true;
      },
      &bad);
  r.Bad = std::string(bad);
  return r;
}

// Of gives names for odtText, base 1 for odtOne and base 0 for odtZero, all without blanks or case
// folding.
constexpr TValueCellForm kNamesExact = TValueCellForm::Of(odtText);
constexpr TValueCellForm kBase1 = TValueCellForm::Of(odtOne);
constexpr TValueCellForm kBase0 = TValueCellForm::Of(odtZero);
// The data file reader's rules: blanks dropped, letter case folded.
constexpr TValueCellForm kNamesLoose{true, 1, true, true};
// A number form with FoldCase set: Index parses digits before any name lookup, so folding has no
// effect here.
constexpr TValueCellForm kBase1Loose{false, 1, true, true};

TEST(ValueTextTest, ValueCharactersAndTheirInverse) {
  static_assert(ValueChar(0) == U'0' && ValueChar(9) == U'9' && ValueChar(80) == U'\u0080');
  static_assert(ValueIndex(U'0') == 0 && ValueIndex(U'*') < 0 && ValueIndex(ValueChar(255)) == 255);
  static_assert(ValueChar(kMaxValueChar) == U'\U0010FFFF');
  EXPECT_EQ(ValueCharOrReplacement(0), U'0');
  // -48 is -kValueBase, giving code 0: a real code point, so no replacement. -49 gives code -1,
  // which becomes U+FFFD.
  EXPECT_EQ(ValueCharOrReplacement(-48), U'\0');  // a code point, if no value
  EXPECT_EQ(ValueCharOrReplacement(-49), U'\uFFFD');
  EXPECT_EQ(ValueCharOrReplacement(kMaxValueChar), U'\U0010FFFF');
  EXPECT_EQ(ValueCharOrReplacement(kMaxValueChar + 1), U'\uFFFD');
}

TEST(ValueTextTest, CellsReadAsEachFormAndCallerTreatsThem) {
  struct Case {
    const char* Name;
    TValueCellForm Form;
    std::string Cell;
    TRead Want;
  };
  using R = TCellRead;
  // In "star in a set", "*" is undefined only as the whole cell. As an item, '*' - '0' is
  // negative, so Index returns -1 after index 0 was already delivered. In "empty item", Bad is the
  // empty item itself.
  const std::vector<Case> cases = {
      {"empty", kNamesExact, "", {R::Undefined, {}, ""}},
      {"star", kBase1, "*", {R::Undefined, {}, ""}},
      {"star in a set", kBase1, "1;*", {R::NoValue, {0}, "*"}},
      {"one name", kNamesExact, "mid", {R::Values, {1}, ""}},
      {"set in order written", kNamesExact, "high;low", {R::Values, {2, 0}, ""}},
      {"a value twice", kNamesExact, "low;low", {R::Values, {0, 0}, ""}},
      {"trailing separator", kNamesExact, "low;", {R::Values, {0}, ""}},
      {"empty item", kNamesExact, "low;;mid", {R::NoValue, {0}, ""}},
      {"name letter case", kNamesExact, "HIGH", {R::NoValue, {}, "HIGH"}},
      {"exact before folded", kNamesExact, "TOP", {R::Values, {4}, ""}},
      {"unknown name", kNamesExact, "mid;huge", {R::NoValue, {1}, "huge"}},
      {"blanks are text", kNamesExact, " low", {R::NoValue, {}, " low"}},
      {"base 1", kBase1, "1;5", {R::Values, {0, 4}, ""}},
      {"base 1 below", kBase1, "0", {R::NoValue, {}, "0"}},
      {"base 1 beyond", kBase1, "6", {R::NoValue, {}, "6"}},
      {"base 0", kBase0, "0;4", {R::Values, {0, 4}, ""}},
      {"base 0 beyond", kBase0, "5", {R::NoValue, {}, "5"}},
      {"leading zeros", kBase1, "003", {R::Values, {2}, ""}},
      {"sign", kBase1, "+1", {R::NoValue, {}, "+1"}},
      {"name in a number form", kBase1, "low", {R::NoValue, {}, "low"}},
      {"huge number", kBase1, "99999999999999999999", {R::NoValue, {}, "99999999999999999999"}},
      {"blanks dropped", kNamesLoose, " \tlow ; mid\t", {R::Values, {0, 1}, ""}},
      {"blank cell", kNamesLoose, "  ", {R::Undefined, {}, ""}},
      {"blank star", kNamesLoose, " * ", {R::Undefined, {}, ""}},
      {"empty items skipped", kNamesLoose, ";low;;", {R::Values, {0}, ""}},
      {"only separators", kNamesLoose, ";;", {R::Values, {}, ""}},
      {"folded, one match", kNamesLoose, "HIGH", {R::Values, {2}, ""}},
      {"folded, two matches", kNamesLoose, "top", {R::NoValue, {}, "top"}},
      {"bad item trimmed", kNamesLoose, "low; huge ", {R::NoValue, {0}, "huge"}},
      {"numbers trimmed", kBase1Loose, " 2 ; 3", {R::Values, {1, 2}, ""}},
  };
  // Every case reads with Count 5 and the five kNames, so base 1 accepts 1 to 5 and base 0 accepts
  // 0 to 4.
  for (const Case& c : cases) {
    const TValueCellReader reader(c.Form, 5, kNames);
    const TRead got = ReadAll(reader, c.Cell);
    EXPECT_EQ(got.Result, c.Want.Result) << c.Name;
    EXPECT_EQ(got.Values, c.Want.Values) << c.Name;
    EXPECT_EQ(got.Bad, c.Want.Bad) << c.Name;
  }
}

TEST(ValueTextTest, TheCallerStopsTheReading) {
  // Count 4 means "9" would be NoValue (9 - 1 = 8 is not below 4). Reading "3;1;9" first delivers
  // 2, then 0. The callback declines 0, so Read returns Stopped without reaching "9".
  const TValueCellReader reader(kBase1, 4, {});
  std::vector<long long> seen;
  // A caller that keeps only ascending sets, as the compact table does.
  const auto ascending = [&seen](long long K) {
    if (!seen.empty() && K <= seen.back()) return false;
    seen.push_back(K);
    return true;
  };
  EXPECT_EQ(reader.Read("1;3", ascending), TCellRead::Values);
  seen.clear();
  EXPECT_EQ(reader.Read("3;1;9", ascending), TCellRead::Stopped);  // before the bad item
  EXPECT_EQ(seen, std::vector<long long>{2});
}

TEST(ValueTextTest, LongScalesAndNoScale) {
  std::vector<std::string> names;
  // k % 30 names indices 0..29 v0..v29, then repeats v0..v9 for indices 30..39.
  for (int k = 0; k < 40; ++k) names.push_back("v" + std::to_string(k % 30));  // v0..v9 twice
  const TValueCellReader longScale(kNamesExact, 40, names);
  EXPECT_EQ(ReadAll(longScale, "v29;v3").Values, (std::vector<long long>{29, 3}));
  // "v5" names both index 5 and index 35, and Index returns the lower.
  EXPECT_EQ(longScale.Index("v5"), 5);  // the first value of a name
  EXPECT_EQ(longScale.Index("v30"), -1);

  // With a null scale, Count is 0 and every item names no value. "*" is still Undefined because it
  // is checked before any lookup.
  const TValueCellReader none(kBase1, nullptr);
  EXPECT_EQ(none.Count(), 0);
  EXPECT_EQ(ReadAll(none, "1").Result, TCellRead::NoValue);
  EXPECT_EQ(ReadAll(none, "*").Result, TCellRead::Undefined);
}

TEST(ValueTextTest, ReaderOfAScale) {
  TZolmDiscreteScale scale;
  for (const char* v : {"no", "yes"}) scale.AddValue(v);
  const TValueCellReader names(kNamesExact, &scale);
  EXPECT_EQ(names.Count(), 2);
  EXPECT_EQ(names.Names(), (std::vector<std::string>{"no", "yes"}));
  const TValueCellReader numbers(kBase0, &scale);
  // In a number form the constructor stores no names, yet "1" still reads as index 1 from the
  // count.
  EXPECT_TRUE(numbers.Names().empty());  // a number form needs no names
  EXPECT_EQ(numbers.Index("1"), 1);
}

TEST(ValueTextTest, CellTextsAreWrittenBackAsRead) {
  // Other writes the decimal code point in angle brackets, e.g. '5' as <53>, '*' as <42>, '!' as
  // <33>.
  const auto other = [](std::string& Out, char32_t C) {
    Out += '<' + std::to_string(static_cast<long long>(C)) + '>';
  };
  struct Case {
    TValueCellForm Form;
    std::u32string Chars;
    std::string Want;
  };
  // U"20" holds value characters 2 and 0, written "high;low". U"5" is index 5, beyond the five
  // names, so it falls to Other.
  const std::vector<Case> cases = {
      {kNamesExact, U"", "*"},
      {kNamesExact, U"*", "*"},
      {kNamesExact, U"20", "high;low"},
      {kNamesExact, U"5", "<53>"},       // beyond the names: the caller's
      {kNamesExact, U"*0", "<42>;low"},  // a star among values is no value
      {kBase1, U"04", "1;5"},
      {kBase0, U"04", "0;4"},
      {kBase1, std::u32string(1, ValueChar(200)), "201"},  // numbers of any length
      {kBase0, U"0!", "0;<33>"},                           // below the value characters
  };
  for (const Case& c : cases) {
    const TValueCellReader codec(c.Form, 5, kNames);
    std::string out;
    codec.AppendCellText(out, c.Chars, other);
    EXPECT_EQ(out, c.Want);
    // Every written cell of values reads back as those values.
    if (c.Want.find('<') == std::string::npos && c.Want != "*") {
      // Count 256 lets index 200, written "201" in base 1, read back inside the scale.
      const TRead back = ReadAll(TValueCellReader(c.Form, 256, kNames), out);
      ASSERT_EQ(back.Result, TCellRead::Values);
      ASSERT_EQ(back.Values.size(), c.Chars.size());
      for (std::size_t k = 0; k < c.Chars.size(); ++k)
        EXPECT_EQ(ValueChar(back.Values[k]), c.Chars[k]) << c.Want;
    }
  }
}

}  // namespace
}  // namespace zolm
