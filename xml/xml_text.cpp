#include "xml/xml_text.h"

#include <array>
#include <cstdint>

namespace zolm {

std::string XmlHeader(kXmlStandardHeader);
bool XmlUtf8 = true;

namespace {

struct Entity {
  char Char;
  std::string_view Text;
};

// The entity table. Its order is the order of encoding; decoding goes the
// other way round, so that "&amp;" is resolved last and only one level deep.
constexpr std::array<Entity, 9> kEntities = {{
    {'&', "&amp;"},
    {'<', "&lt;"},
    {'>', "&gt;"},
    {'\'', "&apos;"},
    {'"', "&quot;"},
    {'\r', "&cr;"},
    {'\n', "&lf;"},
    {' ', "&nbsp;"},
    {'\t', "&tab;"},
}};

// Row of the entity table for every byte, or -1; encoding looks each byte up.
constexpr std::array<std::int8_t, 256> kEntityRow = [] {
  std::array<std::int8_t, 256> rows{};
  rows.fill(-1);
  for (std::size_t i = 0; i < kEntities.size(); ++i) {
    rows[static_cast<std::uint8_t>(kEntities[i].Char)] = static_cast<std::int8_t>(i);
  }
  return rows;
}();

// Length of the well-formed UTF-8 sequence at the start of S, or, when it is
// malformed, minus the length of its maximal ill-formed subpart (at least 1).
int Utf8SequenceLength(std::string_view s) {
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  if (b0 < 0x80) return 1;
  int need;
  std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return -i;
  }
  return need + 1;
}

}  // namespace

std::string XmlSanitizeUtf8(std::string_view S) {
  std::string out;
  std::size_t copied = 0;  // S[0, copied) is already in out
  std::size_t i = 0;
  while (i < S.size()) {
    if (static_cast<std::uint8_t>(S[i]) < 0x80) {
      ++i;
      continue;
    }
    const int len = Utf8SequenceLength(S.substr(i));
    if (len > 0) {
      i += static_cast<std::size_t>(len);
      continue;
    }
    if (out.empty()) out.reserve(S.size() + 8);
    out.append(S.substr(copied, i - copied));
    out.append("\xEF\xBF\xBD");
    i += static_cast<std::size_t>(-len);
    copied = i;
  }
  if (copied == 0) return std::string(S);
  out.append(S.substr(copied));
  return out;
}

std::string XmlDecode(std::string_view S) {
  std::string out;
  XmlDecodeTo(out, S);
  return out;
}

void XmlDecodeTo(std::string& Out, std::string_view S) {
  Out.clear();
  std::size_t amp = S.find('&');
  if (amp == std::string_view::npos) {
    Out.assign(S);
  } else {
    // One left-to-right scan gives the same result as replacing the entities
    // row by row from the last to the first: the characters put in never form
    // part of an entity, and "&amp;" cannot overlap another entity.
    Out.reserve(S.size());
    std::size_t from = 0;
    while (amp != std::string_view::npos) {
      Out.append(S.substr(from, amp - from));
      const std::string_view rest = S.substr(amp);
      const Entity* hit = nullptr;
      for (const Entity& e : kEntities) {
        if (rest.starts_with(e.Text)) {
          hit = &e;
          break;
        }
      }
      if (hit != nullptr) {
        Out.push_back(hit->Char);
        from = amp + hit->Text.size();
      } else {
        Out.push_back('&');
        from = amp + 1;
      }
      amp = S.find('&', from);
    }
    Out.append(S.substr(from));
  }
  if (XmlUtf8) {
    // Check first: well-formed text, the normal case, needs no second copy.
    for (std::size_t i = 0; i < Out.size();) {
      if (static_cast<std::uint8_t>(Out[i]) < 0x80) {
        ++i;
        continue;
      }
      const int len = Utf8SequenceLength(std::string_view(Out).substr(i));
      if (len < 0) {
        Out = XmlSanitizeUtf8(Out);
        return;
      }
      i += static_cast<std::size_t>(len);
    }
  }
}

std::string XmlEncode(std::string_view S, std::string_view Except) {
  std::string out;
  AppendXmlEncoded(out, S, Except);
  return out;
}

void AppendXmlEncoded(std::string& out, std::string_view S, std::string_view Except) {
  out.reserve(out.size() + S.size());
  for (char c : S) {
    const int row = kEntityRow[static_cast<std::uint8_t>(c)];
    if (row >= 0 && Except.find(c) == std::string_view::npos) {
      out.append(kEntities[static_cast<std::size_t>(row)].Text);
    } else {
      out.push_back(c);
    }
  }
}

std::string XmlEncodeEdges(std::string_view S) {
  std::string out;
  AppendXmlEncodedEdges(out, S);
  return out;
}

void AppendXmlEncodedEdges(std::string& Out, std::string_view S) {
  constexpr std::string_view kBlanks = " \t";
  std::size_t lead = S.find_first_not_of(kBlanks);
  if (lead == std::string_view::npos) lead = S.size();
  const std::string_view rest = S.substr(lead);
  const std::size_t last = rest.find_last_not_of(kBlanks);
  const std::size_t middle = last == std::string_view::npos ? 0 : last + 1;
  AppendXmlEncoded(Out, S.substr(0, lead));
  AppendXmlEncoded(Out, rest.substr(0, middle), kBlanks);
  AppendXmlEncoded(Out, rest.substr(middle));
}

}  // namespace zolm
