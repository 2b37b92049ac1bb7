#include "optdata/field_text.h"

namespace zolm {

void AppendFieldText(std::string& Out, std::string_view F, bool Csv) {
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

}  // namespace zolm
