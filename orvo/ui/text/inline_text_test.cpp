// Inline children of a text element on the real layout with the test text
// engine (at 20 points a letter is 10 points wide, a space 5, and a line
// 20 high):
// composed text and ranges, the runs made from the children's styles,
// fragments per line, and focus rings per fragment.

#include "orvo/ui/text/inline_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "orvo/internal/scene/scene.h"
#include "orvo/internal/text/system.h"
#include "orvo/internal/text/system_data.h"
#include "orvo/internal/text/testengine/test_engine.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/window/window_test_support.h"

namespace orvo::ui {
namespace {

class InlineText : public ::testing::Test {
 protected:
  void SetUp() override {
    sys = text::detail::newSystem([] { return std::make_unique<text::testengine::Engine>(); });
    rt = newRuntime(
        [this](context& c) {
          c.root->bg = Color{};
          Context ctx = makeContext(&c);
          if (view) view(ctx);
        },
        &host);
    rt->text = sys.get();
    rt->clock = &clock;
  }
  void TearDown() override { rt.reset(); }
  void frame() {
    rt->changed();
    rt->runFrame();
  }
  // Focus rings drawn in the last frame: bordered ops with no fill.
  int rings() {
    int n = 0;
    for (const scene::Op& op : rt->scene.Ops) {
      if (op.Kind == scene::OpKind::kFill && op.Border[0] > 0 && op.Color.A == 0) n++;
    }
    return n;
  }

  base::FakeClock clock;
  std::unique_ptr<text::System> sys;
  testing::RecordingHost host;
  std::unique_ptr<engine> rt;
  std::function<void(Context&)> view;
};

TEST_F(InlineText, PhraseWithALinkComposesOneTextWithFragmentsPerLine) {
  struct testCase {
    std::string link;
    float width;
    int64_t end;
    size_t fragments;
  };
  // The phrase, a link and a full stop; the narrow case wraps inside the
  // link ("Read the go " is 105 points wide, "to." goes on).
  for (const testCase& tc : {testCase{"docs", 300, 13, 1}, testCase{"go to", 120, 14, 2}}) {
    node* root = nullptr;
    node* link = nullptr;
    view = [&](Context& ctx) {
      Element t = Text(ctx, "Read the ").FontSize(20).Width(tc.width);
      root = t.node();
      t.Children([&] {
        link = Link(ctx, tc.link, "").node();
        Text(ctx, ".");
      });
    };
    frame();
    frame();
    EXPECT_EQ(root->text, "Read the " + tc.link + ".") << tc.link;
    EXPECT_EQ(link->extra().runes, (std::array<int64_t, 2>{9, tc.end})) << tc.link;
    const state& linkState = *link->st;
    ASSERT_EQ(linkState.frags.size(), tc.fragments) << tc.link;
    // The link's box is the union of its fragments, in window coordinates.
    EXPECT_EQ(linkState.frags[0].X, root->x + 80) << tc.link;
    if (tc.fragments == 2) {
      EXPECT_EQ(linkState.frags[1].X, root->x);
      EXPECT_EQ(linkState.frags[1].Y, root->y + 20);
      EXPECT_EQ(linkState.h, 40);
    }
    // Each fragment is a hit region of the link: a press on the last one
    // clicks it.
    const scene::Rect& last = linkState.frags.back();
    for (platform::SurfaceEventKind kind :
         {platform::EventPointerMove, platform::EventPointerDown, platform::EventPointerUp}) {
      platform::SurfaceEvent ev;
      ev.Kind = kind;
      ev.X = last.X + 5;
      ev.Y = last.Y + 10;
      ev.Clicks = 1;
      rt->routeEvent(ev);
    }
    frame();
    EXPECT_EQ(rt->focused, link->id) << tc.link;
    // One ring per fragment while the link has the keyboard's focus.
    rt->focused = link->id;
    rt->focusVisible = true;
    frame();
    EXPECT_EQ(rings(), static_cast<int>(tc.fragments)) << tc.link;
    rt->focused = 0;
  }
}

TEST_F(InlineText, HiddenDisabledAndTransparentChildren) {
  node* root = nullptr;
  node* hidden = nullptr;
  node* after = nullptr;
  view = [&](Context& ctx) {
    Element t = Text(ctx, "ab").FontSize(20).TextColor(RGBA(0, 0, 0, 200));
    root = t.node();
    t.Children([&] {
      hidden = Text(ctx, "XX").Hidden(true).node();
      after = Text(ctx, "cd").node();
      Text(ctx, "e").Disabled(true);
      Text(ctx, "f").Disabled(true).DimDisabled(false);
      Text(ctx, "g").TextColor(RGBA(10, 20, 30, 0));
    });
  };
  frame();
  EXPECT_EQ(root->text, "abcdefg");
  EXPECT_EQ(hidden->extra().runes, (std::array<int64_t, 2>{2, 2}));
  EXPECT_EQ(after->extra().runes, (std::array<int64_t, 2>{2, 4}));
  EXPECT_TRUE(hidden->st->frags.empty());
  const std::vector<Span>& runs = root->st->richSpans->inlineSpans;
  ASSERT_EQ(runs.size(), 5u);
  std::vector<std::string> texts;
  for (const Span& s : runs) texts.push_back(s.Text);
  EXPECT_EQ(texts, (std::vector<std::string>{"ab", "cd", "e", "f", "g"}));
  // The disabled child fades the inherited colour to half its alpha; the
  // undimmed one leaves it to the parent's full colour.
  EXPECT_EQ(runs[2].Color.A, 100);
  EXPECT_EQ(runs[3].Color.A, 0);
  EXPECT_FALSE(runs[3].colorSet);
  // An explicitly transparent colour stays transparent.
  EXPECT_EQ(runs[4].Color.A, 0);
  EXPECT_TRUE(runs[4].colorSet);
}

TEST(InlineSpans, FadingAndMerging) {
  Span s{.Color = RGBA(0, 0, 0, 255), .DecorationColor = RGBA(0, 0, 0, 1)};
  s.Background = RGBA(1, 2, 3, 128);
  Span half = faded(s, 0.5f);
  EXPECT_EQ(half.Color.A, 128);
  EXPECT_FALSE(half.colorSet);
  EXPECT_EQ(half.Background.A, 64);
  // An alpha that fades to nothing is kept as an explicit transparent one.
  EXPECT_EQ(half.DecorationColor.A, 1);
  Span gone = faded(s, 0);
  EXPECT_EQ(gone.Color.A, 0);
  EXPECT_TRUE(gone.colorSet);

  Span style{.Font = "serif", .Size = 12, .Italic = true, .Color = RGBA(9, 9, 9, 255)};
  style.Lang = "de";
  Span run{.Text = "x", .Size = 20, .Underline = true};
  Span merged = over(run, style);
  EXPECT_EQ(merged.Font, "serif");
  EXPECT_EQ(merged.Size, 20);
  EXPECT_TRUE(merged.Italic);
  EXPECT_TRUE(merged.Underline);
  EXPECT_EQ(merged.Color, RGBA(9, 9, 9, 255));
  EXPECT_EQ(merged.Lang, "de");
  Span clear{.Text = "y"};
  clear.colorSet = true;
  EXPECT_EQ(over(clear, style).Color.A, 0);
}

TEST_F(InlineText, NestedChildrenComposeInsideOut) {
  node* root = nullptr;
  node* middle = nullptr;
  node* link = nullptr;
  view = [&](Context& ctx) {
    Element t = Text(ctx, "ab").FontSize(20);
    root = t.node();
    t.Children([&] {
      Element m = Text(ctx, "cd").Bold();
      middle = m.node();
      m.Children([&] { link = Link(ctx, "ef", "").node(); });
      Text(ctx, "g");
    });
  };
  frame();
  EXPECT_EQ(root->text, "abcdefg");
  EXPECT_EQ(middle->extra().runes, (std::array<int64_t, 2>{2, 6}));
  // A nested range counts from its parent's text.
  EXPECT_EQ(link->extra().runes, (std::array<int64_t, 2>{2, 4}));
  ASSERT_EQ(link->st->frags.size(), 1u);
  EXPECT_EQ(link->st->frags[0].X, root->x + 40);
  EXPECT_EQ(link->st->frags[0].W, 20);
  const std::vector<Span>& runs = root->st->richSpans->inlineSpans;
  ASSERT_EQ(runs.size(), 4u);
  // The link's run keeps its own colour and takes the middle's weight.
  EXPECT_EQ(runs[2].Text, "ef");
  EXPECT_EQ(runs[2].Weight, 700);
  EXPECT_GT(runs[2].Color.A, 0);
  EXPECT_EQ(runs[1].Weight, 700);
  EXPECT_EQ(runs[3].Weight, 0);
}

TEST_F(InlineText, AccessibleTextLeavesOutChildrenHiddenFromIt) {
  node* root = nullptr;
  view = [&](Context& ctx) {
    Element t = Text(ctx, "a ").FontSize(20);
    root = t.node();
    t.Children([&] {
      Text(ctx, "secret").node()->AccessHidden(true);
      Text(ctx, " b");
    });
  };
  frame();
  EXPECT_EQ(root->text, "a secret b");
  EXPECT_EQ(accessText(*root), "a  b");
}

TEST_F(InlineText, LinksTakeAccessibilityNodesOfTheirOwn) {
  node* root = nullptr;
  view = [&](Context& ctx) {
    Element t = Text(ctx, "See ").FontSize(20);
    root = t.node();
    t.Children([&] {
      Text(ctx, "styled ").Bold().Children([&] { Link(ctx, "inner", ""); });
      Link(ctx, "gone", "").Hidden(true);
      Link(ctx, "quiet", "").node()->AccessHidden(true);
      Link(ctx, "outer", "");
    });
  };
  frame();
  // Static text without a press or focus gives its node to its inline
  // children; a link keeps one of its own.
  auto ownNode = [](const node& c) {
    return inlineOwnsNode(c, /*exposed=*/true, /*staticText=*/c.role == 0);
  };
  std::vector<std::string> added;
  accessInline(*root, ownNode, [&](const node& c) { added.push_back(c.text); });
  EXPECT_EQ(added, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_FALSE(inlineOwnsNode(*root->first, /*exposed=*/false, /*staticText=*/false));
}

}  // namespace
}  // namespace orvo::ui
