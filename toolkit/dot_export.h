// The attribute tree as a Graphviz graph in the dot language.
#pragma once

#include <string>

namespace zolm {
class TZolmModel;
}

namespace zolm::toolkit {

// A directed graph, drawn left to right: one box per attribute below the root (named n1, n2 ...
// in pre-order, so no attribute name needs quoting as an identifier), an edge from every
// attribute to each of its inputs, and a dashed edge from a link target to each attribute
// linked to it. Each box shows the attribute's name in bold and its scale's values, bad ones
// red and good ones green. With AOption >= 0 a box shows that option's value instead, and the
// box is filled red when the value is bad, green when it is good. Labels are HTML-like labels
// with "&", "<", ">" and '"' written as entities and control characters as spaces.
std::string ModelToDot(const TZolmModel& AModel, int AOption = -1);

// The colours used for bad and good values (text and fills), also by the option chart.
inline constexpr const char* kBadColor = "#c0392b";
inline constexpr const char* kGoodColor = "#1e8449";
inline constexpr const char* kBadFill = "#f5c6c0";
inline constexpr const char* kGoodFill = "#c3e6cb";

// AText made safe for XML and HTML-like labels: & < > " ' as entities, control characters
// (below U+0020) as spaces.
std::string MarkupText(const std::string& AText);

}  // namespace zolm::toolkit
