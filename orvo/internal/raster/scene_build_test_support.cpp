// Scene building for the tests and benchmarks: plain fills, and a synthetic
// glyph atlas of letter-like coverage masks, one colour glyph and one
// subpixel glyph, with text runs over it.

#include <algorithm>
#include <cmath>

#include "orvo/internal/raster/test_support.h"

namespace orvo::raster::testing {
namespace {

// A letter-like 8 x 12 coverage mask: a few strokes picked by n, with
// anti-aliased (partial) texels at their ends.
void letter(int n, std::vector<uint8_t>* out) {
  // The caller reuses one vector for every letter, so the last letter's texels must be cleared.
  out->assign(GlyphAtlases::kGlyphW * GlyphAtlases::kGlyphH, 0);
  auto put = [&](int x, int y, uint8_t v) {
    if (x < 0 || y < 0 || x >= GlyphAtlases::kGlyphW || y >= GlyphAtlases::kGlyphH) return;
    uint8_t& t = (*out)[static_cast<size_t>(y * GlyphAtlases::kGlyphW + x)];
    // The higher coverage wins, so strokes may cross in any order.
    t = std::max(t, v);
  };
  // The remainders of n choose the strokes: n = 0 gets a tall stem, a right stem and both bars,
  // while n = 17 gets only the short left stem and the partial texels below.
  int top = (n % 3 == 0) ? 1 : 4;  // ascenders on every third letter
  for (int y = top; y < 11; y++) put(1, y, 255);
  if (n % 2 == 0) {
    for (int y = 5; y < 11; y++) put(6, y, 255);
  }
  if (n % 4 != 1) {
    for (int x = 2; x < 6; x++) put(x, 4, 220);
  }
  if (n % 5 != 2) {
    for (int x = 2; x < 6; x++) put(x, 10, 255);
  }
  put(6, 4, 128);
  // top is at least 1, so this texel above the stem stays inside the mask.
  put(1, top - 1, 90);
  put(7, 10, 40);
}

}  // namespace

scene::Scene NewScene(int w, int h, scene::Color clear) {
  scene::Scene s;
  s.Reset(w, h, clear);
  return s;
}

// The reference points into s.Ops, so set further fields before adding another op, which may move
// the elements.
scene::Op& AddFill(scene::Scene& s, scene::Rect r, scene::Color c, scene::Radii radii) {
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kFill;
  op.Rect = r;
  op.Color = c;
  op.Radii = radii;
  return op;
}

GlyphAtlases NewGlyphAtlases() {
  GlyphAtlases a;
  a.mask = scene::NewAtlas(1, 256);
  a.color = scene::NewAtlas(4, 64);
  std::vector<uint8_t> texels;
  for (int n = 0; n < 26; n++) {
    scene::Atlas::Slot slot = a.mask->Alloc(GlyphAtlases::kGlyphW, GlyphAtlases::kGlyphH);
    letter(n, &texels);
    a.mask->Put(slot.X, slot.Y, GlyphAtlases::kGlyphW, GlyphAtlases::kGlyphH, texels,
                GlyphAtlases::kGlyphW);
    // Pushed in letter order, because AddText indexes maskAt by ch - 'a'.
    a.maskAt.push_back({slot.X, slot.Y});
  }
  // A colour glyph: a round face with a gradient, premultiplied.
  std::vector<uint8_t> emoji(12 * 12 * 4, 0);
  for (int y = 0; y < 12; y++) {
    for (int x = 0; x < 12; x++) {
      float dx = static_cast<float>(x) + 0.5f - 6;
      float dy = static_cast<float>(y) + 0.5f - 6;
      // Full cover up to 4.5 texels from the centre, none from 5.5 on, and a linear ramp between:
      // a disc of radius 5 with a soft edge.
      float cover = std::clamp(5.5f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      uint8_t* p = &emoji[static_cast<size_t>((y * 12 + x) * 4)];
      p[0] = static_cast<uint8_t>(cover * 250);
      // Green runs from 120 in the top row to 230 in the bottom one, below the 255 used for alpha,
      // so no colour exceeds its alpha.
      p[1] = static_cast<uint8_t>(cover * (120 + 10 * y));
      p[2] = static_cast<uint8_t>(cover * 30);
      p[3] = static_cast<uint8_t>(cover * 255);
    }
  }
  scene::Atlas::Slot e = a.color->Alloc(12, 12);
  // The last argument is the row stride in bytes, 12 texels of 4.
  a.color->Put(e.X, e.Y, 12, 12, emoji, 48);
  a.emojiAt = {e.X, e.Y};
  // A subpixel glyph: a letter whose three channels are shifted by a third.
  letter(0, &texels);
  std::vector<uint8_t> sub(GlyphAtlases::kGlyphW * GlyphAtlases::kGlyphH * 4, 0);
  for (int y = 0; y < GlyphAtlases::kGlyphH; y++) {
    for (int x = 0; x < GlyphAtlases::kGlyphW; x++) {
      // Columns outside the glyph read as 0, so the shifts at either edge don't pick up texels of
      // the neighbouring row. The int result leaves room for sums up to 765.
      auto tex = [&](int tx) -> int {
        return tx < 0 || tx >= GlyphAtlases::kGlyphW
                   ? 0
                   : texels[static_cast<size_t>(y * GlyphAtlases::kGlyphW + tx)];
      };
      uint8_t* p = &sub[static_cast<size_t>((y * GlyphAtlases::kGlyphW + x) * 4)];
      // Beside the stem in column 1, where row 5 holds 0, 255, 0, the stem texel becomes 170, 255,
      // 170; column 0 gets a blue of 85 and column 2 a red of 85.
      p[0] = static_cast<uint8_t>((2 * tex(x) + tex(x - 1)) / 3);
      p[1] = static_cast<uint8_t>(tex(x));
      p[2] = static_cast<uint8_t>((2 * tex(x) + tex(x + 1)) / 3);
      p[3] = static_cast<uint8_t>(std::max({p[0], p[1], p[2]}));
    }
  }
  scene::Atlas::Slot sp = a.color->Alloc(GlyphAtlases::kGlyphW, GlyphAtlases::kGlyphH);
  a.color->Put(sp.X, sp.Y, GlyphAtlases::kGlyphW, GlyphAtlases::kGlyphH, sub,
               GlyphAtlases::kGlyphW * 4);
  a.subpixelAt = {sp.X, sp.Y};
  return a;
}

// The scene's atlases are replaced on each call, so all runs in one scene should share the same
// GlyphAtlases, or earlier glyphs would point at the wrong texels.
scene::Op& AddText(scene::Scene& s, const GlyphAtlases& a, float x, float y,
                   const std::string& text, scene::Color c) {
  s.MaskAtlas = a.mask;
  s.ColorAtlas = a.color;
  int32_t start = static_cast<int32_t>(s.Glyphs.size());
  float pen = x;
  for (char ch : text) {
    if (ch >= 'a' && ch <= 'z') {
      scene::Glyph& g = s.Glyphs.emplace_back();
      g.X = pen;
      g.Y = y;
      g.W = GlyphAtlases::kGlyphW;
      g.H = GlyphAtlases::kGlyphH;
      const scene::IPoint& at = a.maskAt[static_cast<size_t>(ch - 'a')];
      g.U = static_cast<uint16_t>(at.X);
      g.V = static_cast<uint16_t>(at.Y);
      g.UW = GlyphAtlases::kGlyphW;
      g.VH = GlyphAtlases::kGlyphH;
      g.Color = c;
    }
    // Characters other than a to z add no glyph but still advance: "a b" from x = 10 puts a at 10
    // and b at 24.
    pen += 7;
  }
  scene::Op& op = s.Ops.emplace_back();
  op.Kind = scene::OpKind::kGlyphs;
  op.Start = start;
  // End is one past the last glyph, so text without letters gives an empty range.
  op.End = static_cast<int32_t>(s.Glyphs.size());
  return op;
}

}  // namespace orvo::raster::testing
