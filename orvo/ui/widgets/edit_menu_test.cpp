// The edit menu of text elements, on a window with the real layout and the
// test text engine.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/text/editor.h"
#include "orvo/ui/text/text_routing.h"
#include "orvo/ui/text/text_view_test_support.h"
#include "orvo/ui/widgets/menu.h"
#include "orvo/ui/widgets/menu_engine.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

// The locale is a plain field, so a test can switch languages between two calls without building a
// new host.
class languageHost : public testing::RecordingHost {
 public:
  std::string locale() override { return language; }
  std::string language = "en";
};

class EditMenus : public testing::TextViewTest<languageHost> {
 protected:
  // Sends a press and then a release at the same point through routeEvent, and runs a frame so
  // that callers can read host.popups right after it returns.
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
  // The state of the one field (or the first text with an editor).
  state& field() {
    // Falls back to the first state when there is no field, only because a reference must be
    // returned; a frame must therefore have built at least one element before this is called.
    for (auto& [id, st] : rt->states) {
      if (st->editor != nullptr && (st->flags & kFlagTextField) != 0) return *st;
    }
    ADD_FAILURE() << "no field";
    return *rt->states.begin()->second;
  }
  struct shown {
    std::string label;
    bool enabled;
  };
  // Copies labels and flags out of the newest popup, so the result stays valid after host.popups
  // is cleared. No popup gives an empty list, which the size check of the caller then reports.
  std::vector<shown> lastMenu() {
    std::vector<shown> out;
    if (host.popups.empty()) return out;
    for (const auto& item : host.popups.back().menu->Items)
      out.push_back({item->Label, item->Enabled});
    return out;
  }
};

// Each case builds a new field over "hello" and compares the menu entry by entry. Read-only drops
// Cut and Paste altogether, while a password field keeps them all but leaves Cut and Copy
// disabled.
TEST_F(EditMenus, AutomaticMenuFollowsTheFieldsRules) {
  struct sample {
    const char* name;
    bool readOnly, password, queued;
    std::vector<std::string> labels;
    std::vector<bool> enabled;
  };
  const sample cases[] = {
      {"read-only, nothing selected",
       true,
       false,
       false,
       {"Copy", "", "Select All"},
       {false, true, true}},
      {"password",
       false,
       true,
       false,
       {"Cut", "Copy", "Paste", "", "Select All"},
       {false, false, true, true, true}},
      {"plain, nothing selected",
       false,
       false,
       false,
       {"Cut", "Copy", "Paste", "", "Select All"},
       {false, false, true, true, true}},
      {"queued events enable everything",
       false,
       false,
       true,
       {"Cut", "Copy", "Paste", "", "Select All"},
       {true, true, true, true, true}},
  };
  for (const sample& s : cases) {
    SCOPED_TRACE(s.name);
    // The host is shared by all cases, so popups of the case before must go first.
    host.popups.clear();
    std::string value = "hello";
    view = [&](Context& ctx) {
      Element e = TextInput(ctx, &value).Width(200);
      if (s.readOnly) e.ReadOnly(true);
      if (s.password) e.Password();
    };
    frame();
    rightClick(5, 5);
    // The event goes straight into the editor's queue, and no frame runs before editMenu and
    // showMenu; a frame in between could apply the queue and the case would no longer test a
    // pending edit. Clearing the popups drops the menu that rightClick opened.
    if (s.queued) {
      // Typed in the same frame as the request: the menu is built before
      // the queue is applied.
      host.popups.clear();
      editEvent ev;
      ev.kind = editEvent::textKind;
      ev.text = "x";
      field().editor->queue.push_back(ev);
      editMenu(*rt, field(), 0, 0, field().id);
      showMenu(*rt);
    }
    std::vector<shown> got = lastMenu();
    // Must be an ASSERT, since the loop below indexes the expected lists by the size of the actual
    // menu.
    ASSERT_EQ(got.size(), s.labels.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_EQ(got[i].label, s.labels[i]) << i;
      EXPECT_EQ(got[i].enabled, s.enabled[i]) << i;
    }
    // The view refers to value, which ends with this pass of the loop, so it is unset before then.
    view = nullptr;
    frame();
  }
}

TEST_F(EditMenus, ChoosingAnEditItemAppliesItsCommandAndChineseLabels) {
  std::string value = "hello";
  view = [&](Context& ctx) { TextInput(ctx, &value).Width(200); };
  frame();
  rightClick(5, 5);
  ASSERT_EQ(host.popups.size(), 1u);
  // Numbers start at 1 and count the separator: Cut 1, Copy 2, Paste 3, separator 4, Select All 5.
  // The command is checked after the next frame, where the selection covers the five letters, 0 to
  // 5.
  host.popups[0].chosen(5);  // Select All
  frame();
  EXPECT_EQ(field().editor->selection(), (std::pair<int, int>{0, 5}));

  // No frame is needed after the switch, because editCommands is called anew and must take its
  // labels from the current language.
  host.language = "zh-Hans";
  std::vector<std::string> labels;
  for (const editItem& e : editCommands(*rt, field())) labels.push_back(e.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"剪切", "复制", "粘贴", "", "全选"}));
}

TEST_F(EditMenus, EditItemsKeepTheApplicationsNumbersAndNeedAText) {
  std::string value = "hello";
  int after = 0;
  std::vector<int> buttonIDs;
  view = [&](Context& ctx) {
    // The five edit entries take numbers 1 to 5, so "Mine" is number 6 at index 5. Choosing 6 must
    // make Chosen answer true exactly once, although the builder runs both to show the menu and to
    // replay the choice.
    TextInput(ctx, &value).Width(200).ContextMenu([&](Menu* m) {
      m->EditItems();
      if (m->Item("Mine").Chosen()) after++;
    });
    // This box has no text editor, so EditItems returns before it takes any number and "Only"
    // becomes item 1.
    Box(ctx).Height(30).Menu([&](Menu* m) {
      m->EditItems();
      m->Item("Only");
    });
  };
  frame();
  rightClick(5, 5);
  ASSERT_EQ(host.popups.size(), 1u);
  const auto& items = host.popups[0].menu->Items;
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[5]->ID, 6);
  host.popups[0].chosen(6);
  frame();
  EXPECT_EQ(after, 1);

  state* button = nullptr;
  // Only the box was given a Menu, so it is the one state expected to have menuButton set.
  for (auto& [id, st] : rt->states) {
    if (st->menuButton) button = st.get();
  }
  ASSERT_NE(button, nullptr);
  openMenuButton(*rt, *button, /*key=*/false);
  frame();
  ASSERT_EQ(host.popups.size(), 2u);
  ASSERT_EQ(host.popups[1].menu->Items.size(), 1u);
  EXPECT_EQ(host.popups[1].menu->Items[0]->ID, 1);
}

TEST_F(EditMenus, MenuKeyOpensAtTheCaretOrBelowTheTop) {
  std::string value = "hello";
  bool tall = false;
  view = [&](Context& ctx) {
    if (tall) {
      Box(ctx).Height(100).Width(50).Focusable().ContextMenu([](Menu* m) { m->Item("x"); });
    } else {
      TextInput(ctx, &value).Width(200);
    }
  };
  auto menuKey = [&](platform::Modifiers mods, platform::Key key) {
    platform::SurfaceEvent ev;
    ev.Kind = platform::EventKeyDown;
    ev.Key = key;
    ev.Mods = mods;
    rt->routeEvent(ev);
    frame();
  };
  frame();
  // Focus is set directly, and the frame after it lets the host receive the text input record
  // whose caret is read below.
  rt->focused = field().id;
  frame();
  ASSERT_FALSE(host.textInputs.empty());
  // Taken as a copy before the key is sent, as the frame inside menuKey may add further records.
  platform::RectF caret = host.textInputs.back().Caret;
  menuKey(platform::ModNone, platform::KeyMenu);
  ASSERT_EQ(host.popups.size(), 1u);
  EXPECT_NEAR(host.popups[0].x, caret.X, 1e-3);
  EXPECT_NEAR(host.popups[0].y, caret.Y + caret.H, 1e-3);
  // Rules out a caret rectangle of zeros, with which the two checks above would also pass for a
  // menu at the origin.
  EXPECT_GT(host.popups[0].y, 0);

  tall = true;
  frame();
  // The view now builds the box in place of the field, so focus has to move to the element that
  // carries the context menu.
  for (auto& [id, st] : rt->states) {
    if (st->contextMenu) rt->focused = id;
  }
  menuKey(platform::ModShift, platform::KeyF10);
  ASSERT_EQ(host.popups.size(), 2u);
  EXPECT_EQ(host.popups[1].x, 0);
  // The box is 100 high, so 32 shows that the menu does not open at its bottom edge.
  EXPECT_EQ(host.popups[1].y, 32);
}

TEST_F(EditMenus, SelectAllInAScopeCountsItsTexts) {
  int texts = 2;
  view = [&](Context& ctx) {
    Box(ctx).Selectable().Children([&] {
      for (int i = 0; i < texts; i++) Text(ctx, "");
    });
  };
  // The view reads texts by reference, so each pass changes how many texts share the scope: with
  // two, selectAll is on, with one it is off.
  for (int n : {2, 1}) {
    SCOPED_TRACE(n);
    texts = n;
    frame();
    frame();
    state* text = nullptr;
    // Keeps the last match; with two texts either would do, as both lie in the same scope.
    for (auto& [id, st] : rt->states) {
      if (st->editor != nullptr && st->textScope != 0) text = st.get();
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(editCommandOn(*text, "selectAll"), n > 1);
  }
}

}  // namespace
}  // namespace orvo::ui
