/*
 * Writes a field so a tab or CSV grid keeps its shape, and cuts a text into parts that start at
 * line beginnings for a parallel scan.
 */
#include "optdata/field_text.h"

#include <cstring>

namespace zolm {

void AppendFieldText(std::string& Out, std::string_view F, bool Csv) {
  // The explicit length 5 keeps the character 0, where a plain literal would end.
  static constexpr std::string_view kSpecial("\t\r\n\0\"", 5);
  if (F.find_first_of(kSpecial) == std::string_view::npos) {
    Out += F;
    return;
  }
  for (char ch : F) {
    switch (ch) {
      case '\t':
      case '\r':
      case '\n':
      case '\0':
        Out.push_back(' ');
        break;
      case '"':
        if (Csv) Out.push_back('"');
        Out.push_back('"');
        break;
      default:
        Out.push_back(ch);
    }
  }
}

std::vector<std::size_t> LineCuts(const char* Text, std::size_t Size, std::size_t Parts) {
  std::vector<std::size_t> Cuts{0};
  for (std::size_t T = 1; T < Parts; ++T) {
    // With Size 100 and Parts 4 the trial offsets are 25, 50 and 75, each moved just past the next
    // line feed; an offset at or before the last cut is skipped, so there may be fewer parts.
    std::size_t At = Size * T / Parts;
    if (At <= Cuts.back()) continue;
    const void* Lf = std::memchr(Text + At, '\n', Size - At);
    if (Lf == nullptr) break;
    At = static_cast<std::size_t>(static_cast<const char*>(Lf) - Text) + 1;
    // A cut at Size would make an empty last part, since Size is appended anyway.
    if (At > Cuts.back() && At < Size) Cuts.push_back(At);
  }
  Cuts.push_back(Size);
  return Cuts;
}

}  // namespace zolm
