// The public rich-text operations: RichText of a context builds a text
// element from spans, MeasureText sizes spans over the window's theme.

#include <gtest/gtest.h>

#include <vector>

#include "orvo/ui/api_test_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/textbuf/span_cache.h"

namespace orvo::ui {
namespace {

using apitest::apiFixture;

class RichTextApi : public apiFixture {};

TEST_F(RichTextApi, BuildsATextOfTheJoinedSpansAndMeasuresThem) {
  std::pair<float, float> measured, wider;
  view = [&](Context& ctx) {
    RichText(ctx, {{.Text = "Hello "}, {.Text = "there", .Weight = 700}});
    measured = ctx.MeasureText(0, {{.Text = "Hello "}, {.Text = "there", .Weight = 700}});
    wider = ctx.MeasureText(0, {{.Text = "Hello there, again"}});
  };
  frame();
  EXPECT_GT(measured.first, 0);
  EXPECT_GT(measured.second, 0);
  EXPECT_GT(wider.first, measured.first);
  node* text = rt->c.root->first;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->kind, Kind::kText);
  EXPECT_EQ(text->text, "Hello there");
  ASSERT_EQ(text->spans.size(), 2u);
  EXPECT_EQ(text->spans[1].Weight, 700);
  ASSERT_NE(text->st->richSpans, nullptr);
  EXPECT_EQ(text->st->richSpans->text, "Hello there");
}

}  // namespace
}  // namespace orvo::ui
