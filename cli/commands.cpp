/*
 * Collects the registration functions of every subcommand in one fixed list, in help order, and
 * adds the shared --from option whose help names the file it applies to.
 */
#include "cli/commands.h"

#include <CLI/CLI.hpp>

namespace zolm::cli {

void AddFromOption(CLI::App& Cmd, std::string& From, const std::string& Of) {
  Cmd.add_option("--from", From, "Format of " + Of + ": zlm, kel, murn or json")
      ->type_name("FORMAT");
}

std::span<const TRegisterCommand> Commands() {
  // A constant table of function pointers, so the order here is the order the subcommands are
  // registered and listed.
  static constexpr TRegisterCommand kCommands[] = {
      RegisterInfo,   RegisterEvaluate, RegisterConvert, RegisterExport,  RegisterRender,
      RegisterCheck,  RegisterRules,    RegisterWeights, RegisterWhatIf,  RegisterChart,
      RegisterReport,

      RegisterServe,  RegisterNew,      RegisterHelp,    RegisterVersion, RegisterCompletion,
  };
  return kCommands;
}

}  // namespace zolm::cli
