// Clang's thread-safety analysis for the library's locks: which data a lock guards and which
// functions need or take it. The attributes are checked by clang with -Wthread-safety (the
// compiler of the sanitizer and fuzz builds) and mean nothing to other compilers.
#pragma once

#include <mutex>

#if defined(__clang__)
#define ZOLM_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define ZOLM_THREAD_ATTRIBUTE(x)
#endif

#define ZOLM_CAPABILITY(x) ZOLM_THREAD_ATTRIBUTE(capability(x))
#define ZOLM_SCOPED_CAPABILITY ZOLM_THREAD_ATTRIBUTE(scoped_lockable)
#define ZOLM_GUARDED_BY(x) ZOLM_THREAD_ATTRIBUTE(guarded_by(x))
#define ZOLM_PT_GUARDED_BY(x) ZOLM_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define ZOLM_REQUIRES(...) ZOLM_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ZOLM_EXCLUDES(...) ZOLM_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ZOLM_ACQUIRE(...) ZOLM_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define ZOLM_RELEASE(...) ZOLM_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define ZOLM_NO_THREAD_SAFETY_ANALYSIS ZOLM_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace zolm {

// A std::mutex the analysis knows as a lock.
class ZOLM_CAPABILITY("mutex") TMutex {
 public:
  void Lock() ZOLM_ACQUIRE() { FMutex.lock(); }
  void Unlock() ZOLM_RELEASE() { FMutex.unlock(); }
  // For std::condition_variable_any and std::unique_lock.
  void lock() ZOLM_ACQUIRE() { FMutex.lock(); }
  void unlock() ZOLM_RELEASE() { FMutex.unlock(); }

 private:
  std::mutex FMutex;
};

// Holds a TMutex for its scope. A std::condition_variable_any may wait on it (it lets the
// mutex go meanwhile through lock and unlock).
class ZOLM_SCOPED_CAPABILITY TMutexLock {
 public:
  explicit TMutexLock(TMutex& AMutex) ZOLM_ACQUIRE(AMutex) : FMutex(AMutex) { FMutex.Lock(); }
  ~TMutexLock() ZOLM_RELEASE() { FMutex.Unlock(); }
  void lock() ZOLM_ACQUIRE() { FMutex.Lock(); }
  void unlock() ZOLM_RELEASE() { FMutex.Unlock(); }
  TMutexLock(const TMutexLock&) = delete;
  TMutexLock& operator=(const TMutexLock&) = delete;

 private:
  TMutex& FMutex;
};

}  // namespace zolm
