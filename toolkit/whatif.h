// What-if analysis of one option: every basic attribute moved one value down and one up.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zolm {
class TZolmAttribute;
class TZolmModel;
}  // namespace zolm

namespace zolm::toolkit {

// How a change affects the value of the top attribute.
enum class TEffect { Same, Better, Worse, Mixed };

// One move of a basic attribute to a neighbouring value.
struct TWhatIfMove {
  int Value = 0;                        // the value moved to
  std::vector<std::string> PathValues;  // resulting values of the aggregates on the way up,
                                        // from the parent to the top attribute
  TEffect Effect = TEffect::Same;       // on the top attribute, by its scale's order
};

// A basic attribute of the option: its value and the two moves (absent at the scale's ends,
// and for a value that is not a single value).
struct TWhatIfRow {
  TZolmAttribute* Attribute = nullptr;
  std::string Current;
  std::vector<TZolmAttribute*> Path;  // the aggregates from the parent up to the top attribute
  std::optional<TWhatIfMove> Down;
  std::optional<TWhatIfMove> Up;
};

struct TWhatIfResult {
  int Option = -1;
  std::vector<TWhatIfRow> Rows;  // the unlinked basic attributes in pre-order
};

// Moves each unlinked basic attribute of option AOpt one value down and one value up (by value
// index) and evaluates the option again each time; every value of the model is as before
// afterwards. The model's options must be evaluated.
TWhatIfResult WhatIf(TZolmModel& AModel, int AOpt);

// One line of the what-if table: its cells under WhatIfColumns, the basic attribute it is about,
// and the effect of its move (none on a line without a move).
struct TWhatIfLine {
  std::vector<std::string> Cells;
  TZolmAttribute* Attribute = nullptr;
  std::optional<TEffect> Effect;
};

// The headings of the what-if table.
std::vector<std::string> WhatIfColumns();
// The table's lines: a line per move, the attribute's name and value on its first line only;
// one line with "-" for an attribute that does not move.
std::vector<TWhatIfLine> WhatIfLines(const TZolmModel& AModel, const TWhatIfResult& AResult);

// The result as readable text: the option, the values of the top attributes, then the table.
// Lines end in "\n".
std::string WhatIfReport(const TZolmModel& AModel, const TWhatIfResult& AResult);

}  // namespace zolm::toolkit
