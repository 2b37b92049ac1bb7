// Benchmarks of the model file reader and writer on models of 13
// attributes holding a value for each of N options (N = 80,000 gives about
// a million stored option values), plus the N option names. Reading the
// same file as plain lines and as an XML item tree is measured beside it,
// so the cost of the model reader itself shows; loading at N/2, N and 2N
// shows that it grows linearly.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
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

// Top over three groups of three basic attributes; every attribute holds a
// value (one to three value characters) for every option.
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
  const char* Values[] = {"0", "1", "23", "*", "013", "2"};
  M.ForEachAttribute([&](TZolmAttribute* A, int) {
    for (int o = 0; o < Options; ++o) A->SetOptVal(o, Values[(o + A->Level()) % 6]);
  });
}

constexpr int kOptions = 80000;

// The benchmark model file of that many options, written once; removed at exit.
std::map<int, std::string>& ModelFiles() {
  static std::map<int, std::string> Files;
  return Files;
}

const std::string& ModelFile(int Options = kOptions) {
  std::string& Path = ModelFiles()[Options];
  if (Path.empty()) {
    Path = (std::filesystem::temp_directory_path() /
            ("model_file_bench_" + std::to_string(Options) + ".zlm"))
               .string();
    TZolmModel M;
    BuildModel(M, Options);
    SaveToFile(M, Path);
    if (ModelFiles().size() == 1) {
      std::atexit([] {
        for (const auto& [N, P] : ModelFiles()) std::filesystem::remove(P);
      });
    }
  }
  return Path;
}

void SetBytes(benchmark::State& State, const std::string& FN) {
  State.SetBytesProcessed(static_cast<std::int64_t>(State.iterations()) *
                          static_cast<std::int64_t>(std::filesystem::file_size(FN)));
}

void BM_ReadTextLines(benchmark::State& State) {
  const std::string& FN = ModelFile();
  for (auto _ : State) {
    TextLines Lines = ReadTextLines(FN);
    benchmark::DoNotOptimize(Lines.data());
  }
  SetBytes(State, FN);
}
BENCHMARK(BM_ReadTextLines)->Unit(benchmark::kMillisecond);

void BM_ReadXmlItemTree(benchmark::State& State) {
  const std::string& FN = ModelFile();
  for (auto _ : State) {
    TXmlItem D;
    D.LoadFromFile(FN);
    benchmark::DoNotOptimize(D.ItemCount());
  }
  SetBytes(State, FN);
}
BENCHMARK(BM_ReadXmlItemTree)->Unit(benchmark::kMillisecond);

void BM_LoadFromFile(benchmark::State& State) {
  const std::string& FN = ModelFile(static_cast<int>(State.range(0)));
  for (auto _ : State) {
    TZolmModel M;
    LoadFromFile(M, FN);
    benchmark::DoNotOptimize(M.Root()->InpCount());
  }
  SetBytes(State, FN);
  State.counters["values"] = 13.0 * static_cast<double>(State.range(0));
}
BENCHMARK(BM_LoadFromFile)
    ->Arg(kOptions / 2)
    ->Arg(kOptions)
    ->Arg(kOptions * 2)
    ->Unit(benchmark::kMillisecond);

void BM_SaveToFile(benchmark::State& State) {
  TZolmModel M;
  LoadFromFile(M, ModelFile());
  const std::string Out =
      (std::filesystem::temp_directory_path() / "model_file_bench_out.zlm").string();
  for (auto _ : State) SaveToFile(M, Out);
  SetBytes(State, Out);
  std::filesystem::remove(Out);
}
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolm
