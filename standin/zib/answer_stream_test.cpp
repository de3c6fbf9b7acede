// An agent's answer streamed by chunks: how the text is cut, what each tick
// of the engine's clock pushes (the chat reply again under its number, the
// task's report entry, the progress of the turn), the wait for a follower,
// an open event stream receiving the growing reply, and the loopback control
// desk's refusals.

#include "standin/zib/answer_stream.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "base/json.h"
#include "base/utf8.h"
#include "standin/zib/events.h"

namespace standin::zib {
namespace {

using namespace std::chrono_literals;

// Cases are written as text, chunk size and expected pieces. In "- one\n- two" at 7 bytes, the cut
// at 7 moves back to 6, just after the line break, which counts as a blank; the remaining 5 bytes
// fit whole.
TEST(AnswerChunks, CutAtCharactersAndAfterBlanks) {
  struct Case {
    std::string text;
    int64_t bytes;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"The cause was a race", 12, {"The cause ", "was a race"}},
      // Only a blank in the chunk's second half ends it early.
      {"The cause was a race", 8, {"The caus", "e was a ", "race"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      // Never inside a character; a character longer than a chunk goes whole.
      {"añb", 2, {"a", "ñ", "b"}},
      {"好的好的", 4, {"好", "的", "好", "的"}},
      {"日x", 1, {"日", "x"}},
      {"- one\n- two", 7, {"- one\n", "- two"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnswerChunks(c.text, c.bytes), c.want) << c.text;
  }
}

// An engine state on a fake clock, without an Engine around it. The members depend on each other
// in declaration order: the streams come after the state, events and clock they refer to, so they
// are destroyed, and their timers stopped, before those.
class AnswerStreamTest : public ::testing::Test {
 protected:
  AnswerStreamTest() {
    // The numbers matter to the tests: with event 7 loaded, the next reply is event 8, and with
    // timeline entry 1, the report becomes entry 2.
    EXPECT_TRUE(state_.Load(R"({
      "tasks": [{"id": 4, "title": "Profile the sync loop", "status": "idle"}],
      "timelines": {"4": [{"kind": "owner", "id": 1, "at": 1, "text": "Why is it slow?"}]},
      "events": [{"id": 7, "kind": "in", "text": "hello"}]})"));
    // Subscribed after loading, so changes_ holds only what the tests cause.
    state_.Subscribe([this](const Change& change) { changes_.push_back(change); });
  }

  // Copies the changes with this frame name and leaves changes_ as it is; a test that wants only
  // one tick's changes clears it first.
  std::vector<Change> take(std::string_view frame) {
    std::vector<Change> found;
    for (const Change& change : changes_)
      if (change.frame == frame) found.push_back(change);
    return found;
  }
  // Parses a fresh copy each time, so a value kept from an earlier call can be compared with a
  // later one.
  base::Json member(std::string_view name) { return *base::ParseJSON(state_.Read(name)); }

  base::FakeClock clock_;
  EngineState state_{clock_};
  EventStream events_{state_};
  AnswerStreams streams_{state_, events_};
  std::vector<Change> changes_;
};

// Follows one stream to both targets tick by tick, comparing the state with the text expected so
// far.
TEST_F(AnswerStreamTest, EachTickPushesTheGrowingReplyAndReport) {
  const std::string answer = "The loop polls every 5 ms. It should wait for the socket instead.";
  const std::vector<std::string> chunks = AnswerChunks(answer, 16);
  // The 65 bytes are cut into pieces of 15, 15, 16, 11 and 8, enough to see a first write, several
  // rewrites and the closing one.
  ASSERT_GE(chunks.size(), 4u);
  base::Result<int> id =
      streams_.Start({.markdown = answer, .task = 4, .chunkBytes = 16, .perSecond = 10});
  ASSERT_TRUE(id);

  // The turn begins at once; nothing is written yet.
  EXPECT_EQ(take("event").size(), 0u);
  // ASSERT, since the checks after it make sense only if the turn has begun.
  ASSERT_EQ(take("progress").size(), 1u);
  EXPECT_EQ(member("progress")["phase"], "working");
  EXPECT_EQ(member("tasks")[0]["displayState"], "working");

  std::string written;
  base::Json record = member("tasks")[0];
  for (size_t n = 0; n < chunks.size(); ++n) {
    changes_.clear();
    // One interval at 10 chunks a second, so exactly one chunk is due.
    clock_.Advance(100ms);
    written += chunks[n];
    const std::vector<Change> events = take("event");
    ASSERT_EQ(events.size(), 1u) << "one reply change a tick";
    EXPECT_EQ(events[0].id, 8) << "one reply, after the chat's last event";
    // The first chunk appends the reply; each later one revises it under the same number.
    EXPECT_EQ(events[0].revised, n > 0);
    EXPECT_EQ(base::ParseJSON(events[0].data)->at("text"), written);
    ASSERT_EQ(take("tasks").size(), 1u) << "one task-list change a tick";
    const base::Json timeline = member("timelines")["4"];
    ASSERT_EQ(timeline.size(), 2u) << "one report entry, rewritten";
    EXPECT_EQ(timeline[1]["kind"], "report");
    EXPECT_EQ(timeline[1]["text"], written);
    // A client that reads the open task when its record moves follows it.
    const base::Json now = member("tasks")[0];
    // The usage count is what differs in the middle of the stream, when status and step stay the
    // same.
    EXPECT_NE(now, record) << "the task's record moves with chunk " << n;
    record = now;
  }
  // The loaded message and the one reply; rewriting added no events.
  EXPECT_EQ(member("events").size(), 2u);
  EXPECT_EQ(member("progress")["phase"], "done");
  const base::Json task = member("tasks")[0];
  EXPECT_EQ(task["latestReport"], answer);
  EXPECT_EQ(task["displayState"], "done");
  EXPECT_EQ(task["status"], "idle");
  EXPECT_TRUE(task["unseen"].get<bool>());
  EXPECT_FALSE(task.contains("step"));

  changes_.clear();
  // Far longer than an interval, so a timer left over after the last chunk would show up here.
  clock_.Advance(10s);
  EXPECT_TRUE(changes_.empty()) << "a finished stream pushes nothing more";
  const std::vector<AnswerStreamStatus> list = streams_.List();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].sent, std::ssize(chunks));
  EXPECT_TRUE(list[0].done);
  EXPECT_EQ(list[0].event, 8);
}

// Reads through the event stream's own callback instead of the state, to see what a connected
// client is sent.
TEST_F(AnswerStreamTest, AnOpenEventStreamReceivesTheReplyAgainAsItGrows) {
  Answer stream = events_.Serve(Call{});
  std::string out;
  // The first read takes the greeting, so the reads after it hold only what the ticks caused.
  ASSERT_EQ(stream.stream(out), StreamStep::kMore);
  EXPECT_NE(out.find("event: hello"), std::string::npos);

  // "first second" at 6 bytes gives "first " and "second", one for each pass of the loop.
  ASSERT_TRUE(streams_.Start({.markdown = "first second", .chunkBytes = 6, .perSecond = 1}));
  std::string seen;
  for (int tick = 0; tick < 2; ++tick) {
    clock_.Advance(1s);
    out.clear();
    ASSERT_EQ(stream.stream(out), StreamStep::kMore);
    seen += out;
  }
  // Id and event name together, so the search finds only whole frames of the reply. It must occur
  // twice, the second time with the longer text.
  const std::string frame = "id: 8\nevent: event\n";
  const size_t first = seen.find(frame);
  ASSERT_NE(first, std::string::npos) << seen;
  EXPECT_NE(seen.find(frame, first + 1), std::string::npos) << "the same number again: " << seen;
  EXPECT_NE(seen.find(R"("text":"first ")"), std::string::npos) << seen;
  EXPECT_NE(seen.find(R"("text":"first second")"), std::string::npos) << seen;
  events_.Close();
  out.clear();
  // After Close the next read tells the server to end the response.
  EXPECT_EQ(stream.stream(out), StreamStep::kBreak);
}

TEST_F(AnswerStreamTest, AStreamThatAwaitsAFollowerBeginsOnceOneFollows) {
  ASSERT_TRUE(streams_.Start({.markdown = "ok", .perSecond = 10, .awaitFollower = true}));
  // Covers many polls of 100 ms, none of which may change the state while nobody follows.
  clock_.Advance(5s);
  EXPECT_TRUE(changes_.empty()) << "no client follows the events yet";
  Answer stream = events_.Serve(Call{});
  // The first step reaches the next poll, which begins the turn; the second is one interval at 10
  // a second and writes the only chunk.
  clock_.Advance(100ms);
  EXPECT_EQ(take("progress").size(), 1u);
  clock_.Advance(100ms);
  EXPECT_EQ(take("event").size(), 1u);
  EXPECT_TRUE(streams_.List()[0].done);
  events_.Close();
}

// The refusals come first and the one accepted request last, so that the stream numbers checked
// afterwards show whether a refusal used one up.
TEST_F(AnswerStreamTest, TheControlDeskStartsStreamsAndRefusesBadRequests) {
  struct Case {
    std::string body;
    int status;
    std::string error;  // a part of the refusal's text
  };
  // The last case has no error text, and an empty string is found in any body, so only its status
  // is really tested. Its 7 bytes at 2 a chunk become "a ", "b ", "c " and "d".
  const Case cases[] = {
      {"not json", 400, "bad-request"},
      {R"({"markdown": ""})", 400, "1 to"},
      {R"({"markdown": "hi", "task": 99})", 400, "no task 99"},
      {R"({"markdown": "hi", "perSecond": 0})", 400, "chunks a second"},
      {R"({"markdown": "hi", "chunkBytes": 0})", 400, "bytes a chunk"},
      {R"({"markdown": "hi", "chat": false})", 400, "neither"},
      {R"({"markdown": 5})", 400, "cannot unmarshal"},
      {R"({"file": "/nonexistent/answer.md"})", 400, "answer.md"},
      {R"({"markdown": "a b c d", "task": 4, "chunkBytes": 2})", 200, ""},
  };
  for (const Case& c : cases) {
    std::optional<Answer> answer = streams_.Serve("POST", kStreamControlPath, c.body);
    ASSERT_TRUE(answer) << c.body;
    EXPECT_EQ(answer->status, c.status) << c.body << ": " << answer->body;
    EXPECT_NE(answer->body.find(c.error), std::string::npos) << answer->body;
  }
  // Number 2 follows the single accepted request of the table.
  EXPECT_EQ(streams_.Serve("POST", kStreamControlPath, R"({"markdown": "x y"})")->body,
            R"({"stream":2,"chunks":1})");
  // Long enough for both streams to finish before the list is read.
  clock_.Advance(10s);
  const std::optional<Answer> list = streams_.Serve("GET", kStreamsControlPath, "");
  ASSERT_TRUE(list);
  const base::Json streams = base::ParseJSON(list->body)->at("streams");
  ASSERT_EQ(streams.size(), 2u) << "refused requests start nothing";
  EXPECT_EQ(streams[0]["task"], 4);
  EXPECT_EQ(streams[0]["chunks"], 4);
  EXPECT_TRUE(streams[0]["done"].get<bool>());
  // A path outside the desk gives no answer at all, not a refusal, so the caller can try other
  // handlers.
  EXPECT_FALSE(streams_.Serve("GET", "/api/tasks", ""));
}

// Over loopback with no signature, as a check's script asks.
TEST(AnswerStreamEngine, TheControlRequestNeedsNoSignature) {
  // Declared before the engine, which keeps a pointer to it, so that it is destroyed after it.
  base::FakeClock clock;
  std::unique_ptr<Engine> engine = std::move(*Engine::Start({.clock = &clock}));
  httplib::Client http("127.0.0.1", engine->Port());
  auto started =
      http.Post(std::string(kStreamControlPath), R"({"markdown": "done"})", "application/json");
  ASSERT_TRUE(started);
  EXPECT_EQ(started->status, 200) << started->body;
  // The stream began inside the request, so this step only has to reach its single chunk.
  clock.Advance(1s);
  EXPECT_EQ(engine->StreamedAnswers().at(0).sent, 1);
  // The reply is checked in the engine's data as well, since the sent count alone does not show
  // that the text arrived.
  EXPECT_NE(engine->Data().Read("events").find(R"("text":"done")"), std::string::npos);
}

}  // namespace
}  // namespace standin::zib
