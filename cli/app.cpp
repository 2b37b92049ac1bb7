#include "cli/app.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdlib>
#include <new>

#include "cli/commands.h"
#include "cli/context.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/lookup.h"

namespace zolm::cli {

int EditDistance(const std::string& A, const std::string& B) { return zolm::EditDistance(A, B); }

namespace {

// The command of the hint after a usage error: "zolm" or "zolm SUBCOMMAND".
std::string HintCommand(const CLI::App& App) {
  std::string Name = App.get_name();
  const CLI::App* Level = &App;
  for (;;) {
    const auto Selected = Level->get_subcommands();
    if (Selected.empty()) break;
    Level = Selected.front();
    Name += " " + Level->get_name();
  }
  return Name;
}

// Memory held back for the way out of an allocation failure: destructors that allocate on the
// way (a JSON document frees its nodes through a list of them) would otherwise end the process
// while unwinding. The first failure hands the reserve back and fails at once, so the reserve is
// there for the unwinding rather than for more of what ran out. Never touched, the reserve
// costs address space only. It is mapped rather than allocated: an allocation this large is a
// mapping of its own anyway, and a mapping is not poisoned and unpoisoned by a sanitizer's
// allocator on every command run in a test process.
struct TReserve {
  void* Block = nullptr;
  std::size_t Size = 0;
};
TReserve GReserve;

void FreeReserve() {
  if (GReserve.Block != nullptr) ::munmap(GReserve.Block, GReserve.Size);
  GReserve = {};
}

void ReleaseReserveAndFail() {
  FreeReserve();
  throw std::bad_alloc();
}

class TMemoryReserve {
 public:
  TMemoryReserve() {
    // Under an address space limit, an eighth of it: the reserve must not take the room the
    // command itself needs.
    std::size_t Most = std::size_t{128} << 20;
    struct rlimit Limit {};
    if (::getrlimit(RLIMIT_AS, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY) {
      Most = std::min<std::size_t>(Most, static_cast<std::size_t>(Limit.rlim_cur / 8));
    }
    for (std::size_t Size = Most; GReserve.Block == nullptr && Size >= (1u << 20); Size /= 2) {
      void* Block =
          ::mmap(nullptr, Size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (Block != MAP_FAILED) GReserve = {Block, Size};
    }
    FPrevious = std::set_new_handler(ReleaseReserveAndFail);
  }
  ~TMemoryReserve() {
    std::set_new_handler(FPrevious);
    FreeReserve();
  }
  TMemoryReserve(const TMemoryReserve&) = delete;
  TMemoryReserve& operator=(const TMemoryReserve&) = delete;

 private:
  std::new_handler FPrevious = nullptr;
};

// The error line of an allocation failure, said without allocating.
void SayOutOfMemory(std::ostream& Err) {
  const std::string_view Line = msg::kCliErrorLine;
  const std::size_t At = Line.find("%s");
  Err << Line.substr(0, At) << msg::kCliOutOfMemory << Line.substr(At + 2) << '\n';
}

int UsageError(const CLI::App& App, std::string_view AText, std::ostream& Err) {
  Err << Format(msg::kCliErrorLine, AText) << '\n'
      << Format(msg::kCliUsageHint, HintCommand(App)) << '\n';
  return kExitUsage;
}

// The subcommand closest to a mistyped one, when one is close enough to be meant.
std::string Suggestion(const CLI::App& App, const std::string& Typed) {
  std::vector<std::string> Names;
  for (const CLI::App* Sub : App.get_subcommands({})) Names.push_back(Sub->get_name());
  return zolm::ClosestName(Typed, Names);
}

// The nearest of Names to Typed, when one is close enough to be meant: at most two edits,
// and fewer than half of the word changed.
std::string Nearest(const std::string& Typed, const std::vector<std::string>& Names) {
  std::string Best;
  int BestDistance = 0;
  for (const std::string& Name : Names) {
    const int D = EditDistance(Typed, Name);
    if (Best.empty() || D < BestDistance) {
      Best = Name;
      BestDistance = D;
    }
  }
  if (Best.empty() || BestDistance > 2 || 2 * BestDistance >= static_cast<int>(Typed.size())) {
    return {};
  }
  return Best;
}

// A usage error that CLI11 gave for an option the command does not have ("--optoin"): the
// option probably meant, or "" when none is near.
std::string OptionSuggestion(const CLI::App& App, const std::vector<std::string>& Args) {
  const CLI::App* Level = &App;
  while (!Level->get_subcommands().empty()) Level = Level->get_subcommands().front();
  std::vector<std::string> Names;
  for (const CLI::Option* O : Level->get_options()) {
    for (const std::string& L : O->get_lnames()) Names.push_back("--" + L);
  }
  for (const std::string& Arg : Args) {
    if (Arg.size() < 3 || Arg.compare(0, 2, "--") != 0) continue;
    const std::string Name = Arg.substr(0, Arg.find('='));
    if (std::find(Names.begin(), Names.end(), Name) != Names.end()) continue;
    return Nearest(Name, Names);
  }
  return {};
}

int RunCommandLine(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  TCommandContext Ctx{Out, Err};
  CLI::App App("zolm: the toolkit for qualitative multi-criteria decision models", "zolm");
  App.require_subcommand(1);
  App.footer("Run 'zolm COMMAND --help' or 'zolm help COMMAND' for the options of a command.");
  App.set_version_flag("--version", VersionText(), "Print the version and exit");
  for (TRegisterCommand Register : Commands()) Register(App, Ctx);

  // A word where a command belongs that names none: say which one was probably meant.
  const auto Known = [&App](const std::string& Word) {
    for (const CLI::App* Sub : App.get_subcommands({})) {
      if (Sub->check_name(Word)) return true;
    }
    return false;
  };
  if (!Args.empty() && !Args.front().empty() && Args.front().front() != '-' &&
      !Known(Args.front())) {
    const std::string Near = Suggestion(App, Args.front());
    return UsageError(App,
                      Near.empty() ? Format(msg::kCliUnknownCommand, Args.front())
                                   : Format(msg::kCliDidYouMean, Args.front(), Near),
                      Err);
  }

  try {
    // CLI11 takes the arguments last first.
    std::vector<std::string> Reversed(Args.rbegin(), Args.rend());
    App.parse(Reversed);
  } catch (const CLI::CallForHelp& E) {
    return App.exit(E, Out, Err);
  } catch (const CLI::CallForAllHelp& E) {
    return App.exit(E, Out, Err);
  } catch (const CLI::ParseError& E) {
    if (E.get_exit_code() == 0) return App.exit(E, Out, Err);
    if (const std::string Near = OptionSuggestion(App, Args); !Near.empty()) {
      return UsageError(App, Format(msg::kCliDidYouMeanOption, E.what(), Near), Err);
    }
    return UsageError(App, E.what(), Err);
  } catch (const EUsageError& E) {
    return UsageError(App, E.what(), Err);
  } catch (const std::bad_alloc&) {
    SayOutOfMemory(Err);
    return kExitFailure;
  } catch (const std::exception& E) {
    Out.flush();
    Err << Format(msg::kCliErrorLine, E.what()) << '\n';
    return kExitFailure;
  }
  return Ctx.ExitCode;
}

}  // namespace

int RunZolm(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
  const TMemoryReserve Reserve;
  int Code = kExitFailure;
  try {
    Code = RunCommandLine(Args, Out, Err);
    // What is still buffered must reach standard output too: a failure there fails the
    // command, unless its error line is said already.
    if (Code != kExitFailure) CheckStdout(Out);
  } catch (const std::bad_alloc&) {
    // Also from building the commands or from making an error line.
    SayOutOfMemory(Err);
    return kExitFailure;
  } catch (const std::exception& E) {
    Err << Format(msg::kCliErrorLine, E.what()) << '\n';
    return kExitFailure;
  }
  return Code;
}

}  // namespace zolm::cli
