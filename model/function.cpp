/*
 * Implements the rule table of a decision function: SetAttribute builds one rule per combination
 * of input values and charges its size against a count shared by all functions, and the accessors
 * read or write each rule's interval and entered flag by index. Argument values are never stored;
 * they are computed from a rule index and the input sizes recorded at build time, in canonical or
 * first-fastest order, and Permute moves the table between the two. Each table records its share
 * of the shared count in FCountedRules, which CountRules brings into line with the vector size and
 * the destructor gives back. Rule entries convert a rule to and from a string of value characters.
 */
#include "model/function.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <new>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/lists.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/scale.h"
#include "model/value_text.h"

namespace zolm {
namespace {

// Rules held by all functions in existence. Bounding the sum, not each table,
// keeps a small model file with several large functions from taking many
// times the memory of one.
std::atomic<std::int64_t> gHeldRules{0};

// The value character of v; U+FFFD where v has none.
void AppendValueChar(std::string& Out, std::int32_t V) {
  AppendUtf8(Out, ValueCharOrReplacement(V));
}

}  // namespace

TZolmFunction::TZolmFunction() = default;

// Gives this table's share back to the shared count, freeing room for other functions.
TZolmFunction::~TZolmFunction() { gHeldRules.fetch_sub(FCountedRules, std::memory_order_relaxed); }

void TZolmFunction::CountRules() {
  const auto Now = static_cast<std::int64_t>(FRules.size());
  // Adds only the difference from the last counted size, so a call after any change to FRules,
  // shrinking to empty included, keeps the shared total exact.
  gHeldRules.fetch_add(Now - FCountedRules, std::memory_order_relaxed);
  FCountedRules = Now;
}

std::int64_t TZolmFunction::RuleRoom() const {
  const std::int64_t Others = gHeldRules.load(std::memory_order_relaxed) - FCountedRules;
  // Room is kMaxRules minus what the other functions hold, clamped to 0..kMaxRules; e.g. with
  // others holding kMaxRules - 728 rules, this table may hold 728.
  return std::max<std::int64_t>(0, std::min(kMaxRules, kMaxRules - Others));
}

bool TZolmFunction::CanSetAttribute(const TZolmAttribute* AAtr) {
  return AAtr != nullptr && AAtr->CanCreateFunction();
}

void TZolmFunction::SetAttribute(TZolmAttribute* AAtr) {
  // Swapping with an empty vector releases the old storage, not just its elements, before the
  // count drops to this table's new size of zero.
  std::vector<TRuleValue>().swap(FRules);
  CountRules();
  FArgSizes.clear();
  FAttribute = nullptr;
  FFirstFastest = false;
  if (!CanSetAttribute(AAtr)) return;

  std::vector<int> Sizes;
  // An attribute without inputs gets one rule (the empty product), and an input with an empty
  // scale gives zero rules.
  std::int64_t Rules = 1;
  for (int i = 0; i < AAtr->InpCount(); ++i) {
    const int Size = AAtr->GetInputs(i)->Scale()->Count();
    Sizes.push_back(Size);
    // Saturates just above the Integer range, so the product never overflows.
    Rules = std::min<std::int64_t>(Rules * Size, std::int64_t{INT_MAX} + 1);
  }
  auto TooLarge = [&](std::int64_t Most) {
    const std::string Text =
        Rules > INT_MAX ? std::string(msg::kMoreThanInteger) : std::to_string(Rules);
    return EZolmError(Format(msg::kFunctTooLarge, AAtr->GetName(), Text, Most));
  };
  if (Rules > kMaxRules) throw TooLarge(kMaxRules);
  // The rules are taken from the shared count before the table is built, so two tables
  // built at once cannot both take the last room.
  const std::int64_t Before = gHeldRules.fetch_add(Rules, std::memory_order_relaxed);
  // Recording the reservation first means CountRules on the still-empty FRules hands the whole
  // reservation back.
  FCountedRules = Rules;
  if (Before + Rules > kMaxRules) {
    CountRules();
    // The room reported is what was free before this table took its share.
    throw TooLarge(std::max<std::int64_t>(0, kMaxRules - Before));
  }
  // Every combination in canonical order starts undetermined (0..top) and not entered; the
  // arguments themselves follow from the index.
  const TRuleValue Open{0, AAtr->Scale()->Count() - 1, false};
  try {
    FRules.assign(static_cast<std::size_t>(Rules), Open);
  } catch (const std::bad_alloc&) {
    // Memory ran out below the bound: that is what is reported, not a size.
    std::vector<TRuleValue>().swap(FRules);
    CountRules();
    // FCountedRules still holds the reservation here, so CountRules on the emptied table returns
    // all of it before the exception continues.
    throw;
  }
  // Attribute and sizes are set only once the table exists, so every failure above leaves the
  // function without an attribute.
  FAttribute = AAtr;
  FArgSizes = std::move(Sizes);

  const std::size_t Args = FArgSizes.size();
  // WeightFactors is resized, so existing entries keep their values and only new ones start at 0;
  // the other arrays are overwritten. The extra slot holds the constant term.
  WeightFactors.resize(Args + 1, 0.0);
  ActualWeights.assign(Args, 0.0);
  NormActualWeights.assign(Args, 0.0);
  RequiredWeights.assign(Args, 1.0);
  NormalizeSum(RequiredWeights, 100.0);
  FRecalcWeights = false;
}

void TZolmFunction::Check(int ARule) const {
  if (ARule < 0 || ARule >= Count()) detail::ThrowListIndex(ARule);
}

int TZolmFunction::TopValue() const {
  const TZolmScale* Scale = FAttribute != nullptr ? FAttribute->Scale() : nullptr;
  return Scale != nullptr ? Scale->Count() - 1 : 0;
}

int TZolmFunction::GetArgVal(int AArg, int ARule) const {
  Check(ARule);
  if (AArg < 0 || AArg >= ArgCount()) ThrowRangeError();
  int Index = ARule;
  // E.g. sizes (3,4) and rule 7: canonical gives argument 0 = 7/4 % 3 = 1 and argument 1 = 7 % 4 =
  // 3; first-fastest gives argument 0 = 7 % 3 = 1 and argument 1 = 7/3 % 4 = 2.
  if (FFirstFastest) {
    for (int b = 0; b < AArg; ++b) Index /= FArgSizes[b];
  } else {
    for (int b = ArgCount() - 1; b > AArg; --b) Index /= FArgSizes[b];
  }
  return Index % FArgSizes[AArg];
}

int TZolmFunction::GetRuleValLow(int ARule) const { return GetRule(ARule).Low; }

int TZolmFunction::GetRuleValHigh(int ARule) const { return GetRule(ARule).High; }

void TZolmFunction::SetRuleValLow(int ARule, int AVal) {
  Check(ARule);
  FRules[ARule].Low = AVal;
  AffectsWeights();
}

void TZolmFunction::SetRuleValHigh(int ARule, int AVal) {
  Check(ARule);
  FRules[ARule].High = AVal;
  AffectsWeights();
}

void TZolmFunction::SetRuleVal(int ARule, int AVal) {
  SetRuleValLow(ARule, AVal);
  SetRuleValHigh(ARule, AVal);
}

bool TZolmFunction::GetRuleEntered(int ARule) const { return GetRule(ARule).Entered; }

void TZolmFunction::SetRuleEntered(int ARule, bool AEnt) {
  Check(ARule);
  FRules[ARule].Entered = AEnt;
  AffectsWeights();
}

const TRuleValue& TZolmFunction::GetRule(int ARule) const {
  Check(ARule);
  return FRules[ARule];
}

void TZolmFunction::SetRule(int ARule, const TRuleValue& AValue) {
  Check(ARule);
  FRules[ARule] = AValue;
}

std::string TZolmFunction::GetRuleEntry(int ARule) const {
  const TRuleValue& Rule = GetRule(ARule);
  std::string Entry;
  // Reserves two bytes per character for the arguments, Low and High, and one for the sign; wider
  // UTF-8 characters just make the string grow.
  Entry.reserve(2 * (ArgCount() + 2) + 1);
  for (int b = 0; b < ArgCount(); ++b) AppendValueChar(Entry, GetArgVal(b, ARule));
  AppendValueChar(Entry, Rule.Low);
  AppendValueChar(Entry, Rule.High);
  Entry += Rule.Entered ? '+' : '-';
  return Entry;
}

void TZolmFunction::SetRuleEntry(int ARule, std::string_view AText) {
  Check(ARule);
  // The last three code points, found by walking back over UTF-8 continuation bytes.
  std::size_t Starts[3];
  int Found = 0;
  // The post-decrement visits size-1 down to 0 and stops on empty text; each byte not of the form
  // 10xxxxxx starts a code point, so Starts[0] is the last character.
  for (std::size_t Pos = AText.size(); Pos-- > 0 && Found < 3;) {
    if ((static_cast<unsigned char>(AText[Pos]) & 0xC0) != 0x80) Starts[Found++] = Pos;
  }
  if (Found < 3) throw EZolmError(Format(msg::kRuleEntryTooShort, AText));
  auto CodeAt = [&](std::size_t Pos) {
    return static_cast<std::int32_t>(NextCodePoint(AText, Pos));
  };
  TRuleValue& Rule = FRules[ARule];
  // Low comes from the third-last character and High from the second-last.
  Rule.Low = CodeAt(Starts[2]) - static_cast<std::int32_t>(kValueBase);
  Rule.High = CodeAt(Starts[1]) - static_cast<std::int32_t>(kValueBase);
  // Only the first byte of the last character is compared, so any last character other than '+'
  // leaves the rule not entered.
  Rule.Entered = AText[Starts[0]] == '+';
}

std::vector<std::string> TZolmFunction::List() const {
  std::vector<std::string> Entries;
  Entries.reserve(FRules.size());
  for (int i = 0; i < Count(); ++i) Entries.push_back(GetRuleEntry(i));
  return Entries;
}

int TZolmFunction::GetClassCount(int AClass) const {
  int N = 0;
  for (const TRuleValue& R : FRules) N += R.Low <= AClass && AClass <= R.High;
  return N;
}

int TZolmFunction::EntCount() const {
  int N = 0;
  for (const TRuleValue& R : FRules) N += R.Entered;
  return N;
}

double TZolmFunction::Determined() const {
  const int S = TopValue() + 1;
  // With S below 2 the division would be by zero, so a one-value scale counts as 0.
  if (FRules.empty() || S < 2) return 0.0;
  double Sum = 0;
  for (const TRuleValue& R : FRules) {
    // E.g. S = 5: a rule 1..3 adds 1 - 2/4 = 0.5, and a rule 2..2 adds 1; these two rules give a
    // mean of 0.75.
    Sum += 1.0 - std::abs(static_cast<double>(R.High) - R.Low) / (S - 1);
  }
  return Sum / static_cast<double>(FRules.size());
}

std::string TZolmFunction::FunctString() const {
  // The guard keeps an empty table from dividing by zero.
  const double Entered = FRules.empty() ? 0.0 : EntCount() * 100.0 / Count();
  return Format("%s %d/%d (%f%%), %s %f%% [%s]", msg::kFunctRules, EntCount(), Count(), Entered,
                msg::kFunctDetermined, Determined() * 100.0, FunctClassDistr());
}

std::string TZolmFunction::FunctClassDistr() const {
  const TZolmScale* Scale = FAttribute != nullptr ? FAttribute->Scale() : nullptr;
  if (Scale == nullptr) return {};
  const TZolmDiscreteScale* Discrete = FAttribute->DiscreteScale();
  std::string Text;
  for (int i = 0; i < Scale->Count(); ++i) {
    if (i > 0) Text += ',';
    // Without a discrete scale the names are empty, giving ":count" for each value.
    Text += Format("%s:%d", Discrete != nullptr ? Discrete->GetNames(i) : std::string(),
                   GetClassCount(i));
  }
  return Text;
}

void TZolmFunction::ClearValue(int ARule) {
  Check(ARule);
  // TopValue reads the scale's current count, which is the top used for this reset.
  FRules[ARule] = TRuleValue{0, TopValue(), false};
  AffectsWeights();
}

void TZolmFunction::ClearValues() {
  for (int i = 0; i < Count(); ++i) ClearValue(i);
}

void TZolmFunction::AssignFunction(const TZolmFunction& AFnc) {
  if (&AFnc == this) return;
  SetDescription(AFnc.GetDescription());
  FAttribute = AFnc.FAttribute;
  FRules = AFnc.FRules;
  // The copied table changes this function's share of the shared count, which CountRules settles.
  CountRules();
  FArgSizes = AFnc.FArgSizes;
  FFirstFastest = AFnc.FFirstFastest;
  WeightFactors = AFnc.WeightFactors;
  RequiredWeights = AFnc.RequiredWeights;
  ActualWeights = AFnc.ActualWeights;
  NormActualWeights = AFnc.NormActualWeights;
  FUseWeights = AFnc.FUseWeights;
  FUseConsist = AFnc.FUseConsist;
  FRounding = AFnc.FRounding;
}

void TZolmFunction::SortRules(bool AFirstFastest) {
  // When the table is already in the requested order, nothing is moved.
  if (AFirstFastest != FFirstFastest) Permute(AFirstFastest);
}

void TZolmFunction::Permute(bool ToFirstFastest) {
  // Walk the canonical order with an odometer over the arguments and keep the matching
  // first-fastest index in step with it.
  const int Args = ArgCount();
  // E.g. sizes (3,4) give strides (1,3): first-fastest index = a0 + 3*a1.
  std::vector<std::size_t> Stride(Args);  // first-fastest weight of each argument
  std::size_t W = 1;
  for (int b = 0; b < Args; ++b) {
    Stride[b] = W;
    W *= static_cast<std::size_t>(FArgSizes[b]);
  }
  std::vector<int> Arg(Args, 0);
  std::vector<TRuleValue> Out(FRules.size());
  std::size_t Other = 0;
  for (std::size_t Canon = 0; Canon < FRules.size(); ++Canon) {
    if (ToFirstFastest) {
      // The same index pair serves both directions: gathering into first-fastest order, or
      // scattering back to canonical.
      Out[Other] = FRules[Canon];
    } else {
      Out[Canon] = FRules[Other];
    }
    for (int b = Args - 1; b >= 0; --b) {
      Other += Stride[b];
      // On a wrap the digit's full span is removed from Other; e.g. with sizes (3,4), canonical 3
      // = (0,3) has Other 9, and stepping to (1,0) gives 9+3-12+1 = 1.
      if (++Arg[b] < FArgSizes[b]) break;
      Other -= Stride[b] * static_cast<std::size_t>(FArgSizes[b]);
      Arg[b] = 0;
    }
  }
  // The order flag changes only together with the table.
  FRules.swap(Out);
  FFirstFastest = ToFirstFastest;
}

}  // namespace zolm
