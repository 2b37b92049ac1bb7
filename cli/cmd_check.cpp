// zolm check MODEL [ATTRIBUTE...]: every function's soundness, with an exit code for scripts.
#include <CLI/CLI.hpp>

#include "cli/app.h"
#include "cli/commands.h"
#include "model/model.h"
#include "toolkit/function_reports.h"
#include "toolkit/lookup.h"

namespace zolm::cli {

void RegisterCheck(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string Model;
    std::string From;
    std::vector<std::string> Attributes;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand(
      "check", "Check every function: status, inconsistent rules, monotonicity, symmetry");
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("ATTRIBUTE", Args->Attributes,
                  "Attributes whose functions to check (default: all); a name or a path "
                  "\\Top\\Child");
  AddFromOption(*Cmd, Args->From);
  Cmd->footer(
      "Exit code 0 when every function checked is consistent and fully determined and (for "
      "the whole model) no attribute name is used twice and every aggregate has a function, "
      "3 otherwise, 1 when the model cannot be read.");
  Cmd->callback([Args, &Ctx] {
    auto Model = LoadModelFile(Args->Model, Args->From, Ctx);
    std::vector<toolkit::TFunctionCheck> Checks;
    bool Sound = true;
    for (TZolmAttribute* Att : toolkit::FunctionAttributes(*Model, Args->Attributes)) {
      Checks.push_back(toolkit::CheckFunction(*Att));
      Sound = Sound && Checks.back().Sound();
    }
    std::string Report = toolkit::CheckReport(*Model, Checks);
    // The structure is checked with the whole model.
    if (Args->Attributes.empty()) {
      for (const std::string& Finding : toolkit::StructureFindings(*Model)) {
        Report += Finding;
        Sound = false;
      }
    }
    WriteOutput("", Report, Ctx);
    Ctx.ExitCode = Sound ? kExitOk : kExitFindings;
  });
}

}  // namespace zolm::cli
