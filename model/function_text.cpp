#include "model/function_text.h"

#include <charconv>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/errors.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/scale.h"

namespace zolm {

namespace {

constexpr std::string_view kRuleDigits =
    "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// The own scale's value count, 0 without attribute or scale.
int OwnCount(const TZolmFunction& AFnc) {
  const TZolmAttribute* Att = AFnc.Attribute();
  const TZolmScale* Scale = Att != nullptr ? Att->Scale() : nullptr;
  return Scale != nullptr ? Scale->Count() : 0;
}

// Steps through the argument values of the rules in table index order, so that walks over
// the whole table need no division per rule. Follows the table's current order.
class TArgOdometer {
 public:
  explicit TArgOdometer(const TZolmFunction& AFnc)
      : FSizes(AFnc.ArgSizes()), FFirstFastest(AFnc.FirstFastest()), FArgs(FSizes.size(), 0) {}

  int operator[](std::size_t B) const { return FArgs[B]; }
  std::size_t size() const { return FArgs.size(); }

  void Advance() {
    const std::size_t K = FArgs.size();
    for (std::size_t i = 0; i < K; ++i) {
      const std::size_t B = FFirstFastest ? i : K - 1 - i;
      if (++FArgs[B] < FSizes[B]) return;
      FArgs[B] = 0;
    }
  }

 private:
  const std::vector<int>& FSizes;
  bool FFirstFastest;
  std::vector<int> FArgs;
};

// Index of the rule with argument values Args in the table's current order, or -1 when an
// argument lies beyond its input's size.
int RuleIndexOf(const TZolmFunction& AFnc, const std::vector<int>& Args) {
  const std::vector<int>& Sizes = AFnc.ArgSizes();
  const std::size_t K = Sizes.size();
  long long Index = 0;
  for (std::size_t i = 0; i < K; ++i) {
    const std::size_t B = AFnc.FirstFastest() ? K - 1 - i : i;
    if (Args[B] < 0 || Args[B] >= Sizes[B]) return -1;
    Index = Index * Sizes[B] + Args[B];
  }
  return Index < AFnc.Count() ? static_cast<int>(Index) : -1;
}

void AppendInt(std::string& Out, long long V) {
  char Buf[24];
  auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, V);
  Out.append(Buf, End);
}

// ---- Rule strings ----

// Applies one item of a rule string; false when it is not applied.
bool ApplyRuleItem(TZolmFunction& AFnc, std::string_view Item, std::vector<int>& Args, int Top) {
  // A ":" decides even when an "=" comes before it.
  bool Entered = false;
  std::size_t Sep = Item.find(':');
  if (Sep == std::string_view::npos) {
    Sep = Item.find('=');
    if (Sep == std::string_view::npos) return false;
    Entered = true;
  }
  const std::string_view ArgPart = Item.substr(0, Sep);
  const std::string_view ValPart = Item.substr(Sep + 1);
  // Rule digits are ASCII, so counting bytes counts characters of every valid item.
  if (ArgPart.size() != Args.size()) return false;
  for (std::size_t b = 0; b < Args.size(); ++b) {
    Args[b] = RuleDigitValue(static_cast<unsigned char>(ArgPart[b]));
    if (Args[b] < 0) return false;
  }
  int Low = -1;
  int High = -1;
  if (ValPart.size() == 1 && ValPart[0] != '-') {
    Low = High = RuleDigitValue(static_cast<unsigned char>(ValPart[0]));
  } else if (ValPart.size() == 3 && ValPart[1] == '-') {
    Low = RuleDigitValue(static_cast<unsigned char>(ValPart[0]));
    High = RuleDigitValue(static_cast<unsigned char>(ValPart[2]));
  } else {
    return false;
  }
  if (Low < 0 || High < 0 || High < Low) return false;
  const int Rule = RuleIndexOf(AFnc, Args);
  if (Rule < 0) return false;
  // Only a rule that is still cleared takes a value: a rule named twice keeps the first.
  const TRuleValue& Current = AFnc.GetRule(Rule);
  if (Current.Low != 0 || Current.High != Top || Current.Entered) return false;
  AFnc.SetRuleValLow(Rule, Low);
  AFnc.SetRuleValHigh(Rule, High);
  AFnc.SetRuleEntered(Rule, Entered);
  return true;
}

// ---- Function text files ----

// Writes the value texts of one scale in the form FncDataType asks for. Texts of the values
// the table can hold are made once; others are made on demand (with value names, a value
// beyond the scale is the scale's list index error).
class TValueWriter {
 public:
  TValueWriter(const TZolmScale* AScale, int ACount, TOptDataType AType)
      : FScale(dynamic_cast<const TZolmDiscreteScale*>(AScale)), FType(AType) {
    if (FType == odtText && FScale != nullptr && ACount > FScale->Count()) {
      ACount = FScale->Count();
    }
    FTexts.reserve(ACount > 0 ? ACount : 0);
    for (int v = 0; v < ACount; ++v) FTexts.push_back(Make(v));
  }

  void Append(std::string& Out, int V) const {
    if (V >= 0 && V < static_cast<int>(FTexts.size())) {
      Out += FTexts[V];
    } else {
      Out += Make(V);
    }
  }

 private:
  std::string Make(int V) const {
    switch (FType) {
      case odtZero:
        return IntToStr(V);
      case odtOne:
        return IntToStr(static_cast<long long>(V) + 1);
      case odtText:
        break;
    }
    // An input without a discrete scale has no names: its values are written as indices.
    return FScale != nullptr ? FScale->GetNames(V) : IntToStr(V);
  }

  const TZolmDiscreteScale* FScale;
  TOptDataType FType;
  std::vector<std::string> FTexts;
};

void AppendInterval(std::string& Out, const TValueWriter& W, const TRuleValue& R, int Top,
                    TFncFormatType Format) {
  switch (Format) {
    case fftTab:
      W.Append(Out, R.Low);
      Out += '\t';
      W.Append(Out, R.High);
      return;
    case fftCol:
      W.Append(Out, R.Low);
      if (R.High != R.Low) {
        Out += ':';
        W.Append(Out, R.High);
      }
      return;
    case fftSgn:
      break;
  }
  if (R.Low <= 0 && R.High >= Top) {
    Out += '*';
  } else if (R.Low == R.High) {
    W.Append(Out, R.Low);
  } else if (R.Low == 0) {
    Out += "<=";
    W.Append(Out, R.High);
  } else if (R.High == Top) {
    Out += ">=";
    W.Append(Out, R.Low);
  } else {
    W.Append(Out, R.Low);
    Out += ':';
    W.Append(Out, R.High);
  }
}

// Produces the lines of the function text file one by one (header first) and hands each to
// Emit, so that a file is written without holding all its lines.
template <class TEmit>
void WriteFunctionLines(const TZolmFunction& AFnc, const TZolmSettings& FSettings, TEmit&& Emit) {
  const TZolmAttribute* Att = AFnc.Attribute();
  const int Top = OwnCount(AFnc) - 1;
  const TOptDataType Type = FSettings.FncDataType();
  const bool All = FSettings.FncDataAll();
  const TFncFormatType Format = FSettings.FncFormatType();

  std::string Line;
  for (int i = 0; i < Att->InpCount(); ++i) {
    Line += '\t';
    Line += Att->GetInputs(i)->Name();
  }
  Line += '\t';
  Line += Att->Name();
  Emit(Line);

  const int K = AFnc.ArgCount();
  std::vector<TValueWriter> ArgWriters;
  ArgWriters.reserve(K);
  for (int b = 0; b < K; ++b) {
    const TZolmAttribute* Inp = b < Att->InpCount() ? Att->GetInputs(b) : nullptr;
    ArgWriters.emplace_back(Inp != nullptr ? Inp->Scale() : nullptr, AFnc.ArgSizes()[b], Type);
  }
  const TValueWriter OwnWriter(Att->Scale(), Top + 1, Type);

  const std::vector<TRuleValue>& Rules = AFnc.Rules();
  TArgOdometer Args(AFnc);
  for (std::size_t r = 0; r < Rules.size(); ++r, Args.Advance()) {
    const TRuleValue& R = Rules[r];
    if (!All && !R.Entered) continue;
    Line.clear();
    AppendInt(Line, static_cast<long long>(r) + 1);
    for (int b = 0; b < K; ++b) {
      Line += '\t';
      ArgWriters[b].Append(Line, Args[b]);
    }
    Line += '\t';
    AppendInterval(Line, OwnWriter, R, Top, Format);
    if (All) {
      Line += '\t';
      Line += R.Entered ? '+' : '-';
    }
    Emit(Line);
  }
}

// Reads value texts of one scale in the form FncDataType asks for.
class TValueReader {
 public:
  TValueReader(const TZolmScale* AScale, TOptDataType AType) : FType(AType) {
    const auto* Scale = dynamic_cast<const TZolmDiscreteScale*>(AScale);
    if (Scale == nullptr) return;
    FNames.reserve(Scale->Count());
    for (int v = 0; v < Scale->Count(); ++v) FNames.push_back(Scale->GetNames(v));
    // The first value of a name wins.
    for (int v = 0; v < static_cast<int>(FNames.size()); ++v) FIndex.emplace(FNames[v], v);
  }

  // FIndex refers into FNames: a copy would refer into the original.
  TValueReader(const TValueReader&) = delete;
  TValueReader& operator=(const TValueReader&) = delete;
  TValueReader(TValueReader&&) = default;

  // The value index the text denotes, -1 when none. The text is not trimmed.
  int Read(std::string_view Text) const {
    int N = 0;
    if (FType == odtText) {
      const int V = ByName(Text);
      if (V >= 0) return V;
      return TryStrToInt(Text, N) ? N : -1;
    }
    if (TryStrToInt(Text, N) && N >= 0) {
      if (FType == odtOne) --N;
      if (N >= 0) return N;
    }
    return ByName(Text);
  }

 private:
  int ByName(std::string_view Text) const {
    const auto It = FIndex.find(Text);
    return It != FIndex.end() ? It->second : -1;
  }

  TOptDataType FType;
  std::vector<std::string> FNames;  // keys of FIndex point into these
  std::unordered_map<std::string_view, int> FIndex;
};

void ReadInterval(std::string_view Text, const TValueReader& Own, int Top, int& Low, int& High) {
  if (Text == "*") {
    Low = 0;
    High = Top;
  } else if (Text.starts_with(">=")) {
    Low = Own.Read(Text.substr(2));
    High = Top;
  } else if (Text.starts_with("<=")) {
    Low = 0;
    High = Own.Read(Text.substr(2));
  } else if (const std::size_t Colon = Text.find(':'); Colon != std::string_view::npos) {
    Low = Own.Read(Text.substr(0, Colon));
    High = Own.Read(Text.substr(Colon + 1));
  } else {
    Low = High = Own.Read(Text);
  }
}

}  // namespace

char RuleDigit(int V) {
  if (V < 0 || V >= static_cast<int>(kRuleDigits.size())) {
    ThrowRangeError();
  }
  return kRuleDigits[V];
}

int RuleDigitValue(char32_t C) {
  if (C >= '1' && C <= '9') return static_cast<int>(C - '1');
  if (C >= 'A' && C <= 'Z') return static_cast<int>(C - 'A') + 9;
  if (C >= 'a' && C <= 'z') return static_cast<int>(C - 'a') + 35;
  return -1;
}

std::string GetAsRuleString(const TZolmFunction& AFnc) {
  std::string Result;
  if (AFnc.Attribute() == nullptr) return Result;
  const int Top = OwnCount(AFnc) - 1;
  const std::vector<TRuleValue>& Rules = AFnc.Rules();
  std::string Item;
  TArgOdometer Args(AFnc);
  for (std::size_t r = 0; r < Rules.size(); ++r, Args.Advance()) {
    const TRuleValue& R = Rules[r];
    // Every rule's item is built, so an argument without rule digit fails also on an open rule.
    Item.clear();
    for (std::size_t b = 0; b < Args.size(); ++b) Item += RuleDigit(Args[b]);
    Item += R.Entered ? '=' : ':';
    const bool Whole = R.Low <= 0 && R.High >= Top;
    if (Whole) {
      Item += '*';
    } else {
      Item += RuleDigit(R.Low);
      if (R.High != R.Low) {
        Item += '-';
        Item += RuleDigit(R.High);
      }
    }
    if (!R.Entered && Whole) continue;
    if (!Result.empty()) Result += ' ';
    Result += Item;
  }
  return Result;
}

int SetAsRuleString(TZolmFunction& AFnc, std::string_view RStr) {
  AFnc.ClearValues();
  if (AFnc.Attribute() == nullptr) return -1;
  const int Top = OwnCount(AFnc) - 1;
  std::vector<int> Args(AFnc.ArgCount());
  int NotApplied = 0;
  std::size_t i = 0;
  while (i < RStr.size()) {
    // Items are separated by runs of blanks and control characters (codes up to 32).
    if (static_cast<unsigned char>(RStr[i]) <= 32) {
      ++i;
      continue;
    }
    const std::size_t Start = i;
    while (i < RStr.size() && static_cast<unsigned char>(RStr[i]) > 32) ++i;
    if (!ApplyRuleItem(AFnc, RStr.substr(Start, i - Start), Args, Top)) ++NotApplied;
  }
  return NotApplied;
}

void SaveFunctionToTextLines(const TZolmFunction& AFnc, TextLines& S,
                             const TZolmSettings& FSettings) {
  if (AFnc.Attribute() == nullptr) return;
  // Built aside first, so that a failure leaves S as it was.
  TextLines Lines;
  Lines.reserve(static_cast<std::size_t>(AFnc.Count()) + 1);
  WriteFunctionLines(AFnc, FSettings, [&Lines](const std::string& L) { Lines.push_back(L); });
  S = std::move(Lines);
}

void SaveFunctionToFile(const TZolmFunction& AFnc, const std::string& FN,
                        const TZolmSettings& FSettings) {
  TextFileWriter Writer(FN);
  if (AFnc.Attribute() != nullptr) {
    WriteFunctionLines(AFnc, FSettings, [&Writer](const std::string& L) { Writer.WriteLine(L); });
  }
  Writer.Commit();
}

void LoadFunctionFromTextLines(TZolmFunction& AFnc, const TextLines& S,
                               const TZolmSettings& FSettings, int& Loaded, int& Changed) {
  Loaded = 0;
  Changed = 0;
  const TZolmAttribute* Att = AFnc.Attribute();
  if (S.empty() || Att == nullptr) return;

  const TOptDataType Type = FSettings.FncDataType();
  const TFncFormatType Format = FSettings.FncFormatType();
  const int Size = OwnCount(AFnc);
  const int Top = Size - 1;
  const int K = AFnc.ArgCount();
  const TValueReader Own(Att->Scale(), Type);
  std::vector<TValueReader> ArgReaders;
  ArgReaders.reserve(K);
  for (int b = 0; b < K; ++b) {
    const TZolmAttribute* Inp = b < Att->InpCount() ? Att->GetInputs(b) : nullptr;
    ArgReaders.emplace_back(Inp != nullptr ? Inp->Scale() : nullptr, Type);
  }

  std::vector<std::string_view> Fields;
  for (const std::string& Line : S) {
    // Fields are taken off the front while text remains: a trailing tab makes no empty field.
    Fields.clear();
    std::string_view Rest = Line;
    while (!Rest.empty()) Fields.push_back(NextToken(Rest, "\t"));
    if (Fields.size() < 2) continue;

    const std::string_view Number = TrimView(Fields[0]);
    int N = 0;
    if (Number.empty() || !TryStrToInt(Number, N) || N < 1 || N > AFnc.Count()) continue;
    const int Rule = N - 1;

    std::size_t End = Fields.size();  // fields [1, End) are still unread
    bool Entered = true;
    if (const std::string_view Flag = TrimView(Fields[End - 1]); Flag == "+" || Flag == "-") {
      Entered = Flag == "+";
      --End;
    }

    int Low = -1;
    int High = -1;
    if (Format == fftTab) {
      if (End < 3) continue;
      Low = Own.Read(Fields[End - 2]);
      High = Own.Read(Fields[End - 1]);
      End -= 2;
    } else {
      if (End < 2) continue;
      ReadInterval(Fields[End - 1], Own, Top, Low, High);
      End -= 1;
    }
    if (Low < 0 || Low >= Size || High < 0 || High >= Size || Low > High) continue;

    // Arguments are checked only when the line gives one per input.
    if (End - 1 == static_cast<std::size_t>(K)) {
      bool Same = true;
      for (int b = 0; b < K && Same; ++b) {
        Same = ArgReaders[b].Read(Fields[1 + b]) == AFnc.GetArgVal(b, Rule);
      }
      if (!Same) continue;
    }

    const TRuleValue& Current = AFnc.GetRule(Rule);
    if (Current.Low != Low || Current.High != High || Current.Entered != Entered) ++Changed;
    AFnc.SetRuleValLow(Rule, Low);
    AFnc.SetRuleValHigh(Rule, High);
    AFnc.SetRuleEntered(Rule, Entered);
    ++Loaded;
  }
}

void LoadFunctionFromFile(TZolmFunction& AFnc, const std::string& FN,
                          const TZolmSettings& FSettings, int& Loaded, int& Changed) {
  Loaded = 0;
  Changed = 0;
  const TextLines Lines = ReadTextLines(FN);
  LoadFunctionFromTextLines(AFnc, Lines, FSettings, Loaded, Changed);
}

}  // namespace zolm
