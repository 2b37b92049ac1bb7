// The program entry: run flags, usage text, failure reporting and exit codes.
//
// `ZOLmEvalMain` is the whole program: it parses and validates the command
// line, prints the program-settings block when verbose, runs the three run
// steps and turns every failure into one line on standard error and an exit
// code (0 success or help shown, 1 run failure, 2 command-line error, after
// which the usage text follows). `ZOLmEvalRun` does the same on given
// argument and stream objects, so the entry can be exercised in memory.
//
// `TRunState` holds the run-wide flags and the console stream the usage text
// and the progress log go to; one exists per run and the command-line parser
// and the run steps refer to it.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "foundation/errors.h"

namespace zolm {

// A command-line error: missing files, an empty or unknown format setting.
// The entry reports it with the program name and then prints the usage text.
class EZOLmError : public Exception {
 public:
  using Exception::Exception;
};

// Raises EZOLmError with the message Msg.
[[noreturn]] void EvalError(const std::string& Msg);

// Name the program reports itself by in command-line errors.
inline constexpr std::string_view kProgramName = "ZOLmEval";

// Run-wide flags and console of one run. The flags change only from false
// to true, and only while the command line is parsed.
struct TRunState {
  explicit TRunState(std::ostream& AOut) : Out(AOut) {}

  std::ostream& Out;            // standard output: usage text and progress log
  std::ostream* Err = nullptr;  // standard error: warnings (none when null)
  bool Verbose = false;
  bool SaveOnly = false;
  bool KeepOptions = false;
  bool UsageShown = false;
};

// Prints the usage text to State.Out unless it was printed before in this run.
void Usage(TRunState& State);

// Prints " Name: yes" or " Name: no" as one line.
void WriteSetting(std::ostream& Out, bool Value, std::string_view Name);

class TEvalArgs;

// The verbose program-settings block: the three flags and the parsed
// (validated) command line, one line per file.
void WriteProgramSettings(const TRunState& State, const TEvalArgs& Args);

// One run on the given arguments (without the program name). Returns the
// exit code; the usage text and the progress log go to Out, the error line
// to Err.
int ZOLmEvalRun(std::span<const std::string> Arguments, std::ostream& Out, std::ostream& Err);

// The process entry: ZOLmEvalRun on the process arguments and console
// streams. Never lets an exception escape.
int ZOLmEvalMain(int argc, char** argv);

}  // namespace zolm
