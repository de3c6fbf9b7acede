// Signing in and out against the stand-in account service: the e-mail code
// and browser flows, the attempt's late results, invitations, method loads,
// sign-out and the account read that finds this Mac removed.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "apps/mac/account/cloud_test_support.h"
#include "apps/mac/internal/cloud/errors.h"
#include "apps/mac/internal/zibapi/identity/credentials.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "apps/mac/internal/zibapi/identity/store.h"
#include "apps/mac/locales/deferred.h"
#include "apps/mac/views/deferred_texts.h"

namespace kuvo::mac {
namespace cloud_signin_test {

using testing::cloudFixture;

// Holds a request at the stand-in until the test lets it go.
class requestGate {
 public:
  // The returned function keeps a pointer to this gate, so the gate must outlive the request that
  // runs it. It marks itself held before it waits, which lets waitHeld() prove that the request is
  // in flight. Neither flag is ever set back: a gate works once, and a request that arrives after
  // release() passes straight through.
  std::function<void()> hold() {
    return [this] {
      std::unique_lock lock(mu_);
      held_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return open_; });
    };
  }
  // Blocks with no time limit, so call it after the step that sends the gated request; if that
  // request never comes, the test hangs here.
  void waitHeld() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [this] { return held_; });
  }
  void release() {
    std::lock_guard lock(mu_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool held_ = false;
  bool open_ = false;
};

std::string text(std::string_view key) { return locales::Text(locales::Message(key)); }

// The permission bits alone, with the file type masked off, or -1 when stat fails, so a missing
// file can't equal an expected mode.
int modeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_mode & 0777);
}

class CloudSignIn : public cloudFixture {};

// Saving a pairing first makes newDevice(false) take its key instead of generating one. The
// sign-in then succeeds at the first try, so the rekey path, which would unpair the engine, stays
// out of this test.
TEST_F(CloudSignIn, AnEmailCodeSignsInUnderThePairingKeyAndKeepsThePrivateSession) {
  base::Result<zibapi::DeviceKey> paired = zibapi::GenerateKey();
  ASSERT_TRUE(paired);
  ASSERT_TRUE(
      app->credStore->Save(zibapi::Credentials{.URL = "http://127.0.0.1:9",
                                               .DeviceID = "d1",
                                               .PrivateKey = *zibapi::MarshalPrivateKey(*paired)}));

  // The outer spaces are there to be trimmed: sendCode() sends the bare address, and the flow's To
  // shows it.
  c().email = "  ann@example.com ";
  app->sendCode();
  joinTasks();
  ASSERT_TRUE(c().flow) << c().err;
  EXPECT_EQ(c().flow->To, "ann@example.com");
  EXPECT_EQ(c().sentAt, clock.Now());
  // finishCode() trims before it counts, so six characters with a space at both ends still pass
  // the length check.
  c().code = " " + service->EmailCode("ann@example.com") + " ";
  app->finishCode();
  joinTasks();
  ASSERT_TRUE(c().hasSession()) << c().err;
  EXPECT_FALSE(c().flow);
  EXPECT_FALSE(c().busy);
  EXPECT_EQ(c().email, "");
  // Who comes from the flow's address through cloud::Mask, so the stored session names the account
  // without the full address.
  EXPECT_EQ(c().session->Who, "a***@example.com");
  EXPECT_EQ(c().session->Region, "intl");
  // The session keeps its key in marshalled form. Parsing it and marshalling it again gives bytes
  // that compare directly with the pairing key's.
  EXPECT_EQ(*zibapi::MarshalPrivateKey(*cloud::ParseKey(c().session->Key)),
            *zibapi::MarshalPrivateKey(*paired));
  // The stand-in holds the pairing key for the new device.
  std::vector<standin::cloud::AccountDevice> devices = service->Devices();
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].point, *zibapi::PublicKeyX963(*paired));
  // The account read follows the sign-in.
  ASSERT_EQ(c().devices.size(), 1u);
  EXPECT_TRUE(c().devices[0].Self);

  const std::string file = pref("cloud.json");
  EXPECT_EQ(modeOf(file), 0600);
  EXPECT_EQ(modeOf(std::filesystem::path(file).parent_path().string()), 0700);
  // A second state built from what is stored shows that the session survives a restart, not just
  // that the one in memory is right.
  std::shared_ptr<cloudState> again = newState();
  ASSERT_TRUE(again->hasSession());
  EXPECT_EQ(again->session->Device, c().session->Device);
}

TEST_F(CloudSignIn, TheAddressAndTheCodeAreCheckedBeforeAnythingIsSent) {
  const std::string badAddress = keepM1Text("cloudAccountInvalidEmail");
  struct address {
    std::string typed;
    bool sent;
  };
  // Blanks inside an address refuse it, while blanks around it are trimmed first. The row that is
  // sent must stay last, because the code checks below use the flow it leaves.
  for (const address& a : std::vector<address>{{"bo @example.com", false},
                                               {"bo@\texample.com", false},
                                               {"example.com", false},
                                               {" bo@example.com ", true}}) {
    // Without this reset a flow from an earlier row would still be set and would pass for a code
    // sent in this round.
    c().flow.reset();
    c().err.clear();
    c().email = a.typed;
    app->sendCode();
    joinTasks();
    EXPECT_EQ(c().flow.has_value(), a.sent) << a.typed;
    EXPECT_EQ(c().err, a.sent ? "" : badAddress) << a.typed;
  }
  ASSERT_TRUE(c().flow);
  const std::string badCode = keepM1Text("cloudAccountInvalidCode");
  struct code {
    std::string typed;
    bool sent;
  };
  int finishes = 0;
  // finishCode() checks length and nothing else, so "abcdef" goes out and the service refuses it.
  // " 12345 " trims to 5 and "1234567" has 7. The last row is six characters of three UTF-8 bytes
  // each: size() counts bytes, so it sees 18, not 6.
  for (const code& k : std::vector<code>{{"abcdef", true},
                                         {" 12345 ", false},
                                         {"1234567", false},
                                         {"\xE5\xB1\xB1\xE5\xB1\xB1\xE5\xB1\xB1\xE5\xB1\xB1"
                                          "\xE5\xB1\xB1\xE5\xB1\xB1",
                                          false}}) {
    c().code = k.typed;
    app->finishCode();
    joinTasks();
    finishes += k.sent;
    // The count is a running total: the first row raises it to 1, and it must still be 1 after the
    // refused rows.
    EXPECT_EQ(received("/v1/auth/code/finish"), finishes) << k.typed;
    EXPECT_EQ(c().err, k.sent ? cloud::Describe(cloud::NewError({400, "bad-code"})) : badCode)
        << k.typed;
    // signIn() drops the flow on success and on a refusal for want of an invitation, but not on a
    // wrong code.
    EXPECT_TRUE(c().flow) << "the flow stays for another try";
  }
}

TEST_F(CloudSignIn, ACancelDuringTheFinishStoresNothingAndRevokesTheLateDevice) {
  c().email = "cy@example.com";
  app->sendCode();
  joinTasks();
  ASSERT_TRUE(c().flow);
  requestGate gate;
  // With answer set to false the script just delays the request; once released, the service
  // handles it itself and really makes the device.
  service->ScriptNode(c().flow->Node.ID,
                      {.path = "/v1/auth/code/finish", .hold = gate.hold(), .answer = false});
  c().code = service->EmailCode("cy@example.com");
  app->finishCode();
  // The cancel has to land while the finish is under way. Cancelled before that, the test would
  // not reach the late login that signIn() must undo.
  gate.waitHeld();
  app->cancelSignIn();
  // cancelSignIn() frees the form at once, while the request is still held. It also raises the
  // attempt number, by which the task later learns that its result is unwanted.
  EXPECT_FALSE(c().busy);
  EXPECT_FALSE(c().flow);
  gate.release();
  joinTasks();
  EXPECT_FALSE(c().hasSession());
  // A late result returns before the task's final UI update, so it leaves no error on the form.
  EXPECT_EQ(c().err, "");
  EXPECT_FALSE(std::filesystem::exists(pref("cloud.json")));
  std::vector<standin::cloud::AccountDevice> devices = service->Devices();
  ASSERT_EQ(devices.size(), 1u) << "the late login made a device";
  EXPECT_TRUE(devices[0].revoked);
}

TEST_F(CloudSignIn, OfTwoQuickMethodLoadsOnlyTheSecondApplies) {
  requestGate gate;
  // The first load is held at "intl", the first node, and would offer
  // GitHub alone; the second gets the service's own list.
  service->ScriptNode(
      "intl",
      {.path = "/v1/auth/methods", .body = R"({"methods":["github"]})", .hold = gate.hold()});
  app->loadMethods();
  gate.waitHeld();
  app->loadMethods();
  std::vector<std::thread> loads;
  {
    // The threads are taken out under their lock so that they can be joined one by one. Joining
    // them all here would wait for the first load, which is still held.
    std::lock_guard lock(tasksMu);
    loads.swap(tasks);
  }
  ASSERT_EQ(loads.size(), 2u);
  // The second load finishes first. Its number matches methodsSeq and it applies; the first load's
  // number is by then one behind, so its reply is dropped when it comes.
  loads[1].join();
  const std::vector<std::string> all = {"github", "google", "email"};
  EXPECT_EQ(c().methods, all);
  gate.release();
  loads[0].join();
  EXPECT_EQ(c().methods, all) << "the first, older reply is dropped";
  EXPECT_EQ(c().methodsNode, "intl");
  EXPECT_EQ(c().methodsErr, "");
}

TEST_F(CloudSignIn, TheBrowserFlowEndsWithTheProvidersLinkAndAStrayLinkChangesNothing) {
  // With no flow open, oauthURL() returns before it even parses the link.
  app->oauthURL("kuvo://login?r=result-stray");
  EXPECT_FALSE(c().busy);
  EXPECT_EQ(c().err, "");
  std::string page;
  app->startOAuth("github", [&](const std::string& url) { page = url; });
  joinTasks();
  ASSERT_TRUE(c().flow) << c().err;
  EXPECT_EQ(c().flow->Kind, "github");
  ASSERT_FALSE(page.empty());
  // The provider's page sends the browser back with the link.
  const std::string origin = page.substr(0, page.find('/', 7));
  httplib::Client browser(origin);
  // httplib does not follow redirects unless told to, so the Location header with the app's link
  // can be read from the reply.
  httplib::Result visit = browser.Get(page.substr(origin.size()));
  ASSERT_TRUE(visit);
  const std::string link = visit->get_header_value("Location");
  ASSERT_TRUE(link.starts_with("kuvo://login?r=")) << link;
  app->oauthURL(link);
  joinTasks();
  ASSERT_TRUE(c().hasSession()) << c().err;
  EXPECT_EQ(c().session->Who, "GitHub");

  // An error link ends a browser flow with the provider's text.
  app->cloud = newState();
  // The first half of the test left a stored session, which the new state may load; this half has
  // to start signed out.
  app->cloud->session.reset();
  // The opener may be null: startOAuth() still stores the flow and just opens no page.
  app->startOAuth("google", nullptr);
  joinTasks();
  ASSERT_TRUE(c().flow);
  app->oauthURL("kuvo://login?error=provider");
  EXPECT_FALSE(c().flow);
  EXPECT_EQ(c().err, text("cloudProviderFailed"));
  // And a link during an e-mail flow is ignored.
  c().err.clear();
  c().email = "dee@example.com";
  app->sendCode();
  joinTasks();
  // This is the same link that ended the browser flow above. Here the flow's kind is "email", so
  // oauthURL() returns before it looks at the error.
  app->oauthURL("kuvo://login?error=provider");
  EXPECT_TRUE(c().flow);
  EXPECT_EQ(c().err, "");
}

TEST_F(CloudSignIn, SignOutAsksRevokesThisDeviceAndDeletesTheSession) {
  signInByEmail("eve@example.com");
  const std::string device = c().session->Device;
  std::vector<std::string> asked;
  bool yes = false;
  // signOut() calls this from its background task, and it refers to locals of the test, so the
  // tasks must be joined before those go.
  app->ask = [&](const std::string& title, const std::string& message, const std::string&,
                 const std::string&) {
    asked.push_back(title + " | " + message);
    return yes;
  };
  app->signOut();
  joinTasks();
  EXPECT_TRUE(c().hasSession()) << "declined";
  EXPECT_FALSE(service->Devices()[0].revoked);
  yes = true;
  app->signOut();
  joinTasks();
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], text("cloudAccountSignOut") + " | " + text("cloudAccountSignOutQuestion"));
  EXPECT_FALSE(c().hasSession());
  EXPECT_EQ(c().note, keepM1Text("cloudAccountSignedOut"));
  EXPECT_TRUE(c().devices.empty());
  // Signing out ends in loadMethods(), which starts another task; the join above has to cover that
  // one too.
  EXPECT_TRUE(c().methods) << "the methods load again";
  EXPECT_FALSE(std::filesystem::exists(pref("cloud.json")));
  ASSERT_EQ(service->Devices().size(), 1u);
  EXPECT_EQ(service->Devices()[0].id, device);
  EXPECT_TRUE(service->Devices()[0].revoked);
}

TEST_F(CloudSignIn, AnAccountReadAnsweredRevokedSignsOutWithTheRemovedNote) {
  signInByEmail("fay@example.com");
  // The device is revoked at the service alone. The Mac still holds its session and learns of the
  // removal from the error code of its next account read.
  ASSERT_TRUE(service->Revoke(c().session->Device));
  app->refreshCloud();
  joinTasks();
  EXPECT_FALSE(c().hasSession());
  EXPECT_EQ(c().note, keepM1Text("cloudAccountRemoved"));
  EXPECT_FALSE(std::filesystem::exists(pref("cloud.json")));
  EXPECT_TRUE(c().methods);
}

TEST_F(CloudSignIn, AnAccountReadOfASessionSignedOutMeanwhileLeavesTheNextSessionAlone) {
  signInByEmail("gil@example.com");
  const std::string first = c().session->Device;
  requestGate gate;
  service->ScriptNode("intl", {.path = "/v1/account", .hold = gate.hold(), .answer = false});
  app->refreshCloud();
  gate.waitHeld();
  std::thread read;
  {
    std::lock_guard lock(tasksMu);
    // refreshCloud() reads the account and the devices in one task, so one thread is expected. It
    // is moved out of the list so that the joins below don't wait for the held read.
    ASSERT_EQ(tasks.size(), 1u);
    read = std::move(tasks[0]);
    tasks.clear();
  }
  // While the read of the first session waits, this Mac signs out and in
  // again; the read then finds the first device revoked.
  app->ask = [](const std::string&, const std::string&, const std::string&, const std::string&) {
    return true;
  };
  app->signOut();
  joinTasks();
  ASSERT_FALSE(c().hasSession());
  // loading is still true from the held read, so the account read this sign-in asks for returns at
  // once and has to be made up later.
  signInByEmail("gil@example.com");
  const std::string second = c().session->Device;
  ASSERT_NE(second, first);
  gate.release();
  read.join();
  // When the old read ends, it sees that the session's device is not the one it asked for, ignores
  // its own answer and calls refreshCloud() again. This join waits for that new read.
  joinTasks();

  ASSERT_TRUE(c().hasSession()) << sayM1Text(c().note);
  EXPECT_EQ(c().session->Device, second);
  EXPECT_NE(c().note, keepM1Text("cloudAccountRemoved"));
  std::shared_ptr<cloudState> stored = newState();
  ASSERT_TRUE(stored->hasSession()) << "the new session stays stored";
  EXPECT_EQ(stored->session->Device, second);
  // The new session's own account read follows.
  ASSERT_EQ(c().devices.size(), 1u);
  EXPECT_EQ(c().devices[0].ID, second);
  EXPECT_EQ(c().account.Device, second);
}

TEST_F(CloudSignIn, InviteMessageTellsARequiredFromAnUnusableInvitation) {
  EXPECT_EQ(inviteMessage(""), text("cloudInviteRequired"));
  // The text depends just on whether an invitation was given; its content is not looked at.
  EXPECT_EQ(inviteMessage("inv-1"), text("cloudInviteUnusable"));
}

class CloudInvites : public cloudFixture {
 protected:
  void SetUp() override {
    // Set ahead of the base SetUp() so that the fixture is built with the option in place.
    serviceOptions.invitesRequired = true;
    cloudFixture::SetUp();
  }
};

TEST_F(CloudInvites, AnInvitationRefusalClearsTheFlowAndSaysWhy) {
  // Both rounds are refused with the same code, and the wording turns on what was typed. "
  // inv-nothing " reaches the service as "inv-nothing", and inviteErrFor keeps that trimmed form.
  // The refusal clears the flow, so each round must ask for a new code.
  for (std::string invite : {"", "  inv-nothing "}) {
    c().invite = invite;
    c().email = "gus@example.com";
    app->sendCode();
    joinTasks();
    ASSERT_TRUE(c().flow);
    c().code = service->EmailCode("gus@example.com");
    app->finishCode();
    joinTasks();
    const std::string trimmed = invite.empty() ? "" : "inv-nothing";
    EXPECT_FALSE(c().hasSession());
    EXPECT_FALSE(c().flow);
    EXPECT_EQ(c().code, "");
    EXPECT_EQ(c().err, inviteMessage(trimmed));
    EXPECT_EQ(c().inviteErr, inviteMessage(trimmed));
    EXPECT_EQ(c().inviteErrFor, trimmed);
  }
}

}  // namespace cloud_signin_test
}  // namespace kuvo::mac
