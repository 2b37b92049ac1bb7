/*
 * Tests the entity and UTF-8 helpers: decoding resolves the nine entities one level deep, then, in
 * UTF-8 mode only, replaces malformed sequences with U+FFFD. Encoding replaces table characters
 * not listed in `Except`, and edge encoding touches only the blanks at the ends. A seeded random
 * round trip checks that decoding inverts both encodings.
 */
#include "xml/xml_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace zolm {
namespace {

// Keeps the process-wide XML state of one test from leaking into the next.
class XmlTextTest : public ::testing::Test {
 protected:
  // `XmlDecode` reads `XmlUtf8`, so each test starts in UTF-8 mode whatever ran before.
  void SetUp() override { XmlUtf8 = true; }
  void TearDown() override {
    XmlHeader = std::string(kXmlStandardHeader);
    XmlUtf8 = true;
  }
};

// The UTF-8 bytes of U+FFFD.
const std::string kFffd = "\xEF\xBF\xBD";

TEST_F(XmlTextTest, DecodesTheNineEntitiesOneLevelDeep) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"&amp;&lt;&gt;&apos;&quot;&cr;&lf;&nbsp;&tab;", "&<>'\"\r\n \t"},
      {"&amp;lt;", "&lt;"},  // one level only
      {"&amp;amp;", "&amp;"},
      {"&amp;nbsp;x", "&nbsp;x"},
      {"&&lt;;", "&<;"},
      {"a & b &", "a & b &"},                                        // a lone ampersand stays
      {"&copy; &#65; &#x41; &NBSP;", "&copy; &#65; &#x41; &NBSP;"},  // nothing else is known
      {"&lt", "&lt"},
      {"x&gt;y&lt;z", "x>y<z"},
      {"\xC5\xBE&amp;\xC5\xBE", "\xC5\xBE&\xC5\xBE"},
  };
  // In "&&lt;;" the first "&" starts no entity and stays; the scan resumes at the next "&".
  for (const Case& c : cases) EXPECT_EQ(XmlDecode(c.in), c.out) << c.in;
}

TEST_F(XmlTextTest, Utf8ModeReplacesMalformedSequencesPlainModeKeepsThem) {
  const std::string bad =
      "a\xFF"
      "b\xC3";
  XmlUtf8 = true;
  EXPECT_EQ(XmlDecode(bad), "a" + kFffd + "b" + kFffd);
  // Entities are decoded first, then the truncated "\xE2\x82" between them becomes one
  // replacement.
  EXPECT_EQ(XmlDecode("&lt;\xE2\x82&gt;"), "<" + kFffd + ">");
  XmlUtf8 = false;
  EXPECT_EQ(XmlDecode(bad), bad);
}

// "\xC0\x80" gives two replacements because C0 never starts a sequence, so each byte is its own
// subpart. "\xED\xA0\x80" gives three: A0 is out of range after ED, so ED stands alone, and A0 and
// 80 are stray continuation bytes.
TEST_F(XmlTextTest, SanitizeReplacesEachMaximalIllFormedSubpart) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\x80", kFffd},
      {"\xC0\x80", kFffd + kFffd},  // overlong lead byte
      {"\xE2\x82", kFffd},          // truncated: one replacement
      {"\xE2\x82x", kFffd + "x"},
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xF0\x9F\x98", kFffd},
      {"a\xF8z", "a" + kFffd + "z"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlSanitizeUtf8(c.in), c.out) << c.in;
}

TEST_F(XmlTextTest, EncodesEveryTableCharacterUnlessExcepted) {
  EXPECT_EQ(XmlEncode(""), "");
  EXPECT_EQ(XmlEncode("&<>'\"\r\n \t"), "&amp;&lt;&gt;&apos;&quot;&cr;&lf;&nbsp;&tab;");
  // Blanks listed in `Except` stay raw; "<" is still encoded.
  EXPECT_EQ(XmlEncode("a b\tc<", " \t"), "a b\tc&lt;");
  // An exempted ampersand stays raw; the ampersands of entities are never re-encoded.
  EXPECT_EQ(XmlEncode("&<", "&"), "&&lt;");
  EXPECT_EQ(XmlEncode("\xC5\xBE"), "\xC5\xBE");
}

// Only spaces and tabs count as blanks; "\r" and "\n" are encoded wherever they stand.
TEST_F(XmlTextTest, EncodesOnlyTheBlanksAtTheEdges) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"  a b\t", "&nbsp;&nbsp;a b&tab;"},
      {"\t a \t b \t", "&tab;&nbsp;a \t b&nbsp;&tab;"},
      {"   ", "&nbsp;&nbsp;&nbsp;"},
      {" <x> ", "&nbsp;&lt;x&gt;&nbsp;"},
      {"a\r\nb", "a&cr;&lf;b"},
  };
  for (const Case& c : cases) EXPECT_EQ(XmlEncodeEdges(c.in), c.out) << c.in;
}

TEST_F(XmlTextTest, DecodeInvertsBothEncodingsOnRandomTexts) {
  const std::string alphabet[] = {"&",   "<",    ">",        "'",           "\"", "\r",
                                  "\n",  " ",    "\t",       "a",           ";",  "amp;",
                                  "lt;", "nbsp", "\xC5\xBE", "\xE2\x82\xAC"};
  // The fixed seed gives the same 500 texts on every run. The alphabet mixes raw entity characters
  // with fragments such as "amp;" and "lt;", so an encoded "&" next to them tests one-level
  // decoding, and multi-byte pieces must survive sanitizing.
  std::mt19937 rng(7);
  for (int n = 0; n < 500; ++n) {
    std::string s;
    const int len = static_cast<int>(rng() % 12);
    for (int i = 0; i < len; ++i) s += alphabet[rng() % std::size(alphabet)];
    EXPECT_EQ(XmlDecode(XmlEncode(s)), s);
    EXPECT_EQ(XmlDecode(XmlEncodeEdges(s)), s);
  }
}

}  // namespace
}  // namespace zolm
