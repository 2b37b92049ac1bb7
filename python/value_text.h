// Value texts of single cells, for converting data frame columns in bulk.
#pragma once

#include <string>
#include <string_view>

#include "model/settings.h"
#include "model/value_text.h"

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
// Option value strings are handled as code points (value characters, see
// model/value_text.h), the cells read and written by the shared value texts.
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

  bool HasScale() const { return FHasScale; }
  int Count() const { return FValues.Count(); }
  TOptDataType Form() const { return FForm; }

 private:
  TOptDataType FForm;
  bool FHasScale = false;
  const TZolmDiscreteScale* FDiscrete = nullptr;
  TValueCellReader FValues;
};

// The value text form named "text", "base0" or "base1"; EZolmError otherwise.
TOptDataType ValueFormFromName(std::string_view AName);

}  // namespace python
}  // namespace zolm
