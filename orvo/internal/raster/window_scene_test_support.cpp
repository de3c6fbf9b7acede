// A window-like scene for frame tests and the benchmark.

#include <string>

#include "orvo/internal/raster/test_support.h"

namespace orvo::raster::testing {
namespace {

// The lengths below are in points; WindowScene multiplies them by the scale.
constexpr int kRows = 40;
constexpr int kBubbles = 20;
constexpr float kSidebar = 260;
constexpr float kRowHeight = 18;
constexpr float kBubbleStep = 38;

const char* kWords[] = {"agent", "task",   "review", "plan", "build", "tests", "merge",
                        "fix",   "render", "queue",  "seat", "skill", "notes", "draft"};

// Builds the same text for the same seed, so scenes are repeatable: seed 0 with 3 words gives
// "agent plan merge". The modulus 14 must match the length of kWords. Steps of 3 share no factor
// with 14, so a word repeats only after 14 words.
std::string sentence(int seed, int words) {
  std::string s;
  for (int i = 0; i < words; i++) {
    if (i > 0) s += ' ';
    s += kWords[static_cast<size_t>((seed * 7 + i * 3) % 14)];
  }
  return s;
}

}  // namespace

// Lays the window out in points and appends ops from back to front. The order of the text runs
// matters too: WindowRowText expects the title first and the rows right after it.
scene::Scene WindowScene(int w, int h, float scale, const GlyphAtlases& atlases) {
  scene::Scene s = NewScene(w, h, {246, 244, 239, 255});
  s.Scale = scale;
  // The size in points: 1200 pixels at scale 2 are 600 points.
  float W = static_cast<float>(w) / scale;
  float H = static_cast<float>(h) / scale;
  auto px = [scale](float v) { return v * scale; };
  auto rect = [&](float x, float y, float rw, float rh) {
    return scene::Rect{px(x), px(y), px(rw), px(rh)};
  };
  auto radii = [&](float r) { return scene::Radii{px(r), px(r), px(r), px(r)}; };

  // Sidebar with its rows.
  scene::Op& side = AddFill(s, rect(0, 0, kSidebar, H), {236, 234, 228, 255});
  // The reference is used up before the next op is appended, because growing the list may move its
  // elements.
  side.Border = {0, 1, 0, 0};
  side.BorderColor = {210, 206, 198, 255};
  AddText(s, atlases, px(16), px(14), "tasks", {28, 30, 38, 255});
  for (int i = 0; i < kRows; i++) {
    float y = 40 + static_cast<float>(i) * kRowHeight;
    // Row 3 is the selected one: its highlight goes in before its dot and text, and its ink turns
    // white.
    if (i == 3) {
      scene::Op& sel =
          AddFill(s, rect(8, y, kSidebar - 16, kRowHeight - 2), {40, 110, 220, 255}, radii(6));
      sel.Continuous = true;
    }
    AddFill(s, rect(18, y + 5, 6, 6), {40, 170, 90, 255}, radii(3));
    scene::Color ink = i == 3 ? scene::Color{255, 255, 255, 255} : scene::Color{28, 30, 38, 255};
    AddText(s, atlases, px(32), px(y + 2), sentence(i, 3 + i % 3), ink);
  }

  // Header.
  AddFill(s, rect(kSidebar, 0, W - kSidebar, 36), {250, 249, 246, 255});
  // Dividing by the scale cancels the factor in rect, so the line is 1 pixel thick at any scale.
  AddFill(s, rect(kSidebar, 36, W - kSidebar, 1.0f / scale), {210, 206, 198, 255});
  AddText(s, atlases, px(kSidebar + 16), px(12), "conversation review plan", {28, 30, 38, 255});

  // Conversation, clipped to its pane.
  scene::Op& clip = s.Ops.emplace_back();
  clip.Kind = scene::OpKind::kPushClip;
  // The pane ends at H - 76, which leaves 12 points above the composer at H - 64.
  clip.Rect = rect(kSidebar + 8, 44, W - kSidebar - 16, H - 120);
  clip.Radii = radii(10);
  for (int i = 0; i < kBubbles; i++) {
    bool mine = i % 2 == 1;
    // Widths vary between 220 and 399 without randomness: bubble 1 is 273 wide, bubble 4 is 252.
    float bw = 220 + static_cast<float>((i * 53) % 180);
    // Odd bubbles sit against the right edge and even ones against the sidebar, both with a margin
    // of 24.
    float bx = mine ? W - 24 - bw : kSidebar + 24;
    float by = 52 + static_cast<float>(i) * kBubbleStep;
    // Appended before its bubble so that the bubble covers it.
    scene::Op& shadow = s.Ops.emplace_back();
    shadow.Kind = scene::OpKind::kShadow;
    shadow.Rect = rect(bx, by + 1, bw, 32);
    shadow.Radii = radii(12);
    shadow.Continuous = true;
    shadow.Blur = px(6);
    shadow.Color = {0, 0, 0, 40};
    scene::Color fill = mine ? scene::Color{40, 110, 220, 255} : scene::Color{255, 255, 255, 255};
    scene::Op& bubble = AddFill(s, rect(bx, by, bw, 32), fill, radii(12));
    bubble.Continuous = true;
    scene::Color ink = mine ? scene::Color{255, 255, 255, 255} : scene::Color{28, 30, 38, 255};
    AddText(s, atlases, px(bx + 12), px(by + 4), sentence(i + 3, 4 + i % 4), ink);
    AddText(s, atlases, px(bx + 12), px(by + 17), sentence(i + 5, 3 + i % 5), ink);
  }
  // Closes the conversation's clip; without it the composer below would be cut to that pane.
  s.Ops.emplace_back().Kind = scene::OpKind::kPopClip;

  // Composer.
  scene::Op& shadow = s.Ops.emplace_back();
  shadow.Kind = scene::OpKind::kShadow;
  shadow.Rect = rect(kSidebar + 16, H - 64, W - kSidebar - 32, 48);
  shadow.Radii = radii(14);
  shadow.Blur = px(10);
  shadow.Color = {0, 0, 0, 30};
  scene::Op& composer = AddFill(s, rect(kSidebar + 16, H - 64, W - kSidebar - 32, 48),
                                {255, 255, 255, 255}, radii(14));
  composer.Continuous = true;
  composer.Border = {1, 1, 1, 1};
  composer.BorderColor = {200, 196, 188, 255};
  AddText(s, atlases, px(kSidebar + 32), px(H - 48), "write to the agent", {140, 140, 150, 255});
  return s;
}

// Finds a row by counting glyph runs, so row must be 0 to 39: row 40 would land on the header's
// text.
size_t WindowRowText(const scene::Scene& s, int row) {
  // The sidebar's runs follow "tasks": one per row.
  int seen = -2;
  for (size_t i = 0; i < s.Ops.size(); i++) {
    if (s.Ops[i].Kind != scene::OpKind::kGlyphs) continue;
    // From -2, the "tasks" title brings the count to -1 and the first row's run to 0.
    if (++seen == row) return i;
  }
  // Reached when the count never meets row; 0 is also a valid op index, so callers cannot tell the
  // two apart.
  return 0;
}

}  // namespace orvo::raster::testing
