// Benchmarks of evaluation: the fast rule evaluator against a literal scan
// of the rule table, on functions of 2 to 6 inputs; and whole-model passes
// over many options.
#include <benchmark/benchmark.h>

#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/rule_eval.h"
#include "model/scale.h"
#include "model/value_text.h"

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
      for (int b = 0; b < inputs; ++b)
        args.push_back(std::string(1, static_cast<char>('0' + pick(0, 3))));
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
    if (acc.test(v)) out += static_cast<char>(ValueChar(v));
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

// ---- Whole-model pass ----

// A model of about 60 attributes: a tree grown breadth-first to depth 4-5
// with fan-in 2-5 and scales of 2-5 values, random functions (mostly single
// values, some intervals), and `options` options whose basic values are
// mostly single values, some small sets and some undefined.
std::unique_ptr<TZolmModel> MakeModel(int options, int& attributes, int& aggregates) {
  std::mt19937 rng(2024);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto model = std::make_unique<TZolmModel>();
  // Names are built by appending: "a" + std::to_string(n) trips a false
  // -Wrestrict warning of g++ 12 at -O3.
  auto name = [](char prefix, int n) {
    std::string s(1, prefix);
    s += std::to_string(n);
    return s;
  };
  auto newAttribute = [&](int serial) {
    auto* att = new TZolmAttribute(name('a', serial));
    auto scale = std::make_unique<TZolmDiscreteScale>();
    for (int v = pick(2, 5); v > 0; --v) scale->AddValue(name('v', v));
    att->SetScale(std::move(scale));
    return att;
  };
  int serial = 0;
  TZolmAttribute* top = newAttribute(serial++);
  model->Root()->AddAttribute(top);
  std::deque<std::pair<TZolmAttribute*, int>> open{{top, 0}};
  while (!open.empty() && serial < 60) {
    auto [att, depth] = open.front();
    open.pop_front();
    if (depth >= 4) continue;
    for (int k = pick(2, 5); k > 0 && serial < 60; --k) {
      TZolmAttribute* input = newAttribute(serial++);
      att->AddAttribute(input);
      open.emplace_back(input, depth + 1);
    }
  }
  attributes = serial;
  std::vector<TZolmAttribute*> all;
  model->ForEachAttribute([&](TZolmAttribute* a, int) { all.push_back(a); });
  aggregates = 0;
  for (TZolmAttribute* att : all) {
    if (att->IsBasic()) continue;
    ++aggregates;
    auto* f = new TZolmFunction();
    f->SetAttribute(att);
    att->SetFunct(std::unique_ptr<TZolmFunction>(f));
    const int top = att->Scale()->Count() - 1;
    for (int r = 0; r < f->Count(); ++r) {
      const int low = pick(0, top);
      f->SetRule(r, {low, pick(0, 7) == 0 ? std::min(low + 1, top) : low, true});
    }
  }
  for (int o = 0; o < options; ++o) model->AddOption(name('o', o));
  for (TZolmAttribute* att : all) {
    if (!att->IsBasic()) continue;
    const int count = att->Scale()->Count();
    TOptionValues& values = att->OptionValues();
    values.Resize(static_cast<std::size_t>(options));
    for (int o = 0; o < options; ++o) {
      const int kind = pick(0, 19);
      char32_t cps[2] = {ValueChar(pick(0, count - 1)), 0};
      int n = 1;
      if (kind == 0) {
        n = 0;  // undefined
      } else if (kind == 1) {
        cps[1] = ValueChar(pick(0, count - 1));  // a small set
        n = cps[1] == cps[0] ? 1 : 2;
      }
      values.SetCodePoints(static_cast<std::size_t>(o), cps, n);
    }
  }
  return model;
}

void BM_ModelEvaluation(benchmark::State& state) {
  const int options = static_cast<int>(state.range(0));
  int attributes = 0, aggregates = 0;
  const auto model = MakeModel(options, attributes, aggregates);
  for (auto _ : state) model->Evaluation();
  state.SetItemsProcessed(state.iterations() * options);
  // Seconds per option (CPU): must stay flat as the options grow.
  state.counters["per_option"] = benchmark::Counter(
      static_cast<double>(options),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetLabel(std::to_string(attributes) + " attributes, " + std::to_string(aggregates) +
                 " aggregate");
}

BENCHMARK(BM_ModelEvaluation)
    ->Arg(1000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// ---- Linking ----

// A model of `state.range(0)` attributes: 10 top aggregates, each over
// aggregates of about 100 basics; every basic is named after one of the
// aggregates, so nearly every basic is a link candidate with an aggregate
// target, and each link decision has to rule out a cycle through the links
// made before it.
void BM_LinkAttributes(benchmark::State& state) {
  const int total = static_cast<int>(state.range(0));
  std::mt19937 rng(11);
  auto name = [](char prefix, int n) {
    std::string s(1, prefix);
    s += std::to_string(n);
    return s;
  };
  TZolmModel model;
  model.Settings().SetLinking(true);
  const int groups = std::max(1, total / 101);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int made = 0;
  std::vector<TZolmAttribute*> tops;
  for (int t = 0; t < 10; ++t) {
    tops.push_back(new TZolmAttribute(name('t', t)));
    model.Root()->AddAttribute(tops.back());
    ++made;
  }
  for (int g = 0; g < groups && made < total; ++g) {
    auto* group = new TZolmAttribute(name('g', g));
    tops[static_cast<std::size_t>(g % 10)]->AddAttribute(group);
    ++made;
    for (int b = 0; b < 100 && made < total; ++b, ++made) {
      group->AddAttribute(new TZolmAttribute(name('g', pick(0, groups - 1))));
    }
  }
  for (auto _ : state) model.LinkAttributes();
  TZolmModelStatistics status;
  model.Statistics(status);
  state.SetLabel(std::to_string(made) + " attributes, " + std::to_string(status.LinkedAttributes) +
                 " linked");
}

BENCHMARK(BM_LinkAttributes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolm
