/*
 * Runs a what-if analysis on one option. For each unlinked basic attribute that holds a single
 * value, it sets that value one step down and one step up. After each step it re-evaluates the
 * option through the root's inputs, records the values of the aggregates above the attribute, and
 * rates the change of the top attribute. It then restores the saved text and evaluates again.
 * WhatIfLines turns the rows into table lines, and WhatIfReport puts the option and its top values
 * before them.
 */
#include "toolkit/whatif.h"

#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/lookup.h"
#include "model/model.h"
#include "model/scale.h"
#include "model/value_text.h"
#include "toolkit/text_table.h"
#include "toolkit/values.h"

namespace zolm::toolkit {

namespace {

// The lowest and highest member of a value set on AAtt's scale; false for an empty set.
bool Bounds(const TZolmAttribute& AAtt, const TByteSet& S, int& Low, int& High) {
  const TZolmDiscreteScale* Scale = AAtt.DiscreteScale();
  Low = -1;
  High = -1;
  const int Count = Scale != nullptr ? Scale->Count() : 0;
  // Only indices below the scale's count are scanned, so a set with no member there, or an
  // attribute without a discrete scale, gives false.
  for (int v = 0; v < Count; ++v) {
    if (!S.test(static_cast<std::size_t>(v))) continue;
    if (Low < 0) Low = v;
    High = v;
  }
  return Low >= 0;
}

// Compares two values of the top attribute by the ends of their sets under the scale's order.
TEffect Compare(const TZolmAttribute& Top, const TByteSet& Before, const TByteSet& After) {
  // Equal sets give Same before any scale check, so an unordered top attribute can still report
  // Same.
  if (Before == After) return TEffect::Same;
  const TZolmDiscreteScale* Scale = Top.DiscreteScale();
  int L1, H1, L2, H2;
  if (Scale == nullptr || !Scale->IsOrdered() || !Bounds(Top, Before, L1, H1) ||
      !Bounds(Top, After, L2, H2)) {
    return TEffect::Mixed;
  }
  // Both ends must move the same way. On a scale where a higher index is better, {1} to {2} gives
  // Better. {1} to {0,2} moves the ends apart and gives Mixed, and so does {0,2} to {0,1,2}, where
  // both flags hold.
  const bool NotWorse = Scale->IsBetterEq(L2, L1) && Scale->IsBetterEq(H2, H1);
  const bool NotBetter = Scale->IsWorseEq(L2, L1) && Scale->IsWorseEq(H2, H1);
  if (NotWorse && !NotBetter) return TEffect::Better;
  if (NotBetter && !NotWorse) return TEffect::Worse;
  return TEffect::Mixed;
}

std::string_view EffectText(TEffect E) {
  switch (E) {
    case TEffect::Better:
      return msg::kToolWhatIfBetter;
    case TEffect::Worse:
      return msg::kToolWhatIfWorse;
    case TEffect::Mixed:
      return msg::kToolWhatIfMixed;
    case TEffect::Same:
      break;
  }
  // Same is reached here from its case, which breaks out of the switch.
  return msg::kToolWhatIfSame;
}

void EvaluateOption(TZolmModel& AModel, int AOpt) {
  TZolmAttribute* Root = AModel.Root();
  // Only the root's inputs are evaluated, each for option AOpt alone; the root itself is not.
  for (int i = 0; i < Root->InpCount(); ++i) Root->GetInputs(i)->EvalOpts(AOpt);
}

}  // namespace

TWhatIfResult WhatIf(TZolmModel& AModel, int AOpt) {
  TWhatIfResult Result;
  Result.Option = AOpt;
  TZolmAttributeList Basic(false);
  AModel.Root()->CollectNonLinkedBasic(Basic);
  for (int b = 0; b < Basic.Count(); ++b) {
    TZolmAttribute* Att = Basic.GetObjects(b);
    TWhatIfRow Row;
    Row.Attribute = Att;
    Row.Current = OptionValueText(*Att, AOpt);
    // Path stops below the root, so Path.back() is the attribute directly under the root. An
    // attribute directly under the root gets an empty Path and no moves.
    for (TZolmAttribute* P = Att->Parent(); P != nullptr && P != AModel.Root(); P = P->Parent()) {
      Row.Path.push_back(P);
    }
    const TZolmDiscreteScale* Scale = Att->DiscreteScale();
    const std::string Saved = Att->GetOptVal(AOpt);
    const int Value = Att->GetOptValue(AOpt);
    // Text longer than one value character, such as a set of values, is not a single value and
    // gets no moves.
    const bool Single =
        Scale != nullptr && Value >= 0 && Saved.size() == Utf8Of(ValueChar(Value)).size();
    TByteSet TopBefore;
    if (Single && !Row.Path.empty()) {
      TZolmAttribute* Top = Row.Path.back();
      // TopBefore is taken once, and both moves are compared against it.
      OptionValues(*Top, AOpt, TopBefore);
      auto Move = [&](int To) {
        TWhatIfMove M;
        M.Value = To;
        Att->SetOptValue(AOpt, To);
        EvaluateOption(AModel, AOpt);
        for (TZolmAttribute* P : Row.Path) M.PathValues.push_back(OptionValueText(*P, AOpt));
        TByteSet TopAfter;
        OptionValues(*Top, AOpt, TopAfter);
        M.Effect = Compare(*Top, TopBefore, TopAfter);
        // Restoring the saved text rather than the index leaves the stored text as it was, and the
        // second evaluation restores every derived value.
        Att->SetOptVal(AOpt, Saved);
        EvaluateOption(AModel, AOpt);
        return M;
      };
      // With three values and a value of 1, Down goes to 0 and Up to 2; value 0 has no Down and
      // value 2 no Up.
      if (Value > 0) Row.Down = Move(Value - 1);
      if (Value + 1 < Scale->Count()) Row.Up = Move(Value + 1);
    }
    Result.Rows.push_back(std::move(Row));
  }
  return Result;
}

std::vector<std::string> WhatIfColumns() {
  return {std::string(msg::kToolWhatIfAttribute), std::string(msg::kToolWhatIfValue),
          std::string(msg::kToolWhatIfMove), std::string(msg::kToolWhatIfResults),
          std::string(msg::kToolWhatIfEffect)};
}

std::vector<TWhatIfLine> WhatIfLines(const TZolmModel& AModel, const TWhatIfResult& AResult) {
  std::vector<TWhatIfLine> Lines;
  const TDisplayNames Names(AModel);
  for (const TWhatIfRow& Row : AResult.Rows) {
    const std::string Name = Names(Row.Attribute);
    bool First = true;
    auto Emit = [&](const std::optional<TWhatIfMove>& M, std::string_view Arrow) {
      if (!M) return;
      std::string Chain;
      for (std::size_t p = 0; p < Row.Path.size(); ++p) {
        if (p > 0) Chain += ", ";
        Chain += Row.Path[p]->Name() + " = " + M->PathValues[p];
      }
      // Only the attribute's first line carries its name and current value.
      Lines.push_back({{First ? Name : "", First ? Row.Current : "",
                        std::string(Arrow) + " " + ValueName(*Row.Attribute, M->Value), Chain,
                        std::string(EffectText(M->Effect))},
                       Row.Attribute,
                       M->Effect});
      First = false;
    };
    Emit(Row.Down, "down to");
    Emit(Row.Up, "up to");
    // First is still true only when neither move was emitted.
    if (First) Lines.push_back({{Name, Row.Current, "-", "", ""}, Row.Attribute, std::nullopt});
  }
  return Lines;
}

std::string WhatIfReport(const TZolmModel& AModel, const TWhatIfResult& AResult) {
  std::string Out =
      Format(msg::kToolWhatIfHeading, AModel.Options().Strings(AResult.Option)) + "\n";
  TZolmAttribute* Root = AModel.Root();
  for (int i = 0; i < Root->InpCount(); ++i) {
    const TZolmAttribute& Top = *Root->GetInputs(i);
    Out += Format(msg::kToolWhatIfTop, Top.Name(), OptionValueText(Top, AResult.Option)) + "\n";
  }
  TTextTable Table;
  Table.AddRow(WhatIfColumns());
  for (const TWhatIfLine& Line : WhatIfLines(AModel, AResult)) Table.AddRow(Line.Cells);
  Out += "\n" + Table.Text();
  return Out;
}

}  // namespace zolm::toolkit
