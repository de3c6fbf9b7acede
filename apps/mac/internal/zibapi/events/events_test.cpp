// The event stream client against the stand-in engine: resuming after a
// dropped stream, the pauses between connections on the fake clock, the
// engine's refusals that end the stream for good, and the frames a change of
// the engine's world pushes.

#include "apps/mac/internal/zibapi/events/events.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/client/client_core.h"
#include "apps/mac/internal/zibapi/client/paired_engine_test_support.h"
#include "apps/mac/internal/zibapi/client/scripted_server_test_support.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/events/sse_parser.h"
#include "apps/mac/internal/zibapi/records/records_task_detail.h"
#include "base/queue.h"
#include "base/testing/patience.h"
#include "standin/zib/events.h"
#include "standin/zib/state.h"

namespace kuvo::zibapi {
namespace {

using namespace std::chrono_literals;
using standin::zib::Refusal;
using standin::zib::ScriptedAnswer;

// How long a test waits (real time) for something the engine or the client
// does on its own threads before it gives up.
const base::Duration kPatience = base::testing::Patience();

class EventsTest : public ::testing::Test {
 protected:
  EventsTest() : paired_(testing::StartPairedEngine()) {}

  // The Events thread uses the clock, the client and the queue of this fixture, so it must have
  // ended before they are destroyed. Cancelling comes first, since Events would otherwise go on
  // reconnecting and the wait would not end.
  ~EventsTest() override {
    cancel_();
    if (run_.valid()) run_.wait();
  }

  standin::zib::Engine& engine() { return *paired_.engine; }

  // Runs Events on its own thread, on a context that lives on the fake
  // clock, noting what each handler saw.
  void follow() {
    // The deadline of 24 hours lies far beyond the sum of the pauses in these tests, so it stays
    // pending on the fake clock without being reached.
    auto [ctx, cancel] = base::WithTimeout(base::Background(), 24h, &fake_);
    cancel_ = cancel;
    EventHandlers handlers;
    handlers.Connection = [this](bool up) { notes_.Push(up ? "up" : "down"); };
    handlers.Event = [this](const StreamEvent& event) {
      notes_.Push("event " + std::to_string(event.ID) + " " + event.Event.Text.str());
    };
    handlers.Frame = [this](const StreamFrame& frame) {
      notes_.Push("frame " + frame.Name + " " + frame.Data);
    };
    handlers.Reset = [this] { notes_.Push("reset"); };
    // The task holds its own copies of the context and the handlers, because the locals are gone
    // once follow returns. The handlers still point at the fixture.
    run_ = std::async(std::launch::async, [this, ctx = ctx, handlers] {
      return paired_.client->Events(ctx, handlers);
    });
  }

  // The next note, waiting for it; "(none)" when none came in time.
  std::string next() {
    // This timeout is given no fake clock, so a missing note ends the wait even while the fake
    // time stands still.
    auto [ctx, cancel] = base::WithTimeout(base::Background(), kPatience);
    std::optional<std::string> note = notes_.Pop(ctx);
    cancel();
    return note.value_or("(none)");
  }

  // The next note that is not a frame named `skipped` (the greeting's "hello").
  std::string nextSkipping(std::string_view skipped) {
    // The closing space makes the match cover the whole name: skipping "hello" would not skip a
    // frame named "hello2".
    const std::string prefix = "frame " + std::string(skipped) + " ";
    while (true) {
      std::string note = next();
      if (!note.starts_with(prefix)) return note;
    }
  }

  // The pause Events waits before its next connection, as the fake clock
  // sees it; the wait is then over.
  base::Duration pause() {
    // Waiting for both timers matters: with only the deadline pending, AdvanceToNext would jump
    // the full 24 hours and end the context instead of the pause.
    fake_.BlockUntilPending(2);  // the context's deadline and the pause
    return fake_.AdvanceToNext();
  }

  // The "Last-Event-ID" each connection to the stream sent ("-" for none).
  std::vector<std::string> positionsSent() {
    std::vector<std::string> sent;
    for (const standin::zib::Call& call : engine().Received()) {
      if (call.path() != "/api/events") continue;
      const bool has = call.headers.count("last-event-id") > 0;
      sent.push_back(has ? call.header("Last-Event-ID") : "-");
    }
    return sent;
  }

  void appendEvent(std::string_view text) {
    // The text is pasted into the JSON unescaped, so it must hold no quotes or backslashes.
    ASSERT_TRUE(engine().Data().AppendEvent(
        R"({"kind":"out","outlet":"app","type":"reply","text":")" + std::string(text) + "\"}"));
  }

  base::Error result() {
    EXPECT_EQ(run_.wait_for(kPatience), std::future_status::ready);
    // get() leaves run_ without a state, so a test may call follow again, and the destructor then
    // has nothing to wait for.
    return run_.get();
  }

  base::FakeClock fake_;
  testing::PairedEngine paired_;
  base::Queue<std::string> notes_;
  base::CancelFunc cancel_ = [] {};
  std::future<base::Error> run_;
};

// Covers the whole resumption: two events are seen, the connection breaks, a third event is added
// during the pause, and the second connection must deliver it once and then go on live.
TEST_F(EventsTest, DroppedStreamResumesAfterTheLastEvent) {
  follow();
  EXPECT_EQ(next(), "up");
  EXPECT_EQ(next(), "frame hello {\"watermark\":0}");
  appendEvent("one");
  appendEvent("two");
  EXPECT_EQ(next(), "event 1 one");
  EXPECT_EQ(next(), "event 2 two");

  engine().Events().DropStreams();
  EXPECT_EQ(next(), "down");
  // The "down" note was read first, so the old stream is surely over and this event can reach the
  // client only through the resumption.
  appendEvent("three");  // while the client is away
  EXPECT_EQ(pause(), 1s);
  EXPECT_EQ(next(), "up");
  // The greeting's watermark already counts the third event, yet the client had sent position 2,
  // so event 3 still follows. The watermark itself does not move the client's position, as the
  // frame has no id.
  EXPECT_EQ(next(), "frame hello {\"watermark\":3}");
  EXPECT_EQ(next(), "event 3 three");
  appendEvent("four");
  EXPECT_EQ(next(), "event 4 four");
  // The first connection has no position to send; the second sends the id of the last event seen
  // before the break.
  EXPECT_EQ(positionsSent(), (std::vector<std::string>{"-", "2"}));

  const standin::zib::Call first = engine().Received().front();
  EXPECT_EQ(first.method, "GET");
  EXPECT_EQ(first.header("Accept"), "text/event-stream");
  EXPECT_EQ(first.header("X-Zib-Client"), "mac");
}

// Here the body ends normally, so the read loop stops on zero bytes and the outcome holds no
// failure. The client must treat this like a break: pause for 1 second and resume after event 1.
TEST_F(EventsTest, CleanEndIsFollowedByThePauseAndResumes) {
  follow();
  EXPECT_EQ(next(), "up");
  appendEvent("one");
  EXPECT_EQ(nextSkipping("hello"), "event 1 one");
  engine().Events().EndStreams();
  EXPECT_EQ(next(), "down");
  EXPECT_EQ(pause(), 1s);
  EXPECT_EQ(next(), "up");
  EXPECT_EQ(positionsSent(), (std::vector<std::string>{"-", "1"}));
}

// Checks both sides of the 5-second limit on one running client, since the attempt count carries
// over from each part of the test to the next.
TEST_F(EventsTest, PausesDoubleToThirtySecondsAndStartOverAfterFiveSecondsUp) {
  engine().Script(ScriptedAnswer{
      .method = "GET", .path = "/api/events", .times = 7, .answer = Refusal(503, "busy")});
  follow();
  std::vector<base::Duration> pauses;
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(next(), "down");
    pauses.push_back(pause());
  }
  // Attempts 0 to 4 double from 1 to 16 seconds. Attempt 5 would give 32 and is cut to 30, and
  // attempt 6 shows that the pause stays there.
  EXPECT_EQ(pauses, (std::vector<base::Duration>{1s, 2s, 4s, 8s, 16s, 30s, 30s}));

  EXPECT_EQ(next(), "up");
  // The client notes the start time before it sends the request, and so before "up". Having read
  // that note, the test knows that all 6 seconds count as uptime.
  fake_.Advance(6s);
  engine().Events().DropStreams();
  EXPECT_EQ(nextSkipping("hello"), "down");
  EXPECT_EQ(pause(), 1s);  // the stream stayed up long enough: start over

  EXPECT_EQ(next(), "up");
  // The pause just taken was attempt 0, so the count is now 1. As 2 seconds of uptime do not reset
  // it, the next pause is 2 seconds.
  fake_.Advance(2s);
  engine().Events().DropStreams();
  EXPECT_EQ(nextSkipping("hello"), "down");
  EXPECT_EQ(pause(), 2s);  // too short: the doubling goes on
}

// The growing pause would be 1 second and then 2, so 5 and 60 can come only from the engine's wish
// and its cap. The header's 600 seconds are what the cap cuts down.
TEST_F(EventsTest, StartingEngineSetsThePauseByRetryAfter) {
  standin::zib::Answer starting = Refusal(503, "starting");
  starting.headers.emplace_back("Retry-After", "5");
  engine().Script(ScriptedAnswer{.path = "/api/events", .answer = starting});
  standin::zib::Answer slow = Refusal(503, "starting");
  slow.headers.emplace_back("Retry-After", "600");
  engine().Script(ScriptedAnswer{.path = "/api/events", .answer = slow});
  follow();
  EXPECT_EQ(next(), "down");
  EXPECT_EQ(pause(), 5s);
  EXPECT_EQ(next(), "down");
  EXPECT_EQ(pause(), 60s);  // capped by the longest wait for a starting engine
  EXPECT_EQ(next(), "up");
}

// Each case runs Events afresh to its end on the same engine. A refusal wrongly taken as passing
// would leave Events waiting on the fake clock, and result() would report that it was not ready in
// time.
TEST_F(EventsTest, RefusalsThatEndTheStreamForGood) {
  struct Case {
    int status;
    const char* code;
  } fatal[] = {{400, "bad-request"}, {404, "not-found"}, {410, "gone"},
               {403, "revoked"},     {403, "pending"},   {403, "account-suspended"}};
  for (const Case& c : fatal) {
    engine().Script(ScriptedAnswer{.path = "/api/events", .answer = Refusal(c.status, c.code)});
    follow();
    // "Down" comes although no "up" did: the handler is told of the end of each attempt, and
    // before Events returns its error.
    EXPECT_EQ(next(), "down");
    base::Error err = result();
    const Error* engineError = base::As<Error>(err);
    ASSERT_NE(engineError, nullptr) << err.Message();
    EXPECT_EQ(engineError->Status, c.status);
    EXPECT_EQ(engineError->Code, c.code);
  }
}

// The four refusals are queued up front and used up one per connection, so the fifth attempt is
// accepted. The 403 shows that this status alone does not end the stream; its code decides.
TEST_F(EventsTest, OtherRefusalsReconnect) {
  struct Case {
    int status;
    const char* code;
  } passing[] = {{401, "bad-signature"}, {403, "access-denied"}, {500, "internal"}, {503, "busy"}};
  for (const Case& c : passing) {
    engine().Script(ScriptedAnswer{.path = "/api/events", .answer = Refusal(c.status, c.code)});
  }
  follow();
  for (size_t i = 0; i < std::size(passing); ++i) {
    EXPECT_EQ(next(), "down") << passing[i].status;
    pause();
  }
  EXPECT_EQ(next(), "up");
}

// Two different ends follow each other. The drop is a transport failure and leads to a pause; the
// reconnection then meets a 403 "revoked", after which Events returns at once, so no second pause
// is awaited.
TEST_F(EventsTest, RevokedDeviceEndsTheStream) {
  follow();
  EXPECT_EQ(next(), "up");
  engine().RemoveDevice(paired_.client->Signer->DeviceID);
  engine().Events().DropStreams();
  EXPECT_EQ(nextSkipping("hello"), "down");
  EXPECT_EQ(pause(), 1s);
  EXPECT_EQ(next(), "down");
  base::Error err = result();
  ASSERT_NE(base::As<Error>(err), nullptr);
  EXPECT_EQ(err.Message(), "zibapi: server returned 403 revoked");
}

// Event 1 sets a position and the reset clears it, so the second connection sends no
// "Last-Event-ID", just like the first.
TEST_F(EventsTest, ResetForgetsThePosition) {
  follow();
  EXPECT_EQ(next(), "up");
  appendEvent("one");
  EXPECT_EQ(nextSkipping("hello"), "event 1 one");
  engine().Events().SendReset();
  // Reading the reset before dropping the streams makes sure that the client has already cleared
  // its position. Otherwise the break could overtake the reset.
  EXPECT_EQ(next(), "reset");
  engine().Events().DropStreams();
  EXPECT_EQ(next(), "down");
  pause();
  EXPECT_EQ(next(), "up");
  EXPECT_EQ(positionsSent(), (std::vector<std::string>{"-", "-"}));
}

// Unlike a reset on a live stream, this one answers the reconnection itself. The client still
// sends position 1, because it learns only from the reply that the position is of no use.
TEST_F(EventsTest, UnknownPositionMakesTheEngineReset) {
  follow();
  EXPECT_EQ(next(), "up");
  appendEvent("one");
  EXPECT_EQ(nextSkipping("hello"), "event 1 one");
  // An engine that lost its chat meanwhile (a new world) cannot resume there.
  ASSERT_TRUE(engine().Data().Load(R"({"events": []})"));
  engine().Events().DropStreams();
  EXPECT_EQ(next(), "down");
  pause();
  EXPECT_EQ(next(), "up");
  EXPECT_EQ(next(), "reset");
  EXPECT_EQ(positionsSent(), (std::vector<std::string>{"-", "1"}));
}

// Frames and events share one stream, so reading them strictly in order also shows that none of
// the three changes pushes an extra frame before the expected one.
TEST_F(EventsTest, ChangesOfTheEngineArePushedAsFrames) {
  follow();
  EXPECT_EQ(next(), "up");
  EXPECT_EQ(next(), "frame hello {\"watermark\":0}");

  engine().Events().Push("notice", R"({"title":"T","body":"B"})");
  EXPECT_EQ(next(), R"(frame notice {"title":"T","body":"B"})");

  // A message sent through the engine's own route comes back as its "in"
  // event.
  const std::string body =
      R"({"clientId":"0b8e2f3a-6c1d-4e5f-8a9b-0c1d2e3f4a5b","text":"hi there"})";
  // The request goes out on the test's thread while Events holds its stream open on another, both
  // through the same client.
  base::Result<detail::Reply> sent = detail::perform(*paired_.client, base::Background(), "POST",
                                                     "/api/messages", &body, {.busyRetry = true});
  ASSERT_TRUE(sent) << sent.error().Message();
  EXPECT_EQ(next(), "event 1 hi there");

  ASSERT_TRUE(engine().Data().Load(R"({"tasks": [{"id": 3, "title": "Fix"}]})"));
  engine().Data().Touch("tasks");
  // Only the start is compared, because the engine fills in further fields of the task that this
  // test does not depend on.
  const std::string frame = next();
  EXPECT_TRUE(frame.starts_with("frame tasks {\"tasks\":[{")) << frame;
}

// The same call has two effects depending on the state of the task: the first message turns it
// from idle to running and pushes "tasks", and the second finds it running and pushes "queue".
TEST_F(EventsTest, MessageToATaskPushesItsTaskList) {
  ASSERT_TRUE(engine().Data().Load(R"({"tasks": [{"id": 3, "title": "Fix", "status": "idle"}]})"));
  follow();
  EXPECT_EQ(next(), "up");
  EXPECT_EQ(next(), "frame hello {\"watermark\":0}");
  const std::string clientID = "0b8e2f3a-6c1d-4e5f-8a9b-0c1d2e3f4a5b";

  // An idle task starts working on the message: its list changes.
  base::Result<TaskMutation> sent =
      paired_.client->SendTaskMessage(base::Background(), 3, clientID, "go on", "", "", {});
  ASSERT_TRUE(sent) << sent.error().Message();
  std::string frame = next();
  EXPECT_TRUE(frame.starts_with("frame tasks ")) << frame;
  EXPECT_NE(frame.find(R"("status":"running")"), std::string::npos) << frame;

  // A working task queues the next one: the queue changes.
  sent = paired_.client->SendTaskMessage(base::Background(), 3, clientID, "and then", "", "", {});
  ASSERT_TRUE(sent) << sent.error().Message();
  frame = next();
  EXPECT_TRUE(frame.starts_with("frame queue ")) << frame;
  EXPECT_NE(frame.find(R"("text":"and then")"), std::string::npos) << frame;
}

// No fake time passes here, so the cancellation itself must break the blocking read. The result
// has to be the cancellation and not the transport failure that the broken read might suggest.
TEST_F(EventsTest, CancellingEndsAnOpenStream) {
  follow();
  EXPECT_EQ(next(), "up");
  cancel_();
  base::Error err = result();
  EXPECT_TRUE(base::Is(err, base::ErrCanceled())) << err.Message();
  // The note is already queued by now, since Events reports the end of the connection before it
  // returns.
  EXPECT_EQ(nextSkipping("hello"), "down");
}

// A stream written byte for byte, to reach the frames the stand-in never
// sends.
class RawStreamTest : public ::testing::Test {
 protected:
  RawStreamTest() {
    std::shared_ptr<Signer> signer = NewSigner(*GenerateKey());
    signer->DeviceID = "dev-1";
    client_ = std::move(*NewClient(server_.Origin(), signer));
    // The log is called on the Events task and read on the test's thread, hence the lock. A
    // failure's text is added only when there is one, which tells a refusal from a missing reply.
    client_->Log = [this](std::string_view method, std::string_view path, int status,
                          base::Duration, const base::Error& failure) {
      std::lock_guard lock(mu_);
      logged_.push_back(std::string(method) + " " + std::string(path) + " " +
                        std::to_string(status) + (failure ? " " + failure.Message() : ""));
    };
  }

  std::vector<std::string> logged() {
    std::lock_guard lock(mu_);
    return logged_;
  }

  testing::ScriptedServer server_;
  std::unique_ptr<Client> client_;
  base::FakeClock fake_;
  std::mutex mu_;
  std::vector<std::string> logged_;  // guarded by mu_
};

// One reply walks through the branches of handleFrame. The position goes 7, 8, 9 and then stays,
// because the later frames have no id or an unreadable one, so the second connection must send 9.
TEST_F(RawStreamTest, FramesReachTheirHandlersAndIdsSetThePosition) {
  const std::string stream =
      ": greeting\n"
      "id: 7\nevent: event\ndata: {\"id\":7,\"kind\":\"out\",\"text\":\"seven\"}\n\n"
      "id: 8\nevent: tasks\ndata: {\"tasks\":[]}\n\n"  // with an id: no handler
      "event: tasks\ndata: {\"tasks\":[1]}\n\n"
      "id: 9\nevent: event\ndata: not json\n\n"  // dropped, but the position moves
      "event: event\ndata: {\"id\":5}\n\n"       // no id: an ordinary frame
      "id: x1\ndata: m\n\n"                      // not a number: the position stays
      "data: plain\n\n";
  // The first connection gets the stream and the later ones a 500, which is not fatal and brings
  // no frames, so what the handlers saw comes from the first reply alone.
  std::atomic<int> served = 0;
  server_.Answer([&](const httplib::Request&, httplib::Response& res) {
    if (served++ == 0) {
      res.set_content(stream, "text/event-stream");
      return;
    }
    res.status = 500;
    res.set_content("oops", "text/plain");
  });

  std::vector<std::string> seen;  // written on the Events task only
  EventHandlers handlers;
  handlers.Connection = [&](bool up) { seen.push_back(up ? "up" : "down"); };
  handlers.Event = [&](const StreamEvent& event) {
    seen.push_back("event " + std::to_string(event.ID) + " " + event.Event.Text.str());
  };
  handlers.Frame = [&](const StreamFrame& frame) {
    seen.push_back("frame " + frame.Name + " " + frame.Data);
  };
  auto [ctx, cancel] = base::WithTimeout(base::Background(), 24h, &fake_);
  auto run =
      std::async(std::launch::async, [&, ctx = ctx] { return client_->Events(ctx, handlers); });
  fake_.BlockUntilPending(2);
  EXPECT_EQ(fake_.AdvanceToNext(), 1s);  // a clean end is followed by the pause
  fake_.BlockUntilPending(2);
  EXPECT_EQ(fake_.AdvanceToNext(), 2s);  // and the 500 by the next one
  // Two pending timers mean that the third attempt has ended and its pause has begun. Cancelling
  // earlier could cut that attempt short and change the counts below.
  fake_.BlockUntilPending(2);
  cancel();
  EXPECT_TRUE(base::Is(run.get(), base::ErrCanceled()));

  // The list is read after run.get(), when the Events task has finished, so it needs no lock. The
  // frame with the id "x1" is missing from it: having an id, it is not an ordinary frame, and its
  // name is not "event".
  EXPECT_EQ(seen, (std::vector<std::string>{"up", "event 7 seven", "frame tasks {\"tasks\":[1]}",
                                            "frame event {\"id\":5}", "frame message plain", "down",
                                            "down", "down"}));
  std::vector<testing::Received> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].headers.count("Last-Event-ID"), 0u);
  EXPECT_EQ(requests[1].headers.find("Last-Event-ID")->second, "9");
  // The accepted stream is not logged; the refusal is, without a failure.
  EXPECT_EQ(logged(), (std::vector<std::string>{"GET /api/events 500", "GET /api/events 500"}));
}

// The first payload is not JSON at all; the second is valid JSON with a string where the id should
// be a number. Both must be reported, and the third event must still arrive on the same
// connection.
TEST_F(RawStreamTest, EventsThatDoNotDecodeAreReportedWithTheirError) {
  server_.Answer([&](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        "id: 1\nevent: event\ndata: not json\n\n"
        "id: 2\nevent: event\ndata: {\"id\":\"two\"}\n\n"
        "id: 3\nevent: event\ndata: {\"id\":3,\"text\":\"three\"}\n\n",
        "text/event-stream");
  });
  std::vector<std::string> seen;  // written on the Events task only
  EventHandlers handlers;
  handlers.Event = [&](const StreamEvent& event) {
    seen.push_back("event " + event.Event.Text.str());
  };
  handlers.Undecodable = [&](const std::string& name, const base::Error& err) {
    seen.push_back("undecodable " + name + (err ? " with error" : " without error"));
  };
  auto [ctx, cancel] = base::WithTimeout(base::Background(), 24h, &fake_);
  auto run =
      std::async(std::launch::async, [&, ctx = ctx] { return client_->Events(ctx, handlers); });
  // The clock is never advanced, so the client stays in its first pause and the handlers see the
  // stream just once. The handlers left empty are skipped.
  fake_.BlockUntilPending(2);
  cancel();
  EXPECT_TRUE(base::Is(run.get(), base::ErrCanceled()));
  EXPECT_EQ(seen, (std::vector<std::string>{"undecodable event with error",
                                            "undecodable event with error", "event three"}));
}

// The line without an end is one byte of "x" over the parser's limit, even before its "data: " is
// counted. The complete frame before it must still be delivered, because the items of a piece are
// handled before the parser's failure is checked.
TEST_F(RawStreamTest, AnEndlessLineDropsTheConnectionAndReconnects) {
  std::atomic<int> served = 0;
  server_.Answer([&](const httplib::Request&, httplib::Response& res) {
    if (served++ == 0) {
      res.set_content("data: first\n\ndata: " + std::string(kMaxPendingBytes + 1, 'x'),
                      "text/event-stream");
      return;
    }
    res.status = 500;
    res.set_content("oops", "text/plain");
  });
  std::vector<std::string> seen;  // written on the Events task only
  EventHandlers handlers;
  handlers.Connection = [&](bool up) { seen.push_back(up ? "up" : "down"); };
  handlers.Frame = [&](const StreamFrame& frame) { seen.push_back("frame " + frame.Data); };
  auto [ctx, cancel] = base::WithTimeout(base::Background(), 24h, &fake_);
  auto run =
      std::async(std::launch::async, [&, ctx = ctx] { return client_->Events(ctx, handlers); });
  fake_.BlockUntilPending(2);
  EXPECT_EQ(fake_.AdvanceToNext(), 1s);  // the usual pause, then the next attempt
  fake_.BlockUntilPending(2);
  cancel();
  EXPECT_TRUE(base::Is(run.get(), base::ErrCanceled()));
  // The second "down" has no "up" before it, since the second connection was refused with a 500.
  EXPECT_EQ(seen, (std::vector<std::string>{"up", "frame first", "down", "down"}));
  std::vector<testing::Received> requests = server_.Requests();
  EXPECT_EQ(requests.size(), 2u);
}

// Uses a client of its own for a loopback port where no server is expected to listen, so the
// failure arises before any status exists and is logged as 0.
TEST_F(RawStreamTest, NoReplyIsLoggedAsATransportFailureAndRetried) {
  std::shared_ptr<Signer> signer = NewSigner(*GenerateKey());
  std::unique_ptr<Client> nowhere = std::move(*NewClient("http://127.0.0.1:1", signer));
  std::vector<std::string> logged;
  nowhere->Log = [&](std::string_view, std::string_view, int status, base::Duration,
                     const base::Error& failure) {
    logged.push_back(std::to_string(status) +
                     (base::As<TransportError>(failure) ? " transport" : ""));
  };
  std::atomic<int> downs = 0;
  EventHandlers handlers;
  // Only the ends of attempts are counted. There are two: the first attempt and the one made after
  // the 1-second pause.
  handlers.Connection = [&](bool up) { downs += up ? 0 : 1; };
  auto [ctx, cancel] = base::WithTimeout(base::Background(), 24h, &fake_);
  auto run =
      std::async(std::launch::async, [&, ctx = ctx] { return nowhere->Events(ctx, handlers); });
  fake_.BlockUntilPending(2);
  EXPECT_EQ(fake_.AdvanceToNext(), 1s);
  // This waits for the second attempt to fail and its pause to start, so that both log lines are
  // there before the cancellation.
  fake_.BlockUntilPending(2);
  cancel();
  EXPECT_TRUE(base::Is(run.get(), base::ErrCanceled()));
  EXPECT_EQ(downs, 2);
  EXPECT_EQ(logged, (std::vector<std::string>{"0 transport", "0 transport"}));
}

}  // namespace
}  // namespace kuvo::zibapi
