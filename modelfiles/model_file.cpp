#include "modelfiles/model_file.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "model/settings.h"
#include "model/value_text.h"
#include "modelfiles/format_support.h"
#include "xml/xml_item.h"
#include "xml/xml_text.h"

namespace zolm {

namespace {

// Element names of the model file, under the format's name: the MURN format has elements of
// the same names, and a unity build compiles both files as one unit.
namespace zlm_tag {
constexpr std::string_view kZOLm = "ZOLm";
constexpr std::string_view kSubtree = "SUBTREE";
constexpr std::string_view kVersion = "VERSION";
constexpr std::string_view kCreated = "CREATED";
constexpr std::string_view kName = "NAME";
constexpr std::string_view kDescription = "DESCRIPTION";
constexpr std::string_view kLine = "LINE";
constexpr std::string_view kOption = "OPTION";
constexpr std::string_view kSettings = "SETTINGS";
constexpr std::string_view kAttribute = "ATTRIBUTE";
constexpr std::string_view kLinking = "LINKING";
constexpr std::string_view kEvalCol = "EVALCOL";
constexpr std::string_view kScale = "SCALE";
constexpr std::string_view kFunction = "FUNCTION";
constexpr std::string_view kOrder = "ORDER";
constexpr std::string_view kInterval = "INTERVAL";
constexpr std::string_view kScaleValue = "SCALEVALUE";
constexpr std::string_view kGroup = "GROUP";
constexpr std::string_view kLow = "LOW";
constexpr std::string_view kHigh = "HIGH";
constexpr std::string_view kEntered = "ENTERED";
constexpr std::string_view kWeights = "WEIGHTS";
constexpr std::string_view kLocWeights = "LOCWEIGHTS";
constexpr std::string_view kNormLocWeights = "NORMLOCWEIGHTS";
constexpr std::string_view kConsist = "CONSIST";
constexpr std::string_view kRounding = "ROUNDING";
}  // namespace zlm_tag

// ---- Value encodings ----

// A colour is stored as hexadecimal digits (read as the integer "$" + text).
// Up to 8 significant digits; the 32 bits are taken as a signed integer, so
// "ffffffff" reads as -1.
int HexTextToInt(std::string_view Text) {
  std::uint32_t Value = 0;
  int Digits = 0;
  bool Ok = !Text.empty();
  for (char C : Text) {
    int D;
    if (C >= '0' && C <= '9') {
      D = C - '0';
    } else if (C >= 'a' && C <= 'f') {
      D = C - 'a' + 10;
    } else if (C >= 'A' && C <= 'F') {
      D = C - 'A' + 10;
    } else {
      Ok = false;
      break;
    }
    if (Value != 0 || D != 0) ++Digits;
    if (Digits > 8) {
      Ok = false;
      break;
    }
    Value = Value * 16 + static_cast<std::uint32_t>(D);
  }
  if (!Ok) throw EConvertError(Format(msg::kInvalidInteger, "$" + std::string(Text)));
  return static_cast<int>(Value);
}

std::string_view OptDataTypeText(TOptDataType T) {
  switch (T) {
    case odtZero:
      return "Zero";
    case odtText:
      return "Text";
    default:
      return "One";
  }
}

TOptDataType TextToOptDataType(std::string_view S) {
  if (S == "Zero") return odtZero;
  if (S == "Text") return odtText;
  return odtOne;
}

std::string_view FncFormatTypeText(TFncFormatType T) {
  switch (T) {
    case fftTab:
      return "Tab";
    case fftCol:
      return "Col";
    default:
      return "Sgn";
  }
}

TFncFormatType TextToFncFormatType(std::string_view S) {
  if (S == "Tab") return fftTab;
  if (S == "Col") return fftCol;
  return fftSgn;
}

// ---- Settings keys ----

// One key of the SETTINGS element: how it is read, and what is written (no
// text when the field holds the value its absence stands for). The table
// order is the order the writer emits.
struct TSettingKey {
  std::string_view Name;
  void (*Read)(TZolmSettings& S, const std::string& Text);
  std::optional<std::string> (*Write)(const TZolmSettings& S);
};

std::optional<std::string> BoolWhen(bool Value, bool Written) {
  if (Value != Written) return std::nullopt;
  return BoolToText(Value);
}

std::optional<std::string> IntUnless(int Value, int Default) {
  if (Value == Default) return std::nullopt;
  return IntToStr(Value);
}

std::optional<std::string> SetUnlessFull(const TByteSet& Value) {
  if (Value.all()) return std::nullopt;
  return ByteSetToText(Value);
}

std::optional<std::string> NeverWritten(const TZolmSettings&) { return std::nullopt; }

const TSettingKey kSettingKeys[] = {
    {"LINKING", [](TZolmSettings& S, const std::string& T) { S.SetLinking(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.Linking(), true); }},
    {"UNDOING", [](TZolmSettings& S, const std::string& T) { S.SetUndoing(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.Undoing(), false); }},
    {"HTML", [](TZolmSettings& S, const std::string& T) { S.SetRptHtml(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.RptHtml(), true); }},
    {"DEFBROWSER", [](TZolmSettings& S, const std::string& T) { S.SetDefBrowser(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.DefBrowser(), true); }},
    {"REPORTS",
     [](TZolmSettings& S, const std::string& T) { S.SetSelectedReports(TextToByteSet(T)); },
     [](const TZolmSettings& S) { return SetUnlessFull(S.SelectedReports()); }},
    {"WEIGHTS",
     [](TZolmSettings& S, const std::string& T) { S.SetSelectedWeights(TextToByteSet(T)); },
     [](const TZolmSettings& S) { return SetUnlessFull(S.SelectedWeights()); }},
    {"PAGEBREAK", [](TZolmSettings& S, const std::string& T) { S.SetPageBreak(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.PageBreak(), true); }},
    {"BADCOLOR", [](TZolmSettings& S, const std::string& T) { S.SetBadColor(HexTextToInt(T)); },
     NeverWritten},
    {"GOODCOLOR", [](TZolmSettings& S, const std::string& T) { S.SetGoodColor(HexTextToInt(T)); },
     NeverWritten},
    {"WEIGHTDEC", [](TZolmSettings& S, const std::string& T) { S.SetWeightDec(StrToInt(T)); },
     [](const TZolmSettings& S) { return IntUnless(S.WeightDec(), 0); }},
    // The writer writes what the property reads (5 for a field that is not
    // positive), so 0 and 5 are both left out.
    {"EVALCOL", [](TZolmSettings& S, const std::string& T) { S.SetEvalColumns(StrToInt(T)); },
     [](const TZolmSettings& S) { return IntUnless(S.EvalColumns(), 5); }},
    {"EVALTRIM", [](TZolmSettings& S, const std::string& T) { S.SetEvalTrim(StrToInt(T)); },
     [](const TZolmSettings& S) { return IntUnless(S.EvalTrim(), 0); }},
    {"SHOWWEIGHTS",
     [](TZolmSettings& S, const std::string& T) { S.SetFncShowWeights(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.FncShowWeights(), false); }},
    {"SHOWNUM", [](TZolmSettings& S, const std::string& T) { S.SetFncShowNum(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.FncShowNum(), false); }},
    {"COMPLEX", [](TZolmSettings& S, const std::string& T) { S.SetFncComplex(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.FncComplex(), false); }},
    {"ENTERED", [](TZolmSettings& S, const std::string& T) { S.SetFncEntered(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.FncEntered(), true); }},
    {"FONTSIZE", [](TZolmSettings& S, const std::string& T) { S.SetFontSize(StrToInt(T)); },
     [](const TZolmSettings& S) { return IntUnless(S.FontSize(), 10); }},
    {"FONTNAME", [](TZolmSettings& S, const std::string& T) { S.SetFontName(T); },
     [](const TZolmSettings& S) -> std::optional<std::string> {
       if (S.FontName() == "Arial") return std::nullopt;
       return S.FontName();
     }},
    {"OPTDATATYPE",
     [](TZolmSettings& S, const std::string& T) { S.SetOptDataType(TextToOptDataType(T)); },
     [](const TZolmSettings& S) -> std::optional<std::string> {
       if (S.OptDataType() == odtOne) return std::nullopt;
       return std::string(OptDataTypeText(S.OptDataType()));
     }},
    {"OPTDATAALL", [](TZolmSettings& S, const std::string& T) { S.SetOptDataAll(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.OptDataAll(), false); }},
    {"OPTTRANSPOSE",
     [](TZolmSettings& S, const std::string& T) { S.SetOptTranspose(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.OptTranspose(), true); }},
    {"OPTLEVELS", [](TZolmSettings& S, const std::string& T) { S.SetOptLevels(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.OptLevels(), false); }},
    {"FNCDATATYPE",
     [](TZolmSettings& S, const std::string& T) { S.SetFncDataType(TextToOptDataType(T)); },
     [](const TZolmSettings& S) -> std::optional<std::string> {
       if (S.FncDataType() == odtOne) return std::nullopt;
       return std::string(OptDataTypeText(S.FncDataType()));
     }},
    {"FNCDATAALL", [](TZolmSettings& S, const std::string& T) { S.SetFncDataAll(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.FncDataAll(), false); }},
    {"FNCFORMATTYPE",
     [](TZolmSettings& S, const std::string& T) { S.SetFncFormatType(TextToFncFormatType(T)); },
     [](const TZolmSettings& S) -> std::optional<std::string> {
       if (S.FncFormatType() == fftCol) return std::nullopt;
       return std::string(FncFormatTypeText(S.FncFormatType()));
     }},
    {"FNCSTATUS", [](TZolmSettings& S, const std::string& T) { S.SetFncStatus(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.FncStatus(), true); }},
    {"PROTECTMODEL",
     [](TZolmSettings& S, const std::string& T) { S.SetModelProtect(TextToBool(T)); },
     [](const TZolmSettings& S) { return BoolWhen(S.ModelProtect(), true); }},
};

// ---- Reading ----

// A DESCRIPTION element: its text, or, when it has children, the texts of
// its LINE children joined by CR LF (no separator while the result is
// still empty).
std::string LoadDescription(const TXmlItem& AItem) {
  if (AItem.ItemCount() == 0) return AItem.Text();
  std::string Result;
  ForEachChild(AItem, [&](const TXmlItem& C) {
    if (C.Name() != zlm_tag::kLine) return;
    if (!Result.empty()) Result += kCrLf;
    Result += C.Text();
  });
  return Result;
}

void LoadSettings(const TXmlItem& AItem, TZolmSettings& S) {
  ForEachChild(AItem, [&](const TXmlItem& C) {
    for (const TSettingKey& K : kSettingKeys) {
      if (C.Name() == K.Name) {
        K.Read(S, C.Text());
        return;
      }
    }
  });
}

// A new discrete scale for AAtt (a scale it had before is destroyed).
void LoadScale(const TXmlItem& AItem, TZolmAttribute& AAtt) {
  auto Owned = std::make_unique<TZolmDiscreteScale>();
  TZolmDiscreteScale* S = Owned.get();
  AAtt.SetScale(std::move(Owned));
  ForEachChild(AItem, [&](const TXmlItem& C) {
    const std::string& N = C.Name();
    if (N == zlm_tag::kOrder) {
      const std::string& T = C.Text();
      S->SetOrder(T == "NONE" ? ordNone : T == "DESC" ? ordDescending : ordAscending);
    } else if (N == zlm_tag::kInterval) {
      S->SetIsInterval(TextToBool(C.Text()));
    } else if (N == zlm_tag::kScaleValue) {
      S->AddValue(C.GetItemAsString(zlm_tag::kName), C.GetItemAsString(zlm_tag::kDescription));
    }
  });
  // AddValue gave the default categories; the file's GROUP marks replace
  // them. Values are visited in increasing order, so on an ascending scale
  // the bad threshold ends at the highest bad value and the good one at the
  // lowest good value.
  S->ResetThresholds();
  int V = 0;
  ForEachChild(AItem, [&](const TXmlItem& C) {
    if (C.Name() != zlm_tag::kScaleValue) return;
    const std::string& G = C.GetItemAsString(zlm_tag::kGroup);
    if (G == "BAD" && !S->IsBad(V)) {
      S->SetBad(V);
    } else if (G == "GOOD" && !S->IsGood(V)) {
      S->SetGood(V);
    }
    ++V;
  });
}

// The rule values of a function as stored: one character per rule, value
// index = code point - kValueBase, taken as it stands.
class TCodePointReader {
 public:
  explicit TCodePointReader(std::string_view S) : FText(S) {}
  bool Next(char32_t& C) {
    if (FPos >= FText.size()) return false;
    C = NextCodePoint(FText, FPos);
    return true;
  }

 private:
  std::string_view FText;
  std::size_t FPos = 0;
};

// A new function for AAtt (a function it had before is destroyed). Its rule
// table is built for AAtt's inputs as they are now, then the stored values
// overwrite the rules from the first on; no function operation runs.
void LoadFunct(const TXmlItem& AItem, TZolmAttribute& AAtt) {
  auto F = std::make_unique<TZolmFunction>();
  F->SetAttribute(&AAtt);  // refuses a table too large to hold
  TZolmFunction& Fn = *F;
  AAtt.SetFunct(std::move(F));

  const std::string* Low = nullptr;
  const std::string* High = nullptr;
  const std::string* Entered = nullptr;
  ForEachChild(AItem, [&](const TXmlItem& C) {
    const std::string& N = C.Name();
    if (N == zlm_tag::kLow) {
      Low = &C.Text();
    } else if (N == zlm_tag::kHigh) {
      High = &C.Text();
    } else if (N == zlm_tag::kEntered) {
      Entered = &C.Text();
    } else if (N == zlm_tag::kConsist) {
      Fn.SetUseConsist(TextToBool(C.Text()));
    } else if (N == zlm_tag::kRounding) {
      Fn.SetRounding(StrToInt(C.Text()));
    } else if (N == zlm_tag::kWeights) {
      Fn.SetUseWeights(true);
      Fn.RequiredWeights = TextToFloatArray(C.Text());
    } else if (N == zlm_tag::kLocWeights) {
      Fn.ActualWeights = TextToFloatArray(C.Text());
    } else if (N == zlm_tag::kNormLocWeights) {
      Fn.NormActualWeights = TextToFloatArray(C.Text());
    } else if (N == zlm_tag::kDescription) {
      Fn.SetDescription(LoadDescription(C));
    }
  });
  if (Low == nullptr) return;
  if (High == nullptr || High->empty()) High = Low;

  TCodePointReader LowChars(*Low), HighChars(*High),
      EnteredChars(Entered ? std::string_view(*Entered) : std::string_view());
  const int Count = Fn.Count();
  char32_t L, H, E;
  for (int i = 0; i < Count && LowChars.Next(L); ++i) {
    if (!HighChars.Next(H)) H = L;
    if (!EnteredChars.Next(E)) E = U'+';
    TRuleValue R;
    R.Low = static_cast<std::int32_t>(L) - static_cast<std::int32_t>(kValueBase);
    R.High = static_cast<std::int32_t>(H) - static_cast<std::int32_t>(kValueBase);
    R.Entered = E == U'+';
    Fn.SetRule(i, R);
  }
}

// Creates the attribute of the ATTRIBUTE element AItem with its subtree. It
// becomes the last input of AParent, or, without a parent, the result.
//
// Per attribute, the first pass over the children reads inputs, scale and
// option values in document order, the second pass the function, so the
// function sees every input with its scale. The walk keeps its own stack:
// the order of operations is that of the recursive description, at any
// depth.
std::unique_ptr<TZolmAttribute> LoadItem(const TXmlItem& AItem, TZolmAttribute* AParent) {
  struct TFrame {
    const TXmlItem* Item;
    TZolmAttribute* Att;
    int Next;  // next child of the first pass
  };
  std::unique_ptr<TZolmAttribute> Result;
  std::vector<TFrame> Stack;
  auto Open = [&](const TXmlItem& Item, TZolmAttribute* Parent) {
    auto A = std::make_unique<TZolmAttribute>(Item.GetItemAsString(zlm_tag::kName),
                                              Item.GetItemAsString(zlm_tag::kDescription));
    TZolmAttribute* Att = A.get();
    if (Parent != nullptr) {
      Parent->AddAttribute(Att);
      A.release();
    } else {
      Result = std::move(A);
    }
    Stack.push_back({&Item, Att, 0});
  };

  Open(AItem, AParent);
  while (!Stack.empty()) {
    TFrame& Top = Stack.back();
    if (Top.Next < Top.Item->ItemCount()) {
      const TXmlItem& C = *Top.Item->GetItem(Top.Next++);
      TZolmAttribute& A = *Top.Att;  // Top may move when Open pushes
      const std::string& N = C.Name();
      if (N == zlm_tag::kAttribute) {
        Open(C, &A);
      } else if (N == zlm_tag::kScale) {
        LoadScale(C, A);
      } else if (N == zlm_tag::kOption) {
        A.OptionValues().Append(C.Text());
      }
      continue;
    }
    ForEachChild(*Top.Item, [&](const TXmlItem& C) {
      if (C.Name() == zlm_tag::kFunction) LoadFunct(C, *Top.Att);
    });
    Stack.pop_back();
  }
  return Result;
}

void LoadRoot(TZolmModel& AModel, const TXmlItem& AItem, std::vector<std::string>* Warnings) {
  AModel.Clear();
  TZolmAttribute* P = AModel.Root();
  ForEachChild(AItem, [&](const TXmlItem& C) {
    const std::string& N = C.Name();
    if (N == zlm_tag::kAttribute) {
      LoadItem(C, P);
    } else if (N == zlm_tag::kSettings) {
      LoadSettings(C, AModel.Settings());
    } else if (N == zlm_tag::kOption) {
      AModel.Options().Add(C.Text());
    } else if (N == zlm_tag::kName) {
      AModel.SetName(C.Text());
    } else if (N == zlm_tag::kDescription) {
      AModel.SetDescription(LoadDescription(C));
    } else if (N == zlm_tag::kLinking) {
      AModel.Settings().SetLinking(TextToBool(C.Text()));
    } else if (N == zlm_tag::kEvalCol) {
      AModel.Settings().SetEvalColumns(StrToInt(C.Text()));
    }
  });
  DropStrayOptionValues(AModel, Warnings);
  AModel.Modify();
  AModel.SetModified(false);
}

// ---- Writing ----

// The description form: a description holding CR LF becomes a DESCRIPTION
// with one LINE per line (cut at every CR LF while text remains, so a final
// line break is not kept); any other as the element's text.
void SaveDescription(TXmlItem& AItem, std::string_view ADesc) {
  if (ADesc.find(kCrLf) == std::string_view::npos) {
    AItem.AddTextItem(std::string(zlm_tag::kDescription), std::string(ADesc));
    return;
  }
  TXmlItem* D = AItem.NewItem(std::string(zlm_tag::kDescription));
  while (!ADesc.empty()) {
    D->AddTextItem(std::string(zlm_tag::kLine), std::string(NextToken(ADesc, kCrLf)));
  }
}

void SaveSettings(const TZolmSettings& S, TXmlItem& XmlItem) {
  TXmlItem* E = XmlItem.NewItem(std::string(zlm_tag::kSettings));
  for (const TSettingKey& K : kSettingKeys) {
    if (std::optional<std::string> T = K.Write(S)) E->AddTextItem(std::string(K.Name), *T);
  }
}

void SaveScale(const TZolmAttribute& AAtt, TXmlItem& AItem) {
  const TZolmScale* S = AAtt.Scale();
  TXmlItem* E = AItem.NewItem(std::string(zlm_tag::kScale));
  if (S->Order() == ordNone) E->AddTextItem(std::string(zlm_tag::kOrder), "NONE");
  if (S->Order() == ordDescending) E->AddTextItem(std::string(zlm_tag::kOrder), "DESC");
  if (!S->IsInterval()) E->AddTextItem(std::string(zlm_tag::kInterval), BoolToText(false));
  const TZolmDiscreteScale* D = AAtt.DiscreteScale();
  if (D == nullptr) return;
  for (int V = 0; V < D->Count(); ++V) {
    TXmlItem* Val = E->NewItem(std::string(zlm_tag::kScaleValue));
    std::string N = D->GetNames(V);
    std::string Desc = D->GetDescriptions(V);
    if (!N.empty()) Val->AddTextItem(std::string(zlm_tag::kName), std::move(N));
    if (!Desc.empty()) Val->AddTextItem(std::string(zlm_tag::kDescription), std::move(Desc));
    if (D->IsBad(V)) {
      Val->AddTextItem(std::string(zlm_tag::kGroup), "BAD");
    } else if (D->IsGood(V)) {
      Val->AddTextItem(std::string(zlm_tag::kGroup), "GOOD");
    }
  }
}

// The value character of a rule value; a value that has no character
// (its code point would be negative or beyond U+10FFFF) is written as U+FFFD.
void AppendValueChar(std::string& Out, std::int32_t Value) {
  AppendUtf8(Out, ValueCharOrReplacement(Value));
}

void SaveFunct(const TZolmAttribute& AAtt, TXmlItem& AItem) {
  const TZolmFunction* F = AAtt.Funct();
  if (F == nullptr) return;
  TXmlItem* E = AItem.NewItem(std::string(zlm_tag::kFunction));
  std::string Desc = F->Description();
  if (!Desc.empty()) SaveDescription(*E, Desc);

  std::string Low, High, Entered;
  int EntCount = 0;
  for (const TRuleValue& R : F->Rules()) {
    AppendValueChar(Low, R.Low);
    AppendValueChar(High, R.High);
    Entered += R.Entered ? '+' : '-';
    if (R.Entered) ++EntCount;
  }
  const bool WriteHigh = High != Low;
  E->AddTextItem(std::string(zlm_tag::kLow), std::move(Low));
  if (WriteHigh) E->AddTextItem(std::string(zlm_tag::kHigh), std::move(High));
  if (EntCount < F->Count()) E->AddTextItem(std::string(zlm_tag::kEntered), std::move(Entered));
  if (F->UseWeights()) {
    E->AddTextItem(std::string(zlm_tag::kWeights), FloatArrayToText(F->RequiredWeights));
    E->AddTextItem(std::string(zlm_tag::kLocWeights), FloatArrayToTextFixed(F->ActualWeights, 2));
    E->AddTextItem(std::string(zlm_tag::kNormLocWeights),
                   FloatArrayToTextFixed(F->NormActualWeights, 2));
  }
  if (!F->UseConsist()) E->AddTextItem(std::string(zlm_tag::kConsist), BoolToText(false));
  if (F->Rounding() != 0) E->AddTextItem(std::string(zlm_tag::kRounding), IntToStr(F->Rounding()));
}

// One ATTRIBUTE element per attribute of AAtt's subtree, nested like the
// tree; the walk keeps its own stack, so any depth is written.
void SaveAttribute(const TZolmAttribute* AAtt, TXmlItem& AItem) {
  std::vector<std::pair<const TZolmAttribute*, TXmlItem*>> Stack;
  if (AAtt != nullptr) Stack.emplace_back(AAtt, &AItem);
  while (!Stack.empty()) {
    auto [A, Parent] = Stack.back();
    Stack.pop_back();
    TXmlItem* E = Parent->NewItem(std::string(zlm_tag::kAttribute));
    std::string Name = A->Name();
    std::string Desc = A->Description();
    if (!Name.empty()) E->AddTextItem(std::string(zlm_tag::kName), std::move(Name));
    if (!Desc.empty()) E->AddTextItem(std::string(zlm_tag::kDescription), std::move(Desc));
    if (A->Scale() != nullptr) SaveScale(*A, *E);
    SaveFunct(*A, *E);
    const TOptionValues& Opts = A->OptionValues();
    for (std::size_t i = 0; i < Opts.size(); ++i) {
      E->AddTextItem(std::string(zlm_tag::kOption), Opts.Get(i));
    }
    // Pushed last to first, so the first input is written first and each
    // subtree is complete before its next sibling starts.
    for (int i = A->InpCount() - 1; i >= 0; --i) {
      if (const TZolmAttribute* Inp = A->GetInputs(i)) Stack.emplace_back(Inp, E);
    }
  }
}

// The document of a whole model; the model file adds VERSION and CREATED
// and writes the model description in the description form.
void BuildModelDocument(const TZolmModel& AModel, bool AModelFile, TXmlItem& D,
                        std::string_view ACreated = {}) {
  if (AModelFile) {
    D.AddTextItem(std::string(zlm_tag::kVersion), TZolmModel::VersionString());
    D.AddTextItem(std::string(zlm_tag::kCreated),
                  ACreated.empty() ? DateTimeToIsoString(std::chrono::system_clock::now())
                                   : std::string(ACreated));
  }
  std::string Name = AModel.Name();
  if (!Name.empty()) D.AddTextItem(std::string(zlm_tag::kName), std::move(Name));
  std::string Desc = AModel.Description();
  if (!Desc.empty()) {
    if (AModelFile) {
      SaveDescription(D, Desc);
    } else {
      D.AddTextItem(std::string(zlm_tag::kDescription), std::move(Desc));
    }
  }
  for (int i = 0; i < AModel.Options().Count(); ++i) {
    D.AddTextItem(std::string(zlm_tag::kOption), AModel.Options().Strings(i));
  }
  SaveSettings(AModel.Settings(), D);
  const TZolmAttribute* Root = AModel.Root();
  for (int i = 0; i < Root->InpCount(); ++i) SaveAttribute(Root->GetInputs(i), D);
}

}  // namespace

void DropStrayOptionValues(TZolmModel& AModel, std::vector<std::string>* Warnings) {
  for (const auto& D : AModel.DropStrayOptionValues()) {
    if (Warnings == nullptr) continue;
    const int Options = AModel.OptionCount();
    Warnings->push_back(Format(msg::kStrayOptionValues, D.Attribute, D.Values,
                               D.Values == 1 ? msg::kOneOptionValue : msg::kOptionValues, Options,
                               Options == 1 ? msg::kOneOption : msg::kOptions));
  }
}

void LoadFromFile(TZolmModel& AModel, const std::string& FN, std::vector<std::string>* Warnings) {
  TXmlItem D;
  D.LoadFromFile(FN);
  if (D.Name() != zlm_tag::kZOLm) throw EZolmError(Format(msg::kUnsupportedFileFormat, FN));
  LoadRoot(AModel, D, Warnings);
}

void LoadAllFromStringList(TZolmModel& AModel, const TextLines& S,
                           std::vector<std::string>* Warnings) {
  TXmlItem D;
  D.LoadFromStringList(S);
  if (D.Name() != zlm_tag::kZOLm) {
    throw EZolmError(Format(msg::kUnsupportedFileFormat, msg::kSavedListName));
  }
  LoadRoot(AModel, D, Warnings);
}

std::unique_ptr<TZolmAttribute> LoadFromStringList(const TZolmModel&, const TextLines& AList) {
  TXmlItem D;
  D.LoadFromStringList(AList);
  if (D.Name() != zlm_tag::kSubtree) throw EZolmError(std::string(msg::kUnsupportedStringFormat));
  const TXmlItem* A = D.GetItemByName(zlm_tag::kAttribute);
  if (A == nullptr) return nullptr;
  return LoadItem(*A, nullptr);
}

void SaveToFile(TZolmModel& AModel, const std::string& FN) {
  XmlUtf8 = true;
  TXmlItem D{std::string(zlm_tag::kZOLm)};
  BuildModelDocument(AModel, true, D);
  D.SaveToFile(FN);
  AModel.SetModified(false);
}

void SaveModelFileToStringList(TZolmModel& AModel, TextLines& AList, std::string_view ACreated) {
  XmlUtf8 = true;
  TXmlItem D{std::string(zlm_tag::kZOLm)};
  BuildModelDocument(AModel, true, D, ACreated);
  D.SaveToStringList(AList);
  AModel.SetModified(false);
}

void SaveAllToStringList(TZolmModel& AModel, TextLines& AList) {
  XmlUtf8 = true;
  TXmlItem D{std::string(zlm_tag::kZOLm)};
  BuildModelDocument(AModel, false, D);
  D.SaveToStringList(AList);
  AModel.SetModified(false);
}

void SaveToStringList(const TZolmModel& AModel, const TZolmAttribute* AAtt, TextLines& AList) {
  XmlUtf8 = true;
  TXmlItem D{std::string(zlm_tag::kSubtree)};
  SaveAttribute(AAtt != nullptr ? AAtt : AModel.Root(), D);
  D.SaveToStringList(AList);
}

std::unique_ptr<TZolmAttribute> CloneSubtree(const TZolmModel& AModel, const TZolmAttribute* AAtt) {
  // The copy is read straight from the subtree document's item tree. That
  // gives what writing the document to lines and reading them back gives,
  // without the indentation of every line, which grows with the square of
  // the depth and would make deep trees impossible to clone.
  XmlUtf8 = true;
  TXmlItem D{std::string(zlm_tag::kSubtree)};
  SaveAttribute(AAtt != nullptr ? AAtt : AModel.Root(), D);
  const TXmlItem* A = D.GetItemByName(zlm_tag::kAttribute);
  if (A == nullptr) return nullptr;
  return LoadItem(*A, nullptr);
}

}  // namespace zolm
