#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/transform.h"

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
    if (handles) target->more().inputFn = [](const InputEvent&) { return true; };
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

// Frames through the real layout pass and its memo, committed as the frame
// loop commits them.
class CommitSkipTest : public ::testing::Test, public layoutHarness {
 protected:
  void frame(const std::function<void()>& build) {
    begin(400, 300);
    build();
    layout();
    rt.commit(c.root, 400, 300);
    rt.prune();
    c.finish(/*exitsBuilt=*/false);
  }
  std::vector<state*> hitStates() const {
    std::vector<state*> out;
    for (const hit& h : rt.hits) out.push_back(h.st);
    return out;
  }
  // Three panels of two boxes each; the second box of the second panel
  // takes `cursor`.
  void panels(uint8_t cursor) {
    leaves.clear();
    for (int p = 0; p < 3; p++) {
      node* panel = box()->Height(30)->Padding({2})->Radius({4});
      children(panel, [&] {
        for (int b = 0; b < 2; b++) {
          node* leaf = box()->Height(10);
          if (p == 1 && b == 1) leaf->cursor = cursor;
          leaves.push_back(leaf->st);
        }
      });
    }
  }
  std::vector<state*> leaves;
};

TEST_F(CommitSkipTest, AnUnchangedFrameIsCommittedWithoutWalkingItsUnchangedSubtrees) {
  auto build = [&] { panels(0); };
  frame(build);
  EXPECT_EQ(rt.commitWalked, 10u);  // the root, three panels, six boxes
  EXPECT_EQ(rt.commitSkipped, 0u);
  std::vector<state*> first = hitStates();
  ASSERT_EQ(first.size(), 10u);
  for (int i = 0; i < 3; i++) {
    frame(build);
    // The whole tree is unchanged: the root's subtree is skipped.
    EXPECT_EQ(rt.commitWalked, 0u);
    EXPECT_EQ(rt.commitSkipped, 1u);
    EXPECT_EQ(hitStates(), first);
  }
}

// A commit that repeats the last one's regions from the start keeps that
// list rather than copying it: whole, cut short where the tree ends sooner,
// and taken over as its own where the tree grows again.
TEST_F(CommitSkipTest, TheRegionsOfARepeatedCommitAreTheOnesAWalkGathers) {
  int count = 3;
  auto build = [&] {
    panels(0);
    for (int p = 3; p < count; p++) box()->Height(30)->Padding({2});
  };
  count = 4;
  frame(build);
  const std::vector<hit> walked = rt.hits;
  ASSERT_EQ(walked.size(), 11u);  // the root, four panels, six boxes
  frame(build);
  EXPECT_EQ(rt.hits, walked);
  count = 3;
  frame(build);
  EXPECT_EQ(rt.hits, std::vector<hit>(walked.begin(), walked.end() - 1));
  frame(build);
  EXPECT_EQ(rt.hits, std::vector<hit>(walked.begin(), walked.end() - 1));
  count = 4;
  frame(build);
  ASSERT_EQ(rt.hits.size(), walked.size());
  // The panel made again has a state of its own; its region is where the
  // first one's was.
  EXPECT_EQ(std::vector<hit>(rt.hits.begin(), rt.hits.end() - 1),
            std::vector<hit>(walked.begin(), walked.end() - 1));
  EXPECT_EQ(rt.hits.back().r, walked.back().r);
  EXPECT_EQ(rt.hits.back().reach, walked.back().reach);
}

TEST_F(CommitSkipTest, ASkippedFrameStillCommitsTheChangedChildOfAnUnchangedParent) {
  uint8_t cursor = 0;
  auto build = [&] { panels(cursor); };
  frame(build);
  frame(build);
  std::vector<state*> before = hitStates();
  cursor = 3;
  frame(build);
  EXPECT_EQ(leaves[3]->cursor, 3);
  // The root, the changed panel and its changed box are walked; the other
  // two panels and the changed panel's first box are skipped.
  EXPECT_EQ(rt.commitWalked, 3u);
  EXPECT_EQ(rt.commitSkipped, 3u);
  EXPECT_EQ(hitStates(), before);
  cursor = 0;
  frame(build);
  EXPECT_EQ(leaves[3]->cursor, 0);
  EXPECT_EQ(hitStates(), before);
  // A change that takes an element out of the hit regions.
  frame([&] {
    panels(0);
    c.root->first->next->last->IgnoreInput(true);
  });
  EXPECT_TRUE(leaves[3]->ignoreInput);
  std::vector<state*> now = hitStates();
  EXPECT_EQ(now.size(), before.size() - 1);
  EXPECT_EQ(std::count(now.begin(), now.end(), leaves[3]), 0);
  EXPECT_EQ(std::count(now.begin(), now.end(), leaves[5]), 1);
  // A moved subtree is walked again: its boxes are not those of the last
  // commit.
  frame([&] {
    box()->Height(5);
    panels(0);
  });
  EXPECT_EQ(leaves[0]->y, 7);  // under the new box and the panel's padding
  EXPECT_GT(rt.commitWalked, 7u);
}

// Keys, labels, names and gradients live beside the record and are nothing
// the commit hands elsewhere: a tree of keyed, labelled elements is skipped
// as a plain one is.
TEST_F(CommitSkipTest, KeyedAndLabelledElementsAreSkippedLikePlainOnes) {
  auto build = [&] {
    for (int p = 0; p < 3; p++) {
      c.setNextKey(Key(p));
      node* panel = box()->Height(30)->Label("panel");
      panel->Gradient(RGBA(1, 2, 3, 255), RGBA(4, 5, 6, 255), 90);
      children(panel, [&] { box()->Height(10)->Label("leaf"); });
    }
  };
  frame(build);
  EXPECT_EQ(rt.commitWalked, 7u);
  frame(build);
  ASSERT_TRUE(c.root->first->extraSet);
  EXPECT_EQ(c.root->first->extra().key, Key(0));
  EXPECT_EQ(c.root->first->first->extra().label, "leaf");
  EXPECT_EQ(rt.commitWalked, 0u);
  EXPECT_EQ(rt.commitSkipped, 1u);
}

// A rare block of values (a context menu's mark, an accessible
// description, a rich text's spans) is skipped with its subtree, its mark
// committed again when it changes. A callable must come from the pass that
// built it and a transform moves the element where its box does not: those
// are walked every frame.
TEST_F(CommitSkipTest, RareValuesAreSkippedWhileCallablesAndTransformsAreWalked) {
  bool menu = true;
  int pass = 0;
  float shift = 5;
  std::vector<state*> marked;
  rt.steps.transformAt = transformAt;
  auto build = [&] {
    marked.clear();
    node* withMenu = box()->Height(30);
    withMenu->more().hasContextMenu = menu;
    marked.push_back(withMenu->st);
    children(withMenu, [&] { box()->Height(10)->more().description = "a note"; });
    node* withHit = box()->Height(30);
    children(withHit, [&] {
      node* leaf = box()->Height(10)->HitTest(
          [at = pass](float, float, scene::Rect) { return at % 2 == 0; });
      marked.push_back(leaf->st);
    });
    node* moved = box()->Height(30)->Translate(shift, 0);
    marked.push_back(moved->st);
  };
  frame(build);
  frame(build);
  // The root, the callable's parent and leaf, and the translated box.
  EXPECT_EQ(rt.commitWalked, 4u);
  EXPECT_EQ(rt.commitSkipped, 1u);  // the menu's box with its described child
  EXPECT_TRUE(marked[0]->contextMenu);
  pass = 1;
  shift = 9;
  frame(build);
  ASSERT_TRUE(marked[1]->hitFn);
  EXPECT_FALSE(marked[1]->hitFn(0, 0, {}));            // this pass's callable, not the first's
  EXPECT_FLOAT_EQ(marked[2]->world.Point(0, 0).X, 9);  // moved with its translation
  menu = false;
  frame(build);
  EXPECT_FALSE(marked[0]->contextMenu);
}

// A parent that gives its translation up leaves its unchanged children
// where their boxes are: their hit regions, visible boxes and ink are
// committed again rather than kept from the translated commit.
TEST_F(CommitSkipTest, ChildrenOfAParentThatDropsItsTransformAreCommittedAgain) {
  float shift = 40;
  rt.steps.transformAt = transformAt;
  state* leaf = nullptr;
  auto build = [&] {
    node* moved = box()->Height(30);
    if (shift != 0) moved->Translate(shift, 0);
    children(moved, [&] { leaf = box()->Size(50, 10)->st; });
  };
  frame(build);
  frame(build);
  EXPECT_FLOAT_EQ(leaf->vx, 40);
  shift = 0;
  frame(build);
  EXPECT_FLOAT_EQ(leaf->vx, 0);
  EXPECT_FALSE(leaf->world.Set);
  EXPECT_LT(leaf->ink[0], 40);
  auto own =
      std::find_if(rt.hits.begin(), rt.hits.end(), [&](const hit& h) { return h.st == leaf; });
  ASSERT_NE(own, rt.hits.end());
  EXPECT_FLOAT_EQ(own->reach.X + own->reach.W / 2, 25);  // about the untranslated box
}

TEST_F(CommitSkipTest, PaintingTakesTheInkOfASkippedSubtreeFromItsStates) {
  auto build = [&] { panels(0); };
  frame(build);
  frame(build);
  ASSERT_EQ(rt.commitSkipped, 1u);
  node* panel = c.root->first;
  node* leaf = panel->first;
  EXPECT_TRUE(c.root->inkLazy);
  EXPECT_EQ(c.root->ink, c.root->st->ink);
  if (rt.text != nullptr) rt.text->BeginFrame();
  paint(rt, c.root, 400, 300, 1);
  if (rt.text != nullptr) rt.text->EndFrame();
  EXPECT_EQ(panel->ink, panel->st->ink);
  EXPECT_EQ(leaf->ink, leaf->st->ink);
  EXPECT_LT(leaf->ink[0], leaf->ink[2]);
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
