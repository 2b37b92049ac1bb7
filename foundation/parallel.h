// Running independent parts of a job on a few threads.
//
// `WorkerCount` is the number of threads the bulk paths use: the number of
// cores, or the value of the environment variable ZOLM_THREADS (1 to 256)
// when it is set; 1 means everything runs on the calling thread.
// `ParallelFor` runs Part(0) .. Part(N - 1) on up to Threads threads (the
// calling one included) and returns when all have finished. Parts must not
// depend on one another; a part that throws does not stop the others, and
// the exception of the lowest failing part is rethrown afterwards, so the
// error a caller sees does not depend on the thread count.
#pragma once

#include <cstddef>
#include <functional>

namespace zolm {

int WorkerCount();

void ParallelFor(std::size_t N, int Threads, const std::function<void(std::size_t)>& Part);

}  // namespace zolm
