/*
 * Lays out the collected rows as aligned text: one pass finds each column's widest cell in code
 * points, a second pads every cell to that width, joins cells with two spaces and trims trailing
 * blanks, and a dash rule follows the first row.
 */
#include "toolkit/text_table.h"

#include <algorithm>

#include "foundation/utils.h"

namespace zolm::toolkit {

std::string TTextTable::Text(const std::string& AIndent) const {
  std::vector<std::size_t> Width;
  for (const auto& Row : FRows) {
    if (Width.size() < Row.size()) Width.resize(Row.size(), 0);
    for (std::size_t c = 0; c < Row.size(); ++c) {
      Width[c] = std::max(Width[c], CodePointCount(Row[c]));
    }
  }
  std::string Out;
  auto Emit = [&](const std::vector<std::string>& Row) {
    std::string Line = AIndent;
    for (std::size_t c = 0; c < Row.size(); ++c) {
      if (c > 0) Line += "  ";
      Line += Row[c];
      // Width holds the maximum over all rows, so this subtraction never underflows.
      Line.append(Width[c] - CodePointCount(Row[c]), ' ');
    }
    while (!Line.empty() && Line.back() == ' ') Line.pop_back();
    Out += Line + "\n";
  };
  for (std::size_t r = 0; r < FRows.size(); ++r) {
    Emit(FRows[r]);
    if (r == 0) {
      std::size_t Total = 0;
      for (std::size_t c = 0; c < Width.size(); ++c) Total += Width[c] + (c > 0 ? 2 : 0);
      Out += AIndent + std::string(Total, '-') + "\n";
    }
  }
  return Out;
}

}  // namespace zolm::toolkit
