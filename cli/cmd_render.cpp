// zolm render MODEL OUT.svg|OUT.png: the attribute tree drawn by Graphviz.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <filesystem>

#include "cli/commands.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/model.h"
#include "optdata/data_file.h"
#include "toolkit/dot_export.h"
#include "toolkit/graphviz.h"
#include "toolkit/option_data.h"

namespace zolm::cli {

// Registers render. The parsed values live in a shared TArgs that the callback captures, so they
// outlive this function and are filled before the callback runs.
void RegisterRender(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string Model;
    std::string Out;
    std::string From;
    std::string Data;
    std::string Option;
    std::string Format;
    TDataFileArgs DataArgs;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand("render", "Draw the attribute tree as SVG or PNG");
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("OUT", Args->Out, "Picture to write: .svg or .png")->required();
  AddFromOption(*Cmd, Args->From);
  Cmd->add_option("--data", Args->Data,
                  "Data file of options to evaluate: .csv comma-separated, anything else "
                  "tab-delimited")
      ->type_name("FILE");
  Cmd->add_option("--option", Args->Option,
                  "Show this option's values on the attributes (from --data, else the options "
                  "stored in MODEL)")
      ->type_name("NAME");
  AddDataOptions(*Cmd, Args->DataArgs);
  Cmd->add_option("--format", Args->Format, "Picture format when OUT's extension does not tell")
      ->check(CLI::IsMember({"svg", "png"}));
  Cmd->footer(
      "Bad values are red and good values green; with --option each attribute shows that "
      "option's value, its box filled red when the value is bad and green when it is good.");
  Cmd->callback([Args, &Ctx] {
    std::string Format = Args->Format;
    // Without --format the picture type comes from OUT: "Tree.SVG" gives ".SVG", lowered to
    // ".svg", and the dot dropped leaves "svg".
    if (Format.empty()) {
      Format = std::filesystem::path(Args->Out).extension().string();
      std::transform(Format.begin(), Format.end(), Format.begin(),
                     [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
      // A name with no extension stays empty here and then fails the check below.
      if (!Format.empty()) Format.erase(0, 1);
      if (Format != "svg" && Format != "png") {
        throw EUsageError(zolm::Format(msg::kCliPictureExtension, Args->Out));
      }
    }
    // A data file only serves to show one option's values, so --data without --option is a usage
    // error.
    if (!Args->Data.empty() && Args->Option.empty()) {
      throw EUsageError(std::string(msg::kCliDataNeedsOption));
    }
    // Checked before the model is read, so a clash costs no loading.
    RefuseOutputsOverInputs({Args->Out}, {Args->Model, Args->Data});
    const zolm::TDataReadOptions ReadOptions = DataReadOptions(Args->DataArgs);
    auto Model = LoadModelFile(Args->Model, Args->From, Ctx);
    // -1 stands for no option, and the tree is then drawn without values.
    int Option = -1;
    if (!Args->Data.empty()) {
      std::vector<std::string> Warnings;
      zolm::LoadDataFileOptions(*Model, Args->Data, ReadOptions, Warnings);
      for (const std::string& W : Warnings) Ctx.Warn(W);
    } else if (!Args->Option.empty()) {
      Model->Evaluation();
    }
    if (!Args->Option.empty()) {
      // A name that is not found is reported against the file the options came from: the data file
      // when given, else the model.
      Option = toolkit::RequireOption(*Model, Args->Option,
                                      Args->Data.empty() ? Args->Model : Args->Data);
    }
    // The whole picture is made in memory and then written in one go.
    const std::string Picture = toolkit::RenderDot(toolkit::ModelToDot(*Model, Option), Format);
    WriteOutput(Args->Out, Picture, Ctx);
  });
}

}  // namespace zolm::cli
