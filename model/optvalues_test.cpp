#include "model/optvalues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/errors.h"
#include "model/test_support.h"

namespace zolm {
namespace {

using test::SetOf;

TByteSet Range(int From, int To) {
  TByteSet S;
  for (int k = From; k <= To; ++k) S.set(k);
  return S;
}

// Every kind of text must come back byte for byte, inline or pooled.
TEST(OptionValuesTest, TextsRoundTripInlineOrPooled) {
  struct Case {
    std::string Text;
    int CodePoints;  // -1: pooled
  };
  const std::vector<Case> Cases = {
      {"", 0},
      {"*", 1},
      {"0", 1},
      {"012", 3},
      {"0123", -1},                 // four values
      {std::string("\0", 1), 1},    // a NUL character is a character
      {"\xC4\x80", 1},              // U+0100, value 208
      {"\xC4\xAF\xC4\xAE\x30", 3},  // U+012F (value 255), U+012E, "0"
      {"\xC7\xBF", 1},              // U+01FF, the largest inline code point
      {"\xC8\x80", -1},             // U+0200
      {"\xF0\x9F\x98\x80", -1},     // four-byte sequence
      {"\xFF", -1},                 // not UTF-8: kept as stored
      {"\xC0\xB0", -1},             // overlong "0": kept as stored
      {"\xED\xA0\x80", -1},         // a surrogate: kept as stored
      {"abcdefghij", -1},
  };
  TOptionValues V;
  for (std::size_t i = 0; i < Cases.size(); ++i) V.Set(i, Cases[i].Text);
  ASSERT_EQ(V.size(), Cases.size());
  for (std::size_t i = 0; i < Cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(V.Get(i), Cases[i].Text);
    char32_t Buf[3];
    EXPECT_EQ(V.CodePoints(i, Buf), Cases[i].CodePoints);
    if (Cases[i].CodePoints < 0) {
      EXPECT_EQ(V.Pooled(i), Cases[i].Text);
    }
    std::string Out = "x";
    V.AppendTo(i, Out);
    EXPECT_EQ(Out, "x" + Cases[i].Text);
  }
  EXPECT_EQ(V.PooledCount(), 7u);
}

TEST(OptionValuesTest, CodePointsAndFirstCodePoint) {
  TOptionValues V;
  V.Set(0,
        "\xC4\xAF"
        "0*");
  char32_t Buf[3];
  ASSERT_EQ(V.CodePoints(0, Buf), 3);
  EXPECT_EQ(Buf[0], U'\u012F');
  EXPECT_EQ(Buf[1], U'0');
  EXPECT_EQ(Buf[2], U'*');
  EXPECT_EQ(V.FirstCodePoint(0), 0x12F);
  EXPECT_EQ(V.FirstCodePoint(1), -1);
  V.Set(2,
        "\xFF"
        "0123");
  EXPECT_EQ(V.FirstCodePoint(2), 0xFFFD);
  V.Set(3, "56789");
  EXPECT_EQ(V.FirstCodePoint(3), '5');

  std::u32string Chars;
  EXPECT_TRUE(V.Decode(3, Chars));
  EXPECT_EQ(Chars, U"56789");
  EXPECT_FALSE(V.Decode(2, Chars));
  EXPECT_EQ(Chars, U"56789");  // nothing appended for a text that is not UTF-8
}

TEST(OptionValuesTest, ReadsBeyondTheEndAreEmptyAndWritesGrow) {
  TOptionValues V;
  EXPECT_EQ(V.Get(5), "");
  EXPECT_TRUE(V.IsEmpty(5));
  char32_t Buf[3];
  EXPECT_EQ(V.CodePoints(5, Buf), 0);
  V.Set(3, "1");
  ASSERT_EQ(V.size(), 4u);
  EXPECT_EQ(V.Get(0), "");
  EXPECT_EQ(V.Get(3), "1");
  V.Append("0123456");
  ASSERT_EQ(V.size(), 5u);
  EXPECT_EQ(V.Get(4), "0123456");
}

TEST(OptionValuesTest, StructuralEditsKeepPooledTextsWithTheirEntries) {
  TOptionValues V;
  const std::vector<std::string> Texts = {"0", "0123", "1", "abcdef", "2"};
  for (const auto& T : Texts) V.Append(T);

  V.Insert(1);
  V.Insert(V.size());
  EXPECT_EQ(V.size(), 7u);
  EXPECT_EQ(V.Get(1), "");
  EXPECT_EQ(V.Get(2), "0123");
  EXPECT_EQ(V.Get(6), "");

  V.Exchange(2, 4);
  EXPECT_EQ(V.Get(2), "abcdef");
  EXPECT_EQ(V.Get(4), "0123");

  V.Delete(2);
  EXPECT_EQ(V.PooledCount(), 1u);
  EXPECT_EQ(V.Get(3), "0123");

  // A freed slot is reused; overwriting a pooled entry reuses its own slot.
  V.Set(0, "zzzzzz");
  V.Set(3, "yyyyyyy");
  EXPECT_EQ(V.PooledCount(), 2u);
  EXPECT_EQ(V.Get(3), "yyyyyyy");
  V.Set(3, "1");  // inline again: the slot is released
  EXPECT_EQ(V.PooledCount(), 1u);

  V.Resize(2);
  EXPECT_EQ(V.size(), 2u);
  EXPECT_EQ(V.Get(0), "zzzzzz");
  V.Resize(1);
  V.Resize(0);
  EXPECT_EQ(V.PooledCount(), 0u);
  V.Resize(3);
  EXPECT_EQ(V.Get(2), "");

  V.Set(1, "0123");
  TOptionValues Copy = V;
  V.Set(1, "9");
  EXPECT_EQ(Copy.Get(1), "0123");
  V.Clear();
  EXPECT_EQ(V.size(), 0u);
  EXPECT_EQ(Copy.size(), 3u);
}

TEST(OptionValuesTest, BadIndicesOfEditsAreRangeErrors) {
  TOptionValues V;
  V.Append("0");
  EXPECT_THROW(V.Insert(2), ERangeError);
  EXPECT_THROW(V.Delete(1), ERangeError);
  EXPECT_THROW(V.Exchange(0, 1), ERangeError);
  EXPECT_EQ(V.Get(0), "0");
}

TEST(OptionValuesTest, GetValuesOnAScale) {
  struct Case {
    std::string Text;
    int Count;
    TByteSet Expected;
  };
  const std::vector<Case> Cases = {
      {"", 3, Range(0, 2)},
      {"*", 3, Range(0, 2)},
      {"012", 3, Range(0, 2)},
      {"20", 3, SetOf({0, 2})},
      {"3", 3, {}},
      {"x0", 3, SetOf({0})},
      {"*1", 3, SetOf({1})},        // "*" inside a longer text is no value
      {"0123456", 3, Range(0, 2)},  // pooled
      {"\xFF"
       "1\xC0\xB0",
       3, SetOf({1})},  // stray bytes encode nothing
      {"", 256, Range(0, 255)},
      {"\xC4\xAF", 256, SetOf({255})},
      {"\xC4\xAF", 255, {}},
      {"/", 3, {}},  // code 47 is below value 0
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    TOptionValues V;
    V.Set(0, C.Text);
    EXPECT_EQ(V.GetValues(0, C.Count), C.Expected);
  }
  TOptionValues V;
  EXPECT_EQ(V.GetValues(7, 2), Range(0, 1));  // beyond the end: undefined
  EXPECT_THROW(V.GetValues(0, 0), ERangeError);
  EXPECT_THROW(V.GetValues(0, 257), ERangeError);
}

TEST(OptionValuesTest, SetValuesOnAScale) {
  struct Case {
    TByteSet Values;
    int Count;
    std::string Expected;
  };
  std::string AllButLast;
  for (int k = 0; k < 255; ++k) {
    char32_t C = static_cast<char32_t>(48 + k);
    AllButLast += C < 0x80 ? std::string(1, static_cast<char>(C))
                           : std::string{static_cast<char>(0xC0 | (C >> 6)),
                                         static_cast<char>(0x80 | (C & 0x3F))};
  }
  const std::vector<Case> Cases = {
      {Range(0, 2), 3, "*"},           {SetOf({2, 0}), 3, "02"}, {{}, 3, ""},
      {SetOf({1, 5}), 3, "1"},         {SetOf({5}), 3, ""},      {Range(0, 255), 3, ""},
      {SetOf({0, 1, 2, 5}), 3, "012"},  // not exactly the scale: no "*"
      {Range(0, 255), 256, ""},        {Range(0, 3), 5, "0123"}, {Range(0, 254), 256, AllButLast},
      {SetOf({255}), 256, "\xC4\xAF"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Expected);
    TOptionValues V;
    V.Set(0, "junk text");
    V.SetValues(0, C.Values, C.Count);
    EXPECT_EQ(V.Get(0), C.Expected);
  }
  TOptionValues V;
  EXPECT_THROW(V.SetValues(0, SetOf({1}), 0), ERangeError);
  EXPECT_THROW(V.SetValues(0, SetOf({1}), 300), ERangeError);
}

// CopyEntries must leave exactly what copying entry by entry with the rule
// of attribute option values leaves: inside the store every entry is
// overwritten (also by ""), beyond it "" adds nothing.
TEST(OptionValuesTest, CopyEntriesMatchesEntryByEntryStores) {
  const std::vector<std::string> Source = {"0", "", "0123", "*", "", "\xC4\xAF", "", ""};
  struct Case {
    std::vector<std::string> Target;  // the store before the copy
    std::size_t From, N, To;
  };
  const std::vector<Case> Cases = {
      {{}, 0, 8, 0},  // into an empty store: up to "\xC4\xAF"
      {{}, 1, 1, 0},  // only "": nothing added
      {{}, 4, 4, 3},  // grows to 3 + 2 (padding before)
      {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}, 0, 8, 1},  // "" overwrites
      {{"a", "abcdefgh"}, 2, 3, 1},  // a pooled entry replaced by a pooled one
      {{"x"}, 6, 10, 0},             // range beyond the source: all ""
      {{"x", "y"}, 20, 3, 5},        // nothing at all
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.From) + "," + std::to_string(C.N) + "," + std::to_string(C.To));
    TOptionValues Src, Bulk, Single;
    for (const auto& T : Source) Src.Append(T);
    for (const auto& T : C.Target) {
      Bulk.Append(T);
      Single.Append(T);
    }
    Bulk.CopyEntries(Src, C.From, C.N, C.To);
    for (std::size_t k = 0; k < C.N; ++k) {
      const std::string V = Src.Get(C.From + k);
      if (C.To + k < Single.size() || !V.empty()) Single.Set(C.To + k, V);
    }
    ASSERT_EQ(Bulk.size(), Single.size());
    for (std::size_t i = 0; i < Bulk.size(); ++i) EXPECT_EQ(Bulk.Get(i), Single.Get(i)) << i;
    EXPECT_EQ(Bulk.PooledCount(), Single.PooledCount());
  }
}

TEST(OptionValuesTest, SetMembersAndCodePointsRoundTrip) {
  TOptionValues V;
  V.SetMembers(0, Range(0, 255));
  EXPECT_EQ(V.GetValues(0, 256).count(), 256u);
  EXPECT_EQ(V.Pooled(0).size(), 80u + 2 * 176u);
  V.SetMembers(1, SetOf({0, 200, 255}));
  char32_t Buf[3];
  ASSERT_EQ(V.CodePoints(1, Buf), 3);
  EXPECT_EQ(Buf[1], static_cast<char32_t>(248));
  V.SetMembers(2, {});
  EXPECT_EQ(V.Get(2), "");

  const char32_t Big[] = {U'0', U'\u4E2D'};
  V.SetCodePoints(3, Big, 2);
  EXPECT_EQ(V.Get(3), "0\xE4\xB8\xAD");
  const char32_t Four[] = {U'1', U'2', U'3', U'4'};
  V.SetCodePoints(4, Four, 4);
  EXPECT_EQ(V.Get(4), "1234");
  V.SetCodePoints(4, Four, 2);
  EXPECT_EQ(V.Get(4), "12");
  EXPECT_EQ(V.PooledCount(), 2u);
}

}  // namespace
}  // namespace zolm
