// The subcommands of zolm: one registration function per subcommand, each in its own
// cmd_<name>.cpp. A registration function adds its subcommand with options and help texts to
// the application and sets the callback that runs it. To add a subcommand, declare its
// function here and add it to the list in commands.cpp.
#pragma once

#include <span>
#include <string>

#include "cli/context.h"
#include "optdata/data_file.h"

namespace CLI {
class App;
}

namespace zolm::cli {

using TRegisterCommand = void (*)(CLI::App& App, TCommandContext& Ctx);

void RegisterInfo(CLI::App& App, TCommandContext& Ctx);
void RegisterConvert(CLI::App& App, TCommandContext& Ctx);
void RegisterCheck(CLI::App& App, TCommandContext& Ctx);
void RegisterRules(CLI::App& App, TCommandContext& Ctx);
void RegisterWeights(CLI::App& App, TCommandContext& Ctx);
void RegisterExport(CLI::App& App, TCommandContext& Ctx);
void RegisterRender(CLI::App& App, TCommandContext& Ctx);
void RegisterWhatIf(CLI::App& App, TCommandContext& Ctx);
void RegisterChart(CLI::App& App, TCommandContext& Ctx);
void RegisterReport(CLI::App& App, TCommandContext& Ctx);
void RegisterEvaluate(CLI::App& App, TCommandContext& Ctx);
void RegisterHelp(CLI::App& App, TCommandContext& Ctx);
void RegisterVersion(CLI::App& App, TCommandContext& Ctx);

// "zolm 1.0.0": the line zolm version and zolm --version print.
std::string VersionText();

void RegisterServe(CLI::App& App, TCommandContext& Ctx);
void RegisterNew(CLI::App& App, TCommandContext& Ctx);
void RegisterCompletion(CLI::App& App, TCommandContext& Ctx);

// Adds the option "--from FORMAT" that names the format of the model file Of (a positional
// argument of Cmd) when its extension does not tell.
void AddFromOption(CLI::App& Cmd, std::string& From, const std::string& Of = "MODEL");

// The options of a command that reads a data file of options (optdata/data_file.h), as given.
struct TDataFileArgs {
  bool Csv = false;
  bool Tab = false;
  std::string Layout;
  std::string Values;
  bool IgnoreUnknown = false;
  std::string Missing;
};

// Adds --csv, --tab, --layout, --values, --ignore-unknown and --missing to Cmd.
void AddDataOptions(CLI::App& Cmd, TDataFileArgs& Args);
// The reading options Args give; EUsageError for --csv with --tab.
zolm::TDataReadOptions DataReadOptions(const TDataFileArgs& Args);

// Every subcommand, in the order the help lists them.
std::span<const TRegisterCommand> Commands();

}  // namespace zolm::cli
