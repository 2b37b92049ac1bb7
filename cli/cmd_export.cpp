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
// every line), to a file or to standard output alike, line by line rather than as one more
// copy of the whole text.
void WriteCrLfLines(const TextLines& L, const std::string& FN, const TCommandContext& Ctx) {
  TOutput Out(FN, Ctx);
  for (const std::string& S : L) {
    Out.Write(S);
    Out.Write("\r\n");
  }
  Out.Commit();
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
    if (Args->Format == "dot") {
      WriteOutput(Args->Out, toolkit::ModelToDot(*Model), Ctx);
      return;
    }
    if (Args->Format == "js") {
      // Of all exports the largest for its model (every line indented, every attribute with its
      // scale and function): written as it is made.
      TOutput Out(Args->Out, Ctx);
      WriteJSLines(*Model, [&Out](std::string_view Line) {
        Out.Write(Line);
        Out.Write("\r\n");
      });
      Out.Commit();
      return;
    }
    TextLines L;
    if (Args->Format == "gml") {
      SaveToGMLStringList(*Model, L);
    } else {
      SaveTreeToTabStringList(*Model, L);
    }
    WriteCrLfLines(L, Args->Out, Ctx);
  });
}

}  // namespace zolm::cli
