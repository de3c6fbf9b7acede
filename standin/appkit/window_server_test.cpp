// The stand-in's window server: where windows stand after AppKit's ordering
// calls, levels, AppKit child windows, and what a click does.

#include "standin/appkit/window_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "standin/appkit/appkit.h"
#include "standin/appkit/application.h"
#include "standin/appkit/window.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"
#include "standin/darwin/runtime.h"
#include "standin/darwin/test_support.h"

namespace standin::appkit {
namespace {

using darwin::CGRect;
using darwin::Send;

// Windows are known by one-letter names, so a whole stacking order compares as a short string with
// the frontmost window first.
class WindowServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Install();
    SetScreens({{{{0, 0}, {1440, 900}}, {{0, 0}, {1440, 875}}, 1, 1, "Main"}});
  }
  // The tables also call this by hand after each case and then clear the maps, so the closing call
  // at the end of the test does not close those windows again.
  void TearDown() override {
    for (const auto& [id, name] : names_) Send<void>(id, "close");
  }

  // Public for the steps of the tables.
 public:
  // The window is made but not ordered in; each test does that itself, since the order of showing
  // sets the starting stack.
  Id make(const std::string& name, const char* cls = "NSWindow", Word mask = 1 | 2) {
    Id w = Send<Id>(Send<Id>(darwin::GetRuntime().FindClass(cls)->AsId(), "alloc"),
                    "initWithContentRect:styleMask:backing:defer:", CGRect{{100, 100}, {400, 300}},
                    mask, Word{2}, false);
    names_[w] = name;
    byName_[name] = w;
    return w;
  }

  // The ordered-in windows the program would see, front to back, through
  // windowNumbersWithOptions: and windowWithWindowNumber:.
  std::string order() {
    std::string out;
    // The option value has no effect here, as windowNumbersWithOptions: ignores its argument.
    Id numbers = Send<Id>(darwin::GetRuntime().FindClass("NSWindow")->AsId(),
                          "windowNumbersWithOptions:", Word{16});
    for (Word i = 0; i < Send<Word>(numbers, "count"); ++i) {
      std::int64_t n = Send<std::int64_t>(Send<Id>(numbers, "objectAtIndex:", i), "integerValue");
      Id w = Send<Id>(SharedApplication(), "windowWithWindowNumber:", n);
      // A window this case did not make shows up as "?", so one left over from an earlier case
      // fails the comparison instead of going unnoticed.
      out += names_.contains(w) ? names_[w] : "?";
    }
    return out;
  }

  // Uses at(), so a misspelt name throws instead of adding a nil window to the map.
  Id operator[](const std::string& name) { return byName_.at(name); }
  std::int64_t number(const std::string& name) {
    return Send<std::int64_t>(byName_.at(name), "windowNumber");
  }

 protected:
  // Takes the autoreleased objects, such as the arrays that order() and childWindows ask for.
  darwin::testing::ScopedPool pool_;
  std::map<Id, std::string> names_;
  std::map<std::string, Id> byName_;
};

TEST_F(WindowServerTest, OrderingCallsPlaceWindowsWithinTheirLevels) {
  struct Case {
    const char* name;
    std::function<void(WindowServerTest&)> steps;
    const char* frontToBack;
  };
  auto front = [](WindowServerTest& t, const char* n) { Send<void>(t[n], "orderFront:", Word{0}); };
  const std::vector<Case> cases = {
      {"each ordered in goes in front", [](auto&) {}, "cba"},
      {"to the front and to the back",
       [&](auto& t) {
         // From cba this gives acb, and sending c to the back then gives abc.
         front(t, "a");
         Send<void>(t["c"], "orderBack:", Word{0});
       },
       "abc"},
      {"above and below another",
       [](auto& t) {
         // From cba, c goes directly in front of a, giving bca; then a goes directly behind b,
         // giving bac.
         Send<void>(t["c"], "orderWindow:relativeTo:", std::int64_t{1}, t.number("a"));
         Send<void>(t["a"], "orderWindow:relativeTo:", std::int64_t{-1}, t.number("b"));
       },
       "bac"},
      {"a higher level stays in front",
       [&](auto& t) {
         // Raising a gives acb, and neither c coming to the front nor a going to the back of its
         // own level changes that. Placing b above a first gives bac, which the level sort turns
         // into abc.
         Send<void>(t["a"], "setLevel:", std::int64_t{3});
         front(t, "c");
         Send<void>(t["a"], "orderBack:", Word{0});
         Send<void>(t["b"], "orderWindow:relativeTo:", std::int64_t{1}, t.number("a"));
       },
       "abc"},
      {"ordered out and miniaturised windows are not listed",
       [](auto& t) {
         // Ordering out takes b off the list, while windowNumbersWithOptions: leaves out a because
         // it is miniaturised.
         Send<void>(t["b"], "orderOut:", Word{0});
         Send<void>(t["a"], "miniaturize:", Word{0});
       },
       "c"},
      {"a deminiaturised window comes to the front",
       [&](auto& t) {
         // With a miniaturised, b moves in front of c; a then returns ahead of both.
         Send<void>(t["a"], "miniaturize:", Word{0});
         front(t, "b");
         Send<void>(t["a"], "deminiaturize:", Word{0});
       },
       "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the same stack, cba, because every window is ordered in front of the
    // one before.
    for (const char* n : {"a", "b", "c"}) {
      make(n);
      front(*this, n);
    }
    c.steps(*this);
    EXPECT_EQ(order(), c.frontToBack);
    TearDown();
    names_.clear();
    byName_.clear();
  }
}

TEST_F(WindowServerTest, ChildWindowsComeWithTheirParentUntilRemoved) {
  // Leaves the stack at oyxp. Adding x above p changes nothing, as it already stands there; adding
  // y below p moves it behind, giving oxpy.
  for (const char* n : {"p", "x", "y", "o"}) Send<void>(make(n), "orderFront:", Word{0});
  Send<void>(byName_["p"], "addChildWindow:ordered:", byName_["x"], std::int64_t{1});
  Send<void>(byName_["p"], "addChildWindow:ordered:", byName_["y"], std::int64_t{-1});
  EXPECT_EQ(Send<Id>(byName_["x"], "parentWindow"), byName_["p"]);
  EXPECT_EQ(Send<Word>(Send<Id>(byName_["p"], "childWindows"), "count"), 2u);
  // Added while both are shown, each child takes its place at once.
  EXPECT_EQ(order(), "oxpy");
  // Bringing o forward first separates nothing yet; ordering p in then has to pull x and y past o,
  // one on each side of p.
  Send<void>(byName_["o"], "orderFront:", Word{0});
  Send<void>(byName_["p"], "orderFront:", Word{0});
  EXPECT_EQ(order(), "xpyo");

  Send<void>(byName_["p"], "removeChildWindow:", byName_["x"]);
  EXPECT_EQ(Send<Id>(byName_["x"], "parentWindow"), 0u);
  // With x no longer linked, p takes only y along and x stays behind o, which gives pyox.
  Send<void>(byName_["o"], "orderFront:", Word{0});
  Send<void>(byName_["p"], "orderFront:", Word{0});
  EXPECT_EQ(order(), "pyox");

  // A closed parent lets its children go; they stay where they are.
  Send<void>(byName_["p"], "close");
  // Already closed, so TearDown must not send close to it again.
  names_.erase(byName_["p"]);
  EXPECT_EQ(Send<Id>(byName_["y"], "parentWindow"), 0u);
  EXPECT_EQ(order(), "yox");
}

// Xvfb has no window manager: the stand-in plays AppKit's click-to-front.
TEST_F(WindowServerTest, APressBringsTheWindowForwardAndActivatesUnlessANonactivatingPanel) {
  struct Case {
    const char* name;
    const char* cls;
    Word mask;
    bool keyBefore;
    bool activates;
  };
  // The first case takes the path that makes the window key. In the second it is key already and
  // only has to be ordered to the front. The panel has both the class and the style bit 1 << 7
  // that together hold back activation, yet it still becomes key.
  const std::vector<Case> cases = {
      {"window behind another", "NSWindow", 1 | 2, false, true},
      {"key window behind another", "NSWindow", 1 | 2, true, true},
      {"non-activating panel", "NSPanel", 1 | 2 | (1 << 7), false, false},
  };
  ApplicationObject& app = Application();
  // The application object is shared with other tests in the process, so its state is put back at
  // the end.
  bool wasActive = app.active;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Id w = make("w", c.cls, c.mask);
    Send<void>(w, c.keyBefore ? "makeKeyAndOrderFront:" : "orderFront:", Word{0});
    // Puts o in front, so the order wo below can only come from the press.
    Send<void>(make("o"), "orderFront:", Word{0});
    // Reset after the ordering calls, so that the check sees only what the press itself does.
    app.active = false;
    // Called directly, standing in for the button press an X server would report.
    ServerPressed(darwin::ObjectAs<WindowObject>(w));
    EXPECT_EQ(order(), "wo");
    EXPECT_EQ(KeyWindow(), w);
    EXPECT_EQ(app.active, c.activates);
    TearDown();
    names_.clear();
    byName_.clear();
  }
  app.active = wasActive;
}

}  // namespace
}  // namespace standin::appkit
