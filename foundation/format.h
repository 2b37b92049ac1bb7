// Printf-like formatting of message texts.
//
// Understands %s, %d, %f (two decimals unless a precision is given, "." as
// decimal point whatever the locale), %% and an optional '-' flag, field
// width and precision ("%2d", "%-10s", "%.3f"). Widths count characters
// (code points). Arguments are taken in order; a missing argument formats
// as nothing.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <variant>

namespace zolm {

using FormatArg = std::variant<long long, double, std::string_view>;

std::string FormatArgs(std::string_view fmt, const FormatArg* args, std::size_t count);

namespace detail {
template <class T>
FormatArg ToFormatArg(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return static_cast<long long>(v);
  } else if constexpr (std::integral<T>) {
    return static_cast<long long>(v);
  } else if constexpr (std::floating_point<T>) {
    return static_cast<double>(v);
  } else {
    return std::string_view(v);
  }
}
}  // namespace detail

template <class... A>
std::string Format(std::string_view fmt, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return FormatArgs(fmt, nullptr, 0);
  } else {
    const FormatArg list[] = {detail::ToFormatArg(args)...};
    return FormatArgs(fmt, list, sizeof...(A));
  }
}

}  // namespace zolm
