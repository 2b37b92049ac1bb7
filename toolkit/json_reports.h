// The reports of `zolm info`, `check` and `weights` as JSON, for scripts. The layouts are
// stable (docs/zolm.md, "JSON output"): keys are only ever added.
#pragma once

#include <string>
#include <vector>

#include "toolkit/function_reports.h"

namespace zolm {
class TZolmAttribute;
class TZolmModel;
}  // namespace zolm

namespace zolm::toolkit {

// The overview of ModelInfoReport: name, description, counts, every attribute in pre-order
// (path, name, level, scale values with their bad/good marks, link, function summary) and the
// stored options. Ends in "\n".
std::string ModelInfoJson(const TZolmModel& AModel);

// The findings of CheckReport and the model's own findings. Ends in "\n".
std::string CheckJson(const TZolmModel& AModel, const std::vector<TFunctionCheck>& AChecks,
                      const std::vector<std::string>& AFindings);

// The weights of WeightsReport (refitting the actual weights). Ends in "\n".
std::string WeightsJson(const TZolmModel& AModel, const std::vector<TZolmAttribute*>& AAtts);

}  // namespace zolm::toolkit
