// Benchmarks of the whole-function analyses on complete tables of 4^k rules (k inputs of 4
// ascending values, own scale of 5 values, half the rules entered with a monotone value), and
// the literal pairwise consistency test (every entered rule against every entered rule) for
// comparison.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "model/attribute.h"
#include "model/function.h"
#include "model/function_bench_support.h"
#include "model/scale.h"

namespace zolm {
namespace {

using bench::BenchFunction;

void BM_IsConsistent(benchmark::State& State) {
  BenchFunction B(static_cast<int>(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(B.F->IsConsistent());
  State.SetComplexityN(B.F->Count());
}
BENCHMARK(BM_IsConsistent)->DenseRange(3, 8)->Complexity();

void BM_PairwiseConsistency(benchmark::State& State) {
  BenchFunction B(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    int Bad = 0;
    for (int r = 0; r < B.F->Count(); ++r) Bad += B.F->RuleEntered(r) && !B.F->RuleIsConsistent(r);
    benchmark::DoNotOptimize(Bad);
  }
  State.SetComplexityN(B.F->Count());
}
BENCHMARK(BM_PairwiseConsistency)->DenseRange(3, 5)->Complexity();

void BM_UpdateValues(benchmark::State& State) {
  BenchFunction B(static_cast<int>(State.range(0)));
  for (auto _ : State) B.F->UpdateValues();
  State.SetComplexityN(B.F->Count());
}
BENCHMARK(BM_UpdateValues)->DenseRange(3, 8)->Complexity();

void BM_IsActuallyMonotone(benchmark::State& State) {
  BenchFunction B(static_cast<int>(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(B.F->IsActuallyMonotone());
  State.SetComplexityN(B.F->Count());
}
BENCHMARK(BM_IsActuallyMonotone)->DenseRange(3, 8)->Complexity();

void BM_IsSymmetric(benchmark::State& State) {
  BenchFunction B(static_cast<int>(State.range(0)));
  for (auto _ : State) benchmark::DoNotOptimize(B.F->IsSymmetric());
  State.SetComplexityN(B.F->Count());
}
BENCHMARK(BM_IsSymmetric)->DenseRange(3, 8)->Complexity();

}  // namespace
}  // namespace zolm
