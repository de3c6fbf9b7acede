// The unstyled controls driven by scripted pointer and key events on a
// headless host: tab lists, radios and toggles, keyboard activation,
// segmented controls, popovers, dialogs and collapsibles.

#include "orvo/ui/widgets/controls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/direction.h"
#include "orvo/ui/style/theme.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// Gives control tests a fake clock, so that animations move only when a test advances it, and
// helpers that send a key or run a builder together with its queued input. A test sets build or
// view to say what a frame constructs, then calls frame, key or click and checks the variables its
// closure filled in.
class Controls : public apitest::apiFixture {
 protected:
  void SetUp() override {
    apitest::apiFixture::SetUp();
    rt->clock = &clock;
  }
  // Down and up are both routed before the frame runs, so that frame sees the complete press. Each
  // call therefore also moves the test on by a frame.
  void key(platform::Key k, platform::Modifiers mods = platform::ModNone) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Mods = mods;
    ev.Key = ev.PhysicalKey = k;
    rt->routeEvent(ev);
    ev.Kind = platform::EventKeyUp;
    rt->routeEvent(ev);
    frame();
  }
  // Runs an internal control builder the way a public constructor does.
  template <class Build>
  auto control(Build&& build) {
    // endBuild follows the builder, so the control's queued input has run before control returns,
    // and a caller can ask the result for a change or a dismissal right away.
    rt->building++;
    auto made = build(rt->c);
    endBuild(*rt);
    return made;
  }

  base::FakeClock clock;
};

// --- Tab lists ---

class TabLists : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    view = [this](Context& ctx) {
      TabsParts tabs = TabsBase(ctx, &selected, count);
      // Read before the tabs are built, because the selected tab clears follow when it takes
      // focus.
      if (tabs.follow != nullptr && *tabs.follow) sawFollow = true;
      if (rtl) tabs.List.Direction(Direction::kRightToLeft);
      ids.assign(static_cast<size_t>(count), 0);
      tabs.List.Children([&] {
        for (int i = 0; i < count; i++) {
          Element tab = tabs.Tab(i).Height(20).Disabled(disabled[i]);
          ids[static_cast<size_t>(i)] = tab.ID();
          checked[i] = tab.node()->checked;
        }
      });
      // Asked after the children, since it is the tabs' own input that raises the change on the
      // list.
      if (tabs.List.Changed()) changes++;
    };
  }
  int focusedTab() const {
    for (size_t i = 0; i < ids.size(); i++) {
      if (ids[i] == rt->focused) return static_cast<int>(i);
    }
    return -1;
  }

  // disabled and checked have four slots, so count must not go above 4. SetUp resets none of these
  // members, so a test that loops over cases sets what it needs itself.
  int selected = 0, count = 4, changes = 0;
  bool rtl = false, sawFollow = false;
  bool disabled[4] = {};
  uint8_t checked[4] = {};
  std::vector<uint64_t> ids;
};

TEST_F(TabLists, TheSelectedIndexIsClampedIntoRange) {
  struct Case {
    int n, before, after;
  };
  // With n 4 the index is pulled to 0 or 3; with n 0 no index is valid and the value must come
  // back unchanged.
  const Case cases[] = {{4, -3, 0}, {4, 9, 3}, {4, 2, 2}, {0, -3, -3}, {0, 7, 7}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "n " << k.n << " from " << k.before);
    SetUp();
    count = k.n;
    selected = k.before;
    frame();
    EXPECT_EQ(selected, k.after);
  }
}

TEST_F(TabLists, KeysSkipDisabledTabsAndWrap) {
  struct Case {
    const char* name;
    bool rtl;
    int start;
    std::vector<platform::Key> keys;
    int selected;
  };
  // Tab 2 is disabled throughout. Right twice from 1 goes 1, 3, 0: the first move passes over 2,
  // the second starts at 4, which wraps to 0. In right-to-left layout Right searches backwards, so
  // from 3 it passes over 2 and lands on 1.
  const Case cases[] = {
      {"right skips the disabled tab", false, 1, {platform::KeyArrowRight}, 3},
      {"right wraps from the last",
       false,
       1,
       {platform::KeyArrowRight, platform::KeyArrowRight},
       0},
      {"end reaches the last", false, 1, {platform::KeyEnd}, 3},
      {"home reaches the first", false, 1, {platform::KeyEnd, platform::KeyHome}, 0},
      {"down moves forward", false, 1, {platform::KeyArrowDown}, 3},
      {"left moves back", false, 1, {platform::KeyArrowLeft}, 0},
      {"left moves forward right to left", true, 1, {platform::KeyArrowLeft}, 3},
      {"right moves back right to left", true, 3, {platform::KeyArrowRight}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    changes = 0;
    disabled[2] = true;
    rtl = k.rtl;
    selected = k.start;
    frame();
    key(platform::KeyTab);
    ASSERT_EQ(focusedTab(), k.start) << "Tab enters the list at its selected tab";
    for (platform::Key pressed : k.keys) key(pressed);
    EXPECT_EQ(selected, k.selected);
    EXPECT_EQ(focusedTab(), k.selected) << "focus follows the selection";
    EXPECT_TRUE(rt->focusVisible);
    for (int i = 0; i < count; i++) EXPECT_EQ(checked[i], i == k.selected ? kChecked : 1) << i;
    // Holds because each key in the table lands on another tab; a key that stayed put would raise
    // nothing.
    EXPECT_EQ(changes, static_cast<int>(k.keys.size()));
  }
}

// The search from 1 tries 2, then 0, both disabled, and ends at 1 itself. The selection cannot
// change, so no change is raised, but follow must still be set.
TEST_F(TabLists, TheOnlyEnabledTabKeepsTheSelectionAndJustFollows) {
  count = 3;
  disabled[0] = disabled[2] = true;
  selected = 1;
  frame();
  key(platform::KeyTab);
  ASSERT_EQ(focusedTab(), 1);
  // Cleared so that only the arrow key below can account for a follow request.
  sawFollow = false;
  key(platform::KeyArrowRight);
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(sawFollow);
  EXPECT_EQ(focusedTab(), 1);
}

TEST_F(TabLists, AClickSelectsWithoutAskingFocusToFollow) {
  frame();
  click(5, 50);  // tab 2
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(changes, 1);
  // A click takes the branch of tabInput that clears follow, so no pass may see the request.
  EXPECT_FALSE(sawFollow);
  click(5, 50);
  EXPECT_EQ(changes, 1) << "the selected tab again changes nothing";
}

// --- Radios, toggles and keyboard activation ---

TEST_F(Controls, RadiosReportOnlyRealChangesAndTogglesTheFrameOfTheirClick) {
  int choice = 0;
  bool on = false;
  std::vector<int> radioChanges, toggleChanges;
  int frames = 0;
  build = [&](context& c) {
    for (int value = 0; value < 2; value++) {
      node* radio = control([&](context& cc) { return coreRadioBase(cc, &choice, value); });
      radio->Height(20);
      if (changed(*radio)) radioChanges.push_back(value);
    }
    Element box = Checkbox(makeContext(&c), &on, "");
    box.Height(20);
    if (box.Changed()) toggleChanges.push_back(frames);
  };
  frame();
  // frames is a label set by hand, not a count: 3 marks the third click, so the recorded value
  // shows in which frame Changed answered.
  frames = 1;
  click(5, 5);  // the radio already chosen
  EXPECT_EQ(choice, 0);
  EXPECT_TRUE(radioChanges.empty());
  // The controls are 20 high, so y 5, 25 and 45 hit radio 0, radio 1 and the checkbox.
  click(5, 25);
  EXPECT_EQ(choice, 1);
  EXPECT_EQ(radioChanges, std::vector<int>{1});
  frames = 3;
  click(5, 45);
  EXPECT_TRUE(on);
  EXPECT_EQ(toggleChanges, std::vector<int>{3}) << "Changed answers in the frame of the click";
}

TEST_F(Controls, EnterAndSpaceActivateAFocusedControlUnlessAShortcutClaimsThem) {
  enum kind { checkbox, radio, button };
  struct Case {
    const char* name;
    kind control;
    platform::Key key;
    bool windowEnter, ownSpace, ancestorSpace;
    bool activates;
  };
  // A window shortcut for Enter takes the key from the checkbox and the radio but not from the
  // button, and it leaves Space alone. Space is lost when the control or its ancestor has a
  // shortcut for it.
  const Case cases[] = {
      {"enter", checkbox, platform::KeyEnter, false, false, false, true},
      {"enter with a window shortcut", checkbox, platform::KeyEnter, true, false, false, false},
      {"space", checkbox, platform::KeySpace, false, false, false, true},
      {"space with its own shortcut", checkbox, platform::KeySpace, false, true, false, false},
      {"space with an ancestor's shortcut", checkbox, platform::KeySpace, false, false, true,
       false},
      {"space with only a window enter shortcut", checkbox, platform::KeySpace, true, false, false,
       true},
      {"radio, enter with a window shortcut", radio, platform::KeyEnter, true, false, false, false},
      {"radio, space", radio, platform::KeySpace, true, false, false, true},
      {"button, enter with a window shortcut", button, platform::KeyEnter, true, false, false,
       true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    bool on = false, pressed = false;
    int choice = 0;
    view = [&](Context& ctx) {
      if (k.windowEnter) ctx.Shortcut(platform::ModNone, platform::KeyEnter);
      Element holder = Box(ctx);
      if (k.ancestorSpace) holder.Shortcut(platform::ModNone, platform::KeySpace);
      holder.Children([&] {
        Element made;
        if (k.control == checkbox) made = Checkbox(ctx, &on, "Keep");
        if (k.control == button) made = ButtonBase(ctx);
        // The radio stands for value 1 while choice starts at 0, so its activation shows as choice
        // becoming 1.
        if (k.control == radio)
          made = Element::of(control([&](context& c) { return coreRadioBase(c, &choice, 1); }));
        if (k.ownSpace) made.Shortcut(platform::ModNone, platform::KeySpace);
        if (k.control == button && made.Clicked()) pressed = true;
      });
    };
    frame();
    frame();  // the shortcuts are registered for the next frame's keys
    key(platform::KeyTab);
    key(k.key);
    bool activated = k.control == checkbox ? on : k.control == radio ? choice == 1 : pressed;
    EXPECT_EQ(activated, k.activates);
  }
}

// --- Segmented controls ---

TEST_F(Controls, SegmentedArrowsMoveFocusAndSelect) {
  int chosen = 1;
  std::vector<uint64_t> segments;
  int changes = 0;
  view = [&](Context& ctx) {
    Element track = Segmented(ctx, &chosen, {"Day", "Week", "Month"});
    if (track.Changed()) changes++;
    segments.clear();
    // Gathered anew in each pass, in sibling order, so that segments[i] is the id of the segment
    // with index i.
    for (node* s = track.node()->first; s != nullptr; s = s->next) segments.push_back(s->id);
  };
  frame();
  key(platform::KeyTab);
  ASSERT_EQ(rt->focused, segments[1]) << "Tab enters at the chosen segment";
  struct step {
    platform::Key key;
    int chosen;
  };
  // Traced from 1: Right gives 2, Down wraps to 0, Left wraps back to 2, Home gives 0, End 2, and
  // Right wraps to 0. Each step changes the choice, which the count of changes below depends on.
  const step steps[] = {{platform::KeyArrowRight, 2}, {platform::KeyArrowDown, 0},
                        {platform::KeyArrowLeft, 2},  {platform::KeyHome, 0},
                        {platform::KeyEnd, 2},        {platform::KeyArrowRight, 0}};
  int expectedChanges = 0;
  for (const step& s : steps) {
    key(s.key);
    EXPECT_EQ(chosen, s.chosen);
    EXPECT_EQ(rt->focused, segments[static_cast<size_t>(s.chosen)]);
    EXPECT_EQ(changes, ++expectedChanges) << "the track reports the change";
  }
}

// --- Popovers and dialogs ---

class Overlays : public Controls {
 protected:
  void SetUp() override {
    Controls::SetUp();
    // y 0..40 the anchor, 40..80 another box; the popover at 100..140.
    build = [this](context& c) {
      anchor = coreButtonBase(c)->Height(40);
      // The click sets open and does not toggle it, so the press-on-anchor case checks that the
      // popover does not treat its anchor as outside.
      if (clicked(*anchor)) open = true;
      c.newElement(Kind::kBox)->Height(40);
      popover = control([&](context& cc) {
        return corePopover(cc, anchor, &open, modal, [&](node* p) {
          p->Top(100)->Height(40);
          cc.Children(p, [&] { inside = coreButtonBase(cc)->Height(20)->id; });
        });
      });
      // corePopover builds the backdrop before the popover, so it is the first child of their
      // shared parent.
      if (popover != nullptr && modal) popover->parent->first->Height(300);  // the backdrop
      // The queued action sets the mark, and control has run it by now. A build with open false
      // gives a null popover, so one closing is not counted twice.
      if (popover != nullptr && dismissedNow(*popover)) dismissals++;
    };
  }

  node* anchor = nullptr;
  node* popover = nullptr;
  uint64_t inside = 0;
  bool open = true, modal = false;
  int dismissals = 0;
};

TEST_F(Overlays, PopoversCloseOnTheirOwnTerms) {
  struct Case {
    const char* name;
    bool modal;
    float x, y;  // the press, unless Escape
    bool escape, closes;
  };
  // The anchor covers y 0 to 40 and the popover 100 to 140, so y 60 is outside both, 10 hits the
  // anchor and 110 the popover. In the modal case the press at 60 lands on the backdrop.
  const Case cases[] = {
      {"non-modal, press outside", false, 5, 60, false, true},
      {"non-modal, press on the anchor", false, 5, 10, false, false},
      {"non-modal, press inside", false, 5, 110, false, false},
      {"non-modal, escape", false, 0, 0, true, true},
      {"modal, press on the backdrop", true, 5, 60, false, true},
      {"modal, press inside", true, 5, 110, false, false},
      {"modal, escape", true, 0, 0, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    open = true;
    dismissals = 0;
    modal = k.modal;
    frame();
    frame();
    ASSERT_NE(popover, nullptr);
    if (k.escape) {
      key(platform::KeyEscape);
    } else {
      click(k.x, k.y);
    }
    EXPECT_EQ(open, !k.closes);
    EXPECT_EQ(dismissals, k.closes ? 1 : 0);
    frame();
    EXPECT_EQ(popover == nullptr, k.closes);
  }
}

TEST_F(Controls, ADialogClosesByBackdropOrEscapeAndFocusReturnsToItsOpener) {
  struct Case {
    const char* name;
    bool escape;
    float x, y;
    bool closes;
  };
  const Case cases[] = {
      {"escape", true, 0, 0, true},
      {"backdrop", false, 10, 10, true},
      {"inside the dialog", false, 100, 60, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    bool open = false, dismissed = false;
    uint64_t opener = 0, field = 0;
    view = [&](Context& ctx) {
      Element button = ButtonBase(ctx).Height(40);
      opener = button.ID();
      if (button.Clicked()) open = true;
      Element dialog = DialogBase(ctx, &open, [&](Element backdrop, Element box) {
        // The padding leaves a rim of bare backdrop 50 wide, where the press at (10, 10) lands;
        // (100, 60) falls inside the box.
        backdrop.Padding({50});
        box.Height(50);
        box.Children([&] { field = ButtonBase(ctx).Height(20).ID(); });
      });
      // A closed dialog gives no element, so Valid has to be asked before Dismissed.
      if (dialog.Valid() && dialog.Dismissed()) dismissed = true;
    };
    frame();
    key(platform::KeyTab);
    ASSERT_EQ(rt->focused, opener);
    // Enter opens the dialog while the button has focus, so coreOverlay records the button as the
    // element to return to.
    key(platform::KeyEnter);
    ASSERT_TRUE(open);
    key(platform::KeyTab);
    ASSERT_EQ(rt->focused, field) << "Tab stays inside the modal dialog";
    if (k.escape) {
      key(platform::KeyEscape);
    } else {
      click(k.x, k.y);
    }
    EXPECT_EQ(open, !k.closes);
    EXPECT_EQ(dismissed, k.closes);
    frame();
    EXPECT_EQ(rt->focused, k.closes ? opener : field);
  }
}

TEST_F(Controls, OverlaysBuiltInAThemedSubtreeKeepItsThemeAndText) {
  struct Case {
    const char* name;
    bool themedParent, ownColor;
    bool themed;
    Color color;
  };
  const Color subtree = RGBA(200, 0, 0, 255), own = RGBA(0, 0, 200, 255);
  // Outside, nothing is filled in and the colour stays at its default. Inside, the popover takes
  // the holder's colour unless the build callback set its own; the theme is attached in both of
  // those cases.
  const Case cases[] = {
      {"outside a themed subtree", false, false, false, Color{}},
      {"inside one", true, false, true, subtree},
      {"inside one, with its own colour", true, true, true, own},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    bool open = true;
    bool themed = false;
    Color color;
    build = [&](context& c) {
      node* holder = c.newElement(Kind::kBox);
      if (k.themedParent) {
        Theme dark = DarkTheme();
        holder->moreExtra().themed = std::make_shared<const Theme>(dark);
        holder->TextColor(subtree);
      }
      // The anchor lies outside the holder while the popover is built inside it: the theme follows
      // the place where corePopover is called, not the anchor.
      node* anchor = coreButtonBase(c);
      c.Children(holder, [&] {
        node* p = control([&](context& cc) {
          return corePopover(cc, anchor, &open, /*modal=*/false, [&](node* made) {
            // Runs before coreOverlay fills in unset text values, so this colour must survive.
            if (k.ownColor) made->TextColor(own);
          });
        });
        themed = p->extra().themed != nullptr;
        color = p->ts.color;
      });
    };
    frame();
    EXPECT_EQ(themed, k.themed);
    EXPECT_EQ(color, k.color);
  }
}

// --- Collapsibles ---

TEST_F(Controls, AClosedCollapsedPanelBuildsNothingAndAnOpeningOneGrows) {
  bool open = false;
  int contentBuilds = 0;
  int nodesBuilt = 0;
  float outerH = -1, innerH = -1, progress = -1;
  build = [&](context& c) {
    collapsibleParts parts = control([&](context& cc) { return coreCollapsibleBase(cc, &open); });
    parts.Trigger->Height(20);
    // The difference in c.used counts the nodes the panel adds, its outer and inner boxes
    // included; a fully collapsed panel must add 0.
    int afterTrigger = c.used;
    node* inner = collapsiblePanel(parts, [&] {
      contentBuilds++;
      c.newElement(Kind::kBox)->Height(80);
    });
    nodesBuilt = c.used - afterTrigger;
    progress = parts.progress;
    if (inner != nullptr) {
      // The inner box is what collapsiblePanel returns, so the clipped height is read from its
      // parent. innerH is the same stored height that the panel scaled in this pass.
      outerH = inner->parent->height.v;
      innerH = inner->st->h;
    }
  };
  frame();
  EXPECT_EQ(contentBuilds, 0);
  EXPECT_EQ(nodesBuilt, 0);
  open = true;
  // The clock stands still across these two frames; the open panel is built meanwhile, so its
  // content, 80 high, can be measured.
  frame();
  frame();
  // Half of the 200 milliseconds, so progress must lie strictly between 0 and 1.
  clock.Advance(milliseconds(100));
  frame();
  ASSERT_GT(progress, 0);
  ASSERT_LT(progress, 1);
  EXPECT_NEAR(outerH, progress * innerH, 0.01f);
  EXPECT_FLOAT_EQ(innerH, 80);
  clock.Advance(milliseconds(300));
  frame();
  EXPECT_FLOAT_EQ(progress, 1);
  open = false;
  frame();
  EXPECT_GT(contentBuilds, 0);
  clock.Advance(milliseconds(300));
  frame();
  frame();
  // Taken after the closing animation has run out, so the next frame shows whether the content
  // builder is still called.
  int builds = contentBuilds;
  frame();
  EXPECT_EQ(contentBuilds, builds) << "fully collapsed again";
  EXPECT_EQ(nodesBuilt, 0);
}

TEST_F(Controls, AccordionHeadersMoveFocusWithoutWrapping) {
  bool open[3] = {};
  std::vector<uint64_t> headers;
  build = [&](context& c) {
    headers.clear();
    accordionParts acc = coreAccordion(c);
    c.Children(acc.Root, [&] {
      for (bool& o : open) {
        collapsibleParts item = control([&](context&) { return accordionItem(acc, &o); });
        item.Trigger->Height(20);
        headers.push_back(item.Trigger->id);
      }
    });
  };
  frame();
  key(platform::KeyTab);
  ASSERT_EQ(rt->focused, headers[0]);
  struct step {
    platform::Key key;
    int focused;
  };
  // Up on the first header and Down on the last stay where they are, unlike the wrapping arrows of
  // tabs and segments.
  const step steps[] = {{platform::KeyArrowUp, 0},   {platform::KeyArrowDown, 1},
                        {platform::KeyArrowDown, 2}, {platform::KeyArrowDown, 2},
                        {platform::KeyHome, 0},      {platform::KeyEnd, 2}};
  for (const step& s : steps) {
    key(s.key);
    EXPECT_EQ(rt->focused, headers[static_cast<size_t>(s.focused)]);
  }
  // The End step left focus on header 2, so Space must flip open[2] and neither of the others.
  key(platform::KeySpace);
  EXPECT_TRUE(open[2]) << "Space opens the focused header";
}

TEST(DisclosurePath, TheChevronPointsToTheInlineEndAndTurns) {
  struct Case {
    const char* name;
    bool rtl;
    float angle;
    float tipX, tipY;  // the middle point of the three, in a 16-point box at (0, 0)
  };
  // The tip starts 2 points from the centre (8, 8), on the right or, mirrored, on the left. A turn
  // of 90 degrees brings both to 2 points below it.
  const Case cases[] = {
      {"left to right", false, 0, 10, 8},
      {"right to left", true, 0, 6, 8},
      {"opened, left to right", false, 90, 8, 10},
      {"opened, right to left", true, 90, 8, 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Path p = disclosurePath(k.rtl, 0, 0, 16, 16, k.angle);
    // One move and two lines: command 1 holds the tip, 0 and 2 the ends of the arms.
    ASSERT_EQ(p.commands().size(), 3u);
    EXPECT_NEAR(p.commands()[1].pts[0], k.tipX, 1e-4);
    EXPECT_NEAR(p.commands()[1].pts[1], k.tipY, 1e-4);
    // The arms lie 4 points either side of the tip's axis.
    const float* a = p.commands()[0].pts;
    const float* b = p.commands()[2].pts;
    // The ends are 8 apart before the turn, and a rotation keeps distances, so one value serves
    // all four cases.
    EXPECT_NEAR(std::hypot(a[0] - b[0], a[1] - b[1]), 8, 1e-4);
  }
}

}  // namespace
}  // namespace orvo::ui
