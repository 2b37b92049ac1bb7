// zolm info MODEL: the overview of a model.
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "model/model.h"
#include "toolkit/json_reports.h"
#include "toolkit/model_info.h"

namespace zolm::cli {

// Registers "info". The model is loaded with the --from format when given, and the overview goes
// to standard output, as JSON with --json.
void RegisterInfo(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string Model;
    std::string From;
    bool Json = false;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand(
      "info", "Show a model: counts, attribute tree with scales, functions, options");
  Cmd->footer(
      "The tree marks bad values (-) and good values (+), names the target of each linked "
      "attribute, and gives every function's rule count, entered rules and degree of "
      "determination.");
  Cmd->add_option("MODEL", Args->Model, "Model file (.zlm, .kel, .murn, .json)")->required();
  Cmd->add_option("--from", Args->From, "Format of MODEL when its extension does not tell")
      ->type_name("FORMAT");
  Cmd->add_flag("--json", Args->Json, "Print the overview as JSON (see docs/zolm.md)");
  Cmd->callback([Args, &Ctx] {
    auto Model = LoadModelFile(Args->Model, Args->From, Ctx);
    // An empty file name means standard output; the JSON and text forms are built from the same
    // loaded model.
    WriteOutput("", Args->Json ? toolkit::ModelInfoJson(*Model) : toolkit::ModelInfoReport(*Model),
                Ctx);
  });
}

}  // namespace zolm::cli
