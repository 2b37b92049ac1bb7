// zolm whatif MODEL DATA --option NAME: which one-step changes improve or spoil an option.
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "model/model.h"
#include "toolkit/option_data.h"
#include "toolkit/whatif.h"

namespace zolm::cli {

void RegisterWhatIf(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string Model;
    std::string Data;
    std::string Option;
    std::string From;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand(
      "whatif", "Move each basic attribute of an option one value down and up: what changes");
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("DATA", Args->Data, "Option data file (.tab, or .csv)")->required();
  Cmd->add_option("--option", Args->Option, "The option to analyse")
      ->type_name("NAME")
      ->required();
  AddFromOption(*Cmd, Args->From);
  Cmd->footer(
      "For every basic attribute: its value, the value one step down and one step up, the "
      "resulting values of the aggregate attributes on the way to the top, and whether the "
      "top attribute improves, spoils or does not change. Values that are sets are not moved.");
  Cmd->callback([Args, &Ctx] {
    auto Model = LoadModelFile(Args->Model, Args->From, Ctx);
    for (const std::string& W : toolkit::LoadOptionDataFile(*Model, Args->Data)) Ctx.Warn(W);
    const int Option = toolkit::RequireOption(*Model, Args->Option, Args->Data);
    WriteOutput("", toolkit::WhatIfReport(*Model, toolkit::WhatIf(*Model, Option)), Ctx);
  });
}

}  // namespace zolm::cli
