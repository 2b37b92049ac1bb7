// Reports about decision functions: the readable rule table, the check of every function
// (status report, inconsistent rules, monotonicity, symmetry) and the weights table.
#pragma once

#include <string>
#include <vector>

namespace zolm {
class TZolmAttribute;
class TZolmModel;
}  // namespace zolm

namespace zolm::toolkit {

// The function of AAtt as a table: the rule number, one column per input with the value
// names, the attribute's value (an interval "low..high" while the rule is open) and "*" in the
// last column for an entered rule. Lines end in "\n".
std::string RulesTable(const TZolmAttribute& AAtt);

// The findings about one function.
struct TFunctionCheck {
  const TZolmAttribute* Attribute = nullptr;
  bool Consistent = false;          // no entered rule contradicts the scales' orders
  bool FullyDetermined = false;     // every rule maps to a single value
  bool Monotone = false;            // the entered rules rise or fall with every input
  bool Symmetric = false;           // exchanging any two inputs changes nothing
  std::vector<std::string> Status;  // the library's status report lines
  std::vector<int> InconsistentRules;

  // Consistent and fully determined: nothing for a user to mend.
  bool Sound() const { return Consistent && FullyDetermined; }
};

TFunctionCheck CheckFunction(const TZolmAttribute& AAtt);

// The findings about the model itself, one text each: a name used by more than one attribute
// that no link explains (the editor refuses such names; model files may hold them), and an
// aggregate attribute without a function (it cannot be evaluated).
std::vector<std::string> ModelFindings(const TZolmModel& AModel);

// The report of CheckFunction for every attribute of AAtts (which must have functions), then
// AFindings about the model (when there are any), and a summary line. Lines end in "\n".
std::string CheckReport(const TZolmModel& AModel, const std::vector<TFunctionCheck>& AChecks,
                        const std::vector<std::string>& AFindings = {});

// The weights of every function of AAtts as the library fits them: per input the required
// weight (the user's), the actual weight (least-squares fit over all rules) and the actual
// weight normalised by the inputs' value counts, in percent. Refits the actual weights of
// those functions; rules are not changed. Lines end in "\n".
std::string WeightsReport(const TZolmModel& AModel, const std::vector<TZolmAttribute*>& AAtts);

}  // namespace zolm::toolkit
