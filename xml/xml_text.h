// Header lines, document mode and character entities of the XML dialect.
//
// The dialect knows exactly nine entities (the table in xml_text.cpp) and no
// numeric character references. `XmlHeader` and `XmlUtf8` are the unit's
// process-wide state: every parser sets `XmlUtf8` from the header of the
// document it opens, writers set both before they write, and `XmlDecode`
// reads `XmlUtf8`. Everything runs on one thread.
#pragma once

#include <string>
#include <string_view>

namespace zolm {

// The header of documents in UTF-8 mode and the plain header.
inline constexpr std::string_view kXmlStandardHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
inline constexpr std::string_view kXmlPlainHeader = "<?xml version=\"1.0\"?>";

// The header line that documents must begin with and that the writer puts
// first; empty means documents without a header. Starts as the standard one.
extern std::string XmlHeader;

// True while documents are in UTF-8 mode. Starts true.
extern bool XmlUtf8;

// Replaces the nine entities by their characters, one level only: "&amp;lt;"
// gives "&lt;". In UTF-8 mode malformed UTF-8 sequences are then replaced by
// U+FFFD. Text inside the system is already UTF-8 (files are decoded when
// read), so well-formed text passes that step unchanged.
std::string XmlDecode(std::string_view S);
// XmlDecode(S) into Out, whose storage is reused (S must not overlap Out).
void XmlDecodeTo(std::string& Out, std::string_view S);

// Replaces every character of the entity table that does not occur in
// `Except` by its entity ("&" becomes "&amp;", a space "&nbsp;" ...).
std::string XmlEncode(std::string_view S, std::string_view Except = {});

// XmlEncode(S, Except) appended to Out (saves a temporary per text when
// writing many items).
void AppendXmlEncoded(std::string& Out, std::string_view S, std::string_view Except = {});

// Encodes S for a line of its own: the spaces and tabs at its two ends become
// entities (they would otherwise be trimmed away when read), those inside stay.
std::string XmlEncodeEdges(std::string_view S);
void AppendXmlEncodedEdges(std::string& Out, std::string_view S);

// Replaces every malformed UTF-8 sequence (each maximal ill-formed subpart) by
// U+FFFD; well-formed text is returned unchanged.
std::string XmlSanitizeUtf8(std::string_view S);

}  // namespace zolm
