// Native windows on the stand-in: what the options make, the operations, the
// notifications AppKit sends back and the teardown.

#include "orvo/internal/darwin/backend/windows/window.h"

#include <gtest/gtest.h>

#include "base/std_log.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/coords.h"
#include "orvo/internal/darwin/backend/errors.h"
#include "orvo/internal/darwin/backend/windows/print_jobs.h"
#include "orvo/internal/darwin/backend/windows/window_style.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"
#include "standin/appkit/appkit.h"
#include "standin/darwin/object.h"
#include "standin/darwin/test_support.h"

namespace orvo::darwin::backend {
namespace {

using testing::newWindow;
using testing::RecordingWindowHandler;
using testing::theBackend;

standin::darwin::Object& native(const window& w) { return standin::darwin::ObjectAt(w.win); }

// Each test starts with one screen, 900 points high, which is the height behind the flipped y
// values below. Windows made through make stay alive in made_ until TearDown closes them; closing
// one that a test already closed does nothing more.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::appkit::SetScreens({{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 2, 1, "Main"}});
  }
  void TearDown() override {
    for (auto& w : made_) w->Close();
  }
  std::shared_ptr<window> make(platform::WindowOptions o) {
    auto w = newWindow(o, handler_);
    made_.push_back(w);
    return w;
  }
  // A plain window with every ability on, so that a test states only what differs. Its top edge is
  // 50 below the top of the screen.
  static platform::WindowOptions basic() {
    platform::WindowOptions o;
    o.Title = "Kuvo";
    o.X = 100;
    o.Y = 50;
    o.Width = 400;
    o.Height = 300;
    o.Resizable = o.Movable = o.Minimizable = o.Maximizable = o.Closable = true;
    o.Fullscreenable = true;
    o.HasShadow = true;
    o.Opacity = 1;
    return o;
  }

  // AppKit runs every callback inside a pool; so does each test.
  standin::darwin::testing::ScopedPool pool_;
  // Members are destroyed in reverse order, so the windows in made_ go before the handler they
  // report to.
  RecordingWindowHandler handler_;
  std::vector<std::shared_ptr<window>> made_;
};

// The flip subtracts both y and height from the screen height: 900 - 100.5 - 0 = 799.5, which
// rounds to 800. The -0.5 shows the direction of rounding, going to -1 and not to 0. Back the
// other way, 900 - 50 - 300 = 550.
TEST(WindowCoords, RectFromMacRoundsHalvesAwayFromZero) {
  EXPECT_EQ(rectFromMac(NSRect{{10, 100.5}, {20, 0}}, 900), (platform::Rect{10, 800, 20, 0}));
  EXPECT_EQ(rectFromMac(NSRect{{-0.5, 0}, {2.5, 100}}, 900), (platform::Rect{-1, 800, 3, 100}));
  EXPECT_EQ(rectToMac(platform::Rect{100, 50, 400, 300}, 900), (NSRect{{100, 550}, {400, 300}}));
}

// The form without a height must take it from the primary screen and give the same 800.
TEST_F(WindowTest, RectFromMacReadsThePrimaryScreen) {
  testing::theHandler();
  EXPECT_EQ(primaryScreenHeight(), 900);
  EXPECT_EQ(rectFromMac(NSRect{{0, 100.5}, {0, 0}}), (platform::Rect{0, 800, 0, 0}));
}

// The options decide the style mask, the collection behaviour and the level.
TEST_F(WindowTest, OptionsMakeStyleMaskCollectionBehaviourAndLevel) {
  struct Case {
    const char* name;
    std::function<void(platform::WindowOptions&)> set;
    Word mask;
    Word behaviour;
    std::int64_t level;
  };
  // The expected bits are written as numbers, not with the named constants, so a wrong constant
  // fails here as well.
  const std::vector<Case> cases = {
      {"all abilities", [](auto&) {}, 1 | 2 | 4 | 8, 128, 0},
      {"no abilities",
       [](auto& o) { o.Resizable = o.Minimizable = o.Closable = o.Fullscreenable = false; }, 1, 512,
       0},
      {"frameless", [](auto& o) { o.Frameless = true; }, 1 | 2 | 4 | 8 | (1 << 15), 128, 0},
      {"hidden title bar", [](auto& o) { o.TitleBarStyle = "hidden"; }, 1 | 2 | 4 | 8 | (1 << 15),
       128, 0},
      {"hiddenInset", [](auto& o) { o.TitleBarStyle = "hiddenInset"; }, 1 | 2 | 4 | 8 | (1 << 15),
       128, 0},
      {"other style", [](auto& o) { o.TitleBarStyle = "customButtonsOnHover"; }, 1 | 2 | 4 | 8, 128,
       0},
      {"panel", [](auto& o) { o.Panel = true; }, 1 | 2 | 4 | 8 | (1 << 7), 329, 0},
      {"on top", [](auto& o) { o.AlwaysOnTop = true; }, 1 | 2 | 4 | 8, 128, 3},
      {"panel on top, only closable",
       [](auto& o) {
         // Closable stays on from basic(), hence the 2 in the mask; the level comes from
         // AlwaysOnTop alone and is the same for panels.
         o.Panel = o.AlwaysOnTop = true;
         o.Resizable = o.Minimizable = false;
       },
       1 | 2 | (1 << 7), 329, 3},
      {"not full-screen capable", [](auto& o) { o.Fullscreenable = false; }, 1 | 2 | 4 | 8, 512, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::WindowOptions o = basic();
    c.set(o);
    auto w = make(o);
    EXPECT_EQ(static_cast<Word>(send(w->win, "styleMask")), c.mask);
    EXPECT_EQ(static_cast<Word>(send(w->win, "collectionBehavior")), c.behaviour);
    EXPECT_EQ(sendInt(w->win, "level"), c.level);
    EXPECT_EQ(native(*w).ClassName(), o.Panel ? "OrVoPanel" : "OrVoWindow");
  }
}

// Both lookups, by native window and by delegate, must lead back to the same object, and creating
// a window must not show it.
TEST_F(WindowTest, CreationPlacesTheFrameAndRegistersTheWindow) {
  auto w = make(basic());
  EXPECT_EQ(w->Bounds(), (platform::Rect{100, 50, 400, 300}));
  // A frame size of 400 x 300 leaves the content below the title bar.
  EXPECT_EQ(w->ContentBounds(), (platform::Rect{100, 78, 400, 272}));
  EXPECT_EQ(w->Title(), "Kuvo");
  // With this flag on, AppKit would itself release the window on closing, on top of the release by
  // its owner.
  EXPECT_FALSE(native(*w).Get<bool>("releasedWhenClosed"));
  // 2 is NSWindowTabbingModeDisallowed: the system must not merge these windows into tabs.
  EXPECT_EQ(native(*w).Get<std::int64_t>("tabbingMode"), 2);
  EXPECT_EQ(theBackend().windowByNSWindow(w->win), w);
  EXPECT_EQ(theBackend().windowByDelegate(w->delegate.get()), w);
  EXPECT_FALSE(w->IsVisible());

  platform::WindowOptions content = basic();
  // Here the 300 is the height of the content, so the frame grows by the 28-point title bar to
  // 328.
  content.UseContentSize = true;
  auto c = make(content);
  EXPECT_EQ(c->ContentBounds().Height, 300);
  EXPECT_EQ(c->Bounds().Height, 328);
}

// The title bar is still there but invisible, which is what lets the window become key.
TEST_F(WindowTest, FramelessWindowsHideButtonsYetBecomeKey) {
  platform::WindowOptions o = basic();
  o.Frameless = true;
  o.TitleBarStyle = "hiddenInset";
  auto w = make(o);
  // 0, 1 and 2 are the close, minimise and zoom buttons.
  for (Word i = 0; i < 3; ++i)
    EXPECT_TRUE(sendBool(send(w->win, "standardWindowButton:", i), "isHidden"));
  EXPECT_TRUE(native(*w).Get<bool>("titlebarAppearsTransparent"));
  EXPECT_EQ(native(*w).Get<std::int64_t>("titleVisibility"), 1);
  // Frameless wins over hiddenInset: the window has no toolbar.
  EXPECT_EQ(send(w->win, "toolbar"), 0u);
  // Without a corner radius the layer is not given the system background.
  EXPECT_EQ(w->radius, 0);
  EXPECT_FALSE(w->systemBacking);
  w->Show();
  EXPECT_TRUE(w->IsFocused());

  // With a radius the layer carries both the rounding and the background, and the window must not
  // be opaque or its corners would show.
  o.CornerRadius = 12;
  auto round = make(o);
  EXPECT_TRUE(round->systemBacking);
  Id layer = send(round->view.get(), "layer");
  EXPECT_EQ(sendTyped<double()>(layer, "cornerRadius"), 12);
  EXPECT_NE(send(layer, "backgroundColor"), 0u);
  EXPECT_FALSE(sendBool(round->win, "isOpaque"));
}

TEST_F(WindowTest, PanelsNeverBecomeMainIgnoreEscapeAndStayOnDeactivation) {
  platform::WindowOptions o = basic();
  o.Panel = true;
  auto w = make(o);
  EXPECT_FALSE(sendBool(w->win, "canBecomeMainWindow"));
  EXPECT_TRUE(sendBool(w->win, "canBecomeKeyWindow"));
  // AppKit hides panels by default when the application loses focus, so this has to be switched
  // off.
  EXPECT_FALSE(native(*w).Get<bool>("hidesOnDeactivate"));
  // Escape arrives as cancelOperation:, which closes an ordinary panel; here nothing may close.
  send(w->win, "cancelOperation:", Id{0});
  EXPECT_EQ(handler_.count("Closed"), 0);
}

TEST_F(WindowTest, BoundsRoundTripAndReportMovesAndResizes) {
  auto w = make(basic());
  // Drops whatever creation reported, so that only the events of SetBounds are compared.
  handler_.events.clear();
  w->SetBounds({200, 100, 500, 400});
  EXPECT_EQ(w->Bounds(), (platform::Rect{200, 100, 500, 400}));
  EXPECT_EQ(handler_.events, (std::vector<std::string>{"Resized", "Moved"}));
  handler_.events.clear();
  // With the 28-point title bar this is the frame the window already has (128 - 28 = 100, 372 + 28
  // = 400), so no move or resize may be reported.
  w->SetContentBounds({200, 128, 500, 372});
  EXPECT_EQ(w->Bounds(), (platform::Rect{200, 100, 500, 400}));
  EXPECT_TRUE(handler_.events.empty());
}

// Two handlers keep the events of the two windows apart. The first window's Blurred comes from
// focusing the second, not from a call on itself.
TEST_F(WindowTest, FocusShowsAndReportsKeyChanges) {
  RecordingWindowHandler other;
  auto a = make(basic());
  auto b = newWindow(basic(), other);
  made_.push_back(b);
  a->Focus();
  EXPECT_TRUE(a->IsFocused());
  EXPECT_TRUE(a->IsVisible());
  b->Focus();
  EXPECT_FALSE(a->IsFocused());
  EXPECT_EQ(handler_.events, (std::vector<std::string>{"Focused", "Blurred"}));
  EXPECT_EQ(other.count("Focused"), 1);
  b->Hide();
  EXPECT_FALSE(b->IsVisible());
  EXPECT_EQ(other.count("Blurred"), 1);
  // The handler other is local and gone before TearDown runs, so this window has to be closed
  // while it still exists.
  b->Close();
}

TEST_F(WindowTest, MaximizeMinimizeAndFullScreen) {
  auto w = make(basic());
  w->Maximize();
  EXPECT_TRUE(w->IsMaximized());
  EXPECT_EQ(handler_.count("Maximized"), 1);
  w->Restore();  // not minimised: stays maximised
  EXPECT_TRUE(w->IsMaximized());
  w->Unmaximize();
  EXPECT_FALSE(w->IsMaximized());
  // Leaving the zoomed state brings back the frame from before it.
  EXPECT_EQ(w->Bounds(), (platform::Rect{100, 50, 400, 300}));
  EXPECT_EQ(handler_.count("Unmaximized"), 1);
  w->Show();
  w->Minimize();
  EXPECT_TRUE(w->IsMinimized());
  w->Restore();
  EXPECT_FALSE(w->IsMinimized());
  EXPECT_EQ(handler_.count("Minimized"), 1);
  EXPECT_EQ(handler_.count("Restored"), 1);
  w->SetFullScreen(true);
  EXPECT_TRUE(w->IsFullScreen());
  EXPECT_FALSE(w->IsMaximized());
  // Asking again must not toggle: a second toggle would leave full screen, and the count must stay
  // at 1.
  w->SetFullScreen(true);
  EXPECT_EQ(handler_.count("EnteredFullScreen"), 1);
  w->SetFullScreen(false);
  EXPECT_EQ(handler_.count("LeftFullScreen"), 1);
  EXPECT_EQ(w->Bounds(), (platform::Rect{100, 50, 400, 300}));
}

TEST_F(WindowTest, StyleFlagsAndSizes) {
  auto w = make(basic());
  w->SetResizable(false);
  EXPECT_FALSE(w->IsResizable());
  // Clearing the resizable bit must leave the closable bit as it was.
  EXPECT_TRUE(w->IsClosable());
  w->SetClosable(false);
  EXPECT_FALSE(w->IsClosable());
  w->SetMaximizable(false);
  EXPECT_FALSE(w->IsMaximizable());
  // A width of 0 stands for no limit and reaches AppKit as the largest 32-bit float, while the
  // height stays 500.
  w->SetMaximumSize({0, 500});
  EXPECT_EQ(native(*w).Get<standin::darwin::CGSize>("maxSize"),
            (standin::darwin::CGSize{3.4028234663852886e38, 500}));
  w->SetOpacity(0.5);
  EXPECT_EQ(w->Opacity(), 0.5);
  w->SetContentProtection(true);
  EXPECT_EQ(native(*w).Get<Word>("sharingType"), 0u);
  w->SetAlwaysOnTop(true);
  EXPECT_TRUE(w->IsAlwaysOnTop());
  w->SetAlwaysOnTop(false);
  EXPECT_FALSE(w->IsAlwaysOnTop());
}

// A window that refuses full screen has its bit swapped for the auxiliary one while it is on all
// workspaces, and must get it back afterwards.
TEST_F(WindowTest, AllWorkspacesRestoresFullScreenNone) {
  platform::WindowOptions o = basic();
  o.Fullscreenable = false;
  auto w = make(o);
  w->SetVisibleOnAllWorkspaces(true);
  EXPECT_EQ(static_cast<Word>(send(w->win, "collectionBehavior")), Word{1 | 256});
  w->SetVisibleOnAllWorkspaces(false);
  EXPECT_EQ(static_cast<Word>(send(w->win, "collectionBehavior")), Word{512});
  // Nothing was swapped for this window, so switching off clears the all-spaces bit alone.
  auto capable = make(basic());
  capable->SetVisibleOnAllWorkspaces(true);
  capable->SetVisibleOnAllWorkspaces(false);
  EXPECT_EQ(static_cast<Word>(send(capable->win, "collectionBehavior")), Word{128});
}

TEST_F(WindowTest, MaterialsAndTheirNames) {
  auto w = make(basic());
  std::vector<std::string> lines;
  // Log lines are collected in a local vector, so the previous output has to be put back before
  // the test ends.
  base::WriteFunc previous =
      base::SetLogOutput([&](std::string_view line) { lines.emplace_back(line); });
  w->SetVibrancy("glass");
  ASSERT_NE(w->effect.get(), 0u);
  Id effect = w->effect.get();
  if (hasClass("NSGlassEffectView")) {
    // Native glass, until a material asks for a visual-effect view instead.
    EXPECT_TRUE(w->glass);
    EXPECT_EQ(sendInt(effect, "style"), 0);
    w->SetVibrancy("sidebar");
    EXPECT_FALSE(w->glass);
    effect = w->effect.get();
  } else {
    // Without glass views: the popover material.
    EXPECT_FALSE(w->glass);
    EXPECT_EQ(sendInt(effect, "material"), 6);
    w->SetVibrancy("sidebar");
    // Both names give a visual-effect view here, so the same view is kept and only its material
    // changes.
    EXPECT_EQ(w->effect.get(), effect);
  }
  EXPECT_EQ(sendInt(effect, "material"), 7);
  // The empty name is the regular way to remove an effect, so it logs nothing.
  w->SetVibrancy("");
  EXPECT_EQ(w->effect.get(), 0u);
  EXPECT_TRUE(lines.empty());
  w->SetVibrancy("mica");
  w->SetVibrancy("velvet");
  base::SetLogOutput(previous);
  EXPECT_EQ(w->effect.get(), 0u);
  // One line for two calls: "mica" is a known name, and only "velvet" is reported.
  ASSERT_EQ(lines.size(), 1u);
  // Only the end is compared, which leaves room for any prefix of the logger.
  EXPECT_TRUE(lines[0].ends_with("orvo: unknown vibrancy \"velvet\"\n")) << lines[0];
}

// In full screen the reserved room drops to zero and comes back on leaving, with one
// TitleBarChanged for each change.
TEST_F(WindowTest, TitleBarOfAHiddenTitleBarFollowsFullScreen) {
  platform::WindowOptions o = basic();
  o.TitleBarStyle = "hidden";
  auto w = make(o);
  EXPECT_EQ(w->TitleBar(), (platform::TitleBar{28, 61, 0}));
  w->SetFullScreen(true);
  EXPECT_EQ(w->TitleBar(), (platform::TitleBar{}));
  EXPECT_EQ(handler_.count("TitleBarChanged"), 1);
  w->SetFullScreen(false);
  EXPECT_EQ(w->TitleBar(), (platform::TitleBar{28, 61, 0}));
  EXPECT_EQ(handler_.count("TitleBarChanged"), 2);

  // A custom button position changes both numbers: the height follows from Y and the width from X.
  o.TrafficLightPosition = platform::Point{12, 10};
  auto custom = make(o);
  EXPECT_EQ(custom->TitleBar(), (platform::TitleBar{36, 66, 0}));
  Id close = send(custom->win, "standardWindowButton:", Word{0});
  EXPECT_EQ(sendTyped<NSRect()>(close, "frame").Origin, (NSPoint{12, 10}));
  // A standard title bar lies outside the content, so nothing needs to be reserved.
  EXPECT_EQ(make(basic())->TitleBar(), (platform::TitleBar{}));
}

// With no setting stored the double click zooms. The window is still zoomed when the second one
// minimises it.
TEST_F(WindowTest, DoubleClickOnTheTitleBarZoomsUnlessTheUserSaidOtherwise) {
  auto w = make(basic());
  w->TitleBarDoubleClicked();
  EXPECT_TRUE(w->IsMaximized());
  withPool([] {
    send(send(classNamed("NSUserDefaults"), "standardUserDefaults"),
         "setObject:forKey:", nsString("Minimize"), nsString("AppleActionOnDoubleClick"));
  });
  w->TitleBarDoubleClicked();
  EXPECT_TRUE(w->IsMinimized());
  // Defaults are shared by the whole process, so the key is removed or it would change later
  // tests.
  withPool([] {
    send(send(classNamed("NSUserDefaults"), "standardUserDefaults"),
         "removeObjectForKey:", nsString("AppleActionOnDoubleClick"));
  });
}

// performClose: acts like a click on the close button and asks the handler first. After a refusal
// ShouldClose is the only event and the window stays usable.
TEST_F(WindowTest, UserCloseAsksTheHandlerAndARefusalKeepsTheWindow) {
  auto w = make(basic());
  handler_.allowClose = false;
  send(w->win, "performClose:", Id{0});
  EXPECT_EQ(handler_.events, (std::vector<std::string>{"ShouldClose"}));
  EXPECT_FALSE(w->closed);
  handler_.allowClose = true;
  send(w->win, "performClose:", Id{0});
  EXPECT_TRUE(w->closed);
  EXPECT_EQ(handler_.count("Closed"), 1);
}

// The teardown runs once; a print job still pending fails once with the
// window error; callbacks after it do nothing.
TEST_F(WindowTest, TeardownRunsOnceAndFailsAPendingJobOnce) {
  auto w = make(basic());
  int completions = 0;
  base::Error got;
  bool finished = false;
  // The job has two callbacks: one for the end of the native print operation, and one that hands
  // over the data or the error.
  Word job = addPrintJob(
      w.get(), [&](bool) { finished = true; },
      [&](platform::Bytes data, base::Error err) {
        ++completions;
        got = err;
        EXPECT_TRUE(data.empty());
      });
  withPool([&] {
    Id delegate = w->delegate.get();
    Id nsWindow = w->win;
    // Close may drop the last references, so the test holds its own while it goes on sending
    // messages to both objects.
    send(nsWindow, "retain");
    send(delegate, "retain");
    w->Close();
    w->Close();
    send(nsWindow, "close");
    send(delegate, "windowDidMove:", Id{0});
    send(delegate, "windowWillClose:", Id{0});
    // After the teardown the delegate agrees to close without asking the handler.
    EXPECT_TRUE(sendBool(delegate, "windowShouldClose:", nsWindow));
    release(delegate);
    release(nsWindow);
  });
  EXPECT_TRUE(w->closed);
  EXPECT_EQ(handler_.count("Closed"), 1);
  EXPECT_EQ(handler_.count("Moved"), 0);
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(base::Is(got, ErrWindowDestroyed()));
  EXPECT_EQ(got.Message(), "orvo: window has been destroyed");
  EXPECT_EQ(theBackend().windowByNSWindow(w->win), nullptr);
  // The native operation may end after the window has gone. Its own callback still runs, but the
  // completion already had its error and must not be called again.
  finishPrintJob(job, true);
  EXPECT_TRUE(finished);
  EXPECT_EQ(completions, 1);
}

// Reading takes the list away, so a second call finds it empty.
TEST_F(WindowTest, DroppedFilesAnswerOnce) {
  auto w = make(basic());
  w->dropped = {"/tmp/a.png"};
  EXPECT_EQ(w->DroppedFiles(), (std::vector<std::string>{"/tmp/a.png"}));
  EXPECT_TRUE(w->DroppedFiles().empty());
}

// A second flash replaces the open request, which shows as a new number; switching off leaves 0,
// meaning none.
TEST_F(WindowTest, FlashFrameKeepsOneAttentionRequest) {
  auto w = make(basic());
  w->FlashFrame(true);
  std::int64_t first = w->attention;
  EXPECT_NE(first, 0);
  w->FlashFrame(true);
  EXPECT_NE(w->attention, first);
  w->FlashFrame(false);
  EXPECT_EQ(w->attention, 0);
}

}  // namespace
}  // namespace orvo::darwin::backend
