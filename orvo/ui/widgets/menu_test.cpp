/*
 * Drives menus end to end: each test builds a small view, routes events into the engine, runs a
 * frame and inspects what the fake host was asked to pop up. The host keeps the menu, its position
 * and the answer callback of each pop-up, so a test plays the user's choice by calling that
 * callback and running another frame. Routing an event only records a request; the pop-up appears
 * with the frame that follows. The last test needs no engine and checks shortcut texts alone.
 */
#include "orvo/ui/widgets/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/widgets/menu_engine.h"

namespace orvo::ui {
namespace {

class menuTest : public apitest::apiFixture {
 protected:
  // A secondary press and release at (x, y), then a frame.
  void rightClick(float x, float y) {
    for (auto kind : {platform::EventPointerDown, platform::EventPointerUp}) {
      platform::SurfaceEvent ev;
      ev.Kind = kind;
      ev.X = x;
      ev.Y = y;
      ev.Button = 1;
      ev.Clicks = 1;
      rt->routeEvent(ev);
    }
    frame();
  }
  void leftClick(float x, float y) {
    pointer(platform::EventPointerDown, x, y);
    pointer(platform::EventPointerUp, x, y);
    frame();
  }
  // Lists one level only; a submenu's ids have to be read from its own menu.
  static std::vector<int> ids(const platform::Menu& m) {
    std::vector<int> out;
    for (const auto& item : m.Items) out.push_back(item->ID);
    return out;
  }
};

// Numbers follow the order of the builder's calls, descending into submenus: separator 1, First 2,
// More 3, Inner 4, Second 5. The top level therefore shows 1, 2, 3, 5.
TEST_F(menuTest, NumbersRunAcrossSeparatorsAndSubmenusAndChoicesReplayByLabel) {
  std::string second = "Second";
  std::vector<std::string> chosen;
  view = [&](Context& ctx) {
    Box(ctx).Height(40).ContextMenu([&](Menu* m) {
      m->Separator();
      if (m->Item("First").Chosen()) chosen.push_back("First");
      m->Submenu("More", [&](Menu* sub) {
        if (sub->Item("Inner").Chosen()) chosen.push_back("Inner");
      });
      if (m->Item(second).Shortcut(platform::ModSuper, platform::KeyS).Chosen())
        chosen.push_back(second);
    });
  };
  frame();
  rightClick(5, 5);
  ASSERT_EQ(host.popups.size(), 1u);
  const platform::Menu& shown = *host.popups[0].menu;
  EXPECT_EQ(ids(shown), (std::vector<int>{1, 2, 3, 5}));
  EXPECT_EQ(shown.Items[0]->Type, platform::MenuItemType::kSeparator);
  EXPECT_EQ(shown.Items[2]->Type, platform::MenuItemType::kSubmenu);
  EXPECT_EQ(ids(*shown.Items[2]->Submenu), std::vector<int>{4});
  EXPECT_EQ(shown.Items[3]->Accelerator, "Super+s");

  // The callback only records the choice; Chosen answers true in the frame after it.
  host.popups[0].chosen(4);
  frame();
  EXPECT_EQ(chosen, std::vector<std::string>{"Inner"});
  frame();  // a choice replays once
  EXPECT_EQ(chosen.size(), 1u);

  // The choice carries the label Second from when the menu was shown. Item 5 is now called
  // Renamed, so number and label disagree and nothing is chosen.
  second = "Renamed";
  host.popups[0].chosen(5);
  frame();
  EXPECT_EQ(chosen.size(), 1u);
  // The menu has five items, so 0 and 6 fall just outside the accepted range.
  host.popups[0].chosen(0);
  host.popups[0].chosen(6);
  frame();
  EXPECT_EQ(chosen.size(), 1u);
}

// The point (5, 5) lies in all three nested boxes, and each case changes which of them answers.
// The search stops at the first enabled element with a menu, even if its builder then adds
// nothing.
TEST_F(menuTest, WhoGetsTheMenu) {
  struct sample {
    const char* name;
    bool unselectableBetween;
    bool innerDisabled;
    bool emptyOuter;
    bool innerMenu;
    const char* expectFirst;  // nullptr: no menu
  };
  const sample cases[] = {
      {"inner menu wins", false, false, false, true, "inner"},
      {"no inner menu: the ancestor's", false, false, false, false, "outer"},
      {"unselectable element suppresses", true, false, false, false, nullptr},
      {"disabled inner falls back to its ancestor", false, true, false, true, "outer"},
      {"empty builder shows nothing", false, true, true, true, nullptr},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(s.name);
    // Pop-ups of earlier cases would otherwise spoil the counts below.
    host.popups.clear();
    view = [&](Context& ctx) {
      Element outer = Box(ctx).Height(60).ContextMenu([&](Menu* m) {
        if (!s.emptyOuter) m->Item("outer");
      });
      outer.Children([&] {
        Element middle = Box(ctx).Height(50);
        if (s.unselectableBetween) middle.Unselectable();
        middle.Children([&] {
          Element inner = Box(ctx).Height(40);
          if (s.innerDisabled) inner.Disabled(true);
          if (s.innerMenu) inner.ContextMenu([&](Menu* m) { m->Item("inner"); });
          Box(ctx).Height(20);
          (void)inner;
        });
      });
    };
    frame();
    rightClick(5, 5);
    if (s.expectFirst == nullptr) {
      EXPECT_TRUE(host.popups.empty());
    } else {
      ASSERT_EQ(host.popups.size(), 1u);
      EXPECT_EQ(host.popups[0].menu->Items[0]->Label, s.expectFirst);
    }
  }
}

TEST_F(menuTest, PlacementOfButtonsAndZoom) {
  bool rtl = false;
  view = [&](Context& ctx) {
    Element b = Box(ctx).Height(30).Width(100).Menu([](Menu* m) { m->Item("x"); });
    if (rtl) b.Direction(Direction::kRightToLeft);
  };
  frame();
  leftClick(5, 5);
  ASSERT_EQ(host.popups.size(), 1u);
  // The click was at (5, 5), but a button's menu is placed by its box: left edge 0, bottom 30.
  EXPECT_EQ(host.popups[0].x, 0);
  EXPECT_EQ(host.popups[0].y, 30);

  rtl = true;
  frame();
  leftClick(5, 5);
  ASSERT_EQ(host.popups.size(), 2u);
  // Right to left, the menu starts from the right edge of the box, which is 100 wide.
  EXPECT_EQ(host.popups[1].x, 100);

  rt->setZoom(2);
  frame();
  // The first state is only a starting value; the loop replaces it with the menu button's.
  state* st = rt->states.begin()->second.get();
  for (auto& [id, owned] : rt->states) {
    if (owned->menuButton) st = owned.get();
  }
  // Asking directly gives exact content coordinates, so the doubled numbers below come from the
  // zoom alone.
  askMenu(*rt, *st, /*button=*/true, 10, 20);
  frame();
  ASSERT_EQ(host.popups.size(), 3u);
  EXPECT_EQ(host.popups[2].x, 20);
  EXPECT_EQ(host.popups[2].y, 40);
}

TEST_F(menuTest, FocusedMenuButtonOpensFromTheKeyboard) {
  bool disabled = false;
  view = [&](Context& ctx) {
    Box(ctx).Height(30).Disabled(disabled).Menu([](Menu* m) { m->Item("x"); });
  };
  frame();
  // Focus is written straight into the engine, without a pointer press or a focus move.
  for (auto& [id, owned] : rt->states) {
    if (owned->menuButton) rt->focused = id;
  }
  auto key = [&](platform::Modifiers mods, platform::Key k) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Key = k;
    ev.Mods = mods;
    rt->routeEvent(ev);
    frame();
  };
  key(platform::ModNone, platform::KeyArrowUp);
  ASSERT_EQ(host.popups.size(), 1u);
  // The flag can still be read after the pop-up because it stays until the next request resets it.
  EXPECT_TRUE(menusOf(*rt).last);
  EXPECT_TRUE(rt->focusVisible);
  key(platform::ModAlt, platform::KeyArrowDown);
  EXPECT_EQ(host.popups.size(), 2u);
  EXPECT_FALSE(menusOf(*rt).last);
  // Shift with the arrow is not an opening key, so the count stays at 2.
  key(platform::ModShift, platform::KeyArrowDown);
  EXPECT_EQ(host.popups.size(), 2u);
  // Assistive technology presses it as the keyboard would, and it says
  // what it is.
  platform::SurfaceEvent press;
  press.Kind = platform::EventAccessAction;
  press.ID = rt->focused;
  press.Action = platform::AccessActionKind::Press;
  rt->routeEvent(press);
  frame();
  EXPECT_EQ(host.popups.size(), 3u);
  EXPECT_EQ(rt->states.at(rt->focused)->role, RoleMenuButton);
  disabled = true;
  // This frame rebuilds the button as disabled before the key arrives.
  frame();
  key(platform::ModNone, platform::KeySpace);
  EXPECT_EQ(host.popups.size(), 3u);
}

// The accelerator lists modifiers as Super, Ctrl, Alt, Shift whatever their order in the sample,
// while the symbol form puts Super's sign last. Keys without a text give an empty string in both
// forms.
TEST(shortcutText, AcceleratorsAndSymbols) {
  struct sample {
    platform::Modifiers mods;
    platform::Key key;
    const char* accel;
    const char* symbols;
  };
  const sample cases[] = {
      {platform::ModSuper | platform::ModShift, platform::KeyZ, "Super+Shift+z", "⇧⌘Z"},
      {platform::ModCtrl, platform::KeyArrowUp, "Ctrl+Up", "⌃↑"},
      {platform::ModNone, platform::KeyF5, "F5", "F5"},
      {platform::ModSuper | platform::ModCtrl | platform::ModAlt | platform::ModShift,
       platform::KeyBackspace, "Super+Ctrl+Alt+Shift+Backspace", "⌃⌥⇧⌘⌫"},
      {platform::ModAlt, platform::KeyBackslash, "Alt+\\", "⌥\\"},
      {platform::ModSuper, platform::Key9, "Super+9", "⌘9"},
      {platform::ModSuper, platform::KeyPageDown, "Super+PageDown", "⌘PageDown"},
      {platform::ModSuper, platform::KeyMenu, "", ""},
      {platform::ModNone, platform::KeyBack, "", ""},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(s.accel);
    EXPECT_EQ(accelerator(s.mods, s.key), s.accel);
    // The symbols are made from the accelerator string, not from the key, so this also checks that
    // the string can be read back.
    EXPECT_EQ(shortcutText(accelerator(s.mods, s.key)), s.symbols);
  }
}

}  // namespace
}  // namespace orvo::ui
