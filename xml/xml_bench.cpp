// Reading and writing large documents: a model-like file of about 50 MB with
// a million elements. Compare LoadFromFile with ReadTextLines alone to see
// what the tokenizer and the tree add to reading the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "foundation/textfile.h"
#include "xml/xml_item.h"

namespace zolm {
namespace {

// One attribute block of 10 elements (about 500 bytes), nested in groups.
TextLines MakeDocument(int elements) {
  TextLines lines = {std::string(kXmlStandardHeader), "<ZOLm>"};
  const std::string pad(60, 'x');
  int made = 1;
  for (int n = 0; made < elements; ++n) {
    const std::string id = std::to_string(n);
    lines.push_back("  <ATTRIBUTE>");
    lines.push_back("    <NAME>Attribute " + id + "</NAME>");
    lines.push_back("    <DESCRIPTION>Description of attribute " + id +
                    " &amp; its &quot;purpose&quot; " + pad + "</DESCRIPTION>");
    lines.push_back("    <SCALE>");
    lines.push_back("      <ORDER>DESC</ORDER>");
    lines.push_back("      <SCALEVALUE>");
    lines.push_back("        <NAME>low " + pad + "</NAME>");
    lines.push_back("        <GROUP>BAD</GROUP>");
    lines.push_back("      </SCALEVALUE>");
    lines.push_back("    </SCALE>");
    lines.push_back("    <OPTION>0</OPTION>");
    lines.push_back("    <OPTION>12</OPTION>");
    lines.push_back("    <FUNCTION id=\"" + id + "\" kind=\"rules\"/>");
    lines.push_back("  </ATTRIBUTE>");
    made += 10;
  }
  lines.push_back("</ZOLm>");
  return lines;
}

constexpr int kElements = 1000000;

const TextLines& Document() {
  static const TextLines doc = MakeDocument(kElements);
  return doc;
}

const std::string& DocumentFile() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / "xml_bench_document.zlm").string();
    WriteTextLines(p, Document());
    return p;
  }();
  return path;
}

void SetFileCounters(benchmark::State& state) {
  const auto bytes = static_cast<int64_t>(std::filesystem::file_size(DocumentFile()));
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_ReadTextLines(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReadTextLines(DocumentFile()));
  SetFileCounters(state);
}

void BM_LoadFromFile(benchmark::State& state) {
  for (auto _ : state) {
    TXmlItem doc;
    doc.LoadFromFile(DocumentFile());
    benchmark::DoNotOptimize(doc.ItemCount());
  }
  SetFileCounters(state);
}

void BM_LoadFromStringList(benchmark::State& state) {
  const TextLines& lines = Document();
  for (auto _ : state) {
    TXmlItem doc;
    doc.LoadFromStringList(lines);
    benchmark::DoNotOptimize(doc.ItemCount());
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

// Destroying the tree of the document alone (part of every load above).
void BM_DestroyTree(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<TXmlItem>();
    doc->LoadFromStringList(Document());
    state.ResumeTiming();
    doc.reset();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_SaveToStringList(benchmark::State& state) {
  TXmlItem doc;
  doc.LoadFromStringList(Document());
  for (auto _ : state) {
    TextLines lines;
    doc.SaveToStringList(lines);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetItemsProcessed(state.iterations() * kElements);
}

// One text of n kilobytes spread over n lines with no tag in between: the
// tokenizer must not search the growing buffer from its start at each line.
void BM_LongTextAcrossLines(benchmark::State& state) {
  TextLines lines = {std::string(kXmlStandardHeader), "<T>"};
  for (int64_t i = 0; i < state.range(0); ++i) lines.push_back(std::string(1000, 'a'));
  lines.push_back("</T>");
  for (auto _ : state) {
    TXmlItem doc;
    doc.LoadFromStringList(lines);
    benchmark::DoNotOptimize(doc.Text().size());
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_ReadTextLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromStringList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DestroyTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToStringList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongTextAcrossLines)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 14)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolm
