/*
 * Checks that the retained renderer's shortcuts leave no trace in the output. One test renders a
 * window scene, changes it and compares the partial redraw with a fresh full drawing; the other
 * compares renderers with different worker counts. Both compare whole images byte for byte, so
 * even a rounding difference fails.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "orvo/internal/raster/renderer.h"
#include "orvo/internal/raster/test_support.h"

namespace orvo::raster {
namespace {

using testing::GlyphAtlases;
using testing::SameBytes;
using testing::WindowRowText;
using testing::WindowScene;

// A change to the window, small enough to be drawn as damage.
struct mutation {
  const char* name;
  void (*apply)(scene::Scene& s);
};

const mutation kMutations[] = {
    {"row text colour",
     [](scene::Scene& s) {
       const scene::Op& run = s.Ops[WindowRowText(s, 7)];
       // Only the run's first glyph changes; the op itself stays as it was, so the difference has
       // to be found in the glyph data.
       s.Glyphs[static_cast<size_t>(run.Start)].Color = {220, 60, 50, 255};
     }},
    {"bubble moved",
     [](scene::Scene& s) {
       for (scene::Op& op : s.Ops) {
         if (op.Kind == scene::OpKind::kFill && op.Continuous && op.Rect.W > 200 &&
             op.Rect.X > 300) {
           // The half-pixel part of the shift changes edge coverage as well as position.
           op.Rect.X += 3.5f;
           return;
         }
       }
     }},
    {"op added",
     [](scene::Scene& s) {
       scene::Op& op = s.Ops.emplace_back();
       op.Kind = scene::OpKind::kFill;
       op.Rect = {400.5f, 300.25f, 40, 20};
       op.Radii = {6, 6, 6, 6};
       op.Color = {0, 0, 0, 120};
     }},
    {"op removed", [](scene::Scene& s) { s.Ops.erase(s.Ops.begin() + 12); }},
};

TEST(Frame, DamageRedrawEqualsFullRedraw) {
  GlyphAtlases atlases = testing::NewGlyphAtlases();
  for (const mutation& m : kMutations) {
    scene::Scene before = WindowScene(720, 480, 1, atlases);
    scene::Scene after = before;
    m.apply(after);
    // Each mutation gets its own renderer, so the second Render has only this change to find.
    Renderer r;
    r.Render(before);
    std::span<const scene::IRect> damage = r.Render(after);
    ASSERT_FALSE(damage.empty()) << m.name;
    int64_t area = 0;
    for (const scene::IRect& d : damage) area += d.Area();
    // Damage must stay under half the window, 172800 of 345600 pixels; otherwise a full redraw
    // would pass the byte comparison without testing anything.
    EXPECT_LT(2 * area, 720 * 480) << m.name << ": drawn whole";
    Image whole = testing::Draw(after);
    EXPECT_TRUE(SameBytes(r.Image(), whole)) << m.name;
  }
}

TEST(Frame, WorkerCountDoesNotChangeBytes) {
  GlyphAtlases atlases = testing::NewGlyphAtlases();
  scene::Scene s = WindowScene(1024, 640, 2, atlases);
  Renderer one;
  one.SetWorkers(1);
  one.Render(s);
  Renderer seven;
  seven.SetWorkers(7);
  seven.Render(s);
  Renderer automatic;
  automatic.Render(s);
  EXPECT_TRUE(SameBytes(one.Image(), seven.Image()));
  EXPECT_TRUE(SameBytes(one.Image(), automatic.Image()));
}

}  // namespace
}  // namespace orvo::raster
