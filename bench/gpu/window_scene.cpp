/*
 * Builds one fixed chat window as a flat list of drawing ops and hands the same read-only scene to
 * each caller. The ops are appended back to front: background, sidebar, header, messages,
 * composer. Both scrolling lists sit between a pushed and a popped clip and run far beyond it, so
 * a renderer also meets ops it can skip. Nothing is random, which keeps runs comparable.
 */
#include "bench/gpu/window_scene.h"

#include <string>

#include "orvo/internal/raster/test_support.h"

namespace orvo::gpu::benchdata {
namespace {

using raster::testing::AddFill;
using raster::testing::AddText;
using scene::Op;
using scene::OpKind;

constexpr int kRows = 400;
constexpr int kBubbles = 200;

// Gives 3 to 6 words, the same for the same i. For i = 1 the indices are 7, 10, 1 and 4: "build
// meet task plan".
std::string words(int i) {
  static const char* const kWords[] = {"open", "task",  "review", "notes", "plan", "draft",
                                       "team", "build", "ship",   "fix",   "meet", "later"};
  std::string out;
  for (int k = 0; k < 3 + i % 4; k++) {
    if (k > 0) out += ' ';
    out += kWords[(i * 7 + k * 3) % 12];
  }
  return out;
}

Op& pushClip(scene::Scene& s, scene::Rect r, float radius) {
  Op& op = s.Ops.emplace_back();
  op.Kind = OpKind::kPushClip;
  op.Rect = r;
  op.Radii = {radius, radius, radius, radius};
  return op;
}

void popClip(scene::Scene& s) { s.Ops.emplace_back().Kind = OpKind::kPopClip; }

}  // namespace

const scene::Scene& WindowScene() {
  // Must come before the scene, whose initializer draws its text with these atlases; being older,
  // it is also destroyed later.
  static const raster::testing::GlyphAtlases atlases = raster::testing::NewGlyphAtlases();
  static const scene::Scene s = [] {
    scene::Scene s = raster::testing::NewScene(kW, kH, {246, 244, 239, 255});
    AddFill(s, {0, 0, kW, kH}, {246, 244, 239, 255});
    // Sidebar: a scroll clip of rows, each a hover fill, a dot and a title.
    Op& side = AddFill(s, {0, 0, 560, kH}, {236, 234, 228, 255});
    side.Border = {0, 2, 0, 0};
    side.BorderColor = {210, 206, 198, 255};
    pushClip(s, {0, 80, 560, kH - 80}, 0);
    for (int i = 0; i < kRows; i++) {
      // Scrolled by 4800, or 200 rows of 24: row 199 ends at 78, above the clip's top of 80, and
      // row 200 starts right on it.
      float y = 80 + static_cast<float>(i) * 24 - 4800;
      Op& row =
          AddFill(s, {16, y, 528, 22}, {i % 9 == 0 ? uint8_t{40} : uint8_t{228}, 226, 220, 255});
      row.Radii = {8, 8, 8, 8};
      row.Continuous = true;
      AddFill(s, {36, y + 7, 8, 8}, {40, 170, 90, 255}).Radii = {4, 4, 4, 4};
      AddText(s, atlases, 56, y + 5, words(i), {28, 30, 38, 255});
    }
    popClip(s);
    // Header.
    AddFill(s, {560, 0, kW - 560, 72}, {250, 249, 246, 255});
    AddText(s, atlases, 600, 30, "conversation", {28, 30, 38, 255});
    // Messages in a rounded clip, each a shadow, a bubble and two lines.
    pushClip(s, {580, 90, kW - 600, kH - 300}, 16).Continuous = true;
    for (int i = 0; i < kBubbles; i++) {
      // Bubble 82 ends at 72, above the clip's top of 90; bubble 83, from 80 to 132, is the first
      // to cross it.
      float y = 100 + static_cast<float>(i) * 60 - 5000;
      float x = i % 2 == 0 ? 620.0f : 1500.0f;
      Op& shadow = s.Ops.emplace_back();
      shadow.Kind = OpKind::kShadow;
      shadow.Rect = {x, y + 2, 800, 52};
      shadow.Cast = {x, y, 800, 52};
      shadow.Radii = shadow.CastRadii = {14, 14, 14, 14};
      shadow.Blur = 8;
      shadow.Color = {0, 0, 0, 40};
      Op& bubble = AddFill(s, {x, y, 800, 52}, {255, 255, 255, 255});
      bubble.Radii = {14, 14, 14, 14};
      bubble.Continuous = true;
      AddText(s, atlases, x + 20, y + 10, words(i), {28, 30, 38, 255});
      AddText(s, atlases, x + 20, y + 28, words(i + 5), {90, 92, 100, 255});
    }
    popClip(s);
    // Composer.
    Op& composer = AddFill(s, {580, kH - 190, kW - 600, 170}, {255, 255, 255, 255});
    composer.Radii = {16, 16, 16, 16};
    composer.Border = {2, 2, 2, 2};
    composer.BorderColor = {210, 206, 198, 255};
    AddText(s, atlases, 610, kH - 160, "write a message", {150, 150, 150, 255});
    return s;
  }();
  return s;
}

}  // namespace orvo::gpu::benchdata
