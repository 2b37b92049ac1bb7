#include "serve/edit_session.h"

#include <utility>

#include "foundation/textfile.h"
#include "model/model.h"
#include "modelfiles/model_file.h"
#include "optdata/opt_data.h"
#include "serve/model_io.h"

namespace zolm {

namespace {

bool IsCsvFile(const std::string& FileName) {
  const std::string Ext = FileName.size() >= 4 ? FileName.substr(FileName.size() - 4) : "";
  return Ext == ".csv" || Ext == ".CSV" || Ext == ".Csv";
}

std::string JoinLines(const TextLines& Lines) {
  std::string Out;
  for (const std::string& L : Lines) {
    Out += L;
    Out += '\n';
  }
  return Out;
}

}  // namespace

TEditSession::TEditSession(std::string ModelFile, std::string DataFile)
    : FModel(std::make_unique<TZolmModel>()),
      FModelFile(std::move(ModelFile)),
      FDataFile(std::move(DataFile)) {
  ReadModelFile(*FModel, FModelFile, FWarnings);
  if (!FDataFile.empty()) {
    // As the evaluator does: the data file's options replace the stored ones.
    for (int i = FModel->OptionCount() - 1; i >= 0; --i) FModel->DeleteOption(i);
    TZolmOptData Data;
    if (IsCsvFile(FDataFile)) {
      Data.LoadFromCSVFile(FDataFile, FModel.get());
    } else {
      Data.LoadFromTabFile(FDataFile, FModel.get());
    }
    Data.SaveToModel(false);
  }
  FModel->Evaluation();
}

TEditSession::~TEditSession() = default;

std::string TEditSession::Snapshot() {
  TextLines Lines;
  SaveAllToStringList(*FModel, Lines);
  return JoinLines(Lines);
}

std::unique_ptr<TZolmModel> TEditSession::Restore(const std::string& Text) {
  auto M = std::make_unique<TZolmModel>();
  LoadAllFromStringList(*M, SplitLines(Text));
  M->Evaluation();
  return M;
}

void TEditSession::Edit(const std::function<void(TZolmModel&)>& Change) {
  std::string Before = Snapshot();
  try {
    Change(*FModel);
    FModel->Evaluation();
  } catch (...) {
    FModel = Restore(Before);
    throw;
  }
  FUndo.push_back(std::move(Before));
  if (FUndo.size() > kMaxUndo) FUndo.erase(FUndo.begin());
  FRedo.clear();
  FDirty = true;
}

void TEditSession::Import(std::string_view Bytes, const std::string& Format) {
  auto M = std::make_unique<TZolmModel>();
  std::vector<std::string> Warnings;
  ReadModelText(*M, Bytes, Format, Warnings);
  M->Evaluation();
  FUndo.push_back(Snapshot());
  if (FUndo.size() > kMaxUndo) FUndo.erase(FUndo.begin());
  FRedo.clear();
  FModel = std::move(M);
  FWarnings = std::move(Warnings);
  FDirty = true;
}

bool TEditSession::Undo() { return StepBack(FUndo, FRedo); }

bool TEditSession::Redo() { return StepBack(FRedo, FUndo); }

bool TEditSession::StepBack(std::vector<std::string>& From, std::vector<std::string>& To) {
  if (From.empty()) return false;
  // Restored first: a snapshot that fails to load leaves both histories as they were.
  auto M = Restore(From.back());
  To.push_back(Snapshot());
  From.pop_back();
  FModel = std::move(M);
  FDirty = true;
  return true;
}

void TEditSession::Save() {
  std::vector<std::string> Warnings;
  if (FDataFile.empty()) {
    WriteModelFile(*FModel, FModelFile, &Warnings);
  } else {
    TZolmOptData Data;
    Data.LoadFromModel(FModel.get());
    if (IsCsvFile(FDataFile)) {
      Data.SaveToCSVFile(FDataFile);
    } else {
      Data.SaveToTabFile(FDataFile);
    }
    // The model file without the options, which live in the data file.
    auto Bare = Restore(Snapshot());
    for (int i = Bare->OptionCount() - 1; i >= 0; --i) Bare->DeleteOption(i);
    WriteModelFile(*Bare, FModelFile, &Warnings);
  }
  FWarnings = std::move(Warnings);
  FDirty = false;
}

}  // namespace zolm
