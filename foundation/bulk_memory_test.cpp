#include "foundation/bulk_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace zolm {
namespace {

// Below and above the size from which a buffer is a mapping of its own.
TEST(BulkBuffer, ZeroFilledWritableAndMovable) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{9} << 20}) {
    TBulkBuffer b(size);
    ASSERT_NE(b.Data(), nullptr) << size;
    EXPECT_EQ(b.Size(), size);
    EXPECT_TRUE(std::all_of(b.Data(), b.Data() + size, [](std::uint8_t c) { return c == 0; }));
    if (size == 0) continue;
    b.Data()[size - 1] = 7;
    TBulkBuffer moved(std::move(b));
    EXPECT_EQ(b.Data(), nullptr);
    EXPECT_EQ(moved.Data()[size - 1], 7);
    TBulkBuffer assigned(16);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.Size(), size);
    EXPECT_EQ(assigned.Data()[size - 1], 7);
  }
}

}  // namespace
}  // namespace zolm
