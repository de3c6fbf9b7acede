// Sending to a task: the reply target's words, when the page stops drawing
// a pending row, the quiet sightings, and the draft, attachments and reply
// target through a send, a failed delivery, Put back and Retry, against the
// stand-in engine through the real state model.

#include "apps/mac/task/task_send.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "apps/mac/chat/send_quiet.h"
#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/task/task_test_engine.h"
#include "apps/mac/views/formatting.h"
#include "standin/zib/call_gate.h"
#include "standin/zib/engine.h"

namespace kuvo::mac {
namespace {

constexpr int64_t kReportAt = 1'767'225'600'000;  // 2026-01-01T00:00:00Z

TEST(TaskSendWords, QuotesAreClippedToTwoThousandCharacters) {
  const std::string twoThousand(2000, 'b');
  // Each "é" takes two bytes in UTF-8, so the 2,000 characters to be kept are the first 4,000
  // bytes. A limit counted in bytes would keep only half of them.
  const std::string wide = [] {
    std::string s;
    for (int i = 0; i < 2500; ++i) s += "é";
    return s;
  }();
  struct tc {
    std::string name;
    std::string text;
    std::string want;
  } cases[] = {
      {"2,500 characters keep 2,000", std::string(2500, 'a'), std::string(2000, 'a')},
      {"2,000 characters are kept whole", "  " + twoThousand + "\n", twoThousand},
      {"the cut is trimmed again", std::string(1999, 'c') + " " + std::string(600, 'd'),
       std::string(1999, 'c')},
      {"characters, not bytes", wide, wide.substr(0, 4000)},
  };
  for (const tc& c : cases) EXPECT_EQ(clipQuote(c.text), c.want) << c.name;
}

TEST(TaskSendWords, ReplyTargetsAboveTheComposerAndOnTheMessage) {
  // The wanted lines are literal English, so the locale is fixed for the length of the test.
  locales::ScopedLocale english{"en"};
  // The expected clock comes from the function under the reply lines itself, so the test does not
  // depend on how a time is written.
  const std::string clock = clockText(kReportAt);
  // An empty clock would be left out of the box line, and the case with a time would then expect a
  // separator that is not there.
  ASSERT_FALSE(clock.empty());
  struct tc {
    std::string name;
    zibapi::TaskReply target;
    std::string box;
    std::string entry;
  } cases[] = {
      {"part of the engine's reply, white space collapsed",
       {.Ref = "review:9", .Text = "whole", .Quote = "line one\nline  two"},
       "Replying to part of Kuvo’s reply：“line one line two”",
       "“line one line two”"},
      {"a whole report without a time",
       {.Ref = "r1", .Kind = "report", .Text = "the report"},
       "Replying to report：the report",
       "the report"},
      {"a report with its time",
       {.Ref = "r1", .At = kReportAt, .Text = "done"},
       "Replying to report · " + clock + "：done",
       clock + " done"},
      {"no words: the engine's reply",
       {.Ref = "review:9"},
       "Replying to Kuvo’s reply",
       "A reply of Kuvo’s"},
      {"no words: a reference too short to be the engine's",
       {.Ref = "review"},
       "Replying to report",
       "An earlier report"},
  };
  for (const tc& c : cases) {
    EXPECT_EQ(replyBoxLine(c.target), c.box) << c.name;
    EXPECT_EQ(replyEntryLine(c.target), c.entry) << c.name;
  }
}

// The table walks both ways a sent message can be found, and for each a near miss that must keep
// the row.
TEST(TaskSendWords, APendingRowGivesWayToTheQueueOrTheTimeline) {
  const int64_t at = kReportAt;
  // The white space around the text is deliberate: the entries below say "go on", so they match
  // only if both sides are trimmed.
  appstate::TaskMessage sent{.ClientID = "c-1", .Text = " go on \n", .At = at, .Sent = true};
  auto owner = [](int64_t when, std::string text, std::string kind = "owner") {
    return zibapi::TaskTimelineEntry{.Kind = std::move(kind), .At = when, .Text = std::move(text)};
  };
  auto queued = [](std::string clientID) {
    zibapi::QueueView q;
    q.Items = std::vector<zibapi::QueueItem>{{.ID = 1, .ClientID = std::move(clientID)}};
    return q;
  };
  // With a slack of 5,000 ms, the entry 4,900 ms early is accepted and the one 5,100 ms early is
  // not. The unsent case has both a matching entry and a matching queue item and must still be
  // false, and the blank one must not match a blank owner entry.
  struct tc {
    std::string name;
    appstate::TaskMessage message;
    std::vector<zibapi::TaskTimelineEntry> timeline;
    zibapi::QueueView queue;
    bool shown;
  } cases[] = {
      {"an owner entry 4.9 s before", sent, {owner(at - 4900, "go on")}, {}, true},
      {"an owner entry 5.1 s before", sent, {owner(at - 5100, "go on")}, {}, false},
      {"another text", sent, {owner(at, "go on now")}, {}, false},
      {"another kind", sent, {owner(at, "go on", "report")}, {}, false},
      {"queued by the application", sent, {}, queued("app:c-1"), true},
      {"queued under its own id", sent, {}, queued("c-1"), true},
      {"another queued message", sent, {}, queued("app:c-2"), false},
      {"not sent yet",
       {.ClientID = "c-1", .Text = "go on", .At = at, .Sending = true},
       {owner(at, "go on")},
       queued("app:c-1"),
       false},
      {"a blank message",
       {.ClientID = "c-3", .Text = "  ", .At = at, .Sent = true},
       {owner(at, "")},
       {},
       false},
  };
  for (const tc& c : cases) {
    zibapi::TaskDetail detail;
    // The timeline is set even when the case lists no entries, so these cases look through an
    // empty list and do not take the early return for an absent one.
    detail.Timeline = c.timeline;
    EXPECT_EQ(shownOnPage(c.message, detail, c.queue), c.shown) << c.name;
  }
}

// Old sightings are swept only when the map has grown past 64 keys, which shows as a drop from 65
// to 1.
TEST(TaskSendWords, SightingsAreCollectedOnlyPastSixtyFourKeys) {
  const base::TimePoint t0 = base::TimePoint() + std::chrono::hours(1000);
  struct tc {
    int keys;  // the number held once the new key is in
    size_t left;
  } cases[] = {{64, 64}, {65, 1}};
  for (const tc& c : cases) {
    std::map<std::string, base::TimePoint> seen;
    // Puts in one key less than the case names, since the new key below makes up the number. With
    // 65 that is 64 old keys, two hours old when the new one arrives, so only the new one is left.
    for (int i = 0; i + 1 < c.keys; ++i) (void)quietLeft(seen, "old" + std::to_string(i), t0);
    (void)quietLeft(seen, "new", t0 + std::chrono::hours(2));
    EXPECT_EQ(seen.size(), c.left) << c.keys << " keys";
  }
}

// The task page's sending pieces over the stand-in engine: task 7 is idle
// and has a report the user may reply to.
class TaskSendRoad : public testing::taskViews {
 protected:
  void SetUp() override {
    taskViews::SetUp();
    appstate::StateTestAccess::SetAPI(*app->state, appstate::StandinClient(standin.credentials));
    ASSERT_TRUE(standin.engine->Data().Load(
        R"({"tasks": [{"id": 7, "title": "Fix", "status": "idle"}],
            "timelines": {"7": [{"id": 1, "kind": "report", "at": 1767225600000,
                                 "text": "Done. Go on?", "ref": "r1"}]}})"));
    app->state->OpenTask(base::Background(), 7);
    // Draws a row for each local message without asking shownOnPage. Tests about a row giving way
    // replace this view with pendingRows.
    view = [this](const orvo::ui::Context& ctx) {
      for (const appstate::TaskMessage& m : app->state->TaskMessages(7)) {
        app->taskMessageRow(ctx, 7, m);
      }
    };
  }
  void TearDown() override {
    appstate::StateTestAccess::WaitIdle(*app->state);
    taskViews::TearDown();
  }
  // An uploaded attachment's id, made of the first letter of its name.
  static std::string attID(const std::string& name) { return std::string(32, name[0]); }
  // Uploaded items in the task's attachment draft, by name (a to f).
  std::shared_ptr<attachDraft> withItems(const std::vector<std::string>& names) {
    std::shared_ptr<attachDraft> d = app->attachFor(taskDraftID(7));
    for (const std::string& n : names) {
      // The key comes from the draft's own counter, as repeated calls add to one draft and its
      // items need different keys.
      d->items.push_back(attachItem{.key = ++d->next, .name = n, .id = attID(n)});
    }
    return d;
  }
  static std::vector<std::string> names(const attachDraft& d) {
    std::vector<std::string> out;
    for (const attachItem& i : d.items) out.push_back(i.name);
    return out;
  }
  // Counts the requests that reached the engine, refused ones included, so a failed send followed
  // by a retry makes two.
  int delivered() { return appstate::CallsTo(*standin.engine, "POST", "/api/tasks/7/messages"); }

  // Started as the fixture is constructed, so its credentials and engine are there by the time
  // SetUp runs.
  appstate::PairedStandin standin = appstate::StartPairedStandin();
  zibapi::TaskReply target{
      .Ref = "r1", .Kind = "report", .At = kReportAt, .Text = "Done. Go on?", .Quote = "Go on?"};
};

// The rows share one application, so each sets its own draft and attachment and clears what is
// left. The refused first row also leaves an error that the second row's send has to remove.
TEST_F(TaskSendRoad, TheDraftGivesUpOnlyWhatWasSent) {
  struct tc {
    std::string name;
    std::string draft;
    std::string text;
    std::vector<std::string> ids;
    bool begins;
    std::string draftAfter;
  } cases[] = {
      {"a blank draft without attachments fails", "  ", "", {}, false, "  "},
      {"a blank draft with one attachment is sent", "", "", {attID("a")}, true, ""},
      {"white space at the ends only: emptied", "  go on \n", "go on", {}, true, ""},
      {"edited during the send: kept", "go on, and test", "go on", {}, true, "go on, and test"},
  };
  for (const tc& c : cases) {
    app->taskDrafts[7] = c.draft;
    std::shared_ptr<attachDraft> d = withItems({"a"});
    // The count runs on over all rows, so each row looks at the difference.
    const int before = delivered();
    app->sendTaskMessage(7, c.text, c.ids, std::nullopt);
    EXPECT_EQ(app->taskDrafts[7], c.draftAfter) << c.name;
    EXPECT_EQ(app->taskSendErr.contains(7), !c.begins) << c.name;
    EXPECT_EQ(delivered() - before, c.begins ? 1 : 0) << c.name;
    EXPECT_EQ(names(*d), c.ids.empty() ? std::vector<std::string>{"a"} : std::vector<std::string>{})
        << c.name << ": only the sent attachment leaves the draft";
    d->items.clear();
  }
  EXPECT_TRUE(app->taskSent.empty()) << "delivered messages keep nothing to put back";
}

TEST_F(TaskSendRoad, PutBackRestoresTextAttachmentsInOrderAndTheReplyTarget) {
  // The request is refused by the engine, not by the state model, so the message has already taken
  // its text, attachments and target when it fails.
  appstate::Refuse(*standin.engine, "POST", "/api/tasks/7/messages", 500, "internal");
  app->taskDrafts[7] = "see these";
  std::shared_ptr<attachDraft> d = withItems({"a", "b", "c"});
  app->taskReplying[7] = target;
  // Only two of the three attachments are sent; the third shows that the rest of the draft is left
  // alone.
  app->sendTaskMessage(7, "see these", {attID("a"), attID("b")}, target);
  EXPECT_EQ(app->taskDrafts[7], "");
  EXPECT_EQ(names(*d), std::vector<std::string>{"c"});
  EXPECT_FALSE(app->taskReplying.contains(7)) << "the reply target went with the message";

  frame();
  EXPECT_TRUE(shows("Not sent · 2 attachments"));
  ASSERT_EQ(app->state->TaskMessages(7).size(), 1u);
  EXPECT_TRUE(shows(app->state->TaskMessages(7)[0].Error));

  // With words in the composer the button is drawn disabled, so the press must change nothing. The
  // frame in between is needed because the button takes its state from the draft when it is drawn.
  app->taskDrafts[7] = "something new";
  frame();
  press("Put back");
  EXPECT_EQ(app->state->TaskMessages(7).size(), 1u) << "Put back waits for a blank draft";

  // A lone space counts as blank, so it does not block Put back and is replaced by the message's
  // text.
  app->taskDrafts[7] = " ";
  frame();
  press("Put back");
  EXPECT_TRUE(app->state->TaskMessages(7).empty());
  EXPECT_EQ(app->taskDrafts[7], "see these");
  // The returned items stand before "c" again, where they were; adding them at the end would give
  // c, a, b.
  EXPECT_EQ(names(*d), (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_TRUE(app->taskReplying.contains(7));
  EXPECT_TRUE(sameReply(app->taskReplying[7], target));
  EXPECT_TRUE(app->taskSent.empty());
}

TEST_F(TaskSendRoad, RetryDeliversAFailedMessage) {
  // Without a count a single request is refused, so the first delivery fails and the retry gets
  // through.
  appstate::Refuse(*standin.engine, "POST", "/api/tasks/7/messages", 500, "internal");
  app->sendTaskMessage(7, "run the tests", {}, std::nullopt);
  frame();
  ASSERT_TRUE(shows("Not sent"));
  // An entry is kept even for a message with neither attachments nor target.
  ASSERT_EQ(app->taskSent.size(), 1u);
  press("Retry");
  EXPECT_EQ(delivered(), 2);
  EXPECT_TRUE(app->taskSent.empty());
  // The retry also sets off refreshes in the background; the frame is drawn once they have
  // settled.
  appstate::StateTestAccess::WaitIdle(*app->state);
  frame();
  EXPECT_FALSE(shows("Not sent"));
}

TEST_F(TaskSendRoad, ARetryTheStateModelDeclinesKeepsWhatPutBackNeeds) {
  // Refuses two requests, not one: the first message's delivery uses up the first refusal, and the
  // other is left for the next request.
  appstate::Refuse(*standin.engine, "POST", "/api/tasks/7/messages", 500, "internal", 2);
  std::shared_ptr<attachDraft> d = withItems({"a"});
  app->sendTaskMessage(7, "first", {attID("a")}, target);
  // Noted while the failed message is the only one of the task, so index 0 cannot mean another.
  const std::string failed = app->state->TaskMessages(7)[0].ClientID;
  // A second message of the task is on its way while the first is retried.
  holdDispatch();
  // Recorded as sending at once, but its delivery waits in the queue, which is the state in which
  // a retry is declined.
  app->sendTaskMessage(7, "second", {}, std::nullopt);
  // Work runs inline again so that the retry is tried right here, while the second delivery is
  // still held back.
  app->dispatch = [](std::function<void()> fn) { fn(); };
  app->retryTaskMessage(failed);
  ASSERT_TRUE(app->taskSent.contains(failed)) << "the retry did nothing";
  runQueued();
  // Put back acts only on a blank draft, so it is made blank first.
  app->taskDrafts[7] = "";
  app->putBackTaskMessage(7, failed);
  EXPECT_EQ(app->taskDrafts[7], "first");
  EXPECT_EQ(names(*d), std::vector<std::string>{"a"});
  EXPECT_TRUE(app->taskReplying.contains(7));
}

// The rows the page draws for local messages: those it does not show
// elsewhere yet.
void pendingRows(App& app, const orvo::ui::Context& ctx) {
  appstate::Snapshot snap = app.state->Snapshot();
  // A snapshot without a queue counts as an empty one, so the timeline alone can then take over a
  // row.
  zibapi::QueueView queue = snap.Queue ? snap.Queue->Task(7) : zibapi::QueueView{};
  for (const appstate::TaskMessage& m : app.state->TaskMessages(7)) {
    // As long as there is no task detail nothing can show the message elsewhere, so its row is
    // drawn.
    if (snap.Task && shownOnPage(m, *snap.Task, queue)) continue;
    app.taskMessageRow(ctx, 7, m);
  }
}

TEST_F(TaskSendRoad, APendingRowStaysQuietThenTurnsSentAndGivesWayToTheOwnerEntry) {
  using std::chrono::milliseconds;
  bool quiet = false;
  view = [&](const orvo::ui::Context& ctx) {
    // Asked in the same frame as the rows and with the same key, so button and row are expected to
    // leave the quiet time together.
    quiet = app->taskSendQuiet(ctx, 7);
    pendingRows(*app, ctx);
  };
  holdDispatch();
  app->sendTaskMessage(7, "please go on", {}, std::nullopt);
  // The one job held is the delivery; the message itself is already recorded and can be drawn.
  ASSERT_EQ(queued.size(), 1u);
  frame();
  // The frame above is the first sighting, from which the quiet time runs. Fourteen steps of 100
  // ms reach 1.4 s, just short of the 1.5 s limit; the text has to be visible all along and only
  // the status is held back.
  for (int step = 1; step <= 14; ++step) {
    clock.Advance(milliseconds(100));
    frame();
    ASSERT_NE(textNode("please go on"), nullptr) << step * 100 << " ms";
    EXPECT_FALSE(shows("Sending…")) << step * 100 << " ms";
    EXPECT_TRUE(quiet) << "the composer's send button stays quiet too";
  }
  // Brings the total to 1.6 s, past the limit.
  clock.Advance(milliseconds(200));
  frame();
  EXPECT_TRUE(shows("Sending…")) << "a slow send says so from 1.5 s";
  EXPECT_FALSE(quiet);

  standin::zib::CallGate refresh;
  // Has to be scripted before the delivery runs, because the refresh that follows it asks for the
  // task. Holding the answer keeps open the short moment in which the message is sent but not yet
  // in the timeline.
  standin.engine->Script({.method = "GET", .path = "/api/tasks/7", .hold = refresh.Hold()});
  runFirst();
  frame();
  EXPECT_TRUE(shows("Sent")) << "delivered; the task detail does not hold it yet";
  refresh.Open();
  appstate::StateTestAccess::WaitIdle(*app->state);
  frame();
  EXPECT_EQ(textNode("please go on"), nullptr) << "the timeline's owner entry takes its place";
  const appstate::Snapshot snap = app->state->Snapshot();
  ASSERT_TRUE(snap.Task && snap.Task->Timeline);
  EXPECT_EQ(snap.Task->Timeline->back().Kind, "owner");
  EXPECT_EQ(snap.Task->Timeline->back().Text, "please go on");
}

TEST_F(TaskSendRoad, AQuickDeliveryNeverSaysSending) {
  holdDispatch();
  standin::zib::CallGate refresh;
  standin.engine->Script({.method = "GET", .path = "/api/tasks/7", .hold = refresh.Hold()});
  view = [this](const orvo::ui::Context& ctx) { pendingRows(*app, ctx); };
  app->sendTaskMessage(7, "quick one", {}, std::nullopt);
  frame();
  EXPECT_NE(textNode("quick one"), nullptr);
  clock.Advance(std::chrono::milliseconds(1000));
  frame();
  EXPECT_FALSE(shows("Sending…"));
  runFirst();
  // Two seconds have passed since the first frame, more than the quiet time, yet the message was
  // delivered after one, so the status goes straight to sent.
  clock.Advance(std::chrono::milliseconds(1000));
  frame();
  EXPECT_TRUE(shows("Sent"));
  EXPECT_FALSE(shows("Sending…"));
  // The held request has to be let go, or the wait in TearDown would not come to an end.
  refresh.Open();
}

}  // namespace
}  // namespace kuvo::mac
