// Field texts of option data files, shared by the general table, the bulk
// path and the Python package, so that all of them read and write a field
// the same way.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace zolm {

// The next field of Rest up to the separator Sep; Rest moves past it. A loop
// over it that runs while Rest is not empty yields no field for an empty
// text and no empty last field after a trailing separator. Inline: both
// readers call it for every field.
inline std::string_view NextPiece(std::string_view& Rest, char Sep) {
  // Most fields are a value of a few characters: look at the first ones
  // directly and leave longer fields to the library search.
  const std::size_t head = std::min<std::size_t>(Rest.size(), 8);
  std::size_t p = 0;
  while (p < head && Rest[p] != Sep) ++p;
  if (p == head) p = Rest.find(Sep, head);
  const std::string_view f = Rest.substr(0, p);
  Rest.remove_prefix(p == std::string_view::npos ? Rest.size() : p + 1);
  return f;
}

// A field of ASCII digits read as a number; false for anything else (an
// empty field, signs, blanks, or a number beyond any scale).
bool ParseDigits(std::string_view F, long long& N);

// Appends a field as written to a file. It must not break the grid: a tab, a
// line end or a character 0 inside a name would split the field or the line
// on reading, so each becomes a space; in CSV a double quote is doubled.
void AppendFieldText(std::string& Out, std::string_view F, bool Csv);

}  // namespace zolm
