// Plain-text tables with aligned columns, for reports printed on a terminal.
#pragma once

#include <string>
#include <vector>

namespace zolm::toolkit {

// TTextTable collects rows of cells and lays them out with every column as wide as its widest
// cell (counted in code points), columns separated by two spaces, trailing blanks removed.
// The first row added is the header; a line of "-" is drawn under it.
class TTextTable {
 public:
  void AddRow(std::vector<std::string> ACells) { FRows.push_back(std::move(ACells)); }
  bool Empty() const { return FRows.empty(); }
  // The table, each line (and the Indent in front of it) ending in "\n".
  std::string Text(const std::string& AIndent = {}) const;

 private:
  std::vector<std::vector<std::string>> FRows;
};

}  // namespace zolm::toolkit
