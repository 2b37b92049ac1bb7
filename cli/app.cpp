#include "cli/app.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <new>

#include "cli/commands.h"
#include "cli/context.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "toolkit/lookup.h"

namespace zolm::cli {

int EditDistance(const std::string& A, const std::string& B) {
  return toolkit::EditDistance(A, B);
}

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

int UsageError(const CLI::App& App, std::string_view AText, std::ostream& Err) {
  Err << Format(msg::kCliErrorLine, AText) << '\n'
      << Format(msg::kCliUsageHint, HintCommand(App)) << '\n';
  return kExitUsage;
}

// The subcommand closest to a mistyped one, when one is close enough to be meant.
std::string Suggestion(const CLI::App& App, const std::string& Typed) {
  std::vector<std::string> Names;
  for (const CLI::App* Sub : App.get_subcommands({})) Names.push_back(Sub->get_name());
  return toolkit::ClosestName(Typed, Names);
}

}  // namespace

int RunZolm(const std::vector<std::string>& Args, std::ostream& Out, std::ostream& Err) {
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
    return UsageError(App, E.what(), Err);
  } catch (const EUsageError& E) {
    return UsageError(App, E.what(), Err);
  } catch (const std::bad_alloc&) {
    Err << Format(msg::kCliErrorLine, "out of memory") << '\n';
    return kExitFailure;
  } catch (const std::exception& E) {
    Out.flush();
    Err << Format(msg::kCliErrorLine, E.what()) << '\n';
    return kExitFailure;
  }
  return Ctx.ExitCode;
}

}  // namespace zolm::cli
