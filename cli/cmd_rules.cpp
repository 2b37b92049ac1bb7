// zolm rules MODEL ATTRIBUTE: shows a decision function as a table and changes it.
#include <CLI/CLI.hpp>
#include <cmath>

#include "cli/commands.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/textfile.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/function_text.h"
#include "model/lookup.h"
#include "model/model.h"
#include "model/object.h"
#include "model/scale.h"
#include "toolkit/compact_rules.h"
#include "toolkit/function_reports.h"

namespace zolm::cli {

namespace {

// Parsed arguments of rules. HasSet is set from CLI11's count, so an empty --set string still
// counts as given.
struct TRulesArgs {
  std::string Model;
  std::string Attribute;
  std::string From;
  std::string To;
  std::string Set;
  bool HasSet = false;
  std::vector<std::string> Rules;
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
    // Splits on commas and trims spaces only: "40, 60" gives {40, 60}, while "40,,60" or "40," has
    // an empty item and fails.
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
    // "inf" and "nan" read as numbers but weigh nothing.
    if (Item.empty() || Used != Item.size() || !std::isfinite(V)) {
      throw EUsageError(Format(msg::kCliWeightsNumber, Item));
    }
    // Zero is allowed; only negative numbers are refused here.
    if (V < 0) throw EUsageError(Format(msg::kCliWeightsNegative, Item));
    Result.push_back(V);
    // The loop ends after the item that reaches the end of the text.
    if (End >= AText.size()) break;
    Start = End + 1;
  }
  return Result;
}

// The index of a value named AName on AAtt's scale; EUsageError naming the --rule text, the
// values and the closest name otherwise.
int RuleValue(const TZolmAttribute& AAtt, std::string_view AName, const std::string& ARule) {
  // An exact, case-sensitive search of the discrete scale's names. An attribute without a discrete
  // scale matches nothing and is reported with an empty list.
  std::vector<std::string> Names;
  if (const TZolmDiscreteScale* Scale = AAtt.DiscreteScale()) {
    for (int k = 0; k < Scale->Count(); ++k) {
      Names.push_back(Scale->GetNames(k));
      if (Names.back() == AName) return k;
    }
  }
  std::string List;
  for (const std::string& N : Names) List += (List.empty() ? "" : ", ") + N;
  std::string Text = Format(msg::kCliRuleNoValue, ARule, AName, AAtt.Name(), List);
  const std::string Near = zolm::ClosestName(AName, Names);
  // A close name, when one is found, is added to the message.
  if (!Near.empty()) Text = Format(msg::kDataDidYouMean, Text, Near);
  throw EUsageError(Text);
}

// Sets the one rule "WHEN=THEN" names by value names (the inputs' values comma-separated, in
// the order of the inputs) and marks it entered; the other rules stay as they are.
void SetOneRule(const TZolmAttribute& AAtt, TZolmFunction& F, const std::string& ARule) {
  // The last '=' splits WHEN from THEN: "low, high = good" gives When {"low", "high"} and Then
  // "good", each part trimmed.
  const std::size_t Eq = ARule.rfind('=');
  std::vector<std::string> When;
  if (Eq != std::string::npos) {
    for (std::string_view Rest = std::string_view(ARule).substr(0, Eq);;) {
      const std::size_t Comma = std::min(Rest.find(','), Rest.size());
      When.emplace_back(Trim(Rest.substr(0, Comma)));
      if (Comma == Rest.size()) break;
      Rest.remove_prefix(Comma + 1);
    }
  }
  // The number of WHEN values must equal the function's argument count, and the message lists the
  // input names.
  if (Eq == std::string::npos || static_cast<int>(When.size()) != F.ArgCount()) {
    std::string Inputs;
    for (int b = 0; b < F.ArgCount() && b < AAtt.InpCount(); ++b) {
      Inputs += (Inputs.empty() ? "" : ", ") + AAtt.GetInputs(b)->Name();
    }
    throw EUsageError(Format(msg::kCliRuleForm, ARule, F.ArgCount(), AAtt.Name(), Inputs));
  }
  std::vector<int> Args;
  for (int b = 0; b < F.ArgCount(); ++b) {
    // Each WHEN value is looked up on the scale of the input in the same position.
    Args.push_back(RuleValue(*AAtt.GetInputs(b), When[static_cast<std::size_t>(b)], ARule));
  }
  const int Then = RuleValue(AAtt, Trim(std::string_view(ARule).substr(Eq + 1)), ARule);
  // The first rule whose argument values all match gets the new value and is marked entered.
  for (int r = 0; r < F.Count(); ++r) {
    bool Match = true;
    for (int b = 0; b < F.ArgCount() && Match; ++b)
      Match = F.GetArgVal(b, r) == Args[static_cast<std::size_t>(b)];
    if (!Match) continue;
    F.SetRuleVal(r, Then);
    F.SetRuleEntered(r, true);
    return;
  }
}

// Applies the requested changes in a fixed order, saves where asked, and always prints the
// function's table afterwards.
void RunRules(const TRulesArgs& Args, TCommandContext& Ctx) {
  // Usage mistakes first, before anything is read or written.
  if (!Args.Output.empty() && !Args.InPlace && IsSameFile(Args.Output, Args.Model)) {
    throw EUsageError(Format(msg::kCliWouldOverwrite, Args.Output));
  }
  // --save and -o may be neither MODEL nor the --load file.
  RefuseOutputsOverInputs({Args.Save, Args.Output}, {Args.Model, Args.Load});
  auto Model = LoadModelFile(Args.Model, Args.From, Ctx);
  TZolmAttribute* Att = zolm::FindAttribute(*Model, Args.Attribute);
  TZolmFunction* F = Att->Funct();
  // An attribute without a function has no rules to show.
  if (F == nullptr) throw EZolmError(Format(msg::kToolNoFunction, Args.Attribute));

  // Records whether any step changed the function; it decides Modify and the unsaved-changes
  // warning.
  bool Changed = false;
  if (!Args.Load.empty()) {
    int Loaded = 0;
    int ChangedRules = 0;
    LoadFunctionFromFile(*F, Args.Load, Model->Settings(), Loaded, ChangedRules);
    // A file that yields no rule lines is an error rather than a silent no-op.
    if (Loaded == 0) throw EZolmError(Format(msg::kCliNoRulesLoaded, Args.Load, Att->Name()));
    Ctx.Err << Format(msg::kCliRulesLoaded, Loaded, Args.Load, ChangedRules) << '\n';
    Changed = true;
  }
  if (Args.HasSet) {
    const int Bad = SetAsRuleString(*F, Args.Set);
    // Any item of the rule string that could not be used fails the whole command.
    if (Bad != 0) throw EZolmError(Format(msg::kCliRuleStringItems, Att->Name(), Bad));
    Changed = true;
  }
  // --rule values apply in the order given, so a later one for the same combination overrides an
  // earlier one.
  for (const std::string& Rule : Args.Rules) {
    SetOneRule(*Att, *F, Rule);
    Changed = true;
  }
  if (!Args.Weights.empty()) {
    const std::vector<double> W = ParseWeights(Args.Weights);
    // One weight per input: "40,60" on a three-input function is a usage error.
    if (static_cast<int>(W.size()) != F->ArgCount()) {
      throw EUsageError(
          Format(msg::kCliWeightsCount, F->ArgCount(), Att->Name(), static_cast<int>(W.size())));
    }
    // As the editor takes them: a share of a positive whole.
    double Sum = 0;
    for (const double X : W) Sum += X;
    // "0,0" sums to 0 and is refused, while "0,5" is accepted.
    if (!(Sum > 0)) throw EUsageError(Format(msg::kCliWeightsZeroSum, Att->Name()));
    // The weights are stored as typed, not rescaled to a sum of 100.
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
  // --in-place writes in MODEL's own --from format, and -o uses the --to format; the two are
  // exclusive.
  if (Args.InPlace) {
    SaveModelFile(*Model, Args.Model, Args.From, Ctx);
  } else if (!Args.Output.empty()) {
    SaveModelFile(*Model, Args.Output, Args.To, Ctx);
  } else if (Changed) {
    Ctx.Warn(msg::kCliChangesNotSaved);
  }
  // The table goes to stdout and shows the function after every change.
  WriteOutput("", Args.Compact ? toolkit::CompactRulesTable(*Att) : toolkit::RulesTable(*Att), Ctx);
}

}  // namespace

// Registers rules. The callback captures Cmd to ask CLI11 whether --set was given.
void RegisterRules(CLI::App& App, TCommandContext& Ctx) {
  auto Args = std::make_shared<TRulesArgs>();
  CLI::App* Cmd = App.add_subcommand("rules", "Show a function as a readable table, and change it");
  Cmd->add_option("MODEL", Args->Model, "Model file")->required();
  Cmd->add_option("ATTRIBUTE", Args->Attribute, "The attribute whose function to show")->required();
  AddFromOption(*Cmd, Args->From);
  Cmd->add_option("--set", Args->Set,
                  "Replace the whole rule table by a rule string (items like 12:3; rules not "
                  "named become open); --rule changes single rules")
      ->type_name("RULESTRING");
  Cmd->add_option("--rule", Args->Rules,
                  "Set one rule by value names and keep the others: the inputs' values in input "
                  "order, comma-separated, then = and the value (repeatable)")
      ->type_name("WHEN=THEN")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  Cmd->add_option("--load", Args->Load, "Apply the rule lines of a function text file")
      ->type_name("FILE");
  Cmd->add_option("--save", Args->Save, "Write the function as a function text file")
      ->type_name("FILE");
  Cmd->add_flag("--complete", Args->Complete,
                "Derive the open rules from the entered ones (and the weights when used)");
  Cmd->add_option("--weights", Args->Weights,
                  "Required weights of the inputs, e.g. 40,60 (0 or more, not all 0); the function "
                  "then uses weights")
      ->type_name("LIST");
  auto* Out = Cmd->add_option("-o,--output", Args->Output, "Write the changed model to FILE")
                  ->type_name("FILE");
  auto* InPlace = Cmd->add_flag("--in-place", Args->InPlace, "Write the changed model over MODEL");
  // -o and --in-place cannot be used together.
  Out->excludes(InPlace);
  Cmd->add_flag("--compact", Args->Compact,
                "Show the rules merged into rows of value ranges (<= v, >= v, a:b, *)");
  Cmd->add_option("--to", Args->To, "Format of the -o file: zlm, kel, murn or json")
      ->type_name("FORMAT");
  Cmd->footer(
      "Changes are made in this order: --load, --set, --rule, --weights, --complete; then --save "
      "and "
      "-o/--in-place. The table lists every rule: the inputs' values, the attribute's value (an "
      "interval low..high while a rule is open) and * for a rule entered by the user. With "
      "--compact "
      "each row stands for every combination of its inputs' ranges, with the number of rules "
      "it stands for and of those entered.");
  Cmd->callback([Args, Cmd, &Ctx] {
    // Taken from the count so that --set "" is still treated as given.
    Args->HasSet = Cmd->count("--set") > 0;
    RunRules(*Args, Ctx);
  });
}

}  // namespace zolm::cli
