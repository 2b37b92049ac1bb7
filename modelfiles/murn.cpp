#include "modelfiles/murn.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/object.h"
#include "model/scale.h"
#include "model/value_text.h"
#include "modelfiles/format_support.h"
#include "xml/xml_item.h"
#include "xml/xml_text.h"

namespace zolm {

namespace {

// Element names of the format, under its name: the model file has elements of the same names,
// and a unity build compiles both files as one unit.
namespace murn_tag {
constexpr std::string_view kModel = "MODEL";
constexpr std::string_view kName = "NAME";
constexpr std::string_view kDescription = "DESCRIPTION";
constexpr std::string_view kScale = "SCALE";
constexpr std::string_view kOrdered = "ORDERED";
constexpr std::string_view kOrder = "ORDER";
constexpr std::string_view kScaleValue = "SCALEVALUE";
constexpr std::string_view kGroup = "GROUP";
constexpr std::string_view kAttribute = "ATTRIBUTE";
constexpr std::string_view kParent = "PARENT";
constexpr std::string_view kFunction = "FUNCTION";
constexpr std::string_view kAttrList = "ATTRLIST";
constexpr std::string_view kRule = "RULE";
constexpr std::string_view kCondition = "CONDITION";
constexpr std::string_view kResult = "RESULT";
constexpr std::string_view kOption = "OPTION";
constexpr std::string_view kOptionValue = "OPTIONVALUE";
constexpr std::string_view kValue = "VALUE";
}  // namespace murn_tag

constexpr std::string_view kSeparator = ";";
constexpr std::string_view kAll = "*";

// The XML unit reads and writes documents without header while a MURN
// document is handled, and is back to the standard header and UTF-8 mode
// afterwards, however the operation ends.
class TMurnXmlState {
 public:
  TMurnXmlState() {
    XmlHeader.clear();
    XmlUtf8 = false;
  }
  ~TMurnXmlState() {
    XmlHeader = std::string(kXmlStandardHeader);
    XmlUtf8 = true;
  }
  TMurnXmlState(const TMurnXmlState&) = delete;
  TMurnXmlState& operator=(const TMurnXmlState&) = delete;
};

// Hash for maps keyed by std::string that are searched with string views.
struct TTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view S) const noexcept {
    return std::hash<std::string_view>{}(S);
  }
};

template <class V>
using TTextMap = std::unordered_map<std::string, V, TTextHash, std::equal_to<>>;

// ---- Reading ----

// What one reading keeps beside the model: the named scales, the function
// names of the attributes, fast lookups of attributes by name and of value
// indices by value name.
class TMurnReader {
 public:
  explicit TMurnReader(TZolmModel& AModel) : FModel(AModel) {}

  void Read(const TXmlItem& D) {
    ForEachChild(D, [this](const TXmlItem& C) {
      const std::string& N = C.Name();
      if (N == murn_tag::kName) {
        FModel.SetName(C.Text());
      } else if (N == murn_tag::kDescription) {
        FModel.SetDescription(C.Text());
      } else if (N == murn_tag::kScale) {
        ReadScale(C);
      } else if (N == murn_tag::kAttribute) {
        ReadAttribute(C);
      } else if (N == murn_tag::kFunction) {
        ReadFunction(C);
      } else if (N == murn_tag::kOption) {
        ReadOption(C);
      }
    });
  }

 private:
  void ReadScale(const TXmlItem& AItem) {
    auto S = std::make_unique<TZolmDiscreteScale>();
    S->SetName(AItem.GetItemAsString(murn_tag::kName));
    S->SetDescription(AItem.GetItemAsString(murn_tag::kDescription));
    // Lowest and highest value index of each group.
    int GoodLow = 2147483647;
    int GoodHigh = -1;
    int BadLow = 2147483647;
    int BadHigh = -1;
    ForEachChild(AItem, [&](const TXmlItem& C) {
      const std::string& N = C.Name();
      if (N == murn_tag::kOrdered) {
        if (C.Text() == "NO") S->SetOrder(ordNone);
      } else if (N == murn_tag::kOrder) {
        if (C.Text() == "ASC") {
          S->SetOrder(ordAscending);
        } else if (C.Text() == "DESC") {
          S->SetOrder(ordDescending);
        }
      } else if (N == murn_tag::kScaleValue) {
        S->AddValue(C.GetItemAsString(murn_tag::kName), C.GetItemAsString(murn_tag::kDescription));
        const int V = S->Count() - 1;
        ForEachChild(C, [&](const TXmlItem& G) {
          if (G.Name() != murn_tag::kGroup) return;
          if (G.Text() == "GOOD") {
            GoodLow = std::min(GoodLow, V);
            GoodHigh = std::max(GoodHigh, V);
          } else if (G.Text() == "BAD") {
            BadLow = std::min(BadLow, V);
            BadHigh = std::max(BadHigh, V);
          }
        });
      }
    });
    // The good values are the high ones on an ascending scale and the low
    // ones on a descending scale, so the thresholds are the inner ends of the
    // two groups; a missing group puts its threshold beyond every value. An
    // unordered scale has neither group, whatever the document says, so
    // that equal scales compare equal.
    if (S->Order() == ordDescending) {
      S->SetGood(GoodHigh);
      S->SetBad(BadLow);
    } else if (S->Order() == ordAscending) {
      S->SetGood(GoodLow);
      S->SetBad(BadHigh);
    } else {
      S->SetGood(2147483647);
      S->SetBad(-1);
    }
    FScaleByName.try_emplace(S->GetName(), S.get());
    FScales.push_back(std::move(S));
  }

  void ReadAttribute(const TXmlItem& AItem) {
    auto A = std::make_unique<TZolmAttribute>(AItem.GetItemAsString(murn_tag::kName),
                                              AItem.GetItemAsString(murn_tag::kDescription));
    TZolmAttribute* Parent = nullptr;
    ForEachChild(AItem, [&](const TXmlItem& C) {
      const std::string& N = C.Name();
      if (N == murn_tag::kParent) {
        if (!C.Text().empty()) Parent = AttributeByName(C.Text());
      } else if (N == murn_tag::kScale) {
        const auto It = FScaleByName.find(C.Text());
        if (It == FScaleByName.end()) return;
        auto Copy = std::make_unique<TZolmDiscreteScale>();
        Copy->AssignScale(*It->second);
        A->SetScale(std::move(Copy));
      } else if (N == murn_tag::kFunction) {
        FFunctionNames.try_emplace(LowerCase(C.Text()), A.get());
      }
    });
    if (Parent == nullptr) Parent = FModel.Root();
    // A function read before this input was added has a rule table for
    // fewer inputs, which no operation could use: the parent loses it.
    Parent->FreeFunctions();
    TZolmAttribute* Added = A.release();
    Parent->AddAttribute(Added);
    // A second attribute of a name may come before the first in pre-order
    // (as an input of an attribute read earlier), so the first of the name
    // is looked up again when it is next asked for.
    auto [It, New] = FAttributeByName.try_emplace(Added->GetName(), TFirstOfName{Added, true});
    if (!New) It->second.Known = false;
  }

  void ReadFunction(const TXmlItem& AItem) {
    const std::string& N = AItem.GetItemAsString(murn_tag::kName);
    const std::string& L = AItem.GetItemAsString(murn_tag::kAttrList);
    const auto Found = FFunctionNames.find(LowerCase(N));
    if (Found == FFunctionNames.end()) throw EZolmError(Format(msg::kMurnUnknownFunction, N));
    TZolmAttribute* A = Found->second;
    std::string_view Rest = L;
    for (int i = 0; i < A->InpCount(); ++i) {
      if (NextToken(Rest, kSeparator) != A->GetInputs(i)->GetName()) {
        throw EZolmError(Format(msg::kMurnFunctionParameters, N, L));
      }
    }
    if (!A->CanCreateFunction()) throw EZolmError(Format(msg::kMurnCannotCreateFunction, N));

    // The new function replaces the attribute's only when every rule was read.
    auto F = std::make_unique<TZolmFunction>();
    F->SetAttribute(A);
    const std::vector<int>& Sizes = F->ArgSizes();
    ForEachChild(AItem, [&](const TXmlItem& R) {
      if (R.Name() != murn_tag::kRule) return;
      const int V = ValueIndex(A, R.GetItemAsString(murn_tag::kResult));
      std::string_view Cond = R.GetItemAsString(murn_tag::kCondition);
      // The canonical index of the argument values: the first input most
      // significant, the last varying fastest.
      std::int64_t Rule = 0;
      for (int i = 0; i < A->InpCount(); ++i) {
        const int Arg = ValueIndex(A->GetInputs(i), NextToken(Cond, kSeparator));
        Rule = Rule * Sizes[static_cast<std::size_t>(i)] + Arg;
      }
      if (Rule < 0 || Rule >= F->Count()) return;
      F->SetRuleVal(static_cast<int>(Rule), V);
      F->SetRuleEntered(static_cast<int>(Rule), true);
    });
    A->SetFunct(std::move(F));
  }

  void ReadOption(const TXmlItem& AItem) {
    // Values go to the position of this option among the model's options,
    // so an attribute that one option leaves out does not shift the values
    // of the options after it.
    const int Opt = FModel.OptionCount();
    FModel.AddOption(AItem.GetItemAsString(murn_tag::kName));
    ForEachChild(AItem, [&](const TXmlItem& C) {
      if (C.Name() != murn_tag::kOptionValue) return;
      const std::string& AttName = C.GetItemAsString(murn_tag::kAttribute);
      const std::string& Value = C.GetItemAsString(murn_tag::kValue);
      if (AttName.empty() || Value.empty()) return;
      TZolmAttribute* A = AttributeByName(AttName);
      if (Value == kAll) {
        if (A != nullptr) A->SetOptVal(Opt, kAll);
        return;
      }
      const std::string Text = OptionText(A, Value);
      A->SetOptVal(Opt, Text);
    });
  }

  // The option value string of a value text: the value character of the
  // value of that name, or, when no value has that name, the characters of
  // the ";"-separated value names in the order given.
  std::string OptionText(TZolmAttribute* A, std::string_view Value) {
    std::string Text;
    const int V = FindValue(A, Value);
    if (V >= 0 || Value.find(kSeparator) == std::string_view::npos) {
      AppendUtf8(Text, kValueBase + static_cast<char32_t>(ValueIndex(A, Value)));
      return Text;
    }
    std::string_view Rest = Value;
    while (!Rest.empty()) {
      const int Member = ValueIndex(A, NextToken(Rest, kSeparator));
      AppendUtf8(Text, kValueBase + static_cast<char32_t>(Member));
    }
    return Text;
  }

  // The first attribute in pre-order named AName. The tree is walked only
  // when an attribute of that name was added since the last walk, so the
  // many lookups of the option values cost no walk, also for names that
  // several (linked) attributes share.
  TZolmAttribute* AttributeByName(std::string_view AName) {
    const auto It = FAttributeByName.find(AName);
    if (It == FAttributeByName.end()) return nullptr;
    TFirstOfName& F = It->second;
    if (!F.Known) {
      F.First = FModel.AttributeByName(AName);
      F.Known = true;
    }
    return F.First;
  }

  // The index of the first value named AName on A's discrete scale; -1 when
  // there is none (or no attribute, or no discrete scale). The names of a
  // scale are gathered once per attribute: an attribute's scale does not
  // change after its element was read.
  int FindValue(const TZolmAttribute* A, std::string_view AName) {
    const TZolmDiscreteScale* D = A != nullptr ? A->DiscreteScale() : nullptr;
    if (D == nullptr) return -1;
    auto [It, New] = FValueNames.try_emplace(A);
    TTextMap<int>& Names = It->second;
    if (New) {
      for (int v = 0; v < D->Count(); ++v) Names.try_emplace(D->GetNames(v), v);
    }
    const auto Found = Names.find(AName);
    return Found != Names.end() ? Found->second : -1;
  }

  // FindValue, failing like ScaleValueIndex when there is no such value.
  int ValueIndex(const TZolmAttribute* A, std::string_view AName) {
    const int V = FindValue(A, AName);
    return V >= 0 ? V : ScaleValueIndex(A, AName);
  }

  TZolmModel& FModel;
  std::vector<std::unique_ptr<TZolmDiscreteScale>> FScales;
  TTextMap<TZolmDiscreteScale*> FScaleByName;  // the first scale of each name
  TTextMap<TZolmAttribute*> FFunctionNames;    // lower-case name -> first attribute
  // Attributes by exact name: the first in pre-order, when known.
  struct TFirstOfName {
    TZolmAttribute* First;
    bool Known;
  };
  TTextMap<TFirstOfName> FAttributeByName;
  std::unordered_map<const TZolmAttribute*, TTextMap<int>> FValueNames;
};

void ReadDocument(TZolmModel& AModel, const TXmlItem& D, const std::string& AName) {
  if (D.Name() != murn_tag::kModel) throw EZolmError(Format(msg::kUnsupportedFileFormat, AName));
  AModel.Clear();
  TMurnReader Reader(AModel);
  Reader.Read(D);
  // Values are read per option, so none lies past the count; kept for the rule every
  // reader follows.
  AModel.DropStrayOptionValues();
  AModel.Modify();
}

// ---- Writing ----

// The value names of a scale, taken once per attribute; "" for an index
// that is no value (a rule value outside the scale, no discrete scale).
class TNameTable {
 public:
  explicit TNameTable(const TZolmAttribute* A) {
    if (const TZolmDiscreteScale* D = A != nullptr ? A->DiscreteScale() : nullptr) {
      FNames.reserve(static_cast<std::size_t>(D->Count()));
      for (int v = 0; v < D->Count(); ++v) FNames.push_back(D->GetNames(v));
    }
  }
  bool Has(std::int64_t V) const { return V >= 0 && V < static_cast<std::int64_t>(FNames.size()); }
  const std::string& Name(std::int64_t V) const {
    static const std::string kNone;
    return Has(V) ? FNames[static_cast<std::size_t>(V)] : kNone;
  }
  // The first value of that name, as the reader finds it; -1 when none.
  int Find(std::string_view AName) const {
    if (FFirst.empty()) {
      for (std::size_t v = 0; v < FNames.size(); ++v) {
        FFirst.try_emplace(FNames[v], static_cast<int>(v));
      }
    }
    const auto It = FFirst.find(AName);
    return It != FFirst.end() ? It->second : -1;
  }

 private:
  std::vector<std::string> FNames;
  mutable TTextMap<int> FFirst;  // built on the first Find
};

// The option value string the reader makes of a VALUE text (the whole text
// as one value name first, else its ";"-separated names); nullopt when the
// reader would refuse or skip the text.
std::optional<std::string> ReadBack(const TNameTable& Names, std::string_view Value) {
  if (Value.empty()) return std::nullopt;
  std::string Text;
  const int V = Names.Find(Value);
  if (V >= 0 || Value.find(kSeparator) == std::string_view::npos) {
    if (V < 0) return std::nullopt;
    AppendUtf8(Text, kValueBase + static_cast<char32_t>(V));
    return Text;
  }
  std::string_view Rest = Value;
  while (!Rest.empty()) {
    const int Member = Names.Find(NextToken(Rest, kSeparator));
    if (Member < 0) return std::nullopt;
    AppendUtf8(Text, kValueBase + static_cast<char32_t>(Member));
  }
  return Text;
}

void WriteMurnScale(const std::string& AName, const TZolmScale& S, TXmlItem& D) {
  TXmlItem* Item = D.NewItem(std::string(murn_tag::kScale));
  Item->AddTextItem(std::string(murn_tag::kName), AName);
  Item->AddTextItem(std::string(murn_tag::kOrdered), S.IsOrdered() ? "YES" : "NO");
  if (S.IsOrdered())
    Item->AddTextItem(std::string(murn_tag::kOrder), S.IsReverse() ? "DESC" : "ASC");
  const auto* Disc = dynamic_cast<const TZolmDiscreteScale*>(&S);
  if (Disc == nullptr) return;
  for (int v = 0; v < Disc->Count(); ++v) {
    TXmlItem* Val = Item->NewItem(std::string(murn_tag::kScaleValue));
    std::string N = Disc->GetNames(v);
    std::string Desc = Disc->GetDescriptions(v);
    if (!N.empty()) Val->AddTextItem(std::string(murn_tag::kName), std::move(N));
    if (!Desc.empty()) Val->AddTextItem(std::string(murn_tag::kDescription), std::move(Desc));
    // A value can be both bad and good (the two thresholds meet on it);
    // then both groups are written, so that the reader restores it.
    if (Disc->IsBad(v)) Val->AddTextItem(std::string(murn_tag::kGroup), "BAD");
    if (Disc->IsGood(v)) Val->AddTextItem(std::string(murn_tag::kGroup), "GOOD");
  }
}

void WriteMurnAttribute(const TZolmModel& M, const TScaleStrings& Scales, const TZolmAttribute& A,
                        TXmlItem& D) {
  TXmlItem* Item = D.NewItem(std::string(murn_tag::kAttribute));
  std::string N = A.GetName();
  std::string Desc = A.GetDescription();
  if (!N.empty()) Item->AddTextItem(std::string(murn_tag::kName), N);
  if (!Desc.empty()) Item->AddTextItem(std::string(murn_tag::kDescription), std::move(Desc));
  if (A.Parent() != nullptr && A.Parent() != M.Root()) {
    Item->AddTextItem(std::string(murn_tag::kParent), A.Parent()->GetName());
  }
  if (const TZolmScale* S = A.Scale()) {
    for (int i = 0; i < Scales.Count(); ++i) {
      if (S->Equal(Scales.Objects(i))) {
        Item->AddTextItem(std::string(murn_tag::kScale), Scales.Strings(i));
        break;
      }
    }
  }
  Item->AddTextItem(std::string(murn_tag::kFunction), std::move(N));
}

void WriteMurnFunction(const TZolmAttribute& A, const TZolmFunction& F, TXmlItem& D) {
  TXmlItem* Item = D.NewItem(std::string(murn_tag::kFunction));
  Item->AddTextItem(std::string(murn_tag::kName), A.GetName());
  const int K = A.InpCount();
  std::string List;
  std::vector<TNameTable> Inputs;
  Inputs.reserve(static_cast<std::size_t>(K));
  for (int i = 0; i < K; ++i) {
    if (i > 0) List += kSeparator;
    List += A.GetInputs(i)->GetName();
    Inputs.emplace_back(A.GetInputs(i));
  }
  Item->AddTextItem(std::string(murn_tag::kAttrList), std::move(List));
  const TNameTable Own(&A);
  // Every argument and the lower value must have a name, or the reader would
  // refuse the document: a rule table built for fewer inputs than the
  // attribute has now, or a value outside a scale, fails the writing.
  std::string Cond;
  for (int r = 0; r < F.Count(); ++r) {
    Cond.clear();
    for (int i = 0; i < K; ++i) {
      const TNameTable& Names = Inputs[static_cast<std::size_t>(i)];
      const int V = i < F.ArgCount() ? F.GetArgVal(i, r) : -1;
      if (!Names.Has(V)) throw EZolmError(Format(msg::kMurnNoRuleName, r, A.GetName()));
      if (i > 0) Cond += kSeparator;
      Cond += Names.Name(V);
    }
    const int Low = F.GetRuleValLow(r);
    if (!Own.Has(Low)) throw EZolmError(Format(msg::kMurnNoRuleName, r, A.GetName()));
    TXmlItem* Rule = Item->NewItem(std::string(murn_tag::kRule));
    Rule->AddTextItem(std::string(murn_tag::kCondition), Cond);
    Rule->AddTextItem(std::string(murn_tag::kResult), Own.Name(Low));
  }
}

// The VALUE text of an option value string: "*" for "" and "*", otherwise
// the names of the values its characters stand for, joined by ";" - when
// the reader gets the same values back from that text. A name holding ";",
// an empty name or a name an earlier value of the scale bears would make it
// read other values or refuse the file; such a value is written as "*"
// (unknown) rather than as a wrong value.
std::string OptionValueName(const TZolmAttribute& A, const TNameTable& Names, int AOpt) {
  const std::string S = A.GetOptVal(AOpt);
  if (S.empty() || S == kAll) return std::string(kAll);
  std::string Text;
  std::size_t Pos = 0;
  bool First = true;
  while (Pos < S.size()) {
    const std::int64_t V = std::int64_t{NextCodePoint(S, Pos)} - kValueBase;
    if (!Names.Has(V)) throw EZolmError(Format(msg::kMurnNoValueName, S, A.GetName()));
    if (!First) Text += kSeparator;
    Text += Names.Name(V);
    First = false;
  }
  if (ReadBack(Names, Text) != S) return std::string(kAll);
  return Text;
}

void BuildDocument(const TZolmModel& M, TXmlItem& D) {
  TScaleStrings Scales;
  M.GetDifferentScales(Scales);
  const std::string MName = M.GetName();
  const std::string MDesc = M.GetDescription();
  if (!MName.empty()) D.AddTextItem(std::string(murn_tag::kName), MName);
  if (!MDesc.empty()) D.AddTextItem(std::string(murn_tag::kDescription), MDesc);
  for (int i = 0; i < Scales.Count(); ++i) WriteMurnScale(Scales.Strings(i), *Scales.Objects(i), D);

  std::vector<const TZolmAttribute*> Basic;
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    WriteMurnAttribute(M, Scales, *A, D);
    if (A->IsBasic()) Basic.push_back(A);
  });
  // A function of an attribute that cannot have one (it holds no rule) is
  // left out: the reader would refuse it.
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    const TZolmFunction* F = A->Funct();
    if (F != nullptr && A->CanCreateFunction()) WriteMurnFunction(*A, *F, D);
  });

  std::vector<TNameTable> Names;
  std::vector<std::string> BasicNames;
  Names.reserve(Basic.size());
  BasicNames.reserve(Basic.size());
  for (const TZolmAttribute* A : Basic) {
    Names.emplace_back(A);
    BasicNames.push_back(A->GetName());
  }
  for (int o = 0; o < M.OptionCount(); ++o) {
    TXmlItem* Item = D.NewItem(std::string(murn_tag::kOption));
    Item->AddTextItem(std::string(murn_tag::kName), M.Options().Strings(o));
    for (std::size_t b = 0; b < Basic.size(); ++b) {
      TXmlItem* Val = Item->NewItem(std::string(murn_tag::kOptionValue));
      Val->AddTextItem(std::string(murn_tag::kAttribute), BasicNames[b]);
      Val->AddTextItem(std::string(murn_tag::kValue), OptionValueName(*Basic[b], Names[b], o));
    }
  }
}

}  // namespace

void LoadFromMurnFile(TZolmModel& AModel, const std::string& FN) {
  TMurnXmlState State;
  TXmlItem D;
  D.LoadFromFile(FN);
  ReadDocument(AModel, D, FN);
}

void LoadMurnFromStringList(TZolmModel& AModel, const TextLines& AList, const std::string& AName) {
  TMurnXmlState State;
  TXmlItem D;
  D.LoadFromStringList(AList);
  ReadDocument(AModel, D, AName);
}

namespace {

// The MURN text of AModel. Not every model has one that reads back (a function's input value
// named with ";", say): such a text is refused, never written.
TextLines CheckedMurnLines(const TZolmModel& AModel) {
  TextLines Lines;
  {
    TMurnXmlState State;
    TXmlItem D{std::string(murn_tag::kModel)};
    BuildDocument(AModel, D);
    D.SaveToStringList(Lines);
  }
  // Reading sets the parser's character mode from the header; a save leaves it as it was.
  const bool Utf8 = XmlUtf8;
  TZolmModel Back;
  try {
    LoadMurnFromStringList(Back, Lines, std::string(msg::kMemoryName));
  } catch (const Exception& E) {
    XmlUtf8 = Utf8;
    throw EZolmError(Format(msg::kFormatReadBack, "MURN", E.what()));
  }
  XmlUtf8 = Utf8;
  return Lines;
}

}  // namespace

void SaveToMurnFile(TZolmModel& AModel, const std::string& FN) {
  WriteTextLines(FN, CheckedMurnLines(AModel));
  AModel.SetModified(false);
}

void SaveMurnToStringList(TZolmModel& AModel, TextLines& AList) {
  AList = CheckedMurnLines(AModel);
  AModel.SetModified(false);
}

}  // namespace zolm
