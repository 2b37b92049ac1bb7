// The function the decision-function benchmarks work on: k inputs of 4 ascending values, an
// own scale of 5 values, 4^k rules with a value that rises with the arguments, about half of
// them entered (a fixed pseudo-random half, so runs compare).
#pragma once

#include <memory>
#include <random>
#include <string>

#include "model/attribute.h"
#include "model/function.h"
#include "model/scale.h"

namespace zolm::bench {

inline std::unique_ptr<TZolmDiscreteScale> NewScale(int Count) {
  auto S = std::make_unique<TZolmDiscreteScale>();
  for (int i = 0; i < Count; ++i) S->AddValue("v" + std::to_string(i));
  return S;
}

struct BenchFunction {
  explicit BenchFunction(int Inputs, bool UseWeights = false)
      : Att(std::make_unique<TZolmAttribute>("agg", "")) {
    Att->SetScale(NewScale(5));
    for (int i = 0; i < Inputs; ++i) {
      auto* In = new TZolmAttribute("in", "");
      In->SetScale(NewScale(4));
      Att->AddAttribute(In);
    }
    F = new TZolmFunction();
    Att->SetFunct(std::unique_ptr<TZolmFunction>(F));
    F->SetAttribute(Att.get());
    F->SetUseWeights(UseWeights);
    std::mt19937 Rng(42 + Inputs);
    for (int r = 0; r < F->Count(); ++r) {
      int Sum = 0;
      for (int a = 0; a < Inputs; ++a) Sum += F->GetArgVal(a, r);
      const int V = Sum * 4 / (3 * Inputs);
      F->SetRule(r, TRuleValue{V, V, Rng() % 2 == 0});
    }
  }
  std::unique_ptr<TZolmAttribute> Att;
  TZolmFunction* F;  // owned by Att
};

}  // namespace zolm::bench
