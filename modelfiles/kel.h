// The KEL exchange format: a line-oriented text form of a model for exchange with other
// programs. It carries the attribute tree, discrete scales with bad and good values, decision
// rules with their intervals and entered marks, and options with their values; it carries no
// settings, no function descriptions and no weights (the reader accepts required weights).
//
// A file is a sequence of sections. A section line begins with a space; its first five
// characters, trimmed, are the section name (QEN, DKB, ATT, DOM, GRP, FNC, OPT, VAL, RPT), the
// rest holds parameters. Every following line that does not begin with a space continues the
// section. A parameter is a word whose first character is its identifier and whose remaining
// characters are its text.
//
// Value indices travel as numbers counted from 1 ("V3" is value index 2); rule intervals as
// "R1:3" (entered, Low 0, High 2) or "r2" (not entered, Low = High = 1). Any value index of a
// scale (0..255) is carried.
//
// Files are read through the foundation's decoder (byte-order mark, else UTF-8, else
// Windows-1252) and written as UTF-8 without byte-order mark, CR LF after every line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/textfile.h"

namespace zolm {

class TZolmModel;

// The error of the KEL tokenizer (a section it does not know).
class EKelError : public Exception {
 public:
  using Exception::Exception;
};

// TKelParser cuts the lines of a KEL document into sections and their parameters, one section
// per NextSection. It refers to the lines without owning them: they must outlive the parser.
// Parameters are views into those lines, so a section of millions of rules costs no string
// per rule; they stay valid until the next NextSection.
//
// How a section is cut: when the section name is a leading part of DKB, ATT, GRP or OPT (a
// text section), the rest of the section line (from character 6, blanks included) is one
// parameter whose identifier is a space; otherwise the rest is split into words at spaces. A
// continuation line is one whole parameter when it is a text line (in DKB, ATT and GRP a line
// beginning with "D"; in DOM one beginning with "B", "D", "G" or "N"); otherwise it is split
// into words. An empty continuation line adds nothing.
class TKelParser {
 public:
  explicit TKelParser(const TextLines& AList) : FList(AList) {}

  // Reads the next section with its continuation lines. At the end of the input: Section
  // becomes "EOF", there are no parameters, and the result is false. EKelError "Error reading
  // KEL around line N: Unrecognized section "X"" (N = lines before the section line) when the
  // name is not a leading part of a known section name.
  bool NextSection();

  // All lines consumed.
  bool EOL() const { return FLine >= static_cast<int>(FList.size()); }
  const std::string& Section() const { return FSection; }
  int Count() const { return static_cast<int>(FParam.size()); }

  // Parameter Idx as it stands (identifier and text).
  std::string GetParam(int Idx) const;
  // The identifier (first character) of parameter Idx; 0 when Idx is not a parameter index or
  // the parameter is empty.
  char32_t GetID(int Idx) const;
  // Parameter Idx without its identifier.
  std::string GetAsString(int Idx) const { return std::string(TextOf(Idx)); }
  std::string_view GetAsView(int Idx) const { return TextOf(Idx); }
  // The text as a decimal integer (EConvertError on bad text).
  int GetAsInteger(int Idx) const;
  // The text as a real number with "." as decimal point (EConvertError on bad text).
  double GetAsFloat(int Idx) const;

 private:
  // A parameter: a view into a line, or (for the rest of a text section line) a view whose
  // identifier is an implied space.
  struct TParam {
    std::string_view Text;
    bool SpaceID = false;
  };

  std::string_view TextOf(int Idx) const;
  void AddWords(std::string_view S);

  const TextLines& FList;  // not owned
  int FLine = 0;           // lines consumed
  std::vector<TParam> FParam;
  std::string FSection;
};

// Reads a KEL document from lines into AModel, which should be freshly created: the
// attributes are added below its root, option names are appended. Warn receives the warnings,
// each ending with a carriage return ("" when there are none). FN names the source in the
// format error. Nothing is linked or evaluated; LoadedFromKEL becomes true.
//
// Errors: EZolmError "Unsupported file format:"FN"" without the QEN and DKB header;
// EKelError for an unknown section name; EConvertError for a number with bad text; EListError
// "List index out of bounds (%d)" for an attribute number that is negative or beyond the
// attributes read, or for a rule beyond the function's table; ERangeError for a rule or option
// value outside the integer range or (options) outside 1..256. A failure leaves what was read
// so far in the model.
void LoadFromKelStrings(TZolmModel& AModel, const TextLines& AList, std::string& Warn,
                        const std::string& FN);

// Reads the file FN (EFileError when it cannot be read) and calls LoadFromKelStrings.
void LoadFromKelFile(TZolmModel& AModel, const std::string& FN, std::string& Warn);

// Writes AModel as KEL lines into AList (cleared first). Line breaks inside names and
// descriptions are written as single spaces, so every text stays on its own line.
void SaveToKelStrings(const TZolmModel& AModel, TextLines& AList);

// Writes AModel as the KEL file FN (EFileError when it cannot be created).
void SaveToKELFile(const TZolmModel& AModel, const std::string& FN);

}  // namespace zolm
