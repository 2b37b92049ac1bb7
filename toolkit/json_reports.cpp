/*
 * Builds the JSON text of three reports from a model: an overview of the attribute tree and
 * options, the results of function checks, and the weights of functions. Each public function
 * assembles nlohmann ordered_json objects, so keys come out in the order they are written, and
 * passes the whole to Text. Attributes are named by their AttributePath, and in the check and
 * weights reports also by DisplayName, which gives the path only where a name repeats.
 */
#include "toolkit/json_reports.h"

#include <nlohmann/json.hpp>

#include "model/attribute.h"
#include "model/function.h"
#include "model/lookup.h"
#include "model/model.h"
#include "model/scale.h"

namespace zolm::toolkit {

namespace {

using TJson = nlohmann::ordered_json;

std::string Text(const TJson& J) {
  // Names that are not UTF-8 (a model file read as another encoding keeps none, but the JSON
  // writer must never throw on one) come out with the replacement character.
  return J.dump(2, ' ', false, TJson::error_handler_t::replace) + "\n";
}

// A null attribute, such as one without a link, becomes JSON null rather than an empty path.
TJson OrNull(const TZolmAttribute* A) { return A != nullptr ? TJson(AttributePath(A)) : TJson(); }

TJson ScaleJson(const TZolmAttribute& A) {
  const TZolmDiscreteScale* S = A.DiscreteScale();
  // Attributes without a discrete scale report null for their scale.
  if (S == nullptr) return TJson();
  TJson Values = TJson::array();
  for (int v = 0; v < S->Count(); ++v) {
    // IsBad is tested first, so a value that is both bad and good is marked "bad"; a value that is
    // neither gets an empty mark.
    Values.push_back({{"name", S->GetNames(v)},
                      {"mark", S->IsBad(v)    ? "bad"
                               : S->IsGood(v) ? "good"
                                              : ""}});
  }
  // Any order other than none or descending is reported as "ascending".
  const char* Order = S->Order() == ordNone         ? "none"
                      : S->Order() == ordDescending ? "descending"
                                                    : "ascending";
  return {{"order", Order}, {"values", std::move(Values)}};
}

TJson FunctionJson(const TZolmFunction* F) {
  // No function gives null; otherwise its rule count, entered count and Determined.
  if (F == nullptr) return TJson();
  return {{"rules", F->Count()}, {"entered", F->EntCount()}, {"determined", F->Determined()}};
}

TJson Weights(const floatarray& W, int Count) {
  TJson Out = TJson::array();
  // The array always has exactly Count entries: missing weights become null and extra ones are
  // dropped. With Count 3 and two weights the result is [w0, w1, null].
  for (int a = 0; a < Count; ++a) {
    Out.push_back(a < static_cast<int>(W.size()) ? TJson(W[static_cast<std::size_t>(a)]) : TJson());
  }
  return Out;
}

}  // namespace

std::string ModelInfoJson(const TZolmModel& AModel) {
  TZolmModelStatistics Stat;
  AModel.Statistics(Stat);
  TJson Attributes = TJson::array();
  AModel.ForEachAttribute([&](TZolmAttribute* A, int Depth) {
    Attributes.push_back({{"path", AttributePath(A)},
                          {"name", A->Name()},
                          {"level", Depth + 1},
                          {"description", A->Description()},
                          {"scale", ScaleJson(*A)},
                          {"link", OrNull(A->Link())},
                          {"function", FunctionJson(A->Funct())}});
  });
  TJson Options = TJson::array();
  for (int i = 0; i < AModel.OptionCount(); ++i) {
    Options.push_back({{"name", AModel.Options().Strings(i)}, {"selected", AModel.GetSelected(i)}});
  }
  // An empty model Name falls back to ModelName; level is the walk's depth plus one.
  const TJson J = {{"name", AModel.Name().empty() ? AModel.ModelName() : AModel.Name()},
                   {"description", AModel.Description()},
                   {"counts",
                    {{"attributes", Stat.Attributes},
                     {"basic", Stat.BasicAttributes},
                     {"aggregate", Stat.AggregateAttributes},
                     {"linked", Stat.LinkedAttributes},
                     {"scales", Stat.Scales},
                     {"functions", Stat.Functions},
                     {"options", Stat.Options},
                     {"depth", Stat.Depth}}},
                   {"attributes", std::move(Attributes)},
                   {"options", std::move(Options)}};
  return Text(J);
}

std::string CheckJson(const TZolmModel& AModel, const std::vector<TFunctionCheck>& AChecks,
                      const std::vector<std::string>& AFindings) {
  TJson Functions = TJson::array();
  // Sound starts true only when there are no findings, and stays true only while every check is
  // sound. Each check's attribute must have a function, as Funct() is dereferenced.
  bool Sound = AFindings.empty();
  for (const TFunctionCheck& C : AChecks) {
    const TZolmFunction& F = *C.Attribute->Funct();
    Sound = Sound && C.Sound();
    TJson Inconsistent = TJson::array();
    // Rules are reported counting from one: rule index 0 is written as 1.
    for (int r : C.InconsistentRules) Inconsistent.push_back(r + 1);
    Functions.push_back({{"attribute", AttributePath(C.Attribute)},
                         {"name", DisplayName(AModel, C.Attribute)},
                         {"sound", C.Sound()},
                         {"consistent", C.Consistent},
                         {"fully_determined", C.FullyDetermined},
                         {"monotone", C.Monotone},
                         {"symmetric", C.Symmetric},
                         {"rules", F.Count()},
                         {"entered", F.EntCount()},
                         {"determined", F.Determined()},
                         {"inconsistent_rules", std::move(Inconsistent)},
                         {"status", C.Status}});
  }
  const TJson J = {{"sound", Sound}, {"functions", std::move(Functions)}, {"findings", AFindings}};
  return Text(J);
}

std::string WeightsJson(const TZolmModel& AModel, const std::vector<TZolmAttribute*>& AAtts) {
  TJson Functions = TJson::array();
  for (TZolmAttribute* Att : AAtts) {
    TZolmFunction& F = *Att->Funct();
    // Refits the function's actual weights before reading them, so producing the report changes
    // each listed function.
    F.CalcActualWeights(true);
    TJson Inputs = TJson::array();
    for (int a = 0; a < F.ArgCount(); ++a) {
      // A function with more arguments than its attribute has inputs reports null for the extra
      // positions.
      Inputs.push_back(a < Att->InpCount() ? TJson(AttributePath(Att->GetInputs(a))) : TJson());
    }
    Functions.push_back({{"attribute", AttributePath(Att)},
                         {"name", DisplayName(AModel, Att)},
                         {"rules", F.Count()},
                         {"entered", F.EntCount()},
                         {"uses_weights", F.UseWeights()},
                         {"inputs", std::move(Inputs)},
                         {"required", Weights(F.RequiredWeights, F.ArgCount())},
                         {"actual", Weights(F.ActualWeights, F.ArgCount())},
                         {"normalised", Weights(F.NormActualWeights, F.ArgCount())}});
  }
  return Text(TJson{{"functions", std::move(Functions)}});
}

}  // namespace zolm::toolkit
