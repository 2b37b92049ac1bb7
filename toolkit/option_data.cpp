#include "toolkit/option_data.h"

#include <algorithm>
#include <filesystem>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/model.h"
#include "model/object.h"
#include "optdata/opt_data.h"
#include "toolkit/lookup.h"

namespace zolm::toolkit {

std::vector<std::string> LoadOptionDataFile(TZolmModel& AModel, const std::string& FN) {
  std::string Ext = std::filesystem::path(FN).extension().string();
  std::transform(Ext.begin(), Ext.end(), Ext.begin(),
                 [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
  TZolmOptData Data;
  // Read first: a file that fails leaves the model's options as they were.
  if (Ext == ".csv") {
    Data.LoadFromCSVFile(FN, &AModel);
  } else {
    Data.LoadFromTabFile(FN, &AModel);
  }
  for (int i = AModel.OptionCount() - 1; i >= 0; --i) AModel.DeleteOption(i);
  Data.SaveToModel(false);
  AModel.Evaluation();
  std::vector<std::string> Warnings;
  const std::string Unmatched = Data.UnmatchedAttributes();
  if (!Unmatched.empty()) Warnings.push_back(Format(msg::kToolUnmatchedRows, FN, Unmatched));
  return Warnings;
}

int RequireOption(const TZolmModel& AModel, const std::string& AName, const std::string& ASource) {
  const int Idx = FindOption(AModel, AName);
  if (Idx < 0) throw EZolmError(Format(msg::kToolUnknownOption, AName, ASource));
  return Idx;
}

}  // namespace zolm::toolkit
