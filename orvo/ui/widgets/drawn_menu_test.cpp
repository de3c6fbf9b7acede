/*
 * Routes key and pointer events into the test engine and checks which levels are open, what is
 * highlighted and what was chosen. The drawnMenus fixture builds a headless menu whose view reads
 * the fixture's fields in each pass, so a test changes a field and the next frame shows the
 * effect. Its `open` flag is shared with the menu: both the test and the engine write it. The
 * drawnForm fixture reuses the same input helpers on a button with a drawn Menu, whose levels come
 * from the engine's record of the open menu. Node pointers belong to one pass, so tests look rows
 * up again or copy their coordinates before sending input.
 */
#include "orvo/ui/widgets/drawn_menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/png/png.h"
#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/widgets/menu.h"
#include "orvo/ui/widgets/menu_engine.h"
#include "orvo/ui/widgets/menu_parts.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// Declared before the engine's fixture so that the clock outlives it.
struct menuClock {
  base::FakeClock clock;
};

// The stacking layout of the test engine puts the trigger at y 0..40 and
// another box at 40..80; a headless menu's root panel is placed at y
// `rootTop` and a submenu's at 200, with 20-point items.
class drawnMenus : public menuClock, public apitest::apiFixture {
 protected:
  // Table-driven tests call this again for each case to start with a new engine state. The fake
  // clock is attached anew but not rewound, so cases may rely on waits, not on absolute times.
  void SetUp() override {
    apitest::apiFixture::SetUp();
    rt->clock = &clock;
    open = false;
    rootTop = 100;
    disabled.clear();
    clicked.clear();
  }
  void key(platform::Key k, platform::Modifiers mods = platform::ModNone) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Mods = mods;
    ev.Key = ev.PhysicalKey = k;
    // Press and release are both routed before the frame, so the view runs after the whole
    // keystroke.
    rt->routeEvent(ev);
    ev.Kind = platform::EventKeyUp;
    rt->routeEvent(ev);
    frame();
  }
  // Routes one event without running a frame, which lets click() send a full sequence first.
  void pointer(platform::SurfaceEventKind kind, float x, float y, int button = 0) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Button = button;
    ev.Clicks = 1;
    rt->routeEvent(ev);
  }
  // The move comes first so that the pointer is at the target when the button goes down. One frame
  // follows the release.
  void click(float x, float y, int button = 0) {
    pointer(platform::EventPointerMove, x, y);
    pointer(platform::EventPointerDown, x, y, button);
    pointer(platform::EventPointerUp, x, y, button);
    frame();
  }
  void moveTo(float x, float y) {
    pointer(platform::EventPointerMove, x, y);
    frame();
  }
  // Focuses the element that answers context requests and presses the menu key.
  void menuKey() {
    // Should several elements match, the last one visited keeps the focus. The tests that use this
    // have a single trigger.
    for (auto& [id, st] : rt->states) {
      if (st->contextMenu || st->menuButton) rt->focused = id;
    }
    key(platform::KeyMenu);
  }
  static node* find(node* n, uint64_t id) {
    if (n == nullptr || n->id == id) return n;
    for (node* ch = n->first; ch != nullptr; ch = ch->next) {
      if (node* f = find(ch, id)) return f;
    }
    return nullptr;
  }
  static void collect(node* n, Kind kind, std::vector<node*>& out) {
    if (n == nullptr) return;
    // A parent is added before its children, so the result is in tree order.
    if (n->kind == kind) out.push_back(n);
    for (node* ch = n->first; ch != nullptr; ch = ch->next) collect(ch, kind, out);
  }
  // The open levels of the menu built last: of the drawn form when one is
  // open, else of the last headless menu of the pass.
  std::vector<menuLevel> levels() {
    // Returns a copy, which a test may keep across frames. With neither form built in the pass the
    // list is empty.
    menuState& m = menusOf(*rt);
    if (m.drawn != nullptr) return m.drawn->menu.levels;
    if (m.partsUsed == 0) return {};
    return m.parts[m.partsUsed - 1]->s->levels;
  }
  // The label of the highlighted item of a level; "" for none.
  std::string highlighted(size_t level = 0) {
    std::vector<menuLevel> open = levels();
    if (level >= open.size() || open[level].hi == 0) return "";
    node* n = find(rt->c.root, open[level].hi);
    // "?" means that a highlight is set but its element isn't in the tree. Keeping it apart from
    // "" stops a stale id from passing as no highlight.
    return n == nullptr ? "?" : n->extra().label;
  }

  // A headless menu over the trigger: items by label ("-" none), the
  // disabled ones, a group of radio items and a submenu under "More".
  struct item {
    std::string label;
    int kind = 0;  // 0 plain, 1 radio in the group, 2 opens "B" and "Deeper"
    bool checked = false;
  };
  void headless(std::vector<item> items) {
    shown = std::move(items);
    // The view reads `shown`, `disabled` and `rootTop` when it runs. A test that fills `disabled`
    // after headless() therefore sees it applied from the next frame on.
    view = [this](Context& ctx) {
      Element trigger = Box(ctx).Height(40).Focusable();
      Box(ctx).Height(40);
      MenuParts menu = ContextMenuBase(ctx, trigger, &open);
      // Cleared in each pass, so it holds the answer of the latest pass and not a leftover from an
      // earlier one.
      sawHighlight.clear();
      auto plain = [&](const std::string& label) {
        Element e = menu.Item().Height(20).Label(label).Disabled(disabled.contains(label));
        // The one label with special behaviour: choosing "Pin" leaves the menu open.
        if (label == "Pin") e.KeepOpen();
        if (e.Clicked()) clicked.push_back(label);
        if (e.Highlighted()) sawHighlight = label;
        return e;
      };
      menu.Popup([&](Element panel) {
        panel.Absolute().Top(rootTop);
        for (size_t i = 0; i < shown.size(); i++) {
          const item& it = shown[i];
          if (it.kind == 1) {
            menu.Group([&](Element) {
              // Takes the whole run of radio items into one group by advancing the outer index,
              // which relies on Group calling its callback at once.
              for (; i < shown.size() && shown[i].kind == 1; i++) {
                menu.RadioItem(shown[i].checked)
                    .Height(20)
                    .Label(shown[i].label)
                    .Disabled(disabled.contains(shown[i].label));
              }
            });
            // Makes up for the outer loop's own step. With radio items at 1 to 3 the inner loop
            // stops at 4, this gives 3, and the outer step goes on to 4.
            i--;
          } else if (it.kind == 2) {
            Element more = menu.SubmenuItem().Height(20).Label(it.label);
            menu.Submenu(more, [&](Element sub) {
              // The two items fill y 200 to 240 of a panel that reaches to 300, which leaves an
              // empty area inside the panel for a test to press.
              sub.Absolute().Top(200).Height(100);
              plain("B");
              Element deeper = menu.SubmenuItem().Height(20).Label("Deeper");
              menu.Submenu(deeper, [&](Element third) {
                third.Absolute().Top(320);
                plain("C");
              });
            });
          } else {
            plain(it.label);
          }
        }
      });
    };
    frame();
  }

  bool open = false;
  float rootTop = 100;
  std::vector<item> shown;
  std::set<std::string> disabled;
  std::vector<std::string> clicked;
  std::string sawHighlight;
};

// The expected label also covers skipping: "-" is disabled and comes before "A", and "Last" is
// disabled and comes after "Z", so neither may receive the highlight.
TEST_F(drawnMenus, OpeningHighlightsByHowTheMenuWasAsked) {
  struct sample {
    const char* name;
    int how;  // 0 menu key, 1 click, 2 Up on a menu button
    const char* expect;
  };
  const sample cases[] = {
      {"the menu key highlights the first stop", 0, "A"},
      {"a click highlights nothing", 1, ""},
      {"Up on a menu button highlights the last stop", 2, "Z"},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(s.name);
    SetUp();
    if (s.how == 2) {
      view = [](Context& ctx) {
        Box(ctx).Height(30).PopoverMenuButton([](Menu* m) {
          m->Item("A");
          m->Item("Q").Disabled(true);
          m->Item("Z");
          m->Item("Last").Disabled(true);
        });
      };
      frame();
      for (auto& [id, st] : rt->states) {
        if (st->menuButton) rt->focused = id;
      }
      key(platform::KeyArrowUp);
    } else {
      headless({{"-"}, {"A"}, {"Z"}});
      disabled = {"-"};
      if (s.how == 0) menuKey();
      if (s.how == 1) click(5, 5, /*button=*/1);
      EXPECT_TRUE(open);
      // Checked for the headless cases alone, since the drawn menu's builder has no such query
      // here.
      EXPECT_EQ(sawHighlight, s.expect) << "the item's Highlighted query agrees";
    }
    EXPECT_EQ(highlighted(), s.expect);
  }
}

TEST_F(drawnMenus, ARestingPointerHighlightsOnlyOnceItMoves) {
  rootTop = 0;  // the first item lies under the right click
  headless({{"A"}, {"B"}});
  click(5, 5, /*button=*/1);
  ASSERT_TRUE(open);
  // An extra frame with the pointer still resting on "A" must not highlight it. With the panel at
  // 0, "A" covers y 0 to 20 and "B" 20 to 40, which gives the positions used below.
  frame();
  EXPECT_EQ(highlighted(), "");
  moveTo(6, 25);
  EXPECT_EQ(highlighted(), "B");
  moveTo(6, 5);
  EXPECT_EQ(highlighted(), "A");
}

// Down enters the group at its checked item, R2. Right and Left move inside the group and wrap, so
// Right from R3 gives R1. Up from "Below" returns to R2 although R3 was the last one visited, and
// Up from "Above" wraps to the end.
TEST_F(drawnMenus, ArrowsWalkARadioGroupAsOneStop) {
  headless({{"Above"}, {"R1", 1}, {"R2", 1, true}, {"R3", 1}, {"Below"}});
  menuKey();
  struct step {
    platform::Key key;
    const char* expect;
  };
  const step steps[] = {
      {platform::KeyArrowDown, "R2"},    {platform::KeyArrowRight, "R3"},
      {platform::KeyArrowRight, "R1"},   {platform::KeyArrowLeft, "R3"},
      {platform::KeyArrowDown, "Below"}, {platform::KeyArrowUp, "R2"},
      {platform::KeyArrowUp, "Above"},   {platform::KeyArrowUp, "Below"},
      {platform::KeyHome, "Above"},      {platform::KeyEnd, "Below"},
  };
  for (const step& s : steps) {
    key(s.key);
    EXPECT_EQ(highlighted(), s.expect);
  }
  // Positions in set: inside the group, and among the others.
  std::vector<menuLevel> open = levels();
  node* below = find(rt->c.root, open[0].hi);
  ASSERT_NE(below, nullptr);
  // End left the highlight on "Below". The radio items form a set of their own, so "Below" is
  // second of two, after "Above".
  EXPECT_EQ(below->rare().setPos, 2);
  EXPECT_EQ(below->rare().setSize, 2);
}

TEST_F(drawnMenus, WithEveryItemDisabledNothingIsHighlighted) {
  headless({{"A"}, {"B"}});
  disabled = {"A", "B"};
  menuKey();
  ASSERT_TRUE(open);
  for (platform::Key k :
       {platform::KeyArrowDown, platform::KeyArrowUp, platform::KeyHome, platform::KeyEnd}) {
    key(k);
    EXPECT_EQ(highlighted(), "");
  }
}

// The menu is opened by a click so that the search starts without a highlight. After 1000 ms the
// second "s" starts a new search and moves on from "Settings" to "Save"; after 100 ms it extends
// the text to "ss", which fits "Ssh" alone.
TEST_F(drawnMenus, TypeAheadOnTheInjectedClock) {
  struct sample {
    const char* name;
    std::vector<std::pair<platform::Key, int>> typed;  // key, milliseconds before it
    const char* expect;
  };
  const sample cases[] = {
      {"s", {{platform::KeyS, 0}}, "Settings"},
      {"s, a pause, s", {{platform::KeyS, 0}, {platform::KeyS, 1000}}, "Save"},
      {"ss", {{platform::KeyS, 0}, {platform::KeyS, 100}}, "Ssh"},
      {"se", {{platform::KeyS, 0}, {platform::KeyE, 100}}, "Settings"},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(s.name);
    SetUp();
    headless({{"Open"}, {"Settings"}, {"Save"}, {"Ssh"}});
    click(5, 5, /*button=*/1);
    ASSERT_TRUE(open);
    for (auto [k, wait] : s.typed) {
      // The clock moves before the key is sent, so the wait lies between the previous key and this
      // one.
      clock.Advance(milliseconds(wait));
      key(k);
    }
    EXPECT_EQ(highlighted(), s.expect);
  }
}

// Right and Enter each open a submenu and highlight its first item. Escape and Left each close one
// level, and the highlight is then on the item that opened it. Escape on the last level closes the
// menu.
TEST_F(drawnMenus, SubmenusOpenByKeysAndEscapeClosesOneLevel) {
  headless({{"A"}, {"More", 2}});
  menuKey();
  key(platform::KeyArrowDown);
  key(platform::KeyArrowRight);
  ASSERT_EQ(levels().size(), 2u);
  EXPECT_EQ(highlighted(1), "B");
  key(platform::KeyArrowDown);
  key(platform::KeyEnter);
  ASSERT_EQ(levels().size(), 3u);
  EXPECT_EQ(highlighted(2), "C");

  key(platform::KeyEscape);
  EXPECT_TRUE(open);
  EXPECT_EQ(levels().size(), 2u);
  EXPECT_EQ(highlighted(1), "Deeper");
  key(platform::KeyArrowLeft);
  EXPECT_EQ(levels().size(), 1u);
  key(platform::KeyEscape);
  EXPECT_FALSE(open);

  menuKey();
  ASSERT_TRUE(open);
  key(platform::KeyTab);
  EXPECT_FALSE(open) << "Tab closes the menu";
}

TEST_F(drawnMenus, TheApplicationOpensTheMenuAndADisabledTriggerClosesIt) {
  bool off = false;
  headless({{"A"}});
  // `inner` copies the old view before the assignment replaces it. Calling `view` inside the
  // lambda instead would recurse without end.
  view = [&, inner = view](Context& ctx) {
    if (off) {
      Box(ctx).Disabled(true).Children([&] { inner(ctx); });
    } else {
      inner(ctx);
    }
  };
  // Set by the test with no input event, as an application would do it, so there is no pointer
  // position or key to go by.
  open = true;
  frame();
  ASSERT_EQ(levels().size(), 1u);
  EXPECT_TRUE(menusOf(*rt).parts[menusOf(*rt).partsUsed - 1]->s->below)
      << "opened by the application: below";
  EXPECT_EQ(highlighted(), "");
  // It is the box around the trigger that is disabled. The menu must close all the same and write
  // false back to `open`.
  off = true;
  frame();
  EXPECT_FALSE(open);
  EXPECT_TRUE(levels().empty());
}

TEST_F(drawnMenus, PressesInsideKeepTheMenuAndOutsideCloseIt) {
  headless({{"A"}, {"More", 2}});
  click(5, 5, /*button=*/1);
  EXPECT_TRUE(open) << "the opening press does not close it";
  // The root panel starts at y 100 with 20-point items, so "More" covers 120 to 140.
  moveTo(5, 125);  // onto "More": its submenu opens at once
  ASSERT_EQ(levels().size(), 2u);
  click(5, 280);  // inside the submenu's panel, below its items
  EXPECT_TRUE(open);
  EXPECT_EQ(levels().size(), 2u);
  // The second box covers y 40 to 80, above both panels, so this press is outside all levels.
  click(5, 60);  // the other box
  EXPECT_FALSE(open);
  EXPECT_TRUE(levels().empty());
}

TEST_F(drawnMenus, ChoosingClosesUnlessTheItemKeepsItOpen) {
  headless({{"Pin"}, {"Go"}});
  click(5, 5, /*button=*/1);
  // "Pin" covers y 100 to 120 and "Go" 120 to 140. The first click must leave the menu in place
  // for the second.
  click(5, 105);
  EXPECT_EQ(clicked, std::vector<std::string>{"Pin"});
  EXPECT_TRUE(open);
  click(5, 125);
  EXPECT_EQ(clicked, (std::vector<std::string>{"Pin", "Go"}));
  EXPECT_FALSE(open);
  // Enter clicks the highlighted item in the next pass of the same frame.
  menuKey();
  // The menu key highlights "Pin", so one step down reaches "Go".
  key(platform::KeyArrowDown);
  key(platform::KeyEnter);
  EXPECT_EQ(clicked.back(), "Go");
  EXPECT_FALSE(open);
}

TEST_F(drawnMenus, AHighlightedItemThatBecomesDisabledGivesItToTheFirstStop) {
  headless({{"A"}, {"B"}, {"C"}});
  menuKey();
  key(platform::KeyArrowDown);
  ASSERT_EQ(highlighted(), "B");
  disabled = {"B"};
  frame();
  // The highlight goes back to the first stop, not on to the neighbour "C".
  EXPECT_EQ(highlighted(), "A");
}

// --- The drawn form of a Menu ---

class drawnForm : public drawnMenus {
 protected:
  // The rows of the open drawn menu, by label.
  node* row(const std::string& label) {
    std::vector<node*> boxes;
    // Drawn panels are in the overlay, so the search starts there and finds nothing when no menu
    // is open. The role check rules out other boxes that have the same label.
    collect(rt->c.overlay, Kind::kBox, boxes);
    for (node* n : boxes) {
      if (n->extra().label == label && (n->role == RoleMenuItem || n->role == RoleMenuItemRadio ||
                                        n->role == RoleMenuItemCheckbox))
        return n;
    }
    return nullptr;
  }
  // The button sits below the overlay's panels in the stacking layout.
  void button(std::function<void(Menu*)> build) {
    // The builder is captured by value because the view runs again long after button() has
    // returned. `trigger` is refreshed in each pass.
    view = [this, build](Context& ctx) {
      Box(ctx).Height(200);
      trigger = Box(ctx).Height(30).PopoverMenuButton(build).node();
    };
    frame();
  }
  node* trigger = nullptr;  // valid until the next pass
};

// Both clicks hit the same point, as the button covers y 200 to 230. The second must close the
// menu and not open it afresh.
TEST_F(drawnForm, AButtonPressedTwiceOpensThenClosesItsMenu) {
  button([](Menu* m) { m->Item("A"); });
  click(5, 210);
  ASSERT_NE(menusOf(*rt).drawn, nullptr);
  EXPECT_TRUE(trigger->rare().expanded);
  EXPECT_EQ(highlighted(), "") << "a click highlights nothing";
  click(5, 210);
  EXPECT_EQ(menusOf(*rt).drawn, nullptr);
  EXPECT_FALSE(trigger->rare().expanded);
}

TEST_F(drawnForm, OnlySeparatorsShowNothing) {
  bool separators = true;
  button([&](Menu* m) {
    // The builder reads `separators` through a reference in each run, so the test can empty the
    // menu while it is open.
    m->Separator();
    if (!separators) m->Item("A");
    m->Separator();
  });
  click(5, 210);
  EXPECT_EQ(menusOf(*rt).drawn, nullptr);
  EXPECT_TRUE(host.popups.empty());
  separators = false;
  click(5, 210);
  ASSERT_NE(menusOf(*rt).drawn, nullptr);
  // Takes the last real item away from an open menu, which must then close in the next frame
  // without any input.
  separators = true;
  frame();
  EXPECT_EQ(menusOf(*rt).drawn, nullptr) << "an open menu closes";
}

TEST_F(drawnForm, ChosenArrivesInTheSameFrame) {
  std::vector<std::string> chosen;
  button([&](Menu* m) {
    if (m->Item("Go").Chosen()) chosen.push_back("Go");
    m->Submenu("More", [&](Menu* sub) {
      if (sub->Item("Inner").Chosen()) chosen.push_back("Inner");
    });
  });
  click(5, 210);
  node* go = row("Go");
  ASSERT_NE(go, nullptr);
  // Copied before the click, because the frame it runs rebuilds the tree and `go` would no longer
  // be valid.
  float x = go->x + 2, y = go->y + 2;
  click(x, y);
  EXPECT_EQ(chosen, std::vector<std::string>{"Go"});
  EXPECT_EQ(menusOf(*rt).drawn, nullptr);
  // Builds once more without input; a choice that lingered in the engine would be added a second
  // time.
  frame();
  EXPECT_EQ(chosen.size(), 1u) << "a choice is reported once";
}

TEST_F(drawnForm, RowsKeepAColumnForMarksAndIcons) {
  // Four pixels of four bytes, all 255: opaque white, so any other colour in the result must come
  // from the tint.
  std::string png = *png::Encode(2, 2, std::vector<uint8_t>(16, 255));
  struct icon : MenuIcon {
    platform::MenuIcon p;
    platform::MenuIcon PlatformMenuIcon() const override { return p; }
  };
  icon templ, colour;
  templ.p.PNG.assign(png.begin(), png.end());
  templ.p.Template = true;
  // Both icons have identical PNG bytes, so the cache has to tell them apart by the template flag.
  colour.p.PNG = templ.p.PNG;
  button([&](Menu* m) {
    m->Item("Plain");
    m->Item("Dot").Radio(true);
    m->Item("Templ").Icon(&templ).Disabled(true);
    m->Item("Colour").Icon(&colour).Disabled(true);
  });
  click(5, 210);
  const Theme& t = rt->passTheme;
  for (const char* label : {"Plain", "Dot", "Templ", "Colour"}) {
    SCOPED_TRACE(label);
    node* r = row(label);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->first, nullptr);
    // "Plain" has neither mark nor icon, yet must show both columns because other rows need them.
    EXPECT_EQ(r->first->width.v, 16) << "the check column, 4 spacings wide";
    ASSERT_NE(r->first->next, nullptr);
    EXPECT_EQ(r->first->next->width.v, 16) << "the icon column";
  }
  EXPECT_EQ(row("Dot")->checked, kChecked);
  node* templIcon = row("Templ")->first->next;
  node* colourIcon = row("Colour")->first->next;
  ASSERT_EQ(templIcon->kind, Kind::kImage);
  ASSERT_EQ(colourIcon->kind, Kind::kImage);
  const scene::Image& tinted = *templIcon->rare().image.img();
  ASSERT_GE(tinted.Pix.size(), 4u);
  // The row is disabled, so the white pixels must have taken the muted text colour instead of the
  // normal one.
  EXPECT_EQ(tinted.Pix[0], t.TextMuted.R);
  EXPECT_EQ(tinted.Pix[1], t.TextMuted.G);
  EXPECT_EQ(tinted.Pix[2], t.TextMuted.B);
  EXPECT_FALSE(templIcon->opacitySet) << "a template icon is tinted, not faded";
  EXPECT_TRUE(colourIcon->opacitySet);
  EXPECT_FLOAT_EQ(colourIcon->opacity, 0.4f);
}

TEST_F(drawnForm, AnEditItemIsAppliedWithoutAReplay) {
  std::string value = "hello";
  int runs = 0;
  view = [&](Context& ctx) {
    TextInput(ctx, &value).Height(30).PopoverMenu([&](Menu* m) {
      runs++;
      m->EditItems();
    });
  };
  frame();
  click(5, 5, /*button=*/1);
  node* all = row("Select All");
  ASSERT_NE(all, nullptr);
  float x = all->x + 2, y = all->y + 2;
  state* field = nullptr;
  for (auto& [id, st] : rt->states) {
    if (st->editor != nullptr) field = st.get();
  }
  ASSERT_NE(field, nullptr);
  // Opening the menu already ran the builder, so the count starts again just before the choice.
  runs = 0;
  click(x, y);
  EXPECT_EQ(runs, 1) << "the builder collected once and was not run to replay";
  EXPECT_EQ(menusOf(*rt).drawn, nullptr);
  // One more frame runs before the selection is read. It must then span all five characters of
  // "hello".
  frame();
  EXPECT_EQ(field->editor->selection(), (std::pair<int, int>{0, 5}));
}

}  // namespace
}  // namespace orvo::ui
