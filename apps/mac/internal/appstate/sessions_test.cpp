// Agent sessions and the watched terminal against the stand-in engine and the
// stand-in Orca, on a fake clock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/sessions_test_support.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "base/testing/patience.h"
#include "standin/zib/call_gate.h"
#include "standin/zib/engine.h"
#include "standin/zib/events.h"

namespace kuvo::appstate {
namespace {

using namespace std::chrono_literals;
using orcacli::Typed;

constexpr char kA[] = "00000000000000a1";
constexpr char kB[] = "00000000000000b2";
constexpr char kC[] = "00000000000000c3";

// The fake clock's start, in Unix milliseconds.
constexpr int64_t kStart = 1767225600000;

std::string session(std::string_view id, std::string_view state, int64_t since,
                    std::string_view terminal = "", std::string_view tool = "") {
  std::string out = R"({"id":")" + std::string(id) + R"(","host":"studio","agent":"claude",)" +
                    R"("repo":"kuvo","state":")" + std::string(state) + R"(","since":)" +
                    std::to_string(since);
  if (!terminal.empty()) out += R"(,"terminal":")" + std::string(terminal) + "\"";
  if (!tool.empty()) out += R"(,"tool":")" + std::string(tool) + "\"";
  return out + "}";
}

std::string sessions(std::initializer_list<std::string> list) {
  std::string out = R"({"sessions":[)";
  bool first = true;
  for (const std::string& s : list) {
    out += (first ? "" : ",") + s;
    first = false;
  }
  return out + "]}";
}

std::vector<std::string> ids(const Snapshot& s) {
  std::vector<std::string> out;
  for (const zibapi::OwnerSession& session : *s.OwnerSessions) out.push_back(session.ID);
  return out;
}

using SessionsState = SessionsFixture;

TEST_F(SessionsState, NotifiesEachNewlyFinishedSessionOnceAndRedrawsOnlyOnChange) {
  State& state = Make("{}");
  const base::Context ctx;
  Load(sessions({session(kA, "working", kStart - 5000), session(kB, "done", kStart - 9000)}));
  state.RefreshSessions(ctx);
  EXPECT_EQ(Changes(), 1);
  EXPECT_TRUE(Notified().empty());  // the first list announces nothing
  state.RefreshSessions(ctx);
  EXPECT_EQ(Changes(), 1);
  // Each list comes with its records' numbers, a session the engine sent
  // again unchanged keeping its number (task_revisions.h).
  auto numbers = [](const Snapshot& s) {
    EXPECT_NE(s.SessionRevisions, nullptr);
    if (s.SessionRevisions == nullptr) return std::vector<uint64_t>{};
    EXPECT_EQ(s.SessionRevisions->of, s.OwnerSessions);
    return s.SessionRevisions->numbers;
  };
  const std::vector<uint64_t> first = numbers(state.Snapshot());
  ASSERT_EQ(first.size(), 2u);

  clock_.Advance(10s);
  // kA finishes; kC is new and finished before the previous list: only kA.
  Load(sessions({session(kA, "done", kStart + 8000), session(kB, "done", kStart - 9000),
                 session(kC, "done", kStart - 1000)}));
  state.RefreshSessions(ctx);
  EXPECT_EQ(Notified(), std::vector<std::string>{kA});
  EXPECT_EQ(Changes(), 2);
  const std::vector<uint64_t> second = numbers(state.Snapshot());
  ASSERT_EQ(second.size(), 3u);
  EXPECT_NE(second[0], first[0]) << "kA finished";
  EXPECT_EQ(second[1], first[1]) << "kB as it was";
  state.RefreshSessions(ctx);
  EXPECT_EQ(Notified(), std::vector<std::string>{kA});
  EXPECT_EQ(numbers(state.Snapshot()), second) << "the same list again";
  state.MarkSessionSeen(ctx, (*state.Snapshot().OwnerSessions)[0]);
  EXPECT_TRUE((*state.Snapshot().OwnerSessions)[0].Seen);
  const std::vector<uint64_t> seen = numbers(state.Snapshot());
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0], second[0]) << "kA seen";
  EXPECT_EQ(seen[2], second[2]) << "kC as it was";
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/sessions/" + std::string(kA) + "/seen"), 1);
  // Selected again, the session is marked at the engine again, but the
  // list it already shows as seen stays and nothing redraws.
  const SharedList<zibapi::OwnerSession> kept = state.Snapshot().OwnerSessions;
  const int drawn = Changes();
  state.MarkSessionSeen(ctx, (*kept)[0]);
  EXPECT_EQ(CallsTo(engine(), "POST", "/api/sessions/" + std::string(kA) + "/seen"), 2);
  EXPECT_EQ(state.Snapshot().OwnerSessions.get(), kept.get());
  EXPECT_EQ(Changes(), drawn);

  // A new session finished after the previous list is announced.
  const std::string later = "00000000000000d4";
  Load(sessions({session(kA, "done", kStart + 8000), session(later, "done", kStart + 10000)}));
  state.RefreshSessions(ctx);
  EXPECT_EQ(Notified(), (std::vector<std::string>{kA, later}));

  // The same failure twice redraws once and keeps the list.
  const int before = Changes();
  Refuse(engine(), "GET", "/api/sessions", 500, "boom", 2);
  state.RefreshSessions(ctx);
  state.RefreshSessions(ctx);
  EXPECT_EQ(Changes(), before + 1);
  Snapshot s = state.Snapshot();
  EXPECT_FALSE(s.SessionsError.empty());
  EXPECT_EQ(ids(s), (std::vector<std::string>{kA, later}));
  state.RefreshSessions(ctx);
  EXPECT_EQ(state.Snapshot().SessionsError, "");
}

TEST_F(SessionsState, AClosedTerminalStaysHiddenUntilItsSessionMovesOn) {
  State& state = Make(R"({"term_a":{"screen":"plain"},"term_b":{"screen":"plain"}})");
  const base::Context ctx;
  Load(sessions({session(kA, "done", 100, "term_a"), session(kB, "working", 200, "term_b")}));
  state.RefreshSessions(ctx);
  EXPECT_FALSE(state.CloseTerminal(ctx, kA, "term_b").has_value());  // not its terminal
  ASSERT_TRUE(state.CloseTerminal(ctx, kA, "term_a").has_value());
  EXPECT_EQ(orca_->Member("term_a", "closed"), "true");
  EXPECT_EQ(ids(state.Snapshot()), std::vector<std::string>{kB});

  state.RefreshSessions(ctx);
  EXPECT_EQ(ids(state.Snapshot()), std::vector<std::string>{kB});
  Load(sessions({session(kA, "working", 300, "term_a"), session(kB, "working", 200, "term_b")}));
  state.RefreshSessions(ctx);
  EXPECT_EQ(ids(state.Snapshot()), (std::vector<std::string>{kA, kB}));

  // Closed again, then gone from the list: forgotten, so it shows when it
  // comes back with the same Since.
  ASSERT_TRUE(state.CloseTerminal(ctx, kA, "term_a").has_value());
  Load(sessions({session(kB, "working", 200, "term_b")}));
  state.RefreshSessions(ctx);
  Load(sessions({session(kA, "working", 300, "term_a"), session(kB, "working", 200, "term_b")}));
  state.RefreshSessions(ctx);
  EXPECT_EQ(ids(state.Snapshot()), (std::vector<std::string>{kA, kB}));
}

TEST_F(SessionsState, ThePollReadsOnlyWhileOnlineAndOnlyWhatIsNotPushed) {
  State& state = Make("{}");
  Load(sessions({session(kA, "working", 100)}));
  Load(R"({"seatStatus":{"dispatch":{"off":false}}})");
  auto [ctx, cancel] = base::WithCancel(base::Background());
  StateTestAccess::StartSessionsPoll(state, ctx);
  clock_.BlockUntilPending(1);
  clock_.Advance(15s);
  clock_.BlockUntilPending(1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/sessions"), 0);  // not online
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/seats/status"), 0);

  state.setConnection(Connection::Online, "");
  clock_.Advance(15s);
  clock_.BlockUntilPending(1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/sessions"), 1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/seats/status"), 1);

  state.HandleFrame(ctx, "sessions", sessions({session(kA, "waiting", 200)}));
  clock_.Advance(15s);
  clock_.BlockUntilPending(1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/sessions"), 1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/seats/status"), 2);
  EXPECT_EQ((*state.Snapshot().OwnerSessions)[0].State, "waiting");

  state.HandleFrame(ctx, "seat-status", R"({"dispatch":{"off":true}})");
  clock_.Advance(15s);
  clock_.BlockUntilPending(1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/sessions"), 1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/seats/status"), 2);

  // The stream opens again: both are read until frames come.
  StateTestAccess::StreamOpened(state);
  clock_.Advance(15s);
  clock_.BlockUntilPending(1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/sessions"), 2);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/seats/status"), 3);
  cancel();
  StateTestAccess::WaitIdle(state);
}

TEST_F(SessionsState, ThePollFollowsTheStream) {
  Load(sessions({session(kA, "working", 100)}));
  Load(R"({"seatStatus":{"dispatch":{"off":false}},"team":{"preference":"balanced"}})");
  State& state = Make("{}", Link::kNone);
  state.Start(base::Background());
  // The poll starts with the stream; the initial load reads seat status and
  // team.
  ASSERT_TRUE(WaitFor([&] {
    const Snapshot s = state.Snapshot();
    return s.SessionsLoaded && s.SeatStatus != nullptr && s.Team.Policy != nullptr;
  }));
  ASSERT_TRUE(engine().Events().WaitForOpenStreams(1, base::testing::Patience()));
  // A new settings revision reads the team again.
  Load(R"({"team":{"preference":"quality"},"settingsRev":7})");
  engine().Data().Touch("settings");
  ASSERT_TRUE(WaitFor([&] { return state.Snapshot().Team.Policy->Preference == "quality"; }));
  // A pushed list replaces the poll.
  Load(sessions({session(kA, "waiting", 200)}));
  engine().Data().Touch("sessions");
  ASSERT_TRUE(WaitFor([&] { return (*state.Snapshot().OwnerSessions)[0].State == "waiting"; }));
  // The round the poll was in when the list came may still read it once;
  // from the next round on it reads no more.
  clock_.BlockUntilPending(1);
  const int reads = CallsTo(engine(), "GET", "/api/sessions");
  clock_.Advance(15s);
  clock_.BlockUntilPending(1);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/sessions"), reads);
  state.ShowTerminal(kA, "");
  ASSERT_TRUE(WaitFor([&] { return state.Snapshot().Terminal.MessagesLoaded; }));
  ASSERT_TRUE(state.Unpair().has_value());
  StateTestAccess::WaitIdle(state);  // the watched terminal's reader ended too
  const Snapshot s = state.Snapshot();
  EXPECT_TRUE(s.OwnerSessions->empty());
  EXPECT_TRUE(s.Unreachable->empty());
  EXPECT_FALSE(s.SessionsLoaded);
  EXPECT_EQ(s.Terminal.ID, "");
  EXPECT_FALSE(s.Terminal.MessagesLoaded);
  EXPECT_EQ(s.SeatStatus, nullptr);
  EXPECT_EQ(s.Team.Policy, nullptr);
  EXPECT_EQ(s.Team.AIs, nullptr);
}

// A list read while the engine pushes a newer one must not replace it when
// it returns, or the pushed list would be lost until the next push: the
// sessions and the seat status alike. A read sent after the push is taken.
TEST_F(SessionsState, AReadReturningAfterAPushedListLeavesThePushedOne) {
  State& state = Make("{}");
  const base::Context ctx;
  Load(sessions({session(kA, "working", 100)}));
  Load(R"({"seatStatus":{"dispatch":{"off":false}}})");
  auto sessionState = [&] { return (*state.Snapshot().OwnerSessions)[0].State; };
  auto dispatchOff = [&] { return state.Snapshot().SeatStatus->Dispatch.Off; };
  struct Case {
    const char* path;
    std::function<void()> read;
    const char* frame;
    std::string pushed;
    std::function<bool()> showsPushed;
  };
  const Case cases[] = {
      {"/api/sessions", [&] { state.RefreshSessions(ctx); }, "sessions",
       sessions({session(kA, "waiting", 200)}), [&] { return sessionState() == "waiting"; }},
      {"/api/seats/status", [&] { state.RefreshSeatStatus(ctx); }, "seat-status",
       R"({"dispatch":{"off":true}})", [&] { return dispatchOff(); }},
  };
  for (const Case& c : cases) {
    c.read();  // the engine's list, as the poll first reads it
    ASSERT_FALSE(c.showsPushed()) << c.path;
    standin::zib::CallGate gate;
    engine().Script({.method = "GET", .path = c.path, .hold = gate.Hold()});
    std::thread read(c.read);
    gate.WaitArrived(1);
    state.HandleFrame(ctx, c.frame, c.pushed);
    EXPECT_TRUE(c.showsPushed()) << c.path;
    gate.Open();
    read.join();
    EXPECT_TRUE(c.showsPushed()) << c.path << ": the late read's list replaced the pushed one";
    c.read();
    EXPECT_FALSE(c.showsPushed()) << c.path << ": a read after the push is the engine's list";
  }
}

TEST_F(SessionsState, MessagesReaderUsesTagsUntilTheStreamReopensAndStopsOnRefusals) {
  State& state = Make("{}");
  Load(sessions({session(kA, "working", 100)}));
  Load(R"({"sessionMessages":{")" + std::string(kA) +
       R"(":[{"seq":1,"at":5,"role":"agent","text":"Hello"}]}})");
  state.RefreshSessions(base::Context());
  state.ShowTerminal(kA, "");
  ASSERT_TRUE(WaitFor([&] { return state.Snapshot().Terminal.MessagesLoaded; }));
  clock_.BlockUntilPending(1);  // only the messages reader: no screen without a handle
  EXPECT_EQ(screenReads_, 0);
  EXPECT_EQ(state.Snapshot().Terminal.Messages->at(0).Text, "Hello");
  const int changes = Changes();
  // Same id and handle: nothing starts again.
  state.ShowTerminal(kA, "");
  clock_.Advance(1s);
  clock_.BlockUntilPending(1);
  EXPECT_EQ(MessagesReads(kA), 2);
  std::vector<standin::zib::Call> calls = engine().Received();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls.back().header("If-None-Match"), "\"m1\"");
  EXPECT_EQ(Changes(), changes);  // 304: nothing changed

  StateTestAccess::StreamOpened(state);
  clock_.Advance(1s);
  clock_.BlockUntilPending(1);
  EXPECT_EQ(engine().Received().back().header("If-None-Match"), "");

  const std::string path = "/api/sessions/" + std::string(kA) + "/messages";
  Refuse(engine(), "GET", path, 403, "local-only");
  clock_.Advance(1s);
  ASSERT_TRUE(
      WaitFor([&] { return state.Snapshot().Terminal.MessagesUnavailable == "local-only"; }));
  StateTestAccess::WaitIdle(state);  // the reader ended
  EXPECT_EQ(clock_.Pending(), 0);

  state.ShowTerminal("", "");
  Refuse(engine(), "GET", path, 404, "not-found");
  state.ShowTerminal(kA, "");
  ASSERT_TRUE(WaitFor(
      [&] { return state.Snapshot().Terminal.MessagesUnavailable == CatalogText("actionGone"); }));
  StateTestAccess::WaitIdle(state);
  EXPECT_EQ(clock_.Pending(), 0);
}

TEST_F(SessionsState, ActionsKeepAwayFromAChoicePromptUntilDecided) {
  State& state = Make(R"({"term_p":{"screen":"permission"},"term_q":{"screen":"permission"}})");
  const base::Context ctx;
  Load(sessions({session(kA, "waiting", 100, "term_p", "Bash"),
                 session(kB, "waiting", 100, "term_q", "Bash")}));
  state.RefreshSessions(ctx);
  state.ShowTerminal(kA, "term_p");
  ASSERT_TRUE(WaitFor([&] { return !state.Snapshot().Terminal.Lines.empty(); }));

  EXPECT_FALSE(state.TerminalAction(ctx, kA, "term_p", "1", false, false));
  EXPECT_TRUE(orca_->TypedInto("term_p").empty());
  EXPECT_FALSE(state.TerminalAction(ctx, kB, "term_q", "hi", false, true));  // not watched
  EXPECT_TRUE(state.TerminalAction(ctx, kA, "term_p", "", false, true));
  EXPECT_EQ(orca_->Member("term_p", "switches"), "1");

  const zibapi::OwnerSession seen = (*state.Snapshot().OwnerSessions)[0];
  // The options changed since the user saw them: nothing is pressed.
  EXPECT_EQ(state.Decide(ctx, Decision::AlwaysAllow, "2", "Yes, and always allow make", "", seen),
            DecisionResult::Stale);
  EXPECT_TRUE(orca_->TypedInto("term_p").empty());
  EXPECT_EQ(state.Snapshot().Terminal.Error, "");
  // A session that moved on is stale as well.
  zibapi::OwnerSession older = seen;
  older.Since = 50;
  EXPECT_EQ(state.Decide(ctx, Decision::Approve, "1", "Yes", "", older), DecisionResult::Stale);

  EXPECT_EQ(state.Decide(ctx, Decision::RejectWithMessage, "", "", "use ninja instead", seen),
            DecisionResult::Done);
  EXPECT_EQ(orca_->TypedInto("term_p"),
            (std::vector<Typed>{{"\x1b", false}, {"use ninja instead", true}}));
  EXPECT_FALSE(state.Snapshot().Terminal.Busy);

  state.ShowTerminal(kB, "term_q");
  const zibapi::OwnerSession other = (*state.Snapshot().OwnerSessions)[1];
  EXPECT_EQ(state.Decide(ctx, Decision::Approve, "1", "Yes", "", other), DecisionResult::Done);
  EXPECT_EQ(orca_->TypedInto("term_q"), (std::vector<Typed>{{"1", false}}));
}

// An agent that ignores Escape keeps its prompt: the rejection's message is
// never typed into it, and failures of Orca are said on the terminal's view.
TEST_F(SessionsState, AMessageWaitsForThePromptToGoAndOrcaFailuresAreShown) {
  State& state = Make(R"({"term_p":{"screen":"permission","escape":"ignored"},
                         "term_c":{"screen":"plain","cli":"fail"},
                         "term_gone":{"screen":"plain","closed":true}})");
  const base::Context ctx;
  Load(sessions({session(kA, "waiting", 100, "term_p", "Bash"),
                 session(kB, "working", 100, "term_c"), session(kC, "working", 100, "term_gone")}));
  Load(R"({"sessionMessages":{")" + std::string(kA) + R"(":[]}})");
  state.RefreshSessions(ctx);
  state.ShowTerminal(kA, "term_p");
  ASSERT_TRUE(WaitFor([&] {
    const Snapshot s = state.Snapshot();
    return !s.Terminal.Lines.empty() && s.Terminal.MessagesLoaded;
  }));
  clock_.BlockUntilPending(2);  // both readers wait

  const zibapi::OwnerSession seen = (*state.Snapshot().OwnerSessions)[0];
  std::atomic<bool> finished{false};
  DecisionResult result = DecisionResult::Done;
  // Cancelled only should a look never come, so that the test fails rather
  // than waits forever on a clock no one moves.
  auto [deciderCtx, cancelDecider] = base::WithCancel(ctx);
  std::thread deciding([&] {
    result =
        state.Decide(deciderCtx, Decision::RejectWithMessage, "", "", "use ninja instead", seen);
    finished = true;
  });
  // Each look after the first waits PromptPoll beside the two readers' waits.
  int waits = 0;
  while (!finished) {
    if (!Until([&] { return finished || clock_.Pending() >= 3; })) {
      ADD_FAILURE() << "Decide neither ended nor waited on the clock after " << waits << " waits";
      cancelDecider();
      break;
    }
    if (finished) break;
    clock_.Advance(500ms);
    ++waits;
  }
  deciding.join();
  EXPECT_EQ(result, DecisionResult::Failed);
  EXPECT_EQ(waits, 10);
  EXPECT_EQ(orca_->TypedInto("term_p"), (std::vector<Typed>{{"\x1b", false}}));
  Snapshot s = state.Snapshot();
  EXPECT_EQ(s.Terminal.Error, CatalogText("sessionsOrcaUnreachable"));
  EXPECT_FALSE(s.Terminal.Busy);

  struct Case {
    const char* id;
    const char* handle;
    bool close;  // else type a reply
    const char* error;
  };
  const Case cases[] = {
      {kB, "term_c", true, "sessionsOrcaCloseFailed"},
      {kC, "term_gone", false, "sessionsOrcaUnreachable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handle);
    state.ShowTerminal(c.id, c.handle);
    if (c.close) {
      EXPECT_FALSE(state.CloseTerminal(ctx, c.id, c.handle).has_value());
    } else {
      EXPECT_FALSE(state.TerminalAction(ctx, c.id, c.handle, "hi", false, false));
    }
    s = state.Snapshot();
    EXPECT_EQ(s.Terminal.Error, CatalogText(c.error));
    EXPECT_FALSE(s.Terminal.Busy);
    EXPECT_EQ(ids(s).size(), 3u);  // nothing left the list
  }
  state.ShowTerminal("", "");
}

TEST_F(SessionsState, AFinishedSessionLeftAloneIsReadSlowerAndComingToTheFrontWakesIt) {
  State& state = Make(R"({"term_d":{"screen":"plain"}})");
  Load(sessions({session(kA, "done", 100, "term_d")}));
  Load(R"({"sessionMessages":{")" + std::string(kA) + R"(":[]}})");
  state.RefreshSessions(base::Context());
  state.ShowTerminal(kA, "term_d");
  clock_.BlockUntilPending(2);
  ASSERT_TRUE(WaitFor([&] { return state.Snapshot().Terminal.MessagesLoaded; }));
  const int screens = screenReads_;
  const int messages = MessagesReads(kA);
  EXPECT_EQ(screens, 1);
  EXPECT_EQ(messages, 1);

  clock_.Advance(5s);  // messages every 5 s, the screen every 10 s
  clock_.BlockUntilPending(2);
  EXPECT_EQ(screenReads_, 1);
  EXPECT_EQ(MessagesReads(kA), 2);
  clock_.Advance(5s);
  clock_.BlockUntilPending(2);
  EXPECT_EQ(screenReads_, 2);
  EXPECT_EQ(MessagesReads(kA), 3);

  // In the background nothing wakes them; back in front both look at once.
  state.SetFront(false);
  state.SetFront(false);
  state.SetFront(true);
  ASSERT_TRUE(Until([&] { return screenReads_ == 3 && MessagesReads(kA) == 4; }));
  clock_.BlockUntilPending(2);
  state.ShowTerminal("", "");
  StateTestAccess::WaitIdle(state);
}

TEST_F(SessionsState, TheStandinEngineFollowsTheTerminalsPrompt) {
  State& state = Make(R"({"term_p":{"screen":"permission","tool":"Bash"}})");
  const base::Context ctx;
  Load(R"({"orcaWorld":")" + orca_->world() + R"("})");
  Load(sessions({session(kA, "working", 100, "term_p")}));
  state.RefreshSessions(ctx);
  const zibapi::OwnerSession seen = (*state.Snapshot().OwnerSessions)[0];
  EXPECT_EQ(seen.State, "waiting");
  EXPECT_EQ(seen.Tool, "Bash");
  EXPECT_GT(seen.Since, 100);

  state.ShowTerminal(kA, "term_p");
  ASSERT_TRUE(WaitFor([&] { return !state.Snapshot().Terminal.Lines.empty(); }));
  EXPECT_EQ(state.Decide(ctx, Decision::Approve, "1", "Yes", "", seen), DecisionResult::Done);
  EXPECT_EQ(orca_->TypedInto("term_p"), (std::vector<Typed>{{"1", false}}));
  state.RefreshSessions(ctx);
  const zibapi::OwnerSession moved = (*state.Snapshot().OwnerSessions)[0];
  EXPECT_EQ(moved.State, "working");
  EXPECT_GE(moved.Since, seen.Since);
  state.ShowTerminal("", "");
}

// Whether this process waits for a lock on the file with that inode: the
// kernel lists a blocked request in /proc/locks with "->" before it.
bool waitsForLockOn(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string tail = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(tail) != std::string::npos) return true;
  }
  return false;
}

// The stand-in Orca rewrites its world in place under an exclusive lock (its
// command line even for a screen read). A sessions read that comes during a
// rewrite waits for the whole world: a half-written one would make the engine
// skip the pass that follows the terminals, and the session would stay behind
// its prompt.
TEST_F(SessionsState, TheStandinEngineWaitsForAWorldBeingRewritten) {
  State& state = Make(R"({"term_p":{"screen":"permission","tool":"Bash"}})");
  const base::Context ctx;
  Load(R"({"orcaWorld":")" + orca_->world() + R"("})");
  Load(sessions({session(kA, "working", 100, "term_p")}));
  ASSERT_TRUE(std::ifstream("/proc/locks").good());

  const int fd = ::open(orca_->world().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::string whole(static_cast<size_t>(st.st_size), '\0');
  ASSERT_EQ(::pread(fd, whole.data(), whole.size(), 0), static_cast<ssize_t>(whole.size()));
  const size_t half = whole.size() / 2;
  ASSERT_EQ(::ftruncate(fd, 0), 0);
  ASSERT_EQ(::pwrite(fd, whole.data(), half, 0), static_cast<ssize_t>(half));

  std::atomic<bool> refreshed{false};
  std::thread refresh([&] {
    state.RefreshSessions(ctx);
    refreshed = true;
  });
  const bool waited = Until([&] { return refreshed || waitsForLockOn(st.st_ino); }) && !refreshed;
  const ssize_t rest = ::pwrite(fd, whole.data() + half, whole.size() - half, half);
  ::close(fd);
  refresh.join();
  EXPECT_EQ(rest, static_cast<ssize_t>(whole.size() - half));
  EXPECT_TRUE(waited) << "the read did not wait for the rewrite";
  EXPECT_EQ((*state.Snapshot().OwnerSessions)[0].State, "waiting");
}

// A list asked of the engine before Unpair and answered after it does not
// bring the forgotten link's Macs, seats, tasks, approvals or conversation
// back.
TEST(SessionsUnpair, AReplyFromTheForgottenLinkIsDropped) {
  const base::Context& bg = base::Background();
  const std::pair<const char*, std::function<void(State&)>> reads[] = {
      {"sessions", [&](State& s) { s.RefreshSessions(bg); }},
      {"seat status", [&](State& s) { s.RefreshSeatStatus(bg); }},
      {"seats", [&](State& s) { s.RefreshSeats(bg); }},
      {"tasks", [&](State& s) { s.RefreshTasks(bg); }},
      {"pending", [&](State& s) { s.RefreshPending(bg); }},
      {"history", [&](State& s) { s.LoadLatest(bg); }},
      {"older history",
       [&](State& s) {
         s.LoadLatest(bg);
         ASSERT_EQ(s.Snapshot().Events->size(), 2u);
         s.LoadOlder(bg);
       }},
  };
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    base::FakeClock clock;
    auto store = std::make_shared<MemoryStore>();
    auto engine = std::make_shared<ScriptedEngine>(clock);
    State* unpairing = nullptr;
    auto unpair = [&] { EXPECT_TRUE(unpairing->Unpair().has_value()); };
    engine->SessionsRead = [&](const base::Context&) -> base::Result<zibapi::SessionsResponse> {
      unpair();
      return zibapi::SessionsResponse{
          .Sessions = std::vector<zibapi::OwnerSession>{{.ID = kA, .State = "working"}},
          .Unreachable = std::vector<std::string>{"mini"}};
    };
    engine->SeatStatusRead = [&](const base::Context&) -> base::Result<zibapi::SeatStatusResponse> {
      unpair();
      return zibapi::SeatStatusResponse{.Seats = std::vector<zibapi::SeatStatus>(1)};
    };
    engine->SeatsRead = [&](const base::Context&) -> base::Result<zibapi::SeatsResponse> {
      unpair();
      zibapi::SeatsResponse reply;
      reply.Seats = std::vector<zibapi::Seat>(2);
      return reply;
    };
    engine->TasksRead = [&](const base::Context&) -> base::Result<std::vector<zibapi::Task>> {
      unpair();
      return std::vector<zibapi::Task>{{.ID = 1, .Title = "forgotten"}};
    };
    engine->PendingRead =
        [&](const base::Context&) -> base::Result<std::vector<zibapi::PendingItem>> {
      unpair();
      return std::vector<zibapi::PendingItem>{{.Target = "approval", .ID = "a1"}};
    };
    // The latest page holds events 5 and 6 of 1 to 6; the older page is
    // read only when asked for.
    engine->HistoryRead = [&](const base::Context&,
                              int64_t before) -> base::Result<zibapi::HistoryPage> {
      if (before == 0 && std::string_view(name) == "older history") {
        return zibapi::HistoryPage{.Events = std::vector<zibapi::Event>{{.ID = 5}, {.ID = 6}},
                                   .Oldest = 1,
                                   .Watermark = 6};
      }
      unpair();
      std::vector<zibapi::Event> events;
      for (int64_t id = before == 0 ? 5 : 1; id <= (before == 0 ? 6 : 4); id++)
        events.push_back({.ID = id});
      return zibapi::HistoryPage{.Events = std::move(events), .Oldest = 1, .Watermark = 6};
    };
    ChangeWaiter waiter;
    Deps deps = EngineDeps(store, engine, clock);
    deps.OnChange = waiter.Hook();
    State state(std::move(deps));
    unpairing = &state;
    state.Start(base::Background());
    ASSERT_TRUE(waiter.WaitFor(
        state, [](const Snapshot& s) { return s.Connection == Connection::Connecting; }));
    read(state);
    const Snapshot s = state.Snapshot();
    EXPECT_EQ(s.Connection, Connection::Unpaired);
    EXPECT_TRUE(s.OwnerSessions->empty());
    EXPECT_TRUE(s.Unreachable->empty());
    EXPECT_FALSE(s.SessionsLoaded);
    EXPECT_EQ(s.SeatStatus, nullptr);
    EXPECT_TRUE(s.Seats->empty());
    EXPECT_TRUE(s.Tasks->empty());
    EXPECT_TRUE(s.Pending.empty());
    EXPECT_FALSE(s.PendingReady);
    EXPECT_TRUE(s.Events->empty());
    EXPECT_FALSE(s.HistoryLoaded);
  }
}

}  // namespace
}  // namespace kuvo::appstate
