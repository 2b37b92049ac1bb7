// zolm serve MODEL [DATA]: the model editor in the browser.
#include <CLI/CLI.hpp>

#include "cli/commands.h"
#include "serve/serve_run.h"

namespace zolm::cli {

// Registers serve. The shared TArgs carries the server options into the callback, which hands
// everything to RunEditor.
void RegisterServe(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string Model;
    std::string Data;
    TServeOptions Options;
    bool Open = false;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand("serve", "Edit a model and its options in the browser");
  Cmd->footer(
      "Starts a local web server and prints the address to open; the address carries a key "
      "that only this run knows. Changes stay in memory until Save in the editor writes the "
      "model file (and DATA). Stop the server with Ctrl+C.");
  Cmd->add_option("MODEL", Args->Model, "Model file (.zlm, .kel, .murn, .json)")->required();
  Cmd->add_option("DATA", Args->Data,
                  "Option data file (.tab or .csv) in place of the model's options");
  // Accepts 0 to 65535; capture_default_str shows TServeOptions' defaults in the help.
  Cmd->add_option("--port", Args->Options.Port, "Port to listen on; 0 picks a free one")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  Cmd->add_option("--host", Args->Options.Host,
                  "Address to listen on; anything but the loopback address lets other machines "
                  "reach the editor")
      ->capture_default_str();
  Cmd->add_flag("--open", Args->Open, "Open the editor in the desktop's browser");
  Cmd->callback([Args, &Ctx] {
    // The editor's messages go to the context's output and error streams.
    RunEditor(Args->Model, Args->Data, Args->Options, Args->Open, Ctx.Out, Ctx.Err);
  });
}

}  // namespace zolm::cli
