// zolm convert IN OUT: a model from one format into another.
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "foundation/messages.h"
#include "model/model.h"

namespace zolm::cli {

void RegisterConvert(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string In;
    std::string Out;
    std::string From;
    std::string To;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd =
      App.add_subcommand("convert", "Convert a model between the model file, KEL, MURN and JSON");
  Cmd->add_option("IN", Args->In, "Model to read")->required();
  Cmd->add_option("OUT", Args->Out, "Model to write (- for standard output, with --to)")
      ->required();
  AddFromOption(*Cmd, Args->From, "IN");
  Cmd->add_option("--to", Args->To, "Format of OUT: zlm, kel, murn or json")->type_name("FORMAT");
  Cmd->footer(
      "Formats follow the extensions .zlm, .kel, .murn and .json unless --from/--to name them. "
      "Warnings of the reader, and what the target format cannot carry, are printed on "
      "standard error.");
  Cmd->callback([Args, &Ctx] {
    // Both formats are settled before anything is read, so a wrong OUT costs no work.
    FormatOf(Args->In, Args->From);
    if (Args->Out == "-" && Args->To.empty())
      throw EUsageError(std::string(msg::kCliStdoutNeedsTo));
    if (Args->Out != "-") FormatOf(Args->Out, Args->To);
    RefuseOutputsOverInputs({Args->Out}, {Args->In});
    auto Model = LoadModelFile(Args->In, Args->From, Ctx);
    SaveModelFile(*Model, Args->Out, Args->To, Ctx);
  });
}

}  // namespace zolm::cli
