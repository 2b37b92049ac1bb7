// Value texts of single cells, for converting data frame columns in bulk.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/settings.h"

namespace zolm {

class TZolmAttribute;
class TZolmDiscreteScale;

namespace python {

// TValueTexts converts between the value texts of one attribute ("low",
// "low;high", "*", or base-0/base-1 numbers) and its option value strings,
// with the rules of option data files: so a data frame evaluates exactly as
// the same data read from a tab file. The attribute's scale is looked up
// once; the attribute must outlive the object and keep its scale.
//
// Option value strings are handled as code points (a value index v is the
// code point 48 + v).
class TValueTexts {
 public:
  TValueTexts(const TZolmAttribute* AAtt, TOptDataType AForm);

  // Reads a value text into code points: "" and "*" give "*"; otherwise the
  // ";"-separated fields, each a value of the scale in the form (a trailing
  // ";" adds no field). Without a scale the fields are kept as they are,
  // concatenated. False when a field is not a value of the scale.
  bool Read(std::string_view ATxt, std::u32string& AOut) const;
  // Appends the text of an option value string: "*" for "" and "*";
  // otherwise one piece per character, joined by ";". A character outside
  // the scale raises the scale's index error in the text form.
  void Write(std::u32string_view AValue, std::string& AOut) const;

  bool HasScale() const { return FCount > 0 || FHasScale; }
  int Count() const { return FCount; }
  TOptDataType Form() const { return FForm; }

 private:
  int Find(std::string_view AName) const;

  TOptDataType FForm;
  bool FHasScale = false;
  const TZolmDiscreteScale* FDiscrete = nullptr;
  int FCount = 0;
  std::vector<std::string> FNames;
  std::map<std::string, int, std::less<>> FByName;  // first value of each name, long scales
};

// The value text form named "text", "base0" or "base1"; EZolmError otherwise.
TOptDataType ValueFormFromName(std::string_view AName);

}  // namespace python
}  // namespace zolm
