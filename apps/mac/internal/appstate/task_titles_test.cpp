/*
 * Runs TitlesOf on one base list and on edited copies of it, and checks both which map comes back
 * and what it holds. Each case edits its own copy, so no edit reaches the next case.
 */
#include "apps/mac/internal/appstate/task_titles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kuvo::appstate {
namespace {

zibapi::Task task(int64_t id, std::string title) {
  return zibapi::Task{.ID = id, .Title = std::move(title)};
}

// A task's first non-empty title stands for it; a new list that gives the
// same titles keeps the map it is given, whatever else of the tasks changed.
TEST(TaskTitles, AListWithTheSameTitlesKeepsTheMap) {
  // Task 2 stands three times: its empty title is skipped, "Second" is taken and "Ignored" comes
  // too late.
  const std::vector<zibapi::Task> tasks = {task(1, "Fix"), task(2, ""), task(2, "Second"),
                                           task(2, "Ignored"), task(3, "Old")};
  const std::shared_ptr<const TaskTitleMap> first = TitlesOf(tasks, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(*first, (TaskTitleMap{{1, "Fix"}, {2, "Second"}, {3, "Old"}}));

  using edit = std::function<void(std::vector<zibapi::Task>&)>;
  // The edits go by place in the base list. t[2] and t[3] are both task 2, so swapping them makes
  // "Ignored" its first title; swapping t[0] and t[4] moves tasks 1 and 3 and changes no title.
  const struct {
    const char* name;
    edit change;
    bool kept;
  } cases[] = {
      {"nothing", [](auto&) {}, true},
      {"a report and a state",
       [](auto& t) {
         t[0].LatestReport = "half way";
         t[0].DisplayState = "working";
       },
       true},
      {"a task without a title added", [](auto& t) { t.push_back(task(4, "")); }, true},
      {"a later title of a task", [](auto& t) { t[3].Title = "Other"; }, true},
      {"the tasks reordered", [](auto& t) { std::swap(t[0], t[4]); }, true},
      {"a title", [](auto& t) { t[0].Title = "Fix the lexer"; }, false},
      {"a title emptied", [](auto& t) { t[0].Title.clear(); }, false},
      {"the first title of a task moved", [](auto& t) { std::swap(t[2], t[3]); }, false},
      {"a task gone", [](auto& t) { t.pop_back(); }, false},
      {"a titled task added", [](auto& t) { t.push_back(task(4, "New")); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<zibapi::Task> changed = tasks;
    c.change(changed);
    const std::shared_ptr<const TaskTitleMap> later = TitlesOf(changed, first);
    // Compares pointers: an equal map in another object would not do.
    EXPECT_EQ(later == first, c.kept);
    // A map made with nothing kept is the measure of the contents, so a map kept wrongly fails
    // here too.
    EXPECT_EQ(*later, *TitlesOf(changed, nullptr));
  }
}

}  // namespace
}  // namespace kuvo::appstate
