// Radical ideographs asked from several threads at once, as printing asks
// from the thread that printed.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "orvo/internal/darwin/backend/system/radicals.h"

namespace orvo::darwin::backend {
namespace {

TEST(RadicalIdeographsThreads, AnyThreadMayAsk) {
  using Answer = std::optional<std::map<char32_t, char32_t>>;
  std::vector<Answer> answers(4);
  std::vector<std::thread> threads;
  for (Answer& a : answers) {
    threads.emplace_back([&a] { a = RadicalIdeographs("NotoSansCJKjp-Regular", {0x2F08}); });
  }
  for (std::thread& t : threads) t.join();
  for (const Answer& a : answers) {
    EXPECT_EQ(a, (Answer{std::map<char32_t, char32_t>{{0x2F08, 0x4EBA}}}));
  }
}

}  // namespace
}  // namespace orvo::darwin::backend
