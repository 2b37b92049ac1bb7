// What every subcommand of zolm shares: the streams it prints on, its exit code, and the
// helpers that load a model, write an output and report a usage error.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"

namespace zolm {
class TZolmModel;
class TextFileWriter;
enum class TModelFormat;
}  // namespace zolm

namespace zolm::cli {

// A mistake in the command line that the argument parser cannot see (a bad format name, a
// missing companion option): reported like a parse error, exit code 2 with a hint.
class EUsageError : public Exception {
 public:
  using Exception::Exception;
};

// The streams and the outcome of one run of zolm. Subcommands print results on Out and
// warnings on Err; a subcommand that ends normally but must signal a finding (check) sets
// ExitCode.
struct TCommandContext {
  std::ostream& Out;
  std::ostream& Err;
  int ExitCode = 0;

  // Prints "zolm: warning: ..." on Err.
  void Warn(std::string_view AText) const;
};

// Loads the model file FN. AFormat names the format ("zlm", "kel", "murn", "json"); empty:
// by FN's extension. Reader warnings go to Ctx.Err, and to Warnings when given. Throws
// EUsageError for an unknown format name or extension, the library's errors for a file that
// cannot be read.
std::unique_ptr<TZolmModel> LoadModelFile(const std::string& FN, const std::string& AFormat,
                                          const TCommandContext& Ctx,
                                          std::vector<std::string>* Warnings = nullptr);

// Saves AModel as the model file FN in the format AFormat names (empty: by FN's extension),
// through a temporary file renamed over FN, or on Ctx.Out when FN is "-" (then AFormat is
// needed). The JSON form is written as it is made; the others are checked whole first. What
// the format cannot carry is said on Ctx.Err.
void SaveModelFile(TZolmModel& AModel, const std::string& FN, const std::string& AFormat,
                   const TCommandContext& Ctx);

// The format AFormat names ("zlm", "kel", "murn", "json", letter case ignored), or when it is
// empty the one FN's extension tells. EUsageError for anything else.
TModelFormat FormatOf(const std::string& FN, const std::string& AFormat);

// Refuses an output that is one of the command's input files, by name, through "..", a hard
// or a symbolic link (IsSameFile): EUsageError naming both, raised before anything is read or
// written. "" and "-" stand for standard output and are no files.
void RefuseOutputsOverInputs(const std::vector<std::string>& Outputs,
                             const std::vector<std::string>& Inputs);

// One output of a command: the file FN, written through a temporary file renamed over it by
// Commit (a failure, or no Commit, leaves FN as it was), or Ctx.Out when FN is empty or "-".
// Bytes go out as they come, so a large output is never held whole. A write to standard output
// that fails raises EFileError with the cause (e.g. "No space left on device").
class TOutput {
 public:
  TOutput(const std::string& FN, const TCommandContext& Ctx);
  ~TOutput();
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;

  void Write(std::string_view Bytes);
  void Commit();

 private:
  std::ostream* FOut = nullptr;  // standard output, else null
  std::unique_ptr<TextFileWriter> FFile;
};

// Writes Bytes to the file FN or to Ctx.Out, as TOutput does.
void WriteOutput(const std::string& FN, std::string_view Bytes, const TCommandContext& Ctx);

// Flushes Out and raises EFileError with the cause when anything written to it failed; Cause
// is the errno of a failed write when known.
void CheckStdout(std::ostream& Out, int Cause = 0);

// Lines joined with "\n" after each.
std::string JoinLines(const std::vector<std::string>& Lines);

}  // namespace zolm::cli
