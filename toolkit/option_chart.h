// A picture of options side by side as SVG.
#pragma once

#include <string>
#include <vector>

namespace zolm {
class TZolmAttribute;
class TZolmModel;
}  // namespace zolm

namespace zolm::toolkit {

// The attributes a chart shows by default: the first top attribute and its direct inputs.
std::vector<TZolmAttribute*> DefaultChartAttributes(const TZolmModel& AModel);

// An SVG document: one row per option of AModel, one column per attribute of AAtts, each cell
// the option's value names on a colour from red (worst) over yellow to green (best) by the
// value's place on its scale (grey when the scale is unordered or the value undefined). The
// header row names the attributes, the first column the options; every cell has a tooltip
// (title) with the attribute, the option and the value.
std::string OptionChartSvg(const TZolmModel& AModel, const std::vector<TZolmAttribute*>& AAtts);

// The fill colour "#rrggbb" for a goodness 0..1 (see Goodness), grey for a negative one.
std::string GoodnessColor(double AGoodness);

}  // namespace zolm::toolkit
