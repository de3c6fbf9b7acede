#include "apps/mac/internal/appstate/record_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace kuvo::appstate {
namespace {

std::unique_ptr<std::vector<zibapi::Task>> pooledTasks(int count) {
  auto tasks = std::make_unique<std::vector<zibapi::Task>>();
  for (int i = 1; i <= count; i++) tasks->push_back({.ID = i, .Title = "Task"});
  return tasks;
}

// A list comes back once its last holder lets go of it, with the numbers it
// was given, and only then; one never numbered, one past the pool's room,
// one of another length than asked for and one let go of after the pool are
// freed.
TEST(TaskListPool, ListsComeBackNumberedOnceTheLastHolderLetsGo) {
  std::shared_ptr<TaskListPool> pool = TaskListPool::Make(1);
  SharedList<zibapi::Task> list = pool->Share(pooledTasks(3));
  const zibapi::Task* const records = list->data();
  pool->Numbered(list, {7, 8, 9});
  SharedList<zibapi::Task> reader = list;
  list.reset();
  EXPECT_FALSE(pool->Take(3)) << "a reader still holds it";
  reader.reset();
  EXPECT_EQ(pool->Returned(), 1);
  std::optional<TaskListPool::Spare> spare = pool->Take(3);
  ASSERT_TRUE(spare);
  EXPECT_EQ(spare->records.data(), records) << "the very records, not a copy";
  EXPECT_EQ(spare->numbers, (std::vector<uint64_t>{7, 8, 9}));
  EXPECT_FALSE(pool->Take(3)) << "taken once";

  pool->Share(pooledTasks(2)).reset();  // never numbered
  SharedList<zibapi::Task> first = pool->Share(pooledTasks(2));
  SharedList<zibapi::Task> second = pool->Share(pooledTasks(2));
  pool->Numbered(first, {1, 2});
  pool->Numbered(second, {1, 3});
  pool->Numbered(second, {1});  // numbers for another length say nothing
  first.reset();
  second.reset();
  EXPECT_EQ(pool->Returned(), 2);
  EXPECT_EQ(pool->Freed(), 2) << "the one unnumbered and the one past the room";
  EXPECT_FALSE(pool->Take(5));
  EXPECT_EQ(pool->Freed(), 3) << "a list of another length is no use for a while";
  EXPECT_FALSE(pool->Take(2));

  // A list may outlive the pool that shared it, and is freed then.
  SharedList<zibapi::Task> outliving = pool->Share(pooledTasks(4));
  pool->Numbered(outliving, {1, 2, 3, 4});
  const std::weak_ptr<TaskListPool> gone = pool;
  pool.reset();
  EXPECT_TRUE(gone.expired());
  EXPECT_EQ(outliving->back().ID, 4);
  outliving.reset();
}

}  // namespace
}  // namespace kuvo::appstate
