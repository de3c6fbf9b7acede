#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "base/context.h"
#include "standin/zib/call_gate.h"

namespace kuvo::appstate {
namespace chat_test {

using Link = StandinFixture::Link;

class ChatFixture : public StandinFixture {
 protected:
  // n chat events with ids 1..n.
  void loadEvents(int n) {
    std::string events = "[";
    for (int id = 1; id <= n; ++id) {
      // The comma goes before every event but the first, so n = 2 gives {"id":1,...},{"id":2,...}
      // and n = 0 an empty array.
      events += (id > 1 ? "," : "") + std::string(R"({"id":)") + std::to_string(id) +
                R"(,"kind":"out","text":"event )" + std::to_string(id) + R"("})";
    }
    Load(R"({"events":)" + events + "]}");
  }
  // Keeps the snapshot's order and any repeats, so one comparison of the result checks sorting,
  // placement and duplicates together.
  std::vector<int64_t> eventIDs() {
    std::vector<int64_t> ids;
    for (const zibapi::Event& event : *state().Snapshot().Events) ids.push_back(event.ID);
    return ids;
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value; the empty
  // fallback row lets a wrong count fail the test instead of indexing an empty vector.
  Outgoing onlyRow() {
    const Snapshot s = state().Snapshot();
    EXPECT_EQ(s.Outgoing.size(), 1u);
    return s.Outgoing.empty() ? Outgoing{} : s.Outgoing[0];
  }
};

// The limit counts code points, not bytes, and blank text is refused unless an attachment goes
// with it.
TEST_F(ChatFixture, CheckMessageLimits) {
  MakeState();
  const std::string invalid = "A message must contain 1–10000 characters.";
  const std::vector<std::string> one = {"0123456789abcdef0123456789abcdef"};
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> attachments;
    std::string want;  // empty: accepted
  };
  // The ideographic space U+3000 counts as blank too. Ten thousand two-byte letters are 20,000
  // bytes and still pass. A stray 0xff byte counts as one code point: 9,999 letters plus it make
  // 10,000 and pass, 10,000 plus it make 10,001 and fail.
  const std::vector<Case> cases = {
      {"empty", "", {}, invalid},
      {"blank", " \t\n\u3000", {}, invalid},
      {"blank with an attachment", "   ", one, ""},
      {"10,000 code points", std::string(10000, 'a'), {}, ""},
      {"10,001 code points", std::string(10001, 'a'), {}, invalid},
      {"10,000 two-byte code points",
       [] {
         std::string s;
         for (int i = 0; i < 10000; ++i) s += "é";
         return s;
       }(),
       {},
       ""},
      {"an invalid byte counts as one", std::string(9999, 'a') + "\xff", {}, ""},
      {"an invalid byte over the limit", std::string(10000, 'a') + "\xff", {}, invalid},
  };
  for (const Case& c : cases) {
    base::Result<void> checked = state().CheckMessage(c.text, c.attachments);
    EXPECT_EQ(checked ? "" : checked.error().Message(), c.want) << c.name;
  }
}

// The text is judged before the connection, so a blank message gets the same complaint whether or
// not there is a client.
TEST_F(ChatFixture, CheckMessageWithoutClientChecksTheTextFirst) {
  MakeState(Link::kNone);
  base::Result<void> valid = state().CheckMessage("hello", {});
  ASSERT_FALSE(valid);
  EXPECT_EQ(valid.error().Message(), "Not connected yet. Try again shortly.");
  base::Result<void> invalid = state().CheckMessage("  ", {});
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().Message(), "A message must contain 1–10000 characters.");
  // Without a client Send itself fails and leaves no row behind, unlike a refused delivery, which
  // still returns the row's id.
  base::Result<std::string> sent = state().Send(base::Background(), "hello", {});
  ASSERT_FALSE(sent);
  EXPECT_TRUE(state().Snapshot().Outgoing.empty());
}

// No echo is pushed in this test, so the delivered row has to stay; Sending and Failed both false
// is how a row waiting for its echo looks.
TEST_F(ChatFixture, SendDeliversAndKeepsTheRowUntilTheEcho) {
  MakeState();
  base::Result<std::string> id = state().Send(base::Background(), "  hi there ", {});
  ASSERT_TRUE(id) << id.error().Message();
  const Outgoing row = onlyRow();
  EXPECT_EQ(row.ClientID, *id);
  EXPECT_EQ(row.Text, "  hi there ");
  EXPECT_FALSE(row.Sending);
  EXPECT_FALSE(row.Failed);
  EXPECT_FALSE(row.Held);
  // The engine has the message, untrimmed, under the row's client id.
  const std::string events = engine().Data().Read("events");
  EXPECT_NE(events.find(*id), std::string::npos);
  EXPECT_NE(events.find("  hi there "), std::string::npos);
}

TEST_F(ChatFixture, FailedDeliveryIsRetriedAndKeepsItsHeldMark) {
  MakeState();
  // Held is taken from this flag at the moment Send makes the row.
  StateTestAccess::SetRotating(state(), true);
  // The refusal is spent on one call, so it cannot reach the retry below.
  Refuse(engine(), "POST", "/api/messages", 500, "boom");
  base::Result<std::string> id = state().Send(base::Background(), "hello", {});
  ASSERT_TRUE(id) << "a failed delivery is not the caller's error";
  Outgoing row = onlyRow();
  EXPECT_TRUE(row.Held);
  EXPECT_TRUE(row.Failed);
  EXPECT_FALSE(row.Sending);
  EXPECT_EQ(row.Error, "Kuvo couldn’t handle the request (500).");

  // Cleared before the retry: a Held mark still true afterwards can only have come from the row,
  // not from the current state.
  StateTestAccess::SetRotating(state(), false);
  standin::zib::CallGate gate;
  engine().Script({.method = "POST", .path = "/api/messages", .hold = gate.Hold()});
  // Retry returns only after the delivery is over, so it runs on its own thread while this one
  // looks at the row in mid-flight.
  std::thread retry([&] { state().Retry(base::Background(), *id); });
  gate.WaitArrived(1);
  row = onlyRow();
  // The retry wipes the old failure as soon as it starts, not when it succeeds.
  EXPECT_TRUE(row.Sending);
  EXPECT_FALSE(row.Failed);
  EXPECT_EQ(row.Error, "");
  // Must come before the join: the retry thread cannot finish while the gate holds its answer.
  gate.Open();
  retry.join();
  row = onlyRow();
  EXPECT_FALSE(row.Sending);
  EXPECT_FALSE(row.Failed);
  EXPECT_TRUE(row.Held) << "the mark is set once, when the row is made";
  // The refused call counts as well: one from Send and one from Retry.
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/messages"), 2);
}

// The two differ on an unknown id: Retry does nothing at all, while Discard still announces one
// change although no row goes away.
TEST_F(ChatFixture, RetryAndDiscardOfAnUnknownRow) {
  MakeState();
  base::Result<std::string> id = state().Send(base::Background(), "kept", {});
  ASSERT_TRUE(id);
  // Taken after Send, so the changes announced by the delivery itself do not count.
  const int changes = Changes();
  state().Retry(base::Background(), "no-such-row");
  EXPECT_EQ(Changes(), changes);
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/messages"), 1);
  state().Discard("no-such-row");
  EXPECT_EQ(Changes(), changes + 1);
  EXPECT_EQ(onlyRow().ClientID, *id);
  state().Discard(*id);
  EXPECT_TRUE(state().Snapshot().Outgoing.empty());
}

// A page holds 50 events. Of 60, the first read brings the newest, 11 to 60, and the older read
// brings the remaining 1 to 10 and clears HasOlder.
TEST_F(ChatFixture, HistoryPagesAndTheirOlderMark) {
  loadEvents(60);
  MakeState();
  state().EnsureHistory(base::Background());
  Snapshot s = state().Snapshot();
  EXPECT_TRUE(s.HistoryLoaded);
  ASSERT_EQ(s.Events->size(), 50u);
  EXPECT_EQ(s.Events->front().ID, 11);
  EXPECT_EQ(s.Events->back().ID, 60);
  EXPECT_TRUE(s.HasOlder);
  state().EnsureHistory(base::Background());  // already read: no second call
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/history"), 1);

  state().LoadOlder(base::Background());
  s = state().Snapshot();
  ASSERT_EQ(s.Events->size(), 60u);
  EXPECT_EQ(s.Events->front().ID, 1);
  EXPECT_FALSE(s.HasOlder);
  std::vector<int64_t> ids = eventIDs();
  EXPECT_TRUE(std::ranges::is_sorted(ids));
  state().LoadOlder(base::Background());  // nothing older: no call
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/history"), 2);
}

// A full page is not in itself a sign of more: all 50 events fit on it, the engine's oldest
// included, so HasOlder must be false.
TEST_F(ChatFixture, AFullFirstPageEndsThePagingWhenItHoldsTheOldest) {
  loadEvents(50);
  MakeState();
  state().LoadLatest(base::Background());
  EXPECT_FALSE(state().Snapshot().HasOlder);
}

TEST_F(ChatFixture, AnOlderPageWithNothingOlderEndsThePaging) {
  loadEvents(60);
  MakeState();
  state().LoadLatest(base::Background());
  // An engine that answers with events at or above the cursor only.
  engine().Script({.method = "GET",
                   .path = "/api/history",
                   .answer = standin::zib::Answer{
                       .body = R"({"events":[{"id":11},{"id":12}],"oldest":1,"watermark":60})"}});
  // The loaded page starts at id 11, and the answer holds only 11 and 12 while still naming 1 as
  // the oldest. Nothing new arrives, so paging has to stop; otherwise each further request could
  // bring the same page again.
  state().LoadOlder(base::Background());
  const Snapshot s = state().Snapshot();
  EXPECT_EQ(s.Events->size(), 50u);
  EXPECT_FALSE(s.HasOlder);
}

// An id is one row: the copy of an event that a page repeats, or that was
// pushed before its page was read, would stay as it was beside the one an
// update replaces.
TEST_F(ChatFixture, AnEventAPageRepeatsIsLoadedOnce) {
  MakeState();
  engine().Script({.method = "GET",
                   .path = "/api/history",
                   .answer = standin::zib::Answer{.body = R"({"events":[
                       {"id":7,"kind":"out","text":"so far"},{"id":7,"kind":"out","text":"so far"},
                       {"id":6,"kind":"in","text":"go"}],"oldest":1,"watermark":7})"}});
  // The engine lists the page newest first, as 7, 7, 6; the state keeps one row per id in
  // ascending order.
  state().LoadLatest(base::Background());
  EXPECT_EQ(eventIDs(), (std::vector<int64_t>{6, 7}));
  // An event with a known id replaces the text of its row and keeps its place.
  state().HandleEvent(
      base::Background(),
      zibapi::StreamEvent{.ID = 7, .Event = {.ID = 7, .Kind = "out", .Text = "done"}});
  EXPECT_EQ(eventIDs(), (std::vector<int64_t>{6, 7}));
  EXPECT_EQ(state().Snapshot().Events->back().Text.str(), "done");

  // A pushed event goes to the end whatever its number, so the rows now read 6, 7, 3.
  state().HandleEvent(
      base::Background(),
      zibapi::StreamEvent{.ID = 3, .Event = {.ID = 3, .Kind = "out", .Text = "pushed"}});
  engine().Script({.method = "GET",
                   .path = "/api/history",
                   .answer = standin::zib::Answer{.body = R"({"events":[
                       {"id":5,"kind":"out"},{"id":5,"kind":"out"},{"id":3,"kind":"out"},
                       {"id":2,"kind":"out"}],"oldest":1,"watermark":7})"}});
  state().LoadOlder(base::Background());
  // Of the older page 5, 5, 3, 2 only 2 and 5 are new and go in front; 3 is already loaded and
  // keeps its place at the end.
  EXPECT_EQ(eventIDs(), (std::vector<int64_t>{2, 5, 6, 7, 3}));
  // The lowest id read is 2 and the engine's oldest is 1, so there is still a page to ask for.
  EXPECT_TRUE(state().Snapshot().HasOlder);
}

// The stream pushes an event once: one made after the engine wrote the
// newest page, pushed while the page was on its way, is not on the page and
// stays behind it; one the page covers is not taken twice.
TEST_F(ChatFixture, AnEventPushedWhileTheNewestPageIsReadStaysBehindIt) {
  MakeState();
  // Loaded before the read begins and absent from the page, so the page drops it.
  state().HandleEvent(
      base::Background(),
      zibapi::StreamEvent{.ID = 1, .Event = {.ID = 1, .Kind = "in", .Text = "left out"}});
  standin::zib::CallGate gate;
  engine().Script({.method = "GET",
                   .path = "/api/history",
                   .answer = standin::zib::Answer{.body = R"({"events":[
                       {"id":3,"kind":"out","text":"page"},{"id":2,"kind":"in","text":"page"}],
                       "oldest":2,"watermark":3})"},
                   .hold = gate.Hold()});
  std::thread read([&] { state().LoadLatest(base::Background()); });
  // Makes sure the request has reached the engine, so that both events below are pushed while the
  // read is under way.
  gate.WaitArrived(1);
  // Id 3 is also on the page, so it must show up once.
  state().HandleEvent(
      base::Background(),
      zibapi::StreamEvent{.ID = 3, .Event = {.ID = 3, .Kind = "out", .Text = "pushed"}});
  // Id 4 is newer than anything on the page, so it is kept and placed after it.
  state().HandleEvent(
      base::Background(),
      zibapi::StreamEvent{.ID = 4, .Event = {.ID = 4, .Kind = "in", .Text = "pushed"}});
  gate.Open();
  read.join();
  EXPECT_EQ(eventIDs(), (std::vector<int64_t>{2, 3, 4}));
  EXPECT_EQ(state().Snapshot().Events->back().Text.str(), "pushed");

  // Loaded before the read, an event numbered above the page is the page's
  // to replace: this engine has none now.
  engine().Script({.method = "GET",
                   .path = "/api/history",
                   .answer = standin::zib::Answer{.body = R"({"events":[],"watermark":0})"}});
  // Event 4 survived the previous read because it was pushed during it; now it was there
  // beforehand, so the empty page removes it.
  state().LoadLatest(base::Background());
  EXPECT_TRUE(eventIDs().empty());
}

// A failed read only adds an error beside the events already loaded, and the next successful read
// clears that error.
TEST_F(ChatFixture, FailedHistoryReadKeepsTheEvents) {
  loadEvents(3);
  MakeState();
  state().LoadLatest(base::Background());
  Refuse(engine(), "GET", "/api/history", 500, "");
  state().LoadLatest(base::Background());
  Snapshot s = state().Snapshot();
  EXPECT_EQ(s.Events->size(), 3u);
  EXPECT_EQ(s.HistoryError, "Kuvo couldn’t handle the request (500).");
  // The context is cancelled before the read starts, so the call must neither clear the earlier
  // error nor put one of its own in its place.
  auto [ended, cancel] = base::WithCancel(base::Background());
  cancel();
  state().LoadLatest(ended);
  EXPECT_EQ(state().Snapshot().HistoryError, "Kuvo couldn’t handle the request (500).")
      << "an ended read changes nothing";
  state().LoadLatest(base::Background());
  EXPECT_EQ(state().Snapshot().HistoryError, "");
}

TEST_F(ChatFixture, UploadFailuresAreWorded) {
  MakeState();
  Refuse(engine(), "POST", "/api/attachments", 429, "attachment-limit");
  // Status 429 with this code gets its own wording, which tells the user what to do next.
  base::Result<zibapi::Attachment> limited =
      state().UploadBytes(base::Background(), "a.txt", "bytes");
  ASSERT_FALSE(limited);
  EXPECT_EQ(
      limited.error().Message(),
      "There are already 20 unused attachments. Send the messages with attachments first. Unused "
      "attachments are released after 24 hours.");
  // The error carries an UploadError as payload and also wraps the engine's refusal, which is what
  // Unreachable looks at; a 429 does not count as out of reach.
  ASSERT_NE(base::As<UploadError>(limited.error()), nullptr);
  EXPECT_FALSE(Unreachable(limited.error()));

  Refuse(engine(), "POST", "/api/attachments", 507, "");
  base::Result<zibapi::Attachment> full = state().UploadBytes(base::Background(), "a.txt", "bytes");
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().Message(), "This Mac is out of disk space.");

  // A file that cannot be read locally gets its own words.
  base::Result<zibapi::Attachment> missing =
      state().UploadFile(base::Background(), "/nonexistent/file.txt", "file.txt");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "Couldn’t read this file.");

  base::Result<zibapi::Attachment> done = state().UploadBytes(base::Background(), "a.txt", "bytes");
  ASSERT_TRUE(done) << done.error().Message();
  // The size counts the content, the five characters of "bytes", not the file name.
  EXPECT_EQ(done->Size, 5);
}

TEST_F(ChatFixture, HandoffAndAttachmentsPassThrough) {
  MakeState();
  ASSERT_TRUE(state().Handoff(base::Background(), 7, "ref-3", "over to you"));
  EXPECT_TRUE(state().Snapshot().Outgoing.empty()) << "a hand-off makes no row";
  const std::string events = engine().Data().Read("events");
  EXPECT_NE(events.find("over to you"), std::string::npos);
  // The task number given to Handoff reaches the engine as a list with one entry.
  EXPECT_NE(events.find(R"("tasks":[7])"), std::string::npos) << events;

  base::Result<zibapi::Attachment> uploaded =
      state().UploadBytes(base::Background(), "notes.txt", "some notes");
  ASSERT_TRUE(uploaded) << uploaded.error().Message();
  base::Result<std::string> bytes = state().DownloadAttachment(base::Background(), uploaded->ID);
  ASSERT_TRUE(bytes) << bytes.error().Message();
  EXPECT_EQ(*bytes, "some notes");

  // Takes the client away while the uploaded id is still good, so both failures below come from
  // the missing connection.
  StateTestAccess::SetAPI(state(), nullptr);
  base::Result<void> handoff = state().Handoff(base::Background(), 7, "ref-3", "again");
  ASSERT_FALSE(handoff);
  EXPECT_EQ(handoff.error().Message(), "Not connected yet. Try again shortly.");
  EXPECT_FALSE(state().DownloadAttachment(base::Background(), uploaded->ID));
}

TEST_F(ChatFixture, UnpairForgetsTheRowsButNotTaskMessagesOrTheSearch) {
  Load(R"({"tasks":[{"id":1,"title":"alpha","status":"idle"}]})");
  MakeState();
  // Makes the delivery fail, so that a failed row is there for Unpair to forget; Send still
  // succeeds.
  Refuse(engine(), "POST", "/api/messages", 500, "");
  ASSERT_TRUE(state().Send(base::Background(), "lost", {}));
  ASSERT_TRUE(state().BeginTaskReply(1, "kept", "", "", {}));
  state().Find(base::Background(), "alpha");
  ASSERT_TRUE(state().Unpair());
  const Snapshot s = state().Snapshot();
  EXPECT_TRUE(s.Outgoing.empty());
  // The search view and the local task messages outlive the pairing; only the main chat's rows are
  // dropped.
  EXPECT_EQ(s.Find.Query, "alpha");
  EXPECT_EQ(state().TaskMessages(1).size(), 1u);
}

TEST(ChatUnreachable, TransportFailuresAndUnavailableEngines) {
  const base::Error transport = zibapi::NewTransportError(base::Error::New("connection refused"));
  struct Case {
    std::string name;
    base::Error err;
    bool want;
  };
  // Unreachable has to look through wrapping, whether made by an UploadError payload or by Wrap.
  // Only a transport failure or status 503 counts: with 500 or 429 the engine did answer.
  const std::vector<Case> cases = {
      {"transport", transport, true},
      {"wrapped transport", base::Error::WithPayload(UploadError{.Text = "x"}, "x", transport),
       true},
      {"engine 503", EngineRefusal(503, "busy"), true},
      {"wrapped engine 503", base::Wrap(EngineRefusal(503, ""), "upload"), true},
      {"engine 500", EngineRefusal(500, ""), false},
      {"engine 429", EngineRefusal(429, ""), false},
      {"plain", base::Error::New("no"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Unreachable(c.err), c.want) << c.name;
}

}  // namespace chat_test
}  // namespace kuvo::appstate
