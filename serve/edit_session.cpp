/*
 * Keeps an editable model with its model file, an optional option data file and an undo/redo
 * history of model-file texts. Edit, Import and NewModel each push the text of the prior state
 * onto the undo deque, clear redo, take a new state number and raise the revision. Undo and Redo
 * swap the current text with the newest step of one deque. FHistoryBytes sums the texts of both
 * deques so Trim can keep them under the budget. FIds follows every model swap.
 */
#include "serve/edit_session.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <utility>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/model_file.h"
#include "optdata/opt_data.h"
#include "serve/model_io.h"

namespace zolm {

namespace {

bool IsCsvFile(const std::string& FileName) {
  // Names shorter than four characters are never CSV; only ".csv", ".CSV" and ".Csv" count.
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

// Refuses a text the model files cannot carry: a character 0 ends a text when it is read, the
// other control characters are not XML. Tabs and line breaks are carried.
void CheckText(const std::string& Text) {
  for (const char C : Text) {
    const auto U = static_cast<unsigned char>(C);
    // Byte 127 is refused too; bytes above 127, the parts of UTF-8 characters, pass.
    if ((U < 32 && C != '\t' && C != '\r' && C != '\n') || U == 127) {
      throw EZolmError(Format(msg::kServeModelControlChar, static_cast<int>(U), Text));
    }
  }
}

// Every name and description of the model.
void CheckModelTexts(const TZolmModel& M) {
  CheckText(M.Root()->Name());
  CheckText(M.Root()->Description());
  M.ForEachAttribute([](TZolmAttribute* A, int) {
    CheckText(A->Name());
    CheckText(A->Description());
    if (const TZolmDiscreteScale* S = A->DiscreteScale()) {
      for (int v = 0; v < S->Count(); ++v) {
        CheckText(S->GetNames(v));
        CheckText(S->GetDescriptions(v));
      }
    }
    if (const TZolmFunction* F = A->Funct()) CheckText(F->Description());
  });
  for (int i = 0; i < M.OptionCount(); ++i) CheckText(M.Options().Strings(i));
}

// The bytes of a file, or nullopt when it cannot be read (it does not exist).
std::optional<std::string> ReadBytes(const std::string& FileName) {
  std::ifstream In(FileName, std::ios::binary);
  if (!In) return std::nullopt;
  std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // A read that fails midway counts as unreadable rather than giving partial content.
  if (In.bad()) return std::nullopt;
  return Bytes;
}

}  // namespace

TEditSession::TEditSession(std::string ModelFile, std::string DataFile)
    : FModel(std::make_unique<TZolmModel>()),
      FModelFile(std::move(ModelFile)),
      FDataFile(std::move(DataFile)) {
  std::error_code Ec;
  // An error while checking existence (Ec set) does not start a new model; the path goes to
  // ReadModelFile instead.
  FNew = !std::filesystem::exists(FModelFile, Ec) && !Ec;
  if (FNew) {
    UseNewModelSettings(*FModel);
  } else {
    ReadModelFile(*FModel, FModelFile, FWarnings);
  }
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
  // Checked before any state is recorded, so such a file fails here rather than at a later undo or
  // save.
  CheckModelTexts(*FModel);
  FModel->Evaluation();
  FIds.Reset(*FModel);
}

TEditSession::~TEditSession() = default;

TEditSession::TStep TEditSession::Step() { return {Snapshot(), FIds.Save(*FModel), FState}; }

void TEditSession::Changed() {
  ++FRevision;
  ++FChanges;
}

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
  // Taken before the change: it is both the rollback point and, on success, the undo step.
  TStep Before = Step();
  try {
    Change(*FModel);
    CheckModelTexts(*FModel);
    FModel->Evaluation();
    FIds.Sync(*FModel);
  } catch (...) {
    // The model is rebuilt from the text rather than kept after a partial change; the ids return
    // to the snapshot taken with it.
    FModel = Restore(Before.Text);
    FIds.Restore(*FModel, Before.Ids);
    throw;
  }
  // History changes only after the change succeeded, so a failed edit leaves undo and redo as they
  // were.
  ClearRedo();
  PushUndo(std::move(Before));
  // FNextState only grows, so no two states share a number: editing after undoing to the saved
  // state makes Dirty true again.
  FState = FNextState++;
  Changed();
}

void TEditSession::ClearRedo() {
  for (const TStep& S : FRedo) FHistoryBytes -= S.Text.size();
  FRedo.clear();
}

void TEditSession::PushUndo(TStep S) {
  FHistoryBytes += S.Text.size();
  FUndo.push_back(std::move(S));
  Trim();
}

void TEditSession::SetUndoBudget(std::size_t Bytes) {
  FUndoBudget = Bytes;
  Trim();
}

// Drops the oldest undo steps, then the farthest redo steps, until the history fits; the step
// next to the present state stays whatever its size.
void TEditSession::Trim() {
  // Example: budget 100, undo texts of 60 and 50 bytes and no redo; the 110-byte total drops the
  // 60-byte step. A lone 150-byte step stays, since at least two steps are needed.
  while (FUndo.size() + FRedo.size() > 1 &&
         (FHistoryBytes > FUndoBudget || FUndo.size() > kMaxUndo)) {
    // Redo is trimmed only when undo is down to one step; its front is the step farthest from the
    // present.
    std::deque<TStep>& From = FUndo.size() > 1 || FRedo.empty() ? FUndo : FRedo;
    FHistoryBytes -= From.front().Text.size();
    From.pop_front();
  }
}

void TEditSession::Import(std::string_view Bytes, const std::string& Format) {
  auto M = std::make_unique<TZolmModel>();
  std::vector<std::string> Warnings;
  // Read and checked apart from the session, so a failing import leaves the model, ids and history
  // unchanged.
  ReadModelText(*M, Bytes, Format, Warnings);
  CheckModelTexts(*M);
  M->Evaluation();
  ClearRedo();
  // Step() still records the old model here, which becomes the undo step.
  PushUndo(Step());
  FModel = std::move(M);
  FIds.Reset(*FModel);
  FWarnings = std::move(Warnings);
  FState = FNextState++;
  Changed();
}

std::string TEditSession::RecoveryFile() const {
  const std::filesystem::path P(FModelFile);
  // For "/m/car.zlm" this gives "/m/car.recovery.zlm"; stem drops only the last extension.
  return (P.parent_path() / (P.stem().string() + ".recovery.zlm")).string();
}

void TEditSession::WriteRecovery() { WriteModelFile(*FModel, RecoveryFile()); }

void TEditSession::NewModel() {
  ClearRedo();
  PushUndo(Step());
  FModel = std::make_unique<TZolmModel>();
  UseNewModelSettings(*FModel);
  FModel->Evaluation();
  FIds.Reset(*FModel);
  FWarnings.clear();
  FState = FNextState++;
  Changed();
}

bool TEditSession::Undo() { return StepBack(FUndo, FRedo); }

bool TEditSession::Redo() { return StepBack(FRedo, FUndo); }

bool TEditSession::StepBack(std::deque<TStep>& From, std::deque<TStep>& To) {
  if (From.empty()) return false;
  // Restored first: a snapshot that fails to load leaves both histories as they were.
  auto M = Restore(From.back().Text);
  TStep Now = Step();
  // The total swaps one text for the other: Now enters the history and the popped step leaves it.
  FHistoryBytes += Now.Text.size();
  FHistoryBytes -= From.back().Text.size();
  TStep Back = std::move(From.back());
  From.pop_back();
  To.push_back(std::move(Now));
  FModel = std::move(M);
  FIds.Restore(*FModel, Back.Ids);
  // The state number returns with the step, so undoing to the saved state makes Dirty false.
  FState = Back.State;
  Changed();
  // The text pushed onto To may be larger than the one removed, so the budget is checked again.
  Trim();
  return true;
}

void TEditSession::Save() {
  std::vector<std::string> Warnings;
  if (FDataFile.empty()) {
    WriteModelFile(*FModel, FModelFile, &Warnings);
  } else {
    // The model file without the options, which live in the data file.
    auto Bare = Restore(Snapshot());
    for (int i = Bare->OptionCount() - 1; i >= 0; --i) Bare->DeleteOption(i);
    const std::string ModelText = ModelFileText(*Bare, FModelFile, &Warnings);
    TZolmOptData Data;
    Data.LoadFromModel(FModel.get());
    // Both files are written to their temporary files first; a failure so far leaves both
    // files as they were.
    TextFileWriter DataOut(FDataFile);
    Data.WriteGrid(IsCsvFile(FDataFile), [&DataOut](std::string_view T) { DataOut.Write(T); });
    TextFileWriter ModelOut(FModelFile);
    ModelOut.Write(ModelText);
    // Read before the data file is replaced, so its content can be put back if the model file's
    // commit fails.
    const std::optional<std::string> OldData = ReadBytes(FDataFile);
    DataOut.Commit();
    try {
      ModelOut.Commit();
    } catch (const std::exception& E) {
      try {
        if (OldData) {
          WriteTextFile(FDataFile, *OldData);
        } else {
          // With no old data file, the new one is removed instead.
          std::remove(FDataFile.c_str());
        }
      } catch (const std::exception&) {
        // If putting it back fails too, the error names the data file and carries the commit's
        // message.
        throw EZolmError(Format(msg::kServeSaveRestoreFailed, FDataFile, E.what()));
      }
      throw;
    }
  }
  // Warnings and the saved state change only after both commits succeeded.
  FWarnings = std::move(Warnings);
  FSavedState = FState;
  // Changes grows but Revision does not: a save alters no state a page saw.
  ++FChanges;
}

}  // namespace zolm
