// Structure edits of decision functions: the rule table follows a value inserted into or
// deleted from a scale, a reversed scale, two exchanged values, or two exchanged inputs.
//
// The table holds no argument characters: a rule's arguments follow from its index and the
// argument sizes. An edit of the inputs therefore builds the new table in canonical order in
// one pass, block by block, and changes the argument sizes with it. The result is the table
// that rewriting each rule's arguments and sorting the rules would give.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "model/attribute.h"
#include "model/function.h"

namespace zolm {
namespace {

// The canonical table seen along one argument: Outer blocks (the combinations of the inputs
// before it), each of Size runs (its values) of Inner rules (the combinations after it).
struct Blocks {
  std::size_t Outer = 1;
  std::size_t Size = 0;
  std::size_t Inner = 1;
};

Blocks BlocksOf(const std::vector<int>& Sizes, int AArg) {
  Blocks B;
  for (int b = 0; b < AArg; ++b) B.Outer *= static_cast<std::size_t>(Sizes[b]);
  B.Size = static_cast<std::size_t>(Sizes[AArg]);
  for (std::size_t b = AArg + 1; b < Sizes.size(); ++b) {
    B.Inner *= static_cast<std::size_t>(Sizes[b]);
  }
  return B;
}

}  // namespace

void TZolmFunction::InsertArgValue(int AArg, int AVal) {
  if (AArg < 0 || AArg >= ArgCount() || AVal < 0 || AVal > FArgSizes[AArg]) ThrowRangeError();
  // The new number of rules, saturating just above the Integer range so that it never
  // overflows (as when the table is built).
  std::int64_t NewCount = 1;
  for (int b = 0; b < ArgCount(); ++b) {
    NewCount = std::min<std::int64_t>(NewCount * (FArgSizes[b] + (b == AArg ? 1 : 0)),
                                      std::int64_t{INT_MAX} + 1);
  }
  if (const std::int64_t Most = RuleRoom(); NewCount > Most) {
    const std::string Text =
        NewCount > INT_MAX ? std::string(msg::kMoreThanInteger) : std::to_string(NewCount);
    throw EZolmError(Format(msg::kFunctTooLarge,
                            FAttribute != nullptr ? FAttribute->GetName() : std::string(), Text,
                            Most));
  }
  SortRules(false);
  const Blocks B = BlocksOf(FArgSizes, AArg);
  // The new value's rules are open: the whole own scale, not entered. Values from AVal on
  // move up by one.
  const TRuleValue Open{0, TopValue(), false};
  std::vector<TRuleValue> Out;
  Out.reserve(static_cast<std::size_t>(NewCount));
  const auto Val = static_cast<std::size_t>(AVal);
  for (std::size_t o = 0; o < B.Outer; ++o) {
    for (std::size_t v = 0; v <= B.Size; ++v) {
      if (v == Val) {
        Out.insert(Out.end(), B.Inner, Open);
      } else {
        const auto From = FRules.begin() + static_cast<std::ptrdiff_t>(
                                               (o * B.Size + (v > Val ? v - 1 : v)) * B.Inner);
        Out.insert(Out.end(), From, From + static_cast<std::ptrdiff_t>(B.Inner));
      }
    }
  }
  FRules.swap(Out);
  CountRules();
  ++FArgSizes[AArg];
  AffectsWeights();
  UpdateFunction(false);
}

void TZolmFunction::DeleteArgValue(int AArg, int AVal) {
  if (AArg < 0 || AArg >= ArgCount() || AVal < 0 || AVal >= FArgSizes[AArg]) ThrowRangeError();
  SortRules(false);
  const Blocks B = BlocksOf(FArgSizes, AArg);
  // Compacts in place: every run keeps its relative order and moves only towards the front.
  const auto Val = static_cast<std::size_t>(AVal);
  std::size_t To = 0;
  for (std::size_t o = 0; o < B.Outer; ++o) {
    for (std::size_t v = 0; v < B.Size; ++v) {
      if (v == Val) continue;
      const std::size_t From = (o * B.Size + v) * B.Inner;
      if (From != To) {
        std::copy(FRules.begin() + static_cast<std::ptrdiff_t>(From),
                  FRules.begin() + static_cast<std::ptrdiff_t>(From + B.Inner),
                  FRules.begin() + static_cast<std::ptrdiff_t>(To));
      }
      To += B.Inner;
    }
  }
  FRules.resize(To);
  CountRules();
  --FArgSizes[AArg];
  AffectsWeights();
  UpdateFunction(false);
}

void TZolmFunction::InsertFunctionValue(int AVal) {
  // A value appended at the top (AVal = old size) moves no bound: entered rules do not reach
  // it, the closing update re-derives the others.
  for (TRuleValue& R : FRules) {
    if (R.Low >= AVal) ++R.Low;
    if (R.High >= AVal) ++R.High;
  }
  AffectsWeights();
  UpdateFunction(false);
}

void TZolmFunction::DeleteFunctionValue(int AVal) {
  // A bound on the deleted value moves to the value below it (or stays 0) and its rule is
  // open to re-derivation; bounds above it move down.
  auto Shift = [AVal](std::int32_t& Bound, bool& Entered) {
    if (Bound == AVal) Entered = false;
    if (Bound >= AVal && Bound > 0) --Bound;
  };
  for (TRuleValue& R : FRules) {
    Shift(R.Low, R.Entered);
    Shift(R.High, R.Entered);
  }
  AffectsWeights();
  UpdateFunction(false);
}

void TZolmFunction::ReverseClass() {
  const int Top = TopValue();
  for (TRuleValue& R : FRules) {
    const std::int32_t Low = R.Low;
    R.Low = Top - R.High;
    R.High = Top - Low;
  }
  if (!FRules.empty()) AffectsWeights();
  UpdateFunction(false);
}

void TZolmFunction::ReverseAttr(int AIdx) {
  if (AIdx < 0 || AIdx >= ArgCount()) return;
  SortRules(false);
  // Value v becomes c - 1 - v with c the input's size in the table, which is the size of its
  // scale as long as the caller keeps the two in step: the runs of every block are mirrored.
  const Blocks B = BlocksOf(FArgSizes, AIdx);
  for (std::size_t o = 0; o < B.Outer; ++o) {
    const auto Block = FRules.begin() + static_cast<std::ptrdiff_t>(o * B.Size * B.Inner);
    for (std::size_t v = 0; v < B.Size / 2; ++v) {
      const auto Run = Block + static_cast<std::ptrdiff_t>(v * B.Inner);
      std::swap_ranges(Run, Run + static_cast<std::ptrdiff_t>(B.Inner),
                       Block + static_cast<std::ptrdiff_t>((B.Size - 1 - v) * B.Inner));
    }
  }
  if (!FRules.empty()) AffectsWeights();
  UpdateFunction(false);
}

void TZolmFunction::ExchangeArgValues(int AArg, int AVal1, int AVal2) {
  if (AArg < 0 || AArg >= ArgCount() || AVal1 < 0 || AVal1 >= FArgSizes[AArg] || AVal2 < 0 ||
      AVal2 >= FArgSizes[AArg]) {
    ThrowRangeError();
  }
  SortRules(false);
  if (AVal1 == AVal2) return;
  // In every block the runs of the two values change places.
  const Blocks B = BlocksOf(FArgSizes, AArg);
  for (std::size_t o = 0; o < B.Outer; ++o) {
    const auto Block = FRules.begin() + static_cast<std::ptrdiff_t>(o * B.Size * B.Inner);
    const auto Run1 =
        Block + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(AVal1) * B.Inner);
    const auto Run2 =
        Block + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(AVal2) * B.Inner);
    std::swap_ranges(Run1, Run1 + static_cast<std::ptrdiff_t>(B.Inner), Run2);
  }
  if (!FRules.empty()) AffectsWeights();
  UpdateFunction(false);
}

void TZolmFunction::ExchangeFunctionValues(int AVal1, int AVal2) {
  const int Top = TopValue();
  if (AVal1 < 0 || AVal1 > Top || AVal2 < 0 || AVal2 > Top) ThrowRangeError();
  if (AVal1 == AVal2) return;
  auto Moved = [AVal1, AVal2](std::int32_t V) {
    return V == AVal1 ? AVal2 : V == AVal2 ? AVal1 : V;
  };
  for (TRuleValue& R : FRules) {
    // The values the rule held, each moved; they stay an interval when their span is as wide
    // as before.
    std::int32_t Low = Moved(R.Low), High = Low;
    for (std::int32_t V = R.Low + 1; V <= R.High; ++V) {
      Low = std::min(Low, Moved(V));
      High = std::max(High, Moved(V));
    }
    if (High - Low != R.High - R.Low) R.Entered = false;
    R.Low = Low;
    R.High = High;
  }
  if (!FRules.empty()) AffectsWeights();
  UpdateFunction(false);
}

void TZolmFunction::ExchangeArgs(int A1, int A2) {
  if (A1 < 1 || A1 > ArgCount() || A2 < 1 || A2 > ArgCount()) ThrowRangeError();
  SortRules(false);
  if (A1 == A2) return;
  const int I = A1 - 1;
  const int J = A2 - 1;
  const int Args = ArgCount();
  // Old canonical step of each argument; argument b of the new table is argument Perm(b) of
  // the old one. An odometer over the new table keeps the old index in step.
  std::vector<std::size_t> OldStride(Args);
  std::size_t W = 1;
  for (int b = Args - 1; b >= 0; --b) {
    OldStride[b] = W;
    W *= static_cast<std::size_t>(FArgSizes[b]);
  }
  auto Perm = [I, J](int b) { return b == I ? J : b == J ? I : b; };
  std::vector<int> NewSizes = FArgSizes;
  std::swap(NewSizes[I], NewSizes[J]);
  std::vector<std::size_t> Step(Args);
  for (int b = 0; b < Args; ++b) Step[b] = OldStride[Perm(b)];
  std::vector<int> X(Args, 0);
  std::vector<TRuleValue> Out(FRules.size());
  std::size_t Old = 0;
  for (std::size_t New = 0; New < Out.size(); ++New) {
    Out[New] = FRules[Old];
    for (int b = Args - 1; b >= 0; --b) {
      Old += Step[b];
      if (++X[b] < NewSizes[b]) break;
      Old -= Step[b] * static_cast<std::size_t>(NewSizes[b]);
      X[b] = 0;
    }
  }
  FRules.swap(Out);
  FArgSizes = std::move(NewSizes);
  // The per-input weights follow their inputs. WeightFactors is exchanged too, so that the
  // actual-weights model (WeightedActual, LinCount, LinDistance) stays right for the new
  // order until it is refitted; its constant stays last. An array too short for the pair (as
  // a model file may store it) is left as it is.
  for (floatarray* A : {&ActualWeights, &NormActualWeights, &RequiredWeights, &WeightFactors}) {
    if (static_cast<int>(A->size()) > std::max(I, J)) ExchangeFloats(*A, I, J);
  }
}

void TZolmFunction::SetAllEntered(bool AEntered) {
  for (TRuleValue& R : FRules) R.Entered = AEntered;
  if (!FRules.empty()) AffectsWeights();
  UpdateFunction(false);
}

void TZolmFunction::SetRulesEntered(bool AAll) {
  for (TRuleValue& R : FRules) {
    if (R.Entered || (!AAll && R.Low != R.High)) continue;
    R.Entered = true;
    AffectsWeights();
  }
  UpdateFunction(false);
}

}  // namespace zolm
