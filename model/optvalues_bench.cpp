// Memory and speed of the compact option value store, on the scale of a large evaluation:
// 1,000,000 options of 60 attributes. Counters report the store's own bytes and the growth of
// the process's resident set (RSS) while the values are held.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/attribute.h"
#include "model/model.h"
#include "model/optvalues.h"

namespace zolm {
namespace {

long ResidentKiB() {
  std::FILE* F = std::fopen("/proc/self/status", "r");
  if (F == nullptr) return 0;
  char Line[256];
  long KiB = 0;
  while (std::fgets(Line, sizeof Line, F) != nullptr) {
    if (std::strncmp(Line, "VmRSS:", 6) == 0) KiB = std::atol(Line + 6);
  }
  std::fclose(F);
  return KiB;
}

// Typical data: mostly single values, some small sets, a few undefined or "*", and a share
// of long sets (which go to the overflow pool) given in per mille.
std::vector<std::string> Samples(int LongPerMille) {
  std::vector<std::string> S;
  std::mt19937 Rng(42);
  for (int i = 0; i < 1000; ++i) {
    const int Kind = static_cast<int>(Rng() % 1000);
    if (Kind < LongPerMille) {
      S.push_back("01234");
    } else if (Kind < 800) {
      S.push_back(std::string(1, static_cast<char>('0' + Rng() % 5)));
    } else if (Kind < 900) {
      S.push_back("12");
    } else if (Kind < 950) {
      S.push_back("*");
    } else {
      S.push_back("");
    }
  }
  return S;
}

// 60 attributes under one top attribute, each holding Options values, stored through the
// attributes as readers and evaluation do.
void BM_ModelOptionValues(benchmark::State& State) {
  const int Options = static_cast<int>(State.range(0));
  const int LongPerMille = static_cast<int>(State.range(1));
  constexpr int Attributes = 60;
  const auto Texts = Samples(LongPerMille);
  for (auto _ : State) {
    const long Before = ResidentKiB();
    auto M = std::make_unique<TZolmModel>();
    auto* Top = new TZolmAttribute("top", "");
    M->Root()->AddAttribute(Top);
    std::vector<TZolmAttribute*> Atts{Top};
    for (int a = 1; a < Attributes; ++a) {
      auto* A = new TZolmAttribute("a" + std::to_string(a), "");
      Top->AddAttribute(A);
      Atts.push_back(A);
    }
    for (TZolmAttribute* A : Atts) {
      TOptionValues& V = A->OptionValues();
      V.Reserve(static_cast<std::size_t>(Options));
      for (int o = 0; o < Options; ++o) V.Append(Texts[(o * 7 + A->GetName().size()) % 1000]);
    }
    const long After = ResidentKiB();
    std::size_t Bytes = 0;
    std::size_t Pooled = 0;
    for (const TZolmAttribute* A : Atts) {
      Bytes += A->OptionValues().MemoryUsage();
      Pooled += A->OptionValues().PooledCount();
    }
    State.counters["store_MB"] = static_cast<double>(Bytes) / 1e6;
    State.counters["rss_MB"] = static_cast<double>(After - Before) / 1024.0;
    State.counters["pooled"] = static_cast<double>(Pooled);
    State.counters["bytes_per_value"] =
        static_cast<double>(Bytes) / (static_cast<double>(Options) * Attributes);
    State.PauseTiming();
    M.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * Options * Attributes);
}
BENCHMARK(BM_ModelOptionValues)
    ->Args({1000000, 0})
    ->Args({1000000, 10})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Reading value sets cell by cell, as evaluation does.
void BM_GetValues(benchmark::State& State) {
  const auto Texts = Samples(10);
  TOptionValues V;
  for (int o = 0; o < 100000; ++o) V.Append(Texts[o % 1000]);
  std::size_t i = 0;
  for (auto _ : State) {
    benchmark::DoNotOptimize(V.GetValues(i, 5));
    if (++i == V.size()) i = 0;
  }
}
BENCHMARK(BM_GetValues);

// Decoding a cell into code points without allocation.
void BM_CodePoints(benchmark::State& State) {
  const auto Texts = Samples(0);
  TOptionValues V;
  for (int o = 0; o < 100000; ++o) V.Append(Texts[o % 1000]);
  std::size_t i = 0;
  char32_t Buf[TOptionValues::kInlineMax];
  for (auto _ : State) {
    benchmark::DoNotOptimize(V.CodePoints(i, Buf));
    if (++i == V.size()) i = 0;
  }
}
BENCHMARK(BM_CodePoints);

// Storing short texts (parsing UTF-8 into a cell).
void BM_Set(benchmark::State& State) {
  const auto Texts = Samples(0);
  TOptionValues V;
  V.Resize(100000);
  std::size_t i = 0;
  for (auto _ : State) {
    V.Set(i, Texts[i % 1000]);
    if (++i == V.size()) i = 0;
  }
}
BENCHMARK(BM_Set);

}  // namespace
}  // namespace zolm
