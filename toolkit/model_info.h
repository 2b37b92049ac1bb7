// The overview of a model that `zolm info` prints.
#pragma once

#include <string>

namespace zolm {

class TZolmModel;
class TZolmScale;
class TZolmAttribute;

namespace toolkit {

// A readable report of AModel, lines ending in "\n": the name and description, the counts
// (attributes, scales, functions, options, depth), the attribute tree drawn with each scale's
// values (bad ones marked "(-)", good ones "(+)"), linked attributes with their targets, every
// function's rule count, entered rules and degree of determination, then the stored options.
std::string ModelInfoReport(const TZolmModel& AModel);

// The values of an attribute's scale for a report: the value names separated by ", ", bad ones
// followed by "(-)", good ones by "(+)", then the order when it is not ascending and the unit.
std::string ScaleValuesText(const TZolmAttribute& AAtt);

// A percentage with at most one decimal ("100", "87.5").
std::string PercentText(double AFraction);

}  // namespace toolkit
}  // namespace zolm
