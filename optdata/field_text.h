// Field texts of option data files, shared by the general table, the bulk
// path and the Python package, so that all of them read and write a field
// the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The cell and item rules (NextPiece, ParseDigits) live with the value texts.
#include "model/value_text.h"

namespace zolm {

// Written once per level below the top before an attribute's name, where a file shows levels.
inline constexpr std::string_view kLevelIndent = ". ";

// Appends a field as written to a file. It must not break the grid: a tab, a
// line end or a character 0 inside a name would split the field or the line
// on reading, so each becomes a space; in CSV a double quote is doubled.
void AppendFieldText(std::string& Out, std::string_view F, bool Csv);

// A text of Size bytes cut into at most Parts parts that end after a line feed, one per unit of
// work of a parallel scan: the offsets of the parts' starts and, last, Size.
std::vector<std::size_t> LineCuts(const char* Text, std::size_t Size, std::size_t Parts);

}  // namespace zolm
