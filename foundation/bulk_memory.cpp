/*
 * Makes zero-filled buffers in one of two ways. On Linux, a buffer of at least 4 MiB gets an
 * anonymous private mapping of its own, advised for huge pages. Any smaller buffer, and every
 * buffer on other systems, comes from calloc. FMapped records which way was used, so Release calls
 * munmap or free to match. Moves hand over the pointer, size and flag and null the source, so only
 * one object ever releases the memory.
 */
#include "foundation/bulk_memory.h"

#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zolm {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Smaller buffers come from malloc: a mapping of their own is not worth it.
constexpr std::size_t kMapFrom = std::size_t{4} << 20;

}  // namespace

void AdviseHugePages(void* P, std::size_t N) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const auto begin = reinterpret_cast<std::uintptr_t>(P);
  // Rounds begin up and begin + N down to 2 MiB boundaries, so only whole large pages are advised.
  // For example, begin 0x100000 with N of 5 MiB gives first 0x200000 and last 0x600000: two pages.
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + N) & ~(kHugePage - 1);
  // Advice only: where the system has no large pages, nothing changes.
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)P;
  (void)N;
#endif
}

TBulkBuffer::TBulkBuffer(std::size_t ABytes) : FSize(ABytes) {
#if defined(__linux__)
  if (ABytes >= kMapFrom) {
    // Anonymous mappings come back zero-filled, so no clearing is needed.
    void* p = ::mmap(nullptr, ABytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    FData = static_cast<std::uint8_t*>(p);
    FMapped = true;
    AdviseHugePages(p, ABytes);
    return;
  }
#endif
  // A zero-byte request still allocates one byte, so Data is non-null while Size stays 0.
  FData = static_cast<std::uint8_t*>(std::calloc(ABytes == 0 ? 1 : ABytes, 1));
  if (FData == nullptr) throw std::bad_alloc();
}

TBulkBuffer::~TBulkBuffer() { Release(); }

TBulkBuffer::TBulkBuffer(TBulkBuffer&& O) noexcept
    : FData(std::exchange(O.FData, nullptr)),
      FSize(std::exchange(O.FSize, 0)),
      FMapped(std::exchange(O.FMapped, false)) {}

TBulkBuffer& TBulkBuffer::operator=(TBulkBuffer&& O) noexcept {
  if (this != &O) {
    // Frees the old buffer through the path that made it before taking O's.
    Release();
    FData = std::exchange(O.FData, nullptr);
    FSize = std::exchange(O.FSize, 0);
    FMapped = std::exchange(O.FMapped, false);
  }
  return *this;
}

void TBulkBuffer::Release() {
  if (FData == nullptr) return;
#if defined(__linux__)
  // munmap needs the mapped length, which is why FSize is kept alongside FData.
  if (FMapped) {
    ::munmap(FData, FSize);
    FData = nullptr;
    return;
  }
#endif
  std::free(FData);
  FData = nullptr;
}

}  // namespace zolm
