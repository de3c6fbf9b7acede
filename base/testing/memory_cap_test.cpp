/*
 * Covers a check that finishes under a 256 MiB cap and one that runs out.
 */
#include "base/testing/memory_cap.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace base::testing {
namespace {

TEST(WithinMemory, AnswersTheChecksCodeOrThatMemoryRanOut) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the cap";
  EXPECT_EQ(WithinMemory(size_t{256} << 20, [] { return 7; }), 7);
  EXPECT_EQ(WithinMemory(size_t{256} << 20,
                         [] {
                           // 1 GiB is four times the cap, so the constructor throws and neither
                           // return is reached.
                           std::vector<char> big(size_t{1} << 30, 'x');
                           return big[12345] == 'x' ? 0 : 1;
                         }),
            kOutOfMemory);
}

}  // namespace
}  // namespace base::testing
