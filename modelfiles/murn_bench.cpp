// Benchmarks of the MURN writer and reader in memory, on a model of 13
// attributes (Top over three groups of three basic attributes, four values
// each, every rule entered) with N options, each basic attribute holding a
// single value or "*" for every option. N = 20,000 is 180,000 OPTIONVALUE
// elements; N/2, N and 2N show whether the cost grows linearly.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "foundation/textfile.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/murn.h"

namespace zolm {
namespace {

std::unique_ptr<TZolmDiscreteScale> FourValues() {
  auto S = std::make_unique<TZolmDiscreteScale>();
  for (const char* N : {"low", "medium", "high", "top"}) S->AddValue(N);
  return S;
}

void AddFunction(TZolmAttribute* A) {
  auto* F = new TZolmFunction();
  F->SetAttribute(A);
  A->SetFunct(std::unique_ptr<TZolmFunction>(F));
  for (int r = 0; r < F->Count(); ++r) F->SetRule(r, TRuleValue{r % 4, r % 4, true});
}

void BuildModel(TZolmModel& M, int Options) {
  M.SetName("benchmark");
  for (int o = 0; o < Options; ++o) M.Options().Add("option " + std::to_string(o));
  auto* Top = new TZolmAttribute("Top");
  Top->SetScale(FourValues());
  M.Root()->AddAttribute(Top);
  for (int g = 0; g < 3; ++g) {
    auto* G = new TZolmAttribute("G" + std::to_string(g));
    G->SetScale(FourValues());
    Top->AddAttribute(G);
    for (int b = 0; b < 3; ++b) {
      auto* B = new TZolmAttribute("B" + std::to_string(g) + std::to_string(b));
      B->SetScale(FourValues());
      G->AddAttribute(B);
    }
    AddFunction(G);
  }
  AddFunction(Top);
  const char* Values[] = {"0", "1", "2", "*", "3"};
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    if (!A->IsBasic()) return;
    for (int o = 0; o < Options; ++o) A->SetOptVal(o, Values[(o + A->Level()) % 5]);
  });
}

constexpr int kOptions = 20000;

void BM_SaveMurn(benchmark::State& State) {
  TZolmModel M;
  BuildModel(M, static_cast<int>(State.range(0)));
  TextLines Lines;
  for (auto _ : State) {
    SaveMurnToStringList(M, Lines);
    benchmark::DoNotOptimize(Lines.data());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_SaveMurn)
    ->Arg(kOptions / 2)
    ->Arg(kOptions)
    ->Arg(kOptions * 2)
    ->Unit(benchmark::kMillisecond);

void BM_LoadMurn(benchmark::State& State) {
  TZolmModel M;
  BuildModel(M, static_cast<int>(State.range(0)));
  TextLines Lines;
  SaveMurnToStringList(M, Lines);
  for (auto _ : State) {
    TZolmModel B;
    LoadMurnFromStringList(B, Lines, "bench");
    benchmark::DoNotOptimize(B.OptionCount());
  }
  State.SetItemsProcessed(State.iterations() * State.range(0));
}
BENCHMARK(BM_LoadMurn)
    ->Arg(kOptions / 2)
    ->Arg(kOptions)
    ->Arg(kOptions * 2)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolm
