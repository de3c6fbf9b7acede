// Chips and chip menus: the fixed chip's one cut line, the menu chip's
// toggle and popover, and the menu rows' marks.

#include "apps/mac/widgets/chips.h"

#include <gtest/gtest.h>

#include "apps/mac/views/icons.h"
#include "apps/mac/widgets/view_test_support.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

class Chips : public testing::viewFrames {
 protected:
  // The expected colours come from the light palette of the first theme, so the tests hold only
  // while frames are drawn in that theme and appearance.
  const palette& p = themes()[0].light;
};

TEST_F(Chips, AFixedChipKeepsALongLabelOnOneLineWithin220Points) {
  // Even at 2 points a letter, 200 letters would need 400 points, so the width limit has to act.
  std::string longLabel(200, 'w');
  view = [&](const ui::Context& ctx) { fixedChip(ctx, &icons().folder, longLabel, true); };
  frame();
  ui::node* label = textNode(longLabel);
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->single);
  EXPECT_LE(label->Bounds().W, 220);
  EXPECT_EQ(label->ts.family, "monospace");
  EXPECT_EQ(label->ts.color, p.ink3);
  std::vector<const ui::node*> icon = iconNodes(top);
  // The assertion ends the test when there is no icon, so that the reads of icon[0] stay in range.
  ASSERT_EQ(icon.size(), 1u);
  EXPECT_EQ(icon[0]->ts.size, 11);
  EXPECT_EQ(icon[0]->ts.color, p.ink3);
}

TEST_F(Chips, TheMenuChipOpensAndClosesItsMenuAndRowsShowTheirMarks) {
  bool open = false;
  int chosen = 0;
  view = [&](const ui::Context& ctx) {
    menuChip(ctx, nullptr, "Model", false, &open, "Choose the model", [&] {
      menuHeading(ctx, "Models");
      // A row returns true only in the pass that sees its click, so chosen stays 0 until then and
      // afterwards keeps the last choice.
      if (menuItem(ctx, "Opus", "", false, true)) chosen = 1;
      if (menuItem(ctx, "Sonnet", "fast", false, false)) chosen = 2;
      menuRule(ctx);
      menuItemOff(ctx, "Haiku", "not on this seat");
    });
  };
  frame();
  // While the menu is closed its content function adds nothing to the frame; the two texts belong
  // to the chip itself.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Model", "⌄"}));
  click(textNode("Model"));
  ASSERT_TRUE(open);
  // Neither the rule nor the empty detail of Opus adds a text, so five menu calls give six texts.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Model", "⌄", "Models", "Opus", "Sonnet", "fast",
                                               "Haiku", "not on this seat"}));
  // The current row keeps its mark under the pointer; another row shows hover.
  ui::node* opus = textNode("Opus")->parent->parent;
  hover(opus);
  EXPECT_EQ(textNode("Opus")->parent->parent->bg, p.accentSoft);
  hover(textNode("Sonnet"));
  EXPECT_EQ(textNode("Sonnet")->parent->parent->bg, p.hover);
  EXPECT_EQ(textNode("Sonnet")->parent->nchild, 2);
  EXPECT_EQ(textNode("Opus")->parent->nchild, 1) << "an empty detail shows the label alone";
  click(textNode("Sonnet"));
  EXPECT_EQ(chosen, 2);
  EXPECT_TRUE(open) << "the caller closes the menu";
  click(textNode("Model"));
  EXPECT_FALSE(open) << "clicking the chip of an open menu closes it";
  // With open false the rows are no longer built, so the lookup finds no node.
  EXPECT_EQ(textNode("Opus"), nullptr);
}

}  // namespace
}  // namespace kuvo::mac
