// zolm whatif MODEL DATA --option NAME: which one-step changes improve or spoil an option.
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "model/model.h"
#include "optdata/data_file.h"
#include "toolkit/option_data.h"
#include "toolkit/whatif.h"

namespace zolm::cli {

// Registers whatif. DATA and --option are both required, because the option analysed comes from
// the data file.
void RegisterWhatIf(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string Model;
    std::string Data;
    std::string Option;
    std::string From;
    TDataFileArgs DataArgs;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand(
      "whatif", "Move each basic attribute of an option one value down and up: what changes");
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("DATA", Args->Data,
                  "Data file of options: .csv comma-separated, anything else tab-delimited")
      ->required();
  Cmd->add_option("--option", Args->Option, "The option to analyse")->type_name("NAME")->required();
  AddFromOption(*Cmd, Args->From);
  AddDataOptions(*Cmd, Args->DataArgs);
  Cmd->footer(
      "For every basic attribute: its value, the value one step down and one step up, the "
      "resulting values of the aggregate attributes on the way to the top, and whether the "
      "top attribute improves, spoils or does not change. Values that are sets are not moved.");
  Cmd->callback([Args, &Ctx] {
    // The reading options are checked first, so a usage error such as --csv with --tab comes
    // before any file is read.
    const zolm::TDataReadOptions ReadOptions = DataReadOptions(Args->DataArgs);
    auto Model = LoadModelFile(Args->Model, Args->From, Ctx);
    std::vector<std::string> Warnings;
    zolm::LoadDataFileOptions(*Model, Args->Data, ReadOptions, Warnings);
    // Warnings from reading the data file are printed but do not stop the analysis.
    for (const std::string& W : Warnings) Ctx.Warn(W);
    // An unknown option name is reported against the data file.
    const int Option = toolkit::RequireOption(*Model, Args->Option, Args->Data);
    // WhatIf computes the changes for that option index, and WhatIfReport turns them into the text
    // printed.
    WriteOutput("", toolkit::WhatIfReport(*Model, toolkit::WhatIf(*Model, Option)), Ctx);
  });
}

}  // namespace zolm::cli
