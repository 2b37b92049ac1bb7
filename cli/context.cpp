/*
 * Implements the helpers every subcommand shares: picking a model format, loading and saving
 * models, refusing outputs that would overwrite inputs, and writing results. TOutput sends bytes
 * either to a file writer or to the context's output stream; a file or an empty or "-" name
 * chooses which. Write may be called many times, then Commit once. Commit finishes the file or
 * checks that the stream really took everything. WriteOutput and SaveModelFile both go through
 * TOutput, so stdout errors surface the same way for every command. Warnings from loading and
 * saving go to the context's error stream with a common prefix.
 */
#include "cli/context.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/model.h"
#include "model/object.h"
#include "modelfiles/model_formats.h"

namespace zolm::cli {

namespace {

// An empty name and "-" both mean standard output.
bool IsStdout(const std::string& FN) { return FN.empty() || FN == "-"; }

}  // namespace

void TCommandContext::Warn(std::string_view AText) const {
  Err << Format(msg::kCliWarningLine, AText) << '\n';
}

// The format AFormat names, or the one FN's extension tells.
TModelFormat FormatOf(const std::string& FN, const std::string& AFormat) {
  // A format named on the command line wins over the extension, and an unknown name is a usage
  // error.
  if (!AFormat.empty()) {
    if (const auto F = ModelFormatFromName(AFormat)) return *F;
    throw EUsageError(Format(msg::kCliUnknownFormatName, AFormat));
  }
  // An extension the model formats do not know becomes a usage error, so it is reported as a
  // command-line mistake.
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
  // The warnings are printed here and then also handed to a caller that asks for them.
  for (const std::string& W : Said) Ctx.Warn(W);
  if (Warnings != nullptr) *Warnings = std::move(Said);
  return Model;
}

void SaveModelFile(TZolmModel& AModel, const std::string& FN, const std::string& AFormat,
                   const TCommandContext& Ctx) {
  const TModelFormat F = FormatOf(FN, AFormat);
  std::vector<std::string> Warnings;
  // The output is opened before WriteModel runs, so the model's bytes stream straight into the
  // file or stdout.
  TOutput Out(FN, Ctx);
  WriteModel(
      AModel, F, [&Out](std::string_view Bytes) { Out.Write(Bytes); }, &Warnings);
  Out.Commit();
  // The file keeps what it now holds.
  if (F != TModelFormat::mfKel && !IsStdout(FN)) AModel.SetModified(false);
  for (const std::string& W : Warnings) Ctx.Warn(W);
}

void RefuseOutputsOverInputs(const std::vector<std::string>& Outputs,
                             const std::vector<std::string>& Inputs) {
  // Standard output never clashes with a file, and an empty input name (an optional file not
  // given) is skipped.
  for (const std::string& O : Outputs) {
    if (IsStdout(O)) continue;
    for (const std::string& I : Inputs) {
      if (!I.empty() && IsSameFile(O, I)) throw EUsageError(Format(msg::kCliOutputIsInput, O, I));
    }
  }
}

void CheckStdout(std::ostream& Out, int Cause) {
  // The stream keeps no cause, and errno may have changed since a write failed: a failed
  // stream is flushed once more, which meets the cause again (a full disk, a closed pipe)
  // when bytes are left to write.
  const bool Failed = !Out;
  Out.clear();
  errno = 0;
  Out.flush();
  // Succeeds only when the stream was fine before and the extra flush also worked.
  if (Out && !Failed) return;
  if (errno != 0) Cause = errno;
  // When neither the caller nor the flush left an error number, EIO stands in so strerror still
  // has a cause to name.
  if (Cause == 0) Cause = EIO;
  Out.setstate(std::ios::badbit);
  throw EFileError(Format(msg::kCliStdoutFailed, std::strerror(Cause)));
}

// Exactly one of FOut and FFile is set: the context's stream for stdout names, else a file writer
// owned here.
TOutput::TOutput(const std::string& FN, const TCommandContext& Ctx) {
  if (IsStdout(FN)) {
    FOut = &Ctx.Out;
  } else {
    FFile = std::make_unique<TextFileWriter>(FN);
  }
}

TOutput::~TOutput() = default;

void TOutput::Write(std::string_view Bytes) {
  if (FFile) {
    FFile->Write(Bytes);
    return;
  }
  // errno is cleared first, so the cause passed on after a failed write is the one that write set.
  errno = 0;
  FOut->write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
  if (!*FOut) CheckStdout(*FOut, errno);
}

void TOutput::Commit() {
  if (FFile) {
    FFile->Commit();
  } else {
    // The stdout path flushes and checks with no known cause, so any error number comes from that
    // flush.
    CheckStdout(*FOut);
  }
}

void WriteOutput(const std::string& FN, std::string_view Bytes, const TCommandContext& Ctx) {
  TOutput Out(FN, Ctx);
  Out.Write(Bytes);
  Out.Commit();
}

// Every line, the last included, ends in a newline; an empty list gives an empty string.
std::string JoinLines(const std::vector<std::string>& Lines) {
  std::string Text;
  for (const std::string& L : Lines) {
    Text += L;
    Text += '\n';
  }
  return Text;
}

}  // namespace zolm::cli
