// The model being edited, with its files, undo and redo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/model_ids.h"

namespace zolm {

class TZolmModel;

// TEditSession owns the model an editor works on, the names of the files it came from (a model
// file and an optional option data file), and the history of edits.
//
// Every change goes through Edit: the model is written to its model-file text before the change
// and, when the change raises, read back from that text, so a failed edit leaves the model as
// it was. A successful edit keeps the text as an undo step. Undo and Redo exchange the model
// for the text of the step. The files on disk change only in Save.
//
// Every state of the model must survive its own files: an edit or import that leaves a text
// the model files cannot carry (a control character) is refused, so undo, redo and save keep
// working. The history holds at most kUndoBudget bytes of texts (and kMaxUndo steps): the
// oldest steps go first, the newest always stays.
//
// Every change of the model (edit, undo, redo, import) raises the revision, which pages send
// back with their changes to show which state they saw; Changes counts saves too, for pages
// that wait for news. Each state of the model has a number of its own, so that undoing back to
// the saved state is not dirty.
//
// The session is not thread-safe; the server serializes requests.
class TEditSession {
 public:
  // Loads ModelFile and, when DataFile is not empty, the options of DataFile (tab-delimited, or
  // comma-separated for "*.csv") in place of those stored in the model file; evaluates.
  // Raises the readers' errors. A model file that does not exist starts an empty model (IsNew),
  // which Save writes there.
  TEditSession(std::string ModelFile, std::string DataFile);
  ~TEditSession();
  TEditSession(const TEditSession&) = delete;
  TEditSession& operator=(const TEditSession&) = delete;

  TZolmModel& Model() { return *FModel; }
  toolkit::TModelIds& Ids() { return FIds; }
  std::uint64_t Revision() const { return FRevision; }
  std::uint64_t Changes() const { return FChanges; }
  const std::string& ModelFile() const { return FModelFile; }
  const std::string& DataFile() const { return FDataFile; }
  // Warnings of the readers at the last load or import, or of the writer at the last save
  // (what the file's format cannot carry).
  const std::vector<std::string>& Warnings() const { return FWarnings; }

  // Applies Change to the model and evaluates it. When Change (or the evaluation) raises, the
  // model returns to its state before and the exception propagates.
  void Edit(const std::function<void(TZolmModel&)>& Change);
  // Replaces the whole model by one read from Bytes of Format, as one undoable edit.
  void Import(std::string_view Bytes, const std::string& Format);
  // Replaces the whole model by an empty one, as one undoable edit.
  void NewModel();
  // The file beside the model file that takes unsaved changes when the editor stops
  // ("NAME.recovery.zlm"), and writing the whole model (options included) there.
  std::string RecoveryFile() const;
  void WriteRecovery();
  // Whether the session started on a model file that did not exist.
  bool IsNew() const { return FNew; }

  bool CanUndo() const { return !FUndo.empty(); }
  bool CanRedo() const { return !FRedo.empty(); }
  int UndoSteps() const { return static_cast<int>(FUndo.size()); }
  int RedoSteps() const { return static_cast<int>(FRedo.size()); }
  // Bytes of model texts the history holds.
  std::size_t HistoryBytes() const { return FHistoryBytes; }
  void SetUndoBudget(std::size_t Bytes);
  // False when there is nothing to undo (redo).
  bool Undo();
  bool Redo();
  // Whether the model differs from the state last loaded or saved.
  bool Dirty() const { return FState != FSavedState; }

  // Writes the model file and the data file, each through a temporary file renamed over it.
  // With a data file, the options go there and the model file is written without them; both
  // files are written in full before either replaces its old content, and should the second
  // replacement fail the first file gets its old content back: both change or neither.
  void Save();

  // Most undo steps kept; older ones are dropped.
  static constexpr std::size_t kMaxUndo = 200;
  // Most bytes of model texts the undo and redo history keeps by default.
  static constexpr std::size_t kUndoBudget = std::size_t{256} << 20;

 private:
  // One state of the history: the model's text, its ids and its state number.
  struct TStep {
    std::string Text;
    toolkit::TModelIds::TSnapshot Ids;
    std::uint64_t State = 0;
  };

  std::string Snapshot();
  TStep Step();
  std::unique_ptr<TZolmModel> Restore(const std::string& Text);
  // Goes back to the newest snapshot of From, keeping the current model on To.
  bool StepBack(std::deque<TStep>& From, std::deque<TStep>& To);
  void PushUndo(TStep S);
  void ClearRedo();
  void Trim();
  void Changed();

  std::unique_ptr<TZolmModel> FModel;
  std::string FModelFile;
  std::string FDataFile;
  std::vector<std::string> FWarnings;
  toolkit::TModelIds FIds;
  bool FNew = false;
  std::deque<TStep> FUndo;
  std::deque<TStep> FRedo;
  std::size_t FHistoryBytes = 0;
  std::size_t FUndoBudget = kUndoBudget;
  std::uint64_t FRevision = 0;
  std::uint64_t FChanges = 0;
  std::uint64_t FState = 0;
  std::uint64_t FSavedState = 0;
  std::uint64_t FNextState = 1;
};

}  // namespace zolm
