#include "serve/model_io.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/model.h"
#include "modelfiles/exports.h"
#include "modelfiles/kel.h"
#include "modelfiles/model_file.h"
#include "modelfiles/murn.h"

namespace zolm {

namespace {

constexpr std::array<std::string_view, 3> kModelFormats = {"zlm", "kel", "murn"};
constexpr std::array<std::string_view, 3> kExportFormats = {"gml", "js", "tree"};

std::string JoinCrLf(const TextLines& Lines) {
  std::string Out;
  for (const std::string& L : Lines) {
    Out += L;
    Out += "\r\n";
  }
  return Out;
}

// A file name in a private temporary folder, removed with the folder: the model file writer
// only writes files, and a download must not touch the user's own.
class TScratchFile {
 public:
  TScratchFile() {
    std::string Templ = (std::filesystem::temp_directory_path() / "zolm_serve_XXXXXX").string();
    if (::mkdtemp(Templ.data()) == nullptr) {
      throw EFileError(Format(msg::kCannotCreateFile, Templ, std::string("mkdtemp failed")));
    }
    FDir = Templ;
  }
  ~TScratchFile() {
    std::error_code Ec;
    std::filesystem::remove_all(FDir, Ec);
  }
  TScratchFile(const TScratchFile&) = delete;
  TScratchFile& operator=(const TScratchFile&) = delete;
  std::string Path() const { return (FDir / "model.zlm").string(); }

 private:
  std::filesystem::path FDir;
};

}  // namespace

bool IsModelFormat(std::string_view Format) {
  return std::find(kModelFormats.begin(), kModelFormats.end(), Format) != kModelFormats.end();
}

bool IsExportFormat(std::string_view Format) {
  return std::find(kExportFormats.begin(), kExportFormats.end(), Format) != kExportFormats.end();
}

std::string ModelFormatOfFile(const std::string& FileName) {
  std::string Ext = std::filesystem::path(FileName).extension().string();
  if (!Ext.empty()) Ext.erase(0, 1);
  for (char& C : Ext) C = static_cast<char>(C >= 'A' && C <= 'Z' ? C + 32 : C);
  return IsModelFormat(Ext) ? Ext : "zlm";
}

void ReadModelText(TZolmModel& AModel, std::string_view Bytes, const std::string& Format,
                   std::vector<std::string>& Warnings) {
  const TextLines Lines = SplitLines(DecodeText(Bytes));
  if (Format == "kel") {
    std::string Warn;
    LoadFromKelStrings(AModel, Lines, Warn, "model.kel");
    for (const std::string& W : SplitLines(Warn)) {
      if (!W.empty()) Warnings.push_back(W);
    }
    AModel.Modify();
  } else if (Format == "murn") {
    LoadMurnFromStringList(AModel, Lines, "model.murn");
  } else if (Format == "zlm") {
    LoadAllFromStringList(AModel, Lines);
  } else {
    throw EZolmError(zolm::Format(msg::kServeBadFormat, Format));
  }
}

std::string WriteModelText(TZolmModel& AModel, const std::string& Format) {
  TextLines Lines;
  if (Format == "zlm") {
    TScratchFile F;
    SaveToFile(AModel, F.Path());
    return ReadTextFile(F.Path());
  }
  if (Format == "kel") {
    SaveToKelStrings(AModel, Lines);
  } else if (Format == "murn") {
    SaveMurnToStringList(AModel, Lines);
  } else if (Format == "gml") {
    SaveToGMLStringList(AModel, Lines);
  } else if (Format == "js") {
    SaveToJSStringList(AModel, Lines);
  } else if (Format == "tree") {
    SaveTreeToTabStringList(AModel, Lines);
  } else {
    throw EZolmError(zolm::Format(msg::kServeBadFormat, Format));
  }
  return JoinCrLf(Lines);
}

void ReadModelFile(TZolmModel& AModel, const std::string& FileName,
                   std::vector<std::string>& Warnings) {
  const std::string Format = ModelFormatOfFile(FileName);
  if (Format == "zlm") {
    LoadFromFile(AModel, FileName);
    return;
  }
  ReadModelText(AModel, ReadTextFile(FileName), Format, Warnings);
}

void WriteModelFile(TZolmModel& AModel, const std::string& FileName) {
  const std::string Format = ModelFormatOfFile(FileName);
  if (Format == "zlm") {
    SaveToFile(AModel, FileName);
  } else {
    WriteTextFile(FileName, WriteModelText(AModel, Format));
  }
}

}  // namespace zolm
