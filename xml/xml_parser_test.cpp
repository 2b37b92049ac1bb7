/*
 * Tests TXmlParser: opening a document checks its first non-blank text against `XmlHeader` and
 * sets `XmlUtf8` from the header that matched. After that, `ReadTag` and `ReadText` pull tokens
 * from the lines, joining line breaks with one space, and `ParseTag` splits a raw tag into name,
 * end and empty flags and "name=value" attribute entries. Errors are `EXmlError`s whose message
 * names a line. The tests change the process-wide `XmlHeader`, and the parser sets `XmlUtf8`, so
 * the fixture restores both after each test.
 */
#include "xml/xml_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "xml/xml_text.h"

namespace zolm {
namespace {

using Lines = std::vector<std::string>;

// Copied into std::string so that cases can build lines with "+".
const std::string kStd(kXmlStandardHeader);
const std::string kPlain(kXmlPlainHeader);

class XmlParserTest : public ::testing::Test {
 protected:
  // Without this, a cleared header or plain mode left by one test would change how the next test's
  // documents are opened.
  void TearDown() override {
    XmlHeader = kStd;
    XmlUtf8 = true;
  }
};

// The message of the EXmlError that opening the lines raises, or nothing.
std::optional<std::string> OpenError(const Lines& lines) {
  try {
    // Constructing the parser runs the header check; the object itself is not needed.
    TXmlParser parser(lines);
  } catch (const EXmlError& e) {
    return e.what();
  }
  return std::nullopt;
}

TEST_F(XmlParserTest, HeaderMustBeOneOfTheTwoExactly) {
  struct Case {
    Lines lines;
    const char* error;  // nullptr: accepted
    bool utf8;
  } cases[] = {
      {{kStd, "<a/>"}, nullptr, true},
      {{kPlain, "<a/>"}, nullptr, false},
      {{"", "   " + kStd + "  "}, nullptr, true},
      {{kStd}, nullptr, true},  // header only: the tree reader finds no element
      // A header broken over lines reads with one space for the break.
      {{"<?xml version=\"1.0\"", "   encoding=\"UTF-8\"?>"}, nullptr, true},
      {{"<?xml version='1.0' encoding='UTF-8'?>"},
       "Error reading XML around line 2: Missing or unrecognized XML header",
       true},
      {{"<?xml version=\"1.0\" encoding=\"utf-8\"?>"},
       "Error reading XML around line 2: Missing or unrecognized XML header",
       true},
      {{"<?xml  version=\"1.0\"?>"},
       "Error reading XML around line 2: Missing or unrecognized XML header",
       true},
      {{"<?xml version=\"1.0\" standalone=\"yes\"?>"},
       "Error reading XML around line 2: Missing or unrecognized XML header",
       true},
      {{"<ZOLm>", kStd},
       "Error reading XML around line 2: Missing or unrecognized XML header",
       true},
      {{}, "Error reading XML around line 1: Missing or unrecognized XML header", true},
      {{"", ""}, "Error reading XML around line 3: Missing or unrecognized XML header", true},
      {{"hello", kStd},
       "Error reading XML around line 3: A tag expected instead of text \"hello \"",
       true},
      {{"<?xml version=", "\"1.0\""},
       "Error reading XML around line 3: Unterminated tag \"<?xml version= \"1.0\"\"",
       true},
  };
  for (const Case& c : cases) {
    // Starting from the opposite mode proves that the parser set `XmlUtf8` rather than leaving an
    // earlier value.
    XmlUtf8 = !c.utf8;
    const auto error = OpenError(c.lines);
    if (c.error == nullptr) {
      // The message is streamed only when the check fails, that is only when `error` holds a
      // value.
      EXPECT_FALSE(error) << c.lines.front() << ": " << *error;
      EXPECT_EQ(XmlUtf8, c.utf8) << c.lines.front();
    } else {
      // value_or turns an unexpected acceptance into a readable mismatch instead of an empty
      // optional.
      EXPECT_EQ(error.value_or("accepted"), c.error);
    }
  }
}

TEST_F(XmlParserTest, WithoutHeaderTheFirstTagIsAnElement) {
  // With no header expected, the header line is not checked and is read as an ordinary tag.
  XmlHeader.clear();
  const Lines lines = {kStd, "<a/>"};
  TXmlParser parser(lines);
  EXPECT_FALSE(XmlUtf8);
  parser.ParseTag(parser.ReadTag());
  EXPECT_EQ(parser.TagName(), "?xml");
  // The tag ends in "?>", not "/>", so it does not count as empty.
  EXPECT_FALSE(parser.EmptyTag());
}

TEST_F(XmlParserTest, ParsesTagNameKindAndAttributeEntries) {
  // `ParseTag` works only on the string it is given; the lines just have to open without error.
  const Lines lines = {kStd};
  TXmlParser parser(lines);
  struct Case {
    std::string tag, name;
    bool end, empty;
    Lines attributes;
  } cases[] = {
      {"<a>", "a", false, false, {}},
      {"</a>", "a", true, false, {}},
      {"<a/>", "a", false, true, {}},
      {"<Ab.c-d_e>", "Ab.c-d_e", false, false, {}},
      {"<a x=\"1 2\" y=3 z>", "a", false, false, {"x=1 2", "y=3", "z="}},
      {"<a z x=\"1\">", "a", false, false, {"z x=1"}},  // a bare name only ends the tag
      {"<a  x=\"1\"  />", "a", false, true, {"x=1"}},
      {"<a x=\"p=q\">", "a", false, false, {"x=p=q"}},
      {"<a x=&quot;&amp;>", "a", false, false, {"x=&quot;&amp;"}},  // values stay encoded
      {"<a b = \"c\">", "a", false, false, {"b =", "\"c\"="}},      // blanks around "="
      {"<a x='1 2'>", "a", false, false, {"x='1", "2'="}},          // single quotes mean nothing
      {"<a x=\"1\" x=\"2\">", "a", false, false, {"x=1", "x=2"}},
      {"<a\tx=1>", "a\tx=1", false, false, {}},  // only a space ends the name
      {"</a x=1>", "a", true, false, {"x=1"}},
      {"</a/>", "a/", true, false, {}},
      {"<!-- note -->", "!--", false, false, {"note --="}},
      {"<>", "", false, false, {}},
      {"</>", "", true, false, {}},
  };
  // One parser serves every case, so each `ParseTag` must replace all results of the one before.
  for (const Case& c : cases) {
    parser.ParseTag(c.tag);
    EXPECT_EQ(parser.TagName(), c.name) << c.tag;
    EXPECT_EQ(parser.EndTag(), c.end) << c.tag;
    EXPECT_EQ(parser.EmptyTag(), c.empty) << c.tag;
    EXPECT_EQ(parser.TagAttributes(), c.attributes) << c.tag;
  }
  // Not a tag: everything is cleared.
  for (std::string_view junk : {"", "a>", "<a", ">"}) {
    // Filling every field first shows that junk clears them rather than leaving them as they were.
    parser.ParseTag("<x y=1/>");
    parser.ParseTag(junk);
    EXPECT_EQ(parser.TagName(), "") << junk;
    EXPECT_FALSE(parser.EmptyTag());
    EXPECT_TRUE(parser.TagAttributes().empty());
  }
}

TEST_F(XmlParserTest, TokenizesAcrossLinesWithOneSpacePerBreak) {
  const Lines lines = {kStd + " <root", "   a=\"1\"", "",           "b=2>  keep  <x>",
                       "  first",       "",           "  second  ", "</x>",
                       "<y>",           "tail"};
  TXmlParser parser(lines);
  // Each line read in is trimmed and joined by one space, so the blank line leaves two spaces
  // before "b=2>".
  EXPECT_EQ(parser.ReadTag(), "<root a=\"1\"  b=2>");  // the blank line adds a space
  // The tag closes on the fourth line.
  EXPECT_EQ(parser.Line(), 4);
  EXPECT_EQ(parser.ReadText(), "  keep  ");  // within the buffer: untouched
  EXPECT_EQ(parser.ReadTag(), "<x>");
  // Trimmed lines joined by one space per break: "first" + " " + "" + " " + "second".
  EXPECT_EQ(parser.ReadText(), "first  second");  // across lines: trimmed at both ends
  EXPECT_EQ(parser.ReadTag(), "</x>");
  // Text between tags on consecutive lines is empty.
  EXPECT_EQ(parser.ReadText(), "");
  EXPECT_EQ(parser.ReadTag(), "<y>");
  // "tail" is still unread in the buffer.
  EXPECT_FALSE(parser.EOL());
  EXPECT_EQ(parser.ReadText(), "tail");  // no "<" follows: the text stays in the buffer
  // At the end of input, with no "<" left, `ReadTag` returns empty instead of throwing.
  EXPECT_EQ(parser.ReadTag(), "");
  EXPECT_TRUE(parser.EOL());
  EXPECT_FALSE(parser.ReadLine());
}

TEST_F(XmlParserTest, RawGreaterThanIsTextAndErrorsCarryTheLineNumber) {
  {
    const Lines lines = {kStd, "<a>x > y</a>"};
    TXmlParser parser(lines);
    parser.ReadTag();
    EXPECT_EQ(parser.ReadText(), "x > y");
  }
  {
    const Lines lines = {kStd, "<a>", "<b", "c=1", "d"};
    TXmlParser parser(lines);
    parser.ReadTag();
    parser.ReadText();
    try {
      parser.ReadTag();
      FAIL() << "no error";
    } catch (const EXmlError& e) {
      EXPECT_STREQ(e.what(), "Error reading XML around line 6: Unterminated tag \"<b c=1 d\"");
    }
  }
}

TEST_F(XmlParserTest, NextAttributeShortensTheRemainder) {
  std::string_view rest = "k=\"v w\"   n=1 bare";
  // Takes the remainder by reference, returns the first entry with its quotes removed, and
  // advances past it and the blanks after it.
  EXPECT_EQ(TXmlParser::NextAttribute(rest), "k=v w");
  EXPECT_EQ(rest, "n=1 bare");
  EXPECT_EQ(TXmlParser::NextAttribute(rest), "n=1");
  // A bare name gets an empty value, shown by the trailing "=".
  EXPECT_EQ(TXmlParser::NextAttribute(rest), "bare=");
  EXPECT_TRUE(rest.empty());
}

}  // namespace
}  // namespace zolm
