// Benchmarks of evaluation: the fast rule evaluator against a literal scan
// of the rule table, on functions of 2 to 6 inputs.
#include <benchmark/benchmark.h>

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "model/rule_eval.h"

namespace zolm {
namespace {

enum ArgMode { kSingle = 0, kSmallSets = 1, kUndefined = 2 };

const char* ModeName(int mode) {
  return mode == kSingle ? "single" : mode == kSmallSets ? "sets" : "undefined";
}

// A function over `inputs` inputs of 4 values each and an own scale of 4
// values, mostly single-valued with some intervals, plus argument tuples.
struct BenchFunction {
  std::vector<int> counts;
  std::vector<TRuleValue> rules;
  std::vector<std::string> entries;             // rule entries: argument characters only
  std::vector<std::vector<std::string>> calls;  // argument tuples, used in turn
  int own = 4;

  BenchFunction(int inputs, int mode) {
    std::mt19937 rng(7 + inputs * 10 + mode);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    counts.assign(inputs, 4);
    std::size_t n = 1;
    for (int c : counts) n *= c;
    for (std::size_t r = 0; r < n; ++r) {
      const int low = pick(0, own - 1);
      rules.push_back({low, pick(0, 5) == 0 ? std::min(low + 1, own - 1) : low, true});
      std::string e;
      for (std::size_t rest = r, b = 0; b < counts.size(); ++b) {
        e.insert(e.begin(), static_cast<char>('0' + rest % 4));
        rest /= 4;
      }
      entries.push_back(e);
    }
    for (int c = 0; c < 1024; ++c) {
      std::vector<std::string> args;
      for (int b = 0; b < inputs; ++b) args.push_back(std::string(1, static_cast<char>('0' + pick(0, 3))));
      if (mode == kSmallSets) {
        // One or two inputs hold a set of two values.
        for (int s = pick(1, 2); s > 0; --s) {
          const int b = pick(0, inputs - 1), v = pick(0, 2);
          args[b] = std::string{static_cast<char>('0' + v), static_cast<char>('1' + v)};
        }
      } else if (mode == kUndefined) {
        args[pick(0, inputs - 1)] = "";
      }
      calls.push_back(std::move(args));
    }
  }
};

// The rule scan as a plain loop: every rule, every input, one character
// search in the argument text; stops once the union covers the scale.
std::string LiteralScan(const BenchFunction& f, const std::vector<std::string>& args) {
  std::bitset<256> acc, full;
  for (int v = 0; v < f.own; ++v) full.set(v);
  const std::size_t k = f.counts.size();
  for (std::size_t r = 0; r < f.rules.size(); ++r) {
    bool match = true;
    for (std::size_t b = 0; b < k; ++b) {
      const std::string& a = args[b];
      if (!a.empty() && a != "*" && a.find(f.entries[r][b]) == std::string::npos) match = false;
    }
    if (!match) continue;
    for (int v = f.rules[r].Low; v <= f.rules[r].High; ++v) acc.set(v);
    if (acc == full) return "";
  }
  std::string out;
  for (int v = 0; v < 256; ++v) {
    if (acc.test(v)) out += static_cast<char>(48 + v);
  }
  return out;
}

void BM_EvaluateFast(benchmark::State& state) {
  const BenchFunction f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TRuleEvaluator eval(f.rules, f.counts, f.own);
  // The two must agree, or the figures mean nothing.
  for (const auto& args : f.calls) {
    for (int b = 0; b < eval.ArgCount(); ++b) eval.SetArg(b, args[b]);
    if (std::string(eval.Evaluate()) != LiteralScan(f, args)) {
      std::fprintf(stderr, "fast and literal evaluation disagree\n");
      std::abort();
    }
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& args = f.calls[i++ & 1023];
    for (int b = 0; b < eval.ArgCount(); ++b) eval.SetArg(b, args[b]);
    benchmark::DoNotOptimize(eval.Evaluate());
  }
  state.SetLabel(std::string(ModeName(static_cast<int>(state.range(1)))) + ", " +
                 std::to_string(f.rules.size()) + " rules");
}

void BM_EvaluateLiteral(benchmark::State& state) {
  const BenchFunction f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(LiteralScan(f, f.calls[i++ & 1023]));
  state.SetLabel(std::string(ModeName(static_cast<int>(state.range(1)))) + ", " +
                 std::to_string(f.rules.size()) + " rules");
}

void FunctionSizes(benchmark::internal::Benchmark* b) {
  for (int mode : {kSingle, kSmallSets, kUndefined}) {
    for (int inputs = 2; inputs <= 6; ++inputs) b->Args({inputs, mode});
  }
  b->ArgNames({"inputs", "mode"});
}

BENCHMARK(BM_EvaluateFast)->Apply(FunctionSizes);
BENCHMARK(BM_EvaluateLiteral)->Apply(FunctionSizes);

}  // namespace
}  // namespace zolm
