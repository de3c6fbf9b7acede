#include "apps/mac/internal/appstate/task_revisions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kuvo::appstate {
namespace {

using list = std::vector<zibapi::Task>;

std::shared_ptr<const list> listOf(list tasks) {
  return std::make_shared<const list>(std::move(tasks));
}

zibapi::Task task(int64_t id) {
  return zibapi::Task{.ID = id, .Title = "Task " + std::to_string(id), .Status = "idle"};
}

// A record keeps the number of the record of its id before while the two
// are equal in every field, wherever it now stands; any other record takes
// a number no record had.
TEST(TaskRevisions, ARecordKeepsItsNumberWhileItStaysTheSame) {
  const std::shared_ptr<const TaskRevisionList> first =
      RevisionsOf(listOf({task(1), task(2), task(3), task(4)}), nullptr);
  ASSERT_EQ(first->numbers.size(), 4u);
  EXPECT_EQ(std::set<uint64_t>(first->numbers.begin(), first->numbers.end()).size(), 4u);

  const struct {
    const char* name;
    std::function<void(list&)> change;
    std::set<int64_t> kept;  // the ids whose records keep their numbers
  } cases[] = {
      {"nothing", [](list&) {}, {1, 2, 3, 4}},
      {"a title", [](list& l) { l[1].Title = "Renamed"; }, {1, 3, 4}},
      {"a report streaming", [](list& l) { l[2].LatestReport = "Step two"; }, {1, 2, 4}},
      {"a field deep inside",
       [](list& l) { l[0].Usage = zibapi::TaskUsage{.Parts = {{{.Runs = 2}}}}; },
       {2, 3, 4}},
      {"the engine's order", [](list& l) { std::swap(l[0], l[3]); }, {1, 2, 3, 4}},
      {"moved and changed",
       [](list& l) {
         std::swap(l[0], l[3]);
         l[0].Pinned = true;
       },
       {1, 2, 3}},
      {"one added", [](list& l) { l.insert(l.begin() + 1, task(9)); }, {1, 2, 3, 4}},
      {"one gone", [](list& l) { l.erase(l.begin()); }, {2, 3, 4}},
      {"an id standing twice",
       [](list& l) {
         l[3] = task(1);
         l[3].Title = "Another";
       },
       {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    list changed = *first->of;
    c.change(changed);
    const std::shared_ptr<const list> tasks = listOf(changed);
    const std::shared_ptr<const TaskRevisionList> later = RevisionsOf(tasks, first.get());
    EXPECT_EQ(later->of, tasks);
    ASSERT_EQ(later->numbers.size(), changed.size());
    std::map<int64_t, uint64_t> was;
    for (size_t i = 0; i < first->of->size(); i++) was[(*first->of)[i].ID] = first->numbers[i];
    const std::set<uint64_t> old(first->numbers.begin(), first->numbers.end());
    std::set<uint64_t> fresh;
    for (size_t i = 0; i < changed.size(); i++) {
      const uint64_t number = later->numbers[i];
      // Of two records of one id, the one unlike the record before is new.
      const bool keeps =
          c.kept.contains(changed[i].ID) && (changed[i].ID != 1 || changed[i] == (*first->of)[0]);
      if (keeps) {
        EXPECT_EQ(number, was[changed[i].ID]) << "task " << changed[i].ID;
      } else {
        EXPECT_FALSE(old.contains(number)) << "task " << changed[i].ID;
        EXPECT_TRUE(fresh.insert(number).second) << "task " << changed[i].ID;
      }
    }
  }
}

}  // namespace
}  // namespace kuvo::appstate
