// The bulk kernels of the Python package, without Python: the one-byte path and the general
// path give the same cells on any number of threads, and one model serves several threads at
// once under its lock, as the package promises. Run under ThreadSanitizer by build.sh tsan.
#include "python/frame_kernels.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/thread_annotations.h"
#include "model/attribute.h"
#include "model/model.h"
#include "model/scale.h"
#include "modelfiles/model_file.h"
#include "modelfiles/model_formats.h"
#include "optdata/compact_options.h"
#include "python/model_handle.h"

namespace zolm::python {
namespace {

const std::string kExample = std::string(ZOLM_EXAMPLES) + "/supplier.zlm";

// A frame for a model: per basic attribute a column of random cells (mostly single values, some
// sets and undefined cells) in one of the forms a data frame hands the one-byte path. Cells
// holds the truth, the bits of every cell; the other members the column as the frame has it.
struct TFrame {
  std::size_t Rows = 0;
  std::vector<TZolmAttribute*> Basic;
  std::vector<TCompactCells::TKind> Kinds;
  std::vector<std::vector<std::uint8_t>> Cells;
  std::vector<std::vector<std::int64_t>> Ints;        // base-0 value numbers
  std::vector<std::vector<double>> Floats;            // base-1 value numbers, NaN undefined
  std::vector<std::vector<std::int16_t>> Codes;       // into Categories, -1 undefined
  std::vector<std::vector<std::uint8_t>> Categories;  // the bits of each category
};

TFrame MakeFrame(TZolmModel& M, std::size_t Rows, unsigned Seed) {
  std::mt19937 rnd(Seed);
  TFrame f;
  f.Rows = Rows;
  M.ForEachAttribute([&](TZolmAttribute* a, int) {
    if (a->IsBasic()) f.Basic.push_back(a);
  });
  for (std::size_t c = 0; c < f.Basic.size(); ++c) {
    const unsigned n = static_cast<unsigned>(f.Basic[c]->Scale()->Count());
    const auto kind = static_cast<TCompactCells::TKind>((c + Seed) % 4);
    std::vector<std::uint8_t> cells(Rows);
    std::vector<std::int64_t> ints;
    std::vector<double> floats;
    std::vector<std::int16_t> codes;
    std::vector<std::uint8_t> cats;
    for (unsigned v = 0; v < n; ++v) cats.push_back(static_cast<std::uint8_t>(1u << v));
    cats.push_back(static_cast<std::uint8_t>((1u << n) - 1));
    for (std::size_t i = 0; i < Rows; ++i) {
      const unsigned pick = rnd() % 20;
      const unsigned v = rnd() % n;
      switch (kind) {
        case TCompactCells::kCodes:
          cells[i] = pick == 0  ? 0
                     : pick < 4 ? static_cast<std::uint8_t>(rnd() % (1u << n))
                                : static_cast<std::uint8_t>(1u << v);
          break;
        case TCompactCells::kIntegers:  // numbers are never undefined
          ints.push_back(v);
          cells[i] = static_cast<std::uint8_t>(1u << v);
          break;
        case TCompactCells::kFloats:
          floats.push_back(pick == 0 ? std::nan("") : static_cast<double>(v + 1));
          cells[i] = pick == 0 ? 0 : static_cast<std::uint8_t>(1u << v);
          break;
        case TCompactCells::kCategories: {
          const int code = pick == 0 ? -1 : static_cast<int>(rnd() % cats.size());
          codes.push_back(static_cast<std::int16_t>(code));
          cells[i] = code < 0 ? 0 : cats[static_cast<std::size_t>(code)];
          break;
        }
      }
    }
    f.Kinds.push_back(kind);
    f.Cells.push_back(std::move(cells));
    f.Ints.push_back(std::move(ints));
    f.Floats.push_back(std::move(floats));
    f.Codes.push_back(std::move(codes));
    f.Categories.push_back(std::move(cats));
  }
  return f;
}

// The frame's columns as the one-byte path takes them.
std::vector<TCompactCells> CompactColumns(const TFrame& F, const TCompactOptions& T) {
  std::vector<TCompactCells> out;
  for (std::size_t c = 0; c < F.Basic.size(); ++c) {
    const int n = F.Basic[c]->Scale()->Count();
    TCompactCells x;
    x.Table = T.Column(F.Basic[c]);
    x.Kind = F.Kinds[c];
    switch (x.Kind) {
      case TCompactCells::kCodes:  // the bits are the codes
        for (int m = 0; m < 256; ++m) x.Masks.push_back(static_cast<std::uint8_t>(m));
        x.Codes = F.Cells[c].data();
        break;
      case TCompactCells::kIntegers:
      case TCompactCells::kFloats: {
        const int base = x.Kind == TCompactCells::kFloats ? 1 : 0;
        x.Masks.assign(kSmallInts, 0);
        for (int v = 0; v < n; ++v) {
          x.Masks[static_cast<std::size_t>(v + base)] = static_cast<std::uint8_t>(1u << v);
        }
        x.Values = x.Kind == TCompactCells::kFloats
                       ? TStridedColumn{reinterpret_cast<const char*>(F.Floats[c].data()), 8, 8}
                       : TStridedColumn{reinterpret_cast<const char*>(F.Ints[c].data()), 8, 8};
        break;
      }
      case TCompactCells::kCategories:
        x.Masks = F.Categories[c];
        x.Values = {reinterpret_cast<const char*>(F.Codes[c].data()), 2, 2};
        break;
    }
    out.push_back(std::move(x));
  }
  return out;
}

// The result of a frame: the bits of every attribute's cells, pre-order, a row of Rows per
// attribute.
using TBlock = std::vector<std::uint8_t>;

std::vector<TZolmAttribute*> AllAttributes(TZolmModel& M) {
  std::vector<TZolmAttribute*> out;
  M.ForEachAttribute([&](TZolmAttribute* a, int) { out.push_back(a); });
  return out;
}

// The frame through the one-byte table, as python/frame_eval.cpp takes it; the tally of each
// column is checked against the cells filled.
TBlock CompactResult(TZolmModel& M, const TFrame& F, int Threads) {
  TCompactOptions table(M, F.Rows);
  const std::vector<TCompactCells> cols = CompactColumns(F, table);
  EXPECT_TRUE(FillCompactTable(cols, table, F.Rows, Threads));
  EXPECT_TRUE(EvaluateCompactTable(table, Threads));
  std::vector<int> tableCols;
  for (const TZolmAttribute* a : AllAttributes(M)) tableCols.push_back(table.Column(a));
  const std::size_t n = tableCols.size();
  const std::vector<TCompactOptions::TColumnCells> tally =
      table.CellsOfColumns(tableCols, F.Rows, Threads);
  std::vector<std::array<std::uint8_t, 256>> same(n);
  for (auto& s : same) {
    for (std::size_t m = 0; m < 256; ++m) s[m] = static_cast<std::uint8_t>(m);
  }
  TBlock out(n * F.Rows);
  FillFromCompact(table, tableCols, same, out.data(), F.Rows, Threads);
  for (std::size_t c = 0; c < n; ++c) {
    std::vector<std::uint8_t> order;
    std::array<std::size_t, 256> count{};
    for (std::size_t i = 0; i < F.Rows; ++i) {
      const std::uint8_t m = out[c * F.Rows + i];
      if (count[m]++ == 0) order.push_back(m);
    }
    EXPECT_EQ(tally[c].Cells, order) << "column " << c;
    EXPECT_EQ(tally[c].Count, count) << "column " << c;
  }
  return out;
}

std::string Text(std::uint8_t Bits) {
  std::string s;
  for (int k = 0; k < 8; ++k) {
    if (Bits & (1u << k)) s.push_back(static_cast<char>('0' + k));
  }
  return s.empty() ? "*" : s;
}

std::uint8_t Bits(const std::u32string& Text) {
  std::uint8_t m = 0;
  for (const char32_t c : Text) {
    if (c != U'*') m = static_cast<std::uint8_t>(m | (1u << (c - U'0')));
  }
  return m;
}

// The frame through the model's value stores, with its own options set aside, as the general
// path of python/frame_eval.cpp takes it.
TBlock GeneralResult(TZolmModel& M, const TFrame& F, int Threads) {
  TOptionsAside aside(M);
  for (std::size_t c = 0; c < F.Basic.size(); ++c) {
    TOptionValues& v = F.Basic[c]->OptionValues();
    for (std::size_t i = 0; i < F.Rows; ++i) v.Set(i, Text(F.Cells[c][i]));
  }
  M.LinkAttributes();
  EvaluateOptions(M, F.Rows);
  const std::vector<TZolmAttribute*> atts = AllAttributes(M);
  std::vector<TColumnKeys> keys(atts.size());
  ParallelFor(atts.size(), Threads,
              [&](std::size_t c) { keys[c].Collect(atts[c]->OptionValues(), F.Rows); });
  TBlock out(atts.size() * F.Rows);
  for (std::size_t c = 0; c < atts.size(); ++c) {
    std::vector<std::uint8_t> byKey;
    for (const std::u32string& k : keys[c].Keys) byKey.push_back(Bits(k));
    std::size_t total = 0;
    for (const std::size_t n : FillByKey(keys[c], byKey, out.data() + c * F.Rows)) total += n;
    EXPECT_EQ(total, F.Rows);
  }
  return out;
}

// The model as its file holds it, without the time of the save.
std::string Saved(TZolmModel& M) {
  std::string text = SaveModelToText(M, TModelFormat::mfZlm);
  const std::size_t from = text.find("<CREATED>");
  if (from != std::string::npos) text.erase(from, text.find('\n', from) - from);
  return text;
}

TEST(PythonKernels, OneBytePathMatchesTheGeneralPathOnAnyThreads) {
  TZolmModel m;
  LoadFromFile(m, kExample);
  ASSERT_TRUE(TCompactOptions::Supports(m));
  // One option, a block and a bit, and parts larger than a block.
  for (const std::size_t rows : {std::size_t{1}, kCompactBlock + 3, 64 * kCompactBlock + 100}) {
    // Each seed puts the columns in other forms; the largest frame takes two.
    for (unsigned seed = 1; seed <= (rows > kCompactBlock * 64 ? 2u : 4u); ++seed) {
      const TFrame f = MakeFrame(m, rows, seed);
      const TBlock general = GeneralResult(m, f, 1);
      EXPECT_EQ(CompactResult(m, f, 1), general) << rows << " rows, seed " << seed;
      EXPECT_EQ(CompactResult(m, f, 3), general) << rows << " rows, seed " << seed;
      EXPECT_EQ(GeneralResult(m, f, 3), general) << rows << " rows, seed " << seed;
    }
  }
}

TEST(PythonKernels, NumbersThatAreNoValueGiveUpTheOneBytePath) {
  TZolmModel m;
  LoadFromFile(m, kExample);
  TFrame f = MakeFrame(m, 5000, 1);  // column 0 holds categories, 1 integers, 2 floats
  ASSERT_EQ(f.Kinds[1], TCompactCells::kIntegers);
  ASSERT_EQ(f.Kinds[2], TCompactCells::kFloats);
  const std::int64_t beyond = f.Basic[1]->Scale()->Count();
  struct TCase {
    const char* What;
    std::size_t Column;
    double Value;
  };
  const TCase cases[] = {
      {"a number past the scale", 1, static_cast<double>(beyond)},
      {"a negative number", 1, -1},
      {"a number past the integers read", 1, static_cast<double>(kSmallInts)},
      {"a fraction", 2, 1.5},
      {"zero in base 1", 2, 0},
      {"infinity", 2, std::numeric_limits<double>::infinity()},
  };
  for (const TCase& c : cases) {
    TFrame odd = f;
    if (c.Column == 1) {
      odd.Ints[1][4321] = static_cast<std::int64_t>(c.Value);
    } else {
      odd.Floats[2][4321] = c.Value;
    }
    TCompactOptions table(m, odd.Rows);
    EXPECT_FALSE(FillCompactTable(CompactColumns(odd, table), table, odd.Rows, 2)) << c.What;
  }
  // Category codes outside the categories read as undefined, as a missing one (-1).
  ASSERT_EQ(f.Kinds[0], TCompactCells::kCategories);
  TFrame outside = f;
  outside.Codes[0][7] = static_cast<std::int16_t>(outside.Categories[0].size());
  outside.Cells[0][7] = 0;
  EXPECT_EQ(CompactResult(m, outside, 2), GeneralResult(m, outside, 2));
}

// The package's promise: one model can be used from several threads. Calls take the model's
// lock; within it the kernels run on threads of their own. Every call must give what it gives
// alone, and between calls the model must hold its own options: a save under the lock, from
// yet another thread, never sees a call's options set aside.
TEST(PythonKernels, OneModelServesSeveralThreadsAtOnce) {
  TModelHandle h;
  constexpr int kCallers = 4;
  constexpr int kRounds = 4;
  std::vector<TFrame> frames;
  std::vector<TBlock> alone;
  std::string saved;
  {
    const TMutexLock lock(h.Lock);
    TZolmModel& m = h.Model();
    LoadFromFile(m, kExample);
    // Two stored options of the model's own, evaluated.
    m.AddOption("first");
    m.AddOption("second");
    m.ForEachAttribute([&](TZolmAttribute* a, int) {
      if (!a->IsBasic()) return;
      a->OptionValues().Set(0, "0");
      a->OptionValues().Set(1, std::string(1, static_cast<char>('0' + a->Scale()->Count() - 1)));
    });
    m.LinkAttributes();
    EvaluateOptions(m, 2);
    saved = Saved(m);
    for (int t = 0; t < kCallers; ++t) {
      frames.push_back(MakeFrame(m, 3 * kCompactBlock + 500 * static_cast<std::size_t>(t),
                                 100 + static_cast<unsigned>(t)));
      alone.push_back(GeneralResult(m, frames.back(), 1));
    }
  }
  std::vector<int> wrong(kCallers, 0);
  int badSaves = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < kCallers; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const TMutexLock lock(h.Lock);
        const TFrame& f = frames[static_cast<std::size_t>(t)];
        const TBlock got =
            (r + t) % 2 == 0 ? CompactResult(h.Model(), f, 2) : GeneralResult(h.Model(), f, 2);
        if (got != alone[static_cast<std::size_t>(t)]) ++wrong[static_cast<std::size_t>(t)];
      }
    });
  }
  threads.emplace_back([&] {
    for (int r = 0; r < 2 * kRounds; ++r) {
      const TMutexLock lock(h.Lock);
      if (Saved(h.Model()) != saved) ++badSaves;
      RefuseModelFile(h, "elsewhere.zlm");
    }
  });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kCallers; ++t) {
    EXPECT_EQ(wrong[static_cast<std::size_t>(t)], 0) << "caller " << t;
  }
  EXPECT_EQ(badSaves, 0);
  const TMutexLock lock(h.Lock);
  EXPECT_TRUE(Saved(h.Model()) == saved) << "the model's own options are lost";
}

}  // namespace
}  // namespace zolm::python
