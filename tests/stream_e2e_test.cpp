// Files with options as rows, written only with options as rows, are read,
// evaluated and written in chunks (the streamed path). A run whose outputs
// include one with options as columns holds the whole table instead; both
// must print, write and fail exactly alike, on one thread and on two, also
// when the file goes wrong in its last lines, after the first chunks have
// been written to the temporary outputs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_util.h"

namespace zolm::e2e {
namespace {

// A run of these files costs ten times as much under the sanitizers: there, the streamed path
// runs on two threads only (one thread is the same code with fewer of them).
#ifdef ZOLM_SANITIZED
constexpr int kThreadCounts[] = {2};
#else
constexpr int kThreadCounts[] = {1, 2};
#endif

// The options of the files: 250,000 make an 18 MB file, several chunks of a run with two outputs
// (which reads 8 MB at a time); 130,000 under the sanitizers still make two.
constexpr std::size_t kOptions = kSanitized ? 130000 : 250000;
const std::string kLastOption = "Option " + std::to_string(kOptions - 1);

class Streamed : public TempDirTest {
 protected:
  // Twelve basic attributes of three values, six under two aggregates.
  void SetUp() override {
    TempDirTest::SetUp();
    std::string model = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZOLm><NAME>S</NAME>\n";
    auto scale = [](const std::string& Name, int Count) {
      std::string s = "<SCALE>";
      for (int v = 0; v < Count; ++v) {
        s += "<SCALEVALUE><NAME>" + Name + " v" + std::to_string(v) + "</NAME></SCALEVALUE>";
      }
      return s + "</SCALE>";
    };
    // Top(A(A0, A1, A2), B(B0, B1, B2)), and C0..C5 at the top.
    model += "<ATTRIBUTE><NAME>Top</NAME>" + scale("Top", 3) + "<FUNCTION><LOW>";
    for (int r = 0; r < 9; ++r) model += static_cast<char>('0' + r % 3);
    model += "</LOW></FUNCTION>\n";
    for (const char* agg : {"A", "B"}) {
      model +=
          std::string("<ATTRIBUTE><NAME>") + agg + "</NAME>" + scale(agg, 3) + "<FUNCTION><LOW>";
      for (int r = 0; r < 27; ++r) model += static_cast<char>('0' + (r * 7 + agg[0]) % 3);
      model += "</LOW></FUNCTION>\n";
      for (int k = 0; k < 3; ++k) {
        const std::string name = std::string(agg) + std::to_string(k);
        model += "<ATTRIBUTE><NAME>" + name + "</NAME>" + scale(name, 3) + "</ATTRIBUTE>\n";
      }
      model += "</ATTRIBUTE>\n";
    }
    model += "</ATTRIBUTE>\n";
    for (int k = 0; k < 6; ++k) {
      const std::string name = "C" + std::to_string(k);
      model += "<ATTRIBUTE><NAME>" + name + "</NAME>" + scale(name, 3) + "</ATTRIBUTE>\n";
    }
    model += "</ZOLm>\n";
    Write("m.zlm", model);
  }

  // A file of Options options as rows (about 75 bytes each: 250,000 make
  // several chunks), cells from a fixed pattern with sets and undefined
  // values.
  std::string File(std::size_t Options) {
    const std::vector<std::string> atts = {"A0", "A1", "A2", "B0", "B1", "B2",
                                           "C0", "C1", "C2", "C3", "C4", "C5"};
    std::string text;
    for (const std::string& a : atts) text += "\t" + a;
    text += "\r\n";
    for (std::size_t o = 0; o < Options; ++o) {
      text += "Option " + std::to_string(o) + " of a file of more than one chunk";
      for (std::size_t a = 0; a < atts.size(); ++a) {
        const std::size_t k = (o * 31 + a * 17 + o / 7) % 23;
        text += '\t';
        text += k == 0 ? "*" : k == 1 ? "" : k == 2 ? "1;3" : std::to_string(1 + k % 3);
      }
      text += o % 5 == 0 ? "\n" : "\r\n";
    }
    return text;
  }

  RunResult RunWith(int Threads, const std::vector<std::string>& Args) {
    ::setenv("ZOLM_THREADS", std::to_string(Threads).c_str(), 1);
    RunResult r = Run(Args);
    ::unsetenv("ZOLM_THREADS");
    return r;
  }

  // The run with two outputs with options as rows (streamed), and the same
  // run with a third output with options as columns (in memory).
  std::vector<std::string> StreamArgs() const {
    return {"-l",     "m.zlm",  "-ot", "-v1",     "in.tab", "-all",  "-noindent",
            "o1.tab", "-basic", "-vt", "-indent", "-csv",   "o2.csv"};
  }
  std::vector<std::string> InMemoryArgs() const {
    std::vector<std::string> a = StreamArgs();
    a.insert(a.end(), {"-on", "-tab", "o3.tab"});
    return a;
  }
  // The in-memory run's log without its third output's lines: the
  // streamed run's log.
  static std::string TwoOutputsLog(std::string Log) {
    const std::size_t arg = Log.find(" 5. o3.tab");
    if (arg != std::string::npos) Log.erase(arg, Log.find('\n', arg) + 1 - arg);
    const std::size_t third = Log.rfind("Saving options to");
    if (third != std::string::npos && Log.find("o3.tab", third) != std::string::npos)
      Log.resize(third);
    return Log;
  }
  bool TemporaryFilesLeft() const {
    for (const auto& e : std::filesystem::directory_iterator(Dir)) {
      if (e.path().filename().string().starts_with(".zt")) return true;
    }
    return false;
  }
};

TEST_F(Streamed, WritesWhatTheInMemoryPathWrites) {
  const std::string text = File(kOptions);
  ASSERT_GT(text.size(), std::size_t{8} << 20) << "more than one chunk";
  Write("in.tab", text);
  const RunResult memory = RunWith(2, InMemoryArgs());
  ASSERT_EQ(memory.ExitCode, 0) << memory.Err;
  const std::string o1 = Read("o1.tab"), o2 = Read("o2.csv");
  for (int threads : kThreadCounts) {
    std::filesystem::remove(Path("o1.tab"));
    std::filesystem::remove(Path("o2.csv"));
    const RunResult streamed = RunWith(threads, StreamArgs());
    SCOPED_TRACE("threads " + std::to_string(threads));
    ASSERT_EQ(streamed.ExitCode, 0) << streamed.Err;
    EXPECT_EQ(streamed.Err, "");
    // The log is the same up to the third output's lines.
    EXPECT_EQ(streamed.Out, TwoOutputsLog(memory.Out));
    EXPECT_TRUE(Read("o1.tab") == o1);
    EXPECT_TRUE(Read("o2.csv") == o2);
    EXPECT_FALSE(TemporaryFilesLeft());
  }
}

// A bad cell in the last line: the chunks before it were already written to
// the temporary outputs, yet the targets keep their old content, and the
// error is the in-memory path's.
TEST_F(Streamed, LateBadCellLeavesTheOutputsAsTheyWere) {
  std::string text = File(kOptions);
  const std::size_t cell = text.rfind('\t') + 1;
  text.replace(cell, text.size() - 2 - cell, "7");  // beyond C5's three values
  Write("in.tab", text);
  const RunResult memory = RunWith(2, InMemoryArgs());
  ASSERT_EQ(memory.ExitCode, 1);
  ASSERT_NE(memory.Err.find(std::to_string(kOptions - 1)), std::string::npos) << memory.Err;
  for (int threads : kThreadCounts) {
    Write("o1.tab", "old one");
    Write("o2.csv", "old two");
    const RunResult streamed = RunWith(threads, StreamArgs());
    SCOPED_TRACE("threads " + std::to_string(threads));
    EXPECT_EQ(streamed.ExitCode, 1);
    EXPECT_EQ(streamed.Err, memory.Err);
    EXPECT_EQ(streamed.Out, TwoOutputsLog(memory.Out));
    EXPECT_EQ(Read("o1.tab"), "old one");
    EXPECT_EQ(Read("o2.csv"), "old two");
    EXPECT_FALSE(TemporaryFilesLeft());
  }
}

// The last option repeats the first one's name in capitals: found after the
// file has been streamed, it sends the run to the general path from the
// start, which updates that option twice.
TEST_F(Streamed, LateDuplicateNameTakesTheGeneralPath) {
  std::string text = File(kOptions);
  const std::size_t last = text.rfind(kLastOption);
  text.replace(last, kLastOption.size(), "OPTION 0");
  Write("in.tab", text);
  const RunResult memory = RunWith(2, InMemoryArgs());
  ASSERT_EQ(memory.ExitCode, 0) << memory.Err;
  const std::string o1 = Read("o1.tab"), o2 = Read("o2.csv");
  EXPECT_EQ(o1.find("OPTION 0"), std::string::npos);
  for (int threads : kThreadCounts) {
    const RunResult streamed = RunWith(threads, StreamArgs());
    SCOPED_TRACE("threads " + std::to_string(threads));
    ASSERT_EQ(streamed.ExitCode, 0) << streamed.Err;
    EXPECT_EQ(streamed.Out, TwoOutputsLog(memory.Out));
    EXPECT_TRUE(Read("o1.tab") == o1);
    EXPECT_TRUE(Read("o2.csv") == o2);
    EXPECT_FALSE(TemporaryFilesLeft());
  }
}

}  // namespace
}  // namespace zolm::e2e
