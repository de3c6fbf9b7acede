/*
 * Exercises State's stream handlers at three depths. Fixture tests call HandleFrame, HandleEvent
 * and HandleReset directly on a started state whose link never gets confirmed, then read Snapshot
 * or the notices its hooks collected. Table tests check the pure comparison rules and payload
 * decoders in detail without a state. The remaining tests build their own states: two let a
 * scripted engine carry the link as far as the initial load or the open stream, and one feeds
 * broken frames to a state that was never started. Reads started by frames run on the state's own
 * tasks, so tests wait for those tasks before counting.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "apps/mac/internal/appstate/frame_payloads.h"
#include "apps/mac/internal/appstate/locale_test_support.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "base/json.h"
#include "base/log.h"
#include "base/testing/patience.h"

namespace kuvo::appstate {
namespace {

// The id goes into both the stream wrapper and the event inside it: HandleEvent merges and
// compares by the outer one, while the notice hook and eventIDs read the inner one.
zibapi::StreamEvent chatEvent(int64_t id, std::string kind, std::string text) {
  zibapi::Event event{.ID = id, .Kind = std::move(kind), .Text = std::move(text)};
  return {.ID = id, .Event = event};
}

// Meets every condition of isChatReply: kind "out", outlet "app", type "reply", no tasks and a
// text that is not empty. Tests spoil a field of it to show that the notification then stays away.
zibapi::StreamEvent reply(int64_t id) {
  zibapi::StreamEvent event = chatEvent(id, "out", "done");
  event.Event.Outlet = "app";
  event.Event.Type = "reply";
  return event;
}

// A state over a scripted engine whose Me never answers: the stream's
// handlers are called by the test, as the stream client would call them.
class StreamFixture : public ::testing::Test {
 protected:
  // The hooks must be in place before Deps is moved into the state, and the state must exist
  // before Start.
  void SetUp() override {
    engine_->SeatsRead = [this](const base::Context&) -> base::Result<zibapi::SeatsResponse> {
      ++seatReads_;
      return zibapi::SeatsResponse{};
    };
    Deps deps = EngineDeps(store_, engine_, clock_);
    deps.OnChange = waiter_.Hook();
    // HandleEvent calls this after it has released the state's lock; the lock taken here is the
    // fixture's own and guards only the collected notices.
    deps.NotifyChat = [this](const zibapi::Event& event) {
      std::lock_guard lock(mu_);
      chatNotices_.push_back(event.ID);
    };
    deps.NotifyCircle = [this](const std::string& title, const std::string& body) {
      std::lock_guard lock(mu_);
      circles_.push_back(title + "|" + body);
    };
    state_ = std::make_unique<State>(std::move(deps));
    state_->Start(base::Background());
  }
  // Members are destroyed in reverse order of declaration, so seatReads_, mu_ and both notice
  // lists would go before state_. Ending the state here first keeps its tasks from calling hooks
  // that touch destroyed members.
  void TearDown() override { state_.reset(); }
  // The background context never ends, so the handlers' ctx.Done() checks let each frame through.
  void frame(const std::string& name, std::string_view data) {
    state_->HandleFrame(base::Background(), name, data);
  }
  // Takes the list and leaves it empty, so each call reports only the notices since the previous
  // call.
  std::vector<int64_t> chatNotices() {
    std::lock_guard lock(mu_);
    return std::exchange(chatNotices_, {});
  }
  // Keeps the order of the state's list, unsorted, so that a test can see where an event was
  // placed.
  std::vector<int64_t> eventIDs() {
    std::vector<int64_t> ids;
    for (const zibapi::Event& event : *state_->Snapshot().Events) ids.push_back(event.ID);
    return ids;
  }
  // Waits for the tasks the frames started (the state waits for its own).
  int seatReadsAfterTasksEnd() {
    // Destroying the state is what waits for its tasks, so the count is final afterwards. state_
    // is null from here on: send all frames before calling this.
    state_.reset();
    return seatReads_.load();
  }

  base::FakeClock clock_;
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  std::shared_ptr<ScriptedEngine> engine_ = std::make_shared<ScriptedEngine>(clock_);
  ChangeWaiter waiter_;
  std::unique_ptr<State> state_;
  // Atomic because the scripted seat read runs on the state's tasks while the count belongs to the
  // test.
  std::atomic<int> seatReads_ = 0;
  std::mutex mu_;
  std::vector<int64_t> chatNotices_;
  std::vector<std::string> circles_;
};

// Sends one frame after another and takes a single snapshot at the end, so it also shows that no
// frame disturbs what another area stored.
TEST_F(StreamFixture, FramesChangeWhatTheSnapshotShows) {
  frame("alerts", R"({"alerts":[{"key":"disk","level":"warn","title":"Disk almost full"}]})");
  // The key "Outlet" is capitalised on purpose: field names match whatever their case, and the
  // snapshot must still show "app".
  frame("progress",
        R"({"phase":"working","Outlet":"app","waiting":{"summary":"s","approvalId":"a1"},
                       "relays":{"first":["x"],"total":3},"step":{"summary":"reading"}})");
  frame("session", R"({"state":"rotating","reason":"too long"})");
  frame("queue", R"({"main":{"paused":true},"tasks":{"7":{"items":[{"id":1,"text":"hi"}]}}})");
  frame("notice", R"({"title":"Heads up","body":"b"})");
  frame("notice", R"({"title":"","body":"ignored"})");
  const Snapshot s = state_->Snapshot();
  ASSERT_EQ(s.Alerts->size(), 1u);
  EXPECT_EQ((*s.Alerts)[0].Title, "Disk almost full");
  EXPECT_EQ(s.Progress.Phase, "working");
  EXPECT_EQ(s.Progress.Outlet, "app");
  ASSERT_TRUE(s.Progress.Waiting.has_value());
  EXPECT_EQ(s.Progress.Waiting->ApprovalID, "a1");
  EXPECT_EQ(s.Progress.Relays.Total, 3);
  ASSERT_TRUE(s.Progress.Step.has_value());
  EXPECT_TRUE(s.Session.Rotating);
  EXPECT_EQ(s.Session.Reason, "too long");
  EXPECT_TRUE(s.Queue->Main.Paused);
  // The payload keys its task queues by the string "7"; Task takes the number and finds the same
  // entry.
  ASSERT_TRUE(s.Queue->Task(7).Items.has_value());
  // Two notices were sent but one arrived: a notice with an empty title does not reach the hook.
  EXPECT_EQ(circles_, std::vector<std::string>{"Heads up|b"});
}

// Good values go in first, so a handler that cleared its area before decoding, or stored a
// half-read payload, would be caught by the checks at the end.
TEST_F(StreamFixture, UndecodablePayloadsAndUnknownFramesAreIgnored) {
  frame("alerts", R"({"alerts":[{"key":"a","title":"kept"}]})");
  frame("progress", R"({"phase":"working"})");
  // All but one of the payloads are valid JSON with a wrong type somewhere; "{" is cut short. The
  // last case is a well-formed alerts payload under a name the handler table does not hold, so the
  // stored alert must survive it.
  const struct {
    const char* name;
    const char* data;
  } cases[] = {
      {"alerts", R"({"alerts":"not a list"})"},
      {"progress", R"({"phase":7})"},
      {"progress", "{"},
      {"session", R"(["rotating"])"},
      {"queue", R"({"main":{"items":3}})"},
      {"tasks", R"({"tasks":{}})"},
      {"pending", R"({"count":"many"})"},
      {"no-such-frame", R"({"alerts":[]})"},
  };
  for (const auto& c : cases) frame(c.name, c.data);
  const Snapshot s = state_->Snapshot();
  ASSERT_EQ(s.Alerts->size(), 1u);
  EXPECT_EQ((*s.Alerts)[0].Title, "kept");
  EXPECT_EQ(s.Progress.Phase, "working");
  EXPECT_FALSE(s.Session.Rotating);
  EXPECT_EQ(s.PendingCount, 0);
}

// A "hello" counts as proof of the link even if its watermark cannot be read. The scripted Me
// never answers, so nothing else in this test could have set Online.
TEST_F(StreamFixture, HelloSetsOnlineEvenWhenItsPayloadIsBroken) {
  frame("hello", "not json");
  EXPECT_EQ(state_->Snapshot().Connection, Connection::Online);
  // No boundary was set: a reply still does not notify.
  state_->HandleEvent(base::Background(), reply(5));
  EXPECT_TRUE(chatNotices().empty());
}

// With a watermark of 10 the boundary is exclusive: 10 stays silent and 11 notifies. Event 3 came
// before chat was ready, and the second 11 finds its own mark in chatNotified.
TEST_F(StreamFixture, ChatRepliesNotifyOnlyAboveTheHelloWatermarkAndOnce) {
  state_->HandleEvent(base::Background(), reply(3));  // before any "hello"
  frame("hello", R"({"watermark":10})");
  state_->HandleEvent(base::Background(), reply(10));  // at the watermark
  state_->HandleEvent(base::Background(), reply(11));
  state_->HandleEvent(base::Background(), reply(11));  // the same event again
  // Events 12 and 13 each break one condition of isChatReply, the task list and the outlet. Event
  // 14 has no text, and no outlet or type either.
  zibapi::StreamEvent forTask = reply(12);
  forTask.Event.Tasks = {4};
  state_->HandleEvent(base::Background(), forTask);
  zibapi::StreamEvent fromDiscord = reply(13);
  fromDiscord.Event.Outlet = "discord-dm";
  state_->HandleEvent(base::Background(), fromDiscord);
  state_->HandleEvent(base::Background(), chatEvent(14, "out", ""));
  EXPECT_EQ(chatNotices(), std::vector<int64_t>{11});
}

// A long run hears a reply after reply: a new hello's watermark lets go of
// the marks of those at or below it, which can no longer notify.
TEST_F(StreamFixture, AHelloForgetsTheRepliesNotifiedAtOrBelowItsWatermark) {
  frame("hello", R"({"watermark":0})");
  for (int64_t id = 1; id <= 1000; ++id) state_->HandleEvent(base::Background(), reply(id));
  EXPECT_EQ(chatNotices().size(), 1000u);
  frame("hello", R"({"watermark":990})");
  // Of the marks 1 to 1000, those up to 990 are dropped, which leaves at most the ten from 991 to
  // 1000.
  EXPECT_LE(StateTestAccess::ChatNotifiedKept(*state_), 10u);
  // Three different reasons decide here: 5 has lost its mark but lies below the new boundary, 995
  // is above the boundary but still marked, and 1001 is above it and unmarked, so only 1001
  // notifies.
  state_->HandleEvent(base::Background(), reply(5));
  state_->HandleEvent(base::Background(), reply(995));
  state_->HandleEvent(base::Background(), reply(1001));
  EXPECT_EQ(chatNotices(), std::vector<int64_t>{1001});
}

// The list follows arrival, not id. The second 5 replaces the first at its place, 7 goes to the
// end although 9 is already there, and id 0 is dropped before the merge, giving 5, 9, 7.
TEST_F(StreamFixture, EventsReplaceInPlaceOrAppendAtTheEnd) {
  state_->HandleEvent(base::Background(), chatEvent(5, "in", "a"));
  state_->HandleEvent(base::Background(), chatEvent(9, "in", "b"));
  state_->HandleEvent(base::Background(), chatEvent(5, "in", "a, edited"));
  state_->HandleEvent(base::Background(), chatEvent(7, "in", "late"));
  state_->HandleEvent(base::Background(), chatEvent(0, "in", "no id"));
  EXPECT_EQ(eventIDs(), (std::vector<int64_t>{5, 9, 7}));
  EXPECT_EQ((*state_->Snapshot().Events)[0].Text, "a, edited");

  // A reset empties the events and clears the history flags under one lock, before it asks for the
  // history again.
  state_->HandleReset(base::Background());
  const Snapshot s = state_->Snapshot();
  EXPECT_TRUE(s.Events->empty());
  EXPECT_FALSE(s.HistoryLoaded);
}

// Covers how applyDecisionLocked picks cards: by target and id, and for questions also by index
// when the decision carries one.
TEST_F(StreamFixture, DecisionsSettleTheMatchingCards) {
  auto card = [](std::string target, std::string id, std::optional<int64_t> index,
                 std::string status = "") {
    return Card{.Item = {.Target = std::move(target), .ID = std::move(id), .Index = index},
                .Status = std::move(status)};
  };
  // The two q2 cards share an id and differ only in index, q3 arrives already settled, and a2 gets
  // no decision, so every decision has a card nearby that it must leave alone.
  StateTestAccess::SetPending(
      *state_,
      {card("approval", "a1", std::nullopt), card("question", "q1", std::nullopt),
       card("question", "q2", 0), card("question", "q2", 1),
       card("question", "q3", std::nullopt, "skipped"), card("approval", "a2", std::nullopt)},
      /*ready=*/true, /*frameCount=*/0);
  auto decide = [&](int64_t id, std::string target, std::string targetID, std::string status,
                    std::optional<int64_t> index) {
    // The text is built from status before status is moved into the event below; in the other
    // order it would read a moved-from string.
    zibapi::StreamEvent event = chatEvent(id, "decision", "by " + status);
    event.Event.Target = std::move(target);
    event.Event.TargetID = std::move(targetID);
    event.Event.Status = std::move(status);
    event.Event.Index = index;
    state_->HandleEvent(base::Background(), event);
  };
  decide(1, "approval", "a1", "approved", std::nullopt);
  decide(2, "question", "q1", "answered", std::nullopt);
  // Index 1 passes over the q2 card with index 0 and settles the other. Because the decision names
  // an index and its status is "answered", that card's Answered flag is set too.
  decide(3, "question", "q2", "answered", 1);
  decide(4, "question", "q3", "answered", std::nullopt);  // already settled: skipped
  const std::vector<Card> cards = state_->Snapshot().Pending;
  ASSERT_EQ(cards.size(), 6u);
  EXPECT_EQ(cards[0].Status, "approved");
  EXPECT_EQ(cards[0].StatusText, "by approved");
  EXPECT_EQ(cards[1].Status, "answered");
  EXPECT_FALSE(cards[1].Item.Answered);  // without an index only the status is taken
  EXPECT_EQ(cards[2].Status, "");
  EXPECT_EQ(cards[3].Status, "answered");
  EXPECT_TRUE(cards[3].Item.Answered);
  EXPECT_EQ(cards[4].Status, "skipped");
  EXPECT_EQ(cards[5].Status, "");
  // Two cards still have an empty status, q2 at index 0 and a2. The list was set as ready, so the
  // count comes from the cards and not from the frame count of 0.
  EXPECT_EQ(state_->Snapshot().PendingCount, 2);
}

// Only the step from rotating to ready causes a read, so four frames give one. Me never answers
// here, so loadInitial adds no seat read of its own to the count.
TEST_F(StreamFixture, SeatsAreReadAgainWhenARotationEnds) {
  frame("session", R"({"state":"ready"})");  // ready after ready
  frame("session", R"({"state":"rotating"})");
  frame("session", R"({"state":"ready"})");  // the rotation ended
  frame("session", R"({"state":"ready"})");
  EXPECT_EQ(seatReadsAfterTasksEnd(), 1);
}

// Revision 4 reads once, its repeat does not, 5 reads again, and "x" fails to decode and is
// dropped: two reads in all.
TEST_F(StreamFixture, OnlyANewSettingsRevisionReadsAgain) {
  frame("settings", R"({"rev":4})");
  frame("settings", R"({"rev":4})");
  frame("settings", R"({"rev":5})");
  frame("settings", R"({"rev":"x"})");
  EXPECT_EQ(seatReadsAfterTasksEnd(), 2);
}

// No pending list has been loaded, so the snapshot shows the frame's number, 4. Compare
// DecisionsSettleTheMatchingCards, where a ready list overrides it.
TEST_F(StreamFixture, TasksFramesApplyTheListAndPendingFramesCount) {
  frame("tasks", R"({"tasks":[{"id":3,"title":"Fix","displayState":"running"}]})");
  frame("pending", R"({"count":4})");
  const Snapshot s = state_->Snapshot();
  ASSERT_EQ(s.Tasks->size(), 1u);
  EXPECT_EQ((*s.Tasks)[0].ID, 3);
  EXPECT_EQ(s.PendingCount, 4);
}

// TaskQueueChanged looks only at the queue of the task it is given, here 7, and compares item ids
// place by place: {1, 2} against {1, 3} is a change although the lengths agree.
TEST(StreamRules, OpenTaskQueueChange) {
  auto queue = [](std::vector<std::pair<std::string, std::vector<int64_t>>> tasks) {
    zibapi::Queue q;
    q.Tasks.emplace();
    for (auto& [task, ids] : tasks) {
      zibapi::QueueView view;
      view.Items.emplace();
      for (int64_t id : ids) view.Items->push_back({.ID = id});
      (*q.Tasks)[task] = view;
    }
    return q;
  };
  const zibapi::Queue base = queue({{"7", {1, 2}}, {"8", {5}}});
  const struct {
    const char* what;
    zibapi::Queue after;
    bool changed;
  } cases[] = {
      {"same items", queue({{"7", {1, 2}}, {"8", {5}}}), false},
      {"another task's items", queue({{"7", {1, 2}}, {"8", {5, 6}}}), false},
      {"one more item", queue({{"7", {1, 2, 3}}, {"8", {5}}}), true},
      {"another id at a place", queue({{"7", {1, 3}}, {"8", {5}}}), true},
      {"queue emptied", queue({{"8", {5}}}), true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(detail::TaskQueueChanged(&base, c.after, 7), c.changed) << c.what;
  // A null earlier queue counts as an empty one: no items afterwards is no change, one item is.
  EXPECT_FALSE(detail::TaskQueueChanged(nullptr, queue({}), 7));
  EXPECT_TRUE(detail::TaskQueueChanged(nullptr, queue({{"7", {1}}}), 7));
}

zibapi::Task reported(int64_t id, std::string report = "") {
  zibapi::Task task;
  task.ID = id;
  task.LatestReport = std::move(report);
  return task;
}

// The task is found by id on both sides, so its position does not matter. Appearing or
// disappearing counts as a change; being absent from both lists does not.
TEST(StreamRules, TaskChanged) {
  const std::vector<zibapi::Task> current = {reported(1, "r1"), reported(2, "r2")};
  // Edits a fresh copy of current, so the cases do not affect each other. In these copies t[0] is
  // task 1, the one asked about, and t[1] is the bystander.
  auto with = [&](std::function<void(std::vector<zibapi::Task>&)> edit) {
    std::vector<zibapi::Task> tasks = current;
    edit(tasks);
    return tasks;
  };
  const struct {
    const char* what;
    std::vector<zibapi::Task> incoming;
    bool changed;
  } cases[] = {
      {"the same list", current, false},
      {"only another task changed", with([](auto& t) { t[1].LatestReport = "r2 and more"; }),
       false},
      {"the list in another order", {current[1], current[0]}, false},
      {"its report grew", with([](auto& t) { t[0].LatestReport = "r1 and more"; }), true},
      {"its status moved", with([](auto& t) { t[0].Status = "running"; }), true},
      {"its step moved", with([](auto& t) { t[0].Step = zibapi::TaskStep{.Summary = "s"}; }), true},
      {"it went", {current[1]}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(detail::TaskChanged(current, c.incoming, 1), c.changed) << c.what;
  EXPECT_TRUE(detail::TaskChanged({current[1]}, current, 1)) << "it came";
  EXPECT_FALSE(detail::TaskChanged({current[1]}, {current[1]}, 1)) << "listed in neither";
}

// A report is new when it is not empty and differs from the one held for the same id. Clearing a
// report is therefore not news, while a first report, or one on an unknown task, is.
TEST(StreamRules, NewReports) {
  const std::vector<zibapi::Task> current = {reported(1, "r1"), reported(2)};
  const struct {
    const char* what;
    std::vector<zibapi::Task> incoming;
    bool reported;
  } cases[] = {
      {"unchanged", {reported(1, "r1"), reported(2)}, false},
      {"a new report", {reported(1, "r2")}, true},
      {"a first report", {reported(2, "r")}, true},
      {"a new task with a report", {reported(9, "r")}, true},
      {"a report cleared", {reported(1)}, false},
      {"the same reports in another order", {reported(2), reported(1, "r1")}, false},
      {"a new report after a task that came", {reported(7), reported(1, "r2")}, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::NewReports(current, c.incoming), c.reported) << c.what;
    // Told where a list of the same length differs, the answer is the same.
    if (c.incoming.size() != current.size()) continue;
    // Collects the positions where the whole task differs. Swapping the two tasks gives {0, 1}
    // although no report is new, so NewReportsAt must still match by id and not by position; for
    // the unchanged list it gets no positions at all.
    std::vector<size_t> changed;
    for (size_t i = 0; i < current.size(); i++) {
      if (!(c.incoming[i] == current[i])) changed.push_back(i);
    }
    EXPECT_EQ(detail::NewReportsAt(current, c.incoming, changed), c.reported) << c.what;
  }
}

// A "progress" frame nested as deep as the JSON parser allows is read on a
// 512 KiB stack (what secondary threads get on macOS) without exhausting it;
// one level more is refused as too deep.
TEST(StreamPayloads, TheDeepestProgressStepIsReadOnASmallStack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr size_t kStack = 4 * 512 * 1024;  // the sanitizers enlarge every frame
#else
  constexpr size_t kStack = 512 * 1024;
#endif
  // The outer object is level 1 and each pass adds one more, an object on odd i and an array on
  // even i. Four levels give {"step":{"summary":[{"summary":1}]}}. The second loop closes them in
  // reverse, so the brackets match.
  auto frame = [](int levels) {  // {"step": ...} holding `levels` levels in all
    std::string text = R"({"step":)";
    for (int i = 1; i < levels; ++i) text += i % 2 ? R"({"summary":)" : "[";
    text += "1";
    for (int i = levels - 1; i >= 1; --i) text += i % 2 ? "}" : "]";
    return text + "}";
  };
  struct Job {
    std::string atLimit, onePast;
    std::string atLimitError, onePastError;
  } job{frame(base::detail::kMaxJSONDepth), frame(base::detail::kMaxJSONDepth + 1)};
  // std::thread offers no way to choose a stack size, hence the raw pthread calls.
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kStack);
  pthread_t thread;
  // Captures nothing, as it must to convert to the plain function pointer pthread_create takes;
  // the job travels through the argument. Both decodes must fail, since error() is read without a
  // check.
  auto run = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    j->atLimitError = detail::DecodeProgress(j->atLimit).error().Message();
    j->onePastError = detail::DecodeProgress(j->onePast).error().Message();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  // The join makes the worker's writes to job visible here and must come before the messages are
  // read.
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  // A type error at "summary" rather than a depth error shows that the depth limit was not what
  // stopped this text. The deeper text has the same mismatch, yet it is refused for its depth.
  EXPECT_EQ(job.atLimitError, "json: cannot unmarshal array into field \"summary\" of type string");
  EXPECT_EQ(job.onePastError, "json: exceeded max depth");
}

// The rules shown: keys match in any case, unknown keys are skipped, a null payload gives the zero
// value, a fraction does not fit an integer field, and an array cannot stand for an object.
TEST(StreamPayloads, SmallFramesReadWithTheEngineRules) {
  EXPECT_EQ(detail::DecodeHelloWatermark(R"({"Watermark":12,"extra":true})").value(), 12);
  EXPECT_EQ(detail::DecodeHelloWatermark("null").value(), 0);
  EXPECT_FALSE(detail::DecodeHelloWatermark(R"({"watermark":1.5})").has_value());
  EXPECT_EQ(detail::DecodePendingCount(R"({"count":3})").value(), 3);
  EXPECT_EQ(detail::DecodeSettingsRev(R"({"REV":9})").value(), 9);
  EXPECT_FALSE(detail::DecodeSessionFrame("[]").has_value());
  base::Result<Progress> progress =
      detail::DecodeProgress(R"({"phase":"done","waiting":null,"endedAt":5})");
  ASSERT_TRUE(progress.has_value());
  EXPECT_FALSE(progress->Waiting.has_value());
  EXPECT_EQ(progress->EndedAt, 5);
  // A wrong type inside a nested object fails the whole frame, not just that field.
  EXPECT_FALSE(detail::DecodeProgress(R"({"relays":{"total":"x"}})").has_value());
}

TEST(StreamInitialLoad, AnActiveDeviceLoadsTheListsBeforeFollowingTheStream) {
  base::FakeClock clock;
  auto store = std::make_shared<MemoryStore>();
  auto engine = std::make_shared<ScriptedEngine>(clock);
  // An active answer from Me is what lets the connection go on to loadInitial; the fixture's
  // silent Me never gets that far.
  engine->ScriptMe({zibapi::MeResponse{.DeviceID = "dev-1", .Status = "active"}});
  engine->PendingRead = [](const base::Context&) -> base::Result<std::vector<zibapi::PendingItem>> {
    return std::vector<zibapi::PendingItem>{{.Target = "approval", .ID = "a1"}};
  };
  engine->TasksRead = [](const base::Context&) -> base::Result<std::vector<zibapi::Task>> {
    return std::vector<zibapi::Task>{{.ID = 1}};
  };
  engine->SeatsRead = [](const base::Context&) -> base::Result<zibapi::SeatsResponse> {
    zibapi::SeatsResponse seats;
    seats.Seats = std::vector<zibapi::Seat>(2);
    seats.Main = zibapi::MainSeat{};
    return seats;
  };
  engine->TaskDirsRead = [](const base::Context&) -> base::Result<zibapi::TaskDirsResponse> {
    return zibapi::TaskDirsResponse{.Dirs = std::vector<std::string>{"/src/a"}};
  };
  ChangeWaiter waiter;
  Deps deps = EngineDeps(store, engine, clock);
  deps.OnChange = waiter.Hook();
  State state(std::move(deps));
  state.Start(base::Background());
  // loadInitial runs its steps in order and reads the task directories after pending, tasks and
  // seats. Once the directory shows, one snapshot holds the results of all the earlier reads.
  ASSERT_TRUE(waiter.WaitFor(state, [](const Snapshot& s) { return s.TaskDirs->size() == 1; }));
  const Snapshot s = state.Snapshot();
  EXPECT_TRUE(s.PendingReady);
  EXPECT_EQ(s.Pending.size(), 1u);
  EXPECT_EQ(s.Tasks->size(), 1u);
  EXPECT_EQ(s.Seats->size(), 2u);
  EXPECT_NE(s.MainSeat, nullptr);
  EXPECT_EQ(s.Connection, Connection::Online);
}

// Frames and events whose payload does not decode are dropped, and each frame
// name says so once in the log with the decoding error.
TEST(StreamDecodeFailures, AreLoggedOncePerFrameName) {
  std::vector<std::string> warnings;
  std::mutex mu;
  // Keeps warnings only and cuts each line so that it starts at "level=", which removes whatever
  // stands before it and lets the checks compare exact text.
  base::Logger log(base::NewTextHandler([&](std::string_view line) {
    if (line.find(" level=WARN ") == std::string_view::npos) return;
    std::lock_guard lock(mu);
    warnings.emplace_back(line.substr(line.find(" level=") + 1));
  }));
  // This state has no engine and is never started; handling a frame needs neither.
  State state(Deps{.Store = std::make_shared<MemoryStore>(), .Log = log});
  const std::vector<std::string> names = {"hello",    "queue",    "tasks",      "alerts",
                                          "notice",   "pending",  "session",    "sessions",
                                          "settings", "progress", "seat-status"};
  for (const std::string& name : names) {
    state.HandleFrame(base::Background(), name, "{broken");
    state.HandleFrame(base::Background(), name, "[]");  // the same name again: not logged
  }
  state.HandleFrame(base::Background(), "no-such-frame", "{broken");  // unknown names are ignored
  // Goes through the callback the stream client would use. It shares the set of noted names with
  // the frame handlers, so the second "event" is silent even though its error differs.
  zibapi::EventHandlers handlers = StateTestAccess::StreamHandlers(state, base::Background());
  ASSERT_TRUE(handlers.Undecodable);
  handlers.Undecodable("event", base::Error::New("unexpected end"));
  handlers.Undecodable("event", base::Error::New("another"));

  StateTestAccess::WaitIdle(state);
  std::lock_guard lock(mu);
  // One warning for each listed name plus one for "event". They are in the order of sending, which
  // is why warnings[i] can be compared with names[i] below.
  ASSERT_EQ(warnings.size(), names.size() + 1);
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_TRUE(warnings[i].starts_with(
        "level=WARN msg=\"stream frame dropped\" frame=" + names[i] + " error="))
        << warnings[i];
    // " error=" is 7 characters long and the line ends with a newline, so a size beyond 8 past its
    // start means at least one character of error text.
    EXPECT_GT(warnings[i].size(), warnings[i].find(" error=") + 8) << "the error says why";
  }
  EXPECT_EQ(warnings.back(),
            "level=WARN msg=\"stream frame dropped\" frame=event error=\"unexpected end\"\n");
  EXPECT_EQ(state.Snapshot().Connection, Connection::Online);  // a broken hello still counts
}

// Unpair ends the stream's context under the state's lock: a frame, event or
// word of the connection the stream handles after it brings none of the
// forgotten link's lists back, and "Unpaired" stands. The same stream, not
// unpaired, shows each of them.
TEST(StreamAfterUnpair, BringsNothingBack) {
  // shows is null for frames whose effect is not looked up per frame; the notice and the feedback
  // drafts are checked after the loop instead.
  struct Frame {
    const char* name;
    const char* data;
    std::function<bool(const Snapshot&)> shows;
  };
  const Frame frames[] = {
      {"tasks", R"({"tasks":[{"id":1,"title":"forgotten"}]})",
       [](const Snapshot& s) { return !s.Tasks->empty(); }},
      {"pending", R"({"count":3})", [](const Snapshot& s) { return s.PendingCount == 3; }},
      {"progress", R"({"phase":"working"})",
       [](const Snapshot& s) { return s.Progress.Phase == "working"; }},
      {"session", R"({"state":"rotating"})", [](const Snapshot& s) { return s.Session.Rotating; }},
      {"queue", R"({"main":{"paused":true}})",
       [](const Snapshot& s) { return s.Queue->Main.Paused; }},
      {"seat-status", R"({"dispatch":{"off":true}})",
       [](const Snapshot& s) { return s.SeatStatus != nullptr; }},
      {"alerts", R"({"alerts":[{"key":"k","title":"forgotten"}]})",
       [](const Snapshot& s) { return !s.Alerts->empty(); }},
      {"sessions", R"({"sessions":[{"id":"0123456789abcdef","state":"working"}]})",
       [](const Snapshot& s) { return !s.OwnerSessions->empty(); }},
      {"hello", R"({"watermark":0})", nullptr},
      {"settings", R"({"rev":7})", nullptr},
      {"notice", R"({"title":"forgotten","body":""})", nullptr},
      {"feedback", R"({"drafts":[{"id":1,"text":"forgotten"}]})", nullptr},
  };
  const testing::Language english("en");
  // The linked round is the control: it shows that each payload would appear, so its absence after
  // Unpair means the frame was dropped and not that the payload was useless.
  for (const bool unpair : {false, true}) {
    SCOPED_TRACE(unpair ? "after Unpair" : "linked");
    base::FakeClock clock;
    auto store = std::make_shared<MemoryStore>();
    auto engine = std::make_shared<ScriptedEngine>(clock);
    engine->ScriptMe({zibapi::MeResponse{.Status = "active"}});
    std::atomic<int> circles = 0;
    std::promise<void> handled;
    // The hook needs the state, but the state is built later from the Deps that carry the engine.
    // The pointer is filled in before Start, so it is set by the time the stream opens.
    State* state = nullptr;
    // Runs while the stream is open, with handlers that hold this connection's context. Unpair
    // ends that context first, so everything sent below arrives on an ended stream.
    engine->StreamUp = [&](const zibapi::EventHandlers& handlers) {
      if (unpair) {
        EXPECT_TRUE(state->Unpair().has_value());
      }
      for (const Frame& frame : frames) handlers.Frame({.Name = frame.name, .Data = frame.data});
      handlers.Event(reply(5));
      // Down and up again would normally pass through Reconnecting to Online. After Unpair neither
      // word may replace Unpaired, nor may the reopening start anything that does.
      handlers.Connection(false);
      handlers.Connection(true);
      handled.set_value();
    };
    Deps deps = EngineDeps(store, engine, clock);
    deps.NotifyCircle = [&](const std::string&, const std::string&) { ++circles; };
    // Declared after everything the hooks capture by reference, so it is destroyed first and its
    // tasks end while those locals still exist.
    State made(std::move(deps));
    state = &made;
    made.Start(base::Background());
    ASSERT_EQ(handled.get_future().wait_for(base::testing::Patience()), std::future_status::ready);
    if (unpair) StateTestAccess::WaitIdle(made);  // linked, the stream stays up
    const Snapshot s = made.Snapshot();
    for (const Frame& frame : frames) {
      if (frame.shows) {
        EXPECT_EQ(frame.shows(s), !unpair) << frame.name;
      }
    }
    EXPECT_EQ(s.Events->empty(), unpair);
    // The one "notice" frame accounts for the single circle when linked.
    EXPECT_EQ(circles.load(), unpair ? 0 : 1);
    EXPECT_EQ(made.FeedbackDrafts().empty(), unpair);
    EXPECT_EQ(s.Connection, unpair ? Connection::Unpaired : Connection::Online);
    if (unpair) {
      EXPECT_EQ(s.Note, "Unpaired");
    }
  }
}

}  // namespace
}  // namespace kuvo::appstate
