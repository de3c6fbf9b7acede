// Tests of the power, network, now-playing, dialog and global-shortcut
// modules over the test backend.

#include <gtest/gtest.h>

#include "orvo/app_parts.h"
#include "orvo/app_test_support.h"
#include "orvo/internal/platform/unsupported.h"
#include "orvo/system/dialog.h"
#include "orvo/system/global_shortcut.h"
#include "orvo/system/network.h"
#include "orvo/system/now_playing.h"
#include "orvo/system/power.h"

namespace orvo {
namespace {

using testing::FrameworkApp;

TEST(Power, TwoListenersRequestTheWatchOnceAndOnlyWhenReady) {
  FrameworkApp t;
  t.app().Power().OnResume([] {});
  t.app().Power().OnResume([] {});
  // Starts at -1 so that a callback that never ran cannot be mistaken for zero watches.
  int watchesWhenReady = -1;
  t.runWith([&] {
    // The watch was requested by the first ready pass, before this one.
    watchesWhenReady = t.backend().power().watches;
    // A listener for another event, added while the application runs, must share the existing
    // watch; the count is checked again after the run.
    t.app().Power().OnSuspend([] {});
  });
  EXPECT_EQ(watchesWhenReady, 1);
  EXPECT_EQ(t.backend().power().watches, 1);
}

TEST(Power, AnEventFiresOnlyItsOwnListenersAndUnknownNamesNothing) {
  FrameworkApp t;
  std::vector<std::string> heard;
  t.app().Power().OnResume([&] { heard.push_back("resume 1"); });
  t.app().Power().OnSuspend([&] { heard.push_back("suspend"); });
  t.app().Power().OnLockScreen([&] { heard.push_back("lock"); });
  t.app().Power().OnResume([&] { heard.push_back("resume 2"); });
  t.runWith([&] {
    t.backend().handler()->PowerEvent("resume");
    // No listener can be registered for this name, and it must not disturb the delivery of the
    // event that follows.
    t.backend().handler()->PowerEvent("hibernate");
    t.backend().handler()->PowerEvent("lock-screen");
  });
  // Events keep the order in which they were sent, and listeners of one event the order in which
  // they were added. So "resume 2", added last, is heard before "lock", and "suspend" is missing
  // because it was never sent.
  EXPECT_EQ(heard, (std::vector<std::string>{"resume 1", "resume 2", "lock"}));
}

TEST(Network, OnlyChangedReportsFireTheListeners) {
  FrameworkApp t;
  std::vector<NetworkStatus> heard;
  t.app().Network().OnChange([&](NetworkStatus s) { heard.push_back(s); });
  t.runWith([&] {
    platform::AppHandler& h = *t.backend().handler();
    h.NetworkChanged({.Online = false, .Metered = false});  // as it starts: nothing
    h.NetworkChanged({.Online = true, .Metered = false});
    // Equal to the report before it, so it is swallowed; the next one differs only in Metered and
    // still counts as a change.
    h.NetworkChanged({.Online = true, .Metered = false});
    h.NetworkChanged({.Online = true, .Metered = true});
  });
  EXPECT_EQ(heard, (std::vector<NetworkStatus>{{.Online = true, .Metered = false},
                                               {.Online = true, .Metered = true}}));
  EXPECT_EQ(t.backend().network().watches, 1);
}

TEST(NowPlaying, MediaCommandsReachTheHookOnlyWhenOneIsInstalled) {
  FrameworkApp t;
  std::vector<platform::MediaCommand> heard;
  t.runWith([&] {
    // Sent before a hook exists, this command is dropped and not kept for later: only kNext is
    // heard.
    t.backend().handler()->MediaCommand(platform::MediaCommand::kPlay, std::chrono::seconds(1));
    SetNowPlayingHook([&](platform::MediaCommand c, base::Duration) { heard.push_back(c); });
    t.backend().handler()->MediaCommand(platform::MediaCommand::kNext, std::chrono::seconds(2));
    // The hook is set without naming an application and captures the local vector, so it is
    // removed before the test's variables go away.
    SetNowPlayingHook(nullptr);
  });
  EXPECT_EQ(heard, (std::vector<platform::MediaCommand>{platform::MediaCommand::kNext}));
}

TEST(Dialog, OpenOnTheMainThreadAnswersAfterTheDialogWhileTheLoopTurns) {
  FrameworkApp t;
  // The answer is queued up front, and the test backend gives it to the next open dialog.
  t.backend().dialogs().openAnswers.push_back({"/a", "/b"});
  base::Result<std::vector<std::string>> chosen;
  bool otherWorkRan = false;
  t.runWith([&] {
    t.app().post([&] { otherWorkRan = true; });
    chosen = t.app().Dialog().Open({.Title = "Pick", .Multiple = true});
    // Checked right after Open returns, still inside the same callback. The task posted above can
    // only have run by now if the loop kept turning while Open waited.
    EXPECT_TRUE(otherWorkRan);
  });
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(t.backend().dialogs().shown, (std::vector<std::string>{"Pick"}));
}

TEST(Dialog, OpenAfterTheApplicationFinishedShowsNothing) {
  FrameworkApp t;
  // An empty run brings the application to its end, so the loop has stopped before Open is called.
  t.runWith([] {});
  base::Result<std::vector<std::string>> chosen = t.app().Dialog().Open({.Title = "Late"});
  ASSERT_FALSE(chosen.has_value());
  EXPECT_EQ(chosen.error().Message(), "orvo: the event loop has stopped");
  // The refusal comes before the backend is asked, so no dialog titled "Late" is recorded.
  EXPECT_TRUE(t.backend().dialogs().shown.empty());
}

TEST(DialogDeathTest, OpenBeforeRunStops) {
  FrameworkApp t;
  // The expected text is a regular expression, which is why its parentheses are escaped. The
  // statement dies in a child process, so the test program itself goes on.
  EXPECT_DEATH((void)t.app().Dialog().Open({}),
               "orvo: Dialog.Open called before App.Run; call it once the application is ready "
               "\\(App.WhenReady\\)");
}

TEST(GlobalShortcut, ARefusedRegistrationKeepsNothingAndUnknownPressesDoNothing) {
  FrameworkApp t;
  base::Result<int> id;
  t.runWith([&] {
    // FAIL inside the handler turns any call of it into a test failure, which would show that the
    // refused registration had been kept.
    id = t.app().GlobalShortcut().Register("Alt+Space", [] { FAIL() << "never registered"; });
    // No id was handed out, so 1 is unknown to the module; both the press and the Unregister below
    // must pass without effect.
    t.backend().handler()->HotkeyPressed(1);
    t.app().GlobalShortcut().Unregister(1);
  });
  ASSERT_FALSE(id.has_value());
  EXPECT_TRUE(base::Is(id.error(), platform::ErrUnsupported()));
}

}  // namespace
}  // namespace orvo
