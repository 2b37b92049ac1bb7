// A whole regular file mapped read-only, for the readers of large option data files.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string>

namespace zolm {

// A read-only map of a whole regular file; empty (Data() null) when the file cannot be mapped,
// and the caller then reads it the ordinary way, which reports why it cannot be read. The map
// lives as long as the object; it may be read from several threads.
class TMappedFile {
 public:
  explicit TMappedFile(const std::string& FN) {
    const int Fd = ::open(FN.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return;
    struct stat St {};
    if (::fstat(Fd, &St) == 0 && S_ISREG(St.st_mode) && St.st_size > 0) {
      void* P =
          ::mmap(nullptr, static_cast<std::size_t>(St.st_size), PROT_READ, MAP_PRIVATE, Fd, 0);
      if (P != MAP_FAILED) {
        FData = static_cast<const char*>(P);
        FSize = static_cast<std::size_t>(St.st_size);
        ::madvise(P, FSize, MADV_SEQUENTIAL);
      }
    }
    ::close(Fd);
  }
  ~TMappedFile() {
    if (FData != nullptr) ::munmap(const_cast<char*>(FData), FSize);
  }
  TMappedFile(const TMappedFile&) = delete;
  TMappedFile& operator=(const TMappedFile&) = delete;

  const char* Data() const { return FData; }
  std::size_t Size() const { return FSize; }
  // Gives back the pages of [From, To) read so far: they come back from the page cache when
  // read again, and a large file does not stay resident as a whole meanwhile.
  void Release(std::size_t From, std::size_t To) const {
    const auto Page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    To = std::min(To, FSize);
    From = (From + Page - 1) / Page * Page;
    To = To / Page * Page;
    if (To > From) ::madvise(const_cast<char*>(FData) + From, To - From, MADV_DONTNEED);
  }

 private:
  const char* FData = nullptr;
  std::size_t FSize = 0;
};

}  // namespace zolm
