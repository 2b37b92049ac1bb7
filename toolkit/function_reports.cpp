/*
 * Text reports about decision functions and about the model as a whole. RulesTable and CheckReport
 * both use RuleCells, which turns a rule's arguments into input value names and its outcome into
 * an interval text. CheckFunction gathers a function's flags and the library's status lines into a
 * TFunctionCheck, which CheckReport later formats with the model's display names and a summary.
 * ModelFindings checks names and missing functions across the whole model. WeightsReport refits
 * each listed function's actual weights before tabling them, so it changes the functions it
 * reports on.
 */
#include "toolkit/function_reports.h"

#include <cstdio>
#include <map>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/lookup.h"
#include "model/model.h"
#include "toolkit/model_info.h"
#include "toolkit/text_table.h"
#include "toolkit/values.h"

namespace zolm::toolkit {

namespace {

// The inputs and the outcome of rule R as value names, e.g. "high, poor -> medium".
std::vector<std::string> RuleCells(const TZolmAttribute& AAtt, const TZolmFunction& F, int R) {
  std::vector<std::string> Cells;
  for (int a = 0; a < F.ArgCount(); ++a) {
    // An argument beyond the attribute's inputs shows its raw value index as a number.
    const TZolmAttribute* Inp = a < AAtt.InpCount() ? AAtt.GetInputs(a) : nullptr;
    const int V = F.ArgVal(a, R);
    Cells.push_back(Inp != nullptr ? ValueName(*Inp, V) : std::to_string(V));
  }
  Cells.push_back(IntervalText(AAtt, F.RuleValLow(R), F.RuleValHigh(R)));
  return Cells;
}

std::string Weight(const floatarray& W, int Idx) {
  // "-" for an index outside the weight array, for example when the array is empty; otherwise the
  // weight has two decimals.
  if (Idx < 0 || Idx >= static_cast<int>(W.size())) return "-";
  char Buf[32];
  std::snprintf(Buf, sizeof Buf, "%.2f", W[static_cast<std::size_t>(Idx)]);
  return Buf;
}

}  // namespace

std::string RulesTable(const TZolmAttribute& AAtt) {
  const TZolmFunction* F = AAtt.Funct();
  if (F == nullptr) throw EZolmError(Format(msg::kToolNoFunction, AAtt.Name()));
  TTextTable Table;
  std::vector<std::string> Header{"#"};
  for (int a = 0; a < F->ArgCount(); ++a) {
    // The header falls back to the 1-based argument number when there is no input for that
    // argument.
    Header.push_back(a < AAtt.InpCount() ? AAtt.GetInputs(a)->Name() : std::to_string(a + 1));
  }
  Header.push_back(AAtt.Name());
  Header.push_back(std::string(msg::kToolRulesEntered));
  Table.AddRow(std::move(Header));
  for (int r = 0; r < F->Count(); ++r) {
    std::vector<std::string> Row{std::to_string(r + 1)};
    for (std::string& C : RuleCells(AAtt, *F, r)) Row.push_back(std::move(C));
    Row.push_back(F->RuleEntered(r) ? "*" : "");
    Table.AddRow(std::move(Row));
  }
  return Table.Text();
}

TFunctionCheck CheckFunction(const TZolmAttribute& AAtt) {
  const TZolmFunction* F = AAtt.Funct();
  if (F == nullptr) throw EZolmError(Format(msg::kToolNoFunction, AAtt.Name()));
  TFunctionCheck C;
  C.Attribute = &AAtt;
  C.Consistent = F->IsConsistent();
  // No rules means not fully determined. Otherwise any rule whose Low differs from its High clears
  // the flag; for example, rules (1,1) and (0,2) leave it false.
  C.FullyDetermined = F->Count() > 0;
  for (const TRuleValue& R : F->Rules()) {
    if (R.Low != R.High) C.FullyDetermined = false;
  }
  C.Monotone = F->IsActuallyMonotone();
  C.Symmetric = F->IsSymmetric();
  TextLines Status;
  F->FunctionStatusReport(Status);
  C.Status.assign(Status.begin(), Status.end());
  // Rule by rule the test compares every pair of rules; a consistent function has no
  // inconsistent rule, so large sound functions skip it.
  for (int r = 0; !C.Consistent && r < F->Count(); ++r) {
    // Only entered rules are tested and listed; rule indices are kept 0-based here and shown
    // 1-based in the report.
    if (F->RuleEntered(r) && !F->RuleIsConsistent(r)) C.InconsistentRules.push_back(r);
  }
  return C;
}

std::vector<std::string> ModelFindings(const TZolmModel& AModel) {
  std::vector<std::string> Findings;
  // Names compare ignoring letter case, as the editor compares them; the first spelling is
  // named.
  std::map<std::string, std::pair<std::string, int>> Uses;
  std::vector<std::string> Order;  // lower-case names in order of first use
  AModel.ForEachAttribute([&](TZolmAttribute* A, int) {
    // Linked attributes are skipped, so a name repeated only through links is not reported.
    if (A->Link() != nullptr) return;
    auto& [First, Count] = Uses[LowerCase(A->Name())];
    // The first occurrence records its spelling. Example: "Price" then "price" give one finding
    // naming "Price" with the count 2.
    if (Count++ == 0) {
      First = A->Name();
      Order.push_back(LowerCase(A->Name()));
    }
  });
  // Order keeps findings in first-use order rather than the map's alphabetical order.
  for (const std::string& N : Order) {
    const auto& [First, Count] = Uses[N];
    if (Count > 1) Findings.push_back(Format(msg::kToolFindingDuplicateName, First, Count));
  }
  AModel.ForEachAttribute([&](TZolmAttribute* A, int) {
    const TZolmFunction* F = A->Funct();
    // An attribute with inputs counts as missing a function both when it has none and when its
    // function is not bound to an attribute.
    if (A->InpCount() > 0 && (F == nullptr || F->Attribute() == nullptr)) {
      Findings.push_back(Format(msg::kToolFindingNoFunction, AttributePath(A)));
    }
  });
  return Findings;
}

std::string CheckReport(const TZolmModel& AModel, const std::vector<TFunctionCheck>& AChecks,
                        const std::vector<std::string>& AFindings) {
  std::string Out;
  int Sound = 0;
  const TDisplayNames Names(AModel);
  for (const TFunctionCheck& C : AChecks) {
    const TZolmAttribute& Att = *C.Attribute;
    // Each check's attribute must still have a function, because it is dereferenced without a
    // test.
    const TZolmFunction& F = *Att.Funct();
    Sound += C.Sound() ? 1 : 0;
    Out += Format(msg::kToolCheckHeading, Names(&Att),
                  C.Consistent ? msg::kToolCheckConsistent : msg::kToolCheckInconsistent,
                  C.FullyDetermined ? msg::kToolCheckDetermined : msg::kToolCheckOpen,
                  C.Monotone ? msg::kToolCheckMonotone : msg::kToolCheckNotMonotone,
                  C.Symmetric ? msg::kToolCheckSymmetric : msg::kToolCheckNotSymmetric) +
           "\n";
    Out +=
        Format(msg::kToolCheckRules, F.Count(), F.EntCount(), PercentText(F.Determined())) + "\n";
    for (const std::string& S : C.Status) Out += "  " + S + "\n";
    if (!C.InconsistentRules.empty()) {
      Out += std::string("  ") + std::string(msg::kToolCheckInconsistentRules) + "\n";
      for (int r : C.InconsistentRules) {
        std::string Args;
        const std::vector<std::string> Cells = RuleCells(Att, F, r);
        // Every cell but the last is an argument joined by ", "; the last is the outcome.
        for (std::size_t i = 0; i + 1 < Cells.size(); ++i) Args += (i > 0 ? ", " : "") + Cells[i];
        Out += Format(msg::kToolCheckRuleLine, r + 1, Args, Cells.back()) + "\n";
      }
    }
  }
  if (!AFindings.empty()) {
    Out += Format(msg::kToolCheckModelFindings, static_cast<int>(AFindings.size())) + "\n";
    for (const std::string& F : AFindings) Out += "  " + F + "\n";
  }
  // The summary gives the total checked, the sound ones and the rest.
  Out += Format(msg::kToolCheckSummary, static_cast<int>(AChecks.size()), Sound,
                static_cast<int>(AChecks.size()) - Sound) +
         "\n";
  return Out;
}

std::string WeightsReport(const TZolmModel& AModel, const std::vector<TZolmAttribute*>& AAtts) {
  std::string Out;
  const TDisplayNames Names(AModel);
  for (TZolmAttribute* Att : AAtts) {
    TZolmFunction& F = *Att->Funct();
    // The weights are refitted before they are read, so the actual and normalised columns reflect
    // the current rules.
    F.CalcActualWeights(true);
    // A blank line separates one attribute's block from the next.
    if (!Out.empty()) Out += "\n";
    Out += Format(msg::kToolWeightsHeading, Names(Att), F.Count(), F.EntCount(),
                  F.UseWeights() ? msg::kYes : msg::kNo) +
           "\n";
    TTextTable Table;
    Table.AddRow({std::string(msg::kToolWeightsInput), std::string(msg::kToolWeightsRequired),
                  std::string(msg::kToolWeightsActual), std::string(msg::kToolWeightsNormalised)});
    for (int a = 0; a < F.ArgCount(); ++a) {
      Table.AddRow({a < Att->InpCount() ? Att->GetInputs(a)->Name() : std::to_string(a + 1),
                    Weight(F.RequiredWeights, a), Weight(F.ActualWeights, a),
                    Weight(F.NormActualWeights, a)});
    }
    Out += Table.Text("  ");
  }
  return Out;
}

}  // namespace zolm::toolkit
