/*
 * Tokenizes a line list into raw tags and texts for the tree reader. Lines are pulled into a
 * single buffer only when a search for '<' or '>' runs past what is already buffered; FPos marks
 * the consumed front, and Rest() is what is left. FLine counts the lines taken, so that Failure
 * can name a line. ParseTag splits a raw tag into its name, end or empty flags and "name=value"
 * entries.
 */
#include "xml/xml_parser.h"

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "xml/xml_text.h"

namespace zolm {

namespace {

constexpr auto npos = std::string_view::npos;

}  // namespace

// With XmlHeader empty, no header is read and XmlUtf8 stays false. The plain header counts as the
// configured one but turns UTF-8 mode off. Reaching end of input while looking for the header also
// fails.
TXmlParser::TXmlParser(const std::vector<std::string>& AList) : FList(AList) {
  ClearTag();
  XmlUtf8 = !XmlHeader.empty();
  std::string header;
  if (!XmlHeader.empty()) header = ReadTag();
  if (header == kXmlPlainHeader) {
    header = XmlHeader;
    XmlUtf8 = false;
  }
  if (header != XmlHeader || FEOL) throw Failure(std::string(msg::kXmlMissingHeader));
}

EXmlError TXmlParser::Failure(const std::string& AText) const {
  return EXmlError(Format(msg::kXmlErrorPrefix, FLine + 1) + AText);
}

void TXmlParser::ClearTag() {
  FTagName.clear();
  FEmptyTag = false;
  FEndTag = false;
  FTagAttributes.clear();
}

bool TXmlParser::ReadLine() {
  if (FLine >= static_cast<int>(FList.size())) return false;
  const std::string_view line = TrimView(FList[static_cast<std::size_t>(FLine)]);
  ++FLine;
  // When everything buffered has been consumed, the new line replaces the buffer and no space is
  // added.
  if (FPos == FStr.size()) {
    FStr.assign(line);
    FPos = 0;
  } else {
    // Drop the consumed front once it is at least as long as what is left:
    // each byte is then moved at most once per byte consumed, which keeps the
    // whole read linear.
    if (FPos >= FStr.size() - FPos) {
      FStr.erase(0, FPos);
      FPos = 0;
    }
    // The space stands for the line break: "<b" followed by "c=1" gives "<b c=1".
    FStr += ' ';
    FStr += line;
  }
  return true;
}

std::size_t TXmlParser::FindReading(char C, std::size_t From) {
  for (;;) {
    const std::size_t p = Rest().find(C, From);
    if (p != npos) return p;
    // Text already searched is not searched again.
    From = Rest().size();
    if (!ReadLine()) return npos;
  }
}

std::string_view TXmlParser::NextTag() {
  ClearTag();
  const std::size_t p = FindReading('<', 0);
  if (p == npos) {
    FEOL = true;
    return {};
  }
  const std::string_view before = Rest().substr(0, p);
  // Blanks before a tag are allowed; any other text fails, and the message quotes it.
  if (!TrimView(before).empty()) throw Failure(Format(msg::kXmlTagExpected, before));
  FPos += p;
  // The search starts at 1 to skip the '<' at offset 0.
  const std::size_t q = FindReading('>', 1);
  if (q == npos) throw Failure(Format(msg::kXmlUnterminatedTag, Rest()));
  // The view is taken before FPos moves; it stays valid only until ReadLine next changes FStr,
  // which is why ReadTag copies it.
  const std::string_view tag = Rest().substr(0, q + 1);
  FPos += q + 1;
  return tag;
}

std::string TXmlParser::ReadTag() { return std::string(NextTag()); }

void TXmlParser::ParseTag(std::string_view S) {
  ClearTag();
  // Anything not shaped like "<...>", including the empty result at end of input, leaves the
  // cleared state with an empty name.
  if (FEOL || S.empty() || S.front() != '<' || S.back() != '>') return;
  S = S.substr(1, S.size() - 2);
  if (S.starts_with('/')) {
    FEndTag = true;
    S.remove_prefix(1);
  } else if (S.ends_with('/')) {
    FEmptyTag = true;
    S.remove_suffix(1);
  }
  // Only a space separates the name from the attributes; a tag with no space is just a name.
  const std::size_t p = S.find(' ');
  if (p == npos) {
    FTagName.assign(S);
    return;
  }
  FTagName.assign(S.substr(0, p));
  std::string_view rest = TrimView(S.substr(p + 1));
  while (!rest.empty()) FTagAttributes.push_back(NextAttribute(rest));
}

std::string TXmlParser::NextAttribute(std::string_view& R) {
  bool seenEq = false;
  bool inQuote = false;
  std::size_t len = R.size();
  // A quote toggles only after '=', and a blank ends the entry only after '=' and outside quotes.
  // For `a="x y" b=2`, the first entry is `a=x y` and R becomes `b=2`.
  for (std::size_t i = 0; i < R.size(); ++i) {
    const char c = R[i];
    if (c == '=') {
      seenEq = true;
    } else if (c == '"' && seenEq) {
      inQuote = !inQuote;
    } else if (c == ' ' && seenEq && !inQuote) {
      len = i;
      break;
    }
  }
  std::string entry;
  if (!seenEq) {
    // A bare name: the whole remainder is the name, the value is empty.
    entry.reserve(R.size() + 1);
    entry.append(R);
    entry.push_back('=');
    R = {};
    return entry;
  }
  // Every quote character is dropped, not only the outer pair.
  entry.reserve(len);
  for (char c : R.substr(0, len)) {
    if (c != '"') entry.push_back(c);
  }
  R = TrimView(R.substr(len));
  return entry;
}

std::string TXmlParser::ReadText() {
  std::string text;
  ReadTextTo(text);
  return text;
}

void TXmlParser::ReadTextTo(std::string& Out) {
  // Case one: a '<' already in the buffer gives the text as it stands, without reading lines or
  // trimming.
  std::size_t p = Rest().find('<');
  if (p != npos) {
    Out.assign(Rest().substr(0, p));
    FPos += p;
    return;
  }
  const std::size_t searched = Rest().size();
  // Case two: an empty buffer with no lines left sets EOL and gives empty text.
  if (searched == 0 && !ReadLine()) {
    FEOL = true;
    Out.clear();
    return;
  }
  // Text that runs over line breaks loses the blanks at its two ends.
  p = FindReading('<', searched);
  if (p == npos) {
    Out.assign(TrimView(Rest()));
    return;
  }
  Out.assign(TrimView(Rest().substr(0, p)));
  FPos += p;
}

}  // namespace zolm
