// The program on one thread and on two: random models and option files of
// every form (tab or CSV, transposed or normal, base 0, base 1 or value
// names, indented names, value sets, undefined values, now and then a value
// that does not fit) run with ZOLM_THREADS=1 and ZOLM_THREADS=2 must print,
// write and exit exactly alike.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "tests/e2e_util.h"

namespace zolm::e2e {
namespace {

// One attribute of the random model: Size is its number of scale values, Depth its level below Top
// (0 for Top), and Kids the indices into the nodes vector of its inputs.
struct TNode {
  std::string Name;
  int Size = 2;
  int Depth = 0;
  std::vector<int> Kids;
};

// Each test run reads the thread count from ZOLM_THREADS, which is unset again afterwards so later
// runs do not inherit it.
class ThreadCount : public TempDirTest {
 protected:
  // Runs ZOLmEval with ZOLM_THREADS set to Threads.
  RunResult RunWith(int Threads, const std::vector<std::string>& Args) {
    ::setenv("ZOLM_THREADS", std::to_string(Threads).c_str(), 1);
    RunResult r = Run(Args);
    ::unsetenv("ZOLM_THREADS");
    return r;
  }
};

TEST_F(ThreadCount, OneAndTwoThreadsGiveTheSameBytes) {
  int succeeded = 0;
  // Each seed gives a fixed, repeatable model and file; seeds divisible by 4 add a scale of 9, and
  // seeds divisible by 3 allow cells that do not fit.
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rnd(seed);
    // Returns 0..n-1, so n must be at least 1; every call below passes a positive n.
    auto pick = [&](int n) { return static_cast<int>(rnd() % static_cast<unsigned>(n)); };

    // A tree of 6..20 attributes, aggregates with 1..3 inputs; scales of
    // 2..8 values, and in some models one of 9 (the general path).
    std::vector<TNode> nodes{{"Top", 2 + pick(7), 0, {}}};
    const int total = 6 + pick(15);
    // The tree grows breadth first: node i gets 1..3 inputs until total is reached, and the nodes
    // appended in the meantime are visited in turn.
    for (std::size_t i = 0; i < nodes.size() && static_cast<int>(nodes.size()) < total; ++i) {
      const int kids = 1 + pick(3);
      for (int k = 0; k < kids && static_cast<int>(nodes.size()) < total; ++k) {
        nodes[i].Kids.push_back(static_cast<int>(nodes.size()));
        nodes.push_back({"N" + std::to_string(nodes.size()), 2 + pick(7), nodes[i].Depth + 1, {}});
      }
    }
    // The last node is always a leaf, because the tree stops growing once it is appended, so only
    // a scale changes, not a function's digits.
    if (seed % 4 == 0) nodes.back().Size = 9;
    std::string model = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZOLm><NAME>R</NAME>\n";
    std::vector<int> order;  // pre-order
    // Pre-order walk with an explicit stack: a closing marker is pushed under the children, so the
    // closing tag comes after all of them.
    std::vector<std::pair<int, bool>> stack{{0, false}};
    while (!stack.empty()) {
      auto [n, closing] = stack.back();
      stack.pop_back();
      if (closing) {
        model += "</ATTRIBUTE>\n";
        continue;
      }
      order.push_back(n);
      const TNode& node = nodes[static_cast<std::size_t>(n)];
      model += "<ATTRIBUTE><NAME>" + node.Name + "</NAME><SCALE>";
      for (int v = 0; v < node.Size; ++v) {
        model +=
            "<SCALEVALUE><NAME>" + node.Name + " v" + std::to_string(v) + "</NAME></SCALEVALUE>";
      }
      model += "</SCALE>";
      if (!node.Kids.empty()) {
        // One LOW digit per combination of the inputs' values: inputs of 3 and 4 values give 12
        // digits, each below this node's Size.
        std::size_t rules = 1;
        for (int k : node.Kids)
          rules *= static_cast<std::size_t>(nodes[static_cast<std::size_t>(k)].Size);
        model += "<FUNCTION><LOW>";
        for (std::size_t r = 0; r < rules; ++r) model += static_cast<char>('0' + pick(node.Size));
        model += "</LOW></FUNCTION>";
      }
      model += "\n";
      stack.push_back({n, true});
      // Kids are pushed in reverse so they are popped, and written, in their own order.
      for (auto k = node.Kids.rbegin(); k != node.Kids.rend(); ++k) stack.push_back({*k, false});
    }
    model += "</ZOLm>\n";
    Write("m.zlm", model);

    // The option file in a random form.
    const bool csv = pick(3) == 0, transposed = pick(2) == 0, indent = pick(3) == 0;
    // Base 1 shifts every value by one; value(n, 2) is "2" in base 0, "3" in base 1, and the name
    // "N v2" as text.
    const int form = pick(3);  // 0 base0, 1 base1, 2 text
    const std::size_t options = 3000 + static_cast<std::size_t>(pick(9000));
    auto value = [&](const TNode& n, int v) {
      return form == 2 ? n.Name + " v" + std::to_string(v) : std::to_string(v + form);
    };
    auto cell = [&](const TNode& n) -> std::string {
      // Out of 40: one in 40 is "*", one is empty, kinds 2..7 are sets, and the rest are single
      // values.
      const int kind = pick(40);
      if (kind == 0) return "*";
      if (kind == 1) return "";
      // value(n, n.Size) is one past the last value, and only one kind-2 cell in 500 gets it.
      if (kind == 2 && seed % 3 == 0 && pick(500) == 0) return value(n, n.Size);  // does not fit
      if (kind < 8) {
        // Sets span lo..hi with lo below Size-1 and hi above lo: with Size 4, lo=1 gives hi of 2
        // or 3.
        const int lo = pick(n.Size - 1);
        return value(n, lo) + ";" + value(n, lo + 1 + pick(n.Size - lo - 1));
      }
      return value(n, pick(n.Size));
    };
    auto field = [&](const std::string& f) { return csv ? "\"" + f + "\"" : f; };
    const std::string sep = csv ? "," : "\t";
    auto rowName = [&](const TNode& n) {
      std::string pad;
      // Each level of depth adds ". " before the name when indented names are chosen.
      for (int l = 0; indent && l < n.Depth; ++l) pad += ". ";
      return pad + n.Name;
    };
    std::string text;
    if (transposed) {
      text += field("");
      for (int n : order) text += sep + field(rowName(nodes[static_cast<std::size_t>(n)]));
      text += "\r\n";
      for (std::size_t o = 0; o < options; ++o) {
        text += field("Opt " + std::to_string(o));
        for (int n : order) text += sep + field(cell(nodes[static_cast<std::size_t>(n)]));
        text += "\r\n";
      }
    } else {
      text += field("");
      for (std::size_t o = 0; o < options; ++o) text += sep + field("Opt " + std::to_string(o));
      text += "\r\n";
      for (int n : order) {
        const TNode& node = nodes[static_cast<std::size_t>(n)];
        text += field(rowName(node));
        for (std::size_t o = 0; o < options; ++o) text += sep + field(cell(node));
        text += "\r\n";
      }
    }
    const std::string in = csv ? "in.csv" : "in.tab";
    Write(in, text);

    // The input flags match the chosen form, so both runs read the file the same way.
    const std::vector<std::string> inWords = {transposed ? "-ot" : "-on", indent ? "-ii" : "-in",
                                              form == 0   ? "-v0"
                                              : form == 1 ? "-v1"
                                                          : "-vt"};
    std::vector<std::string> args{"-l", "m.zlm"};
    args.insert(args.end(), inWords.begin(), inWords.end());
    args.push_back(in);
    // The third output goes to standard output, so its table is part of what Out compares.
    std::vector<std::vector<std::string>> outs = {
        {"-all", "-ot", "-noindent", "-v1", "o1.tab"},
        {"-basic", "-on", "-indent", "-vt", "o2.csv"},
        {"-all", "-ot", "-indent", "-v0", "-tab", "/dev/stdout"}};
    for (const auto& o : outs) args.insert(args.end(), o.begin(), o.end());

    const RunResult one = RunWith(1, args);
    // "(none)" stands for a missing output, so a file written by only one of the runs shows up as
    // a difference.
    const std::string one1 = Exists("o1.tab") ? Read("o1.tab") : "(none)";
    const std::string one2 = Exists("o2.csv") ? Read("o2.csv") : "(none)";
    // The first run's outputs are removed so they cannot pass for the second run's.
    std::filesystem::remove(Path("o1.tab"));
    std::filesystem::remove(Path("o2.csv"));
    const RunResult two = RunWith(2, args);
    SCOPED_TRACE("seed " + std::to_string(seed));
    EXPECT_EQ(one.ExitCode, two.ExitCode);
    EXPECT_EQ(one.Out, two.Out);
    EXPECT_EQ(one.Err, two.Err);
    EXPECT_EQ(one1, Exists("o1.tab") ? Read("o1.tab") : "(none)");
    EXPECT_EQ(one2, Exists("o2.csv") ? Read("o2.csv") : "(none)");
    // The runs did something: a table was printed, or one error line.
    EXPECT_TRUE(one.ExitCode == 0 ? one.Out.find("Opt 1") != std::string::npos
                                  : one.Err.find("Error") != std::string::npos)
        << one.Err;
    succeeded += one.ExitCode == 0;
    // The outputs are removed again so that, for the next seed, Exists only sees files its own
    // runs wrote.
    std::filesystem::remove(Path("o1.tab"));
    std::filesystem::remove(Path("o2.csv"));
  }
  // Most files are read without error, so the tables themselves compare.
  EXPECT_GE(succeeded, 8);
}

}  // namespace
}  // namespace zolm::e2e
