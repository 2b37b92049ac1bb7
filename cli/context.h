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
enum class TModelFormat;
}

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
// needed). What the format cannot carry is said on Ctx.Err.
void SaveModelFile(TZolmModel& AModel, const std::string& FN, const std::string& AFormat,
                   const TCommandContext& Ctx);

// The format AFormat names ("zlm", "kel", "murn", "json", letter case ignored), or when it is
// empty the one FN's extension tells. EUsageError for anything else.
TModelFormat FormatOf(const std::string& FN, const std::string& AFormat);

// Writes Bytes to the file FN through a temporary file renamed over it (a failure leaves FN
// as it was), or to Ctx.Out when FN is empty or "-".
void WriteOutput(const std::string& FN, std::string_view Bytes, const TCommandContext& Ctx);

// Lines joined with "\n" after each.
std::string JoinLines(const std::vector<std::string>& Lines);

}  // namespace zolm::cli
