// The tokenizer of the XML dialect.
//
// A `TXmlParser` reads one document from lines held by the caller (it keeps a
// reference to them, they must outlive it) and turns them into raw tags and
// texts. Construction checks the header and sets `XmlUtf8`. The tree reader
// (`TXmlItem::LoadFromStringList`) drives it: `ReadTag` + `ParseTag` for the
// root, then `ReadText`, `ReadTag`, `ParseTag` until each element's end tag.
//
// Lines are trimmed as they are taken, and a line break reads as one space.
// The buffer keeps a read position instead of cutting consumed text off its
// front, so a document of any size is tokenized in linear time.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xml/xml_error.h"

namespace zolm {

class TXmlParser {
 public:
  // Binds the lines and reads the header; throws EXmlError when it is missing
  // or is neither the standard nor the plain header.
  explicit TXmlParser(const std::vector<std::string>& AList);

  TXmlParser(const TXmlParser&) = delete;
  TXmlParser& operator=(const TXmlParser&) = delete;

  // Forgets the tag last parsed.
  void ClearTag();

  // Appends the next line, trimmed, to the buffer (after one space unless the
  // buffer is empty); false at end of input.
  bool ReadLine();

  // The next raw tag, from "<" to the next ">" inclusive; empty at end of
  // input (then `EOL` is set). Only blanks may stand before it.
  std::string ReadTag();

  // Fills TagName, EndTag, EmptyTag and TagAttributes from a raw tag.
  void ParseTag(std::string_view S);

  // The text before the next "<": as it stands when it lies in the buffer
  // already, trimmed when further lines had to be read for it.
  std::string ReadText();
  // ReadText into Out, whose storage is reused.
  void ReadTextTo(std::string& Out);

  // Takes the next attribute entry ("name=value", quotes removed, value still
  // encoded) off the front of R, a trimmed tag remainder; R is shortened.
  static std::string NextAttribute(std::string_view& R);

  const std::string& TagName() const { return FTagName; }
  bool EmptyTag() const { return FEmptyTag; }
  bool EndTag() const { return FEndTag; }
  // One entry per attribute of the tag last parsed, in order: name=value.
  const std::vector<std::string>& TagAttributes() const { return FTagAttributes; }
  // End of input was met while a tag or text was looked for.
  bool EOL() const { return FEOL; }
  // Number of lines consumed so far.
  int Line() const { return FLine; }

  // A reading error at the current position: the message gets the prefix
  // with the line number (one more than the lines consumed).
  EXmlError Failure(const std::string& AText) const;

 private:
  // The raw tag as ReadTag finds it, as a view into the buffer that stays
  // valid until the buffer next changes.
  std::string_view NextTag();
  // Unconsumed part of the buffer.
  std::string_view Rest() const { return std::string_view(FStr).substr(FPos); }
  // Position of C in the unconsumed buffer, looking from offset From on and
  // reading further lines while it is missing; npos at end of input.
  std::size_t FindReading(char C, std::size_t From);

  const std::vector<std::string>& FList;
  int FLine = 0;
  std::string FStr;  // the buffer; FStr[0, FPos) is consumed
  std::size_t FPos = 0;
  bool FEOL = false;
  std::string FTagName;
  std::vector<std::string> FTagAttributes;
  bool FEmptyTag = false;
  bool FEndTag = false;

  friend class TXmlItem;
};

}  // namespace zolm
