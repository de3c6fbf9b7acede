#include <gtest/gtest.h>

#include "orvo/ui/layout/layout_test_support.h"

namespace orvo::ui {
namespace {

constexpr int kGroups = 100;
constexpr int kRowsPerGroup = 49;  // with the groups: 5,000 elements

class LayoutCacheTest : public ::testing::Test, public layoutHarness {
 protected:
  // Lays one frame out and returns the boxes it computed.
  uint64_t frame(const std::function<void()>& build, float w = 800, float h = 600) {
    begin(w, h);
    build();
    uint64_t before = rt.computed;
    layout();
    rt.prune();
    c.finish(/*exitsBuilt=*/false);
    return rt.computed - before;
  }
};

void bigView(layoutHarness& t) {
  for (int g = 0; g < kGroups; g++) {
    t.c.setNextKey(Key(g));
    node* group = t.box()->Column()->Gap(4)->Padding({8});
    t.children(group, [&] {
      for (int r = 0; r < kRowsPerGroup; r++) {
        if (r % 2 == 0) {
          t.box()->Row()->Height(24);
        } else {
          t.text("row text that wraps at some width");
        }
      }
    });
  }
}

TEST_F(LayoutCacheTest, UnchangedFiveThousandElementTreeComputesNothing) {
  auto build = [&] { bigView(*this); };
  EXPECT_GE(frame(build), uint64_t(kGroups * (kRowsPerGroup + 1)));
  EXPECT_EQ(frame(build), 0u);
  EXPECT_EQ(frame(build), 0u);
}

TEST_F(LayoutCacheTest, ReplayedBoxesMatchComputedOnes) {
  node* probe = nullptr;
  auto build = [&] {
    node* row = box()->Row()->Padding({4});
    children(row, [&] {
      text("alpha beta");
      probe = box()->Grow(1)->Height(10);
    });
  };
  frame(build);
  float x = probe->x, y = probe->y, w = probe->w;
  frame(build);
  EXPECT_FLOAT_EQ(probe->x, x);
  EXPECT_FLOAT_EQ(probe->y, y);
  EXPECT_FLOAT_EQ(probe->w, w);
}

TEST_F(LayoutCacheTest, ColourIsNotALayoutInputButFontSizeIs) {
  auto build = [&](Color color, float size) {
    return [=, this] {
      node* col = box();
      children(col, [&] {
        text("one");
        text("two")->TextColor(color)->FontSize(size);
        text("three");
      });
    };
  };
  frame(build(RGBA(0, 0, 0, 255), 14));
  EXPECT_EQ(frame(build(RGBA(255, 0, 0, 255), 14)), 0u);
  // The changed text and its two ancestors; the siblings replay.
  EXPECT_EQ(frame(build(RGBA(255, 0, 0, 255), 20)), 3u);
}

TEST_F(LayoutCacheTest, ChangedTextStyleDirtiesTheDescendants) {
  auto build = [&](float size) {
    return [=, this] {
      children(box()->FontSize(size), [&] {
        text("a");
        text("b");
      });
    };
  };
  frame(build(14));
  EXPECT_EQ(frame(build(16)), 4u);  // root, the box and both texts
}

TEST_F(LayoutCacheTest, NewWidthLaysOutTheParentWhileChildrenReuse) {
  auto build = [&] { children(box()->Size(100, 40), [&] { text("fixed"); }); };
  frame(build, 800);
  EXPECT_EQ(frame(build, 700), 1u);  // only the root is offered a new size
}

// Inputs of every shape lay the element out again when they change, the
// lists and strings (which the memo folds into one word each) included.
TEST_F(LayoutCacheTest, EachChangedInputIsLaidOutAgain) {
  struct change {
    const char* name;
    void (*set)(node* n, int version);
  };
  const change changes[] = {
      {"padding", [](node* n, int v) { n->Padding({4.0f + static_cast<float>(v)}); }},
      {"grid tracks",
       [](node* n, int v) {
         n->Grid()->ColumnTracks({Fixed(10), Fixed(10.0f + static_cast<float>(v))});
       }},
      {"ellipsis", [](node* n, int v) { n->Ellipsis(v == 0 ? "..." : "--."); }},
      {"wrap",
       [](node* n, int v) {
         if (v != 0) n->Wrap();
       }},
      // The style is read as runs of raw words: the first and last field
      // of each run, a length, a bound and the fields after padding.
      {"direction",
       [](node* n, int v) {
         if (v != 0) n->Reverse();
       }},
      {"align content", [](node* n, int v) { n->AlignContent(v == 0 ? kAlignStart : kAlignEnd); }},
      {"gap", [](node* n, int v) { n->GapX(static_cast<float>(v)); }},
      {"margin",
       [](node* n, int v) {
         n->Margin({0, 0, 0, static_cast<float>(v)});
       }},
      {"width", [](node* n, int v) { n->Width(10.0f + static_cast<float>(v)); }},
      {"width unit", [](node* n, int v) { v == 0 ? n->Width(50) : n->WidthPercent(50); }},
      {"max height", [](node* n, int v) { n->MaxHeight(100.0f + static_cast<float>(v)); }},
      {"shrink", [](node* n, int v) { n->Shrink(static_cast<float>(v)); }},
      {"basis", [](node* n, int v) { n->Basis(static_cast<float>(v)); }},
      {"left inset", [](node* n, int v) { n->Left(static_cast<float>(v)); }},
      {"aspect ratio", [](node* n, int v) { n->AspectRatio(1.0f + static_cast<float>(v)); }},
      {"grid cell", [](node* n, int v) { n->ColumnStart(1 + v); }},
      {"justify self", [](node* n, int v) { n->JustifySelf(v == 0 ? kAlignStart : kAlignEnd); }},
      {"max lines", [](node* n, int v) { n->MaxLines(1 + v); }},
      {"spaces",
       [](node* n, int v) {
         if (v != 0) n->PreserveSpaces();
       }},
  };
  for (const change& ch : changes) {
    SCOPED_TRACE(ch.name);
    auto build = [&](int version) { return [&, version] { ch.set(box()->Row(), version); }; };
    frame(build(0));
    EXPECT_EQ(frame(build(0)), 0u);
    // The changed box and the root that holds it.
    EXPECT_EQ(frame(build(1)), 2u);
  }
}

TEST_F(LayoutCacheTest, InputsAreLaidOutEveryFrame) {
  int inputLayouts = 0;
  rt.hooks.layoutInput = [&](node&, float, float) { inputLayouts++; };
  auto build = [&] { c.newElement(Kind::kTextInput)->Size(100, 20); };
  frame(build);
  frame(build);
  EXPECT_EQ(inputLayouts, 2);
}

TEST_F(LayoutCacheTest, ElementsSharingAStateAreLaidOutAfresh) {
  auto build = [&] {
    c.setNextKey(Key(7));
    children(box()->Height(10), [&] { text("x"); });
    c.setNextKey(Key(7));
    children(box()->Height(10), [&] { text("y"); });
  };
  frame(build);
  // Both keyed boxes, their texts, and the root.
  EXPECT_EQ(frame(build), 5u);
}

TEST_F(LayoutCacheTest, TextGenerationChangeDirtiesTheWholeTree) {
  auto build = [&] { children(box(), [&] { text("a"); }); };
  frame(build);
  rt.layGen++;  // as if the fonts changed since the last layout
  EXPECT_EQ(frame(build), 3u);
}

TEST_F(LayoutCacheTest, SkippedFrameIsComparedAfresh) {
  bool show = true;
  auto build = [&] {
    node* b = box()->Height(10);
    b->Hidden(!show);
    children(b, [&] { text("a"); });
  };
  frame(build);
  show = false;
  frame(build);
  show = true;
  // The text was not compared while hidden: its record is stale.
  EXPECT_EQ(frame(build), 3u);
}

}  // namespace
}  // namespace orvo::ui
