#include "orvo/ui/core/record_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "orvo/ui/core/context.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

// Sizes below, at and above a line, the records' own, and one too large for
// the slabs, which the heap serves.
TEST(RecordMemory, BlocksAreLineAlignedAndKeepTheirBytesApart) {
  for (std::size_t size : {std::size_t{1}, std::size_t{64}, std::size_t{100}, sizeof(state),
                           sizeof(chunk), std::size_t{1} << 20}) {
    auto* a = static_cast<unsigned char*>(takeRecordMemory(size));
    auto* b = static_cast<unsigned char*>(takeRecordMemory(size));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 64, 0u) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 64, 0u) << size;
    EXPECT_TRUE(a + size <= b || b + size <= a) << size;
    std::memset(a, 0xA5, size);
    std::memset(b, 0x5A, size);
    EXPECT_EQ(a[0], 0xA5) << size;
    EXPECT_EQ(a[size - 1], 0xA5) << size;
    giveRecordMemory(a, size);
    giveRecordMemory(b, size);
  }
}

// A state and a chunk of the arena live in the records' memory: the block a
// deleted one leaves is the next one of its size.
TEST(RecordMemory, StatesAndArenaChunksComeFromIt) {
  if (!kRecordMemoryPooled) GTEST_SKIP() << "a sanitizer's heap serves every block";
  auto st = std::make_unique<state>();
  void* stateBlock = st.get();
  st.reset();
  void* again = takeRecordMemory(sizeof(state));
  EXPECT_EQ(again, stateBlock);
  giveRecordMemory(again, sizeof(state));

  auto records = std::make_unique<chunk>();
  void* chunkBlock = records.get();
  records.reset();
  again = takeRecordMemory(sizeof(chunk));
  EXPECT_EQ(again, chunkBlock);
  giveRecordMemory(again, sizeof(chunk));
}

}  // namespace
}  // namespace orvo::ui
