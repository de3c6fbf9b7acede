// The stand-in engine's world: loading and reading members, chat events with
// their numbers, and the changes listeners receive with their payloads.

#include "standin/zib/state.h"

#include <gtest/gtest.h>

#include "standin/zib/state_edit.h"

namespace standin::zib {
namespace {

TEST(State, LoadReplacesOnlyTheNamedMembers) {
  base::FakeClock clock;
  EngineState state(clock);
  ASSERT_TRUE(state.Load(R"({"tasks": [{"id": 1}], "todos": {"items": []}})"));
  ASSERT_TRUE(state.Load(R"({"tasks": [{"id": 2}]})"));
  EXPECT_EQ(state.Read("tasks"), R"([{"id":2}])");
  EXPECT_EQ(state.Read("todos"), R"({"items":[]})");
  EXPECT_EQ(state.Read("nothing"), "null");
  EXPECT_FALSE(state.Load("[1]"));
  EXPECT_FALSE(state.Load("{"));
}

TEST(State, EventsAreNumberedAfterTheLoadedOnesAndPushed) {
  base::FakeClock clock;
  EngineState state(clock);
  ASSERT_TRUE(state.Load(R"({"events": [{"id": 41, "kind": "out", "text": "hi"}]})"));
  std::vector<Change> seen;
  std::string readInside;
  const int token = state.Subscribe([&](const Change& change) {
    seen.push_back(change);
    readInside = state.Read("events");  // listeners run outside the lock
  });
  base::Result<int64_t> id = state.AppendEvent(R"({"kind": "out", "text": "done"})");
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, 42);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].frame, "event");
  EXPECT_EQ(seen[0].id, 42);
  EXPECT_NE(seen[0].data.find(R"("id":42)"), std::string::npos);
  EXPECT_NE(readInside.find("done"), std::string::npos);
  EXPECT_FALSE(state.AppendEvent("[]"));

  state.Unsubscribe(token);
  ASSERT_TRUE(state.AppendEvent(R"({"kind": "out"})"));
  EXPECT_EQ(seen.size(), 1u);
}

TEST(State, FramePayloadsAreTakenAtTheEndOfTheEdit) {
  base::FakeClock clock;
  EngineState state(clock);
  ASSERT_TRUE(state.Load(R"({"pending": [{"id": "a", "answered": true}, {"id": "b"}]})"));
  std::vector<Change> seen;
  state.Subscribe([&](const Change& change) { seen.push_back(change); });
  state.Edit([](StateEdit& edit) {
    edit.Touch("pending");
    edit.Member("pending").push_back({{"id", "c"}});
  });
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].frame, "pending");
  EXPECT_EQ(seen[0].data, R"({"count":2})");

  state.Edit([](StateEdit&) {});  // nothing noted, nothing pushed
  EXPECT_EQ(seen.size(), 1u);
  state.Touch("tasks");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].data, R"({"tasks":[]})");
}

// The frames that carry whole lists are written around the lists' own texts,
// under the frame's keys: what the application reads of each.
TEST(State, ListFramesHoldTheirMembersUnderTheFramesKeys) {
  base::FakeClock clock;
  EngineState state(clock);
  ASSERT_TRUE(state.Load(R"({"tasks": [{"id": 1, "title": "a \"b\""}, {"id": 2}],
                             "sessions": [{"id": "s"}], "alerts": [{"kind": "disk"}],
                             "feedback": [{"id": "d"}]})"));
  std::vector<Change> seen;
  state.Subscribe([&](const Change& change) { seen.push_back(change); });
  const struct {
    const char* frame;
    const char* data;
  } cases[] = {
      {"tasks", R"({"tasks":[{"id":1,"title":"a \"b\""},{"id":2}]})"},
      // A member the world never had reads as an empty list.
      {"sessions", R"({"sessions":[{"id":"s"}],"unreachable":[]})"},
      {"alerts", R"({"alerts":[{"kind":"disk"}]})"},
      {"feedback", R"({"drafts":[{"id":"d"}]})"},
  };
  for (const auto& c : cases) {
    seen.clear();
    state.Touch(c.frame);
    ASSERT_EQ(seen.size(), 1u) << c.frame;
    EXPECT_EQ(seen[0].data, c.data) << c.frame;
  }
}

}  // namespace
}  // namespace standin::zib
