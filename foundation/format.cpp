#include "foundation/format.h"

#include <cstdio>

namespace zolm {

namespace {

std::string Pad(std::string text, int width, bool left) {
  if (static_cast<int>(text.size()) >= width) return text;
  std::string fill(width - text.size(), ' ');
  return left ? text + fill : fill + text;
}

std::string ArgText(char conv, const FormatArg& arg) {
  if (conv == 's') {
    if (auto* s = std::get_if<std::string_view>(&arg)) return std::string(*s);
    if (auto* i = std::get_if<long long>(&arg)) return std::to_string(*i);
    conv = 'f';
  }
  if (conv == 'd') {
    if (auto* i = std::get_if<long long>(&arg)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&arg)) return std::to_string(static_cast<long long>(*d));
    return std::string(std::get<std::string_view>(arg));
  }
  // 'f': two decimals, independent of the process locale.
  double x = 0;
  if (auto* d = std::get_if<double>(&arg)) x = *d;
  else if (auto* i = std::get_if<long long>(&arg)) x = static_cast<double>(*i);
  else return std::string(std::get<std::string_view>(arg));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", x);
  std::string out(buf);
  for (char& c : out)
    if (c == ',') c = '.';
  return out;
}

}  // namespace

std::string FormatArgs(std::string_view fmt, const FormatArg* args, std::size_t count) {
  std::string out;
  out.reserve(fmt.size() + 16);
  std::size_t next = 0;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%' || i + 1 >= fmt.size()) {
      out += c;
      continue;
    }
    std::size_t j = i + 1;
    if (fmt[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    bool left = false;
    if (fmt[j] == '-') {
      left = true;
      ++j;
    }
    int width = 0;
    while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9') width = width * 10 + (fmt[j++] - '0');
    if (j >= fmt.size() || (fmt[j] != 's' && fmt[j] != 'd' && fmt[j] != 'f')) {
      out.append(fmt.substr(i, j - i));
      i = j - 1;
      continue;
    }
    std::string text = next < count ? ArgText(fmt[j], args[next]) : std::string();
    ++next;
    out += Pad(std::move(text), width, left);
    i = j;
  }
  return out;
}

}  // namespace zolm
