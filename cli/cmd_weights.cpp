// zolm weights MODEL [ATTRIBUTE...]: the weights of the functions as a table.
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "model/lookup.h"
#include "model/model.h"
#include "toolkit/function_reports.h"
#include "toolkit/json_reports.h"

namespace zolm::cli {

// Registers weights. Parsing fills the shared TArgs, and the callback loads the model and prints
// one report for the chosen attributes.
void RegisterWeights(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string Model;
    std::string From;
    std::vector<std::string> Attributes;
    bool Json = false;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand("weights", "Show the weights of every function");
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("ATTRIBUTE", Args->Attributes,
                  "Attributes whose functions to show (default: all)");
  AddFromOption(*Cmd, Args->From);
  Cmd->add_flag("--json", Args->Json, "Print the weights as JSON (see docs/zolm.md)");
  Cmd->footer(
      "Per input: the required weight (set by the user), the actual weight (a least-squares fit "
      "of a linear model over all rules) and the actual weight normalised by the inputs' value "
      "counts, all in percent.");
  Cmd->callback([Args, &Ctx] {
    auto Model = LoadModelFile(Args->Model, Args->From, Ctx);
    // FunctionAttributes resolves the named attributes; with none named, the help promises all of
    // them.
    const auto Atts = zolm::FunctionAttributes(*Model, Args->Attributes);
    // Both the JSON and the text form go to stdout through WriteOutput.
    WriteOutput(
        "", Args->Json ? toolkit::WeightsJson(*Model, Atts) : toolkit::WeightsReport(*Model, Atts),
        Ctx);
  });
}

}  // namespace zolm::cli
