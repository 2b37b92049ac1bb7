// zolm version: the version of the build (also zolm --version).
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "zolm_version.h"

namespace zolm::cli {

std::string VersionText() { return Format(msg::kCliVersion, kVersion); }

void RegisterVersion(CLI::App& App, TCommandContext& Ctx) {
  CLI::App* Cmd = App.add_subcommand("version", "Print the version of zolm");
  Cmd->callback([&Ctx] { Ctx.Out << VersionText() << '\n'; });
}

}  // namespace zolm::cli
