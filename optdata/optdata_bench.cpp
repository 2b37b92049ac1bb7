// Throughput of the option data table on generated data: N options of 60
// basic attributes (four-value scales), values in base-1 form with a few
// value sets and "*". Run with --benchmark_filter to pick one size, e.g.
// under /usr/bin/time -v for the peak memory of the million-option case.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

#include "foundation/textfile.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"
#include "optdata/opt_data.h"

namespace zolm {
namespace {

// Each generated table has N options times these 60 attributes. For example, N = 10,000 gives
// 600,000 value cells, plus the name row and the name column.
constexpr int kAttributes = 60;

// Builds a flat model of kAttributes attributes under the root, each with the four-value scale
// low, mid, high, top. It sets the option data settings to the one form, the given orientation and
// no levels, so the generated lines match the settings they are read with.
std::unique_ptr<TZolmModel> MakeModel(bool Transpose) {
  auto model = std::make_unique<TZolmModel>();
  for (int a = 0; a < kAttributes; ++a) {
    auto* att = new TZolmAttribute(std::string("a").append(std::to_string(a)));
    auto scale = std::make_unique<TZolmDiscreteScale>();
    for (const char* v : {"low", "mid", "high", "top"}) scale->AddValue(v);
    att->SetScale(std::move(scale));
    model->Root()->AddAttribute(att);
  }
  TZolmSettings& s = model->Settings();
  s.SetOptDataType(odtOne);
  s.SetOptTranspose(Transpose);
  s.SetOptLevels(false);
  return model;
}

// Tab-delimited lines of N options in the given orientation (cached: the
// generation is not what is measured).
const TextLines& Lines(int N, bool Transpose) {
  // Static and keyed by size and orientation, so each data set is generated once per process. It
  // stays in memory until exit, the million-option sets included. operator[] creates an empty
  // entry, and empty means not generated yet.
  static std::map<std::pair<int, bool>, TextLines> cache;
  TextLines& lines = cache[{N, Transpose}];
  if (!lines.empty()) return lines;
  // The fixed seed gives every run and every benchmark the same cells.
  std::mt19937 rng(42);
  auto value = [&rng]() -> std::string {
    // r is 0..19: 0 gives "*", 1 gives the value set "1;3", and any other r gives '1' + r % 4. For
    // example, r = 6 gives '3'. So 18 cells in 20 hold a single value 1..4.
    const unsigned r = rng() % 20;
    if (r == 0) return "*";
    if (r == 1) return "1;3";
    return std::string(1, static_cast<char>('1' + r % 4));
  };
  // Untransposed: the name row lists the options and each following line is one attribute. The row
  // starts with a tab, so the name column has an empty header.
  if (!Transpose) {
    std::string header;
    for (int o = 0; o < N; ++o) header.append("\topt").append(std::to_string(o));
    lines.push_back(std::move(header));
    for (int a = 0; a < kAttributes; ++a) {
      std::string line = std::string("a").append(std::to_string(a));
      for (int o = 0; o < N; ++o) line.append("\t").append(value());
      lines.push_back(std::move(line));
    }
  } else {
    // Transposed: the name row lists the attributes and each following line is one option.
    std::string header;
    for (int a = 0; a < kAttributes; ++a) header.append("\ta").append(std::to_string(a));
    lines.push_back(std::move(header));
    for (int o = 0; o < N; ++o) {
      std::string line = std::string("opt").append(std::to_string(o));
      for (int a = 0; a < kAttributes; ++a) line.append("\t").append(value());
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

// Reported as a rate: N * 60 * iterations divided by the measured time. With one iteration at N =
// 100,000, that is 6,000,000 cells over the run's seconds.
void SetCounters(benchmark::State& State, int N) {
  State.counters["cells"] = benchmark::Counter(
      static_cast<double>(N) * kAttributes * State.iterations(), benchmark::Counter::kIsRate);
}

void BM_LoadFromStringList(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  const bool transpose = State.range(1) != 0;
  const TextLines& lines = Lines(n, transpose);
  auto model = MakeModel(transpose);
  for (auto _ : State) {
    // A fresh table each iteration, so every load starts empty. The lines and the model are built
    // before the loop and are not timed.
    TZolmOptData t;
    t.LoadFromStringList(lines, model.get());
    benchmark::DoNotOptimize(t.OptCount());
  }
  SetCounters(State, n);
}

void BM_SaveToStringList(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  const bool transpose = State.range(1) != 0;
  auto model = MakeModel(transpose);
  // Loaded once before the loop, so only the writing is timed.
  TZolmOptData t;
  t.LoadFromStringList(Lines(n, transpose), model.get());
  for (auto _ : State) {
    TextLines out;
    t.SaveToStringList(out);
    benchmark::DoNotOptimize(out.data());
  }
  SetCounters(State, n);
}

// Writing the file and reading it back, decoding and line splitting included.
void BM_TabFileRoundTrip(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  const bool transpose = State.range(1) != 0;
  auto model = MakeModel(transpose);
  TZolmOptData t;
  t.LoadFromStringList(Lines(n, transpose), model.get());
  // The path depends on the size only. It is removed after the loop, so the two orientations of
  // one size reuse the same name one after the other.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("optdata_bench_" + std::to_string(n) + ".tab"))
          .string();
  for (auto _ : State) {
    t.SaveToTabFile(path);
    // Read into a new table so the result does not depend on the table that wrote the file.
    TZolmOptData back;
    back.LoadFromTabFile(path, model.get());
    benchmark::DoNotOptimize(back.OptCount());
  }
  std::filesystem::remove(path);
  SetCounters(State, n);
}

void BM_CsvFileRoundTrip(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  const bool transpose = State.range(1) != 0;
  auto model = MakeModel(transpose);
  TZolmOptData t;
  t.LoadFromStringList(Lines(n, transpose), model.get());
  const std::string path =
      (std::filesystem::temp_directory_path() / ("optdata_bench_" + std::to_string(n) + ".csv"))
          .string();
  for (auto _ : State) {
    t.SaveToCSVFile(path);
    TZolmOptData back;
    back.LoadFromCSVFile(path, model.get());
    benchmark::DoNotOptimize(back.OptCount());
  }
  std::filesystem::remove(path);
  SetCounters(State, n);
}

// Transfer into a model without options (every column adds one), evaluation
// included, then the table filled back from the model.
void BM_SaveToModelAndBack(benchmark::State& State) {
  const int n = static_cast<int>(State.range(0));
  for (auto _ : State) {
    // Model and table are rebuilt untimed each iteration. Saving adds one option per column, so a
    // reused model would already hold the options.
    State.PauseTiming();
    auto model = MakeModel(false);
    TZolmOptData t;
    t.LoadFromStringList(Lines(n, false), model.get());
    State.ResumeTiming();
    t.SaveToModel(false);
    TZolmOptData out;
    out.LoadFromModel(model.get());
    benchmark::DoNotOptimize(out.OptCount());
    State.PauseTiming();
    // Freed while paused, so releasing up to a million options is not timed.
    model.reset();
    State.ResumeTiming();
  }
  SetCounters(State, n);
}

// Three sizes times two orientations gives six runs. A single iteration and a single repetition
// keep the million-option runs to one pass.
void Sizes(benchmark::internal::Benchmark* B) {
  for (int n : {10'000, 100'000, 1'000'000}) {
    for (int transpose : {0, 1}) B->Args({n, transpose});
  }
  B->ArgNames({"options", "transposed"})
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1)
      ->Repetitions(1);
}

BENCHMARK(BM_LoadFromStringList)->Apply(Sizes);
BENCHMARK(BM_SaveToStringList)->Apply(Sizes);
BENCHMARK(BM_TabFileRoundTrip)->Apply(Sizes);
BENCHMARK(BM_CsvFileRoundTrip)->Apply(Sizes);
// Untransposed only: the setup always builds the model and lines with Transpose false.
BENCHMARK(BM_SaveToModelAndBack)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->ArgName("options")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace zolm
