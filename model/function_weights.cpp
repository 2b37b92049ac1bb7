// Weights of decision functions: the least-squares fit of the rule values to the arguments
// (actual weights), the line through the user's required weights that fills in non-entered
// rules, and the update that runs after every edit.
//
// The loops walk the table once with an odometer over the argument values (in the table's
// current order), so every operation is linear in the number of rules; only the fit's normal
// equations add a factor n^2 (n inputs, small).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/scale.h"

namespace zolm {
namespace {

// Calls Visit(Rule, X) for every rule in table order, X holding the rule's argument values.
template <class F>
void ForEachRule(const std::vector<int>& Sizes, bool FirstFastest, std::size_t Count, F&& Visit) {
  const int Args = static_cast<int>(Sizes.size());
  std::vector<int> X(Args, 0);
  for (std::size_t Rule = 0; Rule < Count; ++Rule) {
    Visit(Rule, X);
    for (int k = 0; k < Args; ++k) {
      const int a = FirstFastest ? k : Args - 1 - k;
      if (++X[a] < Sizes[a]) break;
      X[a] = 0;
    }
  }
}

double Midpoint(const TRuleValue& R) { return (static_cast<double>(R.Low) + R.High) / 2.0; }

// Sum of W[a] * X[a] for the first n arguments.
double Dot(const floatarray& W, const std::vector<int>& X) {
  double Sum = 0;
  for (std::size_t a = 0; a < X.size(); ++a) Sum += W[a] * X[a];
  return Sum;
}

// Nearest integer, exact halves to the even neighbour (independent of the rounding mode).
double RoundHalfEven(double V) {
  const double Floor = std::floor(V);
  const double Diff = V - Floor;
  if (Diff < 0.5) return Floor;
  if (Diff > 0.5) return Floor + 1;
  return std::fmod(Floor, 2.0) == 0 ? Floor : Floor + 1;
}

// The scale value 0..Top of a weighted value; a positive Rounding tips exact halves up, a
// negative one down.
int RoundToScale(double V, int Rounding, int Top) {
  if (Rounding != 0) V += Rounding * kFloatTolerance;
  // No value to give (not a number, or an own scale emptied by an edit): 0.
  if (std::isnan(V) || Top < 0) return 0;
  // Clamped before the conversion, so huge values stay in the integer range.
  V = RoundHalfEven(std::clamp(V, -1.0, static_cast<double>(Top) + 1.0));
  return std::clamp(static_cast<int>(V), 0, Top);
}

// The factor d of a Cholesky step counts as zero when it is within the real tolerance of 0
// relative to the diagonal element it came from (absolute for small elements): the rounding
// of the sums over many rules grows with their size.
bool NearZero(double D, double Diagonal) {
  return std::abs(D) <= kFloatTolerance * std::max(1.0, std::abs(Diagonal));
}

}  // namespace

void TZolmFunction::CalcActualWeights(bool All) {
  const int n = ArgCount();
  const std::size_t Dim = static_cast<std::size_t>(n) + 1;
  // Normal equations of y ~ sum(k_a * x_a) + k_n; only the upper triangle is filled.
  TMatrix A(Dim, std::vector<double>(Dim, 0.0));
  floatarray B(Dim, 0.0);
  ForEachRule(FArgSizes, FFirstFastest, FRules.size(), [&](std::size_t r, const auto& X) {
    const TRuleValue& R = FRules[r];
    if (!All && !R.Entered) return;
    const double Y = Midpoint(R);
    for (int a = 0; a < n; ++a) {
      const double Xa = X[a];
      for (int b = a; b < n; ++b) A[a][b] += Xa * X[b];
      A[a][n] += Xa;
      B[a] += Y * Xa;
    }
    A[n][n] += 1;
    B[n] += Y;
  });

  // Cholesky factorisation A = U'U. For normal equations d is never negative beyond rounding;
  // a clearly negative d (a matrix that is not positive definite) is a failure just like a d
  // of about zero, rather than a square root of a negative number.
  TMatrix U(Dim, std::vector<double>(Dim, 0.0));
  bool Failed = false;
  for (int i = 0; i <= n && !Failed; ++i) {
    double D = A[i][i];
    for (int m = 0; m < i; ++m) D -= U[m][i] * U[m][i];
    if (NearZero(D, A[i][i]) || D < 0 || !std::isfinite(D)) {
      Failed = true;
      break;
    }
    U[i][i] = std::sqrt(D);
    for (int j = i + 1; j <= n; ++j) {
      double S = A[i][j];
      for (int m = 0; m < i; ++m) S -= U[m][i] * U[m][j];
      U[i][j] = S / U[i][i];
    }
  }
  if (Failed) {
    std::fill(ActualWeights.begin(), ActualWeights.end(), 0.0);
    std::fill(NormActualWeights.begin(), NormActualWeights.end(), 0.0);
    return;
  }

  // U'z = B forward, then Uk = z backward.
  floatarray Z(Dim, 0.0);
  for (int i = 0; i <= n; ++i) {
    double S = B[i];
    for (int m = 0; m < i; ++m) S -= U[m][i] * Z[m];
    Z[i] = SameFloat(U[i][i], 0) ? 0.0 : S / U[i][i];
  }
  floatarray K(Dim, 0.0);
  for (int i = n; i >= 0; --i) {
    double S = Z[i];
    for (int m = i + 1; m <= n; ++m) S -= U[i][m] * K[m];
    K[i] = SameFloat(U[i][i], 0) ? 0.0 : S / U[i][i];
  }

  WeightFactors = K;
  ActualWeights.assign(static_cast<std::size_t>(n), 0.0);
  NormActualWeights.assign(static_cast<std::size_t>(n), 0.0);
  for (int a = 0; a < n; ++a) {
    ActualWeights[a] = std::abs(K[a]);
    // The size of the input's scale as it is now; no scale (or no such input) gives 0.
    const TZolmScale* Scale = FAttribute != nullptr && a < FAttribute->InpCount()
                                  ? FAttribute->GetInputs(a)->Scale()
                                  : nullptr;
    const double Norm = Scale != nullptr ? std::abs(K[a]) * Scale->Count() : 0.0;
    NormActualWeights[a] = std::isfinite(Norm) ? Norm : 0.0;
  }
  NormalizeSum(ActualWeights, 100.0);
  NormalizeSum(NormActualWeights, 100.0);
}

void TZolmFunction::CalcWeightKN(bool All) {
  const int n = ArgCount();
  if (static_cast<int>(RequiredWeights.size()) != n) {
    RequiredWeights.assign(static_cast<std::size_t>(n), 1.0);
    NormalizeSum(RequiredWeights, 100.0);
  }
  // Running means and centred sums (Welford): the same line as the textbook sums Sw, Sy, Sww
  // and Swy give, without their cancellation, and exactly zero spread when every weighted sum
  // is the same.
  double N = 0, MeanW = 0, MeanY = 0, Cww = 0, Cwy = 0, Sww = 0;
  ForEachRule(FArgSizes, FFirstFastest, FRules.size(), [&](std::size_t r, const auto& X) {
    const TRuleValue& R = FRules[r];
    if (!All && !R.Entered) return;
    const double W = Dot(RequiredWeights, X);
    const double Y = Midpoint(R);
    N += 1;
    const double Dw = W - MeanW;
    MeanW += Dw / N;
    MeanY += (Y - MeanY) / N;
    Cww += Dw * (W - MeanW);
    Cwy += Dw * (Y - MeanY);
    Sww += W * W;
  });
  // A zero divisor: no rule used, or (within the real tolerance, relative to the size of the
  // weighted sums) the same weighted sum for every rule used.
  const bool Ok = N > 0 && Cww > kFloatTolerance * Sww;
  const double K = Ok ? Cwy / Cww : 0.0;
  const double Intercept = Ok ? MeanY - K * MeanW : 0.0;
  if (!Ok || !std::isfinite(K) || !std::isfinite(Intercept)) {
    FFunctK = 0;
    FFunctN = 0;
    FKNState = -1;
    FUseWeights = false;
    return;
  }
  FFunctK = K;
  FFunctN = Intercept;
  FKNState = 1;
}

double TZolmFunction::Weighted(int ARule) const {
  Check(ARule);
  if (static_cast<int>(RequiredWeights.size()) < ArgCount()) ThrowRangeError();
  double Sum = 0;
  for (int a = 0; a < ArgCount(); ++a) Sum += RequiredWeights[a] * GetArgVal(a, ARule);
  return FFunctK * Sum + FFunctN;
}

double TZolmFunction::WeightedActual(int ARule) const {
  Check(ARule);
  const int n = ArgCount();
  if (static_cast<int>(WeightFactors.size()) < n + 1) ThrowRangeError();
  double Sum = 0;
  for (int a = 0; a < n; ++a) Sum += WeightFactors[a] * GetArgVal(a, ARule);
  return Sum + WeightFactors[n];
}

int TZolmFunction::WeightVal(int ARule) const {
  return RoundToScale(Weighted(ARule), FRounding, TopValue());
}

void TZolmFunction::UpdateWeightVal() {
  if (!FUseWeights) return;
  UpdateWeightValBounded(false);
}

void TZolmFunction::UpdateWeightValBounded(bool AExistingBounds) {
  if (!FUseWeights || FRules.empty()) return;
  if (static_cast<int>(RequiredWeights.size()) < ArgCount()) {
    // Only an error when some rule needs its weighted value.
    if (EntCount() < Count()) ThrowRangeError();
    return;
  }
  const int Top = TopValue();
  ForEachRule(FArgSizes, FFirstFastest, FRules.size(), [&](std::size_t r, const auto& X) {
    const TRuleValue& R = FRules[r];
    if (R.Entered) return;
    int V = RoundToScale(FFunctK * Dot(RequiredWeights, X) + FFunctN, FRounding, Top);
    if (AExistingBounds) V = std::max(R.Low, std::min(V, R.High));
    SetRuleVal(static_cast<int>(r), V);
  });
}

int TZolmFunction::LinCount(bool AAll, bool AStrict) const {
  const int n = ArgCount();
  int Result = 0;
  ForEachRule(FArgSizes, FFirstFastest, FRules.size(), [&](std::size_t r, const auto& X) {
    const TRuleValue& R = FRules[r];
    if (!AAll && !R.Entered) return;
    if (static_cast<int>(WeightFactors.size()) < n + 1) ThrowRangeError();
    const double V = Dot(WeightFactors, X) + WeightFactors[n];
    auto Passes = [&](double D) {
      return AStrict ? D - kFloatTolerance < 0.5 : D + kFloatTolerance < 0.5;
    };
    Result += Passes(std::abs(V - R.Low)) && Passes(std::abs(V - R.High));
  });
  return Result;
}

double TZolmFunction::LinDistance(bool AAll) const {
  const int n = ArgCount();
  double Sum = 0;
  double Used = 0;
  ForEachRule(FArgSizes, FFirstFastest, FRules.size(), [&](std::size_t r, const auto& X) {
    const TRuleValue& R = FRules[r];
    if (!AAll && !R.Entered) return;
    if (static_cast<int>(WeightFactors.size()) < n + 1) ThrowRangeError();
    Sum += std::abs(Dot(WeightFactors, X) + WeightFactors[n] - Midpoint(R));
    Used += 1;
  });
  return Used > 0 ? Sum / Used : 0.0;
}

void TZolmFunction::UpdateFunction(bool AFreeze) {
  if (IsConsistent()) {
    FCstState = 1;
  } else {
    FCstState = -1;
    FUseConsist = false;
  }
  if (AFreeze) return;
  // Both derivations go through the rule setters and so mark the weights out of date when
  // the function has non-entered rules.
  if (FUseConsist) {
    UpdateValues();
  } else {
    ClearNonEnteredValues();
  }
  if (FUseWeights && FRecalcWeights) CalcActualWeights(true);
  // A failed line switched UseWeights off; it is tried again after the next change.
  if ((FUseWeights || FKNState < 0) && FRecalcWeights) CalcWeightKN(false);
  if (FUseWeights) UpdateWeightValBounded(FUseConsist);
  FRecalcWeights = false;
}

}  // namespace zolm
