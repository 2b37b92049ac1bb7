#include "serve/editor_api.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "model/settings.h"
#include "serve/edit_session.h"
#include "serve/model_ids.h"
#include "serve/model_io.h"
#include "toolkit/dot_export.h"
#include "toolkit/graphviz.h"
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
  if (!Whole || N < Min || N > Max) Refuse(422, Format(msg::kServeBadNumber, Key, Min, Max, V.dump()));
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

// A name: not empty, and on one line (names travel in tab files and one-line formats).
std::string NameField(const json& J, const char* Key) {
  std::string S = TextField(J, Key);
  for (char& C : S) {
    if (C == '\t' || C == '\r' || C == '\n') C = ' ';
  }
  if (Trim(S).empty()) Refuse(422, std::string(msg::kServeEmptyName));
  return S;
}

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

std::vector<TZolmAttribute*> AllAttributes(const TZolmModel& M) {
  std::vector<TZolmAttribute*> All;
  M.ForEachAttribute([&](TZolmAttribute* A, int) { All.push_back(A); });
  return All;
}

TZolmAttribute* AttById(const TModelIds& Ids, int Id) {
  TZolmAttribute* A = Ids.Att(Id);
  if (A == nullptr) Refuse(404, Format(msg::kServeNoAttribute, Id));
  return A;
}

TZolmFunction& FunctionOf(const TZolmAttribute* A) {
  if (A->Funct() == nullptr || A->Funct()->Attribute() == nullptr) {
    Refuse(422, Format(msg::kServeNoFunction, A->Name()));
  }
  return *A->Funct();
}

TZolmDiscreteScale& ScaleOf(const TZolmAttribute* A) {
  TZolmDiscreteScale* S = A->DiscreteScale();
  if (S == nullptr) Refuse(422, Format(msg::kServeNoScale, A->Name()));
  return *S;
}

// ---- Functions that follow the tree ----

// Rebuilds the function of A for its present inputs and carries the rules over. OldOf[j] is
// the former input position of input j, or -1 for an input that is new. A new input does not
// change the rules (every value of it gives the former rule); a rule over a removed input
// keeps its value where every value of the removed input gave the same one, and is open
// otherwise. The closing update derives the open rules.
void RebuildFunction(TZolmAttribute* A, const std::vector<int>& OldOf) {
  TZolmFunction* Old = A->Funct();
  if (!TZolmFunction::CanSetAttribute(A)) {
    if (Old != nullptr) A->FreeFunctions();
    return;
  }
  auto F = std::make_unique<TZolmFunction>();
  F->SetAttribute(A);
  const bool Carry = Old != nullptr && Old->Attribute() != nullptr &&
                     static_cast<int>(OldOf.size()) == A->InpCount();
  if (Carry) {
    const std::vector<int>& OldSizes = Old->ArgSizes();
    const int OldArgs = Old->ArgCount();
    std::vector<int> NewOf(static_cast<std::size_t>(OldArgs), -1);
    for (std::size_t j = 0; j < OldOf.size(); ++j) {
      if (OldOf[j] >= 0 && OldOf[j] < OldArgs) NewOf[static_cast<std::size_t>(OldOf[j])] = static_cast<int>(j);
    }
    std::vector<int> OldArgs_(static_cast<std::size_t>(OldArgs), 0);
    for (int r = 0; r < F->Count(); ++r) {
      // Values of the kept inputs; the removed ones run through all their values.
      bool Fits = true;
      for (int a = 0; a < OldArgs; ++a) {
        const int j = NewOf[static_cast<std::size_t>(a)];
        const int V = j >= 0 ? F->GetArgVal(j, r) : 0;
        if (V >= OldSizes[static_cast<std::size_t>(a)]) Fits = false;
        OldArgs_[static_cast<std::size_t>(a)] = V;
      }
      if (!Fits) continue;
      bool First = true, Same = true, AllEntered = true;
      TRuleValue Found;
      while (true) {
        int Idx = 0;
        for (int a = 0; a < OldArgs; ++a) Idx = Idx * OldSizes[static_cast<std::size_t>(a)] + OldArgs_[static_cast<std::size_t>(a)];
        const TRuleValue& R = Old->GetRule(Idx);
        if (First) {
          Found = R;
          First = false;
        } else if (R.Low != Found.Low || R.High != Found.High) {
          Same = false;
        }
        AllEntered = AllEntered && R.Entered;
        // Next combination of the removed inputs.
        int a = OldArgs - 1;
        for (; a >= 0; --a) {
          if (NewOf[static_cast<std::size_t>(a)] >= 0) continue;
          if (++OldArgs_[static_cast<std::size_t>(a)] < OldSizes[static_cast<std::size_t>(a)]) break;
          OldArgs_[static_cast<std::size_t>(a)] = 0;
        }
        if (a < 0) break;
      }
      const int Top = A->Scale()->Count() - 1;
      if (Same && Found.Low >= 0 && Found.High <= Top && Found.Low <= Found.High) {
        F->SetRule(r, TRuleValue{Found.Low, Found.High, Found.Entered && AllEntered});
      }
    }
    F->SetUseWeights(Old->UseWeights());
    F->SetUseConsist(Old->UseConsist());
    F->SetRounding(Old->Rounding());
    F->SetDescription(Old->Description());
    if (static_cast<int>(Old->RequiredWeights.size()) == OldArgs && OldArgs > 0) {
      const double Mean = 100.0 / A->InpCount();
      for (std::size_t j = 0; j < OldOf.size(); ++j) {
        F->RequiredWeights[j] =
            OldOf[j] >= 0 && OldOf[j] < OldArgs ? Old->RequiredWeights[static_cast<std::size_t>(OldOf[j])] : Mean;
      }
      NormalizeSum(F->RequiredWeights, 100);
    }
  }
  F->AffectsWeights();
  A->FreeFunctions();
  A->SetFunct(F.release());
  A->Funct()->UpdateFunction(false);
}

std::vector<int> Identity(int N) {
  std::vector<int> V(static_cast<std::size_t>(N));
  std::iota(V.begin(), V.end(), 0);
  return V;
}

// Brings every function in step with its attribute: a function whose table no longer fits
// its inputs is rebuilt, one that can no longer exist is dropped, and an aggregate that can
// have a function gets one. Evaluation refuses a table that does not match, so every
// structure edit ends here.
void ReconcileFunctions(TZolmModel& M) {
  for (TZolmAttribute* A : AllAttributes(M)) {
    TZolmFunction* F = A->Funct();
    if (A->IsBasic()) {
      if (F != nullptr) A->FreeFunctions();
      continue;
    }
    const bool Can = TZolmFunction::CanSetAttribute(A);
    bool Fits = F != nullptr && F->Attribute() == A && F->ArgCount() == A->InpCount() &&
                F->Count() > 0;
    for (int j = 0; Fits && j < A->InpCount(); ++j) {
      Fits = F->ArgSizes()[static_cast<std::size_t>(j)] == A->Inputs(j)->Scale()->Count();
    }
    if (Fits && Can) continue;
    RebuildFunction(A, Identity(A->InpCount()));
  }
}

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
    Values.push_back({{"id", v < static_cast<int>(ValueIds.size()) ? ValueIds[static_cast<std::size_t>(v)] : -1},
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

// The function of A with the page of its rules from Offset (at most Limit rules).
json FunctionJson(TModelIds& Ids, TZolmAttribute* A, int Offset, int Limit) {
  TZolmFunction& F = FunctionOf(A);
  if (Limit < 1 || Limit > kMaxRulePage) {
    Refuse(400, Format(msg::kServeRulePage, Limit, kMaxRulePage));
  }
  if (Offset > F.Count()) Refuse(404, Format(msg::kServeNoRule, A->Name(), Offset));
  const int End = Offset + std::min(Limit, F.Count() - Offset);
  json Inputs = json::array();
  for (int j = 0; j < A->InpCount(); ++j) {
    Inputs.push_back({{"id", Ids.AttId(A->Inputs(j))},
                      {"name", A->Inputs(j)->Name()},
                      {"scale", ScaleJson(Ids, A->Inputs(j))}});
  }
  json Rules = json::array();
  for (int r = Offset; r < End; ++r) {
    json Args = json::array();
    for (int j = 0; j < F.ArgCount(); ++j) Args.push_back(F.GetArgVal(j, r));
    const TRuleValue& R = F.GetRule(r);
    Rules.push_back({{"index", r},
                     {"args", Args},
                     {"low", R.Low},
                     {"high", R.High},
                     {"entered", R.Entered},
                     {"consistent", !R.Entered || F.RuleIsConsistent(r)}});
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
          {"inconsistent", F.CountInconsistentRules()},
          {"report", Report}};
}

json ProjectionJson(TModelIds& Ids, const TEditorApi::TQuery& Q) {
  TZolmAttribute* A = AttById(Ids, QueryInt(Q, "att"));
  TZolmFunction& F = FunctionOf(A);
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
      AppendUtf8(Proj, static_cast<char32_t>(48 + V));
    }
  }
  const TRuleArray2 Grid = F.Projection2(Proj);
  json Cells = json::array();
  for (const TRuleArray1& Line : Grid) {
    json L = json::array();
    for (const TRuleValue& R : Line) L.push_back({{"low", R.Low}, {"high", R.High}, {"entered", R.Entered}});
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
  if (S == nullptr || S->Count() < 1 || S->Count() > 256) return {{"raw", Raw}, {"text", Raw}, {"values", Members}, {"t", nullptr}, {"group", ""}};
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
    Opts.push_back({{"id", Ids.Options()[static_cast<std::size_t>(o)]}, {"name", M.Options().Strings(o)}, {"values", Cells}});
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

// The position of the option with id Id.
int OptionIndex(const TZolmModel& M, TModelIds& Ids, int Id) {
  const std::vector<int>& O = Ids.Options();
  const auto It = std::find(O.begin(), O.end(), Id);
  if (It == O.end() || It - O.begin() >= M.OptionCount()) Refuse(404, Format(msg::kServeNoOption, Id));
  return static_cast<int>(It - O.begin());
}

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

using TChange = std::function<void(TZolmModel&, TModelIds&, const json&)>;

void SetRule(TZolmModel&, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  TZolmFunction& F = FunctionOf(A);
  const int R = IntField(J, "rule");
  if (R < 0 || R >= F.Count()) Refuse(404, Format(msg::kServeNoRule, A->Name(), R));
  if (Has(J, "clear") && J["clear"].is_boolean() && J["clear"].get<bool>()) {
    F.SetRuleEntered(R, false);
  } else {
    const int Top = A->Scale()->Count() - 1;
    const int Low = IntField(J, "low");
    const int High = Has(J, "high") ? IntField(J, "high") : Low;
    if (Low < 0 || High > Top || Low > High) {
      Refuse(422, Format(msg::kServeBadInterval, R, A->Name(), Low, High, Top));
    }
    F.SetRuleValLow(R, Low);
    F.SetRuleValHigh(R, High);
    F.SetRuleEntered(R, true);
  }
  F.AffectsWeights();
  F.UpdateFunction(false);
}

void SetFunction(TZolmModel&, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  TZolmFunction& F = FunctionOf(A);
  if (Has(J, "requiredWeights")) {
    const json& W = J["requiredWeights"];
    floatarray Ws;
    double Sum = 0;
    bool Ok = W.is_array() && static_cast<int>(W.size()) == F.ArgCount();
    for (std::size_t i = 0; Ok && i < W.size(); ++i) {
      Ok = W[i].is_number() && W[i].get<double>() >= 0 && std::isfinite(W[i].get<double>());
      if (Ok) {
        Ws.push_back(W[i].get<double>());
        Sum += Ws.back();
      }
    }
    if (!Ok || Sum <= 0) Refuse(422, Format(msg::kServeBadWeights, A->Name(), F.ArgCount()));
    NormalizeSum(Ws, 100);
    F.RequiredWeights = Ws;
  }
  if (Has(J, "useWeights")) F.SetUseWeights(J["useWeights"].get<bool>());
  if (Has(J, "useConsist")) F.SetUseConsist(J["useConsist"].get<bool>());
  if (Has(J, "rounding")) F.SetRounding(IntField(J, "rounding", -1, 1));
  if (Has(J, "enterAll") && J["enterAll"].get<bool>()) F.SetRulesEntered(false);
  if (Has(J, "description")) F.SetDescription(TextField(J, "description"));
  F.AffectsWeights();
  F.UpdateFunction(false);
}

// A name another attribute has already (letters compared without case, as the data files
// match them) is refused: Except is the attribute being renamed.
void CheckNewAttributeName(const TZolmModel& M, const std::string& Name, const TZolmAttribute* Except) {
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    if (A != Except && SameText(A->Name(), Name)) Refuse(422, Format(msg::kServeDuplicateAttribute, Name));
  });
}

// The same for the values of one scale.
void CheckNewValueName(const TZolmAttribute* A, const TZolmDiscreteScale& S, const std::string& Name, int Except) {
  for (int v = 0; v < S.Count(); ++v) {
    if (v != Except && SameText(S.GetNames(v), Name)) Refuse(422, Format(msg::kServeDuplicateValue, A->Name(), Name));
  }
}

// A new attribute gets a scale of two values, so that it can take part in its parent's
// function at once; its values are renamed, added or deleted later.
void AddAttribute(TZolmModel& M, TModelIds& Ids, const json& J) {
  const int P = IntField(J, "parent", -1);
  TZolmAttribute* Parent = P < 0 ? M.Root() : AttById(Ids, P);
  const std::string Name = NameField(J, "name");
  CheckNewAttributeName(M, Name, nullptr);
  auto A = std::make_unique<TZolmAttribute>(Name,
                                            Has(J, "description") ? TextField(J, "description") : "");
  auto S = std::make_unique<TZolmDiscreteScale>();
  S->AddValue("low");
  S->AddValue("high");
  S->DefaultCategory();
  A->SetScale(S.release());
  std::vector<int> OldOf = Identity(Parent->InpCount());
  OldOf.push_back(-1);
  Parent->AddAttribute(A.release());
  // The root has no function; every other parent carries its rules over to the new input.
  if (Parent != M.Root()) RebuildFunction(Parent, OldOf);
  // Existing option entries stay in step: the new attribute's values start undefined.
  ReconcileFunctions(M);
}

void UpdateAttribute(TZolmModel& M, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  if (Has(J, "name")) {
    const std::string Name = NameField(J, "name");
    if (Name != A->Name()) CheckNewAttributeName(M, Name, A);
    A->SetName(Name);
  }
  if (Has(J, "description")) A->SetDescription(TextField(J, "description"));
  M.Modify();
}

void DeleteAttribute(TZolmModel& M, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  TZolmAttribute* Parent = A->Parent();
  const int Idx = Parent->InpIndex(A);
  std::vector<int> OldOf;
  for (int j = 0; j < Parent->InpCount(); ++j) {
    if (j != Idx) OldOf.push_back(j);
  }
  Parent->DeleteChild(Idx);
  if (Parent != M.Root()) RebuildFunction(Parent, OldOf);
  ReconcileFunctions(M);
}

// Moves an attribute among its siblings (offset) or under another parent (parent, appended).
void MoveAttribute(TZolmModel& M, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  TZolmAttribute* From = A->Parent();
  const int Idx = From->InpIndex(A);
  if (Has(J, "offset")) {
    const int To = Idx + IntField(J, "offset", -kMaxStep, kMaxStep);
    if (To < 0 || To >= From->InpCount() || To == Idx) Refuse(422, Format(msg::kServeCannotMove, A->Name()));
    std::vector<int> OldOf = Identity(From->InpCount());
    const int Step = To > Idx ? 1 : -1;
    for (int k = Idx; k != To; k += Step) {
      if (Step > 0) {
        From->MoveChildDown(k);
      } else {
        From->MoveChildUp(k);
      }
      std::swap(OldOf[static_cast<std::size_t>(k)], OldOf[static_cast<std::size_t>(k + Step)]);
    }
    if (From != M.Root()) RebuildFunction(From, OldOf);
  } else {
    const int P = IntField(J, "parent", -1);
    TZolmAttribute* To = P < 0 ? M.Root() : AttById(Ids, P);
    if (To == A || To == From || A->Depends(To)) Refuse(422, Format(msg::kServeCannotMove, A->Name()));
    std::vector<int> FromOld;
    for (int j = 0; j < From->InpCount(); ++j) {
      if (j != Idx) FromOld.push_back(j);
    }
    std::vector<int> ToOld = Identity(To->InpCount());
    ToOld.push_back(-1);
    std::unique_ptr<TZolmAttribute> Taken(From->RemoveChild(Idx));
    To->AddAttribute(Taken.release());
    if (From != M.Root()) RebuildFunction(From, FromOld);
    if (To != M.Root()) RebuildFunction(To, ToOld);
  }
  ReconcileFunctions(M);
}

// The value edits carry the attribute's own rule table, its parent's rule table and the
// option values along through the library's structure edits.

// The function that holds A's own rules, or null.
TZolmFunction* OwnRules(const TZolmAttribute* A) {
  TZolmFunction* F = A->Funct();
  return F != nullptr && F->Attribute() != nullptr ? F : nullptr;
}

// Carries an edit of A's scale into the rules: Own edits A's own function, Arg its parent's
// (given A's input position there).
template <class TOwn, class TArg>
void CarryIntoRules(TZolmAttribute* A, TOwn&& Own, TArg&& Arg) {
  if (TZolmFunction* F = OwnRules(A)) Own(*F);
  TZolmAttribute* P = A->Parent();
  if (P == nullptr) return;
  if (TZolmFunction* F = OwnRules(P)) Arg(*F, P->InpIndex(A));
}

// Renumbers the values of A's defined option values: value v becomes NewIndex(v).
template <class TMap>
void RenumberOptionValues(TZolmAttribute* A, int Count, TMap&& NewIndex) {
  for (int o = 0; o < A->OptCount(); ++o) {
    const std::string Raw = A->GetOptVal(o);
    if (Raw.empty() || Raw == "*") continue;
    const TByteSet Old = A->GetOptValues(o);
    TByteSet New;
    for (int v = 0; v < Count; ++v) {
      if (Old.test(static_cast<std::size_t>(v))) New.set(static_cast<std::size_t>(NewIndex(v)));
    }
    A->SetOptValues(o, New);
  }
}

// The position of the value a request names: by its id ("value"), or by its position
// ("index", for scripts; the revision the request carries says which state it counted in).
int ValueIndex(TModelIds& Ids, const TZolmAttribute* A, const TZolmDiscreteScale& S, const json& J, const char* IdKey) {
  if (Has(J, IdKey)) {
    const int Id = IntField(J, IdKey);
    const std::vector<int>& V = Ids.Values(A);
    const auto It = std::find(V.begin(), V.end(), Id);
    if (It == V.end()) Refuse(404, Format(msg::kServeNoValueId, A->Name(), Id));
    return static_cast<int>(It - V.begin());
  }
  const int Idx = IntField(J, "index");
  if (Idx >= S.Count()) Refuse(404, Format(msg::kServeNoValue, A->Name(), Idx));
  return Idx;
}

// A new value goes before the value "before" (an id), at "index", or at the end.
void InsertValue(TZolmModel& M, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  TZolmDiscreteScale& S = ScaleOf(A);
  int Idx = S.Count();
  if (Has(J, "before")) {
    Idx = ValueIndex(Ids, A, S, J, "before");
  } else if (Has(J, "index")) {
    Idx = IntField(J, "index");
    if (Idx > S.Count()) Refuse(404, Format(msg::kServeNoValue, A->Name(), Idx));
  }
  // Without a name the value gets a new one of its own ("new value", "new value 2", ...).
  std::string Name = "new value";
  if (Has(J, "name")) {
    Name = NameField(J, "name");
    CheckNewValueName(A, S, Name, -1);
  } else {
    const auto Taken = [&S](const std::string& N) {
      for (int v = 0; v < S.Count(); ++v) {
        if (SameText(S.GetNames(v), N)) return true;
      }
      return false;
    };
    for (int n = 2; Taken(Name); ++n) Name = "new value " + std::to_string(n);
  }
  S.InsertValue(Idx, Name, Has(J, "description") ? TextField(J, "description") : "");
  A->InsertScaleValue(Idx);
  std::vector<int>& V = Ids.Values(A);
  V.insert(V.begin() + std::min<std::ptrdiff_t>(Idx, static_cast<std::ptrdiff_t>(V.size())), Ids.FreshValue());
  CarryIntoRules(
      A, [&](TZolmFunction& F) { F.InsertFunctionValue(Idx); },
      [&](TZolmFunction& F, int Arg) { F.InsertArgValue(Arg, Idx); });
  ReconcileFunctions(M);
}

void DeleteValue(TZolmModel& M, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  TZolmDiscreteScale& S = ScaleOf(A);
  const int Idx = ValueIndex(Ids, A, S, J, "value");
  // An attribute in a function needs two values, or the function could no longer exist.
  const int Least = A->AffectsFunction() ? 2 : 1;
  if (S.Count() <= Least) Refuse(422, Format(msg::kServeLastValues, A->Name(), Least));
  S.DeleteValue(Idx);
  A->DeleteScaleValue(Idx);
  std::vector<int>& V = Ids.Values(A);
  if (Idx < static_cast<int>(V.size())) V.erase(V.begin() + Idx);
  CarryIntoRules(
      A, [&](TZolmFunction& F) { F.DeleteFunctionValue(Idx); },
      [&](TZolmFunction& F, int Arg) { F.DeleteArgValue(Arg, Idx); });
  ReconcileFunctions(M);
}

// Moves a value one place down or up the scale (offset -1 or 1). The scale's thresholds stay,
// so the bad and good groups keep their places; the option values, the attribute's own rules
// and its parent's rules follow the value.
void MoveValue(TZolmModel& M, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  TZolmDiscreteScale& S = ScaleOf(A);
  const int Idx = ValueIndex(Ids, A, S, J, "value");
  const int Offset = IntField(J, "offset", -kMaxStep, kMaxStep);
  const int To = Idx + Offset;
  if ((Offset != 1 && Offset != -1) || To < 0 || To >= S.Count()) {
    Refuse(422, Format(msg::kServeCannotMove, S.GetNames(Idx)));
  }
  if (Offset < 0) {
    S.MoveUp(Idx);
  } else {
    S.MoveDown(Idx);
  }
  RenumberOptionValues(A, S.Count(), [&](int v) { return v == Idx ? To : v == To ? Idx : v; });
  if (std::vector<int>& V = Ids.Values(A); std::max(Idx, To) < static_cast<int>(V.size())) {
    std::swap(V[static_cast<std::size_t>(Idx)], V[static_cast<std::size_t>(To)]);
  }
  CarryIntoRules(
      A, [&](TZolmFunction& F) { F.ExchangeFunctionValues(Idx, To); },
      [&](TZolmFunction& F, int Arg) { F.ExchangeArgValues(Arg, Idx, To); });
  ReconcileFunctions(M);
}

void UpdateValue(TZolmModel& M, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  TZolmDiscreteScale& S = ScaleOf(A);
  const int Idx = ValueIndex(Ids, A, S, J, "value");
  if (Has(J, "name")) {
    const std::string Name = NameField(J, "name");
    if (Name != S.GetNames(Idx)) CheckNewValueName(A, S, Name, Idx);
    S.SetNames(Idx, Name);
  }
  if (Has(J, "description")) S.SetDescriptions(Idx, TextField(J, "description"));
  M.Modify();
}

// Bad values must form a run at the worse end and good values one at the better end; the
// thresholds then sit on the inner ends of the runs.
void SetGroups(TZolmModel& M, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  TZolmDiscreteScale& S = ScaleOf(A);
  const json& G = J.contains("groups") ? J["groups"] : json();
  if (!G.is_array() || static_cast<int>(G.size()) != S.Count()) Refuse(400, Format(msg::kServeMissingField, "groups"));
  const int N = S.Count();
  // Walk from the worse end to the better end.
  std::vector<std::string> W;
  for (int k = 0; k < N; ++k) {
    const int v = S.IsReverse() ? N - 1 - k : k;
    const json& E = G[static_cast<std::size_t>(v)];
    if (!E.is_string() || (E != "bad" && E != "good" && E != "")) Refuse(400, Format(msg::kServeMissingField, "groups"));
    W.push_back(E.get<std::string>());
  }
  int Bad = 0, Good = 0;
  while (Bad < N && W[static_cast<std::size_t>(Bad)] == "bad") ++Bad;
  while (Good < N - Bad && W[static_cast<std::size_t>(N - 1 - Good)] == "good") ++Good;
  for (int k = Bad; k < N - Good; ++k) {
    if (!W[static_cast<std::size_t>(k)].empty()) Refuse(422, Format(msg::kServeBadGroups, A->Name()));
  }
  if ((Bad > 0 || Good > 0) && !S.IsOrdered()) Refuse(422, Format(msg::kServeBadGroups, A->Name()));
  S.ResetThresholds();
  auto Index = [&](int k) { return static_cast<double>(S.IsReverse() ? N - 1 - k : k); };
  if (Bad > 0) S.SetBad(Index(Bad - 1));
  if (Good > 0) S.SetGood(Index(N - Good));
  M.Modify();
}

void SetOrder(TZolmModel&, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  TZolmDiscreteScale& S = ScaleOf(A);
  const std::string O = StrField(J, "order");
  if (O != "ascending" && O != "descending" && O != "none") Refuse(400, Format(msg::kServeMissingField, "order"));
  const TZolmOrder New = O == "ascending" ? ordAscending : O == "descending" ? ordDescending : ordNone;
  if (New == S.Order()) return;
  S.SetOrder(New);
  if (New == ordNone) {
    S.ResetThresholds();
  } else {
    S.DefaultCategory();
  }
  // Consistency reads the orders: both functions the scale takes part in are updated.
  CarryIntoRules(
      A, [](TZolmFunction& F) { F.UpdateFunction(false); },
      [](TZolmFunction& F, int) { F.UpdateFunction(false); });
}

// Turns the value order around: names and categories with the scale, mirrored rules in both
// functions, mirrored option values.
void ReverseValues(TZolmModel&, TModelIds& Ids, const json& J) {
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  TZolmDiscreteScale& S = ScaleOf(A);
  const int N = S.Count();
  S.Reverse();
  RenumberOptionValues(A, N, [&](int v) { return N - 1 - v; });
  std::vector<int>& V = Ids.Values(A);
  std::reverse(V.begin(), V.end());
  CarryIntoRules(
      A, [](TZolmFunction& F) { F.ReverseClass(); },
      [](TZolmFunction& F, int Arg) { F.ReverseAttr(Arg); });
}

void CheckNewOptionName(const TZolmModel& M, const std::string& Name, int Except) {
  for (int i = 0; i < M.OptionCount(); ++i) {
    if (i != Except && SameText(M.Options().Strings(i), Name)) {
      Refuse(422, Format(msg::kServeDuplicateOption, Name));
    }
  }
}

void AddOption(TZolmModel& M, TModelIds& Ids, const json& J) {
  const std::string Name = NameField(J, "name");
  CheckNewOptionName(M, Name, -1);
  M.InsertOption(M.OptionCount(), Name);
  Ids.Options().push_back(Ids.FreshOption());
}

void UpdateOption(TZolmModel& M, TModelIds& Ids, const json& J) {
  const int O = OptionIndex(M, Ids, IntField(J, "option"));
  const std::string Name = NameField(J, "name");
  CheckNewOptionName(M, Name, O);
  M.Options().PutString(O, Name);
}

void DeleteOption(TZolmModel& M, TModelIds& Ids, const json& J) {
  const int O = OptionIndex(M, Ids, IntField(J, "option"));
  M.DeleteOption(O);
  Ids.Options().erase(Ids.Options().begin() + O);
}

// The value of a basic attribute for an option: "values" lists value numbers (a set; empty
// for undefined), or "all" true for any value.
void SetOptionValue(TZolmModel& M, TModelIds& Ids, const json& J) {
  const int O = OptionIndex(M, Ids, IntField(J, "option"));
  TZolmAttribute* A = AttById(Ids, IntField(J, "att"));
  if (!A->IsBasic()) Refuse(422, Format(msg::kServeNotBasic, A->Name()));
  TZolmDiscreteScale& S = ScaleOf(A);
  if (Has(J, "all") && J["all"].get<bool>()) {
    A->SetOptVal(O, "*");
    return;
  }
  const json& V = J.contains("values") ? J["values"] : json();
  if (!V.is_array()) Refuse(400, Format(msg::kServeMissingField, "values"));
  std::string Raw;
  TByteSet Set;
  for (const json& E : V) {
    const int v = IntValue(E, "values", 0, kMaxInt);
    if (v < 0 || v >= S.Count()) Refuse(404, Format(msg::kServeNoValue, A->Name(), v));
    Set.set(static_cast<std::size_t>(v));
  }
  for (int v = 0; v < S.Count(); ++v) {
    if (Set.test(static_cast<std::size_t>(v))) AppendUtf8(Raw, static_cast<char32_t>(48 + v));
  }
  A->SetOptVal(O, Raw);
}

// Every field is read before any is set, so a refused request changes nothing.
void SetSettings(TZolmModel& M, TModelIds&, const json& J) {
  TZolmSettings S = M.Settings();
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
  M.Settings() = S;
  M.Modify();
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
  static const std::vector<std::string> Table = {"state", "function", "projection", "options",
                                                 "status", "whatif", "export", "render",
                                                 "chart", "report"};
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
      return Ok(FunctionJson(Ids, AttById(Ids, QueryInt(Query, "att")), QueryCount(Query, "offset", 0),
                             QueryCount(Query, "limit", kDefaultRulePage)));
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
  } catch (const EApiError& E) {
    return Error(E.Status(), E.what());
  } catch (const std::exception& E) {
    return Error(422, E.what());
  }
}

TApiResponse TEditorApi::Post(const std::string& Path, const std::string& Body) {
  try {
    if (!IsChange(Path)) {
      return IsRead(Path) ? Error(405, Format(msg::kServeNotFound, "POST", "/api/" + Path))
                          : Error(404, Format(msg::kServeNotFound, "POST", "/api/" + Path));
    }
    if (JsonDepth(Body, kMaxJsonDepth) > kMaxJsonDepth) return Error(400, Format(msg::kServeTooDeep, kMaxJsonDepth));
    json J;
    try {
      J = Body.empty() ? json::object() : json::parse(Body);
    } catch (const json::parse_error& E) {
      return Error(400, Format(msg::kServeMalformedJson, std::string(E.what())));
    }
    if (!J.is_object()) return Error(400, Format(msg::kServeMalformedJson, std::string("an object is expected")));
    // A change made on a view of an older state is refused: what it points at may have moved.
    // Saving depends on no view.
    if (Path != "save" && J.contains("revision")) {
      const json& R = J["revision"];
      if (!R.is_number_unsigned() || R.get<std::uint64_t>() != FSession.Revision()) {
        return {409,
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
      FSession.Edit([&](TZolmModel& M) { Change(M, FSession.Ids(), J); });
    }
    return Ok(StateJson(FSession));
  } catch (const EApiError& E) {
    return Error(E.Status(), E.what());
  } catch (const json::exception& E) {
    // A field of the wrong type met by a json accessor.
    return Error(400, Format(msg::kServeMalformedJson, std::string(E.what())));
  } catch (const std::exception& E) {
    return Error(422, E.what());
  }
}

}  // namespace zolm
