#include "cli/context.h"

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/model.h"
#include "model/object.h"
#include "modelfiles/model_formats.h"

namespace zolm::cli {

void TCommandContext::Warn(std::string_view AText) const {
  Err << Format(msg::kCliWarningLine, AText) << '\n';
}

// The format AFormat names, or the one FN's extension tells.
TModelFormat FormatOf(const std::string& FN, const std::string& AFormat) {
  if (!AFormat.empty()) {
    if (const auto F = ModelFormatFromName(AFormat)) return *F;
    throw EUsageError(Format(msg::kCliUnknownFormatName, AFormat));
  }
  try {
    return ModelFormatFromFileName(FN);
  } catch (const EZolmError&) {
    throw EUsageError(Format(msg::kCliUnknownModelExtension, FN));
  }
}

std::unique_ptr<TZolmModel> LoadModelFile(const std::string& FN, const std::string& AFormat,
                                          const TCommandContext& Ctx,
                                          std::vector<std::string>* Warnings) {
  const TModelFormat F = FormatOf(FN, AFormat);
  auto Model = std::make_unique<TZolmModel>();
  std::vector<std::string> Said;
  LoadModel(*Model, FN, F, &Said);
  for (const std::string& W : Said) Ctx.Warn(W);
  if (Warnings != nullptr) *Warnings = std::move(Said);
  return Model;
}

void SaveModelFile(TZolmModel& AModel, const std::string& FN, const std::string& AFormat,
                   const TCommandContext& Ctx) {
  const TModelFormat F = FormatOf(FN, AFormat);
  std::vector<std::string> Warnings;
  if (FN.empty() || FN == "-") {
    const std::string Text = SaveModelToText(AModel, F, &Warnings);
    for (const std::string& W : Warnings) Ctx.Warn(W);
    WriteOutput(FN, Text, Ctx);
    return;
  }
  SaveModel(AModel, FN, F, &Warnings);
  for (const std::string& W : Warnings) Ctx.Warn(W);
}

void WriteOutput(const std::string& FN, std::string_view Bytes, const TCommandContext& Ctx) {
  if (FN.empty() || FN == "-") {
    Ctx.Out << Bytes;
    Ctx.Out.flush();
    return;
  }
  WriteTextFile(FN, Bytes);
}

std::string JoinLines(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& L : Lines) {
    Text += L;
    Text += '\n';
  }
  return Text;
}

}  // namespace zolm::cli
