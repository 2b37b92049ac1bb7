/*
 * Resolves a format name, or the file name's extension when the name is empty, to a TModelFormat.
 * Each load or save then goes to the model-file library with that format and the caller's warnings
 * list.
 */
#include "python/model_io.h"

#include <optional>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/model.h"
#include "model/object.h"
#include "modelfiles/model_formats.h"

namespace zolm::python {

namespace {

// The named format, or the one of the file name's extension.
TModelFormat FormatOf(const std::string& FN, const std::string& Name) {
  // An empty name defers to the extension of FN.
  if (Name.empty()) return ModelFormatFromFileName(FN);
  const std::optional<TModelFormat> f = ModelFormatFromName(Name);
  // An unknown name raises before any load or save touches the model or a file.
  if (!f) throw EZolmError(zolm::Format(msg::kPyUnknownModelFormat, Name));
  return *f;
}

}  // namespace

void LoadModelFile(TZolmModel& AModel, const std::string& FN, const std::string& Format,
                   std::vector<std::string>& Warnings) {
  LoadModel(AModel, FN, FormatOf(FN, Format), &Warnings);
}

void LoadModelText(TZolmModel& AModel, const std::string& Bytes, const std::string& Format,
                   std::vector<std::string>& Warnings) {
  // A text has no file name, so an empty Format becomes "zlm"; FormatOf then goes by that name,
  // never by the empty file name.
  LoadModelFromText(AModel, Bytes, FormatOf("", Format.empty() ? "zlm" : Format), &Warnings);
}

void SaveModelFile(TZolmModel& AModel, const std::string& FN, const std::string& Format,
                   std::vector<std::string>& Warnings) {
  SaveModel(AModel, FN, FormatOf(FN, Format), &Warnings);
}

std::string SaveModelText(TZolmModel& AModel, const std::string& Format,
                          std::vector<std::string>& Warnings) {
  return SaveModelToText(AModel, FormatOf("", Format.empty() ? "zlm" : Format), &Warnings);
}

}  // namespace zolm::python
