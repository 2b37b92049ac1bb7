// Value names of attributes for reports and pictures.
#pragma once

#include <string>

#include "foundation/utils.h"

namespace zolm {
class TZolmAttribute;
}

namespace zolm::toolkit {

// The name of value V of AAtt's scale; the number V when the scale has no such value.
std::string ValueName(const TZolmAttribute& AAtt, int V);
// A rule interval: one name when Low equals High, else "low..high".
std::string IntervalText(const TZolmAttribute& AAtt, int Low, int High);
// A value set: "*" when it holds every value or none, else the names joined by ", ".
std::string ValueSetText(const TZolmAttribute& AAtt, const TByteSet& AValues);
// AAtt's value set for option AOpt; false (and an empty set) when AAtt has no discrete scale of
// 1..256 values to hold one.
bool OptionValues(const TZolmAttribute& AAtt, int AOpt, TByteSet& AValues);
// AAtt's value for option AOpt as ValueSetText ("*" when OptionValues is false).
std::string OptionValueText(const TZolmAttribute& AAtt, int AOpt);

// Where a value lies between bad and good, 0 (worst) .. 1 (best), by the scale's order: the
// mean position of the set's members; -1 when the scale is unordered or has one value or the
// set is empty.
double Goodness(const TZolmAttribute& AAtt, const TByteSet& AValues);

}  // namespace zolm::toolkit
