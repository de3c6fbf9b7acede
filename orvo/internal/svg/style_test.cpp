/*
 * Checks computeStyle on small parsed documents: what a child takes from its parent, what a
 * refused value leaves behind, and how keywords reach their fields. Styles are computed from the
 * root down, since each step needs its parent's finished style. The viewport is 100 x 100
 * throughout, so percentages of its normalised diagonal are of 100.
 */
#include "orvo/internal/svg/style.h"

#include <gtest/gtest.h>

#include "orvo/internal/svg/dom.h"

namespace orvo::svg {
namespace {

// Computed styles of the root's first child and its first child.
struct Styles {
  style parent, child;
};

Styles compute(const std::string& doc) {
  base::Result<dom> d = parseXML(doc);
  EXPECT_TRUE(d) << d.error().Message();
  Styles s;
  style root = computeStyle(*d->root, initialStyle(), 100, 100);
  // The root needs at least one child, because at(0) throws on an empty list.
  const elem& p = *d->root->kids.at(0);
  s.parent = computeStyle(p, root, 100, 100);
  // Without a grandchild, child keeps the default style, so tests of a single element look at
  // parent only.
  if (!p.kids.empty()) s.child = computeStyle(*p.kids[0], s.parent, 100, 100);
  return s;
}

TEST(Style, InheritedAndResetProperties) {
  Styles s = compute(
      "<svg><g fill='red' opacity='0.5' stroke-width='3' clip-path='url(#c)'><rect/></g></svg>");
  EXPECT_EQ(s.child.fill.color.r, 1);
  EXPECT_EQ(s.child.strokeWidth, 3);
  EXPECT_EQ(s.parent.opacity, 0.5);
  EXPECT_EQ(s.child.opacity, 1);
  EXPECT_EQ(s.parent.clipPath, "c");
  EXPECT_TRUE(s.child.clipPath.empty());
}

TEST(Style, InvalidValuesFallBackPerProperty) {
  Styles s = compute(
      "<svg><g fill-opacity='0.5' stroke-width='2' fill='blue'>"
      "<rect opacity='x' fill-opacity='x' stroke-width='-1' fill='url(#g) url(#h)' "
      "stroke-dasharray='4 -1'"
      " stroke-miterlimit='0.5' fill-rule='EvenOdd' color='currentColor'/></g></svg>");
  // Opacity does not inherit and falls to its initial 1, while fill-opacity and stroke-width keep
  // the parent's 0.5 and 2.
  EXPECT_EQ(s.child.opacity, 1);
  EXPECT_EQ(s.child.fillOpacity, 0.5);
  EXPECT_EQ(s.child.strokeWidth, 2);
  EXPECT_EQ(s.child.fill.kind, PaintKind::kColor);
  EXPECT_EQ(s.child.fill.color.b, 1);
  EXPECT_TRUE(s.child.dashes.empty());
  EXPECT_EQ(s.child.miterLimit, 4);
  // The fill-rule keywords match by exact case, so EvenOdd changes nothing.
  EXPECT_FALSE(s.child.fillEvenOdd);
  EXPECT_FALSE(s.child.colorSet);
  s = compute("<svg><rect stroke-width='0'/></svg>");
  EXPECT_EQ(s.parent.strokeWidth, 0);
}

TEST(Style, InheritKeywordTakesTheParentValue) {
  base::Result<dom> d = parseXML(
      "<svg><style>rect{fill:green}</style><g fill='red' color='blue'><rect "
      "style='fill:inherit'/></g></svg>");
  ASSERT_TRUE(d);
  style root = computeStyle(*d->root, initialStyle(), 100, 100);
  // The style element is the root's first child, so the group is at index 1.
  const elem& g = *d->root->kids[1];
  style gs = computeStyle(g, root, 100, 100);
  style rs = computeStyle(*g.kids[0], gs, 100, 100);
  EXPECT_EQ(rs.fill.color.r, 1);
  EXPECT_EQ(rs.fill.color.g, 0);
  // The rect declares no color; the flag comes with the copy of the group's style.
  EXPECT_TRUE(rs.colorSet);
}

TEST(Style, KeywordProperties) {
  Styles s = compute(
      "<svg><g stroke-linecap='round' stroke-linejoin='miter-clip' paint-order='markers stroke' "
      "visibility='hidden' display='inline'><rect stroke-linejoin='bevel' paint-order='fill "
      "stroke' "
      "visibility='collapse' mask-type='alpha' stop-color='CURRENTCOLOR'/></g></svg>");
  EXPECT_EQ(s.parent.cap, vec::Cap::kRound);
  EXPECT_EQ(s.parent.join, vec::Join::kMiter);
  // The stroke is named and the fill is not, so it goes first even behind another word.
  EXPECT_TRUE(s.parent.strokeFirst);
  EXPECT_FALSE(s.parent.visible);
  EXPECT_TRUE(s.parent.display);
  EXPECT_EQ(s.child.join, vec::Join::kBevel);
  EXPECT_FALSE(s.child.strokeFirst);
  EXPECT_TRUE(s.child.maskAlpha);
  // Unlike the fill-rule keywords, currentColor matches in any case.
  EXPECT_EQ(s.child.stopColor.kind, PaintKind::kCurrent);
  s = compute("<svg><g paint-order='normal' stroke-width='10%' stroke-dashoffset='-5'/></svg>");
  EXPECT_FALSE(s.parent.strokeFirst);
  EXPECT_DOUBLE_EQ(s.parent.strokeWidth, 10);
  // A negative offset is kept, where a negative width would be ignored.
  EXPECT_EQ(s.parent.dashOffset, -5);
}

}  // namespace
}  // namespace orvo::svg
