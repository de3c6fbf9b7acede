// What the generated setters store: the 1-to-4 form, start and end sides,
// clamps and encodings.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/direction.h"

namespace orvo::ui {
namespace {

using Sides = std::array<float, 4>;

class Setters : public apitest::apiFixture {
 protected:
  // Runs fn on a fresh element of a frame and returns nothing; checks go
  // inside fn, while the element's node is valid.
  void onElement(const std::function<void(Element)>& fn) {
    // fn is captured by reference, which holds because frame() runs the view before onElement
    // returns. A test that calls frame() itself afterwards has to set a new view first.
    view = [&](Context& ctx) { fn(Box(ctx)); };
    frame();
  }
};

TEST_F(Setters, OneToFourForm) {
  struct Case {
    const char* name;
    // The results are compared side by side, so a case has to give all four setters the same
    // values.
    std::function<void(Element)> set;  // the same values for every four-sided setter
    Sides want;
  };
  const std::vector<Case> cases = {
      {"none",
       [](Element e) { e.Padding({}).Margin({}).BorderWidth({}).ScrollbarInsets({}); },
       {0, 0, 0, 0}},
      {"one",
       [](Element e) { e.Padding({5}).Margin({5}).BorderWidth({5}).ScrollbarInsets({5}); },
       {5, 5, 5, 5}},
      {"two",
       [](Element e) {
         // The first value goes to indexes 0 and 2, top and bottom, the second to 1 and 3, right
         // and left.
         e.Padding({4, 8}).Margin({4, 8}).BorderWidth({4, 8}).ScrollbarInsets({4, 8});
       },
       {4, 8, 4, 8}},
      {"three",
       [](Element e) {
         // Top, then right and left together, then bottom: index 3 has no value of its own and
         // repeats the 2 from index 1.
         e.Padding({1, 2, 3}).Margin({1, 2, 3}).BorderWidth({1, 2, 3}).ScrollbarInsets({1, 2, 3});
       },
       {1, 2, 3, 2}},
      {"four",
       [](Element e) {
         e.Padding({1, 2, 3, 4})
             .Margin({1, 2, 3, 4})
             .BorderWidth({1, 2, 3, 4})
             .ScrollbarInsets({1, 2, 3, 4});
       },
       {1, 2, 3, 4}},
      {"five",
       [](Element e) {
         // The nines make the result visible: a list of five values resets the sides to zero,
         // where a setter that ignored it would leave 9 behind.
         e.Padding({9}).Margin({9}).BorderWidth({9}).ScrollbarInsets({9});
         e.Padding({1, 2, 3, 4, 5})
             .Margin({1, 2, 3, 4, 5})
             .BorderWidth({1, 2, 3, 4, 5})
             .ScrollbarInsets({1, 2, 3, 4, 5});
       },
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    onElement([&](Element e) {
      // These leave marks in logical for padding, margin and border, so there is something for the
      // setters under test to forget.
      e.PaddingStart(7).MarginEnd(7).BorderStartWidth(7);
      c.set(e);
      node* n = e.node();
      SCOPED_TRACE(c.name);
      EXPECT_EQ(n->pad, c.want);
      EXPECT_EQ(n->margin, c.want);
      EXPECT_EQ(n->border, c.want);
      EXPECT_EQ(n->extra().barInset, c.want);
      // BorderWidth clears the border's marks only, so reaching 0 takes Padding and Margin
      // clearing theirs too.
      EXPECT_EQ(n->logical, 0) << "the whole-box setters forget the logical sides";
    });
  }
}

TEST_F(Setters, RadiusTakesOneOrFourValues) {
  onElement([](Element e) {
    e.Radius({6});
    EXPECT_EQ(e.node()->radius, (Sides{6, 6, 6, 6}));
    // Unlike the four-sided setters, Radius ignores lists of two or three values, and the sixes
    // from the first call stay.
    e.Radius({1, 2});
    EXPECT_EQ(e.node()->radius, (Sides{6, 6, 6, 6}));
    e.Radius({1, 2, 3});
    EXPECT_EQ(e.node()->radius, (Sides{6, 6, 6, 6}));
    e.Radius({1, 2, 3, 4});
    EXPECT_EQ(e.node()->radius, (Sides{1, 2, 3, 4}));
  });
}

TEST_F(Setters, StartAndEndSidesFollowTheDirection) {
  struct Case {
    bool rtl;
    int start, end;  // the physical index each side writes
  };
  // Read left to right, the start is the left side, index 3, and the end is the right side, index
  // 1; read right to left, they swap.
  for (Case c : {Case{false, 3, 1}, Case{true, 1, 3}}) {
    onElement([&](Element e) {
      e.Direction(c.rtl ? Direction::kRightToLeft : Direction::kLeftToRight);
      e.PaddingStart(6)
          .PaddingEnd(7)
          .MarginStart(8)
          .MarginEnd(9)
          .BorderStartWidth(1)
          .BorderEndWidth(2)
          .Start(5)
          .EndPercent(10);
      node* n = e.node();
      SCOPED_TRACE(c.rtl ? "rtl" : "ltr");
      EXPECT_EQ(n->pad[c.start], 6);
      EXPECT_EQ(n->pad[c.end], 7);
      EXPECT_EQ(n->margin[c.start], 8);
      EXPECT_EQ(n->margin[c.end], 9);
      EXPECT_EQ(n->border[c.start], 1);
      EXPECT_EQ(n->border[c.end], 2);
      // An inset keeps its number in v and its unit in u: 1 for the plain length from Start, 2 for
      // the percentage from EndPercent.
      EXPECT_EQ(n->extra().inset[c.start].v, 5);
      EXPECT_EQ(n->extra().inset[c.start].u, 1);
      EXPECT_EQ(n->extra().inset[c.end].v, 10);
      EXPECT_EQ(n->extra().inset[c.end].u, 2);
      // The eight start and end setters called above fill the eight low bits between them.
      EXPECT_EQ(n->logical, 0xFF);
    });
  }
}

TEST_F(Setters, ClampsAndEncodings) {
  onElement([](Element e) {
    node* n = e.node();
    // Five billion does not fit in 32 bits. The setter stops at the limit, where a bare cast would
    // give an unrelated number.
    e.ZIndex(5000000000);
    EXPECT_EQ(n->extra().zIndex, std::numeric_limits<int32_t>::max());
    e.ZIndex(-5000000000);
    EXPECT_EQ(n->extra().zIndex, std::numeric_limits<int32_t>::min());
    // Both axes share one byte, four bits each. Center is 2 on both, hence 0x22; SnapAlignX then
    // replaces the low half with 3 for the end and leaves the high half alone.
    e.SnapAlign(kAlignCenter);
    EXPECT_EQ(n->extra().snapAlign, 0x22);
    e.SnapAlignX(kAlignEnd);
    EXPECT_EQ(n->extra().snapAlign, 0x23);
    // Grid lines count from 1, so zero and negative lines both land on 1.
    e.ColumnStart(0).RowStart(-3);
    EXPECT_EQ(n->cell.col, 1);
    EXPECT_EQ(n->cell.row, 1);
    e.Opacity(1.5f);
    EXPECT_EQ(n->opacity, 1);
    e.Opacity(-2);
    EXPECT_EQ(n->opacity, 0);
    // Negative sizes are stored as zero.
    e.Blur(-3).TextStroke(-1, RGBA(0, 0, 0, 255)).TextShadow(1, 1, -4, RGBA(0, 0, 0, 255));
    EXPECT_EQ(n->extra().blur, 0);
    EXPECT_EQ(n->rare().decor.strokeWidth, 0);
    EXPECT_EQ(n->rare().decor.shadow.blur, 0);
    // Stored as the distance from the middle: 0.5 becomes 0, and 1 becomes 0.5.
    e.ObjectPosition(0.5f, 1);
    EXPECT_EQ(n->rare().objectX, 0);
    EXPECT_EQ(n->rare().objectY, 0.5f);
    // A negative width is stored as 0 and does not turn on sideways scrolling, while the 300 below
    // does.
    e.RowWidth(-5);
    EXPECT_EQ(n->extra().rowWidth, 0);
    EXPECT_EQ(n->flags & kFlagScrollX, 0u);
    e.RowWidth(300);
    EXPECT_NE(n->flags & kFlagScrollX, 0u);
    e.Level(-2);
    EXPECT_EQ(n->rare().level, 0);
    e.Checked(false);
    EXPECT_EQ(n->checked, 1);  // unchecked, not "not checkable"
    e.Checked(true);
    EXPECT_EQ(n->checked, 2);
    e.Mixed();
    EXPECT_EQ(n->checked, 3);
    e.Step(-1);
    EXPECT_EQ(n->rare().step, 0);
    // The shape is stored one higher, so even shape 0 leaves a nonzero value.
    e.Cursor(platform::CursorPointer);
    EXPECT_EQ(n->cursor, platform::CursorPointer + 1);
  });
}

TEST_F(Setters, ElementArgumentsResolveInTheirWindow) {
  view = [](Context& ctx) {
    Element a = Box(ctx);
    Element b = Box(ctx);
    // Naming the same element twice still gives one entry.
    b.Controls(a).Controls(a).ActiveDescendant(a);
    EXPECT_EQ(b.node()->rare().controls.size(), 1u);
    EXPECT_EQ(b.node()->rare().activeDescendant, a.node());
    // An element without a node adds nothing to the controls, but it does clear the active
    // descendant.
    b.Controls(Element()).ActiveDescendant(Element());
    EXPECT_EQ(b.node()->rare().controls.size(), 1u);
    EXPECT_EQ(b.node()->rare().activeDescendant, nullptr);
    b.ScrollWith(a);
    EXPECT_EQ(b.node()->scrollWith, a.node());
  };
  frame();
}

TEST_F(Setters, SelectableOnlyOutsideText) {
  view = [](Context& ctx) {
    Element outer = Text(ctx, "outer");
    outer.Children([&] {
      // Inside another text the request is ignored and the flag stays off.
      Element inner = Text(ctx, "inner").Selectable();
      EXPECT_EQ(inner.node()->flags & kFlagSelectableText, 0u);
    });
    outer.Selectable();
    EXPECT_NE(outer.node()->flags & kFlagSelectableText, 0u);
    outer.Unselectable();
    EXPECT_EQ(outer.node()->flags & kFlagSelectableText, 0u);
    EXPECT_NE(outer.node()->flags & kFlagUnselectable, 0u);
    outer.Selectable();
    EXPECT_EQ(outer.node()->flags & kFlagUnselectable, 0u) << "each undoes the other";
  };
  frame();
}

TEST_F(Setters, TextSettingsReachTheCommittedState) {
  bool caret = true;
  uint64_t id = 0;
  view = [&](Context& ctx) {
    // The input method is refused in both frames, but the caret is given only in the first, and
    // the caret is what makes the element take text.
    Element e = Box(ctx).InputMethod(false);
    if (caret) e.TextCaret({2, 3, 1, 14});
    id = e.ID();
  };
  frame();
  // The pointer is read again after the second frame, so the test relies on the state staying at
  // the same address while its element is still built.
  const state* st = stateOf(id);
  EXPECT_TRUE(st->takesText);
  EXPECT_EQ(st->caret, (Rect{2, 3, 1, 14}));
  EXPECT_TRUE(st->noIME);
  caret = false;
  frame();
  EXPECT_FALSE(st->takesText) << "built without it, the element no longer takes text";
}

using SettersDeathTest = Setters;

// gtest runs suites whose name ends in DeathTest before the others, and the alias gives the
// fixture such a name.
TEST_F(SettersDeathTest, MisuseStopsTheProgram) {
  // EXPECT_DEATH runs its statement in a child process, so neither the stop nor the view set by
  // onElement reaches the later checks.
  auto snap = [this](uint8_t mode) { onElement([&](Element e) { e.ScrollSnap(mode); }); };
  EXPECT_DEATH(snap(3), "ui: ScrollSnap takes SnapNone, SnapMandatory or SnapProximity");
  EXPECT_DEATH(onElement([](Element e) { e.SnapAlign(kAlignStretch); }),
               "ui: snap alignments are Start, Center or End");
  EXPECT_DEATH(onElement([](Element e) { e.ObjectPosition(NAN, 0); }),
               "ui: transform values must be finite");
}

}  // namespace
}  // namespace orvo::ui
