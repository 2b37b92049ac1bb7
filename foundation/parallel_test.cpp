#include "foundation/parallel.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace zolm {
namespace {

// Every part runs exactly once, whatever the thread count, and the failure
// reported is the lowest failing part's, after all parts have run.
TEST(ParallelFor, RunsEveryPartOnceAndReportsTheLowestFailure) {
  for (int threads : {1, 2, 5}) {
    std::vector<std::atomic<int>> runs(1000);
    ParallelFor(runs.size(), threads, [&](std::size_t i) { ++runs[i]; });
    for (const auto& r : runs) ASSERT_EQ(r.load(), 1) << threads << " threads";

    std::atomic<int> done{0};
    try {
      ParallelFor(200, threads, [&](std::size_t i) {
        ++done;
        if (i == 150 || i == 70 || i == 199) throw std::runtime_error("part " + std::to_string(i));
      });
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "part 70");
    }
    EXPECT_EQ(done.load(), 200);
  }
  ParallelFor(0, 2, [](std::size_t) { FAIL() << "no parts, no calls"; });
}

TEST(ParallelFor, ThreadCountFromTheEnvironment) {
  struct Case {
    const char* Value;
    int Expected;  // 0: the number of cores
  } cases[] = {{"1", 1},   {"2", 2}, {"256", 256}, {"0", 0},
               {"257", 0}, {"x", 0}, {"2x", 0},    {"", 0}};
  ::unsetenv("ZOLM_THREADS");
  const int cores = WorkerCount();
  EXPECT_GE(cores, 1);
  for (const Case& c : cases) {
    ::setenv("ZOLM_THREADS", c.Value, 1);
    EXPECT_EQ(WorkerCount(), c.Expected == 0 ? cores : c.Expected) << '"' << c.Value << '"';
  }
  ::unsetenv("ZOLM_THREADS");
}

}  // namespace
}  // namespace zolm
