#include "modelfiles/kel.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/format.h"
#include "foundation/lists.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/object.h"
#include "model/scale.h"
#include "model/value_text.h"

namespace zolm {

namespace {

// A section name is accepted when a backslash followed by it occurs here, so a leading part of
// a listed name (or an empty name) is accepted too.
constexpr std::string_view kSectionNames = "\\QEN\\DKB\\ATT\\DOM\\GRP\\FNC\\OPT\\VAL\\RPT";
// Sections whose line rest is one text parameter.
constexpr std::string_view kTextSections = "\\DKB\\ATT\\GRP\\OPT";

constexpr int kMaxValueIndex = 255;

bool NameListed(std::string_view List, std::string_view Name) {
  std::string Key;
  Key.reserve(Name.size() + 1);
  Key += '\\';
  Key += Name;
  return List.find(Key) != std::string_view::npos;
}

// Byte offset of code point N (0-based) of S; S.size() when S is shorter.
std::size_t CodePointOffset(std::string_view S, int N) {
  std::size_t Pos = 0;
  for (int i = 0; i < N && Pos < S.size(); ++i) NextCodePoint(S, Pos);
  return Pos;
}

// First code point of S and the rest after it; 0 and "" for an empty S.
char32_t SplitFirst(std::string_view S, std::string_view* Rest) {
  if (S.empty()) {
    if (Rest != nullptr) *Rest = S;
    return 0;
  }
  std::size_t Pos = 0;
  const char32_t C = NextCodePoint(S, Pos);
  if (Rest != nullptr) *Rest = S.substr(Pos);
  return C;
}

[[noreturn]] void ThrowIndexError(long long Idx) {
  throw EListError(Format(msg::kListIndexOutOfBounds, Idx));
}

// Number - 1 as a 32-bit value (numbers in the file count values from 1).
int MinusOne(int Number) {
  if (Number == INT_MIN) ThrowRangeError();
  return Number - 1;
}

// A text as one line: every line break (CR LF, CR or LF) becomes one space, so that a
// multi-line text cannot break the line structure of the file.
std::string OneLine(std::string_view S) {
  if (S.find_first_of("\r\n") == std::string_view::npos) return std::string(S);
  std::string Out;
  Out.reserve(S.size());
  for (std::size_t i = 0; i < S.size(); ++i) {
    if (S[i] == '\r') {
      if (i + 1 < S.size() && S[i + 1] == '\n') ++i;
      Out += ' ';
    } else if (S[i] == '\n') {
      Out += ' ';
    } else {
      Out += S[i];
    }
  }
  return Out;
}

// Walks the rules of a table in the order where the first input varies fastest (the order of
// the file) and gives the index of each in canonical order (the last input fastest). Rules are
// read and written in place through it, so a large table is never copied into the other order.
class TFirstFastestWalk {
 public:
  explicit TFirstFastestWalk(const std::vector<int>& Sizes)
      : FSizes(Sizes), FStride(Sizes.size(), 1), FArg(Sizes.size(), 0) {
    std::size_t Total = 1;
    for (std::size_t b = Sizes.size(); b-- > 0;) {
      FStride[b] = Total;
      Total *= static_cast<std::size_t>(Sizes[b]);
    }
  }

  std::size_t Index() const { return FCanon; }

  void Next() {
    for (std::size_t b = 0; b < FSizes.size(); ++b) {
      FCanon += FStride[b];
      if (++FArg[b] < FSizes[b]) return;
      FCanon -= FStride[b] * static_cast<std::size_t>(FSizes[b]);
      FArg[b] = 0;
    }
  }

 private:
  std::vector<int> FSizes;
  std::vector<std::size_t> FStride;  // canonical distance between neighbouring values
  std::vector<int> FArg;             // the current argument values
  std::size_t FCanon = 0;
};

}  // namespace

// ---------------------------------------------------------------------------
// TKelParser

bool TKelParser::NextSection() {
  FParam.clear();
  if (EOL()) {
    FSection = "EOF";
    return false;
  }
  const int SectionLine = FLine;
  const std::string_view Line = FList[static_cast<std::size_t>(FLine++)];
  const std::size_t Cut = CodePointOffset(Line, 5);
  const std::string_view Name = TrimView(Line.substr(0, Cut));
  if (!NameListed(kSectionNames, Name)) {
    throw EKelError(Format(msg::kKelErrorPrefix, SectionLine) +
                    Format(msg::kKelUnrecognizedSection, Name));
  }
  FSection.assign(Name);
  const std::string_view Rest = Line.substr(Cut);
  if (NameListed(kTextSections, Name)) {
    FParam.push_back({Rest, true});
  } else {
    AddWords(Rest);
  }

  const bool DescLines = FSection == "DKB" || FSection == "ATT" || FSection == "GRP";
  const bool ValueLines = FSection == "DOM";
  while (!EOL()) {
    const std::string_view Next = FList[static_cast<std::size_t>(FLine)];
    if (!Next.empty() && Next.front() == ' ') break;
    ++FLine;
    if (Next.empty()) continue;
    const char First = Next.front();
    const bool TextLine =
        (DescLines && First == 'D') ||
        (ValueLines && (First == 'B' || First == 'D' || First == 'G' || First == 'N'));
    if (TextLine) {
      FParam.push_back({Next, false});
    } else {
      AddWords(Next);
    }
  }
  return true;
}

void TKelParser::AddWords(std::string_view S) {
  while (!TrimView(S).empty()) FParam.push_back({NextWord(S), false});
}

std::string_view TKelParser::TextOf(int Idx) const {
  if (Idx < 0 || Idx >= Count()) ThrowIndexError(Idx);
  const TParam& P = FParam[static_cast<std::size_t>(Idx)];
  if (P.SpaceID) return P.Text;
  std::string_view Rest;
  SplitFirst(P.Text, &Rest);
  return Rest;
}

std::string TKelParser::GetParam(int Idx) const {
  if (Idx < 0 || Idx >= Count()) ThrowIndexError(Idx);
  const TParam& P = FParam[static_cast<std::size_t>(Idx)];
  return P.SpaceID ? " " + std::string(P.Text) : std::string(P.Text);
}

char32_t TKelParser::GetID(int Idx) const {
  if (Idx < 0 || Idx >= Count()) return 0;
  const TParam& P = FParam[static_cast<std::size_t>(Idx)];
  return P.SpaceID ? U' ' : SplitFirst(P.Text, nullptr);
}

int TKelParser::GetAsInteger(int Idx) const { return StrToInt(TextOf(Idx)); }

double TKelParser::GetAsFloat(int Idx) const { return TextToFloat(TextOf(Idx)); }

// ---------------------------------------------------------------------------
// Reading

namespace {

// One reading of a KEL document into a model. The attribute table maps the numbers of the
// file to the attributes read (not owned: the tree owns them). It is kept sparse, so a large
// number costs nothing; numbers from 0 up to the largest one read count as inside the table
// (0 always is, since the file's own option lines name attribute 0).
class TKelReader {
 public:
  TKelReader(TZolmModel& AModel, const TextLines& AList, std::string& AWarn, const std::string& AFN)
      : M(AModel), P(AList), Warn(AWarn), FN(AFN) {}

  void Read() {
    Warn.clear();
    ReadHeader();
    ReadAttributes();
    ReadFunctions();
    ReadOptions();
    // Values are read per option, so none lies past the count; kept for the rule every
    // reader follows.
    M.DropStrayOptionValues();
    M.SetLoadedFromKEL(true);
  }

 private:
  void Warning(std::string_view Text) {
    Warn += Text;
    Warn += '\r';
  }

  TZolmAttribute* Entry(long long K) const {
    if (K < 0 || K >= FTableSize) ThrowIndexError(K);
    const auto It = FTable.find(static_cast<int>(K));
    return It != FTable.end() ? It->second : nullptr;
  }

  void SetEntry(int K, TZolmAttribute* A) {
    if (K < 0) ThrowIndexError(K);
    FTable[K] = A;
    FTableSize = std::max(FTableSize, static_cast<long long>(K) + 1);
  }

  void ReadHeader() {
    P.NextSection();
    if (P.Section() != "QEN" && P.GetID(0) != U'I') Unsupported();
    P.NextSection();
    if (P.Section() != "DKB" && P.GetID(0) != U' ') Unsupported();
    if (P.Count() > 0) M.SetName(P.GetAsString(0));
    if (P.GetID(1) == U'D') M.SetDescription(P.GetAsString(1));
    for (int i = 1; i < P.Count(); ++i) {
      if (P.GetID(i) != U'M') continue;
      std::string_view Rest;
      if (SplitFirst(P.GetAsView(i), &Rest) == U'C') FDefaultMark = SplitFirst(Rest, nullptr);
    }
    P.NextSection();
  }

  [[noreturn]] void Unsupported() const {
    throw EZolmError(Format(msg::kUnsupportedFileFormat, FN));
  }

  // Each attribute goes below the nearest attribute on the path back from the previous one
  // whose level is below its own; the root (level 0) takes every attribute whose level is
  // not above it. Levels are tracked while walking, so deep trees cost no repeated walks.
  void ReadAttributes() {
    TZolmAttribute* Prev = M.Root();
    int PrevLevel = 0;
    while (P.Section() == "ATT") {
      auto A = std::make_unique<TZolmAttribute>();
      int K = 0;
      int Level = PrevLevel;
      for (int i = 0; i < P.Count(); ++i) {
        switch (P.GetID(i)) {
          case U' ':
            A->SetName(P.GetAsString(i));
            break;
          case U'D':
            A->SetDescription(P.GetAsString(i));
            break;
          case U'I':
            K = P.GetAsInteger(i);
            break;
          case U'L':
            Level = P.GetAsInteger(i);
            break;
          case U'C':
            if (!FChainWarned) Warning(msg::kKelChainAttributes);
            FChainWarned = true;
            break;
          default:
            break;
        }
      }
      TZolmAttribute* Parent = Prev;
      int ParentLevel = PrevLevel;
      while (Parent != M.Root() && ParentLevel >= Level) {
        Parent = Parent->Parent();
        --ParentLevel;
      }
      TZolmAttribute* Att = A.get();
      Parent->AddAttribute(A.release());
      SetEntry(K, Att);

      P.NextSection();
      if (P.Section() == "DOM") {
        ReadScale(*Att);
        P.NextSection();
      }
      Prev = Att;
      PrevLevel = ParentLevel + 1;
    }
  }

  // The bad and good marks become the two thresholds. On an ascending (or unordered) scale
  // the bad region ends at the last value marked bad and the good region starts at the first
  // value marked good; on a descending scale the regions lie the other way round, so the bad
  // region starts at the first value marked bad and the good region ends at the last value
  // marked good. A scale without marks gets thresholds outside its values.
  void ReadScale(TZolmAttribute& Att) {
    auto Owned = std::make_unique<TZolmDiscreteScale>();
    TZolmDiscreteScale* S = Owned.get();
    Att.SetScale(std::move(Owned));
    if (P.GetID(0) == U'D') {
      const std::string_view Mark = P.GetAsView(0);
      if (Mark == "+") {
        S->SetOrder(ordAscending);
      } else if (Mark == "-") {
        S->SetOrder(ordDescending);
      } else if (Mark == "~") {
        S->SetOrder(ordNone);
      }
    }
    const bool Descending = S->Order() == ordDescending;
    int Bad = Descending ? INT_MAX : -1;
    int Good = Descending ? -1 : INT_MAX;
    for (int i = 0; i < P.Count(); ++i) {
      const char32_t ID = P.GetID(i);
      if (ID == U'B' || ID == U'G' || ID == U'N') {
        S->AddValue(P.GetAsString(i));
        const int V = S->Count() - 1;
        if (ID == U'B' && (!Descending || Bad == INT_MAX)) Bad = V;
        if (ID == U'G') Good = Descending ? V : std::min(Good, V);
      } else if (ID == U'D' && i > 0 && S->Count() > 0) {
        S->SetDescriptions(S->Count() - 1, P.GetAsString(i));
      }
    }
    S->SetGood(Good);
    S->SetBad(Bad);
  }

  void ReadFunctions() {
    long long Group = 0;
    while (P.Section() == "GRP") {
      P.NextSection();
      if (Group == 0) {
        while (P.Section() == "FNC") {
          ReadFunction();
          P.NextSection();
        }
      } else {
        if (Group == 1) Warning(msg::kKelMoreGroups);
        while (P.Section() == "FNC") P.NextSection();
      }
      ++Group;
    }
  }

  // Rules come in the order where the first input varies fastest; each goes straight to its
  // place in the canonical table (the same result as sorting the table into file order and
  // back, without two copies of a large table). An `I` (re)builds the table, so rules and
  // weights count from its own position on. A function that ends without an attribute able
  // to carry it is dropped.
  void ReadFunction() {
    auto F = std::make_unique<TZolmFunction>();
    TFirstFastestWalk Walk(F->ArgSizes());
    int Rule = 0;
    int Weights = 0;
    for (int i = 0; i < P.Count(); ++i) {
      const char32_t ID = P.GetID(i);
      switch (ID) {
        case U'I':
          F->SetAttribute(Entry(P.GetAsInteger(i)));
          Walk = TFirstFastestWalk(F->ArgSizes());
          Rule = 0;
          Weights = 0;
          break;
        case U'M': {
          std::string_view Rest;
          if (SplitFirst(P.GetAsView(i), &Rest) != U'C') break;
          char32_t Mark = SplitFirst(Rest, nullptr);
          if (Mark == U'*') Mark = FDefaultMark;
          if (Mark == U'-') F->SetUseConsist(false);
          break;
        }
        case U'R':
        case U'r': {
          const std::string_view Text = P.GetAsView(i);
          const std::size_t Colon = Text.find(':');
          const int Low = MinusOne(StrToInt(Text.substr(0, Colon)));
          const int High =
              Colon == std::string_view::npos ? Low : MinusOne(StrToInt(Text.substr(Colon + 1)));
          if (Rule >= F->Count()) ThrowIndexError(Rule);
          const int Canon = static_cast<int>(Walk.Index());
          F->SetRuleValLow(Canon, Low);
          F->SetRuleValHigh(Canon, High);
          F->SetRuleEntered(Canon, ID == U'R');
          Walk.Next();
          ++Rule;
          break;
        }
        case U'W':
          if (Weights < F->ArgCount()) {
            F->SetUseWeights(true);
            F->RequiredWeights[static_cast<std::size_t>(Weights)] = P.GetAsFloat(i);
            ++Weights;
          }
          break;
        default:
          break;
      }
    }
    if (TZolmAttribute* A = F->Attribute()) A->SetFunct(std::move(F));
  }

  void ReadOptions() {
    while (P.Section() == "OPT") {
      M.AddOption(P.Count() > 0 ? P.GetAsString(0) : std::string());
      const int Opt = M.OptionCount() - 1;
      P.NextSection();
      while (P.Section() == "VAL") {
        ReadValue(Opt);
        P.NextSection();
      }
    }
  }

  // A value `V` counts from 1 and may carry a weight after "=", which is dropped; it becomes
  // the value character of its index. Only group 1 is read.
  void ReadValue(int Opt) {
    int Group = 0;
    int AttNo = 0;
    std::string Value;
    for (int i = 0; i < P.Count(); ++i) {
      switch (P.GetID(i)) {
        case U'G':
          Group = P.GetAsInteger(i);
          break;
        case U'I':
          AttNo = P.GetAsInteger(i);
          break;
        case U'*':
          Value = "*";
          break;
        case U'V': {
          const std::string_view Text = P.GetAsView(i);
          const int V = MinusOne(StrToInt(Text.substr(0, Text.find('='))));
          if (V < 0 || V > kMaxValueIndex) ThrowRangeError();
          AppendUtf8(Value, kValueBase + static_cast<char32_t>(V));
          break;
        }
        default:
          break;
      }
    }
    if (Group != 1) return;
    TZolmAttribute* A = Entry(AttNo);
    if (A == nullptr || Value.empty()) return;
    if (A->IsBasic() && CodePointCount(Value) > 1) {
      if (!FDistributionWarned) Warning(msg::kKelDistributions);
      FDistributionWarned = true;
      Value = "*";
    }
    A->SetOptVal(Opt, Value);
  }

  TZolmModel& M;
  TKelParser P;
  std::string& Warn;
  const std::string& FN;
  std::unordered_map<int, TZolmAttribute*> FTable;
  long long FTableSize = 1;
  char32_t FDefaultMark = U'*';
  bool FChainWarned = false;
  bool FDistributionWarned = false;
};

}  // namespace

void LoadFromKelStrings(TZolmModel& AModel, const TextLines& AList, std::string& Warn,
                        const std::string& FN) {
  TKelReader(AModel, AList, Warn, FN).Read();
}

void LoadFromKelFile(TZolmModel& AModel, const std::string& FN, std::string& Warn) {
  const TextLines Lines = ReadTextLines(FN);
  LoadFromKelStrings(AModel, Lines, Warn, FN);
}

// ---------------------------------------------------------------------------
// Writing

namespace {

char OrderMark(TZolmOrder Order) {
  switch (Order) {
    case ordAscending:
      return '+';
    case ordDescending:
      return '-';
    default:
      return '~';
  }
}

// One rule: "R" (entered) or "r", Low + 1 and, when High differs, ":" and High + 1.
void AppendRule(std::string& Out, const TRuleValue& R) {
  Out += R.Entered ? 'R' : 'r';
  Out += IntToStr(static_cast<long long>(R.Low) + 1);
  if (R.High != R.Low) {
    Out += ':';
    Out += IntToStr(static_cast<long long>(R.High) + 1);
  }
}

// The rules of F, 12 per line, in the order where the first input varies fastest; F itself
// is not reordered. Emits one empty line for a function without rules.
template <class Emit>
void WriteRules(const TZolmFunction& F, Emit& Out) {
  constexpr int kRulesPerLine = 12;
  const std::vector<TRuleValue>& Rules = F.Rules();
  std::size_t Total = 1;
  for (const int Size : F.ArgSizes()) Total *= static_cast<std::size_t>(Size);
  // A table already in file order (or not matching its sizes) is written as it stands.
  const bool Positional = F.FirstFastest() || Total != Rules.size();
  TFirstFastestWalk Walk(F.ArgSizes());
  std::string Line;
  for (std::size_t n = 0; n < Rules.size(); ++n) {
    if (!Line.empty()) Line += ' ';
    AppendRule(Line, Rules[Positional ? n : Walk.Index()]);
    Walk.Next();
    if ((n + 1) % kRulesPerLine == 0) {
      Out(Line);
      Line.clear();
    }
  }
  if (!Line.empty() || Rules.empty()) Out(Line);
}

// The values of an option value string: "V" + (value index + 1) per value character, in the
// order they stand; characters that encode no value index are left out.
std::string ValuesLine(std::string_view V) {
  std::string Out;
  for (std::size_t Pos = 0; Pos < V.size();) {
    const char32_t C = NextCodePoint(V, Pos);
    if (C < kValueBase || C > kValueBase + kMaxValueIndex) continue;
    if (!Out.empty()) Out += ' ';
    Out += 'V';
    Out += IntToStr(static_cast<long long>(C - kValueBase) + 1);
  }
  return Out;
}

template <class Emit>
void WriteKel(const TZolmModel& M, Emit&& Out) {
  // Attributes are numbered 1, 2, ... in pre-order; the level of a top attribute is 1.
  std::vector<std::pair<TZolmAttribute*, int>> Atts;
  M.ForEachAttribute([&Atts](TZolmAttribute* A, int Depth) { Atts.emplace_back(A, Depth + 1); });
  TZolmModelStatistics Stat;
  M.Statistics(Stat);
  int MaxInputs = 0;
  int MaxValues = 0;
  for (const auto& [A, Level] : Atts) {
    MaxInputs = std::max(MaxInputs, A->InpCount());
    if (const TZolmScale* S = A->Scale()) MaxValues = std::max(MaxValues, S->Count());
  }

  Out(" QEN I1.5");
  const std::string Name = M.Name();
  const std::string Desc = M.Description();
  Out(" DKB " + OneLine(Name.empty() ? M.ModelName() : Name));
  Out("D" + OneLine(Desc.empty() ? M.ModelName() : Desc));
  Out(Format("T%d t%d A%d a%d b%d v%d G1 O%d o%d", M.Root()->InpCount(), MaxInputs, Stat.Attributes,
             Stat.AggregateAttributes, Stat.BasicAttributes + Stat.LinkedAttributes, MaxValues,
             Stat.Options, static_cast<long long>(Stat.Attributes) + 1));
  Out("PP- UDU MC* ME* MD*");
  Out("=4000");

  for (std::size_t i = 0; i < Atts.size(); ++i) {
    const TZolmAttribute& A = *Atts[i].first;
    Out(" ATT " + OneLine(A.Name()));
    const std::string AttDesc = A.Description();
    if (!AttDesc.empty()) Out("D" + OneLine(AttDesc));
    Out(Format("L%d I%d", Atts[i].second, i + 1));
    const TZolmDiscreteScale* S = A.DiscreteScale();
    if (S == nullptr) continue;
    Out(std::string(" DOM D") + OrderMark(S->Order()));
    for (int v = 0; v < S->Count(); ++v) {
      const double X = v;
      const char Mark = S->IsBad(X) ? 'B' : S->IsGood(X) ? 'G' : 'N';
      Out(Mark + OneLine(S->GetNames(v)));
      const std::string ValueDesc = S->GetDescriptions(v);
      if (!ValueDesc.empty()) Out("D" + OneLine(ValueDesc));
    }
  }

  Out(" GRP");
  for (std::size_t i = 0; i < Atts.size(); ++i) {
    const TZolmFunction* F = Atts[i].first->Funct();
    if (F == nullptr) continue;
    Out(Format(" FNC DI I%d", i + 1));
    // The consistency mark carries UseConsist; the reader takes "-" back as false.
    Out("S" + IntToStr(F->Count()) + " d" + FloatToTextFixed(F->Determined(), 6) +
        (F->UseConsist() ? " MC*" : " MC-") + " ME* MD*");
    WriteRules(*F, Out);
  }

  const bool Evaluate = M.GetEvaluate();
  for (int o = 0; o < M.OptionCount(); ++o) {
    Out(" OPT " + OneLine(M.Options()[o]));
    Out(" VAL * G1 I0");
    for (std::size_t i = 0; i < Atts.size(); ++i) {
      const TZolmAttribute& A = *Atts[i].first;
      std::string Line = " VAL";
      if (Evaluate && !A.IsBasic()) Line += " E";
      const std::string V = A.GetOptVal(o);
      if (!V.empty() && V != "*") {
        Line += " G1 I" + IntToStr(static_cast<long long>(i) + 1);
        Out(Line);
        Out(ValuesLine(V));
      } else {
        Line += " * G1 I" + IntToStr(static_cast<long long>(i) + 1);
        Out(Line);
      }
    }
  }
}

}  // namespace

void SaveToKelStrings(const TZolmModel& AModel, TextLines& AList) {
  AList.clear();
  WriteKel(AModel, [&AList](std::string_view Line) { AList.emplace_back(Line); });
}

void SaveToKELFile(const TZolmModel& AModel, const std::string& FN) {
  TextFileWriter W(FN);
  WriteKel(AModel, [&W](std::string_view Line) { W.WriteLine(Line); });
  W.Commit();
}

}  // namespace zolm
