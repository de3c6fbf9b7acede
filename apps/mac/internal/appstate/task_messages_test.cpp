#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "base/context.h"
#include "standin/zib/call_gate.h"

namespace kuvo::appstate {
namespace task_messages_test {

// Two tasks, so that a test can tell whether a message of one affects the other.
constexpr std::string_view kIdleTask =
    R"({"tasks":[{"id":1,"title":"Fix","status":"idle"},{"id":2,"title":"Other","status":"idle"}],
        "timelines":{"1":[{"kind":"owner","at":1,"text":"start","id":1}]}})";

class TaskMessagesFixture : public StandinFixture {
 protected:
  void SetUp() override {
    Load(kIdleTask);
    MakeState();
  }
  std::string begin(int64_t task, std::string text) {
    base::Result<std::string> id = state().BeginTaskReply(task, std::move(text), "", "", {});
    EXPECT_TRUE(id) << id.error().Message();
    // The failed expectation above does not end the test, so a refused message gives an empty id.
    return id ? *id : std::string();
  }
  std::vector<TaskMessage> messages(int64_t task = 1) { return state().TaskMessages(task); }
};

// The text has two characters, but both are whitespace, and that counts as empty.
TEST_F(TaskMessagesFixture, RefusedMessageRecordsNothing) {
  base::Result<std::string> id = state().BeginTaskReply(1, " \n", "", "", {});
  ASSERT_FALSE(id);
  EXPECT_EQ(id.error().Message(), "A message must contain 1–10000 characters.");
  EXPECT_TRUE(messages().empty());
  EXPECT_FALSE(state().TaskSending(1));
}

TEST_F(TaskMessagesFixture, DeliveredMessageLeavesWithTheRefreshItStarted) {
  const std::string id = begin(1, "please also test");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_TRUE(messages()[0].Sending);
  EXPECT_TRUE(state().TaskSending(1));
  ASSERT_TRUE(state().DeliverTaskMessage(base::Background(), id));
  ASSERT_TRUE(WaitFor([&] { return messages().empty(); }));
  // Once the local row is gone the engine's timeline has the text, so the message does not vanish
  // from the page.
  EXPECT_NE(engine().Data().Read("timelines").find("please also test"), std::string::npos);
  // A second delivery of the same message sends nothing.
  ASSERT_TRUE(state().DeliverTaskMessage(base::Background(), id));
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/tasks/1/messages"), 1);
}

// A refresh already under way may carry a detail without the message. Storing it must not drop the
// row, which has to wait for the refresh the delivery starts.
TEST_F(TaskMessagesFixture, MessageAcceptedDuringARefreshSurvivesThatRefresh) {
  const std::string id = begin(1, "late");
  standin::zib::CallGate gate;
  // Two held replies: one for the early refresh, one for the delivery's own.
  engine().Script({.method = "GET", .path = "/api/tasks/1", .times = 2, .hold = gate.Hold()});
  std::thread early([&] { state().RefreshTask(base::Background(), 1); });
  gate.WaitArrived(1);  // this refresh began before the engine accepted the message
  ASSERT_TRUE(state().DeliverTaskMessage(base::Background(), id));
  gate.WaitArrived(2);  // the delivery's own refresh
  gate.Open();
  early.join();
  // Read after the early refresh has finished and before the gate opens again, the window in which
  // the row must still be there.
  std::vector<TaskMessage> left = messages();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(left[0].Sent);
  EXPECT_FALSE(left[0].Sending);
  gate.Open();
  EXPECT_TRUE(WaitFor([&] { return messages().empty(); }));
}

TEST_F(TaskMessagesFixture, RetryWaitsForTheTasksOtherMessages) {
  const std::string failed = begin(1, "first");
  // Never delivered until further down, but a message counts as sending from the moment it is
  // begun, which is enough to block the retry.
  const std::string pending = begin(1, "second");
  const std::string elsewhere = begin(2, "other task");
  // The refusal is used up by the first delivery; later posts to the same path succeed.
  Refuse(engine(), "POST", "/api/tasks/1/messages", 500, "");
  base::Result<void> delivered = state().DeliverTaskMessage(base::Background(), failed);
  ASSERT_FALSE(delivered) << "the failure is returned as well as kept";
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0].Error, "Kuvo couldn’t handle the request (500).");

  // "second" is still sending: the retry does nothing.
  const int changes = Changes();
  // A retry that is held back still returns success, so the unchanged counts of changes and calls
  // are what show that nothing happened.
  ASSERT_TRUE(state().RetryTaskMessage(base::Background(), failed));
  EXPECT_EQ(Changes(), changes);
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/tasks/1/messages"), 1);
  EXPECT_NE(messages()[0].Error, "");
  // A message of another task does not hold it back.
  ASSERT_TRUE(state().DeliverTaskMessage(base::Background(), elsewhere));

  ASSERT_TRUE(state().DeliverTaskMessage(base::Background(), pending));
  ASSERT_TRUE(state().RetryTaskMessage(base::Background(), failed));
  // The refused post of "first", the post of "second" and the retry of "first"; the retry that was
  // held back added none.
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/tasks/1/messages"), 3);
  EXPECT_TRUE(WaitFor([&] { return messages().empty(); }));
}

// What the drafts file keeps of messages that did not go: the failed ones
// of the main chat and of each task, not those on their way.
TEST_F(TaskMessagesFixture, UnsentHoldsTheFailedMessagesOnly) {
  // Its id is not needed: the message is left sending so that Unsent has a row to pass over.
  begin(1, "on its way");
  const std::string failed = begin(1, "did not go");
  const std::string other = begin(2, "nor did this");
  Refuse(engine(), "POST", "/api/tasks/1/messages", 500, "");
  Refuse(engine(), "POST", "/api/tasks/2/messages", 500, "");
  Refuse(engine(), "POST", "/api/messages", 503, "unavailable");
  ASSERT_FALSE(state().DeliverTaskMessage(base::Background(), failed));
  ASSERT_FALSE(state().DeliverTaskMessage(base::Background(), other));
  // Unlike DeliverTaskMessage, Send reports success here although the engine refuses the post; the
  // failure shows in the chat row alone.
  ASSERT_TRUE(state().Send(base::Background(), "chat that failed", {}));
  const State::UnsentTexts unsent = state().Unsent();
  EXPECT_EQ(unsent.chat, std::vector<std::string>{"chat that failed"});
  EXPECT_EQ(unsent.tasks,
            (std::vector<std::pair<int64_t, std::string>>{{1, "did not go"}, {2, "nor did this"}}));
  ASSERT_TRUE(state().DiscardTaskMessage(failed).has_value());
  EXPECT_EQ(state().Unsent().tasks.size(), 1u) << "put back, it is the composer's again";
}

TEST_F(TaskMessagesFixture, OnlyAFailedMessageIsTakenBack) {
  const std::string sending = begin(1, "on its way");
  // A message on its way may still reach the engine, so it cannot be taken back and its row stays.
  EXPECT_FALSE(state().DiscardTaskMessage(sending).has_value());
  EXPECT_EQ(messages().size(), 1u);

  base::Result<std::string> failed =
      state().BeginTaskReply(1, "with a reply", "ref-1", "quoted", {});
  ASSERT_TRUE(failed);
  Refuse(engine(), "POST", "/api/tasks/1/messages", 500, "");
  ASSERT_FALSE(state().DeliverTaskMessage(base::Background(), *failed));
  // The view returns the reply and quote along with the text, so the whole message can be
  // restored, not just its words.
  std::optional<TaskMessage> back = state().DiscardTaskMessage(*failed);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->Text, "with a reply");
  EXPECT_EQ(back->Reply, "ref-1");
  EXPECT_EQ(back->Quote, "quoted");
  EXPECT_EQ(back->Error, "Kuvo couldn’t handle the request (500).");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0].ClientID, sending);
}

TEST_F(TaskMessagesFixture, ErrorsFollowTheLanguage) {
  EXPECT_TRUE(messages(7).empty());
  const std::string id = begin(1, "x");
  Refuse(engine(), "POST", "/api/tasks/1/messages", 500, "");
  ASSERT_FALSE(state().DeliverTaskMessage(base::Background(), id));
  // The same row is read before and after the language changes, with no new delivery between, so
  // the wording must be made on reading.
  const std::string english = messages()[0].Error;
  language_.Set("zh-Hans");
  const std::string chinese = messages()[0].Error;
  EXPECT_NE(chinese, english);
  EXPECT_NE(chinese, "");
}

TEST_F(TaskMessagesFixture, DeliveryWithoutAClientSaysNotConnected) {
  const std::string id = begin(1, "offline");
  // Beginning a message needs no client, so the client is removed only afterwards and the delivery
  // is the step that fails.
  StateTestAccess::SetAPI(state(), nullptr);
  base::Result<void> delivered = state().DeliverTaskMessage(base::Background(), id);
  ASSERT_FALSE(delivered);
  EXPECT_EQ(delivered.error().Message(), "Not connected yet. Try again shortly.");
  ASSERT_EQ(messages().size(), 1u);
  // The row's text and the returned error are produced separately in DeliverTaskMessage, yet have
  // to read the same.
  EXPECT_EQ(messages()[0].Error, "Not connected yet. Try again shortly.");
  EXPECT_FALSE(messages()[0].Sending);
}

}  // namespace task_messages_test
}  // namespace kuvo::appstate
