// Large zero-filled buffers for the bulk paths.
//
// A fresh page costs a fault on first touch, and on virtual machines a
// fault can cost microseconds: a table of hundreds of megabytes then spends
// more time faulting than being filled. `AdviseHugePages` asks the system
// to back a range with large pages where it can (a no-op elsewhere);
// `TBulkBuffer` is a zero-filled buffer so advised from the start.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zolm {

// Advises the whole large pages within [P, P + N); only for memory not yet
// touched, or already zero, that the caller owns.
void AdviseHugePages(void* P, std::size_t N);

class TBulkBuffer {
 public:
  TBulkBuffer() = default;
  explicit TBulkBuffer(std::size_t ABytes);  // zero-filled; throws std::bad_alloc
  ~TBulkBuffer();
  TBulkBuffer(TBulkBuffer&& O) noexcept;
  TBulkBuffer& operator=(TBulkBuffer&& O) noexcept;
  TBulkBuffer(const TBulkBuffer&) = delete;
  TBulkBuffer& operator=(const TBulkBuffer&) = delete;

  std::uint8_t* Data() const { return FData; }
  std::size_t Size() const { return FSize; }

 private:
  void Release();

  std::uint8_t* FData = nullptr;
  std::size_t FSize = 0;
  bool FMapped = false;
};

}  // namespace zolm
