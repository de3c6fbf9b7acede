// Value drags through scripted pointer and key events on a headless host:
// the 4-point threshold and the click it suppresses, the hand-over of a
// press from a child to its draggable card, drops and misses, Escape, the
// count badge and the scrolling near a scroller's edges.

#include "orvo/ui/input/value_drag.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/input/data_drop.h"
#include "orvo/ui/input/pointer.h"
#include "orvo/ui/list/list_state.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/scroll/scroll_test_support.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/widgets/value_input.h"

namespace orvo::ui {
namespace {

using platform::SurfaceEventKind;

// A draggable card (0..100) holding a button (0..40) and a text field
// (40..80); below it a target (100..140) that accepts strings.
class ValueDrag : public frametest::frameFixture {
 protected:
  void SetUp() override {
    frameFixture::SetUp();
    build = [this](context& c) {
      card = box(c)->Height(100);
      setDrag(*card, value);
      c.Children(card, [&] {
        button = box(c)->Height(40);
        field = box(c)->Height(40);
        field->flags |= kFlagTextField;
      });
      target = box(c)->Height(40);
      target->st->accepts = [](const std::any& v) {
        return std::any_cast<std::string>(&v) != nullptr;
      };
      buttonClicks += clicked(*button) ? 1 : 0;
      cardClicks += clicked(*card) ? 1 : 0;
      dragging = askDragging(*card) || dragging;
      if (target->st->hasDropped) dropped = std::any_cast<std::string>(target->st->droppedValue);
      auto [at, missedNow] = askDragMissed(*card);
      if (missedNow) missed = true;
    };
    rt->runFrame();
  }

  void send(SurfaceEventKind kind, float x, float y, int button = 0) {
    platform::SurfaceEvent ev;
    ev.Kind = kind;
    ev.X = x;
    ev.Y = y;
    ev.Button = button;
    ev.Clicks = 1;
    (void)rt->routeEvent(ev);
  }
  // Presses at (5, y), moves by dy in steps of at most 1 point, releases.
  void pressMoveRelease(float y, float dy, int b = 0, bool escape = false) {
    send(platform::EventPointerDown, 5, y, b);
    rt->runFrame();
    for (float d = 0; d < dy;) {
      d = std::min(dy, d + 1);
      send(platform::EventPointerMove, 5, y + d, b);
    }
    rt->runFrame();
    if (escape) {
      platform::SurfaceEvent key;
      key.Kind = platform::EventKeyDown;
      key.Key = platform::KeyEscape;
      (void)rt->routeEvent(key);
      rt->runFrame();
    }
    send(platform::EventPointerUp, 5, y + dy, b);
    rt->runFrame();
    rt->runFrame();
  }

  std::any value = std::string("card");
  node *card = nullptr, *button = nullptr, *field = nullptr, *target = nullptr;
  int buttonClicks = 0, cardClicks = 0;
  bool dragging = false, missed = false;
  std::string dropped;
};

TEST_F(ValueDrag, FourPointsStartADragAndTakeTheClick) {
  struct Case {
    const char* name;
    float y, dy;
    int button;
    bool escape;
    bool dragging;
    int cardClicks, buttonClicks;
    std::string dropped;
    bool missed;
  };
  const Case cases[] = {
      {"3.9 points on the card is a click", 85, 3.9f, 0, false, false, 1, 0, "", false},
      {"4 points on the card drags and misses", 85, 4, 0, false, true, 0, 0, "", true},
      {"a secondary press never drags", 85, 30, 1, false, false, 0, 0, "", false},
      {"a button in the card drags the card", 5, 110, 0, false, true, 0, 0, "card", false},
      {"a button moved 3 points is still clicked", 5, 3, 0, false, false, 0, 1, "", false},
      {"a text field in the card never drags it", 45, 70, 0, false, false, 0, 0, "", false},
      {"Escape then release drops nothing", 85, 30, 0, true, true, 0, 0, "", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    buttonClicks = cardClicks = 0;
    dragging = missed = false;
    dropped.clear();
    pressMoveRelease(k.y, k.dy, k.button, k.escape);
    EXPECT_EQ(dragging, k.dragging);
    EXPECT_EQ(cardClicks, k.cardClicks);
    EXPECT_EQ(buttonClicks, k.buttonClicks);
    EXPECT_EQ(dropped, k.dropped);
    EXPECT_EQ(missed, k.missed);
    EXPECT_EQ(rt->drag, nullptr) << "the release ends every drag";
  }
}

TEST_F(ValueDrag, TheTargetUnderThePointerIsKeptWhileDragging) {
  send(platform::EventPointerDown, 5, 85);
  rt->runFrame();
  send(platform::EventPointerMove, 5, 95);
  ASSERT_NE(rt->drag, nullptr);
  EXPECT_EQ(rt->drag->over, 0u);
  send(platform::EventPointerMove, 5, 120);
  EXPECT_EQ(rt->drag->over, target->id);
  heldDrop held;
  rt->runFrame();
  ASSERT_TRUE(valueOver(*rt, *target->st, held));
  EXPECT_FALSE(held.dropped);
  EXPECT_EQ(std::any_cast<std::string>(held.value), "card");
  value = 7;  // an int: the target refuses it, and the drag follows Drag's value
  rt->runFrame();
  send(platform::EventPointerMove, 5, 121);
  EXPECT_EQ(rt->drag->over, 0u);
}

TEST_F(ValueDrag, ACountedDragCarriesItsCountAndValue) {
  for (int n : {1, 3}) {
    SCOPED_TRACE(n);
    value = countedDrag{std::string("rows"), n};
    SetUp();
    send(platform::EventPointerDown, 5, 85);
    rt->runFrame();
    send(platform::EventPointerMove, 5, 95);
    ASSERT_NE(rt->drag, nullptr);
    EXPECT_EQ(rt->drag->count, n);
    EXPECT_EQ(std::any_cast<std::string>(rt->drag->value), "rows");
  }
}

// The copy is painted after the tree with the count badge for counted drags
// of two or more; the badge takes the accent of the theme of the subtree
// around the source when one is set, else the window's.
TEST_F(ValueDrag, TheBadgeShowsForCountedDragsInTheSubtreesTheme) {
  Theme own = LightTheme();
  own.Accent = Color{200, 20, 120, 255};
  // The colour a fill of c becomes in the display list.
  auto filled = [](Color c) {
    scene::Scene s;
    Painter p(nullptr, s, 1);
    p.Fill(Rect{0, 0, 1, 1}, c, 0);
    return s.Ops.at(0).Color;
  };
  struct Case {
    const char* name;
    bool themed;
    int n;
    int ownFills, windowFills;
  };
  const Case cases[] = {
      {"three in a themed subtree", true, 3, 1, 0},
      {"three under the window's theme", false, 3, 0, 1},
      {"one value: no badge", true, 1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetUp();
    build = [&](context& c) {
      node* around = box(c)->Height(100);
      if (k.themed) around->moreExtra().themed = std::make_shared<Theme>(own);
      c.Children(around, [&] {
        card = box(c)->Height(100);
        setDrag(*card, countedDrag{std::string("rows"), k.n});
      });
    };
    rt->runFrame();
    send(platform::EventPointerDown, 5, 50);
    rt->runFrame();
    send(platform::EventPointerMove, 5, 60);
    rt->runFrame();
    ASSERT_NE(rt->drag, nullptr);
    scene::Scene s;
    Painter p(rt.get(), s, 1);
    paintDrag(p, 400, 300);
    EXPECT_EQ(p.theme, nullptr) << "the painter's theme is put back";
    int ownFills = 0, windowFills = 0;
    for (const scene::Op& op : s.Ops) {
      if (op.Kind != scene::OpKind::kFill) continue;
      ownFills += op.Color == filled(own.Accent) ? 1 : 0;
      windowFills += op.Color == filled(rt->windowTheme.Accent) ? 1 : 0;
    }
    EXPECT_EQ(ownFills, k.ownFills);
    EXPECT_EQ(windowFills, k.windowFills);
  }
}

// A scroller 200 high over 1000 points of rows, each row a drag source.
TEST(ValueDragEdges, ADragNearAnEdgeScrollsByHalfTheDepthIntoTheBand) {
  struct Case {
    float y;
    double start, after;
  };
  // From the top edge: 8 points in scrolls 12, at the edge 16; the bottom
  // band mirrors it; the middle does not scroll.
  const Case cases[] = {{8, 100, 88}, {0, 100, 84}, {192, 100, 112}, {100, 100, 100}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.y);
    frametest::recordingHost host;
    scrollHarness s;
    s.rt.host = &host;
    node* scroller = nullptr;
    std::function<void()> build = [&] {
      scroller = s.box()->Height(200);
      scroller->flags |= kFlagScrollY;
      s.children(scroller, [&] {
        for (int i = 0; i < 25; i++) s.box()->Height(40);
      });
    };
    s.frame(build);
    scroller->st->scrollY = k.start;
    s.rt.pointerX = 10;
    s.rt.pointerY = k.y;
    s.rt.pointerIn = true;
    s.rt.drag = std::make_unique<valueDrag>();
    dragScroll(s.rt);
    EXPECT_DOUBLE_EQ(scroller->st->scrollY, k.after);
  }
}

// The lookup clears the per-pass drag and drop only after a pass that set
// some of it: whichever setter wrote it, a frame that sets nothing finds
// nothing left from the frame before, and one that sets it again has it.
class PerPassDrag : public frametest::frameFixture {};

TEST_F(PerPassDrag, WhatAFrameSetIsGoneInTheNextFrameThatSetsNothing) {
  struct setter {
    const char* name;
    std::function<void(node&)> set;
  };
  const std::vector<setter> setters = {
      {"drag value", [](node& n) { setDrag(n, std::any(5)); }},
      {"drag data", [](node& n) { setDragData(n, [] { return transfer::Data{}; }, {}); }},
      {"drop target", [](node& n) { setAcceptData(n, transfer::DropOptions{}); }},
  };
  // One element per setter; each frame sets all of them or none.
  std::vector<bool> sets = {true, false, false, true};
  size_t at = 0;
  std::vector<state*> states(setters.size());
  build = [&](context& c) {
    for (size_t i = 0; i < setters.size(); i++) {
      node* n = box(c)->Height(20);
      if (sets[at]) setters[i].set(*n);
      states[i] = n->st;
    }
  };
  for (at = 0; at < sets.size(); at++) {
    rt->runFrame();
    for (size_t i = 0; i < setters.size(); i++) {
      SCOPED_TRACE(std::string(setters[i].name) + ", frame " + std::to_string(at));
      const state* st = states[i];
      ASSERT_NE(st, nullptr);
      bool held =
          st->dragValue.has_value() || st->dataSource.has_value() || st->dataTarget.has_value();
      EXPECT_EQ(held, sets[at]);
      EXPECT_EQ(rt->slotEntry(*st)->dragHeld, sets[at]);
    }
  }
}

}  // namespace
}  // namespace orvo::ui
