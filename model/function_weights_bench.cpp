// Benchmarks of the update after an edit and of the weight fit on 4^k rules (k inputs of 4
// ascending values, own scale of 5 values, half the rules entered with a monotone value, the
// others derived), and of an argument edit with its closing update.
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

// The full update (consistency, derivation, both fits, weighted values) after a change.
void BM_UpdateFunction(benchmark::State& State) {
  BenchFunction B(static_cast<int>(State.range(0)), State.range(1) != 0);
  for (auto _ : State) {
    B.F->AffectsWeights();
    B.F->UpdateFunction(false);
  }
  State.SetComplexityN(B.F->Count());
}
BENCHMARK(BM_UpdateFunction)->ArgsProduct({{4, 5, 6, 7}, {0, 1}});

void BM_CalcActualWeights(benchmark::State& State) {
  BenchFunction B(static_cast<int>(State.range(0)), false);
  for (auto _ : State) B.F->CalcActualWeights(true);
  State.SetComplexityN(B.F->Count());
}
BENCHMARK(BM_CalcActualWeights)->DenseRange(4, 8, 2)->Complexity();

// A value inserted into the first input and deleted again, each with its update.
void BM_InsertDeleteArgValue(benchmark::State& State) {
  BenchFunction B(static_cast<int>(State.range(0)), false);
  for (auto _ : State) {
    B.F->InsertArgValue(0, 1);
    B.F->DeleteArgValue(0, 1);
  }
  State.SetComplexityN(B.F->Count());
}
BENCHMARK(BM_InsertDeleteArgValue)->DenseRange(4, 8, 2)->Complexity();

}  // namespace
}  // namespace zolm
