// zolm chart MODEL DATA OUT.svg: the options side by side, coloured from bad to good.
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "model/lookup.h"
#include "model/model.h"
#include "optdata/data_file.h"
#include "toolkit/option_chart.h"

namespace zolm::cli {

// Registers "chart". Args is held by a shared_ptr that the callback captures, so the fields the
// options write into still exist when the callback runs after parsing.
void RegisterChart(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string Model;
    std::string Data;
    std::string Out;
    std::vector<std::string> Attributes;
    std::string From;
    TDataFileArgs DataArgs;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand("chart", "Draw the options side by side as SVG");
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("DATA", Args->Data,
                  "Data file of options: .csv comma-separated, anything else tab-delimited")
      ->required();
  Cmd->add_option("OUT", Args->Out, "SVG file to write (- for standard output)")->required();
  // With delimiter(','), "--attributes a,b" fills two entries, just like the option given twice.
  Cmd->add_option("--attributes", Args->Attributes,
                  "Columns, comma-separated (default: the top attribute and its inputs)")
      ->delimiter(',')
      ->type_name("NAME,...");
  AddFromOption(*Cmd, Args->From);
  AddDataOptions(*Cmd, Args->DataArgs);
  Cmd->callback([Args, &Ctx] {
    // Runs before the model or data is read, so an OUT that names an input fails without any work.
    RefuseOutputsOverInputs({Args->Out}, {Args->Model, Args->Data});
    const zolm::TDataReadOptions ReadOptions = DataReadOptions(Args->DataArgs);
    auto Model = LoadModelFile(Args->Model, Args->From, Ctx);
    std::vector<TZolmAttribute*> Atts;
    // Named attributes are looked up before the data is loaded, so a wrong name fails before the
    // data file is read.
    for (const std::string& Name : Args->Attributes) {
      Atts.push_back(zolm::FindAttribute(*Model, Name));
    }
    std::vector<std::string> Warnings;
    zolm::LoadDataFileOptions(*Model, Args->Data, ReadOptions, Warnings);
    for (const std::string& W : Warnings) Ctx.Warn(W);
    // The default columns are used only when --attributes gave no names.
    if (Atts.empty()) Atts = toolkit::DefaultChartAttributes(*Model);
    WriteOutput(Args->Out, toolkit::OptionChartSvg(*Model, Atts), Ctx);
  });
}

}  // namespace zolm::cli
