// Rule comparison, consistency, monotonicity and symmetry of decision functions.
//
// The pairwise definitions (rule i against every entered rule j) are quadratic in the number
// of rules. The whole-function analyses use that the table is complete: the rules form a grid,
// "every entered rule below r" is a prefix of the grid in the product order, and a prefix
// maximum or minimum is one sweep per argument. The pairwise tests that only look at rules
// differing in one or two arguments walk the lines of the grid. Every result is the one the
// pairwise definition gives; only the single-rule tests compare pairs literally.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/scale.h"

namespace zolm {
namespace {

// Direction of an argument in a product order: a rule is below another when it is not above
// it on any argument, with unordered arguments (Dir 0) required to be equal.
enum class Dir { None, Up, Down };

Dir DirOf(TZolmOrder Order) {
  switch (Order) {
    case ordAscending:
      return Dir::Up;
    case ordDescending:
      return Dir::Down;
    default:
      return Dir::None;
  }
}

TZolmOrder OrderOf(const TZolmAttribute* Att) {
  const TZolmScale* Scale = Att != nullptr ? Att->Scale() : nullptr;
  return Scale != nullptr ? Scale->Order() : ordNone;
}

// The grid of a rule table: the distance in the table between neighbours along each argument
// (which depends on the current order of the table) and the argument sizes.
struct Grid {
  std::vector<std::size_t> Stride;
  std::vector<int> Size;
  std::size_t Count = 0;

  int Arg(std::size_t Rule, int a) const {
    return static_cast<int>(Rule / Stride[a] % static_cast<std::size_t>(Size[a]));
  }

  // Calls Visit(First) for the first rule of every line along argument a (the rule with value
  // 0 there); the line's rules are First + x * Stride[a] for x = 0 .. Size[a] - 1.
  template <class F>
  bool ForEachLine(int a, F&& Visit) const {
    const std::size_t St = Stride[a];
    const std::size_t Block = St * static_cast<std::size_t>(Size[a]);
    for (std::size_t Outer = 0; Outer < Count; Outer += Block) {
      for (std::size_t Inner = 0; Inner < St; ++Inner) {
        if (!Visit(Outer + Inner)) return false;
      }
    }
    return true;
  }
};

Grid GridOf(const std::vector<int>& Sizes, bool FirstFastest, std::size_t Count) {
  Grid G;
  const int Args = static_cast<int>(Sizes.size());
  G.Size = Sizes;
  G.Stride.assign(Args, 1);
  G.Count = Count;
  std::size_t W = 1;
  for (int k = 0; k < Args; ++k) {
    const int a = FirstFastest ? k : Args - 1 - k;
    G.Stride[a] = W;
    W *= static_cast<std::size_t>(Sizes[a]);
  }
  return G;
}

enum class Agg { Max, Min };

// For every rule r: the maximum (or minimum) of the Low (or High) ends of the entered rules
// that lie below r (r itself included) in the product order given by Dirs; with Below false,
// of those that lie above r. Rules with no such entered rule get the identity of the
// aggregate (INT_MIN, INT_MAX), which never bounds anything.
std::vector<int> PrefixOver(const Grid& G, const std::vector<Dir>& Dirs, bool Below, Agg How,
                            const std::vector<TRuleValue>& Rules, bool Low) {
  const int Identity = How == Agg::Max ? INT_MIN : INT_MAX;
  std::vector<int> M(Rules.size());
  for (std::size_t r = 0; r < Rules.size(); ++r) {
    M[r] = Rules[r].Entered ? (Low ? Rules[r].Low : Rules[r].High) : Identity;
  }
  auto Take = [How](int& Into, int From) {
    Into = How == Agg::Max ? std::max(Into, From) : std::min(Into, From);
  };
  for (int a = 0; a < static_cast<int>(Dirs.size()); ++a) {
    if (Dirs[a] == Dir::None) continue;
    // Below r along an ascending argument are the lower values: carry from value x - 1 to x.
    const bool FromLower = (Dirs[a] == Dir::Up) == Below;
    const std::size_t St = G.Stride[a];
    const int Size = G.Size[a];
    G.ForEachLine(a, [&](std::size_t First) {
      if (FromLower) {
        for (int x = 1; x < Size; ++x) Take(M[First + x * St], M[First + (x - 1) * St]);
      } else {
        for (int x = Size - 2; x >= 0; --x) Take(M[First + x * St], M[First + (x + 1) * St]);
      }
      return true;
    });
  }
  return M;
}

// For each entered rule, whether an entered rule below it has a higher end, or one above it a
// lower end, than the own order allows.
std::vector<bool> MarkInconsistent(const Grid& G, const std::vector<Dir>& Dirs,
                                   const std::vector<TRuleValue>& Rules, TZolmOrder Own) {
  // Ascending own scale: rules below must not reach higher, rules above must not reach lower.
  // Descending: the reverse.
  const bool Asc = Own == ordAscending;
  const Agg Below = Asc ? Agg::Max : Agg::Min;
  const Agg Above = Asc ? Agg::Min : Agg::Max;
  auto Violates = [Asc](int Bound, int Value, bool FromBelow) {
    return FromBelow == Asc ? Bound > Value : Bound < Value;
  };
  std::vector<bool> Bad(Rules.size(), false);
  for (const bool Low : {true, false}) {
    for (const bool FromBelow : {true, false}) {
      const std::vector<int> M =
          PrefixOver(G, Dirs, FromBelow, FromBelow ? Below : Above, Rules, Low);
      for (std::size_t r = 0; r < Rules.size(); ++r) {
        if (!Rules[r].Entered) continue;
        if (Violates(M[r], Low ? Rules[r].Low : Rules[r].High, FromBelow)) Bad[r] = true;
      }
    }
  }
  return Bad;
}

}  // namespace

TRuleCompare TZolmFunction::CompareRule(int i, int j) const {
  GetRule(i);
  GetRule(j);
  TRuleCompare Result = crEQ;
  for (int a = 0; a < ArgCount(); ++a) {
    const int x = GetArgVal(a, i);
    const int y = GetArgVal(a, j);
    if (x == y) continue;
    TRuleCompare Vote;
    switch (OrderOf(FAttribute->GetInputs(a))) {
      case ordAscending:
        Vote = x < y ? crLT : crGT;
        break;
      case ordDescending:
        Vote = x < y ? crGT : crLT;
        break;
      default:
        return crNE;
    }
    if (Result != crEQ && Result != Vote) return crNE;
    Result = Vote;
  }
  return Result;
}

TRuleCompare TZolmFunction::CompareArgValue(int a, int r1, int r2) const {
  if (a < 0 || a >= ArgCount()) ThrowRangeError();
  for (int b = 0; b < ArgCount(); ++b) {
    if (b != a && GetArgVal(b, r1) != GetArgVal(b, r2)) return crNE;
  }
  const int x = GetArgVal(a, r1);
  const int y = GetArgVal(a, r2);
  return x > y ? crGT : x < y ? crLT : crEQ;
}

TRuleCompare TZolmFunction::CompareRuleValue(int i, int j) const {
  const TRuleValue& Ri = GetRule(i);
  const TRuleValue& Rj = GetRule(j);
  return CompareIntervals(Ri.Low, Ri.High, Rj.Low, Rj.High);
}

bool TZolmFunction::RuleIsConsistentWith(int i, int j) const {
  const TZolmOrder Own = OrderOf(FAttribute);
  if (Own == ordNone || i < 0 || i >= Count() || j < 0 || j >= Count()) return true;
  const TRuleValue& Ri = FRules[i];
  const TRuleValue& Rj = FRules[j];
  const bool Asc = Own == ordAscending;
  switch (CompareRule(j, i)) {
    case crLT:  // rule j's arguments are worse
      return Asc ? Rj.Low <= Ri.Low && Rj.High <= Ri.High : Rj.Low >= Ri.Low && Rj.High >= Ri.High;
    case crGT:  // rule j's arguments are better
      return Asc ? Ri.Low <= Rj.Low && Ri.High <= Rj.High : Ri.Low >= Rj.Low && Ri.High >= Rj.High;
    default:
      return true;
  }
}

bool TZolmFunction::RuleIsConsistent(int i) const {
  if (OrderOf(FAttribute) == ordNone || i < 0 || i >= Count()) return true;
  for (int j = 0; j < Count(); ++j) {
    if (FRules[j].Entered && !RuleIsConsistentWith(i, j)) return false;
  }
  return true;
}

bool TZolmFunction::IsConsistent() const { return CountInconsistentRules() == 0; }

int TZolmFunction::CountInconsistentRules() const {
  const std::vector<bool> Bad = InconsistentRules();
  return static_cast<int>(std::count(Bad.begin(), Bad.end(), true));
}

std::vector<bool> TZolmFunction::InconsistentRules() const {
  const TZolmOrder Own = OrderOf(FAttribute);
  if (Own == ordNone || FRules.empty()) return std::vector<bool>(FRules.size(), false);
  std::vector<Dir> Dirs(ArgCount());
  for (int a = 0; a < ArgCount(); ++a) Dirs[a] = DirOf(OrderOf(FAttribute->GetInputs(a)));
  const Grid G = GridOf(FArgSizes, FFirstFastest, FRules.size());
  return MarkInconsistent(G, Dirs, FRules, Own);
}

void TZolmFunction::ClearNonEnteredValues() {
  for (int r = 0; r < Count(); ++r) {
    if (!FRules[r].Entered) ClearValue(r);
  }
}

void TZolmFunction::UpdateValues() {
  const TZolmOrder Own = OrderOf(FAttribute);
  if (Own == ordNone || FRules.empty()) {
    ClearNonEnteredValues();
    return;
  }
  std::vector<Dir> Dirs(ArgCount());
  for (int a = 0; a < ArgCount(); ++a) Dirs[a] = DirOf(OrderOf(FAttribute->GetInputs(a)));
  const Grid G = GridOf(FArgSizes, FFirstFastest, FRules.size());
  // A non-entered rule is never among its own bounds, so "below or equal" is strictly below.
  // Both bounds are taken from the entered rules alone, before any rule changes.
  const std::vector<int> LowBelow = PrefixOver(G, Dirs, true, Agg::Max, FRules, true);
  const std::vector<int> HighAbove = PrefixOver(G, Dirs, false, Agg::Min, FRules, false);
  const int Top = TopValue();
  for (int r = 0; r < Count(); ++r) {
    if (FRules[r].Entered) continue;
    int Lo = std::max(0, LowBelow[r]);
    int Hi = std::min(Top, HighAbove[r]);
    if (Own == ordDescending) std::swap(Lo, Hi);
    if (Lo > Hi) {
      ClearNonEnteredValues();
      return;
    }
    SetRuleValLow(r, Lo);
    SetRuleValHigh(r, Hi);
  }
}

TZolmFunction::TActualScaleOrder TZolmFunction::ArgActualOrder(int a) const {
  if (a < 0 || a >= ArgCount()) ThrowRangeError();
  // Every pair of entered rules on one line along a, the lower value of a first. The result
  // is asoNone as soon as one pair is incomparable or two pairs disagree, so the order in
  // which pairs are met does not matter.
  const Grid G = GridOf(FArgSizes, FFirstFastest, FRules.size());
  const std::size_t St = G.Stride[a];
  const int Size = G.Size[a];
  TActualScaleOrder Result = asoConstant;
  G.ForEachLine(a, [&](std::size_t First) {
    for (int x1 = 0; x1 < Size; ++x1) {
      const TRuleValue& R1 = FRules[First + x1 * St];
      if (!R1.Entered) continue;
      for (int x2 = x1 + 1; x2 < Size; ++x2) {
        const TRuleValue& R2 = FRules[First + x2 * St];
        if (!R2.Entered) continue;
        switch (CompareIntervals(R2.Low, R2.High, R1.Low, R1.High)) {
          case crGT:
            Result = Result == asoDescending ? asoNone : asoAscending;
            break;
          case crLT:
            Result = Result == asoAscending ? asoNone : asoDescending;
            break;
          case crNE:
            Result = asoNone;
            break;
          case crEQ:
            break;
        }
        if (Result == asoNone) return false;
      }
    }
    return true;
  });
  return Result;
}

bool TZolmFunction::IsActuallyMonotone() const {
  std::vector<Dir> Dirs(ArgCount());
  for (int a = 0; a < ArgCount(); ++a) {
    const TActualScaleOrder Order = ArgActualOrder(a);
    if (Order == asoNone) return false;
    Dirs[a] = Order == asoDescending ? Dir::Down : Dir::Up;
  }
  if (FRules.empty()) return true;
  // Arguments compared as numbers (negated where the actual order is descending): every
  // entered rule below another must have neither end above the other's ends. That covers both
  // halves of the pairwise test, as each unordered pair is met once in either role.
  const Grid G = GridOf(FArgSizes, FFirstFastest, FRules.size());
  const std::vector<int> LowBelow = PrefixOver(G, Dirs, true, Agg::Max, FRules, true);
  const std::vector<int> HighBelow = PrefixOver(G, Dirs, true, Agg::Max, FRules, false);
  for (std::size_t r = 0; r < FRules.size(); ++r) {
    if (!FRules[r].Entered) continue;
    if (LowBelow[r] > FRules[r].Low || HighBelow[r] > FRules[r].High) return false;
  }
  return true;
}

bool TZolmFunction::ArgAffects(int a) const {
  if (a < 0 || a >= ArgCount()) ThrowRangeError();
  const Grid G = GridOf(FArgSizes, FFirstFastest, FRules.size());
  const std::size_t St = G.Stride[a];
  // Some pair on a line differs exactly when some rule differs from the line's first.
  return !G.ForEachLine(a, [&](std::size_t First) {
    const TRuleValue& R0 = FRules[First];
    for (int x = 1; x < G.Size[a]; ++x) {
      const TRuleValue& R = FRules[First + x * St];
      if (R.Low != R0.Low || R.High != R0.High) return false;
    }
    return true;
  });
}

bool TZolmFunction::ArgValuePairEqual(int a, int v1, int v2) const {
  if (a < 0 || a >= ArgCount()) ThrowRangeError();
  if (v1 >= v2 || v1 < 0 || v2 >= FArgSizes[a]) return true;  // no such pair of rules
  const Grid G = GridOf(FArgSizes, FFirstFastest, FRules.size());
  const std::size_t St = G.Stride[a];
  return G.ForEachLine(a, [&](std::size_t First) {
    const TRuleValue& R1 = FRules[First + v1 * St];
    const TRuleValue& R2 = FRules[First + v2 * St];
    return R1.Low == R2.Low && R1.High == R2.High;
  });
}

bool TZolmFunction::ArgIsSymmetricWith(int i, int j) const {
  if (i < 0 || i >= ArgCount() || j < 0 || j >= ArgCount()) ThrowRangeError();
  if (FArgSizes[i] != FArgSizes[j]) return false;
  if (i == j) return true;
  const Grid G = GridOf(FArgSizes, FFirstFastest, FRules.size());
  const std::size_t Si = G.Stride[i];
  const std::size_t Sj = G.Stride[j];
  // Each rule's partner has the values of i and j exchanged; each pair is met from its lower
  // index.
  for (std::size_t k = 0; k < FRules.size(); ++k) {
    const std::size_t Xi = G.Arg(k, i);
    const std::size_t Xj = G.Arg(k, j);
    if (Xi == Xj) continue;
    const std::size_t l = k - Xi * Si - Xj * Sj + Xj * Si + Xi * Sj;
    if (l < k) continue;
    if (FRules[k].Low != FRules[l].Low || FRules[k].High != FRules[l].High) return false;
  }
  return true;
}

bool TZolmFunction::ArgIsSymmetric(int i) const {
  if (i < 0 || i >= ArgCount()) ThrowRangeError();
  for (int j = 0; j < ArgCount(); ++j) {
    if (j != i && !ArgIsSymmetricWith(i, j)) return false;
  }
  return true;
}

double TZolmFunction::ArgSymmetricity(int a) const {
  if (a < 0 || a >= ArgCount()) ThrowRangeError();
  if (ArgCount() <= 1) return 1.0;
  int N = 0;
  for (int j = 0; j < ArgCount(); ++j) N += j != a && ArgIsSymmetricWith(a, j);
  return static_cast<double>(N) / (ArgCount() - 1);
}

bool TZolmFunction::IsSymmetric() const {
  // Exchanging i with j is exchanging j with i, so each pair of arguments is tested once.
  for (int i = 0; i < ArgCount(); ++i) {
    for (int j = i + 1; j < ArgCount(); ++j) {
      if (!ArgIsSymmetricWith(i, j)) return false;
    }
  }
  return true;
}

std::string TZolmFunction::FunctStatus() const {
  if (FAttribute == nullptr) return {};
  std::string Status;
  if (!IsConsistent()) Status += FAttribute->CanUseWeights() ? 'X' : 'x';
  if (FCstState >= 0) Status += FUseConsist ? 'O' : 'o';
  if (FKNState >= 0) Status += FUseWeights ? 'W' : 'w';
  return Status;
}

}  // namespace zolm
