// The status report of a decision function: short findings for display, in a fixed order.
#include <string>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/scale.h"

namespace zolm {
namespace {

bool IsDescending(const TZolmAttribute* Att) {
  const TZolmScale* Scale = Att != nullptr ? Att->Scale() : nullptr;
  return Scale != nullptr && Scale->Order() == ordDescending;
}

// The name of value V of Att's scale; the index when the scale has no names.
std::string ValueName(const TZolmAttribute* Att, int V) {
  const TZolmDiscreteScale* Scale = Att->DiscreteScale();
  return Scale != nullptr ? Scale->GetNames(V) : std::to_string(V);
}

}  // namespace

void TZolmFunction::FunctionStatusReport(TextLines& ARpt) const {
  ARpt.clear();
  if (FAttribute == nullptr) return;

  const double Det = Determined();
  if (Det < 1.0) ARpt.push_back(Format(msg::kReportNotDetermined, Det * 100.0));

  int Descending = IsDescending(FAttribute) ? 1 : 0;
  for (int i = 0; i < FAttribute->InpCount(); ++i) {
    Descending += IsDescending(FAttribute->GetInputs(i)) ? 1 : 0;
  }
  if (Descending > 0) ARpt.push_back(Format(msg::kReportDescendingScales, Descending));

  // Counted apart from the text: a value with an empty name is listed too.
  std::string Unmapped;
  int UnmappedCount = 0;
  for (int v = 0; v <= TopValue(); ++v) {
    if (GetClassCount(v) > 0) continue;
    if (UnmappedCount++ > 0) Unmapped += ", ";
    Unmapped += ValueName(FAttribute, v);
  }
  if (UnmappedCount > 0) ARpt.push_back(Format(msg::kReportUnmappedValues, Unmapped));

  const int Inconsistent = CountInconsistentRules();
  if (Inconsistent > 0) ARpt.push_back(Format(msg::kReportInconsistentRules, Inconsistent));

  for (int a = 0; a < ArgCount(); ++a) {
    const TZolmAttribute* Inp = FAttribute->GetInputs(a);
    if (!ArgAffects(a)) {
      ARpt.push_back(Format(msg::kReportNoInfluence, Inp->Name()));
      continue;
    }
    const TZolmScale* Scale = Inp->Scale();
    const int Size = Scale != nullptr ? Scale->Count() : 0;
    for (int v1 = 0; v1 < Size; ++v1) {
      for (int v2 = v1 + 1; v2 < Size; ++v2) {
        if (!ArgValuePairEqual(a, v1, v2)) continue;
        ARpt.push_back(
            Format(msg::kReportEqualValues, Inp->Name(), ValueName(Inp, v1), ValueName(Inp, v2)));
      }
    }
  }
}

}  // namespace zolm
