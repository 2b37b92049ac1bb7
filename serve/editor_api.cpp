#include "serve/editor_api.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <numeric>
#include <utility>
#include <vector>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "model/settings.h"
#include "model/value_text.h"
#include "serve/edit_session.h"
#include "serve/model_io.h"
#include "toolkit/dot_export.h"
#include "toolkit/graphviz.h"
#include "toolkit/model_edit.h"
#include "toolkit/model_ids.h"
#include "toolkit/option_chart.h"
#include "toolkit/report.h"
#include "toolkit/values.h"
#include "toolkit/whatif.h"

namespace zolm {

namespace {

using json = nlohmann::json;

// Rule tables are read in pages: a page holds at most this many rules (more would swamp a
// browser), and by default the first kDefaultRulePage.
constexpr int kMaxRulePage = 20000;
constexpr int kDefaultRulePage = 1000;
// The deepest nesting a request of the API uses is 2 (an array in the body's object); a little
// room is left for fields to come.
constexpr int kMaxJsonDepth = 8;

std::string Dump(const json& J) {
  // Model texts are valid UTF-8 after decoding; replace keeps a stray byte from failing a reply.
  return J.dump(-1, ' ', false, json::error_handler_t::replace);
}

TApiResponse Error(int Status, const std::string& Msg) {
  return {Status, Dump(json{{"error", Msg}}), "application/json", {}};
}

[[noreturn]] void Refuse(int Status, const std::string& Msg) { throw EApiError(Status, Msg); }

// ---- Request fields ----

// An integer field from Min to Max. JSON numbers are not C++ ints: 2^32, 2^64-1 or -1 for an
// index and 1.5 would wrap or round into some other, valid index, so anything but a whole
// number in range is refused before the edit touches the model.
constexpr int kMaxInt = std::numeric_limits<int>::max();

int IntValue(const json& V, const char* Key, int Min, int Max) {
  if (!V.is_number()) Refuse(400, Format(msg::kServeMissingField, Key));
  bool Whole = false;
  long long N = 0;
  if (V.is_number_unsigned()) {
    const std::uint64_t U = V.get<std::uint64_t>();
    Whole = U <= static_cast<std::uint64_t>(kMaxInt);
    N = Whole ? static_cast<long long>(U) : 0;
  } else if (V.is_number_integer()) {
    N = V.get<std::int64_t>();
    Whole = true;
  }
  if (!Whole || N < Min || N > Max)
    Refuse(422, Format(msg::kServeBadNumber, Key, Min, Max, V.dump()));
  return static_cast<int>(N);
}

int IntField(const json& J, const char* Key, int Min = 0, int Max = kMaxInt) {
  auto It = J.find(Key);
  if (It == J.end()) Refuse(400, Format(msg::kServeMissingField, Key));
  return IntValue(*It, Key, Min, Max);
}

// A step along a list (moves): far beyond any list, but never near overflow when added.
constexpr int kMaxStep = 1 << 24;

std::string StrField(const json& J, const char* Key) {
  auto It = J.find(Key);
  if (It == J.end() || !It->is_string()) Refuse(400, Format(msg::kServeMissingField, Key));
  return It->get<std::string>();
}

// A text the model keeps (a description): line breaks and tabs are taken, other control
// characters are refused, since the model's files cannot carry them (a character 0 ends a
// text, the others are not XML).
std::string TextField(const json& J, const char* Key) {
  std::string S = StrField(J, Key);
  for (const char C : S) {
    const auto U = static_cast<unsigned char>(C);
    if ((U < 32 && C != '\t' && C != '\r' && C != '\n') || U == 127) {
      Refuse(422, Format(msg::kServeControlChar, Key, static_cast<int>(U)));
    }
  }
  return S;
}

// A name: the edits take it on one line and refuse an empty one (toolkit::CleanName).
std::string NameField(const json& J, const char* Key) { return TextField(J, Key); }

// The deepest nesting of arrays and objects in Text, read without building anything; stops
// counting past Limit. The parser's own recursion and memory grow with the depth, so a body
// of 20 MB of "[" must be refused before it is parsed.
int JsonDepth(std::string_view Text, int Limit) {
  int Depth = 0, Most = 0;
  bool InString = false, Escape = false;
  for (const char C : Text) {
    if (InString) {
      if (Escape) {
        Escape = false;
      } else if (C == '\\') {
        Escape = true;
      } else if (C == '"') {
        InString = false;
      }
    } else if (C == '"') {
      InString = true;
    } else if (C == '[' || C == '{') {
      Most = std::max(Most, ++Depth);
      if (Most > Limit) return Most;
    } else if (C == ']' || C == '}') {
      --Depth;
    }
  }
  return Most;
}

bool Has(const json& J, const char* Key) { return J.contains(Key) && !J[Key].is_null(); }

int QueryInt(const TEditorApi::TQuery& Q, const std::string& Key) {
  auto It = Q.find(Key);
  if (It == Q.end()) Refuse(400, Format(msg::kServeMissingField, Key));
  try {
    std::size_t Pos = 0;
    int V = std::stoi(It->second, &Pos);
    if (Pos != It->second.size()) throw std::invalid_argument(Key);
    return V;
  } catch (const std::exception&) {
    Refuse(400, Format(msg::kServeMissingField, Key));
  }
}

// An optional non-negative number of the query; Default when absent.
int QueryCount(const TEditorApi::TQuery& Q, const std::string& Key, int Default) {
  if (Q.find(Key) == Q.end()) return Default;
  const int V = QueryInt(Q, Key);
  if (V < 0) Refuse(400, Format(msg::kServeMissingField, Key));
  return V;
}

// A comma-separated list of numbers of the query ("" is the empty list).
std::vector<int> QueryList(const TEditorApi::TQuery& Q, const std::string& Key) {
  std::vector<int> Out;
  auto It = Q.find(Key);
  if (It == Q.end() || It->second.empty()) return Out;
  const std::string& Text = It->second;
  for (std::size_t Start = 0; Start <= Text.size();) {
    std::size_t End = Text.find(',', Start);
    if (End == std::string::npos) End = Text.size();
    TEditorApi::TQuery One{{Key, Text.substr(Start, End - Start)}};
    Out.push_back(QueryInt(One, Key));
    Start = End + 1;
  }
  return Out;
}

// ---- Attributes by number ----

using toolkit::FindAttribute;
using toolkit::FindOption;
using toolkit::FunctionOf;
using toolkit::ScaleOf;
using toolkit::TModelIds;

std::vector<TZolmAttribute*> AllAttributes(const TZolmModel& M) {
  std::vector<TZolmAttribute*> All;
  M.ForEachAttribute([&](TZolmAttribute* A, int) { All.push_back(A); });
  return All;
}

TZolmAttribute* AttById(const TModelIds& Ids, int Id) { return &FindAttribute(Ids, Id); }

// ---- Views ----

std::string OrderName(TZolmOrder O) {
  return O == ordAscending ? "ascending" : O == ordDescending ? "descending" : "none";
}

// Where value V lies from bad (0) to good (1); null without an order.
json Goodness(const TZolmScale* S, double V) {
  if (S == nullptr || !S->IsOrdered() || S->Count() < 2) return nullptr;
  const double T = V / (S->Count() - 1);
  return S->IsReverse() ? 1 - T : T;
}

std::string GroupOf(const TZolmScale* S, int V) {
  if (S->IsGood(static_cast<double>(V))) return "good";
  if (S->IsBad(static_cast<double>(V))) return "bad";
  return "";
}

json ScaleJson(TModelIds& Ids, const TZolmAttribute* A) {
  const TZolmDiscreteScale* S = A->DiscreteScale();
  if (S == nullptr) return nullptr;
  json Values = json::array();
  const std::vector<int>& ValueIds = Ids.Values(A);
  for (int v = 0; v < S->Count(); ++v) {
    int Same = 0;
    for (int w = 0; w < S->Count(); ++w) Same += SameText(S->GetNames(w), S->GetNames(v)) ? 1 : 0;
    Values.push_back(
        {{"id", v < static_cast<int>(ValueIds.size()) ? ValueIds[static_cast<std::size_t>(v)] : -1},
         {"duplicate", Same > 1},
         {"name", S->GetNames(v)},
         {"description", S->GetDescriptions(v)},
         {"group", GroupOf(S, v)}});
  }
  return {{"order", OrderName(S->Order())}, {"values", Values}};
}

// The option data form goes by the names of the model file (OPTDATATYPE and the rest).
constexpr std::pair<const char*, TOptDataType> kOptDataTypes[] = {
    {"zero", odtZero}, {"one", odtOne}, {"text", odtText}};

const char* OptDataTypeName(TOptDataType T) {
  for (const auto& [Name, Type] : kOptDataTypes) {
    if (Type == T) return Name;
  }
  return "one";
}

json SettingsJson(const TZolmSettings& S) {
  return {{"linking", S.Linking()},
          {"optDataType", OptDataTypeName(S.OptDataType())},
          {"optDataAll", S.OptDataAll()},
          {"optTranspose", S.OptTranspose()},
          {"optLevels", S.OptLevels()}};
}

json StateJson(TEditSession& Session) {
  TZolmModel& M = Session.Model();
  TModelIds& Ids = Session.Ids();
  // Model files may hold attributes of one name; they open, and are marked.
  std::map<std::string, int> Names;
  M.ForEachAttribute([&](TZolmAttribute* A, int) { ++Names[LowerCase(A->Name())]; });
  json Tree = json::array();
  M.ForEachAttribute([&](TZolmAttribute* A, int Depth) {
    json Inputs = json::array();
    for (int j = 0; j < A->InpCount(); ++j) Inputs.push_back(Ids.AttId(A->Inputs(j)));
    json Fn = nullptr;
    if (const TZolmFunction* F = A->Funct(); F != nullptr && F->Attribute() != nullptr) {
      Fn = {{"rules", F->Count()},
            {"entered", F->EntCount()},
            {"determined", F->Determined()},
            {"status", F->FunctStatus()},
            {"consistent", F->IsConsistent()}};
    }
    Tree.push_back({{"id", Ids.AttId(A)},
                    {"duplicate", Names[LowerCase(A->Name())] > 1},
                    {"name", A->Name()},
                    {"description", A->Description()},
                    {"depth", Depth},
                    {"parent", Ids.AttId(A->Parent())},
                    {"inputs", Inputs},
                    {"link", A->Link() != nullptr ? Ids.AttId(A->Link()) : -1},
                    {"scale", ScaleJson(Ids, A)},
                    {"function", Fn}});
  });
  json Options = json::array();
  for (int i = 0; i < M.OptionCount(); ++i) Options.push_back(M.Options().Strings(i));
  return {{"name", M.ModelName()},
          {"revision", Session.Revision()},
          {"changes", Session.Changes()},
          {"optionIds", Ids.Options()},
          {"description", M.Description()},
          {"modelFile", Session.ModelFile()},
          {"dataFile", Session.DataFile()},
          {"dirty", Session.Dirty()},
          {"canUndo", Session.CanUndo()},
          {"canRedo", Session.CanRedo()},
          {"undoSteps", Session.UndoSteps()},
          {"redoSteps", Session.RedoSteps()},
          {"linking", M.Settings().Linking()},
          {"settings", SettingsJson(M.Settings())},
          {"warnings", Session.Warnings()},
          {"tree", Tree},
          {"options", Options}};
}

// Which rules a page of a rule table shows.
enum class TRuleFilter { All, Entered, Derived, Inconsistent };

TRuleFilter RuleFilterOf(const TEditorApi::TQuery& Q) {
  auto It = Q.find("filter");
  if (It == Q.end() || It->second.empty() || It->second == "all") return TRuleFilter::All;
  if (It->second == "entered") return TRuleFilter::Entered;
  if (It->second == "derived") return TRuleFilter::Derived;
  if (It->second == "inconsistent") return TRuleFilter::Inconsistent;
  Refuse(400, Format(msg::kServeBadRuleFilter, It->second));
}

json RuleJson(const TZolmFunction& F, int r, bool Inconsistent) {
  json Args = json::array();
  for (int j = 0; j < F.ArgCount(); ++j) Args.push_back(F.GetArgVal(j, r));
  const TRuleValue& R = F.GetRule(r);
  return {{"index", r},     {"args", Args},         {"low", R.Low},
          {"high", R.High}, {"entered", R.Entered}, {"consistent", !Inconsistent}};
}

// The function of A with a page of its rules: from Offset, at most Limit of the rules Filter
// lets through ("matching" counts them; "total" is the whole table).
json FunctionJson(TModelIds& Ids, TZolmAttribute* A, int Offset, int Limit, TRuleFilter Filter) {
  TZolmFunction& F = FunctionOf(*A);
  if (Limit < 1 || Limit > kMaxRulePage) {
    Refuse(400, Format(msg::kServeRulePage, Limit, kMaxRulePage));
  }
  // The marks of the whole table in one pass: asking rule by rule is quadratic.
  const std::vector<bool> Bad = F.InconsistentRules();
  std::vector<int> Matching;
  if (Filter != TRuleFilter::All) {
    for (int r = 0; r < F.Count(); ++r) {
      const bool Entered = F.GetRule(r).Entered;
      if ((Filter == TRuleFilter::Entered && Entered) ||
          (Filter == TRuleFilter::Derived && !Entered) ||
          (Filter == TRuleFilter::Inconsistent && Bad[static_cast<std::size_t>(r)])) {
        Matching.push_back(r);
      }
    }
  }
  const int Count = Filter == TRuleFilter::All ? F.Count() : static_cast<int>(Matching.size());
  if (Offset > Count) Refuse(404, Format(msg::kServeNoRule, A->Name(), Offset));
  const int End = Offset + std::min(Limit, Count - Offset);
  json Inputs = json::array();
  for (int j = 0; j < A->InpCount(); ++j) {
    Inputs.push_back({{"id", Ids.AttId(A->Inputs(j))},
                      {"name", A->Inputs(j)->Name()},
                      {"scale", ScaleJson(Ids, A->Inputs(j))}});
  }
  json Rules = json::array();
  for (int k = Offset; k < End; ++k) {
    const int r = Filter == TRuleFilter::All ? k : Matching[static_cast<std::size_t>(k)];
    Rules.push_back(RuleJson(F, r, Bad[static_cast<std::size_t>(r)]));
  }
  // The actual weights are measured on a copy: reading must not change the model.
  TZolmFunction Probe;
  Probe.AssignFunction(F);
  Probe.CalcActualWeights(true);
  TextLines Report;
  F.FunctionStatusReport(Report);
  return {{"id", Ids.AttId(A)},
          {"name", A->Name()},
          {"scale", ScaleJson(Ids, A)},
          {"inputs", Inputs},
          {"total", F.Count()},
          {"matching", Count},
          {"offset", Offset},
          {"rules", Rules},
          {"description", F.Description()},
          {"useWeights", F.UseWeights()},
          {"useConsist", F.UseConsist()},
          {"canUseWeights", A->CanUseWeights()},
          {"rounding", F.Rounding()},
          {"requiredWeights", F.RequiredWeights},
          {"actualWeights", Probe.ActualWeights},
          {"normActualWeights", Probe.NormActualWeights},
          {"status", F.FunctStatus()},
          {"summary", F.FunctString()},
          {"inconsistent", std::count(Bad.begin(), Bad.end(), true)},
          {"report", Report}};
}

json ProjectionJson(TModelIds& Ids, const TEditorApi::TQuery& Q) {
  TZolmAttribute* A = AttById(Ids, QueryInt(Q, "att"));
  TZolmFunction& F = FunctionOf(*A);
  const int Row = QueryInt(Q, "row"), Col = QueryInt(Q, "col");
  const int N = F.ArgCount();
  std::vector<int> Fix(static_cast<std::size_t>(N), 0);
  if (auto It = Q.find("fix"); It != Q.end() && !It->second.empty()) {
    std::size_t Start = 0;
    for (std::size_t j = 0; j < Fix.size() && Start <= It->second.size(); ++j) {
      std::size_t End = It->second.find(',', Start);
      if (End == std::string::npos) End = It->second.size();
      try {
        Fix[j] = std::stoi(It->second.substr(Start, End - Start));
      } catch (const std::exception&) {
        Refuse(400, Format(msg::kServeMissingField, "fix"));
      }
      Start = End + 1;
    }
  }
  if (Row < 0 || Col < 0 || Row >= N || Col >= N || Row == Col) {
    Refuse(422, Format(msg::kServeBadProjection, A->Name()));
  }
  std::string Proj;
  for (int j = 0; j < N; ++j) {
    const int V = Fix[static_cast<std::size_t>(j)];
    if (j == Row) {
      Proj += '\0';
    } else if (j == Col) {
      Proj += '\1';
    } else if (V < 0 || V >= F.ArgSizes()[static_cast<std::size_t>(j)]) {
      Refuse(422, Format(msg::kServeBadProjection, A->Name()));
    } else {
      AppendUtf8(Proj, ValueChar(V));
    }
  }
  const TRuleArray2 Grid = F.Projection2(Proj);
  json Cells = json::array();
  for (const TRuleArray1& Line : Grid) {
    json L = json::array();
    for (const TRuleValue& R : Line)
      L.push_back({{"low", R.Low}, {"high", R.High}, {"entered", R.Entered}});
    Cells.push_back(L);
  }
  return {{"id", QueryInt(Q, "att")},
          {"row", ScaleJson(Ids, A->Inputs(Row))},
          {"col", ScaleJson(Ids, A->Inputs(Col))},
          {"rowName", A->Inputs(Row)->Name()},
          {"colName", A->Inputs(Col)->Name()},
          {"scale", ScaleJson(Ids, A)},
          {"grid", Cells}};
}

// One evaluated or entered value for display: its text, its members and where it lies
// between bad and good.
json CellJson(const TZolmAttribute* A, int Opt) {
  const std::string Raw = A->GetOptVal(Opt);
  json Members = json::array();
  const TZolmDiscreteScale* S = A->DiscreteScale();
  if (S == nullptr || S->Count() < 1 || S->Count() > 256)
    return {{"raw", Raw}, {"text", Raw}, {"values", Members}, {"t", nullptr}, {"group", ""}};
  const TByteSet Set = A->GetOptValues(Opt);
  double Sum = 0;
  int N = 0;
  std::string Text;
  bool AnyBad = false, AnyGood = false, AllBad = true, AllGood = true;
  for (int v = 0; v < S->Count(); ++v) {
    if (!Set.test(static_cast<std::size_t>(v))) continue;
    Members.push_back(v);
    Sum += v;
    ++N;
    if (!Text.empty()) Text += "; ";
    Text += S->GetNames(v);
    const std::string G = GroupOf(S, v);
    AnyBad = AnyBad || G == "bad";
    AnyGood = AnyGood || G == "good";
    AllBad = AllBad && G == "bad";
    AllGood = AllGood && G == "good";
  }
  // "" of a basic attribute is undefined; of an evaluated one, any value.
  if (Raw == "*" || N == S->Count()) Text = "*";
  if (Raw.empty()) Text = A->IsBasic() ? "" : "*";
  std::string Group = N > 0 && AllBad ? "bad" : N > 0 && AllGood ? "good" : "";
  (void)AnyBad;
  (void)AnyGood;
  return {{"raw", Raw},
          {"text", Text},
          {"values", Members},
          {"t", N > 0 && N < S->Count() ? Goodness(S, Sum / N) : json(nullptr)},
          {"group", Group}};
}

json OptionsJson(TZolmModel& M, TModelIds& Ids) {
  json Atts = json::array();
  M.ForEachAttribute([&](TZolmAttribute* A, int Depth) {
    Atts.push_back({{"id", Ids.AttId(A)},
                    {"name", A->Name()},
                    {"depth", Depth},
                    {"basic", A->IsBasic()},
                    {"linked", A->Link() != nullptr},
                    {"scale", ScaleJson(Ids, A)}});
  });
  json Opts = json::array();
  for (int o = 0; o < M.OptionCount(); ++o) {
    json Cells = json::array();
    for (const TZolmAttribute* A : AllAttributes(M)) Cells.push_back(CellJson(A, o));
    Opts.push_back({{"id", Ids.Options()[static_cast<std::size_t>(o)]},
                    {"name", M.Options().Strings(o)},
                    {"values", Cells}});
  }
  return {{"attributes", Atts}, {"options", Opts}};
}

json StatusJson(TZolmModel& M, TModelIds& Ids) {
  json Fns = json::array();
  for (TZolmAttribute* A : AllAttributes(M)) {
    const TZolmFunction* F = A->Funct();
    if (F == nullptr || F->Attribute() == nullptr) continue;
    TextLines Report;
    F->FunctionStatusReport(Report);
    Fns.push_back({{"id", Ids.AttId(A)},
                   {"name", A->Name()},
                   {"status", F->FunctStatus()},
                   {"summary", F->FunctString()},
                   {"determined", F->Determined()},
                   {"inconsistent", F->CountInconsistentRules()},
                   {"report", Report}});
  }
  return {{"functions", Fns}};
}

int OptionIndex(const TZolmModel& M, TModelIds& Ids, int Id) { return FindOption(M, Ids, Id); }

// The toolkit's what-if analysis of one option, as `zolm whatif` reports it: the values of
// the top attributes and the table, with each line's attribute and effect for the page.
json WhatIfJson(TZolmModel& M, TModelIds& Ids, const TEditorApi::TQuery& Q) {
  const int Opt = OptionIndex(M, Ids, QueryInt(Q, "option"));
  const toolkit::TWhatIfResult Result = toolkit::WhatIf(M, Opt);
  json Tops = json::array();
  for (int i = 0; i < M.Root()->InpCount(); ++i) {
    const TZolmAttribute* Top = M.Root()->GetInputs(i);
    Tops.push_back({{"id", Ids.AttId(Top)},
                    {"name", Top->Name()},
                    {"text", toolkit::OptionValueText(*Top, Opt)},
                    {"value", CellJson(Top, Opt)}});
  }
  json Lines = json::array();
  for (const toolkit::TWhatIfLine& L : toolkit::WhatIfLines(M, Result)) {
    json Effect = nullptr;
    if (L.Effect) {
      Effect = *L.Effect == toolkit::TEffect::Better  ? "better"
               : *L.Effect == toolkit::TEffect::Worse ? "worse"
               : *L.Effect == toolkit::TEffect::Mixed ? "mixed"
                                                      : "same";
    }
    Lines.push_back({{"att", Ids.AttId(L.Attribute)}, {"cells", L.Cells}, {"effect", Effect}});
  }
  return {{"option", M.Options().Strings(Opt)},
          {"heading", Format(msg::kToolWhatIfHeading, M.Options().Strings(Opt))},
          {"tops", Tops},
          {"columns", toolkit::WhatIfColumns()},
          {"lines", Lines},
          {"report", toolkit::WhatIfReport(M, Result)}};
}

// The attribute tree drawn by Graphviz as `zolm render` draws it; with "option", that option's
// values on the attributes.
std::string RenderSvg(TZolmModel& M, TModelIds& Ids, const TEditorApi::TQuery& Q) {
  const int Opt = Q.count("option") > 0 ? OptionIndex(M, Ids, QueryInt(Q, "option")) : -1;
  return toolkit::RenderDot(toolkit::ModelToDot(M, Opt), "svg");
}

// The options side by side as `zolm chart` draws them: the attributes of "atts" (numbers), by
// default the first top attribute and its inputs.
std::string ChartSvg(TZolmModel& M, TModelIds& Ids, const TEditorApi::TQuery& Q) {
  std::vector<TZolmAttribute*> Atts;
  for (const int Id : QueryList(Q, "atts")) Atts.push_back(AttById(Ids, Id));
  if (Atts.empty()) Atts = toolkit::DefaultChartAttributes(M);
  return toolkit::OptionChartSvg(M, Atts);
}

// ---- Changes ----

// Each change reads its fields and calls one typed edit of the toolkit; what the edit says
// besides the new state (the conflicts of an entered rule) goes into Extra.
using toolkit::TModelEdit;
using TChange = std::function<void(TModelEdit&, const json&, json& Extra)>;

// The position of the value a request names: by its id (IdKey), or by its position ("index",
// for scripts; the revision the request carries says which state it counted in).
int ValueIndex(TModelEdit& E, int Att, const json& J, const char* IdKey) {
  if (Has(J, IdKey)) return E.ValueIndex(Att, IntField(J, IdKey));
  return IntField(J, "index");
}

void SetRule(TModelEdit& E, const json& J, json& Extra) {
  const int Att = IntField(J, "att");
  TZolmFunction& F = E.Function(Att);
  const int R = IntField(J, "rule");
  if (Has(J, "clear") && J["clear"].is_boolean() && J["clear"].get<bool>()) {
    E.ClearRule(Att, R);
    return;
  }
  const int Low = IntField(J, "low");
  const int High = Has(J, "high") ? IntField(J, "high") : Low;
  const toolkit::TRuleConflicts C = E.SetRule(Att, R, Low, High);
  if (C.Count == 0) return;
  json Named = json::array();
  for (const int j : C.Rules) Named.push_back({{"index", j}, {"text", toolkit::RuleText(F, j)}});
  Extra["conflicts"] = {
      {"att", Att},
      {"rule", R},
      {"text", toolkit::RuleText(F, R)},
      {"count", C.Count},
      {"message", Format(msg::kEditRuleConflicts, R + 1, F.Attribute()->Name(), C.Count)},
      {"rules", Named}};
}

void SetFunction(TModelEdit& E, const json& J, json&) {
  const int Att = IntField(J, "att");
  E.Function(Att);
  toolkit::TFunctionChange C;
  if (Has(J, "requiredWeights")) {
    // Anything but an array of numbers is refused by the edit, as weights it cannot take.
    std::vector<double> Ws;
    if (const json& W = J["requiredWeights"]; W.is_array()) {
      for (const json& X : W) Ws.push_back(X.is_number() ? X.get<double>() : std::nan(""));
    }
    C.RequiredWeights = std::move(Ws);
  }
  if (Has(J, "useWeights")) C.UseWeights = J["useWeights"].get<bool>();
  if (Has(J, "useConsist")) C.UseConsist = J["useConsist"].get<bool>();
  if (Has(J, "rounding")) C.Rounding = IntField(J, "rounding", -1, 1);
  C.EnterDerived = Has(J, "enterAll") && J["enterAll"].get<bool>();
  if (Has(J, "description")) C.Description = TextField(J, "description");
  E.ChangeFunction(Att, C);
}

void AddAttribute(TModelEdit& E, const json& J, json&) {
  const int P = IntField(J, "parent", -1);
  if (P >= 0) E.Attribute(P);
  const std::string Name = NameField(J, "name");
  E.AddAttribute(P, Name, Has(J, "description") ? TextField(J, "description") : "");
}

void UpdateAttribute(TModelEdit& E, const json& J, json&) {
  const int Att = IntField(J, "att");
  E.Attribute(Att);
  if (Has(J, "name")) E.RenameAttribute(Att, NameField(J, "name"));
  if (Has(J, "description")) E.SetAttributeDescription(Att, TextField(J, "description"));
}

void DeleteAttribute(TModelEdit& E, const json& J, json&) { E.DeleteAttribute(IntField(J, "att")); }

// Among its siblings (offset) or under another parent (parent, appended).
void MoveAttribute(TModelEdit& E, const json& J, json&) {
  const int Att = IntField(J, "att");
  E.Attribute(Att);
  if (Has(J, "offset")) {
    E.MoveAttribute(Att, IntField(J, "offset", -kMaxStep, kMaxStep));
  } else {
    E.MoveAttributeUnder(Att, IntField(J, "parent", -1));
  }
}

// A new value goes before the value "before" (an id), at "index", or at the end.
void InsertValue(TModelEdit& E, const json& J, json&) {
  const int Att = IntField(J, "att");
  int Idx = E.Scale(Att).Count();
  if (Has(J, "before")) {
    Idx = E.ValueIndex(Att, IntField(J, "before"));
  } else if (Has(J, "index")) {
    Idx = IntField(J, "index");
  }
  std::optional<std::string> Name;
  if (Has(J, "name")) Name = NameField(J, "name");
  E.InsertValue(Att, Idx, Name, Has(J, "description") ? TextField(J, "description") : "");
}

void DeleteValue(TModelEdit& E, const json& J, json&) {
  const int Att = IntField(J, "att");
  E.Scale(Att);
  E.DeleteValue(Att, ValueIndex(E, Att, J, "value"));
}

void MoveValue(TModelEdit& E, const json& J, json&) {
  const int Att = IntField(J, "att");
  E.Scale(Att);
  const int Idx = ValueIndex(E, Att, J, "value");
  E.MoveValue(Att, Idx, IntField(J, "offset", -kMaxStep, kMaxStep));
}

void UpdateValue(TModelEdit& E, const json& J, json&) {
  const int Att = IntField(J, "att");
  E.Scale(Att);
  const int Idx = ValueIndex(E, Att, J, "value");
  if (Has(J, "name")) E.RenameValue(Att, Idx, NameField(J, "name"));
  if (Has(J, "description")) E.SetValueDescription(Att, Idx, TextField(J, "description"));
}

void SetGroups(TModelEdit& E, const json& J, json&) {
  const int Att = IntField(J, "att");
  const int N = E.Scale(Att).Count();
  const json& G = J.contains("groups") ? J["groups"] : json();
  if (!G.is_array() || static_cast<int>(G.size()) != N)
    Refuse(400, Format(msg::kServeMissingField, "groups"));
  std::vector<toolkit::TValueGroup> Groups;
  for (const json& X : G) {
    if (!X.is_string() || (X != "bad" && X != "good" && X != ""))
      Refuse(400, Format(msg::kServeMissingField, "groups"));
    Groups.push_back(X == "bad"    ? toolkit::TValueGroup::Bad
                     : X == "good" ? toolkit::TValueGroup::Good
                                   : toolkit::TValueGroup::None);
  }
  E.SetGroups(Att, Groups);
}

void SetOrder(TModelEdit& E, const json& J, json&) {
  const int Att = IntField(J, "att");
  E.Scale(Att);
  const std::string O = StrField(J, "order");
  if (O != "ascending" && O != "descending" && O != "none")
    Refuse(400, Format(msg::kServeMissingField, "order"));
  E.SetOrder(Att, O == "ascending" ? ordAscending : O == "descending" ? ordDescending : ordNone);
}

void ReverseValues(TModelEdit& E, const json& J, json&) { E.ReverseValues(IntField(J, "att")); }

void AddOption(TModelEdit& E, const json& J, json&) { E.AddOption(NameField(J, "name")); }

void UpdateOption(TModelEdit& E, const json& J, json&) {
  const int O = IntField(J, "option");
  E.OptionIndex(O);
  E.RenameOption(O, NameField(J, "name"));
}

void DeleteOption(TModelEdit& E, const json& J, json&) { E.DeleteOption(IntField(J, "option")); }

// The value of a basic attribute for an option: "values" lists value numbers (a set; empty
// for undefined), or "all" true for any value.
void SetOptionValue(TModelEdit& E, const json& J, json&) {
  const int O = IntField(J, "option");
  E.OptionIndex(O);
  const int Att = IntField(J, "att");
  if (Has(J, "all") && J["all"].get<bool>()) {
    E.SetOptionAny(O, Att);
    return;
  }
  const json& V = J.contains("values") ? J["values"] : json();
  if (!V.is_array()) Refuse(400, Format(msg::kServeMissingField, "values"));
  std::vector<int> Values;
  for (const json& X : V) Values.push_back(IntValue(X, "values", 0, kMaxInt));
  E.SetOptionValues(O, Att, Values);
}

// Every field is read before any is set, so a refused request changes nothing.
void SetSettings(TModelEdit& E, const json& J, json&) {
  TZolmSettings S = E.Model().Settings();
  if (Has(J, "linking")) S.SetLinking(J["linking"].get<bool>());
  if (Has(J, "optDataType")) {
    const std::string Name = StrField(J, "optDataType");
    const auto* It = std::find_if(std::begin(kOptDataTypes), std::end(kOptDataTypes),
                                  [&Name](const auto& P) { return Name == P.first; });
    if (It == std::end(kOptDataTypes)) Refuse(422, Format(msg::kServeMissingField, "optDataType"));
    S.SetOptDataType(It->second);
  }
  if (Has(J, "optDataAll")) S.SetOptDataAll(J["optDataAll"].get<bool>());
  if (Has(J, "optTranspose")) S.SetOptTranspose(J["optTranspose"].get<bool>());
  if (Has(J, "optLevels")) S.SetOptLevels(J["optLevels"].get<bool>());
  E.SetSettings(S);
}

const std::map<std::string, TChange>& Changes() {
  static const std::map<std::string, TChange> Table = {
      {"rule", SetRule},
      {"function", SetFunction},
      {"attribute/add", AddAttribute},
      {"attribute/update", UpdateAttribute},
      {"attribute/delete", DeleteAttribute},
      {"attribute/move", MoveAttribute},
      {"value/insert", InsertValue},
      {"value/delete", DeleteValue},
      {"value/update", UpdateValue},
      {"value/move", MoveValue},
      {"scale/groups", SetGroups},
      {"scale/order", SetOrder},
      {"scale/reverse", ReverseValues},
      {"option/add", AddOption},
      {"option/update", UpdateOption},
      {"option/delete", DeleteOption},
      {"option/value", SetOptionValue},
      {"settings", SetSettings},
  };
  return Table;
}

const std::vector<std::string>& Reads() {
  static const std::vector<std::string> Table = {"state",  "function", "projection", "options",
                                                 "status", "whatif",   "export",     "render",
                                                 "chart",  "report"};
  return Table;
}

const std::vector<std::string>& SessionChanges() {
  static const std::vector<std::string> Table = {"undo", "redo", "save", "import", "new"};
  return Table;
}

bool Contains(const std::vector<std::string>& V, const std::string& S) {
  return std::find(V.begin(), V.end(), S) != V.end();
}

TApiResponse Ok(const json& J) { return {200, Dump(J), "application/json", {}}; }

// The one place where failures become answers; called in a handler. The toolkit's edits
// refuse an unknown id (404) or an edit the model cannot take (422).
TApiResponse Failure() {
  try {
    throw;
  } catch (const EApiError& E) {
    return Error(E.Status(), E.what());
  } catch (const toolkit::ENoSuchObject& E) {
    return Error(404, E.what());
  } catch (const json::exception& E) {
    // A field of the wrong type met by a json accessor.
    return Error(400, Format(msg::kServeMalformedJson, std::string(E.what())));
  } catch (const std::exception& E) {
    return Error(422, E.what());
  }
}

}  // namespace

bool TEditorApi::IsRead(const std::string& Path) { return Contains(Reads(), Path); }

bool TEditorApi::IsChange(const std::string& Path) {
  return Changes().count(Path) > 0 || Contains(SessionChanges(), Path);
}

TApiResponse TEditorApi::Get(const std::string& Path, const TQuery& Query) {
  try {
    if (!IsRead(Path)) {
      return IsChange(Path) ? Error(405, Format(msg::kServeNotFound, "GET", "/api/" + Path))
                            : Error(404, Format(msg::kServeNotFound, "GET", "/api/" + Path));
    }
    TZolmModel& M = FSession.Model();
    TModelIds& Ids = FSession.Ids();
    if (Path == "state") return Ok(StateJson(FSession));
    if (Path == "function") {
      return Ok(FunctionJson(Ids, AttById(Ids, QueryInt(Query, "att")),
                             QueryCount(Query, "offset", 0),
                             QueryCount(Query, "limit", kDefaultRulePage), RuleFilterOf(Query)));
    }
    if (Path == "render") return {200, RenderSvg(M, Ids, Query), "image/svg+xml", {}};
    if (Path == "chart") return {200, ChartSvg(M, Ids, Query), "image/svg+xml", {}};
    if (Path == "projection") return Ok(ProjectionJson(Ids, Query));
    if (Path == "options") return Ok(OptionsJson(M, Ids));
    if (Path == "status") return Ok(StatusJson(M, Ids));
    if (Path == "whatif") return Ok(WhatIfJson(M, Ids, Query));
    // The document of zolm report, as the model's settings shape it.
    if (Path == "report") return {200, toolkit::ReportHtml(M, {}), "text/html; charset=utf-8", {}};
    // export
    auto It = Query.find("format");
    const std::string F = It == Query.end() ? "" : It->second;
    if (!IsModelFormat(F) && !IsExportFormat(F)) Refuse(400, Format(msg::kServeBadFormat, F));
    const std::string Ext = F == "tree" ? "tab" : F;
    std::string Base = M.ModelName().empty() ? "model" : M.ModelName();
    for (char& C : Base) {
      if (C == '/' || C == '\\' || C == '"' || static_cast<unsigned char>(C) < 32) C = '_';
    }
    return {200, WriteModelText(M, F), "text/plain; charset=utf-8", Base + "." + Ext};
  } catch (const std::exception&) {
    return Failure();
  }
}

TApiResponse TEditorApi::Post(const std::string& Path, const std::string& Body) {
  try {
    if (!IsChange(Path)) {
      return IsRead(Path) ? Error(405, Format(msg::kServeNotFound, "POST", "/api/" + Path))
                          : Error(404, Format(msg::kServeNotFound, "POST", "/api/" + Path));
    }
    if (JsonDepth(Body, kMaxJsonDepth) > kMaxJsonDepth)
      return Error(400, Format(msg::kServeTooDeep, kMaxJsonDepth));
    json J;
    try {
      J = Body.empty() ? json::object() : json::parse(Body);
    } catch (const json::parse_error& E) {
      return Error(400, Format(msg::kServeMalformedJson, std::string(E.what())));
    }
    if (!J.is_object())
      return Error(400, Format(msg::kServeMalformedJson, std::string("an object is expected")));
    // A change made on a view of an older state is refused: what it points at may have moved.
    // Saving depends on no view.
    if (Path != "save" && J.contains("revision")) {
      const json& R = J["revision"];
      if (!R.is_number_unsigned() || R.get<std::uint64_t>() != FSession.Revision()) {
        return {
            409,
            Dump(json{{"error", std::string(msg::kServeStale)}, {"revision", FSession.Revision()}}),
            "application/json",
            {}};
      }
    }
    if (Path == "undo") {
      if (!FSession.Undo()) return Error(422, std::string(msg::kServeNothingToUndo));
    } else if (Path == "redo") {
      if (!FSession.Redo()) return Error(422, std::string(msg::kServeNothingToRedo));
    } else if (Path == "save") {
      FSession.Save();
    } else if (Path == "new") {
      FSession.NewModel();
    } else if (Path == "import") {
      const std::string F = StrField(J, "format");
      if (!IsModelFormat(F)) Refuse(400, Format(msg::kServeBadFormat, F));
      FSession.Import(StrField(J, "text"), F);
    } else {
      const TChange& Change = Changes().at(Path);
      json Extra = json::object();
      FSession.Edit([&](TZolmModel& M) {
        toolkit::TModelEdit E(M, FSession.Ids());
        Change(E, J, Extra);
      });
      json State = StateJson(FSession);
      State.update(Extra);
      return Ok(State);
    }
    return Ok(StateJson(FSession));
  } catch (const std::exception&) {
    return Failure();
  }
}

}  // namespace zolm
