/*
 * Calls the setters on nodes and reads back the fields they write, together with the helpers that
 * resolve limits and pack, flip and place anchors. Nodes are mostly built directly on the stack,
 * with direction, state or parent assigned by hand where a rule depends on them; the divider test
 * needs an engine because dividers are also listed in its context. The tests on reused records
 * fill a node, pass it to resetNode and check that values return to their defaults while list
 * storage is kept.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

using Sides = std::array<float, 4>;

TEST(NodeSetters, OneToFourRule) {
  EXPECT_EQ(sides({5}), (Sides{5, 5, 5, 5}));
  EXPECT_EQ(sides({4, 8}), (Sides{4, 8, 4, 8}));
  // With three values the left side repeats the right one.
  EXPECT_EQ(sides({1, 2, 3}), (Sides{1, 2, 3, 2}));
  EXPECT_EQ(sides({1, 2, 3, 4}), (Sides{1, 2, 3, 4}));
  EXPECT_EQ(sides({}), (Sides{0, 0, 0, 0}));
  // Five values fit no form of the rule and give zeros, just as an empty list does.
  EXPECT_EQ(sides({1, 2, 3, 4, 5}), (Sides{0, 0, 0, 0}));
  node n;
  // Starting with all the bits set shows exactly which marks each setter clears. After padding,
  // margin and border only the two inset marks may remain.
  n.logical = 0xFF;
  n.Padding({4, 8});
  EXPECT_EQ(n.pad, (Sides{4, 8, 4, 8}));
  EXPECT_EQ(n.logical, 0xFF & ~kLogicalPadding);
  n.Margin({1})->BorderWidth({2, 3, 4, 5});
  EXPECT_EQ(n.margin, (Sides{1, 1, 1, 1}));
  EXPECT_EQ(n.border, (Sides{2, 3, 4, 5}));
  EXPECT_EQ(n.logical, kLogicalInsetStart | kLogicalInsetEnd);
}

TEST(NodeSetters, RadiusTakesOneOrFourValues) {
  node n;
  n.Radius({3});
  EXPECT_EQ(n.radius, (Sides{3, 3, 3, 3}));
  // Two values match neither accepted form, so the radius set before must survive.
  n.Radius({1, 2});
  EXPECT_EQ(n.radius, (Sides{3, 3, 3, 3}));
  n.Radius({1, 2, 3, 4});
  EXPECT_EQ(n.radius, (Sides{1, 2, 3, 4}));
}

TEST(NodeSetters, GrowGivesAZeroPercentBasisOnlyWhenUnset) {
  node n;
  n.Grow(1);
  // Unit 2 is kPercent and unit 1, below, is kPoints.
  EXPECT_EQ(n.basis.u, 2);
  EXPECT_EQ(n.basis.v, 0);
  node m;
  // Basis runs first here, so its unit is no longer 0 and Grow must leave it alone.
  m.Basis(20)->Grow(1);
  EXPECT_EQ(m.basis.u, 1);
  EXPECT_EQ(m.basis.v, 20);
}

TEST(NodeSetters, BoundsCombinePointsAndPercent) {
  node n;
  n.MinWidth(100)->MinWidthPercent(50);
  float out = 0;
  // 50 percent of 300 is 150, which beats the 100 points because a minimum takes the larger.
  ASSERT_TRUE(resolveBound(n.extra().minW, 300, /*isMin=*/true, &out));
  EXPECT_EQ(out, 150);
  // A negative size is unknown, so only the points count. NaN, next, must behave the same.
  ASSERT_TRUE(resolveBound(n.extra().minW, -1, /*isMin=*/true, &out));
  EXPECT_EQ(out, 100);
  ASSERT_TRUE(resolveBound(n.extra().minW, NAN, /*isMin=*/true, &out));
  EXPECT_EQ(out, 100);
  n.MaxWidth(100)->MaxWidthPercent(50);
  ASSERT_TRUE(resolveBound(n.extra().maxW, 300, /*isMin=*/false, &out));
  // The same two numbers as a maximum give the smaller one.
  EXPECT_EQ(out, 100);
  node percentOnly;
  percentOnly.MaxHeightPercent(10);
  // With a percentage alone and no known size there is nothing to resolve, and out keeps its old
  // value.
  EXPECT_FALSE(resolveBound(percentOnly.extra().maxH, -1, /*isMin=*/false, &out));
  EXPECT_FALSE(resolveBound(bound{}, 300, /*isMin=*/true, &out));
}

TEST(NodeSetters, RowCentresOnlyAnUnsetAlignment) {
  node a;
  a.AlignItems(2)->Row();
  EXPECT_EQ(a.align, 2);
  node b;
  b.Row();
  EXPECT_EQ(b.align, kAlignCenter);
  // Column switches the axis but does not undo the alignment Row filled in.
  b.Column();
  EXPECT_EQ(b.align, kAlignCenter);
  EXPECT_FALSE(b.row);
}

TEST(NodeSetters, PhysicalInsetsClearTheMatchingLogicalMark) {
  node ltr;
  ltr.logical = kLogicalInsetStart | kLogicalInsetEnd;
  // The default direction is left to right, where right is the end side, so the start mark stays.
  ltr.Right(10);
  EXPECT_EQ(ltr.logical, kLogicalInsetStart);
  node rtl;
  rtl.dir = kDirRTL;
  rtl.logical = kLogicalInsetStart | kLogicalInsetEnd;
  // Right to left, the same call must clear the start mark instead.
  rtl.Right(10);
  EXPECT_EQ(rtl.logical, kLogicalInsetEnd);
  // Left is now the end side, which removes the last mark. Index 3 is the left inset and must
  // carry the percent unit, while the right inset at index 1 keeps its 10.
  rtl.LeftPercent(5);
  EXPECT_EQ(rtl.logical, 0);
  EXPECT_EQ(rtl.extra().inset[3].u, 2);
  EXPECT_EQ(rtl.extra().inset[1].v, 10);
}

TEST(NodeSetters, AttachmentsPackClampAndFlip) {
  node n;
  // 20 is beyond the last anchor and is clamped to 14, while 3 passes unchanged.
  n.Attach(20, 3);
  EXPECT_EQ(n.flags & kFlagAbsolute, kFlagAbsolute);
  EXPECT_EQ(unpackAttachment(n.attach), (std::pair<Anchor, Anchor>{14, 3}));
  EXPECT_EQ(n.AttachedAnchors(), (std::pair<Anchor, Anchor>{14, 3}));
  // Grid points mirror within their row or column; edges swap.
  EXPECT_EQ(flipped(packAttachment(6, 0), true, false), packAttachment(8, 2));
  // A vertical flip swaps rows: bottom left 6 becomes top left 0, and 0 becomes 6.
  EXPECT_EQ(flipped(packAttachment(6, 0), false, true), packAttachment(0, 6));
  // Edge anchors move to the same row of the other edge: 9 + 3 = 12 and 13 - 3 = 10.
  EXPECT_EQ(flipped(packAttachment(9, 13), true, false), packAttachment(12, 10));
  // 13 is the middle of its edge and stays under a vertical flip; 9 goes to 11.
  EXPECT_EQ(flipped(packAttachment(9, 13), false, true), packAttachment(11, 13));
  EXPECT_EQ(flipped(0, true, true), 0);
  EXPECT_EQ(anchorFraction(5, false), (std::pair<float, float>{1, 0.5f}));
  EXPECT_EQ(anchorFraction(11, false), (std::pair<float, float>{0, 1}));
  // The start edge moves from x 0 to x 1 under right to left, while the row, (11 - 9) % 3 = 2,
  // stays at the bottom.
  EXPECT_EQ(anchorFraction(11, true), (std::pair<float, float>{1, 1}));
}

TEST(NodeSetters, AttachToFollowsTheTargetsDirectionUnlessSetExplicitly) {
  node target;
  // The target's own direction is explicit; the node must take the direction without that bit.
  target.dir = kDirRTL | kDirExplicit;
  node n;
  n.AttachTo(nullptr, 1, 2);
  EXPECT_EQ(n.attach, 0);
  n.AttachTo(&target, 7, 1);
  EXPECT_EQ(n.extra().popover, &target);
  EXPECT_EQ(n.dir, kDirRTL);
  node explicitLtr;
  // Only the explicit bit is set, which means left to right by choice, so the target's direction
  // must not replace it.
  explicitLtr.dir = kDirExplicit;
  explicitLtr.AttachTo(&target, 7, 1);
  EXPECT_EQ(explicitLtr.dir, kDirExplicit);
}

TEST(NodeSetters, AttachedAnchorsPreferThePlacementInUse) {
  state st;
  node n;
  n.st = &st;
  n.Attach(7, 1);
  // The state's placement counts only while asked equals the node's attachment, so the two are
  // matched first.
  st.asked = n.attach;
  st.placed = packAttachment(1, 7);
  EXPECT_EQ(n.AttachedAnchors(), (std::pair<Anchor, Anchor>{1, 7}));
  // Now the state answers a different request, so the anchors asked for come back.
  st.asked = packAttachment(0, 0);
  EXPECT_EQ(n.AttachedAnchors(), (std::pair<Anchor, Anchor>{7, 1}));
  // The node's own placement wins over both the state and the request.
  n.placed = packAttachment(3, 5);
  EXPECT_EQ(n.AttachedAnchors(), (std::pair<Anchor, Anchor>{3, 5}));
}

TEST(NodeSetters, BackgroundReplacesGradientsButKeepsStripes) {
  node n;
  n.fill = kFillConic;
  n.Background(RGBA(1, 2, 3, 255));
  EXPECT_EQ(n.fill, kFillSolid);
  // Stripes keep their fill kind when the background changes, and only the colour beneath is
  // replaced.
  n.Stripes(RGBA(9, 9, 9, 255), 2, 3, 45)->Background(RGBA(4, 5, 6, 255));
  EXPECT_EQ(n.fill, kFillStripes);
  EXPECT_EQ(n.bg, RGBA(4, 5, 6, 255));
}

TEST(NodeSetters, DividersNeedWidthAndVisibleColour) {
  engine rt;
  rt.c.reset(base::TimePoint{}, 100, 100);
  node* n = rt.c.newElement(Kind::kBox);
  // A transparent colour and a zero width are each enough to refuse dividers: neither call may set
  // the flag or add to the context's list.
  n->Dividers(1, RGBA(0, 0, 0, 0))->Dividers(0, RGBA(0, 0, 0, 255));
  EXPECT_EQ(n->flags & kFlagDividers, 0u);
  EXPECT_TRUE(rt.c.dividers.empty());
  n->Dividers(1, RGBA(0, 0, 0, 255));
  EXPECT_EQ(n->flags & kFlagDividers, kFlagDividers);
  ASSERT_EQ(rt.c.dividers.size(), 1u);
  EXPECT_EQ(rt.c.dividers[0].n, n);
}

TEST(NodeSetters, ClampedValues) {
  node n;
  EXPECT_EQ(n.Opacity(2)->opacity, 1);
  EXPECT_EQ(n.Opacity(-1)->opacity, 0);
  // Clamping changes the stored value only; the node still records that an opacity was set.
  EXPECT_TRUE(n.opacitySet);
  EXPECT_EQ(n.Blur(-3)->extra().blur, 0);
  EXPECT_EQ(n.TabSize(-2)->ts.tabSize, 0);
  EXPECT_EQ(n.TextStroke(-1, RGBA(1, 1, 1, 1))->rare().decor.strokeWidth, 0);
  EXPECT_EQ(n.TextShadow(1, 2, -4, RGBA(1, 1, 1, 1))->rare().decor.shadow.blur, 0);
  EXPECT_EQ(n.Cursor(0)->cursor, 1);
}

// The first positive tab size and the first pretty wrapping switch the
// shared text system's tab stops and pretty line breaking on for the
// process; until then its layouts have neither.
TEST(NodeSetters, TabSizeAndPrettySwitchTheSharedTextSystemsSupportOn) {
  node n;
  n.TabSize(4)->Pretty();
  // The switches belong to the process, so these checks hold whichever test turned them on first.
  const text::detail::SystemData& shared = text::detail::SystemData::of(text::System::Shared());
  EXPECT_NE(shared.tabs, nullptr);
  EXPECT_NE(shared.pretty, nullptr);
}

TEST(NodeSetters, TextSettersMarkWhatTheySet) {
  node n;
  n.Lang("de")->Bold()->WavyUnderline()->FontFeatures({"tnum", "ss01"});
  EXPECT_EQ(n.ts.set & kTextLang, kTextLang);
  EXPECT_EQ(n.ts.weight, 700);
  EXPECT_TRUE(n.rare().decor.underline && n.rare().decor.wavy);
  EXPECT_EQ(n.ts.features, "tnum,ss01");
  // A plain underline must drop the wavy style left by the earlier call.
  n.Underline();
  EXPECT_FALSE(n.rare().decor.wavy);
  n.Lang("");
  EXPECT_EQ(n.ts.set & kTextLang, 0u);  // inherited again
  n.SingleLine();
  EXPECT_EQ(n.maxLines, 1);
  n.FixedLineHeight(20);
  EXPECT_TRUE(n.ts.fixedLine);
  // The two line height setters share one number, so the later call must also reset how it is
  // read.
  n.LineHeight(1.5f);
  EXPECT_FALSE(n.ts.fixedLine);
}

TEST(NodeSetters, DisabledIsInheritedAndFocusBitsToggle) {
  node parent;
  node child;
  child.parent = &parent;
  EXPECT_FALSE(child.IsDisabled());
  parent.Disabled(true);
  // The child has no flag of its own here. The answer comes from its parent when asked, so it
  // changes back as soon as the parent is enabled.
  EXPECT_TRUE(child.IsDisabled());
  parent.Disabled(false);
  EXPECT_FALSE(child.IsDisabled());
  child.TabStop(false);
  // Taking a node out of the tab order still makes it focusable. Turning the stop back on clears
  // only the one bit, and the ring's bit works the same way.
  EXPECT_EQ(child.flags, kFlagFocusable | kFlagNotTabStop);
  child.TabStop(true)->FocusRing(false);
  EXPECT_EQ(child.flags, kFlagFocusable | kFlagNoFocusRing);
  child.FocusRing(true)->FocusRingColor(RGBA(1, 1, 1, 1));
  EXPECT_EQ(child.flags, kFlagFocusable);
  EXPECT_EQ(child.ringSet, 2);
}

}  // namespace
}  // namespace orvo::ui

namespace orvo::ui {
namespace {

TEST(NodeSetters, GradientsSetTheirFillAndBorderPaint) {
  node n;
  // The form with two colours needs no list of stops and no separate gradients record.
  n.Gradient(RGBA(1, 1, 1, 255), RGBA(2, 2, 2, 255), 90);
  EXPECT_EQ(n.fill, kFillLinear);
  EXPECT_EQ(n.extra().grad.Angle, 90);
  EXPECT_EQ(n.extra().grad.Start, 0);
  EXPECT_TRUE(n.extra().grad.Stops.empty());
  EXPECT_EQ(n.extra().grads, nullptr);  // made only when a gradient needs it

  ConicGradient conic;
  conic.Stops = {{RGBA(1, 0, 0, 255), 0}, {RGBA(0, 0, 1, 255), 1}};
  conic.Angle = 30;
  n.ConicGradient(conic);
  EXPECT_EQ(n.fill, kFillConic);
  ASSERT_NE(n.extra().grads, nullptr);
  EXPECT_EQ(n.extra().grads->conic, conic);
  n.Background(RGBA(3, 3, 3, 255));
  EXPECT_EQ(n.fill, kFillSolid);

  RadialGradient radial;
  radial.Radius = 0.5f;
  n.RadialGradient(radial)->BorderLinearGradient(
      LinearGradient{RGBA(1, 2, 3, 255), RGBA(4, 5, 6, 255), 45});
  EXPECT_EQ(n.fill, kFillRadial);
  // The border's paint is recorded apart from the fill, so a radial fill and a linear border can
  // stand together. A later border gradient replaces the earlier one.
  EXPECT_EQ(n.extra().grads->border, kBorderPaintLinear);
  n.BorderConicGradient(conic)->BorderStyle(BorderStyle::kDashed);
  EXPECT_EQ(n.extra().grads->border, kBorderPaintConic);
  EXPECT_EQ(n.extra().borderStyle, BorderStyle::kDashed);
}

TEST(NodeSetters, AReusedRecordForgetsGradientsAndDrawingHooksButKeepsStorage) {
  node n;
  ConicGradient conic;
  // The sizes 4 and 3 differ so that each list's capacity can be recognised after the reset.
  conic.Stops.resize(4);
  LinearGradient linear;
  linear.Stops.resize(3);
  n.ConicGradient(conic)->LinearGradient(linear)->BorderStyle(BorderStyle::kDashed);
  int drawn = 0;
  n.Draw([&](Painter&, Rect) { drawn++; })->DrawOver([&](Painter&, Rect) { drawn++; });
  n.DrawObjects([&](Painter&, int, Rect) { drawn++; });
  EXPECT_TRUE(n.rare().paintFn && n.rare().paintAfterFn && n.rare().objectFn);
  // Kept as a plain pointer to prove later that the reset reuses this very record instead of
  // allocating a new one.
  const gradients* record = n.extra().grads.get();
  resetNode(n);
  // The element built next in the slot reads no gradient; the block keeps
  // the storage for the one that sets a gradient again.
  EXPECT_FALSE(n.extraSet);
  // With extraSet false, extra() shows defaults. The kept block is therefore read through
  // extraBlock below.
  EXPECT_EQ(n.extra().grads, nullptr);
  ASSERT_NE(n.extraBlock, nullptr);
  EXPECT_EQ(n.fill, kFillSolid);
  EXPECT_EQ(n.extra().borderStyle, BorderStyle::kSolid);
  EXPECT_FALSE(n.rare().paintFn || n.rare().paintAfterFn || n.rare().objectFn);
  EXPECT_EQ(n.extraBlock->grads.get(), record);
  EXPECT_TRUE(n.extraBlock->grads->conic.Stops.empty());
  EXPECT_GE(n.extraBlock->grads->conic.Stops.capacity(), 4u);
  EXPECT_TRUE(n.extraBlock->grad.Stops.empty());
  EXPECT_GE(n.extraBlock->grad.Stops.capacity(), 3u);
  // The hooks were only stored and dropped, never called.
  EXPECT_EQ(drawn, 0);
}

// A reused record is rebuilt in place, keeping only the storage of its
// lists: every field must take its default, whatever the last element wrote.
TEST(NodeSetters, AReusedRecordHasTheDefaultsOfAFreshOne) {
  node n;
  n.Row()->Wrap()->Gap(3)->Padding({1, 2, 3, 4})->Margin({5})->Width(10)->Height(20);
  n.MinWidth(1)->MaxHeightPercent(50)->Grow(2)->Shrink(0)->AspectRatio(1.5f)->Absolute();
  n.Top(4)->Left(6)->Justify(kAlignEnd)->AlignItems(kAlignCenter)->MaxLines(2)->Ellipsis("..");
  n.Bold()->Italic()->FontSize(17)->TextColor(RGBA(1, 2, 3, 255))->LetterSpacing(2);
  n.Background(RGBA(9, 8, 7, 255))->Border(2, RGBA(1, 1, 1, 255))->Radius({4});
  n.Shadow(0, 1, 2, 0, RGBA(0, 0, 0, 40))->Opacity(0.5f)->Label("l")->Focusable()->Cursor(2);
  // No layout runs in this test, so fields that layout or painting would fill are written by hand
  // to give the reset something to clear.
  n.x = n.y = n.w = n.h = 7;
  n.contentW = n.contentH = 9;
  n.id = 42;
  n.flags |= kFlagDebug;
  n.hidden = n.sticky = n.inkLazy = true;
  n.lay = 7;
  n.intrOK = 1;
  n.nchild = 3;
  n.moreExtra().zIndex = 2;
  n.world.Set = true;
  n.world.A = 2;
  n.ink = {1, 2, 3, 4};
  n.depth = 5;
  n.rowIndex = 9;
  n.moreExtra().scrollBase = 3;
  n.moreExtra().runes = {1, 2};
  n.moreExtra().barInset = {1, 2, 3, 4};
  n.moreExtra().cols.push_back(Fr(1));
  n.epoch = 12;
  n.moreExtra().key = Key("k");
  n.moreExtra().widget = "Slider";
  n.moreExtra().valueInput = [](node&) {};
  n.moreExtra().frags.push_back({1, 2, 3, 4});
  resetNode(n);
  // Comparing with a fresh node keeps the test right when a default changes. A new field needs a
  // value above and a check below, or a reset that skips it goes unnoticed.
  const node fresh{};
  EXPECT_EQ(n.id, fresh.id);
  EXPECT_EQ(n.flags, fresh.flags);
  EXPECT_EQ((std::array<float, 4>{n.x, n.y, n.w, n.h}), (std::array<float, 4>{0, 0, 0, 0}));
  EXPECT_EQ(n.contentW + n.contentH, 0);
  EXPECT_FALSE(n.hidden || n.sticky || n.inkLazy || n.rareSet);
  EXPECT_EQ(n.lay, fresh.lay);
  EXPECT_EQ(n.intrOK, fresh.intrOK);
  EXPECT_EQ(n.row, fresh.row);
  EXPECT_EQ(n.wrap, fresh.wrap);
  EXPECT_EQ(n.gapX, fresh.gapX);
  EXPECT_EQ(n.pad, fresh.pad);
  EXPECT_EQ(n.margin, fresh.margin);
  EXPECT_EQ(n.width.u, fresh.width.u);
  EXPECT_EQ(n.grow, fresh.grow);
  EXPECT_EQ(n.shrink, fresh.shrink);
  EXPECT_EQ(n.aspect, fresh.aspect);
  EXPECT_EQ(n.justify, kAlignUnset);
  EXPECT_EQ(n.align, kAlignUnset);
  EXPECT_EQ(n.maxLines, fresh.maxLines);
  EXPECT_TRUE(n.text.empty());
  EXPECT_FALSE(n.extraSet);
  // The block kept for the slot is cleared too, not only hidden: the next
  // element that writes it starts from the defaults.
  const nodeExtra& extra = n.moreExtra();
  EXPECT_FALSE(extra.key.isSet());
  EXPECT_TRUE(extra.widget.empty() && extra.label.empty());
  EXPECT_EQ(extra.themed, nullptr);
  EXPECT_EQ(extra.valueInput, nullptr);
  EXPECT_TRUE(extra.frags.empty());
  EXPECT_GE(extra.frags.capacity(), 1u);  // the fragments' storage stays
  EXPECT_EQ(extra.scrollBase, fresh.extra().scrollBase);
  EXPECT_EQ(extra.runes, fresh.extra().runes);
  EXPECT_EQ(extra.barInset, fresh.extra().barInset);
  EXPECT_TRUE(extra.cols.empty());
  EXPECT_GE(extra.cols.capacity(), 1u);  // and so does the tracks'
  EXPECT_EQ(extra.minW.set + extra.maxH.set, 0);
  EXPECT_EQ(extra.inset[0].u + extra.inset[3].u, 0);
  EXPECT_TRUE(extra.ellipsis.empty());
  EXPECT_EQ(n.ts.set, fresh.ts.set);
  EXPECT_EQ(n.ts.size, fresh.ts.size);
  EXPECT_EQ(n.ts.spacing, fresh.ts.spacing);
  EXPECT_EQ(n.ts.color, fresh.ts.color);
  EXPECT_EQ(n.bg, fresh.bg);
  EXPECT_EQ(n.borderC, fresh.borderC);
  EXPECT_EQ(n.border, fresh.border);
  EXPECT_EQ(n.radius, fresh.radius);
  EXPECT_TRUE(n.shadows().empty());
  EXPECT_EQ(n.opacity, fresh.opacity);
  EXPECT_EQ(n.opacitySet, fresh.opacitySet);
  EXPECT_EQ(n.cursor, fresh.cursor);
  EXPECT_EQ(n.nchild, 0);
  EXPECT_EQ(n.extra().zIndex, 0);
  EXPECT_FALSE(n.world.Set);
  EXPECT_EQ(n.world.A, fresh.world.A);
  EXPECT_EQ(n.ink, fresh.ink);
  EXPECT_EQ(n.depth, fresh.depth);
  EXPECT_EQ(n.rowIndex, fresh.rowIndex);
  EXPECT_EQ(n.epoch, fresh.epoch);
}

}  // namespace
}  // namespace orvo::ui
