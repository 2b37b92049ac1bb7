// Field texts of option data files, shared by the general table, the bulk
// path and the Python package, so that all of them read and write a field
// the same way.
#pragma once

#include <string>
#include <string_view>

// The cell and item rules (NextPiece, ParseDigits) live with the value texts.
#include "model/value_text.h"

namespace zolm {

// Appends a field as written to a file. It must not break the grid: a tab, a
// line end or a character 0 inside a name would split the field or the line
// on reading, so each becomes a space; in CSV a double quote is doubled.
void AppendFieldText(std::string& Out, std::string_view F, bool Csv);

}  // namespace zolm
