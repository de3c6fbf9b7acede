// Release notes built as toolkit elements in frames of an engine with the
// real layout over the test text engine; the built tree is read back.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/plugins/updater/native/native.h"
#include "orvo/ui/access/role.h"
#include "orvo/ui/core/frame_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::updater::native {
namespace {

// Builds one frame per draw and hands back its nodes. The engine is declared after the text
// system, clock and host it points to, so it is destroyed before them.
class Notes : public ::testing::Test {
 protected:
  void TearDown() override {
    if (rt) rt->close();
  }
  // The notes column of a frame that drew markdown with theme t.
  ui::node* draw(const std::string& markdown, ui::Theme t = {}) {
    // A test may draw several times. The old engine is closed before the text system it uses is
    // replaced, so read a returned column before the next draw.
    if (rt) rt->close();
    // Kept in members because the frame callback reads them through this when the frame runs, not
    // when the engine is made.
    blocks = markdown::Parse(markdown);
    theme = t;
    sys = text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
    rt = ui::newRuntime(
        [this](ui::context& c) {
          root = c.root;
          ui::Context ctx = ui::makeContext(&c);
          notes(ctx, theme, blocks);
        },
        &host);
    // The text system and clock must be in place before the frame runs. The callback sets root
    // during runFrame, so it can be read only after that.
    rt->text = sys.get();
    rt->clock = &clock;
    rt->changed();
    rt->runFrame();
    return root->first;
  }
  static std::vector<ui::node*> children(ui::node* n) {
    std::vector<ui::node*> out;
    for (ui::node* c = n->first; c != nullptr; c = c->next) out.push_back(c);
    return out;
  }
  static std::vector<float> topMargins(ui::node* n) {
    std::vector<float> out;
    // Index 0 is the top side.
    for (ui::node* c : children(n)) out.push_back(c->margin[0]);
    return out;
  }
  // Every list item's row, in document order.
  static void itemRows(ui::node* n, std::vector<ui::node*>& out) {
    for (ui::node* c : children(n)) {
      // Item rows carry no mark of their own, so they are known by shape: a row whose first child
      // is text, the marker. Adding a row before looking inside it puts an outer item ahead of its
      // nested ones.
      if (c->row && c->first != nullptr && c->first->kind == ui::Kind::kText) out.push_back(c);
      itemRows(c, out);
    }
  }
  std::vector<std::string> markers(const std::string& markdown) {
    std::vector<ui::node*> rows;
    itemRows(draw(markdown), rows);
    std::vector<std::string> out;
    for (ui::node* r : rows) out.push_back(r->first->text);
    return out;
  }

  std::vector<markdown::Block> blocks;
  ui::Theme theme;
  std::unique_ptr<text::System> sys;
  base::FakeClock clock;
  ui::frametest::recordingHost host;
  std::unique_ptr<ui::engine> rt;
  ui::node* root = nullptr;
};

TEST_F(Notes, TopMarginsAfterHeadingsBetweenBlocksAndNoneInsideItems) {
  ui::node* col =
      draw("# Title\nIntro\n\nMore\n\n## Next\n- a\n\n  second\n- b\n\n> one\n>\n> two");
  // In order: the title is first and gets 0, "Intro" follows a heading (4), "More" follows a
  // paragraph (8), "Next" is a heading (12), the list follows a heading (4) and the quote follows
  // a list (8).
  EXPECT_EQ(topMargins(col), (std::vector<float>{0, 4, 8, 12, 4, 8}));
  ui::node* list = children(col)[4];
  // Child 0 of an item's row is its marker; child 1 is the column with the item's blocks.
  ui::node* firstItem = children(children(list)[0])[1];
  EXPECT_EQ(topMargins(firstItem), (std::vector<float>{0, 0})) << "two paragraphs of one item";
  EXPECT_EQ(topMargins(children(col)[5]), (std::vector<float>{0, 8})) << "a quote's own blocks";
}

TEST_F(Notes, BulletsByDepthAndNumbersFromOne) {
  struct Case {
    std::string markdown;
    std::vector<std::string> want;
  };
  // The first case goes one level past the last distinct shape to show that it repeats. The third
  // shows that a nested bullet list does not disturb the numbering around it.
  const Case cases[] = {
      {"- a\n  - b\n    - c\n      - d", {"•", "◦", "▪", "▪"}},
      {"7. a\n8. b\n9. c", {"1.", "2.", "3."}},
      {"1. a\n   - b\n2. c", {"1.", "◦", "2."}},
  };
  for (const Case& c : cases) EXPECT_EQ(markers(c.markdown), c.want) << c.markdown;
}

TEST_F(Notes, RightToLeftNotesUnderAnEnglishInterface) {
  struct Case {
    std::string markdown;
    bool rtl;
  };
  // Both cases have the same structure and differ only in their letters, so each difference
  // checked below comes from the direction of the notes alone.
  for (const Case& c : {Case{"- hello\n\n> quoted", false}, Case{"- שלום\n\n> ציטוט", true}}) {
    SCOPED_TRACE(c.markdown);
    ui::node* col = draw(c.markdown);
    ui::node* row = children(col)[0]->first;
    ui::node* marker = row->first;
    ui::node* quote = children(col)[1];
    ui::node* paragraph = quote->first;
    EXPECT_EQ(row->reverse, c.rtl);
    EXPECT_EQ(row->align, ui::kAlignStart);
    EXPECT_EQ(marker->width.v, 20);
    EXPECT_EQ(marker->shrink, 0);
    EXPECT_EQ(marker->pad,
              c.rtl ? (std::array<float, 4>{0, 0, 0, 6}) : (std::array<float, 4>{0, 6, 0, 0}));
    // The set bits tell whether an alignment was given at all; right-to-left markers leave it
    // unset.
    EXPECT_EQ((marker->ts.set & ui::kTextAlign) != 0, !c.rtl) << "left to right: at the end";
    EXPECT_EQ(quote->border,
              c.rtl ? (std::array<float, 4>{0, 3, 0, 0}) : (std::array<float, 4>{0, 0, 0, 3}));
    EXPECT_EQ(quote->pad,
              c.rtl ? (std::array<float, 4>{0, 10, 0, 0}) : (std::array<float, 4>{0, 0, 0, 10}));
    // The direction belongs to the paragraph inside the quote, not to the quote's column.
    EXPECT_EQ((paragraph->dir & ui::kDirRTL) != 0, c.rtl);
  }
}

TEST_F(Notes, HeadingsCodeAndInlineRunsFollowTheThemesFontSize) {
  struct Case {
    float themeSize;
    bool dark;
    float h1, h2, h3, code;
    ui::Color track;
  };
  // Size 0 takes the fallback of 13. Size 26 doubles everything: 26 * 16 / 13 = 32, 26 * 14 / 13 =
  // 28 and 26 * 12 / 13 = 24. The dark case also swaps the black shade behind code for a white
  // one.
  const Case cases[] = {
      {0, false, 16, 14, 13, 12, ui::RGBA(0, 0, 0, 26)},
      {26, true, 32, 28, 26, 24, ui::RGBA(255, 255, 255, 31)},
  };
  const std::string md =
      "# One\n\n## Two\n\n### Three\n\nUse `it`, *em*, **strong**, [site](https://kuvo.example) "
      "and [bad](javascript:alert)\n\n```\nline one\n```";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.themeSize);
    ui::Theme t;
    t.FontSize = c.themeSize;
    t.Dark = c.dark;
    std::vector<ui::node*> b = children(draw(md, t));
    // Three headings, the paragraph and the code block.
    ASSERT_EQ(b.size(), 5u);
    EXPECT_FLOAT_EQ(b[0]->ts.size, c.h1);
    EXPECT_FLOAT_EQ(b[1]->ts.size, c.h2);
    EXPECT_FLOAT_EQ(b[2]->ts.size, c.h3);
    EXPECT_EQ(b[0]->ts.weight, 700);

    std::vector<ui::node*> runs = children(b[3]);
    // Plain text alternates with the four styled runs, which sit at 1, 3, 5 and 7. The refused
    // link's label joins the text before it; as a run of its own it would make ten.
    ASSERT_EQ(runs.size(), 9u);
    EXPECT_EQ(runs[0]->text, "Use ");
    EXPECT_EQ(runs[1]->ts.family, "monospace");
    EXPECT_FLOAT_EQ(runs[1]->ts.size, c.code);
    EXPECT_EQ(runs[1]->rare().decor.background, c.track);
    EXPECT_TRUE(runs[3]->ts.italic);
    EXPECT_EQ(runs[5]->ts.weight, 700);
    EXPECT_EQ(runs[7]->role, ui::RoleLink);
    // The link was built with an empty label, so this text can only have come from its child run.
    EXPECT_EQ(runs[7]->text, "site");
    EXPECT_EQ(runs[8]->text, " and bad") << "an unsafe target shows its label only";
    EXPECT_TRUE(b[3]->flags & ui::kFlagSelectableText);

    ui::node* code = b[4];
    EXPECT_EQ(code->bg, c.track);
    EXPECT_EQ(code->radius, (std::array<float, 4>{3, 3, 3, 3}));
    // The two values given for the padding stand for top and bottom, then left and right.
    EXPECT_EQ(code->pad, (std::array<float, 4>{6, 8, 6, 8}));
    EXPECT_EQ(code->first->text, "line one");
    EXPECT_EQ(code->first->ts.family, "monospace");
    EXPECT_FLOAT_EQ(code->first->ts.size, c.code);
    EXPECT_TRUE(code->first->noWrap);
  }
}

}  // namespace
}  // namespace orvo::updater::native
