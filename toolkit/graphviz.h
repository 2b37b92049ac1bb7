// Graphviz through its C library: reading dot text, laying it out and rendering it.
#pragma once

#include <string>

namespace zolm::toolkit {

// Lays out the dot text ADot with the dot engine and renders it in AFormat ("svg" or "png"),
// returning the bytes of the picture. EZolmError with Graphviz's reason when the text is not a
// graph or the format cannot be rendered.
std::string RenderDot(const std::string& ADot, const std::string& AFormat);

// Whether Graphviz reads ADot as a graph; the reason in AError when it does not.
bool ReadsAsDot(const std::string& ADot, std::string* AError = nullptr);

}  // namespace zolm::toolkit
