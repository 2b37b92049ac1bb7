#include "modelfiles/exports.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "foundation/messages.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/object.h"
#include "model/rule_value.h"
#include "model/scale.h"

namespace zolm {
namespace {

// Indentation at most, in levels of the tree text and the JS "indent" codes and in spaces of
// the JS layout: deeper attributes are indented as this deep, so a tree of any depth exports
// in text linear in its size.
constexpr int kMaxIndentLevels = 200;

// A name as a JS identifier base: letters and digits lower-cased, every other character "_".
std::string JSBase(std::string_view AName) {
  std::string S;
  S.reserve(AName.size());
  for (std::size_t Pos = 0; Pos < AName.size();) {
    const char32_t C = NextCodePoint(AName, Pos);
    if (IsLetterOrDigit(C)) {
      AppendUtf8(S, LowerChar(C));
    } else {
      S += '_';
    }
  }
  return S;
}

// A name as GML writes it: every line break (CR LF, CR or LF) one space.
std::string GMLBase(std::string_view AName) {
  std::string S;
  S.reserve(AName.size());
  for (std::size_t i = 0; i < AName.size(); ++i) {
    const char C = AName[i];
    if (C == '\r' && i + 1 < AName.size() && AName[i + 1] == '\n') continue;  // the LF follows
    S += (C == '\r' || C == '\n') ? ' ' : C;
  }
  return S;
}

// The identifiers of the attributes below the root, in pre-order.
class TIdentifiers {
 public:
  TIdentifiers(const TZolmModel& AModel, bool AForJS) {
    // Case-insensitive "taken" set; per base the next suffix worth trying. The set only grows,
    // so the smallest free suffix of a base never goes down and each base's search resumes
    // where it stopped: many equal names cost linear time, not quadratic.
    std::unordered_set<std::string> Taken;
    std::unordered_map<std::string, int> NextSuffix;
    AModel.ForEachAttribute([&](TZolmAttribute* Att, int) {
      // GML's base is the name as written (line breaks as spaces), so two
      // names that differ only there still get two identifiers.
      const std::string Base = AForJS ? JSBase(Att->Name()) : GMLBase(Att->Name());
      const std::string Key = LowerCase(Base);
      std::string Id = Base;
      if (Taken.contains(Key)) {
        int& I = NextSuffix.try_emplace(Key, 1).first->second;
        while (Taken.contains(Key + "_" + std::to_string(I))) ++I;
        Id = Base + "_" + std::to_string(I);
        Taken.insert(Key + "_" + std::to_string(I));
        ++I;
      } else {
        Taken.insert(Key);
      }
      FIndex.emplace(Att, static_cast<int>(FAtts.size()));
      FAtts.push_back(Att);
      FIds.push_back(std::move(Id));
    });
  }

  int Count() const { return static_cast<int>(FAtts.size()); }
  const TZolmAttribute* Att(int I) const { return FAtts[I]; }
  const std::string& Id(int I) const { return FIds[I]; }
  // The identifier of AAtt; its name when it is not below the root (a link never leads out of
  // the tree, but a missing identifier must not break the export).
  std::string IdOf(const TZolmAttribute* AAtt) const {
    const auto It = FIndex.find(AAtt);
    return It != FIndex.end() ? FIds[It->second] : GMLBase(AAtt->Name());
  }

 private:
  std::vector<const TZolmAttribute*> FAtts;
  std::vector<std::string> FIds;
  std::unordered_map<const TZolmAttribute*, int> FIndex;
};

// Lines of a JS object literal with a running indentation.
class TJSWriter {
 public:
  explicit TJSWriter(const TLineSink& ALine) : FLine(ALine) {}

  void Prop(std::string_view Key, std::string_view Value, bool Comma) {
    std::string L = Indent();
    L += Key;
    L += ": ";
    L += Value;
    if (Comma) L += ',';
    FLine(L);
  }
  void StrProp(std::string_view Key, std::string_view Value, bool Comma = true) {
    Prop(Key, JSString(Value), Comma);
  }
  void Open(std::string_view Key, char Bracket) {
    std::string L = Indent();
    L += Key;
    L += ": ";
    L += Bracket;
    FLine(L);
    FIndent += 2;
  }
  void OpenObject() {
    FLine(Indent() + "{");
    FIndent += 2;
  }
  void Close(char Bracket, bool Comma) {
    FIndent -= 2;
    std::string L = Indent();
    L += Bracket;
    if (Comma) L += ',';
    FLine(L);
  }
  void Line(std::string_view L) { FLine(L); }

 private:
  std::string Indent() const { return std::string(std::min(FIndent, kMaxIndentLevels), ' '); }

  const TLineSink& FLine;
  int FIndent = 0;
};

std::string OrderText(TZolmOrder AOrder) {
  switch (AOrder) {
    case ordAscending:
      return "ascending";
    case ordDescending:
      return "descending";
    default:
      return "none";
  }
}

void WriteJSScale(TJSWriter& W, const TZolmAttribute& AAtt) {
  W.Open("scale", '{');
  if (const TZolmScale* S = AAtt.Scale()) {
    W.StrProp("order", OrderText(S->Order()));
    if (const TZolmDiscreteScale* D = AAtt.DiscreteScale()) {
      W.Open("values", '[');
      for (int V = 0; V < D->Count(); ++V) {
        W.OpenObject();
        W.StrProp("name", D->GetNames(V));
        W.StrProp("description", D->GetDescriptions(V));
        W.StrProp("group", D->IsBad(V) ? "bad" : D->IsGood(V) ? "good" : "neutral");
        W.Close('}', V < D->Count() - 1);
      }
      W.Close(']', true);
    }
  }
  W.Close('}', true);
}

void WriteJSFunct(TJSWriter& W, const TZolmAttribute& AAtt) {
  W.Open("funct", '{');
  if (const TZolmFunction* F = AAtt.Funct()) {
    W.StrProp("description", F->Description());
    std::string Dims = "[";
    for (int I = 0; I < AAtt.InpCount(); ++I) {
      if (I > 0) Dims += ", ";
      const TZolmScale* S = AAtt.GetInputs(I)->Scale();
      Dims += std::to_string(S != nullptr ? S->Count() : 0);
    }
    Dims += ']';
    W.Prop("dimensions", Dims, true);

    const std::vector<TRuleValue>& Rules = F->Rules();
    std::string Values = "[";
    std::string Auto = "[";
    for (std::size_t R = 0; R < Rules.size(); ++R) {
      const TRuleValue& V = Rules[R];
      if (R > 0) Values += ", ";
      if (V.Low == V.High) {
        Values += std::to_string(V.Low);
      } else {
        Values += '[';
        // 64-bit counter: High may be the largest 32-bit value.
        for (std::int64_t X = V.Low; X <= V.High; ++X) {
          if (X > V.Low) Values += ',';
          Values += std::to_string(X);
        }
        Values += ']';
      }
      if (!V.Entered) {
        if (Auto.size() > 1) Auto += ", ";
        Auto += std::to_string(R);
      }
    }
    Values += ']';
    Auto += ']';
    W.Prop("values", Values, true);
    W.Prop("auto", Auto, false);
  }
  W.Close('}', false);
}

// TreeIndent of AAtt, of its nearest kMaxIndentLevels levels only: the walk up stops there.
std::string TreeIndentCodes(const TZolmAttribute& AAtt) {
  const auto IsLast = [](const TZolmAttribute* A) {
    const TZolmAttribute* P = A->Parent();
    return P->InpIndex(A) == P->InpCount() - 1;
  };
  if (AAtt.Parent() == nullptr) return {};
  std::string Codes(1, IsLast(&AAtt) ? '+' : '*');
  for (const TZolmAttribute* A = AAtt.Parent();
       A->Parent() != nullptr && Codes.size() <= static_cast<std::size_t>(kMaxIndentLevels);
       A = A->Parent()) {
    Codes += IsLast(A) ? '%' : '|';
  }
  std::reverse(Codes.begin(), Codes.end());
  // The outermost code is the top attribute's, which is not drawn, or one beyond the limit.
  Codes.erase(0, 1);
  return Codes;
}

// The attribute object's head: everything before its inputs.
void BeginAttribute(TJSWriter& W, const TIdentifiers& Ids, const TZolmAttribute& AAtt) {
  W.OpenObject();
  W.StrProp("id", Ids.IdOf(&AAtt));
  W.StrProp("name", AAtt.Name());
  W.StrProp("description", AAtt.Description());
  W.StrProp("indent", TreeIndentCodes(AAtt));
  if (const TZolmAttribute* L = AAtt.Link()) W.StrProp("link", Ids.IdOf(L));
  W.Open("attributes", '[');
}

// The attribute object's tail: after its inputs.
void EndAttribute(TJSWriter& W, const TZolmAttribute& AAtt, bool Comma) {
  W.Close(']', true);
  WriteJSScale(W, AAtt);
  WriteJSFunct(W, AAtt);
  W.Close('}', Comma);
}

}  // namespace

std::string JSString(std::string_view AText) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string S;
  S.reserve(AText.size() + 2);
  S += '"';
  const auto AppendUnit = [&S](std::uint32_t U) {
    S += "\\u";
    for (int Shift = 12; Shift >= 0; Shift -= 4) S += kHex[(U >> Shift) & 0xF];
  };
  for (std::size_t Pos = 0; Pos < AText.size();) {
    const char32_t C = NextCodePoint(AText, Pos);
    switch (C) {
      case U'\b':
        S += "\\b";
        break;
      case U'\t':
        S += "\\t";
        break;
      case U'\n':
        S += "\\n";
        break;
      case U'\f':
        S += "\\f";
        break;
      case U'\r':
        S += "\\r";
        break;
      case U'"':
        S += "\\\"";
        break;
      case U'/':
        S += "\\/";
        break;
      case U'\\':
        S += "\\\\";
        break;
      default:
        if (C >= 0x20 && C <= 0x7E) {
          S += static_cast<char>(C);
        } else if (C > 0xFFFF) {
          // JS strings are UTF-16: a code point above the BMP is a surrogate pair.
          const std::uint32_t V = static_cast<std::uint32_t>(C) - 0x10000;
          AppendUnit(0xD800 + (V >> 10));
          AppendUnit(0xDC00 + (V & 0x3FF));
        } else {
          AppendUnit(static_cast<std::uint32_t>(C));
        }
    }
  }
  S += '"';
  return S;
}

void SaveToGMLStringList(const TZolmModel& AModel, TextLines& ALines) {
  ALines.clear();
  const TIdentifiers Ids(AModel, false);
  ALines.emplace_back("graph [");
  // Every edge runs from an attribute to one of its inputs.
  ALines.emplace_back(" directed 1");
  for (int I = 0; I < Ids.Count(); ++I) {
    const TZolmAttribute* A = Ids.Att(I);
    if (A->Link() != nullptr) continue;
    ALines.emplace_back("node [");
    ALines.push_back(" id " + GMLString(Ids.Id(I)));
    ALines.push_back(" label " + GMLString(A->Name()));
    ALines.emplace_back("]");
  }
  // Two inputs linked to one attribute give two equal edges, which graph readers take only
  // from a graph that says it has parallel edges.
  std::set<std::pair<std::string, std::string>> Edges;
  bool Parallel = false;
  for (int I = 0; I < Ids.Count(); ++I) {
    const TZolmAttribute* P = Ids.Att(I);
    for (int J = 0; J < P->InpCount(); ++J) {
      const TZolmAttribute* C = P->GetInputs(J);
      if (C->Link() != nullptr) C = C->Link();
      const std::string Source = GMLString(Ids.Id(I));
      const std::string Target = GMLString(Ids.IdOf(C));
      Parallel = !Edges.emplace(Source, Target).second || Parallel;
      ALines.emplace_back("edge [");
      ALines.push_back(" source " + Source);
      ALines.push_back(" target " + Target);
      ALines.emplace_back("]");
    }
  }
  if (Parallel) ALines.insert(ALines.begin() + 2, " multigraph 1");
  ALines.emplace_back("]");
}

void SaveToGMLFile(const TZolmModel& AModel, const std::string& FN) {
  TextLines L;
  SaveToGMLStringList(AModel, L);
  WriteTextLines(FN, L);
}

void SaveToJSStringList(const TZolmModel& AModel, TextLines& ALines, std::string_view ACreated) {
  ALines.clear();
  WriteJSLines(
      AModel, [&ALines](std::string_view L) { ALines.emplace_back(L); }, ACreated);
}

void WriteJSLines(const TZolmModel& AModel, const TLineSink& ALine, std::string_view ACreated) {
  const TIdentifiers Ids(AModel, true);
  TJSWriter W(ALine);
  W.Line("ZOLm.model = {");
  W.StrProp("name", AModel.Name());
  W.StrProp("description", AModel.Description());
  W.StrProp("version", TZolmModel::VersionString());
  W.StrProp("created", ACreated);
  W.Open("attributes", '[');

  // Explicit stack of (attribute, next input) so that deep trees cannot overflow the call stack.
  // The root's frame writes nothing itself: its inputs are the array elements.
  struct TFrame {
    const TZolmAttribute* Att;
    int Next;
  };
  std::vector<TFrame> Stack{{AModel.Root(), 0}};
  while (!Stack.empty()) {
    TFrame& F = Stack.back();
    if (F.Next < F.Att->InpCount()) {
      const TZolmAttribute* C = F.Att->GetInputs(F.Next++);
      BeginAttribute(W, Ids, *C);
      Stack.push_back({C, 0});  // F is not used after this point
      continue;
    }
    const TZolmAttribute* A = F.Att;
    Stack.pop_back();
    if (Stack.empty()) break;  // the root
    // Another object follows in the same array exactly when the parent has inputs left.
    const TFrame& Parent = Stack.back();
    EndAttribute(W, *A, Parent.Next < Parent.Att->InpCount());
  }

  W.Close(']', false);
  W.Line("}");
}

void SaveToJSStringList(const TZolmModel& AModel, TextLines& ALines) {
  SaveToJSStringList(AModel, ALines, DateTimeToIsoString(std::chrono::system_clock::now()));
}

void WriteJSLines(const TZolmModel& AModel, const TLineSink& ALine) {
  WriteJSLines(AModel, ALine, DateTimeToIsoString(std::chrono::system_clock::now()));
}

void SaveToJSFile(const TZolmModel& AModel, const std::string& FN) {
  TextLines L;
  SaveToJSStringList(AModel, L);
  WriteTextLines(FN, L);
}

namespace {

// A name or description as one field of the tree file: a tab or line break inside it (a
// description may hold several lines) would split the attribute's line, so each becomes a
// space.
void AppendField(std::string& L, std::string_view AText) {
  for (const char C : AText) L += (C == '\t' || C == '\r' || C == '\n') ? ' ' : C;
}

}  // namespace

std::string GMLString(std::string_view AText) {
  std::string S = "\"";
  S.reserve(AText.size() + 2);
  for (std::size_t Pos = 0; Pos < AText.size();) {
    const char32_t C = NextCodePoint(AText, Pos);
    if (C == U'\r' && Pos < AText.size() && AText[Pos] == '\n') continue;  // one space for CR LF
    if (C == U'\r' || C == U'\n') {
      S += ' ';
    } else if (C == U'"') {
      S += "&quot;";
    } else if (C == U'&') {
      S += "&amp;";
    } else if (C < 0x20 || C > 0x7E) {
      S += "&#" + std::to_string(static_cast<std::uint32_t>(C)) + ";";
    } else {
      S += static_cast<char>(C);
    }
  }
  S += '"';
  return S;
}

void SaveTreeToTabStringList(const TZolmModel& AModel, TextLines& ALines) {
  ALines.clear();
  AModel.ForEachAttribute([&ALines](TZolmAttribute* Att, int Depth) {
    std::string L(static_cast<std::size_t>(std::min(Depth, kMaxIndentLevels)), ' ');
    AppendField(L, Att->Name());
    L += '\t';
    L += Att->IsAggregate() ? '*' : Att->Link() != nullptr ? '>' : ':';
    L += '\t';
    if (const TZolmScale* S = Att->Scale()) {
      AppendField(L, S->ScaleString());  // value names may hold tabs and line breaks too
    } else {
      L += msg::kUndefinedScale;
    }
    L += '\t';
    AppendField(L, Att->Description());
    ALines.push_back(std::move(L));
  });
}

void SaveTreeToTabFile(const TZolmModel& AModel, const std::string& FN) {
  TextLines L;
  SaveTreeToTabStringList(AModel, L);
  WriteTextLines(FN, L);
}

}  // namespace zolm
