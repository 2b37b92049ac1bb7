/*
 * Splits a job of N independent parts across threads. WorkerCount picks the thread count from
 * ZOLM_THREADS or the cores. ParallelFor has the caller and its helpers pull part indices from one
 * atomic counter and keeps each part's exception in its own slot. After all threads are joined, it
 * rethrows the exception of the lowest-indexed failing part.
 */
#include "foundation/parallel.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <thread>
#include <vector>

namespace zolm {

int WorkerCount() {
  if (const char* env = std::getenv("ZOLM_THREADS")) {
    const std::string_view text(env);
    int n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // The whole text must be a number from 1 to 256, so "2x", "", "0" and "257" fall through to
    // the core count.
    if (ec == std::errc() && end == text.data() + text.size() && n >= 1 && n <= 256) return n;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 256u));
}

void ParallelFor(std::size_t N, int Threads, const std::function<void(std::size_t)>& Part) {
  std::vector<std::exception_ptr> errors(N);
  // Parts are taken in ascending order from a shared counter, so a thread
  // that finishes early takes over the rest.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < N; i = next++) {
      try {
        Part(i);
      } catch (...) {
        errors[i] = std::current_exception();
      }
    }
  };
  // Threads below 1 count as 1, and there are never more threads than parts: N=3 with Threads=8
  // gives 2 helpers besides the caller.
  const std::size_t helpers =
      N == 0 ? 0 : std::min<std::size_t>(N, static_cast<std::size_t>(std::max(Threads, 1))) - 1;
  {
    std::vector<std::jthread> pool;
    pool.reserve(helpers);
    for (std::size_t t = 0; t < helpers; ++t) pool.emplace_back(work);
    work();
  }
  for (const std::exception_ptr& e : errors) {
    if (e) std::rethrow_exception(e);
  }
}

}  // namespace zolm
