// The state model against the stand-in engine and the command-line stand-in:
// from no credentials to online and back out when the device is revoked.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "apps/mac/internal/appstate/locale_test_support.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "apps/mac/internal/zibcli/pair.h"
#include "base/files.h"
#include "base/testing/patience.h"
#include "standin/zib/engine.h"
#include "standin/zib/events.h"
#include "standin/zib/state.h"

namespace kuvo::appstate {
namespace {

using namespace std::chrono_literals;

bool hasReport(const Snapshot& s, std::string_view report) {
  return std::ranges::any_of(*s.Tasks,
                             [&](const zibapi::Task& task) { return task.LatestReport == report; });
}

TEST(StandinEngine, PairsGoesOnlineFollowsTheStreamAndExpires) {
  testing::Language en("en");
  base::Result<std::unique_ptr<standin::zib::Engine>> started = standin::zib::Engine::Start({});
  ASSERT_TRUE(started.has_value()) << started.error().Message();
  standin::zib::Engine& engine = **started;
  ASSERT_TRUE(
      engine.Data()
          .Load(
              R"({"tasks":[{"id":1,"title":"Fix the build","status":"running","displayState":"running"}],
                           "pending":[{"target":"approval","id":"ap-1","title":"Run tests"}],
                           "alerts":[{"key":"disk","level":"warn","title":"Disk almost full"}]})")
          .has_value());
  base::Result<std::string> folder = base::MkdirTemp("", "appstate-engine-*");
  ASSERT_TRUE(folder.has_value());
  const std::string repo = *folder + "/repo";
  ASSERT_TRUE(engine.ServeCommandLine(repo).has_value());

  auto store = std::make_shared<MemoryStore>();
  ChangeWaiter waiter;
  Deps deps{.Store = store};
  // The engine's command line is found as the program finds it, with the
  // source folder given the way ZIB_MAC_REPO gives it.
  deps.RunPairCLI = [repo](const base::Context& ctx, std::string_view fingerprint) {
    zibcli::PairOptions options;
    options.Where.Getenv = [repo](std::string_view name) {
      return name == "ZIB_MAC_REPO" ? repo : std::string();
    };
    return zibcli::RunPairCLI(ctx, fingerprint, options);
  };
  deps.OnChange = waiter.Hook();
  deps.PollInterval = 20ms;
  deps.RetryWait = 20ms;
  auto state = std::make_unique<State>(std::move(deps));
  state->Start(base::Background());

  // Unpaired, then paired automatically and waiting for the confirmation.
  ASSERT_TRUE(waiter.WaitFor(*state, [](const Snapshot& s) {
    return s.Connection == Connection::Waiting && !s.Fingerprint.empty();
  }));
  EXPECT_TRUE(state->Snapshot().Pairing);
  EXPECT_EQ(state->Snapshot().DeviceName, "This Mac");
  const std::vector<std::string> awaiting = engine.AwaitingConfirmation();
  ASSERT_EQ(awaiting.size(), 1u);
  EXPECT_EQ(awaiting[0], state->Snapshot().Fingerprint);
  ASSERT_TRUE(engine.ConfirmFingerprint(awaiting[0], /*confirmed=*/true));

  // Approved: online, with the initial lists.
  ASSERT_TRUE(waiter.WaitFor(*state, [](const Snapshot& s) {
    return s.Connection == Connection::Online && !s.Pairing && s.PendingReady &&
           s.Tasks->size() == 1;
  }));
  Snapshot s = state->Snapshot();
  EXPECT_EQ(s.PairingError, "");
  EXPECT_EQ(s.Pending.size(), 1u);
  EXPECT_EQ((*s.Tasks)[0].Title, "Fix the build");
  ASSERT_TRUE(store->Load().has_value());
  ASSERT_EQ(engine.Devices().size(), 1u);
  EXPECT_EQ(store->Load()->DeviceID, engine.Devices()[0].id);

  // A message to the task on the engine's side arrives through the stream,
  // which opened with the engine's standing alerts.
  ASSERT_TRUE(engine.Events().WaitForOpenStreams(1, base::testing::Patience()));
  ASSERT_TRUE(waiter.WaitFor(*state, [](const Snapshot& s) {
    return s.Alerts->size() == 1 && (*s.Alerts)[0].Title == "Disk almost full";
  }));
  ASSERT_TRUE(
      engine.Data()
          .Load(R"({"tasks":[{"id":1,"title":"Fix the build","status":"done","displayState":"done",
                                      "latestReport":"The build is green again."}]})")
          .has_value());
  engine.Data().Touch("tasks");
  ASSERT_TRUE(waiter.WaitFor(
      *state, [](const Snapshot& s) { return hasReport(s, "The build is green again."); }));

  // Revoked on the engine: expired, with its text, and the loop ends.
  ASSERT_TRUE(engine.RemoveDevice(engine.Devices()[0].id));
  engine.Events().DropStreams();
  ASSERT_TRUE(waiter.WaitFor(*state, [](const Snapshot& s) {
    return s.Connection == Connection::Expired &&
           s.Note == "This device has been removed. Pair again.";
  }));
  StateTestAccess::WaitIdle(*state);
  EXPECT_EQ(state->Snapshot().Connection, Connection::Expired);
  state.reset();
  (void)base::RemoveAll(*folder);
}

}  // namespace
}  // namespace kuvo::appstate
