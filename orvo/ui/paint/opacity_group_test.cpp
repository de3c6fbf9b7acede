// Opacity groups: which faded subtrees go through a layer, what they leave
// in the display list, and what the software renderer makes of them.

#include "orvo/ui/paint/opacity_group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "orvo/internal/raster/renderer.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/layout/layout_test_support.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

constexpr Color kGroupWhite{255, 255, 255, 255};
constexpr Color kBlue{30, 60, 200, 255};
constexpr Color kGroupInk{10, 10, 10, 255};

size_t count(const scene::Scene& s, scene::OpKind kind) {
  return static_cast<size_t>(std::count_if(s.Ops.begin(), s.Ops.end(),
                                           [&](const scene::Op& op) { return op.Kind == kind; }));
}

const scene::Op* imageOp(const scene::Scene& s) {
  for (const scene::Op& op : s.Ops)
    if (op.Kind == scene::OpKind::kImage) return &op;
  return nullptr;
}

// A button-like card: a rounded background with a label over it.
node* card(layoutHarness& h, float alpha) {
  node* b = h.box()->Width(80)->Height(30)->Background(kBlue)->Radius({6})->Padding({8});
  b->Opacity(alpha);
  h.children(b, [&] { h.text("Save")->TextColor(kGroupWhite); });
  return b;
}

TEST(OpacityGroup, OneTextRunStaysFlat) {
  layoutHarness h;
  node* g = nullptr;
  h.drawFrame(200, 100, 1, [&] {
    g = h.box()->Opacity(0.5f);
    h.children(g, [&] { h.text("Hello")->TextColor(kGroupInk); });
  });
  EXPECT_EQ(count(h.rt.scene, scene::OpKind::kGlyphs), 1u);
  EXPECT_EQ(imageOp(h.rt.scene), nullptr);
  EXPECT_FALSE(g->st->grouped);
}

TEST(OpacityGroup, OverlappingButtonGoesThroughALayerInTheSameFrame) {
  layoutHarness h;
  node* b = nullptr;
  h.drawFrame(200, 100, 1, [&] { b = card(h, 0.5f); });
  const scene::Scene& s = h.rt.scene;
  // The flat background and label are gone; one layer op shows them.
  EXPECT_EQ(count(s, scene::OpKind::kFill), 0u);
  EXPECT_EQ(count(s, scene::OpKind::kGlyphs), 0u);
  ASSERT_EQ(count(s, scene::OpKind::kImage), 1u);
  const scene::Op* op = imageOp(s);
  EXPECT_FLOAT_EQ(op->Opacity, 0.5f);
  ASSERT_NE(op->Image->Scene, nullptr);
  EXPECT_EQ(count(*op->Image->Scene, scene::OpKind::kFill), 1u);
  EXPECT_EQ(count(*op->Image->Scene, scene::OpKind::kGlyphs), 1u);
  ASSERT_EQ(s.Canvases.size(), 1u);
  EXPECT_EQ(s.Canvases[0], op->Image);
  EXPECT_TRUE(b->st->grouped);
}

// Each case: a faded parent whose children are built by `build`, and
// whether it must be painted through a layer.
struct groupCase {
  const char* name;
  std::function<void(layoutHarness&)> build;
  bool layered;
};

TEST(OpacityGroup, WhichGroupsNeedALayer) {
  auto fill = [](layoutHarness& h, float w, float ht) {
    return h.box()->Width(w)->Height(ht)->Background(kBlue);
  };
  std::vector<groupCase> cases = {
      {"touching boxes",
       [&](layoutHarness& h) {
         fill(h, 50, 20);
         fill(h, 50, 20);
       },
       false},
      {"overlapping boxes",
       [&](layoutHarness& h) {
         fill(h, 50, 20);
         fill(h, 50, 20)->Absolute()->Left(10);
       },
       true},
      {"overlap clipped away",
       [&](layoutHarness& h) {
         fill(h, 50, 20);
         node* clip = h.box()->Width(50)->Height(20)->Clip();
         h.children(clip, [&] { fill(h, 50, 20)->Absolute()->Left(-50); });
       },
       false},
      {"overlap not clipped",
       [&](layoutHarness& h) {
         fill(h, 50, 20);
         node* open = h.box()->Width(50)->Height(20);
         h.children(open, [&] { fill(h, 50, 20)->Absolute()->Left(-50); });
       },
       true},
      {"a hole keeps it flat",
       [&](layoutHarness& h) {
         fill(h, 50, 20)->Draw([](Painter& p, Rect r) { p.Hole(r, {}); });
         fill(h, 50, 20)->Absolute()->Left(10);
       },
       false},
      {"33 disjoint boxes",
       [&](layoutHarness& h) {
         for (int i = 0; i < 33; i++) fill(h, 4, 4)->Absolute()->Left(i * 5.f);
       },
       true},
      {"32 disjoint boxes",
       [&](layoutHarness& h) {
         for (int i = 0; i < 32; i++) fill(h, 4, 4)->Absolute()->Left(i * 5.f);
       },
       false},
  };
  for (const groupCase& c : cases) {
    layoutHarness h;
    node* g = nullptr;
    h.drawFrame(300, 100, 1, [&] {
      g = h.box()->Row()->Width(200)->Height(20)->Opacity(0.5f);
      h.children(g, [&] { c.build(h); });
    });
    EXPECT_EQ(imageOp(h.rt.scene) != nullptr, c.layered) << c.name;
    EXPECT_EQ(g->st->grouped, c.layered) << c.name;
  }
}

TEST(OpacityGroup, PoseFadeIsTheAlphaOfAnElementWithoutOpacity) {
  layoutHarness h;
  h.drawFrame(200, 100, 1, [&] {
    node* b = card(h, 1);
    b->opacitySet = false;
    b->more().poseFade = 0.25f;
  });
  const scene::Op* op = imageOp(h.rt.scene);
  ASSERT_NE(op, nullptr);
  EXPECT_FLOAT_EQ(op->Opacity, 0.75f);
}

TEST(OpacityGroup, LaterFramesGoStraightToTheLayerAndBackToFlat) {
  layoutHarness h;
  node* b = nullptr;
  h.drawFrame(200, 100, 1, [&] { b = card(h, 0.5f); });
  ASSERT_TRUE(b->st->grouped);
  ASSERT_NE(b->st->effectLayer, nullptr);
  h.drawFrame(200, 100, 1, [&] { b = card(h, 0.5f); });
  EXPECT_EQ(count(h.rt.scene, scene::OpKind::kImage), 1u);
  EXPECT_EQ(count(h.rt.scene, scene::OpKind::kFill), 0u);
  // Without its label the card no longer overlaps: flat again, layer gone.
  h.drawFrame(200, 100, 1, [&] {
    b = h.box()->Width(80)->Height(30)->Background(kBlue)->Opacity(0.5f);
    h.children(b, [&] { h.box()->Width(10)->Height(10); });
  });
  EXPECT_EQ(imageOp(h.rt.scene), nullptr);
  EXPECT_EQ(count(h.rt.scene, scene::OpKind::kFill), 1u);
  EXPECT_FALSE(b->st->grouped);
  EXPECT_EQ(b->st->effectLayer, nullptr);
}

// An op's opacity of 0 reads as fully opaque, so a group faded to nothing
// after a layered frame must not composite its layer at all.
TEST(OpacityGroup, FadedToNothingAfterALayeredFrameAppendsNoOp) {
  layoutHarness h;
  node* b = nullptr;
  h.drawFrame(200, 100, 1, [&] { b = card(h, 0.5f); });
  ASSERT_TRUE(b->st->grouped);
  for (float alpha : {0.f, 0.0005f}) {
    h.drawFrame(200, 100, 1, [&] { b = card(h, alpha); });
    EXPECT_TRUE(h.rt.scene.Ops.empty()) << alpha;
    EXPECT_TRUE(h.rt.scene.Canvases.empty()) << alpha;
  }
  // Given a mark, the flat painting since it is taken back as well.
  Painter p(&h.rt, h.rt.scene, 1);
  p.clip = {0, 0, 200, 100};
  groupMark mark;
  mark.ops = h.rt.scene.Ops.size();
  p.Fill({0, 0, 10, 10}, kBlue, 0);
  EXPECT_TRUE(groupLayer(p, *b, &mark));
  EXPECT_EQ(h.rt.scene.Ops.size(), mark.ops);
}

TEST(OpacityGroup, GlyphBoundsAndClipsOfTheOverlapScan) {
  scene::Scene s;
  s.Glyphs.resize(2);
  s.Glyphs[0] = {.X = 0, .Y = 0, .W = 4, .H = 4};
  s.Glyphs[1] = {.X = 6, .Y = 0, .W = 2, .H = 2, .UW = 4, .VH = 6};
  scene::Op run;
  run.Kind = scene::OpKind::kGlyphs;
  run.Start = 0;
  run.End = 2;
  EXPECT_EQ(glyphBounds(s, run), (scene::Rect{0, 0, 10, 6}));
  run.End = 3;
  EXPECT_EQ(glyphBounds(s, run), (scene::Rect{}));

  scene::Op a;
  a.Rect = {0, 0, 10, 10};
  scene::Op b = a;
  b.Rect = {5, 5, 10, 10};
  scene::Op push;
  push.Kind = scene::OpKind::kPushClip;
  push.Rect = {20, 20, 5, 5};
  scene::Op pop;
  pop.Kind = scene::OpKind::kPopClip;
  std::vector<scene::Op> ops{a, b};
  EXPECT_EQ(overlapping(s, ops, {0, 0, 100, 100}), std::make_pair(true, false));
  // Clipped by the given clip: the boxes meet outside it only.
  EXPECT_EQ(overlapping(s, ops, {0, 0, 5, 100}), std::make_pair(false, false));
  ops = {a, push, b, pop};
  EXPECT_EQ(overlapping(s, ops, {0, 0, 100, 100}), std::make_pair(false, false));
  // A pop without its push does not underflow the clip stack.
  ops = {pop, pop, a, b};
  EXPECT_EQ(overlapping(s, ops, {0, 0, 100, 100}), std::make_pair(true, false));
}

// --- Pixels through the software renderer ---

// B, G, R, A of a pixel.
std::array<int, 4> at(raster::Image& img, int x, int y) {
  uint8_t* p = img.At(x, y);
  return {p[0], p[1], p[2], p[3]};
}

TEST(OpacityGroupPixels, FadedCardEqualsTheOpaqueCardInALayerDrawnAtThatOpacity) {
  constexpr float kAlpha = 0.6f;
  constexpr Color kGround{240, 200, 120, 255};
  layoutHarness faded;
  raster::Image got = faded.drawFrame(120, 60, 1, [&] {
    faded.c.root->Background(kGround);
    card(faded, kAlpha);
  });
  // The reference: the card opaque on a transparent window, then blended
  // over the ground by hand.
  layoutHarness opaque;
  raster::Image layer = opaque.drawFrame(120, 60, 1, [&] { card(opaque, 1); });
  const int ground[4] = {kGround.B, kGround.G, kGround.R, 255};
  int worst = 0;
  for (int y = 0; y < 60; y++) {
    for (int x = 0; x < 120; x++) {
      std::array<int, 4> src = at(layer, x, y), dst = at(got, x, y);
      float a = kAlpha * static_cast<float>(src[3]) / 255;
      for (int i = 0; i < 4; i++) {
        float want = kAlpha * static_cast<float>(src[i]) + static_cast<float>(ground[i]) * (1 - a);
        worst = std::max(worst, static_cast<int>(std::abs(std::lround(want) - dst[i])));
      }
    }
  }
  EXPECT_LE(worst, 1);
}

TEST(OpacityGroupPixels, FadedRowOfSeparateItemsStaysFlat) {
  layoutHarness h;
  raster::Image img = h.drawFrame(120, 40, 1, [&] {
    h.c.root->Background(kGroupWhite);
    node* row = h.box()->Row()->Gap(4)->Opacity(0.5f);
    h.children(row, [&] {
      for (int i = 0; i < 4; i++) h.box()->Width(20)->Height(20)->Background(kBlue);
    });
  });
  EXPECT_EQ(imageOp(h.rt.scene), nullptr);
  // Half of the blue over white, in each item; the gaps stay white.
  std::array<int, 4> item = at(img, 10, 10);
  EXPECT_NEAR(item[0], (200 + 255) / 2, 1);
  EXPECT_NEAR(item[2], (30 + 255) / 2, 1);
  EXPECT_EQ(at(img, 22, 10), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST(OpacityGroupPixels, CardAtAlphaZeroAfterALayeredFrameDrawsNothing) {
  layoutHarness h;
  auto view = [&](float alpha) {
    return [&h, alpha] {
      h.c.root->Background(kGroupWhite);
      card(h, alpha);
    };
  };
  raster::Image first = h.drawFrame(120, 60, 1, view(0.5f));
  ASSERT_NE(at(first, 10, 10), (std::array<int, 4>{255, 255, 255, 255}));
  raster::Image gone = h.drawFrame(120, 60, 1, view(0));
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 120; x++)
      ASSERT_EQ(at(gone, x, y), (std::array<int, 4>{255, 255, 255, 255})) << x << "," << y;
}

}  // namespace
}  // namespace orvo::ui
