// The literal rule scan of a decision function, kept for tests and
// benchmarks as the reference that TRuleEvaluator must match: every rule is
// read in index order, its argument characters are searched in the argument
// texts, and the intervals of the matching rules are added up. Slow on
// purpose; never used by the program.
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "model/rule_value.h"
#include "model/value_text.h"

namespace zolm::reference {

// Decodes well-formed UTF-8 (the texts the generators build).
inline std::u32string DecodeUtf8(const std::string& s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len && i + k < s.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

inline std::string EncodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Reads every rule in index order, searches each rule's argument character
// in the argument text, and adds the intervals of the matching rules.
inline std::string LiteralEvaluate(const std::vector<TRuleValue>& rules,
                                   const std::vector<int>& counts, int ownCount,
                                   const std::vector<std::string>& args) {
  if (ownCount - 1 < 0 || ownCount - 1 > 255) throw ERangeError("Range check error");
  std::bitset<256> acc, full;
  for (int v = 0; v < ownCount; ++v) full.set(v);
  std::vector<std::u32string> text;
  for (const auto& a : args) text.push_back(DecodeUtf8(a));
  const std::size_t k = counts.size();
  std::vector<int> argVals(k);
  for (std::size_t r = 0; r < rules.size(); ++r) {
    std::size_t rest = r;
    for (std::size_t b = k; b-- > 0;) {
      argVals[b] = static_cast<int>(rest % counts[b]);
      rest /= counts[b];
    }
    bool match = true;
    for (std::size_t b = 0; b < k; ++b) {
      if (args[b].empty() || args[b] == "*") continue;
      if (text[b].find(ValueChar(argVals[b])) == std::u32string::npos) {
        match = false;
      }
    }
    if (!match) continue;
    const TRuleValue& rv = rules[r];
    if (rv.Low < 0 || rv.Low > 255 || rv.High < 0 || rv.High > 255) {
      throw ERangeError("Range check error");
    }
    for (int v = rv.Low; v <= rv.High; ++v) acc.set(v);
    if (acc == full) return "";
  }
  std::string out;
  for (int v = 0; v < 256; ++v) {
    if (acc.test(v)) out += EncodeUtf8(ValueChar(v));
  }
  return out;
}

}  // namespace zolm::reference
