#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

class CommitTest : public frametest::frameFixture {
 protected:
  // The states of the hit regions, bottom first.
  std::vector<state*> hitStates() const {
    std::vector<state*> out;
    for (const hit& h : rt->hits) out.push_back(h.st);
    return out;
  }
};

TEST_F(CommitTest, OutOfFlowChildrenLieAboveTheirInFlowSiblings) {
  state *absolute = nullptr, *flow = nullptr;
  build = [&](context& c) {
    absolute = box(c)->Absolute()->Height(10)->st;
    flow = box(c)->Height(10)->st;
  };
  rt->runFrame();
  EXPECT_EQ(hitStates(), (std::vector<state*>{rt->states.at(kRootId).get(), flow, absolute}));
}

TEST_F(CommitTest, StickyChildrenLieAboveTheRowsThatScrollUnderThem) {
  state *list = nullptr, *header = nullptr, *row1 = nullptr, *row2 = nullptr, *inner = nullptr;
  build = [&](context& c) {
    node* l = box(c)->Height(100);
    l->flags |= kFlagScrollY;
    list = l->st;
    c.Children(l, [&] {
      node* h = box(c)->Height(20);
      h->sticky = true;
      header = h->st;
      c.Children(h, [&] { inner = box(c)->Height(20)->st; });
      row1 = box(c)->Height(20)->st;
      row2 = box(c)->Height(20)->st;
    });
  };
  rt->runFrame();
  EXPECT_EQ(hitStates(),
            (std::vector<state*>{rt->states.at(kRootId).get(), list, row1, row2, header, inner}));
}

TEST_F(CommitTest, StickyAndOutOfFlowChildrenStackInChildOrder) {
  state *floating = nullptr, *header = nullptr, *row = nullptr, *badge = nullptr;
  build = [&](context& c) {
    floating = box(c)->Absolute()->Height(5)->st;
    node* h = box(c)->Height(20);
    h->sticky = true;
    header = h->st;
    row = box(c)->Height(20)->st;
    badge = box(c)->Absolute()->Height(5)->st;
  };
  rt->runFrame();
  EXPECT_EQ(hitStates(),
            (std::vector<state*>{rt->states.at(kRootId).get(), row, floating, header, badge}));
}

TEST_F(CommitTest, AnElementOutsideItsClipIsInvisibleButStillHit) {
  state *inside = nullptr, *outside = nullptr;
  build = [&](context& c) {
    node* view = box(c)->Height(20)->Clip();
    c.Children(view, [&] {
      inside = box(c)->Height(20)->st;
      outside = box(c)->Height(20)->st;
    });
  };
  rt->runFrame();
  EXPECT_EQ(inside->vh, 20);
  EXPECT_EQ(outside->vw, 0);
  EXPECT_EQ(outside->vh, 0);
  EXPECT_EQ(rt->hits.back().st, outside);
  EXPECT_EQ(rt->hits.back().r, (Rect{0, 20, 400, 20}));
}

TEST_F(CommitTest, ALiftedElementEscapesItsClipAndLiesBetweenContentAndOverlay) {
  state *lifted = nullptr, *after = nullptr, *popup = nullptr;
  build = [&](context& c) {
    node* view = box(c)->Height(20)->Clip();
    c.Children(view, [&] {
      node* l = box(c)->Height(100);
      l->lift = true;
      lifted = l->st;
    });
    after = box(c)->Height(20)->st;
    c.Children(c.overlayRoot(), [&] { popup = box(c)->Height(10)->st; });
  };
  rt->runFrame();
  EXPECT_EQ(lifted->vh, 100);
  EXPECT_TRUE(lifted->lifted);
  std::vector<state*> order = hitStates();
  ASSERT_EQ(order.size(),
            5u);  // root, view, after, lifted, popup (the overlay root passes through)
  EXPECT_EQ(order[2], after);
  EXPECT_EQ(order[3], lifted);
  EXPECT_EQ(order[4], popup);
  EXPECT_FALSE(rt->lifting);
}

TEST_F(CommitTest, TheFirstVisibleMaximizeButtonWins) {
  build = [&](context& c) {
    box(c)->Height(10)->MaximizeButton()->Invisible();
    box(c)->Height(20)->MaximizeButton();
    box(c)->Height(30)->MaximizeButton();
  };
  rt->runFrame();
  EXPECT_EQ(rt->maxButton, (Rect{0, 10, 400, 20}));
}

TEST_F(CommitTest, AFocusedElementThatBecomesInvisibleOrDisabledLosesFocus) {
  int mode = 0;  // 0 plain, 1 invisible, 2 inside a disabled parent
  build = [&](context& c) {
    node* parent = box(c)->Disabled(mode == 2);
    c.Children(parent, [&] {
      node* field = box(c)->Height(10)->Focusable();
      if (mode == 1) field->Invisible();
    });
  };
  uint64_t field = childId(childId(kRootId, 0, Kind::kBox), 0, Kind::kBox);
  for (int m : {1, 2}) {
    mode = 0;
    rt->runFrame();
    rt->focused = field;
    rt->runFrame();
    EXPECT_EQ(rt->focused, field);
    EXPECT_EQ(rt->focusOrder, std::vector<uint64_t>{field});
    mode = m;
    rt->runFrame();
    EXPECT_EQ(rt->focused, 0u) << "mode " << m;
    EXPECT_TRUE(rt->focusOrder.empty());
  }
}

TEST_F(CommitTest, TheFirstCommittedCheckedRadioIsTheGroupsCheckedMember) {
  uint64_t group = 0, first = 0;
  build = [&](context& c) {
    node* g = box(c);
    g->focusGroup = Orientation::kVertical;
    g->role = kRoleListBox;
    group = g->id;
    c.Children(g, [&] {
      for (int i = 0; i < 3; i++) {
        node* radio = box(c)->Height(10)->Focusable();
        radio->role = kRoleRadioButton;
        radio->checked = i == 0 ? 0 : kChecked;
        if (i == 1) first = radio->id;
      }
    });
  };
  rt->runFrame();
  ASSERT_TRUE(rt->groups.contains(group));
  EXPECT_EQ(rt->groups[group].checked, first);
  EXPECT_EQ(rt->groups[group].orient, Orientation::kVertical);
  EXPECT_TRUE(rt->groups[group].chooses);
  for (const focusScope& scope : rt->focusScopes) EXPECT_EQ(scope.group, group);
}

TEST_F(CommitTest, AnElementThatLosesItsInputHandlerWhilePressedIsToldThePressEnded) {
  static float endedAt[2];
  static int handled;
  handled = 0;
  rt->steps.endPress = [](engine&, const inputHandler& fn, float x, float y) {
    endedAt[0] = x;
    endedAt[1] = y;
    if (fn) handled++;
  };
  bool handles = true;
  build = [&](context& c) {
    box(c)->Height(30);
    node* target = box(c)->Height(30);
    if (handles) target->inputFn = [](const InputEvent&) { return true; };
  };
  rt->runFrame();
  state* st = rt->states.at(childId(kRootId, 1, Kind::kBox)).get();
  ASSERT_TRUE(st->input);
  rt->pressed = st;
  rt->pointerX = 5;
  rt->pointerY = 40;
  handles = false;
  rt->runFrame();
  EXPECT_EQ(handled, 1);
  EXPECT_EQ(endedAt[0], 5);
  EXPECT_EQ(endedAt[1], 10);
  EXPECT_FALSE(rt->pressLost);
  EXPECT_FALSE(st->input);
}

TEST_F(CommitTest, TheContentBoxLiesInsideBorderAndPadding) {
  state* st = nullptr;
  build = [&](context& c) { st = box(c)->Height(50)->Padding({4, 8})->BorderWidth({1})->st; };
  rt->runFrame();
  EXPECT_EQ(st->cx, 9);
  EXPECT_EQ(st->cy, 5);
  EXPECT_EQ(st->cw, 400 - 18);
  EXPECT_EQ(st->ch, 50 - 10);
  st->cw = -1;
  build = [&](context& c) { st = box(c)->Size(4, 4)->Padding({4})->st; };
  rt->runFrame();
  EXPECT_EQ(st->cw, 0);
}

TEST_F(CommitTest, StatesTakeTheirParentsDisabledIgnoredAndHiddenMarks) {
  state *child = nullptr, *hidden = nullptr;
  build = [&](context& c) {
    node* parent = box(c)->Height(20)->Disabled(true)->IgnoreInput(true)->AccessHidden(true);
    c.Children(parent, [&] { child = box(c)->Height(10)->st; });
    node* h = box(c)->Height(10)->Hidden(true);
    hidden = h->st;
  };
  rt->runFrame();
  EXPECT_NE(child->flags & kFlagDisabled, 0u);
  EXPECT_TRUE(child->ignoreInput);
  EXPECT_TRUE(child->accessHidden);
  EXPECT_TRUE(hidden->invisible);
  for (const hit& h : rt->hits) {
    EXPECT_NE(h.st, child);
    EXPECT_NE(h.st, hidden);
  }
}

TEST_F(CommitTest, AScrollingElementKeepsItsContentSizeAndBarGeometry) {
  state* st = nullptr;
  build = [&](context& c) {
    node* list = box(c)->Height(40)->ScrollbarInsets({2, 4})->Scrollbars(false);
    list->flags |= kFlagScrollY;
    list->contentH = 900;
    st = list->st;
  };
  rt->runFrame();
  EXPECT_TRUE(st->clips);
  EXPECT_EQ(st->contentH, 900);
  EXPECT_EQ(st->barWidth, 6);
  EXPECT_EQ(st->barInset, (std::array<float, 4>{2, 4, 2, 4}));
  EXPECT_TRUE(st->hideScrollbars);
}

TEST_F(CommitTest, ATextFieldWithoutACursorTakesTheTextCursor) {
  state* st = nullptr;
  build = [&](context& c) {
    node* field = box(c)->Height(10);
    field->flags |= kFlagTextField;
    st = field->st;
  };
  rt->runFrame();
  EXPECT_EQ(st->cursor, platform::CursorText + 1);
}

TEST_F(CommitTest, WorldTransformsComposeDownTheTreeButTheOverlayStartsFromTheWindow) {
  rt->steps.transformAt = [](const node& n, float, float) {
    return n.id == kRootId ? scene::Translation(10, 0) : scene::Affine{};
  };
  std::vector<Rect> seenInView;
  node *child = nullptr, *popup = nullptr;
  build = [&](context& c) {
    child = box(c)->Height(20);
    seenInView.push_back(child->Bounds());
    c.Children(c.overlayRoot(), [&] { popup = box(c)->Height(10); });
  };
  rt->runFrame();
  EXPECT_EQ(seenInView[0], Rect{});  // not committed yet
  EXPECT_EQ(child->st->world.Bounds({0, 0, 1, 1}).X, 10);
  EXPECT_EQ(child->st->vx, 10);
  EXPECT_EQ(child->st->vw, 390);  // clipped by the window
  EXPECT_FALSE(popup->st->world.Set);
  rt->runFrame();
  EXPECT_EQ(seenInView[1], (Rect{10, 0, 400, 20}));
  EXPECT_EQ(child->st->local(15, 5).X, 5);
}

}  // namespace
}  // namespace orvo::ui
