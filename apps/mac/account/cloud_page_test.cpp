// The account views in headless frames: the sign-in gate's states, the
// resend countdown, the invitation error, notes across a language switch,
// the locked view, the new-device dialog and the approve block.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "apps/mac/account/cloud_test_support.h"
#include "apps/mac/locales/deferred.h"
#include "apps/mac/locales/locale_test_support.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/views/deferred_texts.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "standin/zib/state.h"
#include "standin/zib/state_edit.h"

namespace kuvo::mac {
namespace ui_cloud_test {

namespace ui = orvo::ui;
using namespace std::chrono_literals;

// Frames of a view of app in a headless window, and what they drew.
class viewFrames {
 public:
  // The view is copied into the frame callback, which also captures this object's address, so the
  // object has to stay where it was built. Each frame runs the view and then takes the root of the
  // tree it made for the lookups below.
  viewFrames(std::function<void(const ui::Context&)> view) {
    rt = ui::frametest::testRuntime(
        [this, view](ui::context& c) {
          view(ui::makeContext(&c));
          root = c.root;
        },
        host);
  }
  void frame() {
    // The tests write account fields directly, which the runtime has no way to notice, so it is
    // told of a change before the frame runs.
    rt->changed();
    rt->runFrame();
  }
  // The drawn texts, in tree order.
  std::vector<std::string> texts() {
    std::vector<std::string> out;
    std::function<void(ui::node*)> walk = [&](ui::node* n) {
      // Siblings are walked by the loop and children by recursion, a node before its children.
      // This gives the order that at() counts in.
      for (; n != nullptr; n = n->next) {
        if (!n->text.empty()) out.push_back(n->text);
        walk(n->first);
      }
    };
    walk(root);
    return out;
  }
  bool drew(const std::string& text) {
    for (const std::string& t : texts()) {
      if (t == text) return true;
    }
    return false;
  }
  // The node drawing text; null when none.
  ui::node* find(const std::string& text) {
    // Walks in the same order as texts() and returns the first match. The pointer belongs to the
    // tree of the latest frame, so look a node up again after running another.
    std::function<ui::node*(ui::node*)> walk = [&](ui::node* n) -> ui::node* {
      for (; n != nullptr; n = n->next) {
        if (n->text == text) return n;
        if (ui::node* below = walk(n->first)) return below;
      }
      return nullptr;
    };
    return walk(root);
  }
  // The position of text among the drawn texts; -1 when not drawn.
  int at(const std::string& text) {
    std::vector<std::string> all = texts();
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i] == text) return static_cast<int>(i);
    }
    return -1;
  }

  // Declared before the runtime that uses it, so it is destroyed after it.
  ui::frametest::recordingHost host;
  std::unique_ptr<ui::engine> rt;
  ui::node* root = nullptr;
};

class AccountViews : public testing::cloudFixture {
 protected:
  void SetUp() override {
    cloudFixture::SetUp();
    gate = std::make_unique<viewFrames>([this](const ui::Context& ctx) { app->signInGate(ctx); });
  }
  void TearDown() override {
    // The gate's view calls into app, so it goes before the base class takes that down.
    gate.reset();
    cloudFixture::TearDown();
  }
  locales::ScopedLocale language{"en"};
  std::unique_ptr<viewFrames> gate;
};

TEST_F(AccountViews, TheGateShowsConnectingThenTheMethodsInTheirFixedOrder) {
  gate->frame();
  EXPECT_TRUE(gate->drew(locales::CloudConnecting()));
  EXPECT_FALSE(gate->drew(locales::CloudUnreachable()));
  // Set but empty, unlike the unset list of the first frame: the text changes from connecting to
  // unreachable and the invite field is left out.
  c().methods = std::vector<std::string>{};
  gate->frame();
  EXPECT_TRUE(gate->drew(locales::CloudUnreachable()));
  EXPECT_FALSE(gate->drew(locales::CloudInviteTitle()));

  // Both nodes get the same script, so the result does not depend on which of them answers. The
  // body lists google before github, yet GitHub is expected first on screen, so the load has to
  // put the methods in order.
  for (std::string_view node : {"cn", "intl"}) {
    service->ScriptNode(
        node, {.path = "/v1/auth/methods", .body = R"({"methods":["email","google","github"]})"});
  }
  app->loadMethods();
  joinTasks();
  gate->frame();
  const std::vector<int> order = {
      gate->at(locales::CloudInviteTitle()), gate->at(locales::CloudPickMethod()),
      gate->at(locales::CloudGitHub()),      gate->at(locales::CloudGoogle()),
      gate->at(locales::CloudSendCode()),    gate->at(locales::CloudApproveSignedInMac())};
  for (size_t i = 0; i < order.size(); ++i) {
    // A text that was not drawn has position -1 and fails here, before the comparison could take
    // it for one that comes early.
    EXPECT_GE(order[i], 0) << i;
    if (i > 0) {
      EXPECT_LT(order[i - 1], order[i]) << i;
    }
  }
  c().methods = std::vector<std::string>{"email"};
  gate->frame();
  EXPECT_FALSE(gate->drew(locales::CloudGitHub()));
  EXPECT_TRUE(gate->drew(locales::CloudSendCode()));
}

TEST_F(AccountViews, TheResendCountdownRunsOnTheClockAndTurnsIntoTheButton) {
  // With a delay of 3 the frames see 3, then 2 after one second, and after two more nothing is
  // left, so the button is drawn and "0" is not.
  c().flow = cloud::Flow{.Kind = "email", .To = "ann@example.com", .Resend = 3};
  c().sentAt = clock.Now();
  gate->frame();
  EXPECT_TRUE(gate->drew(locales::CloudCodeSent("ann@example.com")));
  EXPECT_TRUE(gate->drew(locales::CloudResendAfter(3)));
  clock.Advance(1s);
  gate->frame();
  EXPECT_TRUE(gate->drew(locales::CloudResendAfter(2)));
  clock.Advance(2s);
  gate->frame();
  EXPECT_FALSE(gate->drew(locales::CloudResendAfter(0)));
  EXPECT_TRUE(gate->drew(locales::CloudResend()));
}

TEST_F(AccountViews, AnInvitationErrorShowsOnlyWhileItsCodeIsTyped) {
  c().methods = std::vector<std::string>{"email"};
  // Both fields hold the same message, which is what marks the error as one about the invitation.
  c().err = c().inviteErr = inviteMessage("inv-1");
  c().inviteErrFor = "inv-1";
  const std::string shown = inviteMessage("inv-1");
  // The error stays set through all four cases; the last one shows that it returns once the
  // trimmed field holds the refused code again.
  for (const auto& [typed, want] : std::vector<std::pair<std::string, bool>>{
           {"inv-1", true}, {"inv-12", false}, {"", false}, {"  inv-1 ", true}}) {
    c().invite = typed;
    gate->frame();
    EXPECT_EQ(gate->drew(shown), want) << typed;
  }
}

TEST_F(AccountViews, AnAccountNoteKeptInEnglishShowsInChineseAfterASwitch) {
  c().note = keepM1Text("cloudAccountSignedOut");
  gate->frame();
  EXPECT_TRUE(gate->drew("Signed out"));
  language.Set("zh-Hans");
  const std::string chinese = locales::Text(locales::Message("cloudAccountSignedOut"));
  // Without a translation of its own the last check would pass on the English text and prove
  // nothing.
  ASSERT_NE(chinese, "Signed out");
  gate->frame();
  EXPECT_TRUE(gate->drew(chinese));
}

TEST_F(AccountViews, TheCodeWaitShowsGettingACodeThenTheCode) {
  // Only the cancel function is set, as while a code is being fetched; that alone must bring up
  // the wait.
  c().dcodeCancel = [] {};
  gate->frame();
  EXPECT_TRUE(gate->drew(locales::CloudGettingCode()));
  c().dcode = cloud::DeviceCode{.UserCode = "ABCD-EFGH"};
  gate->frame();
  EXPECT_TRUE(gate->drew("ABCD-EFGH"));
  EXPECT_TRUE(gate->drew(locales::CloudWaitingApproval()));
}

TEST_F(AccountViews, TheLockedViewHasThreeStates) {
  appstate::Snapshot snap;
  snap.Connection = appstate::Connection::Disabled;
  // The snapshot is captured by reference, so each change to `snap` below is seen by the next
  // frame without a new window.
  viewFrames locked([&](const ui::Context& ctx) { app->lockedView(ctx, snap); });
  c().session = cloud::Session{.Account = "a1", .Device = "d1"};
  snap.Note = "unjoined";
  locked.frame();
  EXPECT_TRUE(locked.drew(locales::LockedJoining()));
  EXPECT_TRUE(locked.drew(locales::LockedJoiningNote()));

  c().joinErr = keepM1Text("cloudAccountJoinFailed", {{"error", "offline"}});
  locked.frame();
  EXPECT_TRUE(locked.drew(sayM1Text(c().joinErr)));
  EXPECT_TRUE(locked.drew(locales::LockedSignOut()));
  EXPECT_FALSE(locked.drew(locales::CommonRetry())) << "retried by the tick on its own";
  c().joinErr = keepM1Text("cloudAccountOtherAccount");
  // The retry button hangs on this flag: with an error alone, as just before, it is absent.
  c().joinStop = true;
  locked.frame();
  EXPECT_TRUE(locked.drew(locales::CommonRetry()));

  // The join error and the stop flag are still set here, so this also shows that a revoked device
  // takes precedence over them.
  snap.Note = "revoked";
  locked.frame();
  EXPECT_TRUE(locked.drew(locales::LockedRemovedTitle()));
  EXPECT_TRUE(locked.drew(locales::LockedSignInAgain()));
  EXPECT_FALSE(locked.drew(locales::LockedJoining()));
}

TEST_F(AccountViews, TheApproveBlockStaysOpenWhileACodeIsTyped) {
  viewFrames block([&](const ui::Context& ctx) { app->cloudApprove(ctx); });
  block.frame();
  EXPECT_FALSE(block.drew(locales::CloudApproveDetail()));
  c().approveOpen = true;
  block.frame();
  ASSERT_NE(block.find(locales::CloudView()), nullptr);
  EXPECT_TRUE(block.find(locales::CloudView())->IsDisabled()) << "an empty field";
  // Spaces count as typed text for the button, which looks at the raw field.
  c().approveCode = "  ";
  block.frame();
  EXPECT_FALSE(block.find(locales::CloudView())->IsDisabled());
  // The flag is off from here on, so whether the block is open depends on the typed code alone,
  // and clearing that closes it.
  c().approveOpen = false;
  c().approveCode = "AB";
  block.frame();
  EXPECT_TRUE(block.drew(locales::CloudApproveDetail())) << "the typed code keeps it open";
  c().approveCode.clear();
  block.frame();
  EXPECT_FALSE(block.drew(locales::CloudApproveDetail()));
}

// Runs the new-device dialog against a local engine, because the outcome to check is the answer
// that engine receives, not just what is drawn.
class AllowDialog : public testing::cloudEngineFixture {
 protected:
  // The answers the engine received for waiting devices.
  std::vector<std::string> answers() {
    std::vector<std::string> out;
    for (const standin::zib::Call& call : engine->Received()) {
      // Other calls to the same path, such as reads of the waiting devices, are left out, so the
      // counts below are answers alone.
      if (call.method == "POST" && call.path() == "/api/cloud/pending") out.push_back(call.body);
    }
    return out;
  }
  locales::ScopedLocale language{"en"};
};

TEST_F(AllowDialog, EscapeAllowsTheDeviceAndNotMineRefusesIt) {
  connect();
  engine->SetCloud({.joined = true, .account = "acct-local", .device = "host-1"});
  // The dialog's answers go to the engine, so the test waits for the connection before it sets a
  // device.
  ASSERT_TRUE(
      waitFor([&] { return app->state->Snapshot().Connection == appstate::Connection::Online; }));
  viewFrames dialog([&](const ui::Context& ctx) { app->cloudAllowModal(ctx); });

  c().allow = zibapi::CloudPending{.Device = "pd-1", .Name = "Ann's iPhone"};
  c().allowOpen = true;
  dialog.frame();
  EXPECT_TRUE(dialog.drew(locales::CloudDeviceJoined("Ann's iPhone")));
  testing::pressKey(*dialog.rt, orvo::platform::KeyEscape);
  // Checked before joinTasks: the pending device goes at once, while the call to the engine runs
  // as a task.
  EXPECT_FALSE(c().allow);
  joinTasks();
  ASSERT_EQ(answers().size(), 1u);
  EXPECT_NE(answers()[0].find("\"accept\":true"), std::string::npos) << answers()[0];

  c().allow = zibapi::CloudPending{.Device = "pd-2", .Name = "Bo's iPad"};
  c().allowOpen = true;
  dialog.frame();
  ui::node* notMine = dialog.find(locales::CloudNotMine());
  ASSERT_NE(notMine, nullptr);
  // The click goes to the middle of the button as laid out by the last frame, so no frame may run
  // between the lookup and this line.
  testing::clickAt(*dialog.rt, notMine->x + notMine->w / 2, notMine->y + notMine->h / 2);
  EXPECT_FALSE(c().allow);
  joinTasks();
  ASSERT_EQ(answers().size(), 2u);
  EXPECT_NE(answers()[1].find("\"accept\":false"), std::string::npos) << answers()[1];
  // A refusal also leaves a note with the device's name, compared in its kept form so that the
  // language does not matter.
  EXPECT_EQ(c().note, keepM1Text("cloudAccountRemoveSignedOut", {{"name", "Bo's iPad"}}));

  // Set without being opened: answered in the first frame.
  c().allow = zibapi::CloudPending{.Device = "pd-3", .Name = "Cy's iPhone"};
  c().allowOpen = false;
  dialog.frame();
  EXPECT_FALSE(c().allow);
  EXPECT_FALSE(dialog.drew(locales::CloudDeviceJoined("Cy's iPhone")));
  joinTasks();
  // Two answers came before, so a third proves that a device is answered even when its dialog was
  // not shown.
  EXPECT_EQ(answers().size(), 3u);
}

}  // namespace ui_cloud_test
}  // namespace kuvo::mac
