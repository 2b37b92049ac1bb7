#include "program/zolmeval.h"

#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <vector>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/model.h"
#include "program/args.h"
#include "program/format_settings.h"
#include "program/runsteps.h"

namespace zolm {

namespace {

// The error line is one line: every line break of the message (CR LF, CR
// or LF) prints as one space.
std::string OneLine(std::string_view Text) {
  std::string r;
  r.reserve(Text.size());
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '\r') {
      if (i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      r += ' ';
    } else if (c == '\n') {
      r += ' ';
    } else {
      r += c;
    }
  }
  return r;
}

// The most code points of a message on an error line: a message quoting a
// huge piece of input (an unterminated tag, a bad cell of a large file)
// stays about one screen long.
constexpr std::size_t kMaxMessageCodePoints = 1000;

// The message as one line, cut after kMaxMessageCodePoints code points and
// then marked as cut.
std::string ShortMessage(std::string_view Message) {
  // Only a head of the message can show: at most four bytes a code point.
  std::string Line = OneLine(Message.substr(0, 4 * (kMaxMessageCodePoints + 1) + 1));
  std::size_t CodePoints = 0;
  for (std::size_t i = 0; i < Line.size(); ++i) {
    // Every byte but a UTF-8 continuation byte starts a code point.
    if ((static_cast<unsigned char>(Line[i]) & 0xC0) == 0x80) continue;
    if (CodePoints++ == kMaxMessageCodePoints) {
      Line.resize(i);
      Line += msg::kMessageCut;
      break;
    }
  }
  return Line;
}

void ReportError(std::ostream& Out, std::ostream& Err, std::string_view Line) {
  // What the run printed so far comes before the error line on a shared
  // terminal.
  Out.flush();
  Err << OneLine(Line) << '\n';
  Err.flush();
}

// Steps 1 to 7 of a run. The arguments and the model are locals, so they
// are freed on every path, before the caller reports a failure.
void RunSequence(TRunState& State, std::span<const std::string> Arguments) {
  TEvalArgs Args(State);
  TZolmModel Model;

  Args.Parse(Arguments);
  if (State.UsageShown) return;  // help requested: nothing is validated or run
  Args.Validate();
  if (State.Verbose) WriteProgramSettings(State, Args);

  TFormatSettings FileFormat(Args, Model.Settings());
  TRunContext Run{Args, Model, FileFormat, State};
  LoadModel(Run);
  LoadOptions(Run);
  SaveOutputs(Run);
}

}  // namespace

void EvalError(const std::string& Msg) { throw EZOLmError(Msg); }

void Usage(TRunState& State) {
  if (State.UsageShown) return;
  State.Out << msg::kUsageText;
  State.Out.flush();
  State.UsageShown = true;
}

void WriteSetting(std::ostream& Out, bool Value, std::string_view Name) {
  Out << Format(msg::kSettingLine, Name, Value ? msg::kYes : msg::kNo) << '\n';
}

void WriteProgramSettings(const TRunState& State, const TEvalArgs& Args) {
  State.Out << msg::kProgramSettings << '\n';
  WriteSetting(State.Out, State.Verbose, msg::kSettingVerbose);
  WriteSetting(State.Out, State.SaveOnly, msg::kSettingSaveOnly);
  WriteSetting(State.Out, State.KeepOptions, msg::kSettingKeepOptions);
  State.Out << msg::kProgramArguments << '\n';
  Args.Write(State.Out);
  State.Out.flush();
}

int ZOLmEvalRun(std::span<const std::string> Arguments, std::ostream& Out, std::ostream& Err) {
  TRunState State(Out);
  State.Err = &Err;
  try {
    try {
      RunSequence(State, Arguments);
    } catch (const EZOLmError& e) {
      ReportError(Out, Err, Format(msg::kCommandLineError, kProgramName, ShortMessage(e.what())));
      Usage(State);
      return 2;
    }
  } catch (const std::bad_alloc&) {
    ReportError(Out, Err, Format(msg::kRunError, msg::kOutOfMemory));
    return 1;
  } catch (const std::exception& e) {
    ReportError(Out, Err, Format(msg::kRunError, ShortMessage(e.what())));
    return 1;
  } catch (...) {
    ReportError(Out, Err, Format(msg::kRunError, msg::kUnexpectedError));
    return 1;
  }
  // A log or usage text that could not be written is a failure, not a
  // success.
  Out.flush();
  if (!Out) {
    Err << Format(msg::kRunError, msg::kStdoutWriteError) << '\n';
    return 1;
  }
  return 0;
}

int ZOLmEvalMain(int argc, char** argv) {
  // A reader that closes its end of a pipe early must make the run fail with
  // an error line, not kill the process silently.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    // Output files may name standard output itself (/dev/stdout), written
    // through a separate handle: the log must never wait in a buffer.
    std::cout << std::unitbuf;
    std::vector<std::string> arguments;
    arguments.reserve(argc > 1 ? static_cast<std::size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
    return ZOLmEvalRun(arguments, std::cout, std::cerr);
  } catch (...) {
    // Only reachable when memory runs out before the run starts.
    std::cerr << "Error: " << msg::kOutOfMemory << '\n';
    return 1;
  }
}

}  // namespace zolm
