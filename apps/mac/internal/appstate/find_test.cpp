#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "base/clock.h"
#include "base/context.h"
#include "base/json.h"
#include "standin/zib/call_gate.h"

namespace kuvo::appstate {
namespace find_test {

class FindFixture : public StandinFixture {
 protected:
  // The two titles share no search word used here, so "beta" finds task 2 alone.
  void SetUp() override {
    Load(
        R"({"tasks":[{"id":1,"title":"alpha task","status":"idle"},{"id":2,"title":"beta task","status":"idle"}]})");
  }
  // Chat events with ids 1..n.
  void loadEvents(int n) {
    base::Json events = base::Json::array();
    for (int id = 1; id <= n; ++id)
      events.push_back({{"id", id}, {"kind", "out"}, {"text", "event"}});
    Load(base::Json{{"events", events}}.dump());
  }
  int historyCalls() { return CallsTo(engine(), "GET", "/api/history"); }
};

TEST_F(FindFixture, BlankQueryStartsNothing) {
  MakeState();
  // Compared with the count after MakeState, since setting up the state may announce changes of
  // its own.
  const int changes = Changes();
  state().Find(base::Background(), " \t ");
  EXPECT_EQ(Changes(), changes);
  EXPECT_EQ(CallsTo(engine(), "GET", "/api/search"), 0);
  EXPECT_EQ(state().Snapshot().Find.Query, "");
}

TEST_F(FindFixture, TheSearchStartedLastIsShown) {
  MakeState();
  standin::zib::CallGate gate;
  engine().Script({.method = "GET", .path = "/api/search", .hold = gate.Hold()});
  std::thread first([&] { state().Find(base::Background(), "alpha"); });
  // Without this wait beta could start first, taking the lower number and the held answer, and the
  // test would check the wrong order.
  gate.WaitArrived(1);
  EXPECT_TRUE(state().Snapshot().Find.Busy);
  state().Find(base::Background(), "  beta ");
  FindView view = state().Snapshot().Find;
  EXPECT_FALSE(view.Busy);
  EXPECT_EQ(view.Query, "beta");
  ASSERT_EQ(view.Hits.size(), 1u);
  EXPECT_EQ(view.Hits[0].Task, 2);
  // Opened after beta's result has been checked, so alpha is sure to end last. The join makes sure
  // its Find has returned before the next snapshot.
  gate.Open();
  first.join();
  view = state().Snapshot().Find;
  EXPECT_EQ(view.Query, "beta") << "the earlier search, ending later, changes nothing";
  EXPECT_FALSE(view.Busy);
  EXPECT_EQ(view.Total, 1);
}

TEST_F(FindFixture, FailedSearchKeepsTheQuery) {
  MakeState();
  zibapi::Credentials nowhere = paired_.credentials;
  nowhere.URL = "http://127.0.0.1:1";
  // Swaps in a client for a local port where no engine answers, so the search fails without any
  // engine reply.
  StateTestAccess::SetAPI(state(), StandinClient(nowhere));
  state().Find(base::Background(), "alpha");
  const FindView view = state().Snapshot().Find;
  EXPECT_EQ(view.Query, "alpha");
  EXPECT_TRUE(view.Hits.empty());
  EXPECT_EQ(view.Total, 0);
  EXPECT_EQ(view.Err, "Can’t connect.");
  EXPECT_FALSE(view.Busy);
}

TEST_F(FindFixture, LoadThroughReadsOnlyWhatIsMissing) {
  loadEvents(120);
  MakeState();
  state().LoadLatest(base::Background());  // 71..120
  state().LoadThrough(base::Background(), 80);
  // The one call is LoadLatest's. Event 80 is not before 71, the first one loaded, so LoadThrough
  // returns at its first check.
  EXPECT_EQ(historyCalls(), 1) << "already loaded";
  state().LoadThrough(base::Background(), 30);
  EXPECT_EQ(historyCalls(), 2);
  // The 50 events before 71 are 21 to 70, and 30 lies among them, so one page is enough.
  EXPECT_EQ(state().Snapshot().Events->front().ID, 21);
  state().LoadThrough(base::Background(), -5);  // older than the whole history
  // The page before 21 brings 1 to 20 and ends the history. The loop then stops on hasOlder,
  // although -5 is still before 1.
  EXPECT_EQ(historyCalls(), 3);
  EXPECT_EQ(state().Snapshot().Events->front().ID, 1);
  EXPECT_FALSE(state().Snapshot().HasOlder);
  state().LoadThrough(base::Background(), -5);
  EXPECT_EQ(historyCalls(), 3) << "no older history";
}

TEST_F(FindFixture, LoadThroughStopsWhenAPageBringsNothingOlder) {
  loadEvents(60);
  MakeState();
  state().LoadLatest(base::Background());
  // LoadLatest holds 11 to 60, so a page with event 11 alone moves nothing. It is repeated often
  // enough that a loop which failed to stop would show in the call count.
  engine().Script({.method = "GET",
                   .path = "/api/history",
                   .times = 1000,
                   .answer = standin::zib::Answer{
                       .body = R"({"events":[{"id":11}],"oldest":1,"watermark":60})"}});
  state().LoadThrough(base::Background(), 2);
  EXPECT_EQ(historyCalls(), 2);
  EXPECT_EQ(state().Snapshot().Events->front().ID, 11);
}

TEST_F(FindFixture, LoadThroughReadsAtMostTwoHundredPages) {
  // An engine with endless history: every page holds the one event before
  // the cursor.
  engine().Route("GET", "/api/history", [](const standin::zib::Call& call) {
    const std::string query = call.query();
    const size_t at = query.find("before=");
    // A request without a cursor counts as before 1000000 and gets event 999999; the next, before
    // 999999, gets 999998. The 7 skips the length of "before=".
    const int64_t before = at == std::string::npos ? 1000000 : std::stoll(query.substr(at + 7));
    return standin::zib::Answer{
        .body =
            base::Json{{"events", {{{"id", before - 1}}}}, {"oldest", 0}, {"watermark", 1000000}}
                .dump()};
  });
  MakeState();
  state().LoadLatest(base::Background());
  state().LoadThrough(base::Background(), 1);
  // One call from LoadLatest and 200 from the loop. The first event has then moved from 999999 to
  // 999799, still far from 1, so the page limit is what ended it.
  EXPECT_EQ(historyCalls(), 201);
  EXPECT_EQ(state().Snapshot().Events->size(), 201u);
}

TEST_F(FindFixture, PinsAndTheirRefusals) {
  MakeState();
  ASSERT_TRUE(state().PinTask(base::Background(), 1, true));
  ASSERT_FALSE(state().Snapshot().Tasks->empty());
  EXPECT_TRUE(state().Snapshot().Tasks->front().Pinned) << "the list is read again";
  ASSERT_TRUE(state().LaterTask(base::Background(), 2, true));

  struct Case {
    std::string name;
    std::function<base::Result<void>()> act;
    std::string want;
  };
  // The actions are stored as functions and run in the loop below, so the scripted refusal in the
  // last case is set up when its turn comes. Task 99 is not one of the two loaded tasks.
  const std::vector<Case> cases = {
      {"pin on an engine without pins",
       [&] { return state().PinTask(base::Background(), 99, true); },
       "Kuvo doesn’t support Pin to top yet (update Kuvo), or the task is gone."},
      {"later on an engine without it",
       [&] { return state().LaterTask(base::Background(), 99, false); },
       "Kuvo doesn’t support Save for later yet (update Kuvo), or the task is gone."},
      {"other failures",
       [&] {
         // A 500 is not the 404 that markResult looks for, so the general description is expected
         // instead of the one naming the mark.
         Refuse(engine(), "PUT", "/api/tasks/1/pin", 500, "");
         return state().PinTask(base::Background(), 1, false);
       },
       "Kuvo couldn’t handle the request (500)."},
  };
  for (const Case& c : cases) {
    base::Result<void> done = c.act();
    ASSERT_FALSE(done) << c.name;
    EXPECT_EQ(done.error().Message(), c.want) << c.name;
  }
}

TEST_F(FindFixture, MarksNeedAnEngineThatOffersThem) {
  MakeState();
  base::FakeClock clock;
  // This engine is linked but offers neither mark, which must read the same as having no link.
  StateTestAccess::SetAPI(state(), std::make_shared<ScriptedEngine>(clock));
  for (base::Result<void> done : {state().PinTask(base::Background(), 1, true),
                                  state().LaterTask(base::Background(), 1, true)}) {
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().Message(), "Not connected yet. Try again shortly.");
  }
}

}  // namespace find_test
}  // namespace kuvo::appstate
