// Throughput of the text-file layer on a 50 MB option-data-like text.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/lists.h"
#include "foundation/textfile.h"

namespace zolm {
namespace {

// About 50 MB of tab-delimited lines, ASCII with some two-byte characters.
const std::string& SampleText() {
  // Built once, on first use, and shared by every benchmark. One line is appended until the text
  // reaches 50 MiB (52,428,800 bytes). The last append can pass that mark by at most one line, so
  // reserving 51 MiB avoids any reallocation while the text is built.
  static const std::string Text = [] {
    std::string T;
    T.reserve(51 << 20);
    const std::string Line = "Option name é\t1;2\t3\t*\t4\t5\t6\t7\t8\t9\t10\t11\t12\r\n";
    while (T.size() < (50u << 20)) T += Line;
    return T;
  }();
  return Text;
}

// The process id in the name keeps benchmark processes running side by side from writing the same
// file in the system temporary folder.
std::string TempPath() {
  return (std::filesystem::temp_directory_path() / ("zolm_bench_" + std::to_string(::getpid())))
      .string();
}

void BM_DecodeText(benchmark::State& State) {
  const std::string& Text = SampleText();
  // The string_view overload decodes from the shared text on every iteration without taking it
  // over. DoNotOptimize keeps the unused result from being optimized away.
  for (auto _ : State) benchmark::DoNotOptimize(DecodeText(std::string_view(Text)));
  // Iterations times input size gives throughput in input bytes per second.
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                          static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_DecodeText)->Unit(benchmark::kMillisecond);

// The copy and the byte replacement happen before the timed loop. With the lead bytes gone, the
// text is no longer valid UTF-8, so DecodeText takes the Windows-1252 path on the whole 50 MiB.
void BM_DecodeCp1252(benchmark::State& State) {
  std::string Text = SampleText();
  for (char& C : Text)
    if (C == '\xC3') C = 'x';  // leaves lone 0xA9 bytes: not UTF-8
  for (auto _ : State) benchmark::DoNotOptimize(DecodeText(std::string_view(Text)));
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                          static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_DecodeCp1252)->Unit(benchmark::kMillisecond);

void BM_SplitLines(benchmark::State& State) {
  const std::string& Text = SampleText();
  for (auto _ : State) benchmark::DoNotOptimize(SplitLines(Text));
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) *
                          static_cast<int64_t>(Text.size()));
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);

void BM_WriteThenReadLines(benchmark::State& State) {
  // The text is split once, outside the loop. From the second iteration on, each write replaces an
  // existing file.
  const TextLines Lines = SplitLines(SampleText());
  const std::string Path = TempPath();
  for (auto _ : State) {
    WriteTextLines(Path, Lines);
    benchmark::DoNotOptimize(ReadTextLines(Path));
  }
  // Removing the file afterwards keeps a 50 MiB file from staying in the temporary folder.
  std::filesystem::remove(Path);
  // Each iteration both writes and reads the whole text, so its size is counted twice.
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * 2 *
                          static_cast<int64_t>(SampleText().size()));
}
BENCHMARK(BM_WriteThenReadLines)->Unit(benchmark::kMillisecond);

void BM_StrListAppend(benchmark::State& State) {
  for (auto _ : State) {
    // A fresh list on every iteration makes the timing include growth from empty; range(0) is the
    // Arg, 1,048,576 additions.
    TStrList<> List;
    for (int i = 0; i < State.range(0); ++i) List.Add("rule");
    benchmark::DoNotOptimize(List.Count());
  }
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * State.range(0));
}
BENCHMARK(BM_StrListAppend)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_StrListSort(benchmark::State& State) {
  std::vector<std::string> Keys;
  // 7919 shares no factor with 100000, so (i * 7919) % n visits every value once. The keys are
  // name0 to name99999, each once, in scrambled order; for example, i = 13 gives 102947 % 100000 =
  // 2947.
  for (int i = 0; i < State.range(0); ++i)
    Keys.push_back("name" + std::to_string((i * 7919) % State.range(0)));
  for (auto _ : State) {
    TStrList<> List;
    for (const std::string& K : Keys) List.Add(K);
    // Both the additions and SetSorted are timed.
    List.SetSorted(true);
    benchmark::DoNotOptimize(List.Count());
  }
}
BENCHMARK(BM_StrListSort)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolm
