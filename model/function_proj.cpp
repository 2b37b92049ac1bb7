// Projections of decision functions: rows and grids of rule values cut along one or two
// arguments, and the per-value sums of rule bounds along one argument.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/errors.h"
#include "foundation/utils.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/scale.h"
#include "model/value_text.h"

namespace zolm {
namespace {

// A decoded projection string: per input the fixed value, or -1 when the input is free, and
// the inputs that carry the two axes (-1 when absent). Characters are code points, so values
// above 79 (non-ASCII characters) are compared as values, not as bytes.
struct TProjection {
  bool Valid = false;  // one character per input
  std::vector<int> Fixed;
  int Axis[2] = {-1, -1};
};

TProjection DecodeProjection(std::string_view AProj, int Args) {
  TProjection P;
  P.Fixed.reserve(static_cast<std::size_t>(Args));
  std::size_t Pos = 0;
  while (Pos < AProj.size()) {
    if (static_cast<int>(P.Fixed.size()) == Args) return P;  // too long: matches nothing
    const char32_t C = NextCodePoint(AProj, Pos);
    const int Input = static_cast<int>(P.Fixed.size());
    if (C >= kValueBase) {
      P.Fixed.push_back(static_cast<int>(ValueIndex(C)));
      continue;
    }
    P.Fixed.push_back(-1);
    if (C <= 1 && P.Axis[C] < 0) P.Axis[C] = Input;
  }
  P.Valid = static_cast<int>(P.Fixed.size()) == Args;
  return P;
}

// Value count of input AArg's scale (0 without scale).
int InputSize(const TZolmFunction& AFnc, int AArg) {
  const TZolmAttribute* Inp = AFnc.Attribute()->GetInputs(AArg);
  const TZolmScale* Scale = Inp != nullptr ? Inp->Scale() : nullptr;
  return Scale != nullptr ? Scale->Count() : 0;
}

// The whole own scale, not entered: what an element holds before a rule falls on it.
TRuleValue OpenValue(const TZolmFunction& AFnc) {
  const TZolmScale* Scale = AFnc.Attribute()->Scale();
  return TRuleValue{0, Scale != nullptr ? Scale->Count() - 1 : -1, false};
}

// Calls Visit(Rule, Args) for every rule, in table order, with its argument values. The
// arguments are stepped like an odometer in the table's current order rather than divided out
// of each index.
template <class TVisit>
void ForEachRule(const TZolmFunction& AFnc, TVisit&& Visit) {
  const std::vector<int>& Sizes = AFnc.ArgSizes();
  const std::size_t K = Sizes.size();
  const bool FirstFastest = AFnc.FirstFastest();
  std::vector<int> Args(K, 0);
  const std::vector<TRuleValue>& Rules = AFnc.Rules();
  for (std::size_t r = 0; r < Rules.size(); ++r) {
    Visit(Rules[r], Args);
    for (std::size_t i = 0; i < K; ++i) {
      const std::size_t B = FirstFastest ? i : K - 1 - i;
      if (++Args[B] < Sizes[B]) break;
      Args[B] = 0;
    }
  }
}

bool Matches(const TProjection& P, const std::vector<int>& Args) {
  for (std::size_t b = 0; b < Args.size(); ++b) {
    if (P.Fixed[b] >= 0 && P.Fixed[b] != Args[b]) return false;
  }
  return true;
}

// Element Index of an array of Size elements; ERangeError beyond it.
std::size_t At(int Index, std::size_t Size) {
  if (Index < 0 || static_cast<std::size_t>(Index) >= Size) ThrowRangeError();
  return static_cast<std::size_t>(Index);
}

}  // namespace

TRuleArray1 TZolmFunction::ProjSum(int AIdx, bool All) const {
  if (AIdx < 0 || AIdx >= ArgCount()) return {};
  // Summed wide, so that an overflow is detected instead of wrapping.
  std::vector<std::int64_t> Low(static_cast<std::size_t>(InputSize(*this, AIdx)), 0);
  std::vector<std::int64_t> High(Low.size(), 0);
  ForEachRule(*this, [&](const TRuleValue& R, const std::vector<int>& Args) {
    if (!All && !R.Entered) return;
    const std::size_t E = At(Args[AIdx], Low.size());
    Low[E] += R.Low;
    High[E] += R.High;
  });
  TRuleArray1 Result(Low.size());
  for (std::size_t E = 0; E < Low.size(); ++E) {
    if (Low[E] < INT32_MIN || Low[E] > INT32_MAX || High[E] < INT32_MIN || High[E] > INT32_MAX) {
      ThrowRangeError();
    }
    Result[E] =
        TRuleValue{static_cast<std::int32_t>(Low[E]), static_cast<std::int32_t>(High[E]), false};
  }
  return Result;
}

TRuleArray1 TZolmFunction::Projection1(std::string_view AProj) const {
  const TProjection P = DecodeProjection(AProj, ArgCount());
  if (!P.Valid || P.Axis[0] < 0) return {};
  const int Axis = P.Axis[0];
  TRuleArray1 Result(static_cast<std::size_t>(InputSize(*this, Axis)), OpenValue(*this));
  ForEachRule(*this, [&](const TRuleValue& R, const std::vector<int>& Args) {
    if (Matches(P, Args)) Result[At(Args[Axis], Result.size())] = R;
  });
  return Result;
}

TRuleArray2 TZolmFunction::Projection2(std::string_view AProj) const {
  const TProjection P = DecodeProjection(AProj, ArgCount());
  if (!P.Valid || P.Axis[0] < 0 || P.Axis[1] < 0) return {};
  const int Row = P.Axis[0];
  const int Col = P.Axis[1];
  const TRuleArray1 Line(static_cast<std::size_t>(InputSize(*this, Col)), OpenValue(*this));
  TRuleArray2 Result(static_cast<std::size_t>(InputSize(*this, Row)), Line);
  ForEachRule(*this, [&](const TRuleValue& R, const std::vector<int>& Args) {
    if (!Matches(P, Args)) return;
    TRuleArray1& Cells = Result[At(Args[Row], Result.size())];
    Cells[At(Args[Col], Cells.size())] = R;
  });
  return Result;
}

}  // namespace zolm
