// A decision function's rules merged into few rows of value ranges, for reading and printing.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace zolm {
class TZolmAttribute;
class TZolmFunction;
}  // namespace zolm

namespace zolm::toolkit {

// One row of a compact listing: per input a range of value indices First..Last, and the
// interval Low..High every rule in the box of those ranges maps to. Rules counts the rules of
// the box, Entered how many of them the user entered.
struct TCompactRow {
  std::vector<std::pair<int, int>> Ranges;
  int Low = 0;
  int High = 0;
  int Rules = 0;
  int Entered = 0;
};

// AFunction's rules as rows: every rule lies in at least one row, every rule in a row maps to
// the row's interval (rows may overlap, but only where they agree). Greedy: from the first rule
// no row covers yet, a box is grown input by input as far as its rules agree, trying each
// input first in turn and keeping the box that covers most rules not yet covered. Rows come in
// the order of their first rule.
std::vector<TCompactRow> CompactRules(const TZolmFunction& AFunction);

// A range of AAtt's values as a reader sees it: "*" for every value, the name for one value,
// "<= name" and ">= name" for ranges that reach the first or the last value (by the order the
// scale lists its values), else "first:last".
std::string RangeText(const TZolmAttribute& AAtt, int AFirst, int ALast);

// The compact listing of AAtt's function as a text table: one column per input, the
// attribute's value, the number of rules a row stands for and of those entered. Lines end in
// "\n".
std::string CompactRulesTable(const TZolmAttribute& AAtt);

}  // namespace zolm::toolkit
