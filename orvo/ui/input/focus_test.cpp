// Focus groups moved by arrow keys, FocusLeft and FocusBind, through
// scripted key events on a headless host.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/commit.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/direction.h"

namespace orvo::ui {
namespace {

class Focus : public apitest::apiFixture {
 protected:
  void key(platform::Modifiers mods, platform::Key k) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Mods = mods;
    ev.Key = ev.PhysicalKey = k;
    rt->routeEvent(ev);
    ev.Kind = platform::EventKeyUp;
    rt->routeEvent(ev);
  }
  // The index of the focused element among ids, or -1.
  int focusedAt() const {
    for (size_t i = 0; i < ids.size(); i++) {
      if (ids[i] == rt->focused) return static_cast<int>(i);
    }
    return -1;
  }

  std::vector<uint64_t> ids;
};

// before, a group of three (ids 1 to 3), after.
class FocusGroups : public Focus {
 protected:
  void SetUp() override {
    Focus::SetUp();
    view = [this](Context& ctx) {
      ids.clear();
      ids.push_back(Box(ctx).Focusable().ID());
      Element group = Row(ctx).FocusGroup(orient);
      if (rtl) group.Direction(Direction::kRightToLeft);
      group.node()->moreExtra().groupSelects = selects;
      group.Children([&] {
        for (int i = 0; i < 3; i++) {
          Element member = Box(ctx).Focusable();
          if (selects) clicks[i] += member.Clicks();
          ids.push_back(member.ID());
        }
      });
      ids.push_back(Box(ctx).Focusable().ID());
    };
  }

  Orientation orient = Orientation::kHorizontal;
  bool rtl = false, selects = false;
  int clicks[3] = {};
};

TEST_F(FocusGroups, KeysMoveWithinTheGroupAndTabLeavesIt) {
  struct step {
    platform::Modifiers mods;
    platform::Key key;
    int focused;  // index into ids: 0 before, 1 to 3 the members, 4 after
  };
  struct Case {
    const char* name;
    Orientation orient;
    bool rtl;
    std::vector<step> steps;
  };
  constexpr auto none = platform::ModNone;
  constexpr auto shift = platform::ModShift;
  const Case cases[] = {
      {"entered at the last focused member",
       Orientation::kHorizontal,
       false,
       {{none, platform::KeyTab, 1},
        {none, platform::KeyArrowRight, 2},
        {none, platform::KeyTab, 4},
        {shift, platform::KeyTab, 2},
        {shift, platform::KeyTab, 0},
        {none, platform::KeyTab, 2}}},
      {"arrows wrap, Home and End reach the ends",
       Orientation::kHorizontal,
       false,
       {{none, platform::KeyTab, 1},
        {none, platform::KeyArrowLeft, 3},
        {none, platform::KeyArrowRight, 1},
        {none, platform::KeyEnd, 3},
        {none, platform::KeyHome, 1},
        {none, platform::KeyArrowDown, 1}}},
      {"vertical",
       Orientation::kVertical,
       false,
       {{none, platform::KeyTab, 1},
        {none, platform::KeyArrowDown, 2},
        {none, platform::KeyArrowRight, 2},
        {none, platform::KeyArrowUp, 1}}},
      {"mirrored right to left",
       Orientation::kHorizontal,
       true,
       {{none, platform::KeyTab, 1},
        {none, platform::KeyArrowLeft, 2},
        {none, platform::KeyArrowRight, 1}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    orient = k.orient;
    rtl = k.rtl;
    frame();
    rt->focused = ids[0];
    for (size_t i = 0; i < k.steps.size(); i++) {
      SCOPED_TRACE(i);
      key(k.steps[i].mods, k.steps[i].key);
      frame();
      EXPECT_EQ(focusedAt(), k.steps[i].focused);
    }
  }
}

TEST_F(FocusGroups, ASelectingGroupClicksItsNewMember) {
  selects = true;
  frame();
  rt->focused = ids[1];
  key(platform::ModNone, platform::KeyArrowRight);
  frame();
  EXPECT_EQ(focusedAt(), 2);
  EXPECT_TRUE(rt->focusVisible);
  EXPECT_EQ(clicks[0], 0);
  EXPECT_EQ(clicks[1], 1);
}

TEST_F(Focus, FocusLeftOnceAndNotForAChildOrThePopover) {
  struct Case {
    const char* name;
    int to;  // 1 the child, 2 the popover, 3 outside
    int lefts;
  };
  const Case cases[] = {{"child", 1, 0}, {"popover", 2, 0}, {"outside", 3, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    int lefts = 0;
    view = [&](Context& ctx) {
      ids.assign(4, 0);
      Element e = Box(ctx).Focusable();
      ids[0] = e.ID();
      e.Children([&] { ids[1] = Box(ctx).Focusable().ID(); });
      Element popover = Box(ctx).AttachTo(e, 0, 0);
      popover.Children([&] { ids[2] = Box(ctx).Focusable().ID(); });
      ids[3] = Box(ctx).Focusable().ID();
      if (e.FocusLeft()) lefts++;
    };
    frame();
    rt->focused = ids[0];
    frame();
    rt->focused = ids[k.to];
    frame();
    frame();
    EXPECT_EQ(lefts, k.lefts);
  }
}

enum class Pane { kNone, kList, kDetail, kLate };

// Two panes (and a third once `late` is set) bound to `pane`, and an
// unbound element.
class FocusBinding : public Focus {
 protected:
  void SetUp() override {
    Focus::SetUp();
    view = [this](Context& ctx) {
      ids.assign(4, 0);
      ids[0] = Box(ctx).FocusBind(&pane, Pane::kList).ID();
      ids[1] = Box(ctx).FocusBind(&pane, Pane::kDetail).ID();
      ids[2] = Box(ctx).Focusable().ID();
      if (late) ids[3] = Box(ctx).FocusBind(&pane, Pane::kLate).ID();
    };
  }
  Pane pane = Pane::kNone;
  bool late = false;
};

TEST_F(FocusBinding, FocusAndTheVariableFollowEachOther) {
  frame();
  EXPECT_EQ(rt->focused, 0u);

  pane = Pane::kDetail;
  frame();
  EXPECT_EQ(focusedAt(), 1) << "the program chose a member: focused in the same frame";

  rt->focused = ids[0];  // a click on the other member
  frame();
  EXPECT_EQ(pane, Pane::kList);

  rt->focused = ids[2];  // a click outside the members
  frame();
  EXPECT_EQ(pane, Pane::kNone);

  pane = Pane::kList;
  frame();
  EXPECT_EQ(focusedAt(), 0);
  pane = Pane::kNone;
  frame();
  EXPECT_EQ(rt->focused, 0u) << "the zero value clears the focus of a member";

  pane = Pane::kLate;
  frame();
  EXPECT_EQ(rt->focused, 0u);
  EXPECT_EQ(pane, Pane::kLate) << "waits for its member";
  late = true;
  frame();
  EXPECT_EQ(focusedAt(), 3);
}

TEST_F(FocusBinding, AVariableAtAReusedAddressStartsAgain) {
  struct Pair {
    int first = 0;
    int second = 0;
    bool operator==(const Pair&) const = default;
  };
  Pair held;
  int step = 0;
  view = [&](Context& ctx) {
    if (step == 0) Box(ctx).FocusBind(&held, Pair{1, 2});
    if (step == 2) Box(ctx).FocusBind(&held.first, 3);  // the same address, another type
  };
  frame();
  step = 1;
  frame();  // unbound for a whole frame: the variable may be gone
  step = 2;
  frame();
  EXPECT_EQ(rt->focusFields.size(), 1u);
  EXPECT_EQ(rt->focusFields[0]->tag, &focusTag<int>);
}

using FocusBindingDeathTest = FocusBinding;

TEST_F(FocusBindingDeathTest, MisuseStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Pair {
    int first = 0;
    int second = 0;
    bool operator==(const Pair&) const = default;
  };
  Pair held;
  int* none = nullptr;
  struct Case {
    const char* name;
    std::function<void(Context&)> view;
    const char* message;
  };
  const Case cases[] = {
      {"null", [&](Context& ctx) { Box(ctx).FocusBind(none, 1); },
       "ui: FocusBind needs a non-nil pointer to a comparable value"},
      {"two types",
       [&](Context& ctx) {
         Box(ctx).FocusBind(&held, Pair{1, 2});
         Box(ctx).FocusBind(&held.first, 1);
       },
       "ui: FocusBind value must match the field type"},
      {"bound twice",
       [&](Context& ctx) {
         Box(ctx).FocusBind(&held.second, 1);
         Box(ctx).FocusBind(&held.second, 1);
       },
       "ui: FocusBind value bound twice in one window"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    view = k.view;
    EXPECT_DEATH(frame(), k.message);
  }
}

// Two focusable elements stacked 40 points high (the second's raw handler
// takes keys while `takes` is set) and one that forwards its focus to the
// second; the caret blink's restart time read against a fake clock.
class Blink : public Focus {
 protected:
  void SetUp() override {
    Focus::SetUp();
    rt->clock = &clock;
    takes = focusForwarding = forwardingFocused = false;
    view = [this](Context& ctx) {
      ids.assign(3, 0);
      Element first = Box(ctx).Focusable().Height(40);
      Element second = Box(ctx).Focusable().Height(40).HandleInput(
          [this](const InputEvent& e) { return takes && e.Kind == InputKeyDown; });
      Element forwarding = Box(ctx).Height(40);
      forwarding.node()->moreExtra().focusTo = second.node();
      ids = {first.ID(), second.ID(), forwarding.ID()};
      if (focusForwarding) forwarding.Focus();
      forwardingFocused = forwarding.Focused();
    };
    frame();
    frame();
  }
  void send(platform::SurfaceEventKind kind, float y = 0) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.Y = y;
    ev.X = 5;
    ev.Clicks = 1;
    rt->routeEvent(ev);
  }

  base::FakeClock clock;
  bool takes = false, focusForwarding = false, forwardingFocused = false;
};

TEST_F(Blink, FocusChangesAndTakenKeysRestartTheCaretBlink) {
  struct Case {
    const char* name;
    int focusedBefore;  // index into ids, -1 for none
    std::function<void()> act;
    bool restarts;
  };
  const Case cases[] = {
      {"Tab", -1, [this] { key(platform::ModNone, platform::KeyTab); }, true},
      {"a press that moves focus", 0,
       [this] {
         send(platform::EventPointerDown, 60);
         send(platform::EventPointerUp, 60);
       },
       true},
      {"a press on the focused element", 1,
       [this] {
         send(platform::EventPointerDown, 60);
         send(platform::EventPointerUp, 60);
       },
       false},
      {"the window's focus", 0, [this] { send(platform::EventFocus); }, true},
      {"a key the raw handler takes", 1,
       [this] {
         takes = true;
         key(platform::ModNone, platform::KeyA);
       },
       true},
      {"a key the raw handler leaves", 1, [this] { key(platform::ModNone, platform::KeyA); },
       false},
      {"Focus of an element forwarding to another", 0,
       [this] {
         focusForwarding = true;
         frame();
       },
       true},
      {"Focus of an element whose target has focus", 1,
       [this] {
         focusForwarding = true;
         frame();
       },
       false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    rt->focused = k.focusedBefore < 0 ? 0 : ids[k.focusedBefore];
    base::TimePoint before = rt->blinkStart;
    clock.Advance(std::chrono::seconds(3));
    k.act();
    EXPECT_EQ(rt->blinkStart, k.restarts ? clock.Now() : before);
  }
}

TEST_F(Blink, AForwardingElementFocusesAndReportsItsTarget) {
  EXPECT_FALSE(forwardingFocused);
  focusForwarding = true;
  frame();
  EXPECT_EQ(rt->focused, ids[1]);
  frame();
  EXPECT_TRUE(forwardingFocused);
  EXPECT_NE(rt->focused, ids[2]);
}

}  // namespace
}  // namespace orvo::ui
