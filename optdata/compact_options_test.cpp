#include "optdata/compact_options.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/errors.h"
#include "model/attribute.h"
#include "model/function.h"
#include "model/model.h"
#include "model/scale.h"
#include "optdata/opt_data.h"
#include "tests/temp_dir.h"

namespace zolm {
namespace {

// A random model whose scales have 1..8 values, and an option file for it
// in a random form. Everything follows from the seed.
struct TCase {
  unsigned Seed;
  std::mt19937 Rnd;
  bool Transposed, Levels, Csv;
  TOptDataType Type;
  std::vector<TZolmAttribute*> Atts;  // pre-order
  std::string Text;                   // the option file

  explicit TCase(unsigned ASeed) : Seed(ASeed), Rnd(ASeed) {
    Transposed = Pick(2) == 0;
    Levels = Pick(3) == 0;
    Csv = Pick(3) == 0;
    Type = static_cast<TOptDataType>(Pick(3));
  }
  int Pick(int N) { return static_cast<int>(Rnd() % static_cast<unsigned>(N)); }

  static std::unique_ptr<TZolmDiscreteScale> Scale(int Count, const std::string& Name) {
    auto s = std::make_unique<TZolmDiscreteScale>();
    for (int k = 0; k < Count; ++k) s->AddValue(Name + "v" + std::to_string(k));
    return s;
  }

  // Builds the tree under the model's root: aggregates of 1..3 inputs.
  void BuildModel(TZolmModel& M) {
    auto* top = new TZolmAttribute("Top");
    top->SetScale(Scale(2 + Pick(7), "Top"));
    M.Root()->AddAttribute(top);
    std::vector<TZolmAttribute*> open{top};
    const int total = 4 + Pick(12);
    int made = 1;
    for (std::size_t i = 0; i < open.size(); ++i) {
      const int kids = made < total ? 1 + Pick(3) : 0;
      for (int k = 0; k < kids; ++k) {
        auto* a = new TZolmAttribute("A" + std::to_string(made++));
        a->SetScale(Scale(2 + Pick(7), a->Name()));
        open[i]->AddAttribute(a);
        open.push_back(a);
      }
    }
    M.ForEachAttribute([&](TZolmAttribute* a, int) {
      Atts.push_back(a);
      if (a->IsBasic()) return;
      auto* f = new TZolmFunction();
      a->SetFunct(std::unique_ptr<TZolmFunction>(f));
      f->SetAttribute(a);
      const int own = a->Scale()->Count();
      for (int r = 0; r < f->Count(); ++r) {
        const int lo = Pick(own);
        const int hi = Pick(4) == 0 ? lo + Pick(own - lo) : lo;
        f->SetRuleValLow(r, lo);
        f->SetRuleValHigh(r, hi);
      }
    });
    M.Settings().SetOptDataType(Type);
    M.Settings().SetOptTranspose(Transposed);
    M.Settings().SetOptLevels(Levels);
    AddStoredOptions(M);
  }

  // Now and then the model comes with stored options, and some attributes with more option
  // values than options, as hand-written model files have them. A run loads it as a reader
  // does (values past the option count dropped) and deletes the stored options before the
  // data file is read: no option of the file may take a value of a stored one.
  void AddStoredOptions(TZolmModel& M) {
    if (Pick(3) != 0) return;
    const int Stored = Pick(3);
    for (int o = 0; o < Stored; ++o) M.AddOption("S" + std::to_string(o));
    for (TZolmAttribute* a : Atts) {
      const int Values = Pick(4) == 0 ? 0 : Stored + Pick(3);
      for (int o = 0; o < Values; ++o) {
        a->OptionValues().Set(static_cast<std::size_t>(o),
                              std::string(1, static_cast<char>('0' + Pick(a->Scale()->Count()))));
      }
    }
    M.DropStrayOptionValues();
    for (int o = M.OptionCount() - 1; o >= 0; --o) M.DeleteOption(o);
  }

  std::string ValueText(const TZolmAttribute* A, int V) {
    if (Type == odtText) return A->DiscreteScale()->GetNames(V);
    return std::to_string(V + (Type == odtOne ? 1 : 0));
  }

  // A cell: mostly single values, some ordered sets, "*" and empty; with
  // Odd, now and then a set out of order or a value beyond the scale.
  std::string Cell(const TZolmAttribute* A, bool Odd) {
    const int n = A->Scale()->Count();
    const int kind = Pick(20);
    if (kind == 0) return "*";
    if (kind == 1) return "";
    if (Odd && kind == 2) return ValueText(A, n - 1) + ";" + ValueText(A, 0);
    if (Odd && kind == 3) return Type == odtText ? "nope" : std::to_string(n + 1);
    if (kind < 7 && n > 1) {
      std::string s;
      for (int v = 0; v < n; ++v) {
        if (Pick(2) == 0) continue;
        if (!s.empty()) s += ';';
        s += ValueText(A, v);
      }
      return s;
    }
    return ValueText(A, Pick(n));
  }

  std::string Field(const std::string& F) {
    if (!Csv) return F;
    std::string q = "\"";
    for (char c : F) q += c == '"' ? std::string("\"\"") : std::string(1, c);
    return q + "\"";
  }

  // The file: rows for a random selection of attributes (sometimes one
  // twice, sometimes an unknown name), options named O<k> (sometimes one
  // twice in another letter case), sometimes a short line.
  void BuildFile(std::size_t Options, bool Odd, bool LateBad = false) {
    std::vector<const TZolmAttribute*> rows;
    std::vector<std::string> names;
    for (const TZolmAttribute* a : Atts) {
      if (Pick(6) == 0) continue;
      rows.push_back(a);
      std::string pad;
      for (int l = 1; Levels && l < a->Level(); ++l) pad += ". ";
      names.push_back(pad + a->Name());
    }
    if (Odd && Pick(3) == 0 && !rows.empty()) {
      rows.push_back(rows.front());
      names.push_back(rows.front()->Name());
    }
    if (Pick(4) == 0) {
      rows.push_back(nullptr);
      names.push_back("Unknown");
    }
    std::vector<std::string> opts;
    for (std::size_t o = 0; o < Options; ++o) opts.push_back("O" + std::to_string(o));
    if (Odd && Pick(3) == 0 && Options > 2) opts[Options - 1] = "o1";
    const std::size_t shortLine =
        Pick(3) == 0 ? static_cast<std::size_t>(Pick(1 + static_cast<int>(Options))) : Options + 1;
    const char sep = Csv ? ',' : '\t';
    auto cell = [&](std::size_t r) {
      return rows[r] == nullptr ? std::string("x") : Cell(rows[r], Odd && Pick(2000) == 0);
    };
    Text.clear();
    if (Transposed) {
      Text += Field("");
      for (const std::string& n : names) (Text += sep) += Field(n);
      Text += "\r\n";
      for (std::size_t o = 0; o < Options; ++o) {
        Text += Field(opts[o]);
        const std::size_t cells = o == shortLine ? rows.size() / 2 : rows.size();
        for (std::size_t r = 0; r < cells; ++r) {
          std::string c = cell(r);
          // A value beyond the scale in the last line: the error comes last.
          if (LateBad && o + 1 == Options && r + 1 == cells && rows[r] != nullptr) {
            c = Type == odtText ? "nope" : "9";
          }
          (Text += sep) += Field(c);
        }
        Text += o % 7 == 3 ? "\n" : "\r\n";
      }
    } else {
      Text += Field("");
      for (const std::string& n : opts) (Text += sep) += Field(n);
      Text += "\r\n";
      for (std::size_t r = 0; r < rows.size(); ++r) {
        Text += Field(names[r]);
        const std::size_t cells = r == shortLine ? Options / 2 : Options;
        for (std::size_t o = 0; o < cells; ++o) (Text += sep) += Field(cell(r));
        Text += "\r\n";
      }
    }
  }
};

// Output settings to write with after the load.
struct TOut {
  TOptDataType Type;
  bool Transposed, Levels, All, Csv;
};

void UseOut(TZolmModel& M, const TOut& O) {
  M.Settings().SetOptDataType(O.Type);
  M.Settings().SetOptTranspose(O.Transposed);
  M.Settings().SetOptLevels(O.Levels);
  M.Settings().SetOptDataAll(O.All);
}

// The general path: table, transfer, evaluation, table from the model.
std::string GeneralRun(TCase& C, const std::string& File, const std::vector<TOut>& Outs) {
  TZolmModel m;
  TCase again(C.Seed);
  again.BuildModel(m);
  try {
    TZolmOptData in;
    if (C.Csv) {
      in.LoadFromCSVFile(File, &m);
    } else {
      in.LoadFromTabFile(File, &m);
    }
    in.SaveToModel(false);
    m.Evaluation();
  } catch (const Exception& e) {
    return std::string("error: ") + e.what();
  }
  std::string all;
  for (const TOut& o : Outs) {
    UseOut(m, o);
    TZolmOptData out;
    out.LoadFromModel(&m);
    out.ForEachLine(o.Csv, [&](const std::string& L) { (all += L) += "\r\n"; });
  }
  return all;
}

// The bulk path; "" when it declines the input.
std::string CompactRun(TCase& C, const std::string& File, const std::vector<TOut>& Outs,
                       int Threads, bool& Taken) {
  TZolmModel m;
  TCase again(C.Seed);
  again.BuildModel(m);
  Taken = false;
  std::unique_ptr<TCompactOptions> t;
  try {
    t = TCompactOptions::TryLoadFile(File, m, C.Csv, Threads);
    if (!t) {
      EXPECT_EQ(m.OptionCount(), 0) << "a declined load leaves the model as it was";
      return {};
    }
    if (!t->Evaluate(Threads)) return {};
  } catch (const Exception& e) {
    Taken = true;
    return std::string("error: ") + e.what();
  }
  Taken = true;
  std::string all;
  for (const TOut& o : Outs) {
    UseOut(m, o);
    t->WriteTable(o.Csv, Threads, [&](std::string_view S) { all += S; });
  }
  return all;
}

// The streamed bulk path with chunks of ChunkLines lines, writing every
// output with options as rows; "" when it declines the input.
std::string StreamRun(TCase& C, const std::string& File, const std::vector<TOut>& Outs, int Threads,
                      std::size_t ChunkLines, bool& Taken) {
  TZolmModel m;
  TCase again(C.Seed);
  again.BuildModel(m);
  std::vector<std::string> texts(Outs.size());
  std::vector<TCompactOptions::TStreamOutput> outs;
  for (std::size_t i = 0; i < Outs.size(); ++i) {
    outs.push_back({Outs[i].Csv, Outs[i].Type, Outs[i].Levels, Outs[i].All,
                    [&texts, i](std::string_view S) { texts[i] += S; }});
  }
  std::size_t options = 0;
  Taken = true;
  try {
    if (TCompactOptions::StreamFile(File, m, C.Csv, Threads, outs, options, ChunkLines) ==
        TCompactOptions::TStreamResult::Declined) {
      Taken = false;
      return {};
    }
  } catch (const Exception& e) {
    return std::string("error: ") + e.what();
  }
  EXPECT_EQ(m.OptionCount(), 0) << "the streamed path leaves the model without options";
  std::string all;
  for (const std::string& t : texts) all += t;
  return all;
}

// Random models, files and output forms: wherever the bulk path takes an
// input, its tables (or its error) are byte for byte the general path's,
// on one thread and on several.
TEST(CompactOptions, MatchesTheGeneralPathOnRandomInputs) {
  test::TTempDir dir;
  int taken = 0;
  for (unsigned seed = 1; seed <= 60; ++seed) {
    TCase c(seed);
    TZolmModel model;  // the attributes the file is made for
    c.BuildModel(model);
    const std::size_t options = seed % 10 == 0 ? 20000 : 1 + static_cast<std::size_t>(c.Pick(300));
    c.BuildFile(options, seed % 3 == 0);
    const std::string file = dir.File("in" + std::to_string(seed) + (c.Csv ? ".csv" : ".tab"));
    std::ofstream(file, std::ios::binary) << c.Text;
    std::vector<TOut> outs;
    for (int k = 0; k < 3; ++k) {
      outs.push_back({static_cast<TOptDataType>(c.Pick(3)), c.Pick(2) == 0, c.Pick(2) == 0,
                      c.Pick(3) != 0, c.Pick(2) == 0});
    }
    const std::string expected = GeneralRun(c, file, outs);
    for (int threads : {1, 2, 3}) {
      bool isTaken = false;
      const std::string got = CompactRun(c, file, outs, threads, isTaken);
      if (!isTaken) continue;
      if (threads == 1) ++taken;
      ASSERT_EQ(got, expected) << "seed " << seed << ", threads " << threads;
    }
  }
  // Most random inputs fit the compact table; the rest test the decline.
  EXPECT_GT(taken, 30);
}

// Files with options as rows and outputs with options as rows: the streamed
// path, in chunks of a few lines on one to three threads, writes exactly
// what the in-memory bulk path writes, or raises its error, or declines
// where it declines (then the general path runs). Some files end in a bad
// cell or a name that repeats an early one in another letter case.
TEST(CompactOptions, StreamedPathMatchesTheInMemoryPath) {
  // The sanitizer builds, where a seed costs several times as much, take the first third: every
  // kind of file comes round many times in those (the plain build runs them all).
#ifdef ZOLM_SANITIZED
  constexpr unsigned kSeeds = 80;
#else
  constexpr unsigned kSeeds = 240;
#endif
  test::TTempDir dir;
  int streamed = 0, errors = 0, declined = 0;
  for (unsigned seed = 1; seed <= kSeeds; ++seed) {
    TCase c(seed);
    c.Transposed = true;
    TZolmModel model;
    c.BuildModel(model);
    const std::size_t options = seed % 15 == 0 ? 5000 + static_cast<std::size_t>(c.Pick(5000))
                                               : 1 + static_cast<std::size_t>(c.Pick(200));
    c.BuildFile(options, seed % 3 == 0, seed % 5 == 0);
    const std::string file = dir.File("s" + std::to_string(seed) + (c.Csv ? ".csv" : ".tab"));
    std::ofstream(file, std::ios::binary) << c.Text;
    std::vector<TOut> outs;
    const int count = 1 + c.Pick(3);
    for (int k = 0; k < count; ++k) {
      outs.push_back({static_cast<TOptDataType>(c.Pick(3)), true, c.Pick(2) == 0, c.Pick(3) != 0,
                      c.Pick(2) == 0});
    }
    bool compactTaken = false;
    std::string expected = CompactRun(c, file, outs, 1, compactTaken);
    for (int threads : {1, 2, 3}) {
      const std::size_t chunk = threads == 2 ? 0 : 1 + static_cast<std::size_t>(c.Pick(12));
      SCOPED_TRACE("seed " + std::to_string(seed) + ", threads " + std::to_string(threads) +
                   ", chunk " + std::to_string(chunk));
      bool taken = false;
      const std::string got = StreamRun(c, file, outs, threads, chunk, taken);
      if (!compactTaken) {
        EXPECT_FALSE(taken) << "streams a file the bulk path declines";
        continue;
      }
      if (!taken) {
        ++declined;
        continue;
      }
      ASSERT_EQ(got, expected);
      ++(got.starts_with("error: ") ? errors : streamed);
    }
  }
  // Most inputs stream, some end in an error; a decline of an input the
  // bulk path takes is rare (a result beyond its scale).
  EXPECT_GT(streamed, 120 * static_cast<int>(kSeeds) / 240);
  EXPECT_GT(errors, 10 * static_cast<int>(kSeeds) / 240);
  EXPECT_LT(declined, 20 * static_cast<int>(kSeeds) / 240 + 1);
}

// A model the compact table cannot hold is declined before the file is read.
TEST(CompactOptions, DeclinesScalesOfMoreThanEightValues) {
  TZolmModel m;
  auto* a = new TZolmAttribute("Wide");
  a->SetScale(TCase::Scale(9, "w"));
  m.Root()->AddAttribute(a);
  EXPECT_FALSE(TCompactOptions::Supports(m));
  auto* b = new TZolmAttribute("Narrow");
  b->SetScale(TCase::Scale(8, "n"));
  TZolmModel m2;
  m2.Root()->AddAttribute(b);
  EXPECT_TRUE(TCompactOptions::Supports(m2));
}

// Blocks go out whole and in order, whatever the threads and rounds; an
// error of the output stops it at that block.
TEST(CompactOptions, BlocksAreWrittenInOrder) {
  for (int threads : {1, 2, 3}) {
    for (std::size_t blocks : {0, 1, 2, 5, 7}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", blocks " + std::to_string(blocks));
      const auto format = [](std::size_t K, std::string& S) {
        // Block 3 is empty: it is not handed out.
        S = K == 3 ? std::string() : "<" + std::to_string(K) + ">";
      };
      std::vector<std::string> got;
      WriteBlocksInOrder(blocks, threads, format,
                         [&got](std::string_view T) { got.emplace_back(T); });
      std::vector<std::string> want;
      for (std::size_t k = 0; k < blocks; ++k) {
        if (k != 3) want.push_back("<" + std::to_string(k) + ">");
      }
      EXPECT_EQ(got, want);

      got.clear();
      const auto failing = [&got](std::string_view T) {
        if (T == "<4>") throw std::runtime_error("disk full");
        got.emplace_back(T);
      };
      if (blocks > 4) {
        EXPECT_THROW(WriteBlocksInOrder(blocks, threads, format, failing), std::runtime_error);
        EXPECT_EQ(got, (std::vector<std::string>{"<0>", "<1>", "<2>"}));
      }
    }
  }
}

// The cells of a column are found in order of their first option, with
// their counts, also where the first options lie in different parts of the
// parallel pass.
TEST(CompactOptions, CellsOfColumnsInOrderOfFirstOption) {
  TZolmModel m;
  for (const char* name : {"A", "B"}) {
    auto* a = new TZolmAttribute(name);
    a->SetScale(TCase::Scale(3, name));
    m.Root()->AddAttribute(a);
  }
  ASSERT_TRUE(TCompactOptions::Supports(m));
  const std::size_t rows = 300000;
  TCompactOptions t(m, rows);
  const int a = t.Column(m.Root()->GetInputs(0));
  const int b = t.Column(m.Root()->GetInputs(1));
  // A: 0 everywhere but 4 at option 250000 and 1 from option 7 on every
  // 1000th; B stays 0 (undefined).
  std::array<std::size_t, 256> want{};
  for (std::size_t i = 0; i < rows; ++i) {
    const std::uint8_t v = i == 250000 ? 4 : i % 1000 == 7 ? 1 : 0;
    t.SetCell(i, a, v);
    ++want[v];
  }
  for (int threads : {1, 3}) {
    const auto cells = t.CellsOfColumns({a, b, a}, rows, threads);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].Cells, (std::vector<std::uint8_t>{0, 1, 4}));
    EXPECT_EQ(cells[0].Count, want);
    EXPECT_EQ(cells[1].Cells, (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(cells[1].Count[0], rows);
    EXPECT_EQ(cells[2].Cells, cells[0].Cells);
    // Over the first options only: the later cell is not there.
    EXPECT_EQ(t.CellsOfColumns({a}, 100, threads)[0].Cells, (std::vector<std::uint8_t>{0, 1}));
  }
}

}  // namespace
}  // namespace zolm
