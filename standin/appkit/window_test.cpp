// Stand-in windows: what AppKit tells a window's delegate, in AppKit's order,
// for the program's changes and for what the X server reports.

#include "standin/appkit/window.h"

#include <gtest/gtest.h>

#include "standin/appkit/appkit.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/test_support.h"

namespace standin::appkit {
namespace {

using darwin::CGRect;
using darwin::ObjectAs;
using darwin::Send;

std::vector<std::string>& heardLog() {
  static auto* heard = new std::vector<std::string>();
  return *heard;
}

bool gAllowClose = true;

void hear(darwin::Object&, Id note) {
  heardLog().push_back(darwin::TextOf(darwin::ObjectAt(note).Get<Word>("name")));
}

bool shouldClose(darwin::Object&, Id) {
  heardLog().push_back("shouldClose");
  return gAllowClose;
}

Id delegateClass() {
  static Id cls = [] {
    darwin::ClassBuilder<darwin::Object> b(darwin::GetRuntime(), "StandinTestWindowDelegate",
                                           "NSObject");
    for (const char* sel :
         {"windowDidMove:", "windowDidResize:", "windowDidBecomeKey:", "windowDidResignKey:",
          "windowWillClose:", "windowDidMiniaturize:", "windowDidDeminiaturize:",
          "windowWillEnterFullScreen:", "windowDidEnterFullScreen:", "windowWillExitFullScreen:",
          "windowDidExitFullScreen:"}) {
      b.Method<&hear>(sel);
    }
    b.Method<&shouldClose>("windowShouldClose:");
    return b.Class().AsId();
  }();
  return cls;
}

// Hears occlusion changes only, with the state the window answers then.
void hearOcclusion(darwin::Object&, Id note) {
  Id window = darwin::ObjectAt(note).Get<Word>("object");
  heardLog().push_back(Send<Word>(window, "occlusionState") == kOcclusionVisible ? "shown"
                                                                                 : "hidden");
}

Id occlusionDelegateClass() {
  static Id cls = [] {
    darwin::ClassBuilder<darwin::Object> b(darwin::GetRuntime(), "StandinTestOcclusionDelegate",
                                           "NSObject");
    b.Method<&hearOcclusion>("windowDidChangeOcclusionState:");
    return b.Class().AsId();
  }();
  return cls;
}

class StandinWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Install();
    SetScreens({{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 1, 1, "Main"}});
    heardLog().clear();
    gAllowClose = true;
    delegate_ = Send<Id>(delegateClass(), "new");
  }
  void TearDown() override { Send<void>(delegate_, "release"); }

  Id makeWindow(Word mask) {
    Id w = Send<Id>(Send<Id>(darwin::GetRuntime().FindClass("NSWindow")->AsId(), "alloc"),
                    "initWithContentRect:styleMask:backing:defer:", CGRect{{100, 100}, {400, 300}},
                    mask, Word{2}, false);
    Send<void>(w, "setDelegate:", delegate_);
    return w;
  }

  darwin::testing::ScopedPool pool_;
  Id delegate_ = 0;
};

TEST_F(StandinWindowTest, TitledContentSitsBelowA28PointTitleBar) {
  Id w = makeWindow(1 | 2);
  EXPECT_EQ(ObjectAs<WindowObject>(w).frame, (CGRect{{100, 100}, {400, 328}}));
  CGRect content = Send<CGRect>(w, "contentRectForFrameRect:", CGRect{{0, 0}, {400, 328}});
  EXPECT_EQ(content, (CGRect{{0, 0}, {400, 300}}));
  Id fullSize = makeWindow(1 | (1 << 15));
  EXPECT_EQ(ObjectAs<WindowObject>(fullSize).frame.size.height, 300);
  Send<void>(w, "close");
  Send<void>(fullSize, "close");
}

TEST_F(StandinWindowTest, ProgramChangesTellTheDelegateInAppKitsOrder) {
  Id w = makeWindow(1 | 2 | 8);
  Send<void>(w, "makeKeyAndOrderFront:", Word{0});
  Send<void>(w, "setFrame:display:", CGRect{{50, 60}, {500, 400}}, true);
  Send<void>(w, "toggleFullScreen:", Word{0});
  Send<void>(w, "toggleFullScreen:", Word{0});
  Send<void>(w, "miniaturize:", Word{0});
  Send<void>(w, "deminiaturize:", Word{0});
  EXPECT_EQ(heardLog(),
            (std::vector<std::string>{
                "NSWindowDidBecomeKeyNotification", "NSWindowDidResizeNotification",
                "NSWindowDidMoveNotification", "NSWindowWillEnterFullScreenNotification",
                "NSWindowDidResizeNotification", "NSWindowDidMoveNotification",
                "NSWindowDidEnterFullScreenNotification", "NSWindowWillExitFullScreenNotification",
                "NSWindowDidResizeNotification", "NSWindowDidMoveNotification",
                "NSWindowDidExitFullScreenNotification", "NSWindowDidResignKeyNotification",
                "NSWindowDidMiniaturizeNotification", "NSWindowDidDeminiaturizeNotification"}));
  Send<void>(w, "close");
}

// What the X server reports arrives as the notifications of the same changes
// (the window's X number is set by hand: the test runs offscreen).
TEST_F(StandinWindowTest, XServerReportsBecomeNotifications) {
  Id w = makeWindow(1 | 2 | 8);
  Send<void>(w, "orderFront:", Word{0});
  auto& window = ObjectAs<WindowObject>(w);
  window.x = 4242;
  XWindowConfigured(4242, {300, 200, 400, 328});  // the top-left at (300, 200)
  EXPECT_EQ(window.frame, (CGRect{{300, 900 - 200 - 328}, {400, 328}}));
  XWindowConfigured(4242, {300, 200, 400, 328});  // the echo of a known frame says nothing
  XWindowFocusChanged(4242, true);
  XWindowFocusChanged(4242, false);
  gAllowClose = false;
  XWindowCloseRequested(4242);
  EXPECT_TRUE(Send<bool>(w, "isVisible"));
  gAllowClose = true;
  window.x = 0;  // no X window to destroy offscreen
  Send<void>(w, "performClose:", Word{0});
  EXPECT_EQ(heardLog(), (std::vector<std::string>{"NSWindowDidMoveNotification",
                                                  "NSWindowDidBecomeKeyNotification",
                                                  "NSWindowDidResignKeyNotification", "shouldClose",
                                                  "shouldClose", "NSWindowWillCloseNotification"}));
}

// The occlusion state and its notifications: offscreen it follows ordering
// and miniaturising; with an X window, what the X server last reported about
// mapping and covering decides as well.
TEST_F(StandinWindowTest, OcclusionStateFollowsOrderingAndTheXServer) {
  Id delegate = Send<Id>(occlusionDelegateClass(), "new");
  std::vector<std::string>& told = heardLog();
  Id w = makeWindow(1 | 2 | 8);
  Send<void>(w, "setDelegate:", delegate);
  auto& window = ObjectAs<WindowObject>(w);
  EXPECT_EQ(Send<Word>(w, "occlusionState"), Word{0});
  Send<void>(w, "orderFront:", Word{0});
  Send<void>(w, "miniaturize:", Word{0});
  Send<void>(w, "deminiaturize:", Word{0});
  Send<void>(w, "orderOut:", Word{0});
  Send<void>(w, "orderOut:", Word{0});
  EXPECT_EQ(told, (std::vector<std::string>{"shown", "hidden", "shown", "hidden"}));
  told.clear();

  // With an X window (its number set by hand: the test runs offscreen), the
  // state waits for the server's map report and follows its later reports,
  // whoever unmapped or covered the window.
  window.x = 4242;
  Send<void>(w, "orderFront:", Word{0});
  EXPECT_TRUE(told.empty());
  XWindowMapped(4242, true);
  XWindowCovered(4242, false);
  XWindowCovered(4242, true);
  XWindowCovered(4242, false);
  XWindowMapped(4242, false);
  XWindowMapped(4242, true);
  Send<void>(w, "orderOut:", Word{0});
  XWindowMapped(4242, false);  // the echo of the program's own unmap
  EXPECT_EQ(told,
            (std::vector<std::string>{"shown", "hidden", "shown", "hidden", "shown", "hidden"}));
  window.x = 0;
  Send<void>(w, "close");
  Send<void>(delegate, "release");
}

TEST_F(StandinWindowTest, ZoomFillsTheVisibleFrameAndRestores) {
  Id w = makeWindow(1 | 8);
  EXPECT_FALSE(Send<bool>(w, "isZoomed"));
  Send<void>(w, "zoom:", Word{0});
  EXPECT_TRUE(Send<bool>(w, "isZoomed"));
  EXPECT_EQ(ObjectAs<WindowObject>(w).frame, (CGRect{{0, 0}, {1440, 875}}));
  Send<void>(w, "zoom:", Word{0});
  EXPECT_EQ(ObjectAs<WindowObject>(w).frame, (CGRect{{100, 100}, {400, 328}}));
  Send<void>(w, "close");
}

// A window nobody has clicked yet must still have a view that takes the
// keys typed into it once it shows.
TEST_F(StandinWindowTest, FirstShowingChoosesAFirstResponder) {
  enum Pick { kNone, kFirstField, kSecondField };
  struct Case {
    const char* name;
    Pick initial;       // the window's initialFirstResponder
    Pick chosenBefore;  // made first responder before the window shows
    Pick expected;
  };
  const Case cases[] = {
      {"the first view that takes it", kNone, kNone, kFirstField},
      {"the initial first responder", kSecondField, kNone, kSecondField},
      {"a responder chosen before showing stays", kFirstField, kSecondField, kSecondField},
  };
  auto newView = [](const char* cls) {
    Id view = Send<Id>(darwin::GetRuntime().FindClass(cls)->AsId(), "alloc");
    return Send<Id>(view, "initWithFrame:", CGRect{{0, 0}, {100, 20}});
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Id w = makeWindow(1 | 2);
    Id content = Send<Id>(w, "contentView");
    // A plain view first: it refuses, so the choice moves past it.
    Id views[] = {newView("NSView"), newView("NSTextField"), newView("NSTextField")};
    for (Id v : views) {
      Send<void>(content, "addSubview:", v);
      Send<void>(v, "release");
    }
    auto viewOf = [&](Pick p) { return p == kNone ? Id{0} : views[p]; };
    Send<void>(w, "setInitialFirstResponder:", viewOf(c.initial));
    if (c.chosenBefore != kNone) Send<bool>(w, "makeFirstResponder:", viewOf(c.chosenBefore));
    EXPECT_EQ(Send<Id>(w, "firstResponder"), viewOf(c.chosenBefore)) << "not before it shows";
    Send<void>(w, "makeKeyAndOrderFront:", Word{0});
    EXPECT_EQ(Send<Id>(w, "firstResponder"), viewOf(c.expected));
    // Only the first showing chooses: a responder given up stays given up.
    Send<bool>(w, "makeFirstResponder:", Id{0});
    Send<void>(w, "orderOut:", Word{0});
    Send<void>(w, "makeKeyAndOrderFront:", Word{0});
    EXPECT_EQ(Send<Id>(w, "firstResponder"), Id{0});
    Send<void>(w, "close");
  }
}

}  // namespace
}  // namespace standin::appkit
