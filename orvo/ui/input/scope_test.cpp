/*
 * Builds small element trees, runs frames over them and checks how the engine scopes focus,
 * presses and shortcuts to modals and popovers. A test that builds a tree assigns build, which a
 * frame calls once, or again when a pass was consumed, and then reads the engine's fields. Ids are
 * carried out of the build to set the focus or to feed presses and chords before the next frame.
 * Vectors filled inside build gain entries in each pass, so their length also shows how many
 * passes ran.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

class ScopeTest : public frametest::frameFixture {
 protected:
  static node* field(context& c) { return c.newElement(Kind::kBox)->Height(10)->Focusable(); }
};

TEST_F(ScopeTest, AModalInsideAHiddenElementIsNotActive) {
  build = [&](context& c) {
    node* hidden = box(c)->Hidden(true);
    c.Children(hidden, [&] { box(c)->Modal(); });
  };
  rt->runFrame();
  // Id 0 means that no modal is active.
  EXPECT_EQ(rt->modal, 0u);
}

TEST_F(ScopeTest, TheLastCommittedModalIsActiveAndTheOverlayLayerIsFound) {
  uint64_t dialog = 0, layer = 0;
  build = [&](context& c) {
    node* over = c.overlayRoot();
    // A competing modal outside the overlay; the one built in the overlay below must win over it.
    box(c)->Modal();
    c.Children(over, [&] {
      node* l = box(c);
      // The layer is the child of the overlay root that holds the dialog, not the dialog itself.
      layer = l->id;
      c.Children(l, [&] { dialog = box(c)->Modal()->id; });
    });
  };
  rt->runFrame();
  EXPECT_EQ(rt->modal, dialog);
  EXPECT_EQ(rt->modalLayer, layer);
}

TEST_F(ScopeTest, FocusBehindAModalMovesToItsFirstFieldOrStaysWhenItHasNone) {
  uint64_t behind = 0, first = 0;
  bool modalFields = true;
  build = [&](context& c) {
    behind = field(c)->id;
    node* dialog = box(c)->Modal();
    c.Children(dialog, [&] {
      if (!modalFields) return;
      first = field(c)->id;
      field(c);
    });
  };
  rt->runFrame();
  EXPECT_EQ(rt->focused, first);
  // One entry per focusable field in tab order: the field behind the modal has modal 0, and the
  // two inside it carry the modal's id.
  ASSERT_EQ(rt->focusScopes.size(), 3u);
  EXPECT_EQ(rt->focusScopes[0].modal, 0u);
  EXPECT_EQ(rt->focusScopes[1].modal, rt->modal);

  // This frame rebuilds the modal without fields. When the focus is then put on the field behind
  // it, there is nothing to move to and the focus stays.
  modalFields = false;
  rt->runFrame();
  rt->focused = behind;
  rt->runFrame();
  EXPECT_EQ(rt->focused, behind);
}

TEST_F(ScopeTest, APopoverAttachedInsideAModalCountsAsInsideIt) {
  uint64_t inPopover = 0;
  build = [&](context& c) {
    node* dialog = box(c)->Modal();
    node* button = nullptr;
    c.Children(dialog, [&] { button = field(c); });
    c.Children(c.overlayRoot(), [&] {
      // In the tree the popover is a child of the overlay root, not of the dialog; only its
      // anchor, the button, ties it to the modal. Were it counted as outside, the focus would move
      // to the button, the modal's first field.
      node* pop = box(c)->AttachTo(button, 7, 1);
      c.Children(pop, [&] { inPopover = field(c)->id; });
    });
  };
  rt->runFrame();
  rt->focused = inPopover;
  rt->runFrame();
  EXPECT_EQ(rt->focused, inPopover);
  EXPECT_EQ(rt->states.at(inPopover)->scope, rt->modal);
}

// The popovers are built before a, b and cc, yet the tab order puts p1 and p2 right after their
// anchor b, and q after its anchor p2, before cc goes on.
TEST_F(ScopeTest, PopoverFieldsFollowTheirAnchorInTabOrder) {
  uint64_t a = 0, b = 0, cc = 0, p1 = 0, p2 = 0, q = 0;
  build = [&](context& c) {
    node* nested = nullptr;
    c.Children(c.overlayRoot(), [&] {
      node* pop = box(c);
      c.Children(pop, [&] {
        p1 = field(c)->id;
        nested = field(c);
        p2 = nested->id;
      });
      node* inner = box(c)->AttachTo(nested, 7, 1);
      c.Children(inner, [&] { q = field(c)->id; });
    });
    a = field(c)->id;
    node* anchor = field(c);
    b = anchor->id;
    cc = field(c)->id;
    // The outer popover is attached last because its anchor does not exist yet when the overlay is
    // filled.
    c.overlay->first->AttachTo(anchor, 7, 1);
  };
  rt->runFrame();
  EXPECT_EQ(rt->focusOrder, (std::vector<uint64_t>{a, b, p1, p2, q, cc}));
  ASSERT_EQ(rt->focusScopes.size(), 6u);
  // focusScopes runs parallel to focusOrder: index 2 is p1, anchored to b, and index 4 is q,
  // anchored to p2.
  EXPECT_EQ(rt->focusScopes[2].anchor, b);
  EXPECT_EQ(rt->focusScopes[4].anchor, p2);
}

TEST_F(ScopeTest, PlacingPopoversSurvivesAnchorsThatFormACycle) {
  rt->focusOrder = {1, 2, 3};
  // Field 1 is anchored to 3, 2 to 1 and 3 to 2, so no field can come first. The call must return
  // and keep the order as it was.
  rt->focusScopes = {{0, 3, 0}, {0, 1, 0}, {0, 2, 0}};
  rt->placePopovers();
  EXPECT_EQ(rt->focusOrder, (std::vector<uint64_t>{1, 2, 3}));
  // Anchor 99 is not in the focus order, so field 2 keeps its place.
  rt->focusScopes = {{0, 0, 0}, {0, 99, 0}, {0, 0, 0}};
  rt->placePopovers();
  EXPECT_EQ(rt->focusOrder, (std::vector<uint64_t>{1, 2, 3}));
}

TEST_F(ScopeTest, PressedOutsideIgnoresThePressThatOpenedThePopover) {
  bool open = false;
  std::vector<bool> outside, inside;
  uint64_t trigger = 0, item = 0;
  build = [&](context& c) {
    node* t = box(c)->Height(20);
    trigger = t->id;
    // The first frame returns here and records nothing, so both vectors start with the frame that
    // opens the popover.
    if (!open) return;
    c.Children(c.overlayRoot(), [&] {
      node* pop = box(c)->AttachTo(t, 7, 1)->Height(30);
      c.Children(pop, [&] { item = box(c)->Height(10)->id; });
      outside.push_back(pop->PressedOutside());
      inside.push_back(pop->PressedInside());
    });
  };
  rt->runFrame();
  open = true;
  rt->downs.push_back(kRootId);  // the press that opened it, outside
  rt->runFrame();
  EXPECT_EQ(outside, std::vector<bool>{false});

  rt->downs.push_back(item);
  rt->runFrame();
  rt->downs.push_back(trigger);  // the element it is attached to counts as inside
  rt->runFrame();
  rt->downs.push_back(kRootId);
  rt->runFrame();
  // The entries are the opening press, the item, the trigger, then two for the last press: its
  // first pass reports true and is consumed, and the second pass no longer sees the press.
  EXPECT_EQ(outside, (std::vector<bool>{false, false, false, true, false}));
  EXPECT_EQ(inside, (std::vector<bool>{false, true, true, false, false}));
  EXPECT_EQ(rt->passes, 2);  // a press outside was consumed
}

TEST_F(ScopeTest, APressInANestedPopoverIsInsideTheOuterPopover) {
  std::vector<bool> outside;
  uint64_t deep = 0;
  build = [&](context& c) {
    node* t = box(c)->Height(20);
    c.Children(c.overlayRoot(), [&] {
      node* outer = box(c)->AttachTo(t, 7, 1);
      node* item = nullptr;
      c.Children(outer, [&] { item = box(c)->Height(10); });
      // The press reaches outer through a chain of anchors: deep lies in inner, inner is attached
      // to item, and item lies in outer.
      node* inner = box(c)->AttachTo(item, 7, 1);
      c.Children(inner, [&] { deep = box(c)->Height(10)->id; });
      outside.push_back(outer->PressedOutside());
    });
  };
  rt->runFrame();
  rt->runFrame();
  rt->downs.push_back(deep);
  rt->runFrame();
  // Three frames give three entries; a press reported as outside would also have consumed the pass
  // and added a fourth.
  EXPECT_EQ(outside, (std::vector<bool>{false, false, false}));
}

TEST_F(ScopeTest, OverlayShortcutReportsEachDeliveredPressOnce) {
  std::vector<bool> got;
  build = [&](context& c) {
    node* pop = box(c);
    got.push_back(pop->OverlayShortcut(platform::ModSuper, platform::KeyArrowDown));
    got.push_back(pop->OverlayShortcut(platform::ModSuper, platform::KeyArrowDown));
  };
  rt->runFrame();
  // The target is the id of the first box under the root, which is pop.
  rt->delivered.push_back(
      {childId(kRootId, 0, Kind::kBox), platform::ModSuper, platform::KeyArrowDown});
  rt->delivered.back().repeat = true;
  rt->runFrame();
  // The first frame gives two false. In the second frame the first call takes the chord and the
  // next finds none; the consumed pass is then built again, which adds two more false.
  EXPECT_EQ(got, (std::vector<bool>{false, false, true, false, false, false}));
  EXPECT_TRUE(rt->shortcutRepeat);
}

TEST_F(ScopeTest, OverlayShortcutOfAnInertContextIsFalse) {
  // Starts true so that the false checked below must come from the call.
  bool got = true;
  build = [&](context& c) {
    c.inert = true;
    got = box(c)->OverlayShortcut(platform::ModNone, platform::KeyEscape);
  };
  rt->runFrame();
  EXPECT_FALSE(got);
  EXPECT_TRUE(rt->regs.empty());
}

}  // namespace
}  // namespace orvo::ui
