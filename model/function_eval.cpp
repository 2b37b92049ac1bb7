#include "model/function_eval.h"

#include <algorithm>
#include <string>

#include "foundation/errors.h"
#include "foundation/lists.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/scale.h"

namespace zolm {

TFunctionEvaluator::TFunctionEvaluator(const TZolmFunction& AFunct) {
  const TZolmAttribute* att = AFunct.Attribute();
  if (att == nullptr || att->Scale() == nullptr) return;
  own_count_ = att->Scale()->Count();
  arg_count_ = AFunct.ArgCount();
  reversed_ = AFunct.FirstFastest();
  std::span<const int> sizes = AFunct.ArgSizes();
  if (reversed_) {
    // In first-fastest order the table is canonical for the inputs taken
    // from last to first.
    sizes_.assign(sizes.rbegin(), sizes.rend());
    sizes = sizes_;
  }
  eval_.emplace(AFunct.Rules(), sizes, own_count_);
}

void TFunctionEvaluator::CheckArgCount(int AGiven) const {
  if (!eval_ || AGiven >= arg_count_) return;
  if (own_count_ < 1 || own_count_ > 256) ThrowRangeError();
  detail::ThrowListIndex(AGiven);
}

namespace {
// An attribute without scale gives the function no own scale to fill: a
// range error, as for a scale of no value. Without attribute the function
// has nothing to evaluate for and gives "".
void CheckOwnScale(const TZolmFunction& AFunct) {
  const TZolmAttribute* att = AFunct.Attribute();
  if (att != nullptr && att->Scale() == nullptr) {
    ThrowRangeError();
  }
}
}  // namespace

std::string TZolmFunction::Evaluate(const std::vector<std::string>& ArgVal) const {
  CheckOwnScale(*this);
  TFunctionEvaluator eval(*this);
  if (!eval.Active()) return {};
  eval.CheckArgCount(static_cast<int>(std::min<std::size_t>(ArgVal.size(), 0x7FFFFFFF)));
  for (int b = 0; b < eval.ArgCount(); ++b) eval.SetArg(b, ArgVal[static_cast<std::size_t>(b)]);
  return std::string(eval.Evaluate());
}

std::string TZolmFunction::Evaluate(std::span<const std::string_view> ArgVal) const {
  CheckOwnScale(*this);
  TFunctionEvaluator eval(*this);
  if (!eval.Active()) return {};
  eval.CheckArgCount(static_cast<int>(std::min<std::size_t>(ArgVal.size(), 0x7FFFFFFF)));
  for (int b = 0; b < eval.ArgCount(); ++b) eval.SetArg(b, ArgVal[static_cast<std::size_t>(b)]);
  return std::string(eval.Evaluate());
}

}  // namespace zolm
