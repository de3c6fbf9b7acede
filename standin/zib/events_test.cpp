// The event stream's chat events: each one the world gains after a stream
// opens goes out on it once, whatever order the listeners hear of them in,
// and a revised one goes out again under its number.

#include "standin/zib/events.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "standin/zib/state_edit.h"

namespace standin::zib {
namespace {

// How many chat event frames numbered `id` the stream's bytes hold.
int framesNumbered(const std::string& out, int64_t id) {
  const std::string head = "id: " + std::to_string(id) + "\nevent: event\n";
  int count = 0;
  for (size_t at = out.find(head); at != std::string::npos; at = out.find(head, at + 1)) ++count;
  return count;
}

// Two routes' edits on two server threads each append a chat event; the
// later one's listeners can run first, as the state calls them outside its
// lock. A listener that appends while it hears of the first edit, before the
// stream does, gives that order on one thread.
TEST(EventStream, AChatEventHeardOfAfterANewerOneStillGoesOut) {
  base::FakeClock clock;
  EngineState state(clock);
  ASSERT_TRUE(state.Load(R"({"events": [{"id": 1, "kind": "in", "text": "hi"}]})"));
  state.Subscribe([&](const Change& change) {
    if (change.frame == "event" && change.id == 2) {
      ASSERT_TRUE(state.AppendEvent(R"({"kind": "out", "text": "second"})"));
    }
  });
  EventStream events(state);
  Answer stream = events.Serve(Call{});
  std::string out;
  ASSERT_EQ(stream.stream(out), StreamStep::kMore);

  ASSERT_TRUE(state.AppendEvent(R"({"kind": "in", "text": "first"})"));
  out.clear();
  ASSERT_EQ(stream.stream(out), StreamStep::kMore);
  EXPECT_EQ(framesNumbered(out, 3), 1) << out;
  EXPECT_EQ(framesNumbered(out, 2), 1) << out;
  EXPECT_EQ(out.find("id: 1\n"), std::string::npos) << "not given again: " << out;
  events.Close();
}

// A stream that opens between an edit and the stream's hearing of it has the
// event in its replay, and gets it only there; a later revision of it still
// goes out, once, with the new text.
TEST(EventStream, AnEventInTheReplayIsNotSentAgainButItsRevisionIs) {
  base::FakeClock clock;
  EngineState state(clock);
  ASSERT_TRUE(state.Load(R"({"events": [{"id": 1, "kind": "in", "text": "hi"}]})"));
  EventStream* events = nullptr;
  Answer stream;
  state.Subscribe([&](const Change& change) {
    if (change.frame == "event" && change.id == 2 && !change.revised)
      stream = events->Serve(Call{.headers = {{"last-event-id", "1"}}});
  });
  EventStream owned(state);
  events = &owned;
  // The engine's server lets go of a stream's writer before the stream goes;
  // the writer's lease leaves the stream's list then.
  struct writerFirst {
    Answer& answer;
    ~writerFirst() { answer = Answer{}; }
  } lettingGo{stream};

  ASSERT_TRUE(state.AppendEvent(R"({"kind": "out", "text": "draft"})"));
  ASSERT_TRUE(stream.stream);
  std::string out;
  ASSERT_EQ(stream.stream(out), StreamStep::kMore);
  EXPECT_NE(out.find(R"("watermark":2)"), std::string::npos) << out;
  EXPECT_EQ(framesNumbered(out, 2), 1) << out;

  state.Edit([](StateEdit& edit) {
    (*edit.Event(2))["text"] = "final";
    edit.ReviseEvent(2);
  });
  out.clear();
  ASSERT_EQ(stream.stream(out), StreamStep::kMore);
  EXPECT_EQ(framesNumbered(out, 2), 1) << out;
  EXPECT_NE(out.find("final"), std::string::npos) << out;
  owned.Close();
}

}  // namespace
}  // namespace standin::zib
