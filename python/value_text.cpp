#include "python/value_text.h"

#include <charconv>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/object.h"
#include "model/scale.h"
#include "optdata/field_text.h"

namespace zolm::python {

namespace {

constexpr char32_t kZero = U'0';

}  // namespace

TValueTexts::TValueTexts(const TZolmAttribute* AAtt, TOptDataType AForm) : FForm(AForm) {
  if (AAtt == nullptr || AAtt->Scale() == nullptr) return;
  FHasScale = true;
  FCount = AAtt->Scale()->Count();
  FDiscrete = AAtt->DiscreteScale();
  if (FDiscrete != nullptr) {
    FNames.reserve(static_cast<std::size_t>(FCount));
    for (int k = 0; k < FCount; ++k) FNames.push_back(FDiscrete->GetNames(k));
    if (FCount > 16) {
      for (int k = 0; k < FCount; ++k) FByName.emplace(FNames[static_cast<std::size_t>(k)], k);
    }
  }
}

int TValueTexts::Find(std::string_view AName) const {
  if (!FByName.empty()) {
    const auto it = FByName.find(AName);
    return it == FByName.end() ? -1 : it->second;
  }
  for (std::size_t k = 0; k < FNames.size(); ++k) {
    if (FNames[k] == AName) return static_cast<int>(k);
  }
  return -1;
}

bool TValueTexts::Read(std::string_view ATxt, std::u32string& AOut) const {
  AOut.clear();
  if (ATxt.empty() || ATxt == "*") {
    AOut.push_back(U'*');
    return true;
  }
  std::string_view rest = ATxt;
  if (!FHasScale) {
    // No scale to read with: the fields are kept, concatenated.
    while (!rest.empty()) {
      const std::string_view f = NextPiece(rest, ';');
      for (std::size_t p = 0; p < f.size();) AOut.push_back(NextCodePoint(f, p));
    }
    return true;
  }
  while (!rest.empty()) {
    const std::string_view f = NextPiece(rest, ';');
    long long idx = -1;
    if (FForm == odtText) {
      idx = Find(f);
    } else if (ParseDigits(f, idx)) {
      if (FForm == odtOne) --idx;
    }
    if (idx < 0 || idx >= FCount) return false;
    AOut.push_back(static_cast<char32_t>(kZero + idx));
  }
  return true;
}

void TValueTexts::Write(std::u32string_view AValue, std::string& AOut) const {
  if (AValue.empty() || AValue == U"*") {
    AOut.push_back('*');
    return;
  }
  for (std::size_t k = 0; k < AValue.size(); ++k) {
    if (k > 0) AOut.push_back(';');
    const char32_t c = AValue[k];
    if (FForm != odtText) {
      // Value characters as decimal numbers of any length; a character
      // below "0" encodes no value and is written as it is.
      if (c >= kZero) {
        char buf[24];
        const long long n = static_cast<long long>(c - kZero) + (FForm == odtOne ? 1 : 0);
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
        AOut.append(buf, static_cast<std::size_t>(end - buf));
      } else {
        AppendUtf8(AOut, c);
      }
    } else if (FDiscrete != nullptr) {
      const long long k2 = static_cast<long long>(c) - kZero;
      if (k2 >= 0 && k2 < FCount) {
        AOut += FNames[static_cast<std::size_t>(k2)];
      } else {
        AOut += FDiscrete->GetNames(static_cast<int>(k2));  // the scale's index error
      }
    } else {
      AppendUtf8(AOut, c);
    }
  }
}

TOptDataType ValueFormFromName(std::string_view AName) {
  if (AName == "text") return odtText;
  if (AName == "base0") return odtZero;
  if (AName == "base1") return odtOne;
  throw EZolmError(Format(msg::kPyUnknownValueForm, AName));
}

}  // namespace zolm::python
