#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/frame_steps.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/value_drag.h"
#include "orvo/ui/list/list_test_support.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

class ListPublicTest : public apitest::apiFixture {
 protected:
  // The row indices built under list, in order.
  static std::vector<int> rowsOf(const Element& list) {
    std::vector<int> rows;
    for (const node* c = list.node()->first; c != nullptr; c = c->next) {
      if (c->listRow) rows.push_back(c->rowIndex);
    }
    return rows;
  }

  std::function<void(const ListRow&)> row = [](const ListRow& r) { Box(*r.Context).Height(20); };
};

TEST_F(ListPublicTest, AListWithoutABuilderTakesItsKeySelectionAndRows) {
  ListState s;
  keySet sel;
  sel.keys = {Key(30).bits};
  std::vector<int> built;
  std::vector<bool> selected;
  view = [&](Context& ctx) {
    built.clear();
    selected.clear();
    Element list = List(ctx, &s, 5, {});
    EXPECT_TRUE(rowsOf(list).empty()) << "nothing is built before Rows";
    list.ItemKey([](int i) { return Key(i * 10); }).Selection(&sel).Rows([&](const ListRow& r) {
      built.push_back(r.Index);
      selected.push_back(r.Selected());
      Box(*r.Context).Height(20);
    });
    EXPECT_EQ(rowsOf(list), (std::vector<int>{0, 1, 2, 3, 4}));
    // Rows are keyed by ItemKey, under the list.
    EXPECT_EQ(list.node()->first->next->id, keyedId(list.node()->id, Key(10)));
  };
  frame();
  EXPECT_EQ(built, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(selected, (std::vector<bool>{false, false, false, true, false}));
  EXPECT_EQ(s.Selection, &sel);

  // Without a state the element keeps its own; other elements ignore the
  // list setters.
  view = [&](Context& ctx) {
    Element own = List(ctx, nullptr, 3, {});
    own.ItemKey([](int i) { return Key(i + 100); }).Rows(row);
    EXPECT_EQ(own.node()->first->id, keyedId(own.node()->id, Key(100)));
    ListState other;
    Element withBuilder = List(ctx, &other, 2, {row});
    withBuilder.ItemKey([](int i) { return Key(i); }).Selection(&sel).Rows(row);
    EXPECT_FALSE(other.Key);
    EXPECT_EQ(other.Selection, nullptr);
    EXPECT_EQ(rowsOf(withBuilder), (std::vector<int>{0, 1}));
    Element box = Box(ctx);
    box.ItemKey([](int i) { return Key(i); }).Rows(row);
    EXPECT_EQ(box.node()->first, nullptr);
    // An empty builder counts as none.
    ListState third;
    Element waiting = List(ctx, &third, 2, {std::function<void(const ListRow&)>()});
    waiting.Rows(nullptr);
    EXPECT_TRUE(rowsOf(waiting).empty());
    waiting.Rows(row);
    EXPECT_EQ(rowsOf(waiting), (std::vector<int>{0, 1}));
  };
  frame();
}

TEST_F(ListPublicTest, FocusAndChordsReachTheListOnlyInAPassThatShowedIt) {
  ListState s;
  EXPECT_FALSE(s.Focus(rt->publicContext)) << "outside a frame";
  std::vector<bool> within;
  bool show = true;
  std::function<void(Context&)> inPass;
  view = [&](Context& ctx) {
    if (show) {
      List(ctx, &s, 3, {[&](const ListRow& r) {
             within.push_back(r.ListFocused());
             Box(*r.Context).Height(20);
           }});
    }
    if (inPass) inPass(ctx);
  };
  frame();
  within.clear();
  inPass = [&](Context& ctx) { EXPECT_TRUE(s.Focus(ctx)); };
  frame();
  EXPECT_EQ(rt->focused, s.frame.owner->id);
  within.clear();
  inPass = [&](Context& ctx) {
    EXPECT_TRUE(s.Focused(ctx));
    EXPECT_TRUE(s.FocusWithin(ctx));
    EXPECT_FALSE(s.Shortcut(ctx, platform::ModNone, platform::KeyEnter)) << "none delivered";
  };
  frame();
  ASSERT_FALSE(within.empty());
  EXPECT_EQ(within.front(), true);
  show = false;
  inPass = [&](Context& ctx) {
    EXPECT_FALSE(s.Focused(ctx)) << "a pass that did not show the list";
    EXPECT_FALSE(s.FocusWithin(ctx));
    EXPECT_FALSE(s.Focus(ctx));
  };
  frame();
}

// A row of a list that hands its rows on as values, dragged 10 points: the
// copy under the pointer is the row as built, painted after the tree.
TEST_F(ListPublicTest, ADraggedRowIsPaintedUnderThePointer) {
  ListState s;
  s.DragRows = [](const std::vector<int>& rows) { return std::any(rows); };
  view = [&](Context& ctx) {
    List(ctx, &s, 3, {[](const ListRow& r) {
           Box(*r.Context).Height(20).Background(Color{10, 140, 90, 255});
         }});
  };
  frame();
  auto send = [&](platform::SurfaceEventKind kind, float y) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = 5;
    ev.Y = y;
    ev.Clicks = 1;
    (void)rt->routeEvent(ev);
  };
  send(platform::EventPointerDown, 30);
  frame();
  for (float y = 31; y <= 40; y++) send(platform::EventPointerMove, y);
  frame();
  ASSERT_NE(rt->drag, nullptr);
  EXPECT_EQ(std::any_cast<std::vector<int>>(rt->drag->value), (std::vector<int>{1}));
  ASSERT_NE(rt->drag->elem, nullptr);
  EXPECT_TRUE(rt->drag->elem->listRow);
  EXPECT_EQ(rt->drag->elem->rowIndex, 1);
  scene::Scene shown;
  Painter p(rt.get(), shown, 1);
  paintDrag(p, 400, 300);
  EXPECT_FALSE(shown.Ops.empty()) << "no copy painted";
  send(platform::EventPointerUp, 40);
}

// Rows inserted above a clicked row move it beyond what the list plans from
// the rows' last heights, so that its layout would reach it only after the
// pass: the click still reaches the row's content in the frame it came in.
TEST_F(ListPublicTest, AClickReachesARowThatMovedOutOfThePlanInItsFrame) {
  rt->steps.layoutTree = defaultSteps().layoutTree;  // the list's own layout
  ListState s;
  std::vector<int> keys(100);
  std::iota(keys.begin(), keys.end(), 0);
  std::vector<int> clicked;
  int frames = 0;
  view = [&](Context& ctx) {
    List(ctx, &s, static_cast<int>(keys.size()), {})
        .ItemKey([&](int i) { return Key(keys[i]); })
        .Height(300)
        .Rows([&](const ListRow& r) {
          int key = keys[r.Index];
          Box(*r.Context).Height(key >= 1000 ? 4 : 20).OnClick([&, key] {
            clicked.push_back(key);
            clicked.push_back(frames);
          });
        });
  };
  frame();
  frames++;
  frame();  // every row's height is known
  for (auto kind :
       {platform::EventPointerMove, platform::EventPointerDown, platform::EventPointerUp}) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = 5;
    ev.Y = 210;  // row 10, key 10
    ev.Clicks = 1;
    (void)rt->routeEvent(ev);
  }
  // Ten short rows arrive above it in the same frame: key 10 is row 20 now.
  std::vector<int> arrived(10);
  std::iota(arrived.begin(), arrived.end(), 1000);
  keys.insert(keys.begin() + 2, arrived.begin(), arrived.end());
  frames++;
  frame();
  EXPECT_EQ(clicked, (std::vector<int>{10, 2}));
  frames++;
  frame();
  EXPECT_EQ(clicked, (std::vector<int>{10, 2})) << "the click is delivered once";
}

using ListPublicDeathTest = ListPublicTest;

TEST_F(ListPublicDeathTest, MisuseStops) {
  struct {
    std::function<void(Context&)> build;
    const char* message;
  } cases[] = {
      {[this](Context& c) {
         List(c, nullptr, 3, {row, row});
       },
       "ui: List accepts one row builder"},
      {[this](Context& c) { List(c, nullptr, 3, {}).Rows(row).Rows(row); },
       "ui: List.Rows called twice in one pass"},
  };
  for (const auto& c : cases) {
    view = c.build;
    EXPECT_DEATH(frame(), c.message);
  }
}

}  // namespace
}  // namespace orvo::ui
