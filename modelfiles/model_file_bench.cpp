// Benchmarks of the model file reader and writer on a model holding about a
// million stored option values (13 attributes x 80,000 options, plus the
// option names). Reading the same file as plain lines and as an XML item
// tree is measured beside it, so the cost of the model reader itself shows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/textfile.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/model_file.h"
#include "xml/xml_item.h"

namespace zolm {
namespace {

constexpr int kOptions = 80000;

TZolmDiscreteScale* FourValues() {
  auto* S = new TZolmDiscreteScale();
  for (const char* N : {"low", "medium", "high", "top"}) S->AddValue(N);
  return S;
}

void AddFunction(TZolmAttribute* A) {
  auto* F = new TZolmFunction();
  F->SetAttribute(A);
  A->SetFunct(F);
  for (int r = 0; r < F->Count(); ++r) F->SetRule(r, TRuleValue{r % 4, r % 4, true});
}

// Top over three groups of three basic attributes; every attribute holds a
// value (one to three value characters) for every option.
void BuildModel(TZolmModel& M) {
  M.SetName("benchmark");
  for (int o = 0; o < kOptions; ++o) M.Options().Add("option " + std::to_string(o));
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
  const char* Values[] = {"0", "1", "23", "*", "013", "2"};
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    for (int o = 0; o < kOptions; ++o) A->SetOptVal(o, Values[(o + A->Level()) % 6]);
  });
}

// The benchmark model file, written once.
const std::string& ModelFile() {
  static const std::string Path = [] {
    std::string P = (std::filesystem::temp_directory_path() / "model_file_bench.zlm").string();
    TZolmModel M;
    BuildModel(M);
    SaveToFile(M, P);
    std::atexit([] { std::filesystem::remove(ModelFile()); });
    return P;
  }();
  return Path;
}

void SetBytes(benchmark::State& State) {
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(ModelFile())));
}

void BM_ReadTextLines(benchmark::State& State) {
  const std::string& FN = ModelFile();
  for (auto _ : State) {
    TextLines Lines = ReadTextLines(FN);
    benchmark::DoNotOptimize(Lines.data());
  }
  SetBytes(State);
}
BENCHMARK(BM_ReadTextLines)->Unit(benchmark::kMillisecond);

void BM_ReadXmlItemTree(benchmark::State& State) {
  const std::string& FN = ModelFile();
  for (auto _ : State) {
    TXmlItem D;
    D.LoadFromFile(FN);
    benchmark::DoNotOptimize(D.ItemCount());
  }
  SetBytes(State);
}
BENCHMARK(BM_ReadXmlItemTree)->Unit(benchmark::kMillisecond);

void BM_LoadFromFile(benchmark::State& State) {
  const std::string& FN = ModelFile();
  for (auto _ : State) {
    TZolmModel M;
    LoadFromFile(M, FN);
    benchmark::DoNotOptimize(M.Root()->InpCount());
  }
  SetBytes(State);
}
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& State) {
  TZolmModel M;
  LoadFromFile(M, ModelFile());
  const std::string Out =
      (std::filesystem::temp_directory_path() / "model_file_bench_out.zlm").string();
  for (auto _ : State) SaveToFile(M, Out);
  SetBytes(State);
  std::filesystem::remove(Out);
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolm
