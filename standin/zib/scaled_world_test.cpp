// The generated history: the same seed gives the same world, the counts
// follow the options, the records hang together (every timeline belongs to a
// task and runs in order up to now, chat numbers rise with time, reports where
// tasks are done) and the world's other members stay.

#include "standin/zib/scaled_world.h"

#include <gtest/gtest.h>

#include <set>

#include "base/json.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {
namespace {

constexpr int64_t kNow = 1'800'000'000'000;

base::Json worldOf(const ScaleOptions& options) {
  base::FakeClock clock;
  EngineState state(clock);
  EXPECT_TRUE(LoadScaledWorld(state, options));
  return *base::ParseJSON(state.Dump());
}

// What happened in each task happened in order, after it began and by now,
// in the newest tasks too, which are younger than a task's few hours of work.
void expectTimelinesInOrder(const base::Json& world) {
  for (const base::Json& task : world["tasks"]) {
    const int64_t id = task["id"].get<int64_t>();
    int64_t at = task["createdAt"].get<int64_t>();
    for (const base::Json& entry : world["timelines"][std::to_string(id)]) {
      EXPECT_GE(entry["at"].get<int64_t>(), at) << id;
      at = entry["at"].get<int64_t>();
    }
    EXPECT_LE(at, kNow) << id;
    EXPECT_LE(task.value("reportedAt", int64_t{0}), kNow) << id;
  }
}

TEST(ScaledWorld, TheSameSeedGivesTheSameWorld) {
  const base::Json first = worldOf({.tasks = 60, .seed = 7, .now = kNow});
  EXPECT_EQ(first, worldOf({.tasks = 60, .seed = 7, .now = kNow}));
  EXPECT_NE(first, worldOf({.tasks = 60, .seed = 8, .now = kNow}));
}

TEST(ScaledWorld, CountsFollowTheOptions) {
  struct Case {
    ScaleOptions options;
    size_t tasks, events, sessions, longTimeline;
  };
  const Case cases[] = {
      {{.tasks = 50, .now = kNow}, 50, 500, 10, 100},
      {{.tasks = 3, .now = kNow}, 3, 30, 1, 6},
      {{.tasks = 20, .chatEvents = 3, .sessions = 0, .longTimeline = 5, .now = kNow}, 20, 3, 0, 5},
      // The size of the scale checks: 10,000 tasks and 100,000 chat events.
      {{.tasks = 10'000, .now = kNow}, 10'000, 100'000, 2'000, 20'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.tasks);
    base::FakeClock clock;
    EngineState state(clock);
    ASSERT_TRUE(LoadScaledWorld(state, c.options));
    // Counted in place: the large world's text is not what is tested here.
    state.Edit([&](StateEdit& edit) {
      EXPECT_EQ(edit.Member("tasks").size(), c.tasks);
      EXPECT_EQ(edit.Member("events").size(), c.events);
      EXPECT_EQ(edit.Member("sessions").size(), c.sessions);
      EXPECT_EQ(edit.Member("sessionMessages").size(), c.sessions);
      EXPECT_EQ(edit.Timeline(1).size(), c.longTimeline);
    });
  }
}

TEST(ScaledWorld, RecordsHangTogether) {
  const base::Json world = worldOf({.tasks = 400, .seed = 3, .now = kNow});
  std::set<int64_t> ids;
  std::set<std::string> statuses;
  for (const base::Json& task : world["tasks"]) {
    const int64_t id = task["id"].get<int64_t>();
    ids.insert(id);
    statuses.insert(task["status"].get<std::string>());
    EXPECT_FALSE(task["title"].get<std::string>().empty());
    EXPECT_LE(task["createdAt"].get<int64_t>(), kNow);
    const base::Json& timeline = world["timelines"][std::to_string(id)];
    ASSERT_FALSE(timeline.empty()) << id;
    EXPECT_EQ(timeline[0]["kind"], "owner") << "a task starts with what the user asked";
    const bool reported = !task["latestReport"].get<std::string>().empty();
    EXPECT_EQ(reported, timeline.back()["kind"] == "report") << id;
    EXPECT_EQ(task.contains("step"), task["status"] == "running") << id;
  }
  EXPECT_EQ(ids.size(), 400u) << "task numbers are unique";
  EXPECT_EQ(world["timelines"].size(), 400u) << "every timeline belongs to a task";
  EXPECT_EQ(statuses, (std::set<std::string>{"closed", "failed", "idle", "running", "stopped"}));
  expectTimelinesInOrder(world);
  // A world of one or two tasks, whose long task is younger than an hour.
  for (int64_t tasks : {1, 2}) expectTimelinesInOrder(worldOf({.tasks = tasks, .now = kNow}));

  int64_t lastID = 0, lastAt = 0;
  for (const base::Json& event : world["events"]) {
    EXPECT_GT(event["id"].get<int64_t>(), lastID);
    EXPECT_GE(event["createdAt"].get<int64_t>(), lastAt);
    lastID = event["id"].get<int64_t>();
    lastAt = event["createdAt"].get<int64_t>();
    for (const base::Json& task : event.value("tasks", base::Json::array()))
      EXPECT_TRUE(ids.contains(task.get<int64_t>()));
  }
  EXPECT_LE(lastAt, kNow);
  for (const base::Json& session : world["sessions"]) {
    EXPECT_FALSE(world["sessionMessages"][session["id"].get<std::string>()].empty());
  }
}

TEST(ScaledWorld, OtherMembersStayAndBadCountsAreRefused) {
  base::FakeClock clock;
  EngineState state(clock);
  ASSERT_TRUE(state.Load(R"({"seats": {"seats": []}, "tasks": [{"id": 99}]})"));
  ASSERT_TRUE(LoadScaledWorld(state, {.tasks = 5, .now = kNow}));
  EXPECT_EQ(state.Read("seats"), R"({"seats":[]})");
  EXPECT_EQ(base::ParseJSON(state.Read("tasks"))->size(), 5u);

  for (const ScaleOptions& bad :
       {ScaleOptions{.tasks = 0}, ScaleOptions{.tasks = -4},
        ScaleOptions{.tasks = 5, .chatEvents = -2}, ScaleOptions{.tasks = 5, .sessions = -3}}) {
    EXPECT_FALSE(LoadScaledWorld(state, bad));
  }
  EXPECT_EQ(base::ParseJSON(state.Read("tasks"))->size(), 5u) << "a refusal changes nothing";
}

}  // namespace
}  // namespace standin::zib
