// Helpers for end-to-end tests: run the real ZOLmEval executable and look at
// what it printed, its exit code and the files it wrote.
//
// `RunProgram` starts a program with the given arguments in a given folder,
// standard input from /dev/null, and captures standard output and standard
// error byte for byte. A run that takes longer than the time limit is killed
// by SIGALRM, which shows up as `Signal` (a hang is a failure, never a stuck
// test). `TempDirTest` is a fixture owning a fresh folder per test, removed
// afterwards, with small file helpers and `Run`, which runs ZOLmEval inside
// that folder so tests can use relative file names.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zolm::e2e {

// Built under a sanitizer, where a program runs ten times slower and its memory is not what
// users see. The plain build runs the same tests and holds the sizes, memory and times; here
// the largest inputs shrink to what still takes every path.
#ifdef ZOLM_SANITIZED
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// What a finished run left behind.
struct RunResult {
  int ExitCode = -1;  // -1 when the process ended by a signal
  int Signal = 0;     // the signal that ended it, else 0
  std::string Out;    // standard output, exact bytes
  std::string Err;    // standard error, exact bytes
  long MaxRssKb = 0;  // the peak resident memory of the process

  friend void PrintTo(const RunResult& r, std::ostream* os) {
    *os << "{exit " << r.ExitCode << ", signal " << r.Signal << ", stdout \"" << r.Out
        << "\", stderr \"" << r.Err << "\"}";
  }
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A golden or sample file of tests/data.
inline std::filesystem::path TestDataPath(const std::string& name) {
  return std::filesystem::path(ZOLM_TEST_DATA) / name;
}

// The text split at "\n" (a final "\n" makes no extra empty line).
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

namespace detail {

// A temporary file for one captured stream, removed when done.
struct CaptureFile {
  std::string path;
  int fd = -1;

  CaptureFile() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zolm_e2e_XXXXXX").string();
    fd = mkstemp(tmpl.data());
    if (fd < 0) throw std::runtime_error(std::string("mkstemp: ") + std::strerror(errno));
    path = tmpl;
  }
  ~CaptureFile() {
    if (fd >= 0) close(fd);
    if (!path.empty()) unlink(path.c_str());
  }
  CaptureFile(const CaptureFile&) = delete;
  CaptureFile& operator=(const CaptureFile&) = delete;

  std::string Contents() const { return ReadFile(path); }
};

}  // namespace detail

// How a run deviates from the usual one.
struct RunOptions {
  unsigned TimeLimitSeconds = 60;
  // Standard output goes to this file instead of being captured (e.g. /dev/full).
  std::string StdoutPath;
  // The limit of the process's address space in bytes (ulimit -v), 0 for none.
  std::uint64_t AddressSpaceLimit = 0;
};

// Runs `exe` with `args` (not including the program name) in folder `cwd`
// (the current folder when empty), killing it after `timeLimitSeconds`.
inline RunResult RunProgram(const std::string& exe, const std::vector<std::string>& args,
                            const std::filesystem::path& cwd, const RunOptions& options) {
  detail::CaptureFile out, err;
  // Everything the child needs is prepared before fork: after it, the child
  // only makes async-signal-safe calls.
  std::vector<std::string> storage;
  storage.reserve(args.size() + 1);
  storage.push_back(exe);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string dir = cwd.string();
  const unsigned timeLimitSeconds = options.TimeLimitSeconds;
  const char* stdoutPath = options.StdoutPath.empty() ? nullptr : options.StdoutPath.c_str();
  const rlimit space{options.AddressSpaceLimit, options.AddressSpaceLimit};

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int outFd = stdoutPath != nullptr ? open(stdoutPath, O_WRONLY) : out.fd;
    if (in < 0 || outFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 || dup2(err.fd, 2) < 0) {
      _exit(126);
    }
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    if (space.rlim_cur != 0 && setrlimit(RLIMIT_AS, &space) != 0) _exit(126);
    alarm(timeLimitSeconds);  // survives exec: a hanging program is killed
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
  }
  RunResult r;
  r.MaxRssKb = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    r.ExitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.Signal = WTERMSIG(status);
  }
  r.Out = out.Contents();
  r.Err = err.Contents();
  return r;
}

inline RunResult RunProgram(const std::string& exe, const std::vector<std::string>& args,
                            const std::filesystem::path& cwd = {}, unsigned timeLimitSeconds = 60) {
  RunOptions options;
  options.TimeLimitSeconds = timeLimitSeconds;
  return RunProgram(exe, args, cwd, options);
}

// Runs ZOLmEval with `args` in folder `cwd`.
inline RunResult RunZOLmEval(const std::vector<std::string>& args,
                             const std::filesystem::path& cwd = {}) {
  return RunProgram(ZOLMEVAL_EXE, args, cwd);
}

// A fresh, empty folder per test, removed with everything in it afterwards.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zolm_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << std::strerror(errno);
    Dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }

  // Absolute path of `name` inside the folder.
  std::filesystem::path Path(const std::string& name) const { return Dir / name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(Path(name).parent_path());
    WriteFile(Path(name), bytes);
  }
  std::string Read(const std::string& name) const { return ReadFile(Path(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }
  // Copies tests/data/`source` into the folder as `name` (default: same name).
  void CopyTestData(const std::string& source, const std::string& name = {}) const {
    std::filesystem::copy_file(TestDataPath(source), Path(name.empty() ? source : name),
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Runs ZOLmEval inside the folder.
  RunResult Run(const std::vector<std::string>& args) const { return RunZOLmEval(args, Dir); }

  std::filesystem::path Dir;
};

}  // namespace zolm::e2e
