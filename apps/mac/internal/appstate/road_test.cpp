// The road of one request through the whole model: a state started against
// the stand-in engine connects, follows the event stream, and sends.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <tuple>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "base/context.h"
#include "base/testing/patience.h"
#include "standin/zib/events.h"

namespace kuvo::appstate {
namespace road_test {

class RoadFixture : public StandinFixture {
 protected:
  void SetUp() override {
    Load(R"({"tasks":[{"id":1,"title":"Fix the build","status":"idle","displayState":"idle"}],
             "timelines":{"1":[{"kind":"owner","at":1,"text":"fix it","id":1}]}})");
    MakeState(Link::kNone);
    state().Start(ctx_);
    ASSERT_TRUE(engine().Events().WaitForOpenStreams(1, base::testing::Patience()));
    ASSERT_TRUE(WaitFor([&] { return state().Snapshot().Connection == Connection::Online; }));
  }
  void TearDown() override {
    cancel_();
    StandinFixture::TearDown();
  }

  base::Context ctx_;
  base::CancelFunc cancel_;
  RoadFixture() { std::tie(ctx_, cancel_) = base::WithCancel(base::Background()); }
};

TEST_F(RoadFixture, ChatMessageRowLeavesWithTheEnginesEcho) {
  base::Result<std::string> id = state().Send(ctx_, "hello engine", {});
  ASSERT_TRUE(id) << id.error().Message();
  // The engine's "in" event with the same client id removes the row; the
  // event itself takes its place in the chat.
  ASSERT_TRUE(WaitFor([&] {
    const Snapshot s = state().Snapshot();
    const bool echoed =
        std::ranges::any_of(*s.Events, [&](const zibapi::Event& e) { return e.ClientID == *id; });
    return s.Outgoing.empty() && echoed;
  }));
}

TEST_F(RoadFixture, FailedChatMessageStaysUntilRetried) {
  Refuse(engine(), "POST", "/api/messages", 503, "unavailable");
  base::Result<std::string> id = state().Send(ctx_, "try again", {});
  ASSERT_TRUE(id);
  Snapshot s = state().Snapshot();
  ASSERT_EQ(s.Outgoing.size(), 1u);
  EXPECT_TRUE(s.Outgoing[0].Failed);
  EXPECT_NE(s.Outgoing[0].Error, "");
  state().Retry(ctx_, *id);
  EXPECT_TRUE(WaitFor([&] { return state().Snapshot().Outgoing.empty(); }));
}

TEST_F(RoadFixture, TaskMessageRowLeavesWhenTheDetailHoldsIt) {
  state().OpenTask(ctx_, 1);
  ASSERT_NE(state().Snapshot().Task, nullptr);
  base::Result<std::string> id = state().BeginTaskReply(1, "and the tests", "", "", {});
  ASSERT_TRUE(id);
  ASSERT_TRUE(state().DeliverTaskMessage(ctx_, *id));
  ASSERT_TRUE(WaitFor([&] {
    if (!state().TaskMessages(1).empty()) return false;
    const Snapshot s = state().Snapshot();
    if (s.Task == nullptr || !s.Task->Timeline) return false;
    return std::ranges::any_of(*s.Task->Timeline, [](const zibapi::TaskTimelineEntry& entry) {
      return entry.Text == "and the tests";
    });
  }));
  // The task list follows the engine: the message set the agent working.
  EXPECT_TRUE(WaitFor([&] {
    const Snapshot s = state().Snapshot();
    return !s.Tasks->empty() && s.Tasks->front().Status == "running";
  }));
}

}  // namespace road_test
}  // namespace kuvo::appstate
