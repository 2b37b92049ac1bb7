// One rule value of a decision function: the interval Low..High of the
// function's own scale and whether a user entered it. Values are kept as
// they were stored (a model file may hold values outside the scale);
// evaluation checks the range when it reads them.
#pragma once

#include <cstdint>
#include <vector>

namespace zolm {

struct TRuleValue {
  std::int32_t Low = 0;
  std::int32_t High = 0;
  bool Entered = false;

  friend bool operator==(const TRuleValue&, const TRuleValue&) = default;
};

using TRuleArray1 = std::vector<TRuleValue>;
using TRuleArray2 = std::vector<TRuleArray1>;

}  // namespace zolm
