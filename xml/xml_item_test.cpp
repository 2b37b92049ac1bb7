/*
 * Tests the XML tree type by building trees, writing them to lines or files, reading them back and
 * comparing the results, and by checking lookups, conversions, error messages and text encodings
 * directly. The fixture resets the global header and the UTF-8 flag before and after each test,
 * because loading changes XmlUtf8 and some tests clear XmlHeader. The helpers wrap the string-list
 * calls (Save, Load), compare two trees node by node (ExpectSameTree), and turn a reading failure
 * into its message (LoadError). RandomTree builds trees in the shape the reader produces, so
 * write-read round trips can be checked over many seeds. XmlFileTest adds a temporary directory
 * for each process for the file tests.
 */
#include "xml/xml_item.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/errors.h"

namespace zolm {
namespace {

// std::string copies of the two header constants, so they can be concatenated with text and
// compared with TextLines entries.
const std::string kStdHeader(kXmlStandardHeader);
const std::string kPlainHeader(kXmlPlainHeader);

class XmlItemTest : public ::testing::Test {
 protected:
  // The header and the UTF-8 flag are globals shared by every test, and loading a plain-header or
  // headerless document leaves XmlUtf8 false; without this reset, one test's mode would carry into
  // the next.
  void SetUp() override {
    XmlHeader = kStdHeader;
    XmlUtf8 = true;
  }
  // The reset is repeated on the way out, so whatever runs after this fixture also sees the
  // standard globals.
  void TearDown() override { SetUp(); }
};

// Writes the whole item into a fresh line list; the header line is included whenever XmlHeader is
// set.
TextLines Save(const TXmlItem& item) {
  TextLines lines;
  item.SaveToStringList(lines);
  return lines;
}

// Reads into a new heap item; a reading error propagates as EXmlError and the item is not
// returned.
std::unique_ptr<TXmlItem> Load(const TextLines& lines) {
  auto item = std::make_unique<TXmlItem>();
  item->LoadFromStringList(lines);
  return item;
}

// Equality of two trees as the dialect can express it: an element whose child
// list is empty counts as a text element.
void ExpectSameTree(const TXmlItem& a, const TXmlItem& b, const std::string& path = "") {
  // A path such as "/ROOT/MIXED/INNER", attached to every failure message so the differing node
  // can be located.
  const std::string here = path + "/" + a.Name();
  EXPECT_EQ(a.Name(), b.Name()) << here;
  EXPECT_EQ(a.Text(), b.Text()) << here;
  // A childless element writes the same way whether or not it is marked as text, so only the
  // combined state "text or childless" is compared. For example, EMPTIED with its only child
  // deleted is not text on one side, but it reads back as an empty element.
  EXPECT_EQ(a.IsText() || a.ItemCount() == 0, b.IsText() || b.ItemCount() == 0) << here;
  // ASSERT ends this level on a count mismatch, so the index loop never reads past the shorter
  // list.
  ASSERT_EQ(a.AttributeCount(), b.AttributeCount()) << here;
  for (int i = 0; i < a.AttributeCount(); ++i) {
    EXPECT_EQ(a.GetAttribute(i)->Name(), b.GetAttribute(i)->Name()) << here;
    EXPECT_EQ(a.GetAttribute(i)->Text(), b.GetAttribute(i)->Text()) << here;
  }
  ASSERT_EQ(a.ItemCount(), b.ItemCount()) << here;
  // Recursion depth equals tree depth; only shallow trees are compared here, while the
  // deep-nesting test walks its chain with a loop instead.
  for (int i = 0; i < a.ItemCount(); ++i) ExpectSameTree(*a.GetItem(i), *b.GetItem(i), here);
}

// Other exception types are not caught and fail the test; a clean load gives the marker
// "accepted".
std::string LoadError(const TextLines& lines) {
  try {
    Load(lines);
  } catch (const EXmlError& e) {
    return e.what();
  }
  return "accepted";
}

// Missing entries give null, "", 0 or false rather than throwing; duplicate attribute names are
// all kept, and a name lookup returns the first one.
TEST_F(XmlItemTest, LookupsGiveNothingInsteadOfFailing) {
  TXmlItem item("e");
  EXPECT_EQ(item.GetAttribute(0), nullptr);
  EXPECT_EQ(item.GetItem(0), nullptr);
  EXPECT_EQ(item.GetItemByName(""), nullptr);
  EXPECT_EQ(item.GetAttributeAsString("a"), "");
  EXPECT_EQ(item.GetItemAsInt("n"), 0);
  EXPECT_FALSE(item.GetItemAsBool("b"));

  item.AddAttribute("a", "first");
  item.AddAttribute("a", "second");
  item.AddAttribute("n", "42");
  // "4x" is not a whole integer, so the typed getter further down gives 0 instead of throwing.
  item.AddAttribute("bad", "4x");
  item.AddAttribute("flag", "yes");
  item.AddTextItem("", "loose text");
  item.AddTextItem("N", "-17");
  item.AddTextItem("B", "maybe");
  // Both "a" entries count as attributes, while the three text items go to the item list, which is
  // why GetItem(3) is null.
  EXPECT_EQ(item.AttributeCount(), 5);
  EXPECT_EQ(item.GetAttributeByName("a")->Text(), "first");
  EXPECT_EQ(item.GetAttribute(1)->Text(), "second");
  EXPECT_EQ(item.GetAttribute(5), nullptr);
  EXPECT_EQ(item.GetAttribute(-1), nullptr);
  EXPECT_EQ(item.GetAttributeAsInt("n"), 42);
  EXPECT_EQ(item.GetAttributeAsInt("bad"), 0);
  EXPECT_TRUE(item.GetAttributeAsBool("flag"));
  EXPECT_EQ(item.GetItemByName("")->Text(), "loose text");  // text items have the empty name
  EXPECT_EQ(item.GetItemAsInt("N"), -17);
  // "maybe" is not a Boolean text, so the getter falls back to false.
  EXPECT_FALSE(item.GetItemAsBool("B"));
  EXPECT_EQ(item.GetItem(3), nullptr);
  EXPECT_EQ(item.GetItemByName("n"), nullptr);  // names are case-sensitive
}

// Each row holds a text, whether it is an integer and its value, and whether it is a Boolean. A
// leading '+' is accepted, -2147483648 fits in int but 2147483648 does not, and decimals, trailing
// letters and a leading blank are rejected. "0", "True" and "no" read as Booleans.
TEST_F(XmlItemTest, IntegerAndBooleanTexts) {
  struct Case {
    std::string text;
    bool isInt;
    int value;
    bool isBool;
  } cases[] = {
      {"0", true, 0, true},       {"-2147483648", true, -2147483647 - 1, false},
      {"+12", true, 12, false},   {"2147483648", false, 0, false},
      {"", false, 0, false},      {"1.5", false, 0, false},
      {"12abc", false, 0, false}, {"True", false, 0, true},
      {"no", false, 0, true},     {" yes", false, 0, false},
  };
  for (const Case& c : cases) {
    TXmlItem item("x", c.text);
    EXPECT_EQ(item.HasInteger(), c.isInt) << c.text;
    EXPECT_EQ(item.HasBoolean(), c.isBool) << c.text;
    if (c.isInt) {
      // AsInteger is compared only where HasInteger holds; its failure on a non-integer is checked
      // with "abc" below.
      EXPECT_EQ(item.AsInteger(), c.value) << c.text;
    }
  }
  TXmlItem item("x", "abc");
  try {
    item.AsInteger();
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "'abc' is not a valid integer value");
  }
  try {
    item.AsBoolean();
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "\"abc\" is not a valid Boolean value");
  }
  item.SetAsInteger(-7);
  EXPECT_EQ(item.Text(), "-7");
  item.SetAsBoolean(true);
  EXPECT_EQ(item.AsString(), "True");
  item.SetAsBoolean(false);
  EXPECT_EQ(item.Text(), "False");
  // Decoding removes one level only: "&lt;" becomes '<', "&amp;lt;" becomes the text "&lt;", and
  // "&nbsp;" becomes a blank.
  item.SetAsXmlString("a&lt;&amp;lt;&nbsp;");
  EXPECT_EQ(item.Text(), "a<&lt; ");
  // AsXmlString escapes the five markup characters and writes CR and LF as &cr; and &lf;, keeping
  // the tab and the blanks. AsXmlEncodedString also turns the leading and trailing blanks into
  // &nbsp;, since lines are trimmed on reading.
  item.SetText(" <\"it's\">\r\n\t& ");
  EXPECT_EQ(item.AsXmlString(), " &lt;&quot;it&apos;s&quot;&gt;&cr;&lf;\t&amp; ");
  EXPECT_EQ(item.AsXmlEncodedString(), "&nbsp;&lt;&quot;it&apos;s&quot;&gt;&cr;&lf;\t&amp;&nbsp;");
}

// Covers the writer's output for each element form: escaped and duplicate attributes, <EMPTY/>, a
// one-line text element, a bare unnamed text line, mixed content, and an element that once had
// children.
TEST_F(XmlItemTest, WritesEveryElementForm) {
  TXmlItem root("ROOT");
  root.AddAttribute("id", "a \"b\" <c> & d\te");
  root.AddAttribute("id", "");
  root.NewItem("EMPTY");
  root.AddTextItem("TEXT", "  two blanks  ");
  root.AddTextItem("", " loose\ttext ");
  TXmlItem* mixed = root.NewItem("MIXED");
  mixed->AddAttribute("k", "v");
  mixed->NewItem("INNER")->AddTextItem("DEEP", "x");
  // Text set on an element that has children is written after the last child, on a line of its
  // own, with its edge blanks encoded.
  mixed->SetText(" after ");
  TXmlItem* emptied = root.NewItem("EMPTIED");
  emptied->NewItem("GONE");
  // With its only child deleted, EMPTIED still writes an opening and a closing tag on two lines,
  // unlike EMPTY.
  emptied->Items()->Delete(0);
  root.AddTextItem("LINES", "a\r\nb");

  // Indentation is two blanks per level. A text element keeps its blanks as they stand between its
  // tags, while a bare text line gets &nbsp; at its ends. Attribute values keep the tab but escape
  // quotes, '<', '>' and '&'.
  const TextLines expected = {
      kStdHeader,
      "<ROOT id=\"a &quot;b&quot; &lt;c&gt; &amp; d\te\" id=\"\">",
      "  <EMPTY/>",
      "  <TEXT>  two blanks  </TEXT>",
      "  &nbsp;loose\ttext&nbsp;",
      "  <MIXED k=\"v\">",
      "    <INNER>",
      "      <DEEP>x</DEEP>",
      "    </INNER>",
      "    &nbsp;after&nbsp;",
      "  </MIXED>",
      "  <EMPTIED>",
      "  </EMPTIED>",
      "  <LINES>a&cr;&lf;b</LINES>",
      "</ROOT>",
  };
  EXPECT_EQ(Save(root), expected);

  // Indentation starts at the level given.
  TextLines lines = {"keep"};
  // No header is written here, and the lines are appended after "keep". The first line gets three
  // blanks, and each nesting level still adds two, so INNER starts at five.
  mixed->AppendToStringList(lines, 3);
  EXPECT_EQ(lines, (TextLines{"keep", "   <MIXED k=\"v\">", "     <INNER>", "       <DEEP>x</DEEP>",
                              "     </INNER>", "     &nbsp;after&nbsp;", "   </MIXED>"}));

  // Reading back gives the same tree; the emptied element reads as an empty one.
  auto back = Load(expected);
  ExpectSameTree(root, *back);
  EXPECT_TRUE(back->GetItemByName("EMPTIED")->IsEmpty());
  // Index 11 is the EMPTIED line, because index 0 holds the header.
  EXPECT_EQ(Save(*back)[11], "  <EMPTIED/>");

  // With no header configured, only the element is written; the fixture restores the header
  // afterwards.
  XmlHeader.clear();
  TXmlItem bare("ZOLm");
  EXPECT_EQ(Save(bare), TextLines{"<ZOLm/>"});
}

// Covers the input the reader accepts: blank lines and indentation around the header, duplicate,
// unquoted and valueless attributes, extra blanks in tags, both self-closing forms, tags split
// over lines, entities, and mixed content. Anything after the root's end tag is not read.
TEST_F(XmlItemTest, ReadsTheAcceptedDialect) {
  const TextLines lines = {
      "",
      "   " + kStdHeader,
      "",
      "<doc  a=\"x y\" b=2 a=\"&lt;&amp;lt;&gt;\" c   >",
      "  lead text",
      "  <e1/>",
      "  <e2 />",
      "  <e3 k=\"v\"/>",
      "  between",
      "  text <t> keep  blanks </t> tail",
      "  <broken",
      "     attr=\"1\">line one",
      "",
      "    line two  </broken>",
      "  <raw>a > b &nbsp;&tab;&quot;&apos;&cr;&lf;&copy;</raw>",
      "  <mixed>",
      "    &nbsp; first &tab;",
      "    <sub></sub>",
      "    last &amp; final&nbsp;",
      "  </mixed>",
      "  trailing",
      "</doc>",
      "<ignored> after the root element is never read <",
  };
  auto doc = Load(lines);
  EXPECT_EQ(doc->Name(), "doc");
  // Four entries: both "a" entries, the unquoted b=2, and c, which has no '=' and so gets the
  // empty value; the name lookup gives the first "a".
  ASSERT_EQ(doc->AttributeCount(), 4);
  EXPECT_EQ(doc->GetAttribute(0)->Text(), "x y");
  EXPECT_EQ(doc->GetAttribute(1)->Text(), "2");
  // One level of decoding: "&lt;&amp;lt;&gt;" gives "<&lt;>".
  EXPECT_EQ(doc->GetAttribute(2)->Text(), "<&lt;>");
  EXPECT_EQ(doc->GetAttribute(3)->Name(), "c");
  EXPECT_EQ(doc->GetAttribute(3)->Text(), "");
  EXPECT_EQ(doc->GetAttributeByName("a")->Text(), "x y");

  std::vector<std::pair<std::string, std::string>> children;
  for (int i = 0; i < doc->ItemCount(); ++i) {
    children.emplace_back(doc->GetItem(i)->Name(), doc->GetItem(i)->Text());
  }
  // Texts between doc's children become unnamed items in order, and the piece after the last child
  // becomes doc's own text. "between" and "text" lie on two lines and are joined by the space that
  // a line break reads as. In "broken", the empty line adds a second space, and the blanks before
  // its end tag are trimmed away.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"", "lead text"},
      {"e1", ""},
      {"e2", ""},
      {"e3", ""},
      {"", "between text"},     // gathered over line breaks: trimmed
      {"t", " keep  blanks "},  // within the buffer: kept as it stands
      {"", "tail"},
      {"broken", "line one  line two"},  // across lines: the blank line adds a space
      {"raw", "a > b  \t\"'\r\n&copy;"},
      {"mixed", "last & final "},
  };
  // In raw, a bare '>' is kept, &nbsp; and &tab; decode to a blank and a tab, and the unknown
  // &copy; stays as it stands.
  EXPECT_EQ(children, expected);
  EXPECT_EQ(doc->Text(), "trailing");
  EXPECT_TRUE(doc->GetItem(1)->IsEmpty());
  EXPECT_EQ(doc->GetItemByName("e3")->GetAttributeAsString("k"), "v");
  EXPECT_EQ(doc->GetItemByName("broken")->GetAttributeAsInt("attr"), 1);
  const TXmlItem* mixed = doc->GetItemByName("mixed");
  // Two items: the text before <sub>, and sub itself. The line's own indentation is trimmed, but
  // "&nbsp; first &tab;" decodes to two blanks, "first", a blank and a tab.
  ASSERT_EQ(mixed->ItemCount(), 2);
  EXPECT_EQ(mixed->GetItem(0)->Name(), "");
  EXPECT_EQ(mixed->GetItem(0)->Text(), "  first \t");
  EXPECT_TRUE(mixed->GetItem(1)->IsEmpty());

  // Written back: each text item on a line of its own, the last piece after
  // the last child.
  const TextLines written = Save(*mixed);
  EXPECT_EQ(written, (TextLines{kStdHeader, "<mixed>", "  &nbsp;&nbsp;first&nbsp;&tab;", "  <sub/>",
                                "  last &amp; final&nbsp;", "</mixed>"}));
}

TEST_F(XmlItemTest, ReportsEveryReadingErrorWithItsLine) {
  const std::string p = "Error reading XML around line ";
  struct Case {
    TextLines lines;
    std::string error;
  } cases[] = {
      {{kStdHeader, "</a>"}, p + "3: Expecting an opening tag instead of \"</a>\""},
      {{kStdHeader, "<a>", "<b>", "</a>"},
       p + "5: Expecting terminating tag \"</b>\" instead of \"</a>\""},
      {{kStdHeader, "<a>", "text"}, p + "4: Missing tag \"</a>\""},
      {{kStdHeader, "<A>", "</a>"},
       p + "4: Expecting terminating tag \"</A>\" instead of \"</a>\""},
      {{kStdHeader, "  x", "<a/>"}, p + "4: A tag expected instead of text \"x \""},
      {{kStdHeader, "<a>", "<b", "c=1"}, p + "5: Unterminated tag \"<b c=1\""},
      {{kStdHeader, "<a>", "<!-- note -->", "</a>"},
       p + "5: Expecting terminating tag \"</!-->\" instead of \"</a>\""},
      {{kStdHeader, "<a><![CDATA[x]]></a>"},
       p + "3: Expecting terminating tag \"</![CDATA[x]]>\" instead of \"</a>\""},
      {{kStdHeader, "<!DOCTYPE a>", "<a/>"}, p + "4: Missing tag \"</!DOCTYPE>\""},
      {{kStdHeader, "<a>", "<?pi x?>", "</a>"},
       p + "5: Expecting terminating tag \"</?pi>\" instead of \"</a>\""},
      {{"<a/>"}, p + "2: Missing or unrecognized XML header"},
      {{"<?xml version='1.0' encoding='UTF-8'?>", "<a/>"},
       p + "2: Missing or unrecognized XML header"},
      {{kStdHeader, "<a x=\"1\"/>", "junk"}, "accepted"},
      {{kStdHeader, "<a>", "</a>", "</b>"}, "accepted"},
  };
  // The second line labels each case, since every case has at least two lines except the
  // headerless one, whose label falls back to nothing.
  for (const Case& c : cases) EXPECT_EQ(LoadError(c.lines), c.error) << c.lines[1];
}

TEST_F(XmlItemTest, HeaderOnlyDocumentAndTheHeaderModes) {
  TXmlItem item("kept", "as it was");
  // A document with nothing but a header leaves the item as it was: same name, same text, still a
  // text item.
  item.LoadFromStringList({kStdHeader, "   "});
  EXPECT_EQ(item.Name(), "kept");
  EXPECT_EQ(item.Text(), "as it was");
  EXPECT_TRUE(item.IsText());

  // Plain mode keeps the bytes of values as they stand; UTF-8 mode guarantees
  // UTF-8 and replaces malformed sequences.
  auto plain = Load({kPlainHeader, "<v>caf\xE9</v>"});
  EXPECT_FALSE(XmlUtf8);
  EXPECT_EQ(plain->Text(), "caf\xE9");
  auto utf = Load({kStdHeader, "<v>caf\xE9 \xC5\xBE</v>"});
  EXPECT_TRUE(XmlUtf8);
  // The lone byte E9 is not valid UTF-8 and becomes EF BF BD (U+FFFD), while the valid two-byte
  // sequence after it is kept.
  EXPECT_EQ(utf->Text(), "caf\xEF\xBF\xBD \xC5\xBE");

  // Without a header, a header line reads as an element that is never closed.
  XmlHeader.clear();
  EXPECT_EQ(LoadError({kStdHeader, "<MODEL/>"}),
            "Error reading XML around line 3: Missing tag \"</?xml>\"");
  auto model = Load({"<MODEL>", "<NAME>m</NAME>", "</MODEL>"});
  EXPECT_EQ(model->GetItemAsString("NAME"), "m");
  EXPECT_FALSE(XmlUtf8);
}

// Random trees in the form the reader produces: an optional text item before
// each child, the element's own text after the last child, names that the
// writer can put into a tag unchanged.
class RandomTree {
 public:
  // The same seed always yields the same tree, so a failing seed can be reproduced.
  explicit RandomTree(unsigned seed) : rng_(seed) {}

  // Gives up to two attributes and up to three children per element, none at depth 0, so Make(3)
  // nests at most four levels. Empty texts are never added as text items.
  std::unique_ptr<TXmlItem> Make(int depth) {
    auto item = std::make_unique<TXmlItem>(Name());
    for (int n = Pick(3); n > 0; --n) item->AddAttribute(Name(), Text());
    const int children = depth > 0 ? Pick(4) : 0;
    for (int i = 0; i < children; ++i) {
      if (Pick(2) == 0) {
        std::string t = Text();
        if (!t.empty()) item->AddTextItem("", t);
      }
      item->AddItem(Make(depth - 1));
    }
    if (Pick(2) == 0) item->SetText(Text());
    return item;
  }

 private:
  // A value in [0, n); n must be positive.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  std::string Name() {
    // None of the names contains a blank, '=', '"' or '>', which tag parsing would split on or
    // strip.
    static const std::string names[] = {"A", "NAME", "x.y", "\xC5\xA1\xC4\x8D", "a-b_c", "v1"};
    return names[Pick(6)];
  }
  std::string Text() {
    // The pieces mix markup characters, CR and LF, blanks and tabs, text that already looks
    // escaped, and UTF-8 sequences of two, three and four bytes, so escaping, encoding of edge
    // blanks and decoding are all exercised. A text has zero to seven pieces.
    static const std::string pieces[] = {"&",
                                         "<",
                                         ">",
                                         "'",
                                         "\"",
                                         "\r",
                                         "\n",
                                         " ",
                                         "\t",
                                         "=",
                                         "/",
                                         "a",
                                         "Z9",
                                         "&amp;",
                                         "&lt;",
                                         "\xC3\xA9",
                                         "\xE2\x82\xAC",
                                         "\xF0\x9F\x98\x80",
                                         "0",
                                         ";"};
    std::string s;
    for (int n = Pick(8); n > 0; --n) s += pieces[Pick(20)];
    return s;
  }
  std::mt19937 rng_;
};

// For each of 200 seeds, the read tree must equal the original, and writing it again must
// reproduce the same lines exactly. The loop stops at the first failing seed.
TEST_F(XmlItemTest, RandomTreesSurviveWriteAndRead) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    RandomTree gen(seed);
    auto tree = gen.Make(3);
    const TextLines written = Save(*tree);
    auto back = Load(written);
    ExpectSameTree(*tree, *back);
    EXPECT_EQ(Save(*back), written) << "seed " << seed;
    if (HasFailure()) break;
  }
}

TEST_F(XmlItemTest, TreesMadeAndFreedInAnyOrderStayIntact) {
  // Items and lists of many trees share storage that is reused as soon as
  // it is freed: trees freed in any order must leave the others untouched.
  std::vector<std::unique_ptr<TXmlItem>> trees;
  std::vector<TextLines> written;
  // A fixed seed makes the order of creation and deletion repeatable.
  std::mt19937 rng(11);
  for (unsigned round = 0; round < 300; ++round) {
    // About one round in three frees a random earlier tree; written is erased at the same index,
    // so the two vectors stay in step.
    if (!trees.empty() && rng() % 3 == 0) {
      const std::size_t victim = rng() % trees.size();
      trees.erase(trees.begin() + static_cast<std::ptrdiff_t>(victim));
      written.erase(written.begin() + static_cast<std::ptrdiff_t>(victim));
    }
    RandomTree gen(round + 1000);
    trees.push_back(gen.Make(static_cast<int>(rng() % 5)));
    written.push_back(Save(*trees.back()));
    // Single items come and go between the trees as well.
    delete new TXmlItem("lone", "item");
    // Every 50 rounds, each surviving tree must still write exactly as it did when it was made.
    if (round % 50 == 49) {
      for (std::size_t i = 0; i < trees.size(); ++i)
        ASSERT_EQ(Save(*trees[i]), written[i]) << round;
    }
  }
  // Everything freed, then a large document made afresh.
  trees.clear();
  TXmlItem big("BIG");
  // 5000 children grow the item list after all the earlier trees were freed; sampling every 499th
  // index checks both order and content.
  for (int i = 0; i < 5000; ++i) big.NewItem("E")->AddAttribute("n", std::to_string(i));
  ASSERT_EQ(big.ItemCount(), 5000);
  for (int i = 0; i < 5000; i += 499) EXPECT_EQ(big.GetItem(i)->GetAttributeAsInt("n"), i);
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary mode, so CR LF pairs are returned as they stand in the file.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  // The temporary stream is flushed and closed at the end of the statement, before the file is
  // read.
  std::ofstream(path, std::ios::binary) << bytes;
}

class XmlFileTest : public XmlItemTest {
 protected:
  void SetUp() override {
    XmlItemTest::SetUp();
    // The process id in the name keeps concurrent test runs apart; the directory and its contents
    // are removed in TearDown.
    dir_ = std::filesystem::temp_directory_path() / ("xml_item_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    XmlItemTest::TearDown();
  }
  std::filesystem::path dir_;
};

// The file must hold the header, then CR LF after every line including the last, no byte-order
// mark, and multi-byte UTF-8 names and values as they stand.
TEST_F(XmlFileTest, SavesUtf8WithCrLfAndNoByteOrderMark) {
  TXmlItem root("ZOLm");
  root.AddTextItem("NAME", "\xC5\xA0kofja Loka \xE2\x82\xAC");
  root.NewItem(
          "\xC4\x8C"
          "AS")
      ->AddAttribute("\xC3\xA9t\xC3\xA9", " \xC3\xA0 ");
  const std::string file = (dir_ / "m.zlm").string();
  root.SaveToFile(file);
  EXPECT_EQ(ReadBytes(file), kStdHeader +
                                 "\r\n<ZOLm>\r\n  <NAME>\xC5\xA0kofja Loka \xE2\x82\xAC</NAME>\r\n"
                                 "  <\xC4\x8C"
                                 "AS \xC3\xA9t\xC3\xA9=\" \xC3\xA0 \"/>\r\n</ZOLm>\r\n");
  TXmlItem back;
  back.LoadFromFile(file);
  ExpectSameTree(root, back);
}

// The UTF-16 bytes of a text, with its byte-order mark.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  // The mark comes first: FE FF for big-endian, FF FE for little-endian; each code unit is then
  // written as two bytes in that order.
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t c : text) {
    const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  }
  return bytes;
}

// Each encoding of the same document must load to identical UTF-8 values. The cp1252 cases hold
// single-byte characters, under the standard header and under the plain header with LF and no
// final break. File loading converts these to UTF-8, whereas in-memory loading replaced E9 with
// U+FFFD.
TEST_F(XmlFileTest, ReadsEveryTextEncoding) {
  // The same document: attribute "\u00e9", text "\u017e\u00e9".
  const std::u16string doc16 =
      u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<V a=\"\u00e9\">\u017e\u00e9</V>\r\n";
  const std::string doc8 = kStdHeader + "\r\n<V a=\"\xC3\xA9\">\xC5\xBE\xC3\xA9</V>";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"utf8", doc8 + "\r\n"},
      {"utf8bom", "\xEF\xBB\xBF" + doc8},
      {"utf16le", Utf16(doc16, false)},
      {"utf16be", Utf16(doc16, true)},
      {"cp1252", kStdHeader + "\r\n<V a=\"\xE9\">\x9E\xE9</V>\r\n"},
      {"cp1252plain", kPlainHeader + "\n<V a=\"\xE9\">\x9E\xE9</V>"},
  };
  for (const Case& c : cases) {
    const std::string file = (dir_ / c.name).string();
    WriteBytes(file, c.bytes);
    TXmlItem item;
    item.LoadFromFile(file);
    EXPECT_EQ(item.Name(), "V") << c.name;
    EXPECT_EQ(item.GetAttributeAsString("a"), "\xC3\xA9") << c.name;
    EXPECT_EQ(item.Text(), "\xC5\xBE\xC3\xA9") << c.name;
  }
}

TEST_F(XmlFileTest, MissingFileFailsWithTheFileError) {
  TXmlItem item;
  const std::string file = (dir_ / "none.zlm").string();
  try {
    item.LoadFromFile(file);
    FAIL();
  } catch (const EFileError& e) {
    // rfind from position 0 is a prefix test; the text after the fixed prefix and path may vary,
    // so only the start is checked.
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file \"" + file + "\". ", 0), 0u)
        << e.what();
  }
}

TEST_F(XmlItemTest, DeepNestingNeedsNoRecursion) {
  constexpr int kDepth = 100000;
  TextLines lines = {kStdHeader};
  lines.reserve(2 * kDepth + 1);
  for (int i = 0; i < kDepth; ++i) lines.push_back("<n>");
  lines.push_back("x");
  for (int i = 0; i < kDepth; ++i) lines.push_back("</n>");

  auto doc = Load(lines);
  // The root counts as depth 1; the first-child chain is walked with a loop.
  int depth = 1;
  const TXmlItem* item = doc.get();
  while (item->ItemCount() > 0) {
    item = item->GetItem(0);
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(item->Text(), "x");

  // Written with its indentation capped, it still reads back the same.
  const TextLines written = Save(*doc);
  // The header plus 99999 opening lines, one "<n>x</n>" line and 99999 closing lines make
  // 2*kDepth. The innermost line, at index kDepth, shows that indentation stops at 200 blanks.
  ASSERT_EQ(written.size(), 2u * kDepth);
  EXPECT_EQ(written[kDepth], std::string(200, ' ') + "<n>x</n>");
  auto again = Load(written);
  EXPECT_EQ(Save(*again), written);

  // Unclosed to the very end: a clear error, and the partial tree is released.
  lines.resize(kDepth + 1);
  EXPECT_EQ(LoadError(lines), "Error reading XML around line " + std::to_string(kDepth + 2) +
                                  ": Missing tag \"</n>\"");
}

}  // namespace
}  // namespace zolm
