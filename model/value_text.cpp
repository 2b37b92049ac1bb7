/*
 * Maps value cells of text files to and from scale values. A reader holds the cell form, the value
 * count and, when the form uses names, the value names. Find turns a name into its index: an exact
 * match first, then a case-folded match when the form allows it. AppendValueText writes a value
 * either as its name or as its index offset by the form's First, in decimal.
 */
#include "model/value_text.h"

#include <charconv>

#include "foundation/utils.h"
#include "model/scale.h"

namespace zolm {

TValueCellReader::TValueCellReader(TValueCellForm AForm, int ACount,
                                   std::vector<std::string> ANames)
    : FForm(AForm), FCount(ACount), FNames(std::move(ANames)) {
  // Only more than 16 names get a map index; fewer are searched linearly, with the same results.
  if (FNames.size() > 16) {
    for (std::size_t k = 0; k < FNames.size(); ++k) FByName.emplace(FNames[k], static_cast<int>(k));
  }
}

namespace {

// Names are gathered only when the form uses names and the scale is discrete; otherwise the list
// stays empty.
std::vector<std::string> NamesOf(TValueCellForm AForm, const TZolmScale* AScale) {
  std::vector<std::string> names;
  const auto* discrete = dynamic_cast<const TZolmDiscreteScale*>(AScale);
  if (!AForm.Names || discrete == nullptr) return names;
  const int count = discrete->Count();
  names.reserve(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) names.push_back(discrete->GetNames(k));
  return names;
}

}  // namespace

// A null scale gives count 0 and no names.
TValueCellReader::TValueCellReader(TValueCellForm AForm, const TZolmScale* AScale)
    : TValueCellReader(AForm, AScale != nullptr ? AScale->Count() : 0, NamesOf(AForm, AScale)) {}

long long TValueCellReader::Find(std::string_view AName) const {
  long long found = -1;
  if (!FByName.empty()) {
    const auto it = FByName.find(AName);
    if (it != FByName.end()) found = it->second;
  } else {
    for (std::size_t k = 0; k < FNames.size(); ++k) {
      if (FNames[k] == AName) {
        found = static_cast<long long>(k);
        break;
      }
    }
  }
  // An exact match wins; the case-folded pass runs only on a miss, and only when FoldCase is set.
  if (found >= 0 || !FForm.FoldCase) return found;
  for (std::size_t k = 0; k < FNames.size(); ++k) {
    if (!SameText(FNames[k], AName)) continue;
    if (found >= 0) return -1;  // two values match: none is meant
    found = static_cast<long long>(k);
  }
  return found;
}

bool TValueCellReader::AppendValueText(std::string& Out, char32_t C) const {
  const long long k = ValueIndex(C);
  if (k < 0) return false;
  if (FForm.Names) {
    // A name form with an index past the known names appends nothing and fails.
    if (k >= static_cast<long long>(FNames.size())) return false;
    Out += FNames[static_cast<std::size_t>(k)];
    return true;
  }
  // Value characters are written as decimal numbers of any length.
  const long long n = k + FForm.First;
  // One-digit numbers skip the conversion: k = 3 with First = 1 appends '4'. A negative n, such as
  // k = 0 with First = -1, goes through to_chars and is written as "-1".
  if (n >= 0 && n < 10) {
    Out.push_back(static_cast<char>('0' + n));
    return true;
  }
  char buf[24];
  // 24 chars hold any long long, sign included.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n);
  Out.append(buf, static_cast<std::size_t>(end - buf));
  return true;
}

}  // namespace zolm
