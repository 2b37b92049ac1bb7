// The message texts of the system, kept apart from the code.
//
// Every unit formats its error and report texts from this table with
// zolm::Format ("%f" prints two decimals). Each unit owns one section;
// keep the texts exactly as users and stored files see them.
#pragma once

#include <string_view>

namespace zolm::msg {

// ---- Platform (files, conversions, ranges) ----
inline constexpr std::string_view kCannotOpenFile = "Cannot open file \"%s\". %s";
inline constexpr std::string_view kCannotCreateFile = "Cannot create file \"%s\". %s";
inline constexpr std::string_view kInvalidInteger = "'%s' is not a valid integer value";
inline constexpr std::string_view kInvalidFloat = "'%s' is not a valid floating point value";
inline constexpr std::string_view kInvalidBoolean = "\"%s\" is not a valid Boolean value";
inline constexpr std::string_view kRangeCheckError = "Range check error";

// ---- Lists ----
inline constexpr std::string_view kListIndexOutOfBounds = "List index out of bounds (%d)";

// ---- XML ----

// ---- Model ----

// ---- Option data ----

// ---- Program ----

}  // namespace zolm::msg
