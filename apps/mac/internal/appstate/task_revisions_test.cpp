#include "apps/mac/internal/appstate/task_revisions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kuvo::appstate {
namespace {

template <class T>
std::shared_ptr<const std::vector<T>> listOf(std::vector<T> records) {
  return std::make_shared<const std::vector<T>>(std::move(records));
}

zibapi::Task task(int64_t id) {
  return zibapi::Task{.ID = id, .Title = "Task " + std::to_string(id), .Status = "idle"};
}

zibapi::OwnerSession session(int64_t id) {
  return zibapi::OwnerSession{.ID = std::to_string(id),
                              .Host = "studio",
                              .Agent = "claude",
                              .Repo = "repo",
                              .State = "working",
                              .Since = id};
}

template <class T>
struct numberingCase {
  const char* name;
  std::function<void(std::vector<T>&)> change;
  std::set<int64_t> kept;  // the ids whose records keep their numbers
};

// The numbers of first's list after each change: a record of an id in kept
// has the number its id had in first, any other a number no record had. Of
// two records of one id, the one unlike the first record before is new.
template <class T>
void expectNumbers(const std::shared_ptr<const RevisionList<T>>& first,
                   const std::vector<numberingCase<T>>& cases,
                   std::function<int64_t(const T&)> id) {
  ASSERT_EQ(first->numbers.size(), first->of->size());
  EXPECT_EQ(std::set<uint64_t>(first->numbers.begin(), first->numbers.end()).size(),
            first->numbers.size());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<T> changed = *first->of;
    c.change(changed);
    const std::shared_ptr<const std::vector<T>> records = listOf(changed);
    const std::shared_ptr<const RevisionList<T>> later = RevisionsOf(records, first.get());
    EXPECT_EQ(later->of, records);
    ASSERT_EQ(later->numbers.size(), changed.size());
    // What a reader holding first learns without reading the numbers.
    EXPECT_EQ(later->after, first->serial);
    if (changed.size() == first->numbers.size()) {
      std::vector<size_t> differ;
      for (size_t i = 0; i < changed.size(); i++) {
        if (later->numbers[i] != first->numbers[i]) differ.push_back(i);
      }
      EXPECT_EQ(DifferAfter(*later, *first), &later->differ);
      EXPECT_EQ(later->differ, differ);
      // Told the places whose records differ from first's, the numbering
      // reads only those and comes to the same numbers.
      std::vector<size_t> at;
      for (size_t i = 0; i < changed.size(); i++) {
        if (!(changed[i] == (*first->of)[i])) at.push_back(i);
      }
      const std::shared_ptr<const RevisionList<T>> told = RevisionsOf(records, first.get(), &at);
      EXPECT_EQ(told->differ, later->differ);
      const std::set<uint64_t> had(first->numbers.begin(), first->numbers.end());
      for (size_t i = 0; i < changed.size(); i++) {
        if (had.contains(later->numbers[i])) {
          EXPECT_EQ(told->numbers[i], later->numbers[i]) << "place " << i;
        } else {
          EXPECT_FALSE(had.contains(told->numbers[i])) << "place " << i;
        }
      }
    } else {
      EXPECT_EQ(DifferAfter(*later, *first), nullptr);
    }
    EXPECT_EQ(DifferAfter(*first, *later), nullptr) << "numbered the other way round";
    std::map<int64_t, uint64_t> was;
    for (size_t i = 0; i < first->of->size(); i++) was[id((*first->of)[i])] = first->numbers[i];
    const std::set<uint64_t> old(first->numbers.begin(), first->numbers.end());
    std::set<uint64_t> fresh;
    for (size_t i = 0; i < changed.size(); i++) {
      const uint64_t number = later->numbers[i];
      const int64_t of = id(changed[i]);
      const bool keeps = c.kept.contains(of) && (of != 1 || changed[i] == (*first->of)[0]);
      if (keeps) {
        EXPECT_EQ(number, was[of]) << "record " << of;
      } else {
        EXPECT_FALSE(old.contains(number)) << "record " << of;
        EXPECT_TRUE(fresh.insert(number).second) << "record " << of;
      }
    }
  }
}

// A record keeps the number of the record of its id before while the two
// are equal in every field, wherever it now stands; any other record takes
// a number no record had.
TEST(TaskRevisions, ARecordKeepsItsNumberWhileItStaysTheSame) {
  using list = std::vector<zibapi::Task>;
  const std::vector<numberingCase<zibapi::Task>> cases = {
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
  expectNumbers(RevisionsOf(listOf<zibapi::Task>({task(1), task(2), task(3), task(4)}), nullptr),
                cases, std::function<int64_t(const zibapi::Task&)>(&zibapi::Task::ID));
}

// The sessions list is numbered alike, its records told apart by their text
// ids.
TEST(TaskRevisions, ASessionKeepsItsNumberWhileItStaysTheSame) {
  using list = std::vector<zibapi::OwnerSession>;
  const std::vector<numberingCase<zibapi::OwnerSession>> cases = {
      {"nothing", [](list&) {}, {1, 2, 3, 4}},
      {"a state", [](list& l) { l[1].State = "done"; }, {1, 3, 4}},
      {"seen", [](list& l) { l[2].Seen = true; }, {1, 2, 4}},
      {"a summary", [](list& l) { l[3].Summary = "Reading"; }, {1, 2, 3}},
      {"the engine's order", [](list& l) { std::swap(l[0], l[3]); }, {1, 2, 3, 4}},
      {"one added", [](list& l) { l.insert(l.begin() + 1, session(9)); }, {1, 2, 3, 4}},
      {"one gone", [](list& l) { l.erase(l.begin()); }, {2, 3, 4}},
      {"an id standing twice",
       [](list& l) {
         l[3] = session(1);
         l[3].Title = "Another";
       },
       {1, 2, 3}},
  };
  expectNumbers(
      RevisionsOf(listOf<zibapi::OwnerSession>({session(1), session(2), session(3), session(4)}),
                  nullptr),
      cases, std::function<int64_t(const zibapi::OwnerSession&)>([](const zibapi::OwnerSession& s) {
        return std::stoll(s.ID);
      }));
}

}  // namespace
}  // namespace kuvo::appstate
