// zolm check MODEL [ATTRIBUTE...]: every function's soundness, with an exit code for scripts.
#include <CLI/CLI.hpp>

#include "cli/app.h"
#include "cli/commands.h"
#include "model/lookup.h"
#include "model/model.h"
#include "toolkit/function_reports.h"
#include "toolkit/json_reports.h"

namespace zolm::cli {

// Registers "check". Model-level findings come first: the reader's findings, then those from
// ModelFindings. Then each selected function is checked and the report is written as text or JSON.
void RegisterCheck(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string Model;
    std::string From;
    std::vector<std::string> Attributes;
    bool Json = false;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand(
      "check", "Check every function: status, inconsistent rules, monotonicity, symmetry");
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("ATTRIBUTE", Args->Attributes,
                  "Attributes whose functions to check (default: all); a name or a path "
                  "\\Top\\Child");
  AddFromOption(*Cmd, Args->From);
  Cmd->add_flag("--json", Args->Json, "Print the findings as JSON (see docs/zolm.md)");
  Cmd->footer(
      "Findings about the model as a whole: a name used by several attributes that no link "
      "joins, an aggregate without a function, and whatever the file's reader had to leave "
      "out (option values past the number of options). Exit code 0 when every function "
      "checked is consistent and fully determined and the model has no findings, 3 otherwise, "
      "1 when the model cannot be read.");
  Cmd->callback([Args, &Ctx] {
    std::vector<std::string> Findings;
    auto Model = LoadModelFile(Args->Model, Args->From, Ctx, &Findings);
    for (std::string& F : toolkit::ModelFindings(*Model)) Findings.push_back(std::move(F));
    std::vector<toolkit::TFunctionCheck> Checks;
    // Any model-level finding makes the run unsound, however the functions turn out.
    bool Sound = Findings.empty();
    for (TZolmAttribute* Att : zolm::FunctionAttributes(*Model, Args->Attributes)) {
      Checks.push_back(toolkit::CheckFunction(*Att));
      // Every function is still checked after an unsound one, so the report covers all of them.
      Sound = Sound && Checks.back().Sound();
    }
    // An empty name sends the report to standard output.
    WriteOutput("",
                Args->Json ? toolkit::CheckJson(*Model, Checks, Findings)
                           : toolkit::CheckReport(*Model, Checks, Findings),
                Ctx);
    // Set only after the report is written. A failure before this point throws, and RunCommandLine
    // turns it into kExitFailure instead of 3.
    Ctx.ExitCode = Sound ? kExitOk : kExitFindings;
  });
}

}  // namespace zolm::cli
