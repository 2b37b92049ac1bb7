#include "python/model_io.h"

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/model.h"
#include "model/object.h"
#include "modelfiles/model_file.h"

namespace zolm::python {

namespace {

// The model file is the one format until the format facade is in place.
void CheckFormat(const std::string& FN, const std::string& Format) {
  if (Format.empty() || Format == "zlm") {
    if (!Format.empty() || FN.empty()) return;
    const auto dot = FN.find_last_of('.');
    const std::string ext = dot == std::string::npos ? "" : FN.substr(dot + 1);
    if (ext.size() == 3 && (ext[0] | 32) == 'z' && (ext[1] | 32) == 'l' && (ext[2] | 32) == 'm') return;
  }
  throw EZolmError(zolm::Format(msg::kPyUnknownModelFormat, Format.empty() ? FN : Format));
}

}  // namespace

void LoadModelFile(TZolmModel& AModel, const std::string& FN, const std::string& Format,
                   std::vector<std::string>&) {
  CheckFormat(FN, Format);
  LoadFromFile(AModel, FN);
}

void LoadModelText(TZolmModel& AModel, const std::string& Bytes, const std::string& Format,
                   std::vector<std::string>&) {
  CheckFormat("", Format.empty() ? "zlm" : Format);
  LoadAllFromStringList(AModel, SplitLines(Bytes));
}

void SaveModelFile(TZolmModel& AModel, const std::string& FN, const std::string& Format,
                   std::vector<std::string>&) {
  CheckFormat(FN, Format);
  SaveToFile(AModel, FN);
}

std::string SaveModelText(TZolmModel& AModel, const std::string& Format, std::vector<std::string>&) {
  CheckFormat("", Format.empty() ? "zlm" : Format);
  TextLines lines;
  SaveAllToStringList(AModel, lines);
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace zolm::python
