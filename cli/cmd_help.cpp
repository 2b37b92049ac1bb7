// zolm help [COMMAND]: the help of zolm or of one command (as zolm COMMAND --help).
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/lookup.h"

namespace zolm::cli {

void RegisterHelp(CLI::App& App, TCommandContext& Ctx) {
  auto Name = std::make_shared<std::string>();
  CLI::App* Cmd = App.add_subcommand("help", "Show the help of zolm or of one command");
  Cmd->add_option("COMMAND", *Name, "The command to explain");
  Cmd->callback([Name, &App, &Ctx] {
    if (Name->empty()) {
      // App.help() would show the selected subcommand's help, this one's.
      Ctx.Out << App.get_formatter()->make_help(&App, App.get_name(), CLI::AppFormatMode::Normal);
      return;
    }
    std::vector<std::string> Names;
    for (CLI::App* Sub : App.get_subcommands({})) {
      if (Sub->check_name(*Name)) {
        Ctx.Out << Sub->help(App.get_name());
        return;
      }
      Names.push_back(Sub->get_name());
    }
    const std::string Near = zolm::ClosestName(*Name, Names);
    throw EUsageError(Near.empty() ? Format(msg::kCliUnknownCommand, *Name)
                                   : Format(msg::kCliDidYouMean, *Name, Near));
  });
}

}  // namespace zolm::cli
