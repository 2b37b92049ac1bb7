// Fuzz target of the XML reader and writer.
//
// The input is split into lines (at CR LF, CR or LF) and read into an item
// tree; reading errors are expected and ignored. A tree that was read is
// written, read back and written again: both writings must be equal. A first
// byte "!" selects documents without a header line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "xml/xml_item.h"

namespace {

using zolm::TextLines;
using zolm::TXmlItem;

TextLines SplitLines(std::string_view text) {
  TextLines lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool IsControl(char c) { return static_cast<unsigned char>(c) <= 0x20 && c != ' ' && c != '\t'; }

// Text on a line of its own keeps only the blanks that are written as
// entities; other control characters at its ends are trimmed away.
bool SurvivesOwnLine(const std::string& text) {
  return text.empty() || (!IsControl(text.front()) && !IsControl(text.back()));
}

// Whether the writer can express the tree: names go into tags unchanged, so
// names that would read back as something else are left out of the check.
bool Writable(const TXmlItem& root) {
  std::vector<const TXmlItem*> todo{&root};
  while (!todo.empty()) {
    const TXmlItem* item = todo.back();
    todo.pop_back();
    const std::string& name = item->Name();
    if (name.empty() || name.find(' ') != std::string::npos || name.back() == '/') return false;
    for (int i = 0; i < item->AttributeCount(); ++i) {
      // Blanks split attributes, quotes are removed, and the remainder of a
      // tag is trimmed before each attribute.
      const std::string& att = item->GetAttribute(i)->Name();
      if (att.find_first_of(" \"") != std::string::npos) return false;
      if (!att.empty() && static_cast<unsigned char>(att.front()) <= 0x20) return false;
    }
    if (!item->IsText() && !SurvivesOwnLine(item->Text())) return false;
    for (int i = 0; i < item->ItemCount(); ++i) {
      const TXmlItem* child = item->GetItem(i);
      if (!child->Name().empty()) {
        todo.push_back(child);
        continue;
      }
      // A child without name is written as a text item; it reads back as one
      // only where the reader makes text items: non-empty text right before
      // a named child. ("< />" makes an element without name.)
      const TXmlItem* next = item->GetItem(i + 1);
      if (child->Text().empty() || !SurvivesOwnLine(child->Text()) || !child->IsText() ||
          child->AttributeCount() > 0 || next == nullptr || next->Name().empty()) {
        return false;
      }
    }
  }
  return true;
}

// Writes the tree with the header of the mode it was read in.
TextLines Write(const TXmlItem& item, bool plain) {
  TextLines lines;
  item.SaveToStringList(lines);
  if (plain && !zolm::XmlHeader.empty()) lines[0] = std::string(zolm::kXmlPlainHeader);
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zolm::XmlHeader = std::string(zolm::kXmlStandardHeader);
  if (text.starts_with('!')) {
    zolm::XmlHeader.clear();
    text.remove_prefix(1);
  }
  const TextLines lines = SplitLines(text);

  TXmlItem doc;
  try {
    doc.LoadFromStringList(lines);
  } catch (const zolm::Exception&) {
    return 0;
  }
  const bool plain = !zolm::XmlUtf8;
  if (!Writable(doc)) return 0;

  // What was written must read back (an exception here is a finding) and
  // write the same lines again.
  const TextLines first = Write(doc, plain);
  TXmlItem back;
  back.LoadFromStringList(first);
  if (Write(back, plain) != first) std::abort();
  return 0;
}
