// The account housekeeping against the stand-in account service and the
// stand-in engine in one world, tick by tick on the application's fake clock:
// the engine's join, renaming, waiting devices, the locked engine's steps,
// and the removals noticed through the engine.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/account/cloud_test_support.h"
#include "apps/mac/internal/cloud/errors.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "apps/mac/internal/zibapi/identity/store.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/views/deferred_texts.h"
#include "base/queue.h"
#include "orvo/app.h"
#include "orvo/internal/platform/testbackend/test_window.h"
#include "orvo/window/window.h"
#include "orvo/window/window_test_support.h"
#include "standin/zib/state.h"
#include "standin/zib/state_edit.h"

namespace kuvo::mac {
namespace cloud_account_flow_test {

using namespace std::chrono_literals;
using testing::cloudEngineFixture;

class CloudHousekeeping : public cloudEngineFixture {
 protected:
  appstate::Snapshot at(appstate::Connection connection, std::string note = "") {
    appstate::Snapshot snap;
    snap.Connection = connection;
    snap.Note = std::move(note);
    return snap;
  }
  void step(appstate::Connection connection, std::string note = "") {
    app->cloudTick(base::Background(), at(connection, std::move(note)));
    joinTasks();
  }
  int enrolments() { return received("/v1/hosts/enroll"); }
  // Another device of the signed-in account, signed in by e-mail code: the
  // stand-in puts it on the joined engine's waiting list. Its account id.
  std::string phoneSignsIn(const std::string& name) {
    cloud::Client phone({.Nodes = c().client->Nodes()});
    const std::string address = "olga@example.com";
    base::Result<cloud::Flow> flow = phone.StartCode(base::Background(), address);
    EXPECT_TRUE(flow);
    base::Result<cloud::Login> login =
        phone.FinishCode(base::Background(), *flow, service->EmailCode(address),
                         {.Name = name, .Key = *zibapi::GenerateKey()});
    EXPECT_TRUE(login) << login.error().Message();
    return login ? login->Device : "";
  }
  std::vector<std::string> waitingOnEngine() {
    std::vector<std::string> ids;
    engine->Data().Edit([&](standin::zib::StateEdit& edit) {
      for (const base::Json& d : edit.Member("cloudPending")) ids.push_back(d.value("device", ""));
    });
    return ids;
  }
  bool revokedAtService(const std::string& id) {
    for (const standin::cloud::AccountDevice& d : service->Devices()) {
      if (d.id == id) return d.revoked;
    }
    return false;
  }
};

TEST_F(CloudHousekeeping, AKeyRevokedEarlierSignsInOnceMoreUnderANewKeyAndPairsTheEngineAgain) {
  base::Result<zibapi::DeviceKey> first = zibapi::GenerateKey();
  ASSERT_TRUE(first);
  ASSERT_TRUE(
      app->credStore->Save(zibapi::Credentials{.URL = engine->Origin(),
                                               .DeviceID = "d0",
                                               .PrivateKey = *zibapi::MarshalPrivateKey(*first)}));
  signInByEmail("hal@example.com");
  app->ask = [](const std::string&, const std::string&, const std::string&, const std::string&) {
    return true;
  };
  app->signOut();
  joinTasks();
  ASSERT_FALSE(c().hasSession());

  signInByEmail("hal@example.com");
  EXPECT_EQ(received("/v1/auth/code/finish"), 3) << "one retry after key-revoked";
  base::Result<zibapi::DeviceKey> now = cloud::ParseKey(c().session->Key);
  ASSERT_TRUE(now);
  EXPECT_NE(*zibapi::PublicKeyX963(*now), *zibapi::PublicKeyX963(*first));
  // The engine is paired again, under the account's new key.
  const std::string fingerprint = *zibapi::Fingerprint(*now);
  EXPECT_TRUE(waitFor([&] {
    for (const standin::zib::Device& device : engine->Devices()) {
      if (device.fingerprint == fingerprint) return true;
    }
    return false;
  }));
  base::Result<zibapi::Credentials> stored = app->credStore->Load();
  ASSERT_TRUE(waitFor([&] {
    stored = app->credStore->Load();
    return stored && !stored->DeviceID.empty();
  }));
  EXPECT_EQ(*zibapi::PublicKeyX963(*stored->Key()), *zibapi::PublicKeyX963(*now));
}

TEST_F(CloudHousekeeping, TheFirstStepJoinsTheEngineAndAJoinedEngineIsNotEnrolledAgain) {
  signInByEmail("ida@example.com");
  step(appstate::Connection::Starting);
  EXPECT_FALSE(c().session->Joined) << "nothing while the engine is not online or disabled";
  step(appstate::Connection::Online);
  ASSERT_TRUE(c().session->Joined) << sayM1Text(c().joinErr);
  EXPECT_EQ(enrolments(), 1);
  const standin::zib::CloudMembership joined = engine->Cloud();
  EXPECT_EQ(joined.account, c().session->Account);
  EXPECT_EQ(c().session->ZibDevice, joined.device);
  EXPECT_EQ(joined.nodes, (std::vector<std::string>{service->API("intl") + "?node=intl",
                                                    service->API("cn") + "?node=cn"}));
  // The join is stored and the engine's device is in the account.
  EXPECT_TRUE(newState()->session->Joined);
  bool listed = false;
  for (const cloud::Device& device : c().devices) listed |= device.ID == joined.device;
  EXPECT_TRUE(listed);

  // A session that forgot its join finds the engine in its account.
  c().session->Joined = false;
  c().session->ZibDevice.clear();
  clock.Advance(61s);
  step(appstate::Connection::Online);
  EXPECT_TRUE(c().session->Joined);
  EXPECT_EQ(c().session->ZibDevice, joined.device);
  EXPECT_EQ(enrolments(), 1);
}

TEST_F(CloudHousekeeping, AnEngineOfAnotherAccountStopsTheRetriesUntilRetry) {
  signInByEmail("jo@example.com");
  engine->SetCloud({.joined = true, .account = "acct-other", .device = "host-x"});
  step(appstate::Connection::Online);
  EXPECT_EQ(c().joinErr, keepM1Text("cloudAccountOtherAccount"));
  EXPECT_TRUE(c().joinStop);
  clock.Advance(10min);
  app->cloudTick(base::Background(), at(appstate::Connection::Online));
  EXPECT_FALSE(c().joining) << "no automatic retry";
  joinTasks();
  engine->SetCloud({});
  app->joinZib();  // Retry
  EXPECT_FALSE(c().joinStop);
  joinTasks();
  EXPECT_TRUE(c().session->Joined);
  EXPECT_EQ(c().joinErr, "");
}

TEST_F(CloudHousekeeping, AJoinFailureIsKeptAndRetriedAMinuteLater) {
  signInByEmail("kit@example.com");
  for (std::string_view node : {"cn", "intl"}) {
    service->ScriptNode(
        node, {.path = "/v1/hosts/enroll", .status = 403, .body = R"({"error":"forbidden"})"});
  }
  step(appstate::Connection::Online);
  EXPECT_FALSE(c().session->Joined);
  EXPECT_EQ(c().joinErr,
            keepM1Text("cloudAccountJoinFailed",
                       {{"error", describedNoStop(cloud::NewError({403, "forbidden"}))}}));
  clock.Advance(60s);
  step(appstate::Connection::Online);
  EXPECT_FALSE(c().session->Joined) << "not before a minute has passed";
  clock.Advance(1s);
  step(appstate::Connection::Online);
  EXPECT_TRUE(c().session->Joined);
}

TEST(CloudJoinText, ADescribedErrorLosesOneFinalIdeographicFullStop) {
  locales::ScopedLocale zh("zh-Hans");
  const base::Error unreachable = cloud::ErrNoAnswer();
  const std::string described = cloud::Describe(unreachable);
  ASSERT_TRUE(described.ends_with("\u3002")) << described;
  EXPECT_EQ(describedNoStop(unreachable), described.substr(0, described.size() - 3));
  zh.Set("en");
  EXPECT_EQ(describedNoStop(unreachable), cloud::Describe(unreachable));
}

TEST_F(CloudHousekeeping, RenamingThisMacWhileJoinedRenamesBothDevices) {
  signInByEmail("lee@example.com");
  step(appstate::Connection::Online);
  ASSERT_TRUE(c().session->Joined);
  const std::string self = c().session->Device;
  const std::string host = c().session->ZibDevice;
  auto nameAtService = [&](const std::string& id) {
    for (const standin::cloud::AccountDevice& d : service->Devices()) {
      if (d.id == id) return d.name;
    }
    return std::string("<none>");
  };
  auto nameShown = [&](const std::string& id) {
    for (const cloud::Device& d : c().devices) {
      if (d.ID == id) return d.Name;
    }
    return std::string("<none>");
  };
  for (std::string refused : {std::string(41, 'x'), std::string("   ")}) {
    app->renameDevice(self, refused);
    EXPECT_EQ(c().note, keepM1Text("cloudAccountNameLength")) << refused;
  }
  app->renameDevice(self, "  Studio ");
  joinTasks();
  EXPECT_EQ(c().note, "");
  EXPECT_EQ(nameAtService(self), "Studio");
  EXPECT_EQ(nameAtService(host), "Studio");
  EXPECT_EQ(nameShown(self), "Studio");
  EXPECT_EQ(nameShown(host), "Studio");

  for (std::string_view node : {"cn", "intl"}) {
    service->ScriptNode(
        node,
        {.path = "/v1/devices/" + host + "/name", .status = 500, .body = R"({"error":"broken"})"});
  }
  app->renameDevice(self, std::string(40, 'y'));
  joinTasks();
  EXPECT_EQ(c().note, keepM1Text("cloudAccountPartialRename",
                                 {{"error", describedNoStop(cloud::NewError({500, "broken"}))}}));
  EXPECT_EQ(nameShown(self), std::string(40, 'y'));
  EXPECT_EQ(nameShown(host), "Studio");
}

TEST_F(CloudHousekeeping, ADeviceListWithoutTheEnginesDeviceSignsOutOnlyWhenTheEngineConfirms) {
  signInByEmail("max@example.com");
  step(appstate::Connection::Online);
  ASSERT_TRUE(c().session->Joined);
  const std::string host = c().session->ZibDevice;
  // Gone from the list while the engine still counts itself a member.
  engine->SetCloud({.joined = true, .account = c().session->Account, .device = "host-elsewhere"});
  ASSERT_TRUE(service->Revoke(host));
  app->refreshCloud();
  joinTasks();
  EXPECT_TRUE(c().hasSession());
  // The engine reports its own device revoked: this Mac leaves too.
  engine->SetCloud({.joined = true, .account = c().session->Account, .device = host});
  const std::string self = c().session->Device;
  app->refreshCloud();
  joinTasks();
  EXPECT_FALSE(c().hasSession());
  EXPECT_EQ(c().note, keepM1Text("cloudAccountRemovedElsewhere"));
  bool revoked = false;
  for (const standin::cloud::AccountDevice& d : service->Devices())
    revoked |= d.id == self && d.revoked;
  EXPECT_TRUE(revoked) << "this Mac's own device is revoked as it leaves";
}

TEST_F(CloudHousekeeping,
       WhileTheEngineIsDisabledTheJoinAndTheAccountReadAreRetriedAndNoDialogOpens) {
  connect();
  EXPECT_EQ(app->state->Snapshot().Connection, appstate::Connection::Disabled);
  EXPECT_EQ(app->state->Snapshot().Note, "unjoined");
  signInByEmail("olga@example.com");
  for (std::string_view node : {"cn", "intl"}) {
    service->ScriptNode(
        node,
        {.path = "/v1/hosts/enroll", .times = 3, .status = 503, .body = R"({"error":"starting"})"});
  }
  const int reads = received("/v1/account");
  tick();
  EXPECT_NE(c().joinErr, "");
  const int joins = received("/v1/hosts/enroll");
  EXPECT_GT(joins, 0);
  EXPECT_EQ(received("/v1/account"), reads + 1);
  engine->Data().Edit([&](standin::zib::StateEdit& edit) {
    edit.Member("cloudPending").push_back({{"device", "pd-early"}, {"name", "Early phone"}});
  });
  clock.Advance(10s);
  tick();
  EXPECT_EQ(received("/v1/hosts/enroll"), joins) << "not again within 10 seconds";
  clock.Advance(1s);
  tick();
  EXPECT_GT(received("/v1/hosts/enroll"), joins);
  EXPECT_EQ(received("/v1/account"), reads + 1) << "the account is read every 30 seconds";
  clock.Advance(20s);
  tick();
  EXPECT_EQ(received("/v1/account"), reads + 2);
  EXPECT_FALSE(c().allow) << "no dialog while the engine is disabled";

  // Joined at last, the engine comes online and the waiting device is asked about.
  clock.Advance(11s);
  tick();
  ASSERT_TRUE(c().session->Joined) << sayM1Text(c().joinErr);
  ASSERT_TRUE(
      waitFor([&] { return app->state->Snapshot().Connection == appstate::Connection::Online; }));
  tick();
  ASSERT_TRUE(c().allow);
  EXPECT_TRUE(c().allowOpen);
  EXPECT_EQ(c().allow->Device, "pd-early");
}

TEST_F(CloudHousekeeping, WaitingDevicesAreAskedAboutOneAtATimeAndOnlyOnce) {
  connect();
  signInByEmail("olga@example.com");
  tick();  // joins
  ASSERT_TRUE(c().session->Joined) << sayM1Text(c().joinErr);
  ASSERT_TRUE(
      waitFor([&] { return app->state->Snapshot().Connection == appstate::Connection::Online; }));
  const std::string first = phoneSignsIn("Ann's iPhone");
  const std::string second = phoneSignsIn("Bo's iPad");
  ASSERT_EQ(waitingOnEngine(), (std::vector<std::string>{"pd-" + first, "pd-" + second}));

  clock.Advance(5s);
  tick();
  ASSERT_TRUE(c().allow);
  EXPECT_EQ(c().allow->Cloud, first);
  EXPECT_EQ(c().pending.size(), 2u);
  clock.Advance(5s);
  tick();
  EXPECT_EQ(c().allow->Cloud, first) << "one dialog at a time";

  // No choice allows it.
  c().note = "old";
  app->answerAllow(*c().allow, App::allowChoice::none);
  EXPECT_FALSE(c().allowOpen);
  joinTasks();
  EXPECT_EQ(c().note, "");
  EXPECT_FALSE(revokedAtService(first));
  EXPECT_EQ(waitingOnEngine(), std::vector<std::string>{"pd-" + second});
  tick();  // the answer cleared the wait for the next poll
  ASSERT_TRUE(c().allow);
  EXPECT_EQ(c().allow->Cloud, second);
  app->answerAllow(*c().allow, App::allowChoice::refuse);
  joinTasks();
  EXPECT_EQ(c().note, keepM1Text("cloudAccountRemovedName", {{"name", "Bo's iPad"}}));
  EXPECT_TRUE(revokedAtService(second));
  EXPECT_TRUE(waitingOnEngine().empty());

  // Seen before: passed over; approved by code on this Mac: allowed at once.
  const std::string third = phoneSignsIn("Cy's iPhone");
  c().approved.insert(third);
  engine->Data().Edit([&](standin::zib::StateEdit& edit) {
    edit.Member("cloudPending").push_back({{"device", "pd-" + first}, {"cloud", first}});
  });
  clock.Advance(5s);
  tick();
  EXPECT_FALSE(c().allow);
  EXPECT_EQ(waitingOnEngine(), std::vector<std::string>{"pd-" + first});
  EXPECT_FALSE(revokedAtService(third));

  // An engine without the waiting list is asked once a minute.
  engine->Script({.path = "/api/cloud/pending", .answer = standin::zib::Refusal(404, "not-found")});
  clock.Advance(5s);
  tick();
  EXPECT_TRUE(c().pending.empty());
  EXPECT_EQ(c().pendingNext, clock.Now() + 60s);

  // Refused while signed out: the engine refuses it, the account keeps it.
  c().session.reset();
  app->answerAllow({.Device = "pd-" + first, .Cloud = first, .Name = "Ann's iPhone"},
                   App::allowChoice::refuse);
  joinTasks();
  EXPECT_EQ(c().note, keepM1Text("cloudAccountRemoveSignedOut", {{"name", "Ann's iPhone"}}));
  EXPECT_FALSE(revokedAtService(first));
  EXPECT_TRUE(waitingOnEngine().empty());
}

TEST_F(CloudHousekeeping, TheLoopStepsEveryTwoSecondsOfTheClockUntilItsContextEnds) {
  signInByEmail("quin@example.com");
  app->state->setConnection(appstate::Connection::Online, "");
  auto [ctx, cancel] = base::WithCancel(base::Background());
  std::thread loop([this, ctx] { app->watchCloud(ctx); });
  clock.BlockUntilPending(1);
  clock.Advance(1s);
  EXPECT_EQ(enrolments(), 0) << "no step before two seconds";
  clock.BlockUntilPending(1);
  clock.Advance(1s);
  // The step joins the engine on a background task.
  EXPECT_TRUE(waitFor([&] { return enrolments() == 1; }));
  clock.BlockUntilPending(1);
  cancel();
  loop.join();
  joinTasks();
  EXPECT_TRUE(c().session->Joined);
}

// The housekeeping under a shown main window on the framework's test
// backend, counting the frames the window asks its surface for.
class CloudHousekeepingDrawn : public CloudHousekeeping {
 protected:
  // From a thread of the test while the framework runs: returns once the
  // steps posted so far, the background work they started and the answers
  // that work posted have all run.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      auto ran = std::make_shared<base::Slot<bool>>();
      orvo::App().post([ran] { ran->Put(true); });
      ran->Take();
      joinTasks();
    }
  }
  // Lets the loop take n steps of two seconds each, then settles. `others`
  // is how many timers of the state model wait on the clock besides the
  // loop's.
  void steps(int n) {
    for (int i = 0; i < n; ++i) {
      clock.BlockUntilPending(others + 1);
      clock.Advance(2s);
    }
    clock.BlockUntilPending(others + 1);
    settle();
  }
  // From the test's thread: the frames the main window asked its surface for.
  int framesAsked() {
    auto got = std::make_shared<base::Slot<int>>();
    orvo::App().post(
        [this, got] { got->Put(framework.native(*app->mainWindow()).surface()->framesRequested); });
    return got->Take();
  }

  int others = 0;
  orvo::testing::WindowApp framework;
};

TEST_F(CloudHousekeepingDrawn, StepsAndPollsThatChangeNothingDrawNoFrameAndAWaitingDeviceDoes) {
  connect();
  signInByEmail("olga@example.com");  // the account phoneSignsIn joins
  tick();                             // joins the engine
  ASSERT_TRUE(c().session->Joined) << sayM1Text(c().joinErr);
  ASSERT_TRUE(
      waitFor([&] { return app->state->Snapshot().Connection == appstate::Connection::Online; }));
  clock.Advance(5s);
  tick();  // the first poll: nobody waits
  ASSERT_TRUE(c().pending.empty());
  others = clock.Pending();

  auto [ctx, cancel] = base::WithCancel(base::Background());
  int atRest = -1;
  bool polled = false;
  int afterPhone = -1;
  std::thread driver;
  framework.runWith([&] {
    app->createMainWindow();
    app->mainWindow()->Show();
    driver = std::thread([&, release = framework.hold()] {
      std::thread loop([this, ctx] { app->watchCloud(ctx); });
      settle();
      const int before = framesAsked();
      // Ten seconds of the clock: five steps and two polls of the engine.
      const base::TimePoint polledBefore = c().pendingNext;
      steps(5);
      atRest = framesAsked() - before;
      polled = c().pendingNext > polledBefore;
      // A device that starts waiting opens the allow dialog: a frame.
      phoneSignsIn("Una's iPad");
      steps(3);
      afterPhone = framesAsked() - before;
      cancel();
      loop.join();
      joinTasks();
      release();
    });
  });
  driver.join();
  EXPECT_TRUE(polled) << "the engine was asked within the ten seconds";
  EXPECT_EQ(atRest, 0);
  EXPECT_GE(afterPhone, 1);
  EXPECT_TRUE(c().allowOpen);
}

}  // namespace cloud_account_flow_test
}  // namespace kuvo::mac
