#include "modelfiles/model_json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/spelling.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/object.h"
#include "model/scale.h"
#include "model/settings.h"
#include "model/value_text.h"
#include "modelfiles/model_file.h"

namespace zolm {

namespace {

using json = nlohmann::json;

constexpr std::string_view kFormatName = "ZOLm model";
constexpr int kFormatVersion = 1;
// Indentation stops growing here, so a deep tree costs linear space (the
// reader ignores white space anyway).
constexpr int kMaxIndentation = 200;

// ---- Shared vocabulary ----

// The words that stand for the values of an enumeration, in the order the
// reader lists them when it refuses another.
template <class E>
struct TWord {
  E Value;
  std::string_view Text;
};

constexpr TWord<TZolmOrder> kOrderWords[] = {
    {ordAscending, "ascending"}, {ordDescending, "descending"}, {ordNone, "none"}};
constexpr TWord<TOptDataType> kOptDataTypeWords[] = {
    {odtZero, "zero"}, {odtOne, "one"}, {odtText, "text"}};
constexpr TWord<TFncFormatType> kFncFormatTypeWords[] = {
    {fftTab, "tab"}, {fftCol, "column"}, {fftSgn, "sign"}};
// A scale value's groups: 1 bad, 2 good, 3 both.
constexpr TWord<int> kGroupWords[] = {{0, "none"}, {1, "bad"}, {2, "good"}, {3, "both"}};

// The word of Value; that of Fallback for a value the enumeration does not name.
template <class E, std::size_t N>
std::string_view WordOf(const TWord<E> (&Words)[N], E Value, E Fallback) {
  for (const TWord<E>& W : Words) {
    if (W.Value == Value) return W.Text;
  }
  for (const TWord<E>& W : Words) {
    if (W.Value == Fallback) return W.Text;
  }
  return {};
}

// The value index a value character stands for; -1 for a code point below
// the value base.
int ValueOfChar(char32_t C) { return C >= kValueBase ? static_cast<int>(C - kValueBase) : -1; }

// ---- Settings: one table for both directions ----

enum class TSettingKind { kBool, kInt, kText, kByteSet, kOptDataType, kFncFormatType };

struct TSettingField {
  std::string_view Key;
  TSettingKind Kind;
  bool TZolmSettings::*Bool = nullptr;
  int TZolmSettings::*Int = nullptr;
  std::string TZolmSettings::*Text = nullptr;
  TByteSet TZolmSettings::*Set = nullptr;
  TOptDataType TZolmSettings::*DataType = nullptr;
  TFncFormatType TZolmSettings::*FormatType = nullptr;
};

constexpr TSettingField B(std::string_view K, bool TZolmSettings::*F) {
  return {K, TSettingKind::kBool, F};
}
constexpr TSettingField I(std::string_view K, int TZolmSettings::*F) {
  return {K, TSettingKind::kInt, nullptr, F};
}
constexpr TSettingField T(std::string_view K, std::string TZolmSettings::*F) {
  return {K, TSettingKind::kText, nullptr, nullptr, F};
}
constexpr TSettingField S(std::string_view K, TByteSet TZolmSettings::*F) {
  return {K, TSettingKind::kByteSet, nullptr, nullptr, nullptr, F};
}
constexpr TSettingField D(std::string_view K, TOptDataType TZolmSettings::*F) {
  return {K, TSettingKind::kOptDataType, nullptr, nullptr, nullptr, nullptr, F};
}
constexpr TSettingField FT(std::string_view K, TFncFormatType TZolmSettings::*F) {
  return {K, TSettingKind::kFncFormatType, nullptr, nullptr, nullptr, nullptr, nullptr, F};
}

// Every field of the settings, in their stored order. "evalColumns" is
// written as the property reads it (5 for a field that is not positive),
// as the model file does.
const TSettingField kSettingFields[] = {
    B("linking", &TZolmSettings::FLinking),
    B("undoing", &TZolmSettings::FUndoing),
    B("reportsHtml", &TZolmSettings::FRptHtml),
    B("defaultBrowser", &TZolmSettings::FDefBrowser),
    S("selectedReports", &TZolmSettings::FSelectedReports),
    S("selectedWeights", &TZolmSettings::FSelectedWeights),
    B("pageBreak", &TZolmSettings::FPageBreak),
    I("badColor", &TZolmSettings::FBadColor),
    I("goodColor", &TZolmSettings::FGoodColor),
    I("weightDecimals", &TZolmSettings::FWeightDec),
    I("evalColumns", &TZolmSettings::FEvalColumns),
    I("evalTrim", &TZolmSettings::FEvalTrim),
    B("functionShowWeights", &TZolmSettings::FFncShowWeights),
    B("functionShowNumbers", &TZolmSettings::FFncShowNum),
    B("functionComplex", &TZolmSettings::FFncComplex),
    B("functionEntered", &TZolmSettings::FFncEntered),
    I("fontSize", &TZolmSettings::FFontSize),
    T("fontName", &TZolmSettings::FFontName),
    D("optionDataType", &TZolmSettings::FOptDataType),
    B("optionDataAll", &TZolmSettings::FOptDataAll),
    B("optionTranspose", &TZolmSettings::FOptTranspose),
    B("optionLevels", &TZolmSettings::FOptLevels),
    D("functionDataType", &TZolmSettings::FFncDataType),
    B("functionDataAll", &TZolmSettings::FFncDataAll),
    FT("functionFormatType", &TZolmSettings::FFncFormatType),
    B("functionStatus", &TZolmSettings::FFncStatus),
    B("protectModel", &TZolmSettings::FModelProtect),
};

// ============================================================================
// Writing
// ============================================================================

// The JSON text is assembled by hand rather than through a JSON value tree:
// the layout is fixed (readable rule lines) and a tree of any depth is
// written without recursion. The text goes to the sink in pieces (Spill),
// so a model of millions of rules is never held as one text.
//
// A checking pass (Checking) runs the same code over everything but the
// rule lines, whose contents are consistent by construction, and keeps no
// text: it finds what the reader would refuse (a character 0 in a text, a
// rule table whose size does not fit the attribute's inputs) before the
// first byte is written, and whether a text had to be changed.
class TJsonWriter {
 public:
  std::string Out;
  const TJsonSink* Sink = nullptr;  // none: Out keeps everything
  bool Checking = false;
  std::string_view LastKey;  // of the member being written, for messages
  std::string Refusal;       // why the reader would refuse the text (checking)
  bool Replaced = false;     // a malformed UTF-8 sequence was written as U+FFFD

  // Hands what is written so far to the sink once it is large enough.
  void Spill(bool All = false) {
    if (Out.size() < (All ? 1 : kSpillSize)) return;
    if (Sink != nullptr) (*Sink)(Out);
    if (Sink != nullptr || Checking) Out.clear();
  }

  void Refuse(std::string_view Where, std::string_view What) {
    if (Refusal.empty()) Refusal = Format(msg::kJsonWhere, Where, What);
  }

  void Indent(int Level) {
    Out.append(static_cast<std::size_t>(std::min(2 * Level, kMaxIndentation)), ' ');
  }

  void String(std::string_view S) {
    Out += '"';
    std::size_t Pos = 0;
    while (Pos < S.size()) {
      const unsigned char C = static_cast<unsigned char>(S[Pos]);
      if (C >= 0x80) {
        // Texts are UTF-8 inside; a malformed sequence (which no reader
        // produces) is written as U+FFFD so the output stays valid JSON.
        char32_t Cp;
        const int N = DecodeUtf8At(S, Pos, Cp);
        if (N > 0) {
          Out.append(S.substr(Pos, static_cast<std::size_t>(N)));
          Pos += static_cast<std::size_t>(N);
        } else {
          AppendUtf8(Out, U'\uFFFD');
          Replaced = true;
          ++Pos;
        }
        continue;
      }
      if (C == 0 && Checking && Refusal.empty()) {
        Refuse(msg::kJsonModelWhere, Format(msg::kJsonNulChar, LastKey));
      }
      switch (C) {
        case '"':
          Out += "\\\"";
          break;
        case '\\':
          Out += "\\\\";
          break;
        case '\b':
          Out += "\\b";
          break;
        case '\f':
          Out += "\\f";
          break;
        case '\n':
          Out += "\\n";
          break;
        case '\r':
          Out += "\\r";
          break;
        case '\t':
          Out += "\\t";
          break;
        default:
          if (C < 0x20) {
            static constexpr char kHex[] = "0123456789abcdef";
            Out += "\\u00";
            Out += kHex[C >> 4];
            Out += kHex[C & 15];
          } else {
            Out += static_cast<char>(C);
          }
      }
      ++Pos;
    }
    Out += '"';
  }

  void Int(long long V) { Out += std::to_string(V); }

  void Bool(bool V) { Out += V ? "true" : "false"; }

  // The shortest text that reads back as the same double; a value JSON
  // cannot write as a number travels as a string.
  void Number(double V) {
    if (std::isnan(V)) {
      Out += "\"NaN\"";
    } else if (std::isinf(V)) {
      Out += V < 0 ? "\"-Infinity\"" : "\"Infinity\"";
    } else {
      char Buf[32];
      auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, V);
      Out.append(Buf, End);
    }
  }

  // "key": at the start of a member line.
  void Key(int Level, std::string_view K) {
    Indent(Level);
    String(K);
    Out += ": ";
    LastKey = K;
  }

 private:
  static constexpr std::size_t kSpillSize = 1 << 16;
};

// A value index as the name of a scale value when that name identifies it
// (not empty, not "*", no other value of the scale bears it).
bool NameIdentifies(const TZolmDiscreteScale& Scale, int V) {
  const std::string N = Scale.GetNames(V);
  if (N.empty() || N == "*") return false;
  for (int i = 0; i < Scale.Count(); ++i) {
    if (i != V && Scale.GetNames(i) == N) return false;
  }
  return true;
}

// One stored option value: value names or value indices when the text is
// a list of values of the scale, "" and "*" as they are, anything else as
// {"text": ...}.
void WriteOptionValue(TJsonWriter& W, const TZolmDiscreteScale* Scale, std::string_view Raw) {
  if (Raw.empty() || Raw == "*") {
    W.String(Raw);
    return;
  }
  std::vector<int> Values;
  bool OnScale = Scale != nullptr;
  for (std::size_t Pos = 0; OnScale && Pos < Raw.size();) {
    char32_t C;
    const int N = DecodeUtf8At(Raw, Pos, C);
    const int V = N > 0 ? ValueOfChar(C) : -1;
    OnScale = V >= 0 && V < Scale->Count();
    Pos += static_cast<std::size_t>(std::max(N, 1));
    Values.push_back(V);
  }
  if (!OnScale) {
    W.Out += "{\"text\": ";
    W.String(Raw);
    W.Out += '}';
    return;
  }
  const bool ByName =
      std::all_of(Values.begin(), Values.end(), [&](int V) { return NameIdentifies(*Scale, V); });
  auto One = [&](int V) {
    if (ByName) {
      W.String(Scale->GetNames(V));
    } else {
      W.Int(V);
    }
  };
  if (Values.size() == 1) {
    One(Values[0]);
    return;
  }
  W.Out += '[';
  for (std::size_t i = 0; i < Values.size(); ++i) {
    if (i > 0) W.Out += ", ";
    One(Values[i]);
  }
  W.Out += ']';
}

void WriteSettings(TJsonWriter& W, const TZolmSettings& S, int Level) {
  W.Out += "{\n";
  bool First = true;
  for (const TSettingField& F : kSettingFields) {
    if (!First) W.Out += ",\n";
    First = false;
    W.Key(Level + 1, F.Key);
    switch (F.Kind) {
      case TSettingKind::kBool:
        W.Bool(S.*F.Bool);
        break;
      case TSettingKind::kInt:
        W.Int(F.Int == &TZolmSettings::FEvalColumns ? S.EvalColumns() : S.*F.Int);
        break;
      case TSettingKind::kText:
        W.String(S.*F.Text);
        break;
      case TSettingKind::kByteSet: {
        const TByteSet& Set = S.*F.Set;
        if (Set.all()) {
          W.String("all");
          break;
        }
        W.Out += '[';
        bool FirstMember = true;
        for (int v = 0; v < 256; ++v) {
          if (!Set.test(static_cast<std::size_t>(v))) continue;
          if (!FirstMember) W.Out += ", ";
          FirstMember = false;
          W.Int(v);
        }
        W.Out += ']';
        break;
      }
      case TSettingKind::kOptDataType:
        W.String(WordOf(kOptDataTypeWords, S.*F.DataType, odtOne));
        break;
      case TSettingKind::kFncFormatType:
        W.String(WordOf(kFncFormatTypeWords, S.*F.FormatType, fftCol));
        break;
    }
  }
  W.Out += '\n';
  W.Indent(Level);
  W.Out += '}';
}

void WriteFloats(TJsonWriter& W, const floatarray& A) {
  W.Out += '[';
  for (std::size_t i = 0; i < A.size(); ++i) {
    if (i > 0) W.Out += ", ";
    W.Number(A[i]);
  }
  W.Out += ']';
}

// An argument value of a rule: the input's value name when the input has a
// discrete scale holding it, else the index.
void WriteArgument(TJsonWriter& W, const TZolmAttribute* Input, int V) {
  const TZolmDiscreteScale* S = Input != nullptr ? Input->DiscreteScale() : nullptr;
  if (S != nullptr && V >= 0 && V < S->Count()) {
    W.String(S->GetNames(V));
  } else {
    W.Int(V);
  }
}

// The rule table of A's function, one rule per line at Level + 1. The rule
// lines, millions in a large model, are written directly rather than
// through the rule's member table.
void WriteRuleLines(TJsonWriter& W, const TZolmAttribute& A, int Level) {
  const TZolmFunction& F = *A.Funct();
  W.Out += '[';
  const std::vector<int>& Sizes = F.ArgSizes();
  const int Args = F.ArgCount();
  std::vector<int> Arg(static_cast<std::size_t>(Args), 0);  // canonical argument counter
  const TZolmDiscreteScale* Own = A.DiscreteScale();
  const auto& Rules = F.Rules();
  if (W.Checking) {
    // The reader takes a rule table of exactly the size the inputs' scales give.
    const long long Count = A.CanCreateFunction() ? A.FunctionSize() : 0;
    if (Count == 0 && !Rules.empty()) {
      W.Refuse(Format(msg::kJsonAttributeWhere, A.Name()), msg::kJsonNoRuleTable);
    } else if (static_cast<long long>(Rules.size()) != Count) {
      W.Refuse(Format(msg::kJsonAttributeWhere, A.Name()),
               Format(msg::kJsonRuleCount, static_cast<long long>(Rules.size()), Count));
    }
  }
  for (std::size_t r = 0; r < (W.Checking ? 0 : Rules.size()); ++r) {
    W.Spill();
    const TRuleValue& R = Rules[r];
    W.Out += r > 0 ? ",\n" : "\n";
    W.Indent(Level + 1);
    W.Out += "{\"when\": [";
    for (int a = 0; a < Args; ++a) {
      if (a > 0) W.Out += ", ";
      WriteArgument(W, a < A.InpCount() ? A.GetInputs(a) : nullptr,
                    Arg[static_cast<std::size_t>(a)]);
    }
    W.Out += ']';
    if (Own != nullptr && R.Low >= 0 && R.Low < Own->Count() && R.High >= 0 &&
        R.High < Own->Count()) {
      W.Out += ", \"then\": ";
      if (R.Low == R.High) {
        W.String(Own->GetNames(R.Low));
      } else {
        W.Out += '[';
        W.String(Own->GetNames(R.Low));
        W.Out += ", ";
        W.String(Own->GetNames(R.High));
        W.Out += ']';
      }
    }
    W.Out += ", \"low\": ";
    W.Int(R.Low);
    W.Out += ", \"high\": ";
    W.Int(R.High);
    W.Out += ", \"entered\": ";
    W.Bool(R.Entered);
    W.Out += '}';
    // Next combination: the last argument varies fastest.
    for (int a = Args - 1; a >= 0; --a) {
      auto& X = Arg[static_cast<std::size_t>(a)];
      if (++X < Sizes[static_cast<std::size_t>(a)]) break;
      X = 0;
    }
  }
  if (!Rules.empty()) {
    W.Out += '\n';
    W.Indent(Level);
  }
  W.Out += ']';
}

// ============================================================================
// Reading
// ============================================================================

[[noreturn]] void Fail(std::string_view Where, std::string_view What) {
  throw EZolmError(Format(msg::kJsonWhere, Where, What));
}

// J as a 64-bit integer; false when it is no integer or beyond that range.
bool AsInt64(const json& J, long long& V) {
  if (J.is_number_unsigned()) {
    const auto U = J.get<std::uint64_t>();
    if (U > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return false;
    V = static_cast<long long>(U);
    return true;
  }
  if (!J.is_number_integer()) return false;
  V = J.get<std::int64_t>();
  return true;
}

// A key no schema entry has; a likely misspelling is named.
[[noreturn]] void FailUnknownKey(const std::string& Where, const std::string& Key,
                                 const std::vector<std::string>& Known) {
  const std::string Near = ClosestName(Key, Known);
  Fail(Where, Near.empty() ? Format(msg::kJsonUnknownKey, Key)
                           : Format(msg::kJsonUnknownKeyDidYouMean, Key, Near));
}

// Checked access to the members of one JSON object, with the place it
// stands for in messages.
class TObjectReader {
 public:
  TObjectReader(const json& J, std::string Where, std::string_view What)
      : FJ(J), FWhere(std::move(Where)) {
    if (!J.is_object()) Fail(FWhere, Format(msg::kJsonNotAnObject, What));
  }

  const std::string& Where() const { return FWhere; }

  // Refuses keys outside Known (a misspelt key must not pass unnoticed).
  template <class TKeys>
  void OnlyKeys(const TKeys& Known) const {
    for (auto It = FJ.begin(); It != FJ.end(); ++It) {
      const auto Listed = [&](const auto& K) { return K.Key == It.key(); };
      if (std::none_of(std::begin(Known), std::end(Known), Listed)) {
        std::vector<std::string> Names;
        for (const auto& K : Known) Names.emplace_back(K.Key);
        FailUnknownKey(FWhere, It.key(), Names);
      }
    }
  }

  const json* Find(std::string_view Key) const {
    auto It = FJ.find(Key);
    return It == FJ.end() ? nullptr : &*It;
  }

  const json& Need(std::string_view Key) const {
    const json* J = Find(Key);
    if (J == nullptr) Fail(FWhere, Format(msg::kJsonMissingKey, Key));
    return *J;
  }

  std::string Text(std::string_view Key, const json& J) const {
    if (!J.is_string()) Fail(FWhere, Format(msg::kJsonWrongType, Key, "a string"));
    std::string S = J.get<std::string>();
    // Text files end at a character 0, so no model file could carry one.
    if (S.find('\0') != std::string::npos) Fail(FWhere, Format(msg::kJsonNulChar, Key));
    return S;
  }

  std::string Text(std::string_view Key, std::string Default = {}) const {
    const json* J = Find(Key);
    return J == nullptr ? Default : Text(Key, *J);
  }

  bool Bool(std::string_view Key, const json& J) const {
    if (!J.is_boolean()) Fail(FWhere, Format(msg::kJsonWrongType, Key, "true or false"));
    return J.get<bool>();
  }

  bool Bool(std::string_view Key, bool Default) const {
    const json* J = Find(Key);
    return J == nullptr ? Default : Bool(Key, *J);
  }

  long long Int(std::string_view Key, const json& J, long long Min, long long Max) const {
    long long V = 0;
    if (!AsInt64(J, V) || V < Min || V > Max)
      Fail(FWhere, Format(msg::kJsonIntRange, Key, Min, Max));
    return V;
  }

  int Int32(std::string_view Key, const json& J) const {
    return static_cast<int>(Int(Key, J, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max()));
  }

  const json& Array(std::string_view Key, const json& J) const {
    if (!J.is_array()) Fail(FWhere, Format(msg::kJsonWrongType, Key, "an array"));
    return J;
  }

  // One of the given words.
  template <class E, std::size_t N>
  E Word(std::string_view Key, const json& J, const TWord<E> (&Words)[N]) const {
    if (J.is_string()) {
      for (const TWord<E>& W : Words) {
        if (J.get_ref<const std::string&>() == W.Text) return W.Value;
      }
    }
    std::string List;
    for (const TWord<E>& W : Words) {
      if (!List.empty()) List += ", ";
      List += '"';
      List += W.Text;
      List += '"';
    }
    Fail(FWhere, Format(msg::kJsonWrongType, Key, "one of " + List));
  }

  double Real(std::string_view Key, const json& J) const {
    if (J.is_number()) return J.get<double>();
    if (J.is_string()) {
      const std::string& S = J.get_ref<const std::string&>();
      if (S == "NaN") return std::numeric_limits<double>::quiet_NaN();
      if (S == "Infinity") return std::numeric_limits<double>::infinity();
      if (S == "-Infinity") return -std::numeric_limits<double>::infinity();
    }
    Fail(FWhere, Format(msg::kJsonWrongType, Key, "an array of numbers"));
  }

  floatarray Reals(std::string_view Key, const json& J) const {
    floatarray A;
    for (const json& E : Array(Key, J)) A.push_back(Real(Key, E));
    return A;
  }

 private:
  const json& FJ;
  std::string FWhere;
};

void ReadSettings(const json& J, TZolmSettings& S) {
  TObjectReader R(J, std::string(msg::kJsonSettingsWhere), "\"settings\"");
  for (auto It = J.begin(); It != J.end(); ++It) {
    const TSettingField* F = nullptr;
    for (const TSettingField& Candidate : kSettingFields) {
      if (Candidate.Key == It.key()) F = &Candidate;
    }
    if (F == nullptr) {
      std::vector<std::string> Known;
      for (const TSettingField& Candidate : kSettingFields) Known.emplace_back(Candidate.Key);
      FailUnknownKey(R.Where(), It.key(), Known);
    }
    const json& V = *It;
    switch (F->Kind) {
      case TSettingKind::kBool:
        S.*F->Bool = R.Bool(F->Key, V);
        break;
      case TSettingKind::kInt:
        S.*F->Int = R.Int32(F->Key, V);
        break;
      case TSettingKind::kText:
        S.*F->Text = R.Text(F->Key, V);
        break;
      case TSettingKind::kByteSet: {
        TByteSet Set;
        if (V.is_string() && V.get_ref<const std::string&>() == "all") {
          Set.set();
        } else {
          if (!V.is_array()) {
            Fail(R.Where(), Format(msg::kJsonWrongType, F->Key, "\"all\" or an array"));
          }
          for (const json& E : V) Set.set(static_cast<std::size_t>(R.Int(F->Key, E, 0, 255)));
        }
        S.*F->Set = Set;
        break;
      }
      case TSettingKind::kOptDataType:
        S.*F->DataType = R.Word(F->Key, V, kOptDataTypeWords);
        break;
      case TSettingKind::kFncFormatType:
        S.*F->FormatType = R.Word(F->Key, V, kFncFormatTypeWords);
        break;
    }
  }
}

// The quoted form of an argument value (a string or an integer) in messages.
std::string Quoted(const json& J) {
  if (J.is_string()) return "\"" + J.get<std::string>() + "\"";
  return J.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Output value names in messages: "a" or ["a", "b"].
std::string QuotedNames(const std::vector<std::string>& Names) {
  if (Names.size() == 1) return "\"" + Names[0] + "\"";
  std::string S = "[";
  for (std::size_t i = 0; i < Names.size(); ++i) {
    if (i > 0) S += ", ";
    S += "\"" + Names[i] + "\"";
  }
  return S + "]";
}

std::string AttributeWhere(const TZolmAttribute& A) {
  return Format(msg::kJsonAttributeWhere, A.Name());
}

// ============================================================================
// The schema
// ============================================================================

// Every object of the form has one table of its members below, the keys in
// the order they are written; docs/json-format.md describes the same keys
// (a test holds the two together). The writer walks a table and writes the
// members an object has; the reader refuses a key outside the table (naming
// the nearest) and reads the members present in the table's order.
//
// Write and Read get the Level of the member's line. A member without Write
// is written by the object's own writer (an attribute's inputs, the tree
// being written without recursion); one without Read is read by the
// object's own reader before or after the others (an attribute's name,
// which every message names; a function's rules, which need the rest).
template <class TOut, class TIn>
struct TMember {
  std::string_view Key;
  bool Required = false;
  bool (*Has)(const TOut& X) = nullptr;  // nullptr: every object has it
  void (*Write)(TJsonWriter& W, const TOut& X, int Level) = nullptr;
  void (*Read)(const TObjectReader& R, const json& J, TIn& In) = nullptr;
};

// The members of X, one per line at Level, or Inline on one line. Inline
// members leave LastKey alone, so the checking pass names the member of
// the enclosing line.
template <class TOut, class TIn, std::size_t N>
void WriteMembers(TJsonWriter& W, const TMember<TOut, TIn> (&Members)[N], const TOut& X, int Level,
                  bool Inline) {
  bool First = true;
  for (const TMember<TOut, TIn>& M : Members) {
    if (M.Write == nullptr || (M.Has != nullptr && !M.Has(X))) continue;
    if (Inline) {
      if (!First) W.Out += ", ";
      W.String(M.Key);
      W.Out += ": ";
    } else {
      if (!First) W.Out += ",\n";
      W.Key(Level, M.Key);
    }
    First = false;
    M.Write(W, X, Level);
  }
}

// X as an object whose braces stand at Level.
template <class TOut, class TIn, std::size_t N>
void WriteObject(TJsonWriter& W, const TMember<TOut, TIn> (&Members)[N], const TOut& X, int Level,
                 bool Inline = false) {
  W.Out += Inline ? "{" : "{\n";
  WriteMembers(W, Members, X, Level + 1, Inline);
  if (!Inline) {
    W.Out += '\n';
    W.Indent(Level);
  }
  W.Out += '}';
}

// The members R's object has, in the table's order (the keys checked apart).
template <class TOut, class TIn, std::size_t N>
void ReadMembers(const TObjectReader& R, const TMember<TOut, TIn> (&Members)[N], TIn& In) {
  for (const TMember<TOut, TIn>& M : Members) {
    if (M.Read == nullptr) continue;
    const json* J = M.Required ? &R.Need(M.Key) : R.Find(M.Key);
    if (J != nullptr) M.Read(R, *J, In);
  }
}

template <class TOut, class TIn, std::size_t N>
void ReadObject(const TObjectReader& R, const TMember<TOut, TIn> (&Members)[N], TIn& In) {
  R.OnlyKeys(Members);
  ReadMembers(R, Members, In);
}

// What the objects' readers fill.
using TJsonAttributes = std::vector<std::pair<const json*, TZolmAttribute*>>;
struct TDocumentIn {
  std::string Name;
  std::string Description;
  std::vector<std::string> Options;
  TZolmSettings Settings;
  TZolmAttribute Top;  // the tree, built apart from the model
};
struct TAttributeIn {
  TZolmAttribute& A;
  TJsonAttributes& Inputs;     // lists of inputs still to read, with their parent
  TJsonAttributes& Functions;  // read once the whole tree is in place
};
struct TScaleIn {
  const TZolmAttribute& A;
  TZolmDiscreteScale& Scale;
  std::vector<int> Groups;  // of each value, as kGroupWords
};
struct TScaleValueIn {
  std::string Description;
  std::string Name;
  int Group = 0;
};
struct TFunctionIn {
  TZolmFunction& F;
  const json* Weights = nullptr;  // read after the others
};
// A scale value as the writer sees it.
struct TScaleValue {
  const TZolmDiscreteScale& Scale;
  int V;
};

void WriteJsonScale(TJsonWriter& W, const TZolmScale& Scale, int Level);
void WriteJsonFunction(TJsonWriter& W, const TZolmAttribute& A, int Level);
void WriteInputs(TJsonWriter& W, const TZolmAttribute& Parent, int Level);
void ReadScale(const json& J, TZolmAttribute& A);
std::string ReadOptionValue(const json& J, const TZolmAttribute& A, int Opt);
void ReadAttributes(const json& J, const TObjectReader& Doc, TZolmAttribute& Top);

// The tables, from the innermost objects out to the document.

constexpr TMember<TScaleValue, TScaleValueIn> kScaleValueMembers[] = {
    {"name", false, nullptr,
     [](TJsonWriter& W, const TScaleValue& X, int) { W.String(X.Scale.GetNames(X.V)); },
     [](const TObjectReader& R, const json& J, TScaleValueIn& In) { In.Name = R.Text("name", J); }},
    // Read before the others: a value wrong in both name and description has
    // always been reported by its description.
    {"description", false,
     [](const TScaleValue& X) { return !X.Scale.GetDescriptions(X.V).empty(); },
     [](TJsonWriter& W, const TScaleValue& X, int) { W.String(X.Scale.GetDescriptions(X.V)); }},
    // "both" when the two thresholds meet on the value.
    {"group", false, [](const TScaleValue& X) { return X.Scale.IsBad(X.V) || X.Scale.IsGood(X.V); },
     [](TJsonWriter& W, const TScaleValue& X, int) {
       W.String(
           WordOf(kGroupWords, (X.Scale.IsBad(X.V) ? 1 : 0) | (X.Scale.IsGood(X.V) ? 2 : 0), 0));
     },
     [](const TObjectReader& R, const json& J, TScaleValueIn& In) {
       In.Group = R.Word("group", J, kGroupWords);
     }},
};

constexpr TMember<TZolmScale, TScaleIn> kScaleMembers[] = {
    {"order", false, nullptr,
     [](TJsonWriter& W, const TZolmScale& S, int) {
       W.String(WordOf(kOrderWords, S.Order(), ordAscending));
     },
     [](const TObjectReader& R, const json& J, TScaleIn& In) {
       In.Scale.SetOrder(R.Word("order", J, kOrderWords));
     }},
    {"interval", false, nullptr,
     [](TJsonWriter& W, const TZolmScale& S, int) { W.Bool(S.IsInterval()); },
     [](const TObjectReader& R, const json& J, TScaleIn& In) {
       In.Scale.SetIsInterval(R.Bool("interval", J));
     }},
    {"values", false,
     [](const TZolmScale& S) { return dynamic_cast<const TZolmDiscreteScale*>(&S) != nullptr; },
     [](TJsonWriter& W, const TZolmScale& S, int Level) {
       const auto& D = dynamic_cast<const TZolmDiscreteScale&>(S);
       W.Out += '[';
       for (int v = 0; v < D.Count(); ++v) {
         W.Out += v > 0 ? ",\n" : "\n";
         W.Indent(Level + 1);
         WriteObject(W, kScaleValueMembers, TScaleValue{D, v}, Level + 1, true);
       }
       if (D.Count() > 0) {
         W.Out += '\n';
         W.Indent(Level);
       }
       W.Out += ']';
     },
     [](const TObjectReader& R, const json& J, TScaleIn& In) {
       int v = 0;
       for (const json& V : R.Array("values", J)) {
         TObjectReader VR(V, Format(msg::kJsonScaleValueWhere, In.A.Name(), v), "each scale value");
         VR.OnlyKeys(kScaleValueMembers);
         TScaleValueIn Value;
         Value.Description = VR.Text("description");
         ReadMembers(VR, kScaleValueMembers, Value);
         In.Scale.AddValue(Value.Name, Value.Description);
         In.Groups.push_back(Value.Group);
         ++v;
       }
     }},
};

constexpr TMember<TZolmFunction, TZolmFunction> kWeightsMembers[] = {
    {"required", false, nullptr,
     [](TJsonWriter& W, const TZolmFunction& F, int) { WriteFloats(W, F.RequiredWeights); },
     [](const TObjectReader& R, const json& J, TZolmFunction& F) {
       F.RequiredWeights = R.Reals("required", J);
     }},
    {"actual", false, nullptr,
     [](TJsonWriter& W, const TZolmFunction& F, int) { WriteFloats(W, F.ActualWeights); },
     [](const TObjectReader& R, const json& J, TZolmFunction& F) {
       F.ActualWeights = R.Reals("actual", J);
     }},
    {"normalized", false, nullptr,
     [](TJsonWriter& W, const TZolmFunction& F, int) { WriteFloats(W, F.NormActualWeights); },
     [](const TObjectReader& R, const json& J, TZolmFunction& F) {
       F.NormActualWeights = R.Reals("normalized", J);
     }},
};

// Written for A, which has the function.
constexpr TMember<TZolmAttribute, TFunctionIn> kFunctionMembers[] = {
    {"description", false,
     [](const TZolmAttribute& A) { return !A.Funct()->Description().empty(); },
     [](TJsonWriter& W, const TZolmAttribute& A, int) { W.String(A.Funct()->Description()); },
     [](const TObjectReader& R, const json& J, TFunctionIn& In) {
       In.F.SetDescription(R.Text("description", J));
     }},
    {"rules", true, nullptr, WriteRuleLines},
    {"weights", false, [](const TZolmAttribute& A) { return A.Funct()->UseWeights(); },
     [](TJsonWriter& W, const TZolmAttribute& A, int Level) {
       WriteObject(W, kWeightsMembers, *A.Funct(), Level, true);
     },
     [](const TObjectReader&, const json& J, TFunctionIn& In) { In.Weights = &J; }},
    {"consist", false, nullptr,
     [](TJsonWriter& W, const TZolmAttribute& A, int) { W.Bool(A.Funct()->UseConsist()); },
     [](const TObjectReader& R, const json& J, TFunctionIn& In) {
       In.F.SetUseConsist(R.Bool("consist", J));
     }},
    {"rounding", false, nullptr,
     [](TJsonWriter& W, const TZolmAttribute& A, int) { W.Int(A.Funct()->Rounding()); },
     [](const TObjectReader& R, const json& J, TFunctionIn& In) {
       In.F.SetRounding(R.Int32("rounding", J));
     }},
};

// A rule gives its output by "then" or by "low" (and "high"), or both.
constexpr TJsonKey kRuleKeys[] = {{"when"}, {"then"}, {"low"}, {"high"}, {"entered"}};
// An option value stored as a text that is no list of values of the scale.
constexpr TJsonKey kOptionTextKeys[] = {{"text", true}};

constexpr TMember<TZolmAttribute, TAttributeIn> kAttributeMembers[] = {
    {"name", false, nullptr,
     [](TJsonWriter& W, const TZolmAttribute& A, int) { W.String(A.Name()); }},
    {"description", false, [](const TZolmAttribute& A) { return !A.Description().empty(); },
     [](TJsonWriter& W, const TZolmAttribute& A, int) { W.String(A.Description()); },
     [](const TObjectReader& R, const json& J, TAttributeIn& In) {
       In.A.SetDescription(R.Text("description", J));
     }},
    // Informative: links follow from names and the linking setting.
    {"link", false, [](const TZolmAttribute& A) { return A.Link() != nullptr; },
     [](TJsonWriter& W, const TZolmAttribute& A, int) { W.String(A.Link()->ParentPath()); },
     [](const TObjectReader& R, const json& J, TAttributeIn&) { R.Text("link", J); }},
    {"scale", false, [](const TZolmAttribute& A) { return A.Scale() != nullptr; },
     [](TJsonWriter& W, const TZolmAttribute& A, int Level) {
       WriteJsonScale(W, *A.Scale(), Level);
     },
     [](const TObjectReader&, const json& J, TAttributeIn& In) { ReadScale(J, In.A); }},
    {"function", false, [](const TZolmAttribute& A) { return A.Funct() != nullptr; },
     [](TJsonWriter& W, const TZolmAttribute& A, int Level) { WriteJsonFunction(W, A, Level); },
     [](const TObjectReader&, const json& J, TAttributeIn& In) {
       In.Functions.emplace_back(&J, &In.A);
     }},
    {"values", false, [](const TZolmAttribute& A) { return A.OptionValues().size() > 0; },
     [](TJsonWriter& W, const TZolmAttribute& A, int) {
       const TOptionValues& Opts = A.OptionValues();
       W.Out += '[';
       for (std::size_t i = 0; i < Opts.size(); ++i) {
         if (i > 0) W.Out += ", ";
         WriteOptionValue(W, A.DiscreteScale(), Opts.Get(i));
       }
       W.Out += ']';
     },
     [](const TObjectReader& R, const json& J, TAttributeIn& In) {
       int Opt = 0;
       for (const json& V : R.Array("values", J)) {
         In.A.OptionValues().Append(ReadOptionValue(V, In.A, Opt++));
       }
     }},
    {"inputs", false, nullptr, nullptr,
     [](const TObjectReader& R, const json& J, TAttributeIn& In) {
       In.Inputs.emplace_back(&R.Array("inputs", J), &In.A);
     }},
};

constexpr TMember<TZolmModel, TDocumentIn> kDocumentMembers[] = {
    {"format", false, nullptr,
     [](TJsonWriter& W, const TZolmModel&, int) { W.String(kFormatName); },
     [](const TObjectReader& R, const json& J, TDocumentIn&) {
       if (!J.is_string() || J.get_ref<const std::string&>() != kFormatName) {
         Fail(R.Where(), Format(msg::kJsonFormatName, kFormatName));
       }
     }},
    {"version", false, nullptr,
     [](TJsonWriter& W, const TZolmModel&, int) { W.Int(kFormatVersion); },
     [](const TObjectReader& R, const json& J, TDocumentIn&) {
       const long long Version = R.Int("version", J, 1, std::numeric_limits<int>::max());
       if (Version > kFormatVersion) {
         Fail(R.Where(), Format(msg::kJsonVersion, Version, kFormatVersion));
       }
     }},
    {"name", false, nullptr, [](TJsonWriter& W, const TZolmModel& M, int) { W.String(M.Name()); },
     [](const TObjectReader& R, const json& J, TDocumentIn& In) { In.Name = R.Text("name", J); }},
    {"description", false, [](const TZolmModel& M) { return !M.Description().empty(); },
     [](TJsonWriter& W, const TZolmModel& M, int) { W.String(M.Description()); },
     [](const TObjectReader& R, const json& J, TDocumentIn& In) {
       In.Description = R.Text("description", J);
     }},
    {"options", false, nullptr,
     [](TJsonWriter& W, const TZolmModel& M, int) {
       W.Out += '[';
       for (int i = 0; i < M.Options().Count(); ++i) {
         if (i > 0) W.Out += ", ";
         W.String(M.Options().Strings(i));
       }
       W.Out += ']';
     },
     [](const TObjectReader& R, const json& J, TDocumentIn& In) {
       for (const json& N : R.Array("options", J)) In.Options.push_back(R.Text("options", N));
     }},
    {"settings", false, nullptr,
     [](TJsonWriter& W, const TZolmModel& M, int Level) { WriteSettings(W, M.Settings(), Level); },
     [](const TObjectReader&, const json& J, TDocumentIn& In) { ReadSettings(J, In.Settings); }},
    {"attributes", false, nullptr,
     [](TJsonWriter& W, const TZolmModel& M, int Level) { WriteInputs(W, *M.Root(), Level); },
     [](const TObjectReader& R, const json& J, TDocumentIn& In) { ReadAttributes(J, R, In.Top); }},
};

// Lists of a table's keys for JsonSchema.
template <class T, std::size_t N>
TJsonObject ObjectKeys(std::string_view Name, const T (&Members)[N]) {
  TJsonObject O{Name, {}};
  for (const T& M : Members) {
    if constexpr (requires { M.Required; }) {
      O.Keys.push_back({M.Key, M.Required});
    } else {
      O.Keys.push_back({M.Key, false});
    }
  }
  return O;
}

// ============================================================================
// The objects
// ============================================================================

void WriteJsonScale(TJsonWriter& W, const TZolmScale& Scale, int Level) {
  WriteObject(W, kScaleMembers, Scale, Level);
}

void WriteJsonFunction(TJsonWriter& W, const TZolmAttribute& A, int Level) {
  WriteObject(W, kFunctionMembers, A, Level);
}

// Everything of one attribute up to its inputs (which the caller writes).
void WriteAttributeHead(TJsonWriter& W, const TZolmAttribute& A, int Level) {
  W.Indent(Level);
  W.Out += "{\n";
  WriteMembers(W, kAttributeMembers, A, Level + 1, false);
}

// The attribute list of Parent's inputs as a JSON array, the whole tree
// below, without recursion.
void WriteInputs(TJsonWriter& W, const TZolmAttribute& Parent, int Level) {
  struct TFrame {
    const TZolmAttribute* Att;
    int Level;  // level of the attribute's object
    int Next;   // next input to write
  };
  W.Out += '[';
  if (Parent.InpCount() == 0) {
    W.Out += ']';
    return;
  }
  W.Out += '\n';
  std::vector<TFrame> Stack;
  // A virtual frame for Parent, whose own object is not written here.
  Stack.push_back({&Parent, Level - 1, 0});
  while (!Stack.empty()) {
    TFrame& Top = Stack.back();
    if (Top.Next < Top.Att->InpCount()) {
      const TZolmAttribute* In = Top.Att->GetInputs(Top.Next);
      if (Top.Next > 0) W.Out += ",\n";
      ++Top.Next;
      const int L = Top.Level + 2;
      W.Spill();
      WriteAttributeHead(W, *In, L);
      if (In->InpCount() > 0) {
        W.Out += ",\n";
        W.Key(L + 1, "inputs");
        W.Out += "[\n";
        Stack.push_back({In, L, 0});
      } else {
        W.Out += '\n';
        W.Indent(L);
        W.Out += '}';
      }
      continue;
    }
    // All inputs written: close the list and, but for Parent, the object.
    const int L = Top.Level;
    Stack.pop_back();
    W.Out += '\n';
    if (Stack.empty()) {
      W.Indent(Level);
      W.Out += ']';
    } else {
      W.Indent(L + 1);
      W.Out += "]\n";
      W.Indent(L);
      W.Out += '}';
    }
  }
}

// The whole document.
void WriteJsonText(TJsonWriter& W, TZolmModel& AModel) {
  WriteObject(W, kDocumentMembers, AModel, 0);
  W.Out += '\n';
  W.Spill(true);
}

void ReadScale(const json& J, TZolmAttribute& A) {
  TObjectReader R(J, AttributeWhere(A), "\"scale\"");
  auto Scale = std::make_unique<TZolmDiscreteScale>();
  TScaleIn In{A, *Scale, {}};
  ReadObject(R, kScaleMembers, In);
  const std::vector<int>& Groups = In.Groups;
  // As the model file does: no value bad or good, then the marked ones in
  // increasing order, which leaves each threshold at the inner end of its
  // group (a value of both groups is where the two meet).
  Scale->ResetThresholds();
  for (int v = 0; v < static_cast<int>(Groups.size()); ++v) {
    const int G = Groups[static_cast<std::size_t>(v)];
    if ((G & 1) != 0 && !Scale->IsBad(v)) Scale->SetBad(v);
    if ((G & 2) != 0 && !Scale->IsGood(v)) Scale->SetGood(v);
  }
  A.SetScale(std::move(Scale));
}

// The value index named or numbered by J on Scale.
int ReadScaleValue(const std::string& Where, std::string_view Key, const json& J,
                   const TZolmDiscreteScale* Scale) {
  if (Scale == nullptr) Fail(Where, msg::kJsonNoScale);
  if (J.is_string()) {
    const std::string& N = J.get_ref<const std::string&>();
    for (int i = 0; i < Scale->Count(); ++i) {
      if (Scale->GetNames(i) == N) return i;
    }
    Fail(Where, Format(msg::kJsonUnknownValue, N));
  }
  long long V;
  if (!AsInt64(J, V)) Fail(Where, Format(msg::kJsonWrongType, Key, "a value name or index"));
  if (V < 0 || V >= Scale->Count()) Fail(Where, Format(msg::kJsonValueIndex, V, Scale->Count()));
  return static_cast<int>(V);
}

std::string ReadOptionValue(const json& J, const TZolmAttribute& A, int Opt) {
  const std::string Where = Format(msg::kJsonOptionWhere, A.Name(), Opt);
  const TZolmDiscreteScale* Scale = A.DiscreteScale();
  if (J.is_object()) {
    TObjectReader O(J, Where, "an option value");
    O.OnlyKeys(kOptionTextKeys);
    return O.Text("text", O.Need("text"));
  }
  if (J.is_string() &&
      (J.get_ref<const std::string&>().empty() || J.get_ref<const std::string&>() == "*")) {
    return J.get<std::string>();
  }
  std::string Raw;
  auto Add = [&](const json& E) {
    AppendUtf8(Raw, kValueBase + static_cast<char32_t>(ReadScaleValue(Where, "value", E, Scale)));
  };
  if (J.is_array()) {
    for (const json& E : J) Add(E);
  } else {
    Add(J);
  }
  return Raw;
}

// The function of A from J; A's inputs and scales are complete.
void ReadFunction(const json& J, TZolmAttribute& A) {
  const std::string Where = AttributeWhere(A);
  TObjectReader R(J, Where, "\"function\"");
  R.OnlyKeys(kFunctionMembers);
  // The size is checked before the table is built, so a short document
  // cannot make the reader build a huge table.
  const json& Rules = R.Array("rules", R.Need("rules"));
  const long long Count = A.CanCreateFunction() ? A.FunctionSize() : 0;
  if (Count == 0 && !Rules.empty()) Fail(Where, msg::kJsonNoRuleTable);
  if (static_cast<long long>(Rules.size()) != Count) {
    Fail(Where, Format(msg::kJsonRuleCount, static_cast<long long>(Rules.size()), Count));
  }
  auto F = std::make_unique<TZolmFunction>();
  F->SetAttribute(&A);  // refuses a table too large to hold
  TFunctionIn In{*F};
  ReadMembers(R, kFunctionMembers, In);
  if (In.Weights != nullptr) {
    TObjectReader W(*In.Weights, Where, "\"weights\"");
    W.OnlyKeys(kWeightsMembers);
    F->SetUseWeights(true);
    ReadMembers(W, kWeightsMembers, *F);
  }

  const int Args = F->ArgCount();
  const std::vector<int>& Sizes = F->ArgSizes();
  std::vector<int> Arg(static_cast<std::size_t>(Args), 0);
  const TZolmDiscreteScale* Own = A.DiscreteScale();
  for (long long r = 0; r < Count; ++r) {
    const json& RJ = Rules[static_cast<std::size_t>(r)];
    TObjectReader RR(RJ, Format(msg::kJsonRuleWhere, A.Name(), r), "each rule");
    RR.OnlyKeys(kRuleKeys);
    if (const json* When = RR.Find("when")) {
      RR.Array("when", *When);
      if (static_cast<int>(When->size()) != Args) {
        Fail(RR.Where(), Format(msg::kJsonWhenCount, static_cast<long long>(When->size()), Args));
      }
      for (int a = 0; a < Args; ++a) {
        const json& G = (*When)[static_cast<std::size_t>(a)];
        const int Expected = Arg[static_cast<std::size_t>(a)];
        const TZolmAttribute* In = A.GetInputs(a);
        const TZolmDiscreteScale* S = In->DiscreteScale();
        const bool HasName = S != nullptr && Expected < S->Count();
        bool Ok;
        if (G.is_string()) {
          Ok = HasName && S->GetNames(Expected) == G.get_ref<const std::string&>();
        } else if (G.is_number_integer()) {
          Ok = G == json(Expected);
        } else {
          Fail(RR.Where(),
               Format(msg::kJsonWrongType, "when", "an array of value names or indices"));
        }
        if (!Ok) {
          const std::string Exp =
              HasName ? "\"" + S->GetNames(Expected) + "\"" : std::to_string(Expected);
          Fail(RR.Where(), Format(msg::kJsonWhenMismatch, Quoted(G), In->Name(), Exp));
        }
      }
    }
    TRuleValue V;
    const json* Low = RR.Find("low");
    const json* High = RR.Find("high");
    const json* Then = RR.Find("then");
    if (Low != nullptr) {
      V.Low = RR.Int32("low", *Low);
      V.High = High != nullptr ? RR.Int32("high", *High) : V.Low;
    } else if (Then != nullptr) {
      if (High != nullptr) Fail(RR.Where(), Format(msg::kJsonMissingKey, "low"));
      if (Then->is_array()) {
        if (Then->size() != 2) {
          Fail(RR.Where(), Format(msg::kJsonWrongType, "then", "a value name or two in an array"));
        }
        V.Low = ReadScaleValue(RR.Where(), "then", (*Then)[0], Own);
        V.High = ReadScaleValue(RR.Where(), "then", (*Then)[1], Own);
      } else {
        V.Low = V.High = ReadScaleValue(RR.Where(), "then", *Then, Own);
      }
    } else {
      Fail(RR.Where(), msg::kJsonNoOutput);
    }
    if (Then != nullptr && Low != nullptr) {
      // Both forms given: they must tell the same. (The shape is checked
      // first: nothing here walks a nested value of any depth.)
      std::vector<std::string> Given;
      if (Then->is_string()) {
        Given.push_back(Then->get<std::string>());
      } else if (Then->is_array() && Then->size() == 2 && (*Then)[0].is_string() &&
                 (*Then)[1].is_string()) {
        Given = {(*Then)[0].get<std::string>(), (*Then)[1].get<std::string>()};
      } else {
        Fail(RR.Where(), Format(msg::kJsonWrongType, "then", "a value name or two in an array"));
      }
      const bool InScale = Own != nullptr && V.Low >= 0 && V.Low < Own->Count() && V.High >= 0 &&
                           V.High < Own->Count();
      std::vector<std::string> Expect;
      if (InScale) {
        Expect.push_back(Own->GetNames(V.Low));
        if (V.High != V.Low) Expect.push_back(Own->GetNames(V.High));
      }
      if (!InScale || Given != Expect) {
        Fail(RR.Where(), Format(msg::kJsonThenMismatch, QuotedNames(Given),
                                InScale ? QuotedNames(Expect)
                                        : std::to_string(V.Low) + ".." + std::to_string(V.High)));
      }
    }
    V.Entered = RR.Bool("entered", true);
    F->SetRule(static_cast<int>(r), V);
    for (int a = Args - 1; a >= 0; --a) {
      auto& X = Arg[static_cast<std::size_t>(a)];
      if (++X < Sizes[static_cast<std::size_t>(a)]) break;
      X = 0;
    }
  }
  A.SetFunct(std::move(F));
}

// Builds the attribute tree of the "attributes" array J below Top, without
// recursion. Functions are read after the whole tree, when every input and
// scale they depend on is in place.
void ReadAttributes(const json& J, const TObjectReader& Doc, TZolmAttribute& Top) {
  TJsonAttributes Stack;  // list of inputs, their parent
  TJsonAttributes Functions;
  Stack.emplace_back(&Doc.Array("attributes", J), &Top);
  while (!Stack.empty()) {
    auto [List, Parent] = Stack.back();
    Stack.pop_back();
    const std::string ParentWhere =
        Parent == &Top ? std::string(msg::kJsonModelWhere) : AttributeWhere(*Parent);
    for (const json& AJ : *List) {
      if (!AJ.is_object()) {
        Fail(ParentWhere,
             Format(msg::kJsonNotAnObject, Parent == &Top ? "each attribute" : "each input"));
      }
      // The name comes first so every message can name the attribute.
      const std::string Name = TObjectReader(AJ, ParentWhere, "").Text("name");
      auto Owned = std::make_unique<TZolmAttribute>(Name);
      TZolmAttribute* A = Owned.get();
      Parent->AddAttribute(Owned.release());
      TObjectReader R(AJ, AttributeWhere(*A), "");
      TAttributeIn In{*A, Stack, Functions};
      ReadObject(R, kAttributeMembers, In);
    }
  }
  for (auto [Fn, A] : Functions) ReadFunction(*Fn, *A);
}

// Line and column (from 1, in bytes) of the start of the N-th object key (from 1) of a JSON
// text the parser has read without error.
std::pair<std::size_t, std::size_t> KeyPosition(std::string_view Text, std::size_t N) {
  std::size_t Line = 1;
  std::size_t LineStart = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\n') {
      ++Line;
      LineStart = i + 1;
      continue;
    }
    if (Text[i] != '"') continue;
    const std::size_t Start = i;
    for (++i; i < Text.size() && Text[i] != '"'; ++i) {
      if (Text[i] == '\\') ++i;  // strings hold no raw line break
    }
    std::size_t Next = i + 1;
    while (Next < Text.size() &&
           (Text[Next] == ' ' || Text[Next] == '\t' || Text[Next] == '\r' || Text[Next] == '\n')) {
      ++Next;
    }
    if (Next < Text.size() && Text[Next] == ':' && --N == 0) {
      return {Line, Start - LineStart + 1};
    }
  }
  return {Line, 1};
}

}  // namespace

std::vector<TJsonObject> JsonSchema() {
  return {ObjectKeys("document", kDocumentMembers),      ObjectKeys("settings", kSettingFields),
          ObjectKeys("attribute", kAttributeMembers),    ObjectKeys("scale", kScaleMembers),
          ObjectKeys("scale value", kScaleValueMembers), ObjectKeys("function", kFunctionMembers),
          ObjectKeys("weights", kWeightsMembers),        ObjectKeys("rule", kRuleKeys),
          ObjectKeys("option text", kOptionTextKeys)};
}

TJsonCheck CheckModelForJson(TZolmModel& AModel) {
  TJsonWriter W;
  W.Checking = true;
  WriteJsonText(W, AModel);
  return {W.Refusal, W.Replaced};
}

void WriteModelJson(TZolmModel& AModel, const TJsonSink& Sink) {
  TJsonWriter W;
  W.Sink = &Sink;
  WriteJsonText(W, AModel);
}

std::string SaveModelToJson(TZolmModel& AModel) {
  TJsonWriter W;
  WriteJsonText(W, AModel);
  return std::move(W.Out);
}

void LoadModelFromJson(TZolmModel& AModel, std::string_view Text,
                       std::vector<std::string>* Warnings) {
  // The parser keeps the last of repeated keys; the keys of the objects open at each moment
  // are kept to catch one (objects of this schema have a handful of keys each).
  std::vector<std::string> OpenKeys;
  std::vector<std::size_t> ObjectStarts;
  std::size_t KeysRead = 0;
  std::size_t RepeatedAt = 0;  // the number of the first repeated key, from 1; 0: none
  std::string Repeated;
  const json::parser_callback_t Watch = [&](int, json::parse_event_t Event, json& Parsed) {
    switch (Event) {
      case json::parse_event_t::object_start:
        ObjectStarts.push_back(OpenKeys.size());
        break;
      case json::parse_event_t::object_end:
        OpenKeys.resize(ObjectStarts.back());
        ObjectStarts.pop_back();
        break;
      case json::parse_event_t::key: {
        ++KeysRead;
        const std::string& Key = Parsed.get_ref<const std::string&>();
        const auto First = OpenKeys.begin() + static_cast<std::ptrdiff_t>(ObjectStarts.back());
        if (RepeatedAt == 0 && std::find(First, OpenKeys.end(), Key) != OpenKeys.end()) {
          RepeatedAt = KeysRead;
          Repeated = Key;
        }
        OpenKeys.push_back(Key);
        break;
      }
      default:
        break;
    }
    return true;
  };
  json Doc;
  try {
    Doc = json::parse(Text.begin(), Text.end(), Watch);
  } catch (const json::exception& E) {
    // "[json.exception.parse_error.101] parse error at line 1, ..." without
    // the library's tag.
    std::string_view What = E.what();
    if (auto P = What.find("] "); P != std::string_view::npos) What.remove_prefix(P + 2);
    // The bytes last read are quoted as they are: not when they are no UTF-8 themselves.
    if (!IsValidUtf8(What)) What = What.substr(0, What.find("; last read"));
    throw EZolmError(Format(msg::kJsonSyntax, What));
  }
  if (RepeatedAt != 0) {
    const auto [Line, Column] = KeyPosition(Text, RepeatedAt);
    throw EZolmError(
        Format(msg::kJsonSyntax, Format(msg::kJsonRepeatedKey, Line, Column, Repeated)));
  }
  const std::string Where(msg::kJsonModelWhere);
  if (!Doc.is_object()) Fail(Where, msg::kJsonNotObject);
  TObjectReader R(Doc, Where, "the document");
  // The tree is built apart and moved into the model only when all of the
  // document has been read, so a refused document leaves the model as it was.
  TDocumentIn In;
  In.Settings = AModel.Settings();
  ReadObject(R, kDocumentMembers, In);

  AModel.Clear();
  while (In.Top.InpCount() > 0) AModel.Root()->AddAttribute(In.Top.RemoveChild(0));
  AModel.SetName(In.Name);
  AModel.SetDescription(In.Description);
  for (const std::string& O : In.Options) AModel.Options().Add(O);
  AModel.Settings() = In.Settings;
  DropStrayOptionValues(AModel, Warnings);
  AModel.Modify();
  AModel.SetModified(false);
}

}  // namespace zolm
