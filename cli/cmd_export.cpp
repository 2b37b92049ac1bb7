// zolm export --format gml|js|tree|dot|json MODEL [OUT]: the model in an export format.
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "foundation/textfile.h"
#include "model/model.h"
#include "modelfiles/exports.h"
#include "modelfiles/model_formats.h"
#include "toolkit/dot_export.h"

namespace zolm::cli {

namespace {

// GML, JS and the tree table are written as the library writes their files (CR LF after
// every line), to a file or to standard output alike.
std::string CrLfLines(const TextLines& L) {
  std::string Text;
  for (const std::string& S : L) Text += S + "\r\n";
  return Text;
}

}  // namespace

void RegisterExport(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string Format;
    std::string Model;
    std::string Out;
    std::string From;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand("export", "Write the model in an export format");
  Cmd->add_option("--format", Args->Format,
                  "gml (graph), js (JavaScript object), tree (tab-separated tree), dot "
                  "(Graphviz graph), json (the JSON form of the whole model)")
      ->required()
      ->check(CLI::IsMember({"gml", "js", "tree", "dot", "json"}));
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("OUT", Args->Out, "Output file (default: standard output)");
  AddFromOption(*Cmd, Args->From);
  Cmd->callback([Args, &Ctx] {
    RefuseOutputsOverInputs({Args->Out}, {Args->Model});
    auto Model = LoadModelFile(Args->Model, Args->From, Ctx);
    if (Args->Format == "json") {
      // The JSON form of a large model is written as it is made.
      SaveModelFile(*Model, Args->Out.empty() ? "-" : Args->Out, "json", Ctx);
      return;
    }
    TextLines L;
    std::string Bytes;
    if (Args->Format == "gml") {
      SaveToGMLStringList(*Model, L);
      Bytes = CrLfLines(L);
    } else if (Args->Format == "js") {
      SaveToJSStringList(*Model, L);
      Bytes = CrLfLines(L);
    } else if (Args->Format == "tree") {
      SaveTreeToTabStringList(*Model, L);
      Bytes = CrLfLines(L);
    } else {
      Bytes = toolkit::ModelToDot(*Model);
    }
    WriteOutput(Args->Out, Bytes, Ctx);
  });
}

}  // namespace zolm::cli
