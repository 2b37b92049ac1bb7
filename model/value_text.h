// Value texts: how a value of a scale is stored in an option value string,
// and how a cell of option data names values. One rule for the general
// option table, the bulk path, the data file reader and the Python package.
//
// Storage: value index v of an attribute's scale is the code point
// kValueBase + v of the option value string (its "value character"); a code
// point below kValueBase stands for no value. "" and "*" are the undefined
// value.
//
// Cells: a cell names values in one form (value names, or decimal numbers
// counted from 1 or from 0), several of them separated by ";" (a trailing
// ";" adds no item). "" and "*" name no value (undefined). An item that
// names no value of the scale makes the cell a mistake; what the caller then
// reports is its own. TValueCellReader reads a cell into value indices in
// the order written; AppendValueText and AppendCellText write them back.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/settings.h"

namespace zolm {

class TZolmScale;

// The code point of value index 0.
inline constexpr char32_t kValueBase = U'0';
// The largest value index with a value character (U+10FFFF).
inline constexpr long long kMaxValueChar = 0x10FFFF - static_cast<long long>(kValueBase);

// The value character of value index V (-kValueBase <= V <= kMaxValueChar).
constexpr char32_t ValueChar(long long V) { return static_cast<char32_t>(kValueBase + V); }
// The value index of a code point; negative when C stands for no value.
constexpr long long ValueIndex(char32_t C) {
  return static_cast<long long>(C) - static_cast<long long>(kValueBase);
}
// The code point kValueBase + V, or U+FFFD where that is no code point
// (below 0 or beyond U+10FFFF): how rule values are written.
constexpr char32_t ValueCharOrReplacement(long long V) {
  const long long code = static_cast<long long>(kValueBase) + V;
  return code < 0 || code > 0x10FFFF ? char32_t{0xFFFD} : static_cast<char32_t>(code);
}

// The next item of Rest up to the separator Sep; Rest moves past it. A loop
// over it that runs while Rest is not empty yields no item for an empty text
// and no empty last item after a trailing separator. Inline: every reader of
// option data calls it for every field and item.
inline std::string_view NextPiece(std::string_view& Rest, char Sep) {
  // Most fields are a value of a few characters: look at the first ones
  // directly and leave longer fields to the library search.
  const std::size_t head = std::min<std::size_t>(Rest.size(), 8);
  std::size_t p = 0;
  while (p < head && Rest[p] != Sep) ++p;
  if (p == head) p = Rest.find(Sep, head);
  const std::string_view f = Rest.substr(0, p);
  Rest.remove_prefix(p == std::string_view::npos ? Rest.size() : p + 1);
  return f;
}

// An item of ASCII digits read as a number; false for anything else (an
// empty item, signs, blanks, or a number beyond any scale).
inline bool ParseDigits(std::string_view F, long long& N) {
  if (F.empty()) return false;
  N = 0;
  for (const char ch : F) {
    if (ch < '0' || ch > '9') return false;
    N = N * 10 + (ch - '0');
    if (N > (1LL << 40)) return false;
  }
  return true;
}

// How the cells of a reader name values.
struct TValueCellForm {
  bool Names = true;      // value names; otherwise numbers
  int First = 1;          // numbers: the number of value index 0
  bool Blanks = false;    // blanks (space, tab) around the cell and each item are dropped,
                          // and empty items skipped
  bool FoldCase = false;  // a name no value has exactly names the one value that has it with
                          // letter case ignored

  // The form of an option data file (names, base 1 or base 0), exact.
  static constexpr TValueCellForm Of(TOptDataType AType) {
    return {AType == odtText, AType == odtOne ? 1 : 0, false, false};
  }
};

// What TValueCellReader::Read found.
enum class TCellRead {
  Undefined,  // "" or "*" (after blanks, where they are dropped)
  Values,     // every item named a value (none: only empty items)
  NoValue,    // an item names no value of the scale
  Stopped,    // the caller's callback declined a value
};

// TValueCellReader reads cells naming the values of one scale (Count values
// with their Names) in one form, into value indices. A reader of no scale
// (Count 0) finds no value in any item. Made once per attribute and column,
// it is read from any number of threads.
class TValueCellReader {
 public:
  TValueCellReader() = default;
  TValueCellReader(TValueCellForm AForm, int ACount, std::vector<std::string> ANames);
  // The reader of a scale's values (its names, where it is discrete and the
  // form uses names); no scale: Count 0.
  TValueCellReader(TValueCellForm AForm, const TZolmScale* AScale);

  int Count() const { return FCount; }
  const TValueCellForm& Form() const { return FForm; }
  const std::vector<std::string>& Names() const { return FNames; }

  // The value index an item names; -1 for none.
  long long Index(std::string_view AItem) const {
    if (!FForm.Names) {
      long long n;
      if (AItem.size() == 1) {
        // The bulk of a numeric file: one digit.
        n = AItem[0] - '0';
        if (n < 0 || n > 9) return -1;
      } else if (!ParseDigits(AItem, n)) {
        return -1;
      }
      n -= FForm.First;
      return n >= 0 && n < FCount ? n : -1;
    }
    return Find(AItem);
  }

  // Reads ACell: for each item, in the order written, Value(index) is
  // called, which returns false to stop the reading (Stopped). NoValue
  // leaves in Bad the first item that names no value.
  template <class TOnValue>
  TCellRead Read(std::string_view ACell, TOnValue&& Value, std::string_view* Bad = nullptr) const {
    if (FForm.Blanks) ACell = TrimBlanks(ACell);
    if (ACell.empty() || ACell == "*") return TCellRead::Undefined;
    std::string_view rest = ACell;
    while (!rest.empty()) {
      std::string_view item = NextPiece(rest, ';');
      if (FForm.Blanks) {
        item = TrimBlanks(item);
        if (item.empty()) continue;
      }
      const long long k = Index(item);
      if (k < 0) {
        if (Bad != nullptr) *Bad = item;
        return TCellRead::NoValue;
      }
      if (!Value(k)) return TCellRead::Stopped;
    }
    return TCellRead::Values;
  }

  // Appends the text of value character C in the reader's form: its number,
  // or its name. False, with nothing appended, when the form has no text for
  // C (below kValueBase; names: not a value of the scale's names): the
  // caller writes that character its own way.
  bool AppendValueText(std::string& Out, char32_t C) const;

  // Appends the text of a cell holding the value characters Chars: "*" for
  // none and for "*" alone; otherwise each character's text, joined by ";".
  // Other(Out, C) writes a character AppendValueText has no text for.
  template <class TChars, class TOther>
  void AppendCellText(std::string& Out, const TChars& Chars, TOther&& Other) const {
    auto it = std::begin(Chars);
    const auto end = std::end(Chars);
    if (it == end || (std::next(it) == end && *it == U'*')) {
      Out.push_back('*');
      return;
    }
    for (bool first = true; it != end; ++it, first = false) {
      if (!first) Out.push_back(';');
      if (!AppendValueText(Out, *it)) Other(Out, static_cast<char32_t>(*it));
    }
  }

  static std::string_view TrimBlanks(std::string_view S) {
    while (!S.empty() && (S.front() == ' ' || S.front() == '\t')) S.remove_prefix(1);
    while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.remove_suffix(1);
    return S;
  }

 private:
  long long Find(std::string_view AName) const;

  TValueCellForm FForm;
  int FCount = 0;
  std::vector<std::string> FNames;
  // First value of each name, for long scales where a scan of the names per
  // item would cost too much.
  std::map<std::string, int, std::less<>> FByName;
};

}  // namespace zolm
