// A new Mac signs in with a code that a Mac already signed in approves, both
// against the stand-in account service.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "apps/mac/account/cloud_test_support.h"
#include "apps/mac/internal/cloud/errors.h"
#include "apps/mac/internal/credfile/blob.h"
#include "apps/mac/internal/keychain/item.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "apps/mac/locales/deferred.h"
#include "apps/mac/views/deferred_texts.h"
#include "base/ascii.h"
#include "orvo/app_test_support.h"
#include "orvo/system/secrets.h"

namespace kuvo::mac {
namespace cloud_approve_test {

using testing::cloudFixture;

// Plays both sides of a code sign-in in one process: newMac asks for a code and polls on its own
// threads, while app looks the code up and answers it. Before a test reads state, it lets the work
// of that side finish, with joinTasks or runQueued for app and drainNewMac for newMac. Results are
// checked in each side's cloudState and in the requests the service received. The remaining tests
// cover the device labels, the error texts and a session kept in the keychain.
std::string text(std::string_view key) { return locales::Text(locales::Message(key)); }

class CloudApprove : public cloudFixture {
 protected:
  // The threads of newMac use that App and lock newMacMu, so they are joined before the App is
  // destroyed, and both are gone before the fixture takes down what they talk to.
  void TearDown() override {
    drainNewMac();
    newMac.reset();
    cloudFixture::TearDown();
  }
  // A second application with its own session store, its background work
  // kept apart so that draining the first does not wait for its polling.
  void makeNewMac() {
    // make() puts its result in app, so the first App is set aside, the new one moved to newMac,
    // and the first put back. Afterwards app is again the Mac that approves.
    std::unique_ptr<App> first = std::move(app);
    make();
    newMac = std::move(app);
    app = std::move(first);
    newMac->dispatch = [this](std::function<void()> fn) {
      std::lock_guard lock(newMacMu);
      newMacTasks.emplace_back(std::move(fn));
    };
    std::shared_ptr<cloudState> state = newState();
    // Both Macs share one home folder. The separate path keeps the second from overwriting the
    // first one's session, and the reset makes it start signed out.
    state->blob = std::make_shared<credfile::Blob>(home + "/second/cloud.json");
    state->session.reset();
    newMac->cloud = state;
  }

  // Joins in rounds, because a finished task may have dispatched another. The list is swapped out
  // under the lock but joined without it; a task that dispatches during the join needs the same
  // lock and would otherwise block for good.
  void drainNewMac() {
    for (;;) {
      std::vector<std::thread> started;
      {
        std::lock_guard lock(newMacMu);
        started.swap(newMacTasks);
      }
      if (started.empty()) return;
      for (std::thread& t : started) t.join();
    }
  }

  // Null until makeNewMac runs; tests without a second Mac leave it so.
  std::unique_ptr<App> newMac;
  std::mutex newMacMu;
  std::vector<std::thread> newMacTasks;
};

TEST_F(CloudApprove, ASecondMacSignsInWithACodeApprovedFromTheFirst) {
  signInByEmail("olga@example.com");
  makeNewMac();
  newMac->startCodeSignIn();
  // The code is requested on a thread of newMac, so the service knows it only some time after
  // startCodeSignIn returns.
  ASSERT_TRUE(waitFor([&] { return !service->PendingUserCode().empty(); }));
  const std::string userCode = service->PendingUserCode();

  // Codes no node holds: the expired text, or the unreachable one while a
  // node stays silent.
  c().approveCode = "nope42";
  app->showApproveCode();
  joinTasks();
  EXPECT_EQ(c().approveErr, keepM1Text("cloudApproveExpired"));
  // Same nodes, but a wait of two seconds, so that the silent node below is given up quickly.
  c().client = std::make_shared<cloud::Client>(
      cloud::ClientOptions{.Nodes = c().client->Nodes(), .Wait = std::chrono::seconds(2)});
  service->ScriptNode("cn", {.path = "/v1/auth/device/show", .silent = true});
  app->showApproveCode();
  joinTasks();
  EXPECT_EQ(c().approveErr, keepM1Text("cloudApproveUnreachable"));
  EXPECT_FALSE(c().asking);

  // Typed in lower case with spaces around; denying sends nothing.
  c().approveCode = "  " + base::ToLowerASCII(userCode) + " ";
  // The look-up trims the field and turns it to upper case, so this input is sent as userCode.
  app->showApproveCode();
  joinTasks();
  ASSERT_TRUE(c().asking) << sayM1Text(c().approveErr);
  EXPECT_EQ(c().approveErr, "");
  // Both Apps run on one machine, so the asking device carries this Mac's own name.
  EXPECT_EQ(c().asking->Name, deviceName());
  EXPECT_EQ(askingKind(*c().asking), text("cloudApproveMac"));
  app->answerApprove(false);
  EXPECT_EQ(c().approveNote, keepM1Text("cloudApproveDenied", {{"name", deviceName()}}));
  EXPECT_FALSE(c().asking);
  EXPECT_EQ(c().approveCode, "");
  EXPECT_EQ(received("/v1/auth/device/approve"), 0);

  // The denial told the service nothing, so the same code is still pending and can be looked up
  // again.
  c().approveCode = userCode;
  app->showApproveCode();
  joinTasks();
  ASSERT_TRUE(c().asking);
  // Copied now, because a successful approval resets asking.
  const std::string asking = c().asking->Device;
  app->answerApprove(true);
  joinTasks();
  EXPECT_EQ(c().approveErr, "");
  EXPECT_TRUE(c().approved.contains(asking));
  EXPECT_EQ(c().approveNote, keepM1Text("cloudApproveApproved", {{"name", deviceName()}}));

  // Only here can the join end: newMac polls until its code is approved, and draining it earlier
  // would wait on that.
  drainNewMac();
  cloudState& second = *newMac->cloud;
  ASSERT_TRUE(second.hasSession()) << sayM1Text(second.err);
  EXPECT_EQ(second.session->Who, "device-code");
  EXPECT_EQ(second.session->Account, c().session->Account);
  EXPECT_EQ(second.session->Device, asking);
  EXPECT_FALSE(second.dcode);
  EXPECT_FALSE(second.dcodeCancel);
}

TEST_F(CloudApprove, ALookUpOfACodeTypedOverMeanwhileShowsNoDeviceToApprove) {
  signInByEmail("rita@example.com");
  // A bare client stands for both new Macs, as only their pending codes matter here.
  cloud::Client newMacs({.Nodes = c().client->Nodes()});
  base::Result<cloud::DeviceCode> first = newMacs.StartDeviceCode(
      base::Background(), {.Name = "First Mac", .Key = *zibapi::GenerateKey()});
  base::Result<cloud::DeviceCode> second = newMacs.StartDeviceCode(
      base::Background(), {.Name = "Second Mac", .Key = *zibapi::GenerateKey()});
  ASSERT_TRUE(first && second);
  // Sends a single poll to the node that issued the code, so that a "pending" answer can be seen
  // instead of waited out.
  auto poll = [&](const cloud::DeviceCode& code) {
    return newMacs.call(base::Background(), {code.Node},
                        {.method = "POST",
                         .path = "/v1/auth/device/poll",
                         .body = R"({"deviceCode":")" + code.Code + R"("})"});
  };

  // Must come before the look-up: the held work runs only in runQueued, which leaves room to
  // change the field in between.
  holdDispatch();
  c().approveCode = first->UserCode;
  app->showApproveCode();
  c().approveCode = second->UserCode;  // typed over while the look-up runs
  runQueued();
  EXPECT_FALSE(c().asking) << "the first code's device";
  EXPECT_FALSE(c().approving);
  // Approve now has no device to let in; it would have sent the second code
  // under the first device's name.
  app->answerApprove(true);
  runQueued();
  EXPECT_EQ(received("/v1/auth/device/approve"), 0);

  app->showApproveCode();
  runQueued();
  ASSERT_TRUE(c().asking) << sayM1Text(c().approveErr);
  EXPECT_EQ(c().asking->Name, "Second Mac");
  app->answerApprove(true);
  runQueued();
  EXPECT_EQ(c().approveErr, "");
  EXPECT_EQ(c().approveNote, keepM1Text("cloudApproveApproved", {{"name", "Second Mac"}}));
  EXPECT_TRUE(poll(*second)) << "the device shown is let in";
  base::Result<cloud::Client::Answer> other = poll(*first);
  ASSERT_FALSE(other);
  EXPECT_EQ(cloud::Code(other.error()), "pending");
}

TEST_F(CloudApprove, CancellingTheCodeSignInStopsThePollingAtOnce) {
  makeNewMac();
  newMac->startCodeSignIn();
  ASSERT_TRUE(waitFor([&] { return !service->PendingUserCode().empty(); }));
  newMac->cancelSignIn();
  // Returns soon only if the cancel ended the polling; nobody approves this code.
  drainNewMac();
  EXPECT_FALSE(newMac->cloud->hasSession());
  EXPECT_FALSE(newMac->cloud->busy);
  EXPECT_FALSE(newMac->cloud->dcode);
  EXPECT_EQ(newMac->cloud->err, "");
}

TEST(AskingKind, TheLabelOfTheAskingDevice) {
  struct Case {
    cloud::Asking asking;
    std::string want;
  };
  // The first case is both a host and a Mac: Kind is checked before Platform. An empty platform
  // gets the general label.
  const std::vector<Case> cases = {
      {{.Kind = "host", .Platform = "mac"}, text("cloudApproveHost")},
      {{.Kind = "client", .Platform = "ios"}, "iPhone"},
      {{.Kind = "client", .Platform = "mac"}, text("cloudApproveMac")},
      {{.Kind = "client"}, "Kuvo"},
  };
  for (const Case& c : cases) EXPECT_EQ(askingKind(c.asking), c.want) << c.asking.Platform;
  EXPECT_EQ(describeApprove(cloud::NewError({403, "forbidden"})),
            keepM1Text("cloudApproveForbidden"));
  EXPECT_EQ(describeApprove(cloud::NewError({410, "flow-gone"})),
            keepM1Text("cloudApproveExpired"));
  // The error is wrapped, so it has to be recognized through its chain and not by its text.
  EXPECT_EQ(describeApprove(base::Wrap(cloud::ErrNoAnswer(), "show")),
            keepM1Text("cloudApproveUnreachable"));
  EXPECT_EQ(describeApprove(cloud::NewError({400, "bad-code"})),
            cloud::Describe(cloud::NewError({400, "bad-code"})));
}

TEST_F(CloudApprove, WithoutTheFileStoreTheSessionGoesToTheKeychainItemAndBack) {
  orvo::testing::FrameworkApp framework;
  auto item = std::make_shared<keychain::Item>(orvo::SecretsModule(framework.app()), "cloud");
  std::shared_ptr<cloudState> state = newState();
  // Set before the sign-in, so that the new session is saved to the item and no cloud.json
  // appears.
  state->blob = item;
  app->cloud = state;
  signInByEmail("pia@example.com");
  EXPECT_FALSE(std::filesystem::exists(pref("cloud.json")));
  base::Result<std::string> kept = item->Load();
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->empty());
  base::Result<std::vector<cloud::Node>> nodes = cloud::ParseNodes(service->NodesText());
  std::shared_ptr<cloudState> again = newCloudStateFor(*nodes, item, "intl");
  ASSERT_TRUE(again->hasSession());
  EXPECT_EQ(again->session->Device, c().session->Device);
  // Answers yes to the confirmation, without which signOut would not go on.
  app->ask = [](const std::string&, const std::string&, const std::string&, const std::string&) {
    return true;
  };
  app->signOut();
  joinTasks();
  EXPECT_FALSE(c().hasSession());
  EXPECT_EQ(*item->Load(), "");
}

}  // namespace cloud_approve_test
}  // namespace kuvo::mac
