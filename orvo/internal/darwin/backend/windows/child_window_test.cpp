// Child windows on the stand-in: children follow their parent in the stack one
// queue turn after it moved, hide and come back with it, share its level,
// follow it into full screen and go free when it closes.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "standin/appkit/appkit.h"
#include "standin/appkit/window.h"
#include "standin/appkit/window_server.h"
#include "standin/darwin/core_foundation.h"
#include "standin/darwin/object.h"
#include "standin/darwin/test_support.h"

namespace orvo::darwin::backend {
namespace {

using testing::newWindow;
using testing::RecordingWindowHandler;
using testing::theBackend;

using setOptions = std::function<void(platform::WindowOptions&)>;

class ChildWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::appkit::SetScreens({{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 2, 1, "Main"}});
    testing::theHandler();
  }
  void TearDown() override { closeAll(); }

  void closeAll() {
    for (auto w = made_.rbegin(); w != made_.rend(); ++w) (*w)->Close();
    turn();
    made_.clear();
    names_.clear();
  }

  std::shared_ptr<window> make(const std::string& name,
                               const std::shared_ptr<window>& parent = nullptr,
                               const setOptions& set = {}) {
    platform::WindowOptions o;
    o.Title = name;
    o.X = 100;
    o.Y = 100;
    o.Width = 300;
    o.Height = 200;
    o.Movable = o.Resizable = o.Closable = o.Minimizable = o.Fullscreenable = true;
    o.Opacity = 1;
    o.Parent = parent;
    if (set) set(o);
    auto w = newWindow(o, handler_);
    made_.push_back(w);
    names_[w->win] = name;
    return w;
  }

  // One pass of the main run loop: the backend's queued work runs.
  static void turn() {
    standin::darwin::MainRunLoop().RunInMode(standin::darwin::kDefaultMode,
                                             std::chrono::nanoseconds(0),
                                             standin::darwin::ReturnAfter::Timeout);
  }

  // This test's windows on screen, front to back.
  std::string stack() {
    std::string out;
    for (Id w : theBackend().windowsFrontToBack()) {
      if (auto it = names_.find(w); it != names_.end()) out += it->second;
    }
    return out;
  }

  static std::size_t orderCalls(const window& w) {
    return standin::darwin::ObjectAt(w.win).CallsTo("orderWindow:relativeTo:").size();
  }

  standin::darwin::testing::ScopedPool pool_;
  RecordingWindowHandler handler_;
  std::vector<std::shared_ptr<window>> made_;
  std::map<Id, std::string> names_;
};

TEST_F(ChildWindowTest, ClickingTheParentBringsItsFamilyAboveItOneQueueTurnLater) {
  auto p = make("P");
  auto a = make("A", p);
  auto a1 = make("1", a);
  auto b = make("B", p);
  auto o = make("O");
  for (const auto& w : {p, a, a1, b, o}) w->Show();
  turn();
  // Each child went directly above its parent's family: B above A's child.
  EXPECT_EQ(stack(), "OB1AP");

  withPool([&] {
    standin::appkit::ServerPressed(
        standin::darwin::ObjectAs<standin::appkit::WindowObject>(p->win));
  });
  EXPECT_TRUE(p->IsFocused());
  EXPECT_EQ(stack(), "POB1A");
  turn();
  EXPECT_EQ(stack(), "B1APO");
}

TEST_F(ChildWindowTest, ChildrenHideWithTheirParentAndComeBackInOrderUnlessHiddenByThemselves) {
  struct Case {
    const char* name;
    void (window::*hide)();
    void (window::*show)();
    bool bHidesItself;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"Hide and Show", &window::Hide, &window::Show, false, "BAP"},
      {"Hide and Show, B hidden meanwhile", &window::Hide, &window::Show, true, "AP"},
      {"Minimize and Restore", &window::Minimize, &window::Restore, false, "BAP"},
      {"Minimize and Restore, B hidden meanwhile", &window::Minimize, &window::Restore, true, "AP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = make("P");
    auto a = make("A", p);
    auto b = make("B", p);
    for (const auto& w : {p, a, b}) w->Show();
    turn();
    ((*p).*c.hide)();
    EXPECT_EQ(stack(), "");
    EXPECT_TRUE(a->hiddenWithParent);
    EXPECT_TRUE(b->hiddenWithParent);
    if (c.bHidesItself) b->Hide();
    ((*p).*c.show)();
    turn();
    EXPECT_EQ(stack(), c.shown);
    EXPECT_EQ(b->IsVisible(), !c.bHidesItself);
    EXPECT_FALSE(a->hiddenWithParent);
    closeAll();
  }
}

TEST_F(ChildWindowTest, AFullScreenParentTakesItsChildrenAlongAndLetsThemGoWhenItLeaves) {
  struct Case {
    const char* name;
    std::function<void(window&)> leave;
  };
  const std::vector<Case> cases = {
      {"left full screen", [](window& p) { p.SetFullScreen(false); }},
      {"failed to enter it",
       [](window& p) { send(p.delegate.get(), "windowDidFailToEnterFullScreen:", Id{0}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = make("P");
    auto a = make("A", p);
    auto b = make("B", p);
    auto o = make("O");
    for (const auto& w : {p, a, b}) w->Show();
    turn();
    p->SetFullScreen(true);
    EXPECT_TRUE(p->childrenAttached);
    EXPECT_TRUE(a->attached && b->attached);
    EXPECT_EQ(send(a->win, "parentWindow"), p->win);
    EXPECT_EQ(arrayItems(send(p->win, "childWindows")), (std::vector<Id>{a->win, b->win}));
    // AppKit itself keeps attached children above the parent: no queue turn.
    o->Show();
    send(p->win, "orderFront:", Id{0});
    EXPECT_EQ(stack(), "BAPO");

    turn();
    std::size_t before = orderCalls(*b);
    c.leave(*p);
    EXPECT_FALSE(p->childrenAttached);
    EXPECT_FALSE(a->attached || b->attached);
    EXPECT_EQ(send(a->win, "parentWindow"), Id{0});
    EXPECT_TRUE(arrayItems(send(p->win, "childWindows")).empty());
    turn();
    EXPECT_GT(orderCalls(*b), before) << "the children are ordered above the parent again";
    EXPECT_EQ(stack(), "BAPO");
    closeAll();
  }
}

TEST_F(ChildWindowTest, AChildSharesItsParentsLevelAndAModalOneOverAFlyoutTakesTheFlyouts) {
  struct Case {
    const char* name;
    bool parentOnTop;
    std::int64_t flyoutLevel;  // the parent is a flyout at this level when not negative
    setOptions child;
    std::int64_t level;
    bool onTop;
  };
  auto onTop = [](platform::WindowOptions& o) { o.AlwaysOnTop = true; };
  auto modal = [](platform::WindowOptions& o) { o.Modal = true; };
  const std::vector<Case> cases = {
      {"child of a normal parent", false, -1, {}, 0, false},
      {"always-on-top child of a normal parent", false, -1, onTop, 3, true},
      {"child of an always-on-top parent", true, -1, {}, 3, false},
      {"modal child of an always-on-top parent", true, -1, modal, 0, false},
      {"modal window over a pop-up-level flyout", false, 101, modal, 101, true},
      {"always-on-top modal window over a normal-level flyout", false, 0,
       [](platform::WindowOptions& o) { o.Modal = o.AlwaysOnTop = true; }, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = make("P", nullptr, [&](platform::WindowOptions& o) {
      o.AlwaysOnTop = c.parentOnTop;
      if (c.flyoutLevel >= 0) o.Flyout = platform::Flyout{};
    });
    if (c.flyoutLevel >= 0) send(p->win, "setLevel:", c.flyoutLevel);
    auto child = make("C", p, c.child);
    EXPECT_EQ(sendInt(child->win, "level"), c.level);
    EXPECT_EQ(child->IsAlwaysOnTop(), c.onTop);
    closeAll();
  }

  // The parent's wish reaches its children; a child's own wish stays its own.
  auto p = make("P");
  auto a = make("A", p);
  auto b = make("B", p, onTop);
  p->SetAlwaysOnTop(true);
  EXPECT_EQ(sendInt(a->win, "level"), 3);
  p->SetAlwaysOnTop(false);
  EXPECT_EQ(sendInt(a->win, "level"), 0);
  EXPECT_EQ(sendInt(b->win, "level"), 3);
}

TEST_F(ChildWindowTest, OnlyOrderingInReordersTheChildren) {
  for (std::int64_t place : {0, 1, -1}) {
    SCOPED_TRACE(place);
    auto p = make("P");
    auto a = make("A", p);
    p->Show();
    a->Show();
    turn();
    std::size_t before = orderCalls(*a);
    send(p->win, "orderWindow:relativeTo:", place, std::int64_t{0});
    turn();
    EXPECT_EQ(orderCalls(*a) > before, place != 0);
    EXPECT_TRUE(a->IsVisible());
    closeAll();
  }
}

TEST_F(ChildWindowTest, ClosingAParentDetachesItsChildrenAndResetsTheirLevels) {
  for (bool childOnTop : {false, true}) {
    SCOPED_TRACE(childOnTop);
    auto p = make("P", nullptr, [](platform::WindowOptions& o) { o.AlwaysOnTop = true; });
    auto a = make("A", p, [&](platform::WindowOptions& o) { o.AlwaysOnTop = childOnTop; });
    p->Show();
    a->Show();
    p->SetFullScreen(true);
    ASSERT_TRUE(a->attached);
    EXPECT_EQ(sendInt(a->win, "level"), 3);
    p->Close();
    EXPECT_FALSE(a->closed);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_FALSE(a->attached);
    EXPECT_EQ(send(a->win, "parentWindow"), Id{0});
    EXPECT_EQ(sendInt(a->win, "level"), childOnTop ? 3 : 0);
    EXPECT_EQ(a->IsAlwaysOnTop(), childOnTop);
    closeAll();
  }
}

}  // namespace
}  // namespace orvo::darwin::backend
