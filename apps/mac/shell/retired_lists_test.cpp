// Tests of the frames' lists being freed off the UI thread.

#include "apps/mac/shell/retired_lists.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "base/testing/patience.h"

namespace kuvo::mac {
namespace {

// A list is let go only once nothing but the retirer holds it, and is then
// freed on another thread than the one that swept.
TEST(RetiredLists, AListGoesOffThisThreadOnceNothingElseHoldsIt) {
  std::mutex mu;
  std::thread::id freedOn;
  std::atomic<bool> freed = false;
  std::shared_ptr<const int> list(new int(7), [&](const int* p) {
    delete p;
    std::lock_guard lock(mu);
    freedOn = std::this_thread::get_id();
    freed = true;
  });
  retiredLists retired;
  retired.hold(list);
  retired.hold(list);
  retired.hold(nullptr);
  EXPECT_EQ(retired.held(), 1u);
  retired.sweep();
  EXPECT_EQ(retired.letGo, 0) << "a cache still holds it";
  EXPECT_EQ(retired.held(), 1u);

  list.reset();
  retired.sweep();
  EXPECT_EQ(retired.letGo, 1);
  EXPECT_EQ(retired.held(), 0u);
  ASSERT_TRUE(base::testing::Eventually([&] { return freed.load(); }));
  std::lock_guard lock(mu);
  EXPECT_NE(freedOn, std::this_thread::get_id());
}

}  // namespace
}  // namespace kuvo::mac
