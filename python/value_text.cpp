/*
 * Converts between one attribute's cell texts and its option value strings of code points. Both
 * directions go through a TValueCellReader, built once from the attribute's scale and the chosen
 * form. Only Write in the text form turns value characters into the discrete scale's value names.
 * ValueFormFromName maps a form name to its TOptDataType.
 */
#include "python/value_text.h"

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/object.h"
#include "model/scale.h"
#include "optdata/field_text.h"

namespace zolm::python {

TValueTexts::TValueTexts(const TZolmAttribute* AAtt, TOptDataType AForm) : FForm(AForm) {
  // A null attribute, or one without a scale, leaves FHasScale false and gives the reader a null
  // scale.
  const TZolmScale* scale = AAtt != nullptr ? AAtt->Scale() : nullptr;
  FHasScale = scale != nullptr;
  if (FHasScale) FDiscrete = AAtt->DiscreteScale();
  FValues = TValueCellReader(TValueCellForm::Of(AForm), scale);
}

bool TValueTexts::Read(std::string_view ATxt, std::u32string& AOut) const {
  AOut.clear();
  // An empty text means the same as an explicit "*".
  if (ATxt.empty() || ATxt == "*") {
    AOut.push_back(U'*');
    return true;
  }
  if (!FHasScale) {
    // No scale to read with: the fields are kept, concatenated.
    std::string_view rest = ATxt;
    // For "ab;c" the loop gives the code points a, b, c: the separators drop out.
    while (!rest.empty()) {
      const std::string_view f = NextPiece(rest, ';');
      for (std::size_t p = 0; p < f.size();) AOut.push_back(NextCodePoint(f, p));
    }
    return true;
  }
  const TCellRead read = FValues.Read(ATxt, [&AOut](long long K) {
    AOut.push_back(ValueChar(K));
    return true;
  });
  // Each value K read is stored as its value character; only a NoValue result makes the read fail.
  return read != TCellRead::NoValue;
}

void TValueTexts::Write(std::u32string_view AValue, std::string& AOut) const {
  FValues.AppendCellText(AOut, AValue, [this](std::string& Out, char32_t C) {
    // Other forms, or an attribute without a discrete scale, append the character itself as UTF-8.
    if (FForm == odtText && FDiscrete != nullptr) {
      Out += FDiscrete->GetNames(static_cast<int>(ValueIndex(C)));  // the scale's index error
    } else {
      AppendUtf8(Out, C);
    }
  });
}

TOptDataType ValueFormFromName(std::string_view AName) {
  if (AName == "text") return odtText;
  if (AName == "base0") return odtZero;
  if (AName == "base1") return odtOne;
  throw EZolmError(Format(msg::kPyUnknownValueForm, AName));
}

}  // namespace zolm::python
