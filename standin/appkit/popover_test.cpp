// Stand-in popovers: where a shown popover's window goes for each edge, the
// presses that close a transient one, and global monitors.

#include "standin/appkit/popover.h"

#include <gtest/gtest.h>

#include "standin/appkit/appkit.h"
#include "standin/appkit/event.h"
#include "standin/appkit/window.h"
#include "standin/darwin/block.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/message.h"
#include "standin/darwin/test_support.h"

namespace standin::appkit {
namespace {

using darwin::CGRect;
using darwin::CGSize;
using darwin::ObjectAs;
using darwin::Send;

// Drives popovers through messages, as a program would, and checks the panel's frame, the delegate
// calls and the shown state. A delegate class made at run time writes each call it hears to this
// shared log and answers popoverShouldClose: from a global flag. The fixture builds a window, a
// popover and its content anew for each test and resets log and flag, because both outlive a
// single test. Presses go in through DeliverInput for this application and DeliverElsewhere for
// others.
std::vector<std::string>& popoverLog() {
  static auto* heard = new std::vector<std::string>();
  return *heard;
}
bool gPopoverMayClose = true;

bool popoverShouldClose(darwin::Object&, Id) {
  popoverLog().push_back("shouldClose");
  return gPopoverMayClose;
}
void popoverDidClose(darwin::Object&, Id) { popoverLog().push_back("didClose"); }

// The class is registered under a process-wide name, so the static makes that happen once however
// many tests ask for it.
Id popoverDelegateClass() {
  static Id cls = [] {
    darwin::ClassBuilder<darwin::Object> b(darwin::GetRuntime(), "StandinTestPopoverDelegate",
                                           "NSObject");
    b.Method<&popoverShouldClose>("popoverShouldClose:");
    b.Method<&popoverDidClose>("popoverDidClose:");
    return b.Class().AsId();
  }();
  return cls;
}

Id make(const char* cls) { return Send<Id>(darwin::GetRuntime().FindClass(cls)->AsId(), "new"); }

class StandinPopoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Install();
    SetScreens({{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 1, 1, "Main"}});
    popoverLog().clear();
    gPopoverMayClose = true;
    // Style mask 0 gives a borderless window, so its content starts at the frame's origin (100,
    // 100) and view coordinates turn into screen ones by adding 100.
    window_ =
        Send<Id>(Send<Id>(darwin::GetRuntime().FindClass("NSWindow")->AsId(), "alloc"),
                 "initWithContentRect:styleMask:backing:defer:", CGRect{{100, 100}, {400, 300}},
                 Word{0}, Word{2}, false);
    // TearDown closes the window and then releases it, so closing must not use up the fixture's
    // reference.
    Send<void>(window_, "setReleasedWhenClosed:", false);
    delegate_ = Send<Id>(popoverDelegateClass(), "new");
    content_ = Send<Id>(Send<Id>(darwin::GetRuntime().FindClass("NSView")->AsId(), "alloc"),
                        "initWithFrame:", CGRect{{0, 0}, {100, 60}});
    controller_ = make("NSViewController");
    Send<void>(controller_, "setView:", content_);
    popover_ = make("NSPopover");
    Send<void>(popover_, "setContentViewController:", controller_);
    Send<void>(popover_, "setContentSize:", CGSize{100, 60});
    Send<void>(popover_, "setDelegate:", delegate_);
  }
  void TearDown() override {
    // Unset first, because the loop below releases the delegate along with the popover.
    Send<void>(popover_, "setDelegate:", Id{0});
    for (Id id : {popover_, controller_, content_, delegate_}) darwin::Release(id);
    Send<void>(window_, "close");
    darwin::Release(window_);
  }

  void show(Word edge) {
    Send<void>(popover_, "showRelativeToRect:ofView:preferredEdge:", CGRect{{50, 50}, {20, 10}},
               Send<Id>(window_, "contentView"), edge);
  }
  // NewInputEvent hands over a reference, and delivering the event does not consume it, so it is
  // released here.
  static void press(Id window) {
    EventObject& e = NewInputEvent(kLeftMouseDown, window);
    DeliverInput(e.AsId());
    darwin::Release(e.AsId());
  }

  darwin::testing::ScopedPool pool_;
  Id window_ = 0, delegate_ = 0, content_ = 0, controller_ = 0, popover_ = 0;
};

TEST_F(StandinPopoverTest, TheWindowGoesOnThePreferredEdge) {
  // The positioning rectangle lies at (150, 150, 20, 10) on screen.
  struct Case {
    Word edge;
    CGRect want;
  };
  // The rectangle's centre is (160, 155). Edge 2 starts at its right side, 170, with y 155 - 30 =
  // 125; edge 3 starts at its top, 160, with x 160 - 50 = 110.
  const Case cases[] = {
      {0, {{50, 125}, {100, 60}}},
      {1, {{110, 90}, {100, 60}}},
      {2, {{170, 125}, {100, 60}}},
      {3, {{110, 160}, {100, 60}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    show(c.edge);
    // Showing moves the content view into the panel, so the view's window is the way to reach it.
    Id panel = Send<Id>(content_, "window");
    ASSERT_NE(panel, 0u);
    EXPECT_EQ(ObjectAs<WindowObject>(panel).frame, c.want);
    EXPECT_TRUE(Send<bool>(panel, "isVisible"));
    // Needed before the next case, since showing a popover that is already shown does nothing.
    Send<void>(popover_, "close");
    EXPECT_FALSE(Send<bool>(panel, "isVisible"));
  }
  // One entry per closing and no "shouldClose", because close does not ask the delegate.
  EXPECT_EQ(popoverLog(), std::vector<std::string>(4, "didClose"));
}

TEST_F(StandinPopoverTest, PressesOutsideCloseOnlyTransientPopoversThatAgree) {
  struct Case {
    std::int64_t behaviour;
    bool agrees;
    bool inside;
    std::vector<std::string> heard;
    bool shownAfter;
  };
  // In order: the delegate agrees, the delegate refuses, the press lands in the popover's own
  // panel, and the popover is not transient. The last two must not even ask the delegate.
  const Case cases[] = {
      {1, true, false, {"shouldClose", "didClose"}, false},
      {1, false, false, {"shouldClose"}, true},
      {1, true, true, {}, true},
      {0, true, false, {}, true},
  };
  for (const Case& c : cases) {
    // Packs the case into one number: 110 is behaviour 1, agreeing, pressed outside.
    SCOPED_TRACE(c.behaviour * 100 + c.agrees * 10 + c.inside);
    popoverLog().clear();
    gPopoverMayClose = c.agrees;
    Send<void>(popover_, "setBehavior:", c.behaviour);
    show(1);
    press(c.inside ? Send<Id>(content_, "window") : window_);
    EXPECT_EQ(popoverLog(), c.heard);
    EXPECT_EQ(Send<bool>(popover_, "isShown"), c.shownAfter);
    // Ends the showing for cases that left it open. The "didClose" this may log is cleared at the
    // start of the next case.
    Send<void>(popover_, "close");
  }
}

TEST_F(StandinPopoverTest, GlobalMonitorsHearTheirTypesElsewhere) {
  // The monitor stays for the process, so what it records must too.
  static auto* heardTypes = new std::vector<Word>();
  std::vector<Word>& heard = *heardTypes;
  heard.clear();
  Id block = darwin::MakeBlock<void(Id)>(
      [](Id event) { heardTypes->push_back(ObjectAs<EventObject>(event).type); });
  Send<Id>(darwin::GetRuntime().FindClass("NSEvent")->AsId(),
           "addGlobalMonitorForEventsMatchingMask:handler:", Word{1} << kRightMouseDown, block);
  // The monitor holds its own copy of the block, so it must still work after this release.
  darwin::Release(block);
  Send<void>(popover_, "setBehavior:", std::int64_t{1});
  show(1);
  // The mouse-up matches neither the monitor's mask nor the types that close popovers; the right
  // mouse-down matches both.
  for (Word type : {kLeftMouseUp, kRightMouseDown}) {
    EventObject& e = NewInputEvent(type, 0);
    DeliverElsewhere(e.AsId());
    darwin::Release(e.AsId());
  }
  EXPECT_EQ(heard, std::vector<Word>{kRightMouseDown});
  EXPECT_FALSE(Send<bool>(popover_, "isShown"));
}

}  // namespace
}  // namespace standin::appkit
