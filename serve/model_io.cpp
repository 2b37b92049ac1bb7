/*
 * Maps format names and file names onto the model readers and writers. The text functions take a
 * format name, which FormatOf turns into a TModelFormat or rejects with EZolmError; the file
 * functions take the format from the file name, with mfZlm for any name the extension lookup does
 * not place. The export names go to their own string-list writers joined with CRLF; every other
 * name goes to SaveModelToText.
 */
#include "serve/model_io.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "model/model.h"
#include "model/settings.h"
#include "modelfiles/exports.h"
#include "modelfiles/model_formats.h"

namespace zolm {

namespace {

// Matched exactly, so "GML" is not an export.
constexpr std::array<std::string_view, 3> kExportFormats = {"gml", "js", "tree"};

// Every line gets "\r\n", the last one too: {"a", "b"} gives "a\r\nb\r\n", and no lines give "".
std::string JoinCrLf(const TextLines& Lines) {
  std::string Out;
  for (const std::string& L : Lines) {
    Out += L;
    Out += "\r\n";
  }
  return Out;
}

// The editor's model file: any name that does not tell another format is a model file.
TModelFormat FormatOfFile(const std::string& FileName) {
  return ModelFormatFromFileName(FileName, TModelFormat::mfZlm);
}

// Unlike FormatOfFile there is no fallback: an unknown name throws.
TModelFormat FormatOf(const std::string& Name) {
  const std::optional<TModelFormat> F = ModelFormatFromName(Name);
  if (!F) throw EZolmError(zolm::Format(msg::kServeBadFormat, Name));
  return *F;
}

}  // namespace

// Any capital letter rejects the name, so "Zlm" is false even if the lookup would take it.
bool IsModelFormat(std::string_view Format) {
  // Only the lower-case names: they are what the API and the extensions use.
  return ModelFormatFromName(Format).has_value() &&
         std::all_of(Format.begin(), Format.end(), [](char C) { return C < 'A' || C > 'Z'; });
}

bool IsExportFormat(std::string_view Format) {
  return std::find(kExportFormats.begin(), kExportFormats.end(), Format) != kExportFormats.end();
}

void ReadModelText(TZolmModel& AModel, std::string_view Bytes, const std::string& Format,
                   std::vector<std::string>& Warnings) {
  LoadModelFromText(AModel, Bytes, FormatOf(Format), &Warnings);
}

std::string WriteModelText(TZolmModel& AModel, const std::string& Format,
                           std::vector<std::string>* Warnings) {
  // A name that is neither an export nor a known format throws here through FormatOf.
  if (!IsExportFormat(Format)) return SaveModelToText(AModel, FormatOf(Format), Warnings);
  TextLines Lines;
  if (Format == "gml") {
    SaveToGMLStringList(AModel, Lines);
  } else if (Format == "js") {
    SaveToJSStringList(AModel, Lines);
  } else {
    // Only "tree" is left here, since IsExportFormat passed.
    SaveTreeToTabStringList(AModel, Lines);
  }
  return JoinCrLf(Lines);
}

void ReadModelFile(TZolmModel& AModel, const std::string& FileName,
                   std::vector<std::string>& Warnings) {
  LoadModel(AModel, FileName, FormatOfFile(FileName), &Warnings);
}

void WriteModelFile(TZolmModel& AModel, const std::string& FileName,
                    std::vector<std::string>* Warnings) {
  SaveModel(AModel, FileName, FormatOfFile(FileName), Warnings);
}

std::string ModelFileText(TZolmModel& AModel, const std::string& FileName,
                          std::vector<std::string>* Warnings) {
  return SaveModelToText(AModel, FormatOfFile(FileName), Warnings);
}

void UseNewModelSettings(TZolmModel& AModel) {
  AModel.Settings().SetOptDataType(odtText);
  AModel.Settings().SetOptTranspose(true);
}

}  // namespace zolm
