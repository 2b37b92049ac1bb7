/*
 * Implements the printf-like formatter. FormatArgs scans the format once and copies plain text. It
 * turns each %[-][width][.prec] spec ending in s, d or f into the next argument's text through
 * ArgText, then pads that text with Pad. A spec that is unknown or cut short is copied as written
 * and takes no argument. Numbers are written with to_chars, so the decimal point never depends on
 * the locale.
 */
#include "foundation/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zolm {

namespace {

// Width counts characters (code points), not bytes, so non-ASCII names line
// up like ASCII ones.
std::string Pad(std::string text, int width, bool left) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), that is, code points. "äb"
  // is 3 bytes but 2 characters, so %6s adds 4 spaces.
  int chars = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++chars;
  if (chars >= width) return text;
  std::string fill(static_cast<std::size_t>(width - chars), ' ');
  return left ? text + fill : fill + text;
}

// Fixed notation with `prec` decimals and "." as decimal point, whatever the
// process locale.
std::string Fixed(double x, int prec) {
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // Room for the largest finite double (309 integer digits), a sign, the point and up to 40
  // decimals.
  char buf[400];
  auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, prec);
  if (res.ec != std::errc()) return "?";
  return std::string(buf, res.ptr);
}

std::string ArgText(char conv, const FormatArg& arg, int prec) {
  // %s prints strings and integers as they are; a double falls through to %f, so 1.5 prints
  // "1.50".
  if (conv == 's') {
    if (auto* s = std::get_if<std::string_view>(&arg)) return std::string(*s);
    if (auto* i = std::get_if<long long>(&arg)) return std::to_string(*i);
    conv = 'f';
  }
  if (conv == 'd') {
    if (auto* i = std::get_if<long long>(&arg)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&arg)) {
      // Truncated toward zero; values beyond the integer range print whole.
      if (std::fabs(*d) < 9e18) return std::to_string(static_cast<long long>(*d));
      return Fixed(std::trunc(*d), 0);
    }
    // A string given to %d or %f is printed unchanged.
    return std::string(std::get<std::string_view>(arg));
  }
  double x = 0;
  if (auto* d = std::get_if<double>(&arg))
    x = *d;
  else if (auto* i = std::get_if<long long>(&arg))
    x = static_cast<double>(*i);
  else
    return std::string(std::get<std::string_view>(arg));
  // Without a precision, two decimals are used.
  return Fixed(x, prec < 0 ? 2 : prec);
}

}  // namespace

std::string FormatArgs(std::string_view fmt, const FormatArg* args, std::size_t count) {
  std::string out;
  out.reserve(fmt.size() + 16);
  std::size_t next = 0;
  for (std::size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    // A '%' that is the last character is copied as is.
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
    int prec = -1;
    if (j < fmt.size() && fmt[j] == '.') {
      prec = 0;
      ++j;
      while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9')
        prec = std::min(prec * 10 + (fmt[j++] - '0'), 40);
    }
    // Width is capped at 65536 characters.
    width = std::min(width, 1 << 16);
    if (j >= fmt.size() || (fmt[j] != 's' && fmt[j] != 'd' && fmt[j] != 'f')) {
      // The spec text read so far is copied literally, and i resumes at the character that stopped
      // the scan.
      out.append(fmt.substr(i, j - i));
      i = j - 1;
      continue;
    }
    // A missing argument gives empty text but is still padded to the width.
    std::string text = next < count ? ArgText(fmt[j], args[next], prec) : std::string();
    ++next;
    out += Pad(std::move(text), width, left);
    i = j;
  }
  return out;
}

}  // namespace zolm
