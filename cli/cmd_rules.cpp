// zolm rules MODEL ATTRIBUTE: shows a decision function as a table and changes it.
#include <CLI/CLI.hpp>

#include <filesystem>

#include "cli/commands.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/function_text.h"
#include "model/model.h"
#include "model/object.h"
#include "toolkit/compact_rules.h"
#include "toolkit/function_reports.h"
#include "toolkit/lookup.h"

namespace zolm::cli {

namespace {

struct TRulesArgs {
  std::string Model;
  std::string Attribute;
  std::string From;
  std::string To;
  std::string Set;
  bool HasSet = false;
  std::string Load;
  std::string Save;
  bool Complete = false;
  std::string Weights;
  std::string Output;
  bool InPlace = false;
  bool Compact = false;
};

// The numbers of "40,60" (blanks around them allowed).
std::vector<double> ParseWeights(const std::string& AText) {
  std::vector<double> Result;
  std::size_t Start = 0;
  for (;;) {
    const std::size_t End = std::min(AText.find(',', Start), AText.size());
    std::string Item = AText.substr(Start, End - Start);
    while (!Item.empty() && Item.front() == ' ') Item.erase(0, 1);
    while (!Item.empty() && Item.back() == ' ') Item.pop_back();
    double V = 0;
    std::size_t Used = 0;
    try {
      V = std::stod(Item, &Used);
    } catch (const std::exception&) {
      Used = 0;
    }
    if (Item.empty() || Used != Item.size()) {
      throw EUsageError(Format(msg::kCliWeightsNumber, Item));
    }
    Result.push_back(V);
    if (End >= AText.size()) break;
    Start = End + 1;
  }
  return Result;
}

bool SameFile(const std::string& A, const std::string& B) {
  std::error_code Ec;
  if (std::filesystem::equivalent(A, B, Ec)) return true;
  return ExpandFileName(A) == ExpandFileName(B);
}

void RunRules(const TRulesArgs& Args, TCommandContext& Ctx) {
  // Usage mistakes first, before anything is read or written.
  if (!Args.Output.empty() && !Args.InPlace && SameFile(Args.Output, Args.Model)) {
    throw EUsageError(Format(msg::kCliWouldOverwrite, Args.Output));
  }
  auto Model = LoadModelFile(Args.Model, Args.From, Ctx);
  TZolmAttribute* Att = toolkit::FindAttribute(*Model, Args.Attribute);
  TZolmFunction* F = Att->Funct();
  if (F == nullptr) throw EZolmError(Format(msg::kToolNoFunction, Args.Attribute));

  bool Changed = false;
  if (!Args.Load.empty()) {
    int Loaded = 0;
    int ChangedRules = 0;
    LoadFunctionFromFile(*F, Args.Load, Model->Settings(), Loaded, ChangedRules);
    if (Loaded == 0) throw EZolmError(Format(msg::kCliNoRulesLoaded, Args.Load, Att->Name()));
    Ctx.Err << Format(msg::kCliRulesLoaded, Loaded, Args.Load, ChangedRules) << '\n';
    Changed = true;
  }
  if (Args.HasSet) {
    const int Bad = SetAsRuleString(*F, Args.Set);
    if (Bad != 0) throw EZolmError(Format(msg::kCliRuleStringItems, Att->Name(), Bad));
    Changed = true;
  }
  if (!Args.Weights.empty()) {
    const std::vector<double> W = ParseWeights(Args.Weights);
    if (static_cast<int>(W.size()) != F->ArgCount()) {
      throw EUsageError(Format(msg::kCliWeightsCount, F->ArgCount(), Att->Name(),
                               static_cast<int>(W.size())));
    }
    F->RequiredWeights.assign(W.begin(), W.end());
    F->SetUseWeights(true);
    F->AffectsWeights();
    Changed = true;
  }
  if (Args.Complete) {
    F->UpdateFunction(false);
    Changed = true;
  }
  if (Changed) Model->Modify();

  if (!Args.Save.empty()) SaveFunctionToFile(*F, Args.Save, Model->Settings());
  if (Args.InPlace) {
    SaveModelFile(*Model, Args.Model, Args.From, Ctx);
  } else if (!Args.Output.empty()) {
    SaveModelFile(*Model, Args.Output, Args.To, Ctx);
  } else if (Changed) {
    Ctx.Warn(msg::kCliChangesNotSaved);
  }
  WriteOutput("", Args.Compact ? toolkit::CompactRulesTable(*Att) : toolkit::RulesTable(*Att),
              Ctx);
}

}  // namespace

void RegisterRules(CLI::App& App, TCommandContext& Ctx) {
  auto Args = std::make_shared<TRulesArgs>();
  CLI::App* Cmd =
      App.add_subcommand("rules", "Show a function as a readable table, and change it");
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("ATTRIBUTE", Args->Attribute, "The attribute whose function to show")
      ->required();
  AddFromOption(*Cmd, Args->From);
  Cmd->add_option("--set", Args->Set,
                  "Replace the rules by a rule string (items like 12:3; rules not named become "
                  "open)")
      ->type_name("RULESTRING");
  Cmd->add_option("--load", Args->Load, "Apply the rule lines of a function text file")
      ->type_name("FILE");
  Cmd->add_option("--save", Args->Save, "Write the function as a function text file")
      ->type_name("FILE");
  Cmd->add_flag("--complete", Args->Complete,
                "Derive the open rules from the entered ones (and the weights when used)");
  Cmd->add_option("--weights", Args->Weights,
                  "Required weights of the inputs, e.g. 40,60; the function then uses weights")
      ->type_name("LIST");
  auto* Out = Cmd->add_option("-o,--output", Args->Output, "Write the changed model to FILE")
                  ->type_name("FILE");
  auto* InPlace = Cmd->add_flag("--in-place", Args->InPlace, "Write the changed model over MODEL");
  Out->excludes(InPlace);
  Cmd->add_flag("--compact", Args->Compact,
                "Show the rules merged into rows of value ranges (<= v, >= v, a:b, *)");
  Cmd->add_option("--to", Args->To, "Format of the -o file: zlm, kel, murn or json")
      ->type_name("FORMAT");
  Cmd->footer(
      "Changes are made in this order: --load, --set, --weights, --complete; then --save and "
      "-o/--in-place. The table lists every rule: the inputs' values, the attribute's value (an "
      "interval low..high while a rule is open) and * for a rule entered by the user. With --compact "
      "each row stands for every combination of its inputs' ranges, with the number of rules "
      "it stands for and of those entered.");
  Cmd->callback([Args, Cmd, &Ctx] {
    Args->HasSet = Cmd->count("--set") > 0;
    RunRules(*Args, Ctx);
  });
}

}  // namespace zolm::cli
