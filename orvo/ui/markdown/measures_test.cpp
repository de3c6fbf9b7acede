/*
 * Checks the labels, nesting depth and marker width of lists, the fitting of table column widths,
 * and the size of two icons. The list test parses a source and finds its lists by block index,
 * while the table test passes plain numbers through startWidths, fitColumn and columnFull. The
 * tests share no state.
 */
#include "orvo/ui/markdown/measures.h"

#include <gtest/gtest.h>

#include "orvo/ui/markdown/icons.h"
#include "orvo/ui/style/theme.h"

namespace orvo::markdown {
namespace {

// Blocks are in pre-order, so the lowest matching index is the outer list, and a search from that
// index + 1 reaches the list nested in it. The default start skips the root; -1 means no match.
int firstOfKind(const parser::Document& doc, parser::Kind kind, int from = 1) {
  for (int i = from; i < doc.Len(); i++) {
    if (doc.Block(i).Kind == kind) return i;
  }
  return -1;
}

TEST(ListMarkers, LabelsAndDepths) {
  // 63 sets every extension bit except ExtDollarMath.
  parser::Document doc(63);
  ASSERT_TRUE(doc.Set("9. a\n10. b\n11. c\n\n- x\n  1) y\n     - z\n       - w\n"));
  const int ordered = firstOfKind(doc, parser::KindList);
  EXPECT_EQ(widestLabel(doc, ordered), "11.");
  const int bullets = firstOfKind(doc, parser::KindList, doc.Block(ordered).Next);
  const int paren = firstOfKind(doc, parser::KindList, bullets + 1);
  EXPECT_EQ(numberLabel(doc.Block(paren), 9), "9)");
  const int inner = firstOfKind(doc, parser::KindList, paren + 1);
  const int innermost = firstOfKind(doc, parser::KindList, inner + 1);
  EXPECT_EQ(bullet(listDepth(doc, bullets)), "•");
  EXPECT_EQ(listDepth(doc, paren), 1);
  EXPECT_EQ(bullet(listDepth(doc, inner)), "▪") << "the ordered list between counts as a level";
  EXPECT_EQ(bullet(listDepth(doc, innermost)), "▪");
  EXPECT_EQ(bullet(1), "◦");

  const Theme th = DefaultTheme(ui::LightTheme());
  EXPECT_FLOAT_EQ(markerWidth(th, 0), th.ListIndent * th.FontSize);
  EXPECT_FLOAT_EQ(markerWidth(th, 10), th.ListIndent * th.FontSize)
      << "a short label keeps the least width";
  EXPECT_FLOAT_EQ(markerWidth(th, 40), 40 + 0.5f * th.FontSize);
}

TEST(TableWidths, CapGrowAndRecompute) {
  Theme th = DefaultTheme(ui::LightTheme());
  th.FontSize = 10;
  std::vector<float> w = startWidths({}, /*open=*/false, 2);
  // At font size 10 the cap of 24 em is 240, so 1000 is cut to 240, while 30 lies under it and
  // stays.
  fitColumn(w, 0, 1000, th);  // 100 em of text
  fitColumn(w, 1, 30, th);
  fitColumn(w, 2, 500, th);  // beyond the columns: ignored
  EXPECT_FLOAT_EQ(w[0], 240 + 12 + 1);
  EXPECT_FLOAT_EQ(w[1], 30 + 12 + 1);
  ASSERT_EQ(w.size(), 2u);

  // While open the widths only grow; once closed they are measured afresh.
  std::vector<float> open = startWidths(w, /*open=*/true, 2);
  fitColumn(open, 1, 5, th);
  EXPECT_EQ(open, w);
  std::vector<float> closed = startWidths(w, /*open=*/false, 2);
  fitColumn(closed, 1, 5, th);
  EXPECT_FLOAT_EQ(closed[1], 5 + 12 + 1);
  // A stored width beyond the column count is dropped, even while open.
  EXPECT_EQ(startWidths({1, 2, 3}, true, 2), (std::vector<float>{1, 2}));

  // A column a text of 24 em or more fitted takes no other cell's width.
  EXPECT_TRUE(columnFull(w, 0, th));
  EXPECT_FALSE(columnFull(w, 1, th));
  // 240 is exactly 24 em here, so reaching the limit already counts as full.
  fitColumn(w, 1, 240, th);
  EXPECT_TRUE(columnFull(w, 1, th));
  EXPECT_TRUE(columnFull(w, 2, th)) << "beyond the columns: nothing to fit";
}

TEST(CopyButtonIcons, ParseAtTheirSize) {
  for (const ui::SVG* icon : {&copyIcon(), &checkIcon()}) {
    EXPECT_EQ(icon->Size(), (std::pair<float, float>{16, 16}));
  }
}

}  // namespace
}  // namespace orvo::markdown
