// zolm new FILE [--name NAME]: an empty model to start from.
#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <utility>

#include "cli/commands.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"
#include "serve/model_io.h"

namespace zolm::cli {

// Registers "new". It settles the format of FILE and refuses an existing FILE. Then it builds a
// model with the new-model settings, optionally adding a top attribute named by --name, and saves
// it.
void RegisterNew(CLI::App& App, TCommandContext& Ctx) {
  struct TArgs {
    std::string File;
    std::string Name;
    std::string To;
  };
  auto Args = std::make_shared<TArgs>();
  CLI::App* Cmd = App.add_subcommand("new", "Write an empty model to start from");
  Cmd->add_option("FILE", Args->File, "Model file to create (.zlm, .kel, .murn, .json)")
      ->required();
  Cmd->add_option("--name", Args->Name,
                  "Name of the model: its top attribute, with the values low and high");
  Cmd->add_option("--to", Args->To, "Format of FILE: zlm, kel, murn or json")->type_name("FORMAT");
  Cmd->footer("An existing FILE is never overwritten. `zolm serve FILE` then edits the model.");
  Cmd->callback([Args, &Ctx] {
    // The result is not kept. The call runs before the existence check and before any model is
    // built.
    FormatOf(Args->File, Args->To);
    std::error_code Ec;
    // The error_code overload returns false when the check itself fails, so an unreadable path is
    // not reported as existing.
    if (std::filesystem::exists(Args->File, Ec))
      throw EUsageError(Format(msg::kCliNewExists, Args->File));
    TZolmModel Model;
    UseNewModelSettings(Model);
    // Without --name, nothing is added under the root.
    if (!Args->Name.empty()) {
      // The attribute and its scale stay owned by unique_ptrs until release hands the attribute to
      // AddAttribute.
      auto Top = std::make_unique<TZolmAttribute>(Args->Name, "");
      auto Scale = std::make_unique<TZolmDiscreteScale>();
      Scale->AddValue("low");
      Scale->AddValue("high");
      Scale->DefaultCategory();
      Top->SetScale(std::move(Scale));
      Model.Root()->AddAttribute(Top.release());
    }
    SaveModelFile(Model, Args->File, Args->To, Ctx);
  });
}

}  // namespace zolm::cli
