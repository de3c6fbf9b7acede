// The painter's half of wide colour: every op and glyph keeps its 8-bit,
// gamut-mapped colours, and one that carries a colour outside sRGB also
// points into the scene's wide-colour records, which a wide-gamut renderer
// uses instead. Runs of ops in one wide colour share the record.

#include "orvo/internal/scene/scene.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

constexpr float kPaintWideUnit = 8192;

// The colour's extended components and alpha, or nothing for a plain or
// fully transparent colour.
bool wideOf(Color c, scene::Float4& out) {
  if (!c.hasWide() || c.A == 0) return false;
  out = {c.wide.R / kPaintWideUnit, c.wide.G / kPaintWideUnit, c.wide.B / kPaintWideUnit,
         static_cast<float>(c.A) / 255};
  return true;
}

}  // namespace

scene::WideColors wideSet(Color colour, Color colour2, Color border) {
  scene::WideColors w;
  if (wideOf(colour, w.Color)) w.Set |= scene::WideColors::kColor;
  if (wideOf(colour2, w.Color2)) w.Set |= scene::WideColors::kColor2;
  if (wideOf(border, w.Border)) w.Set |= scene::WideColors::kBorder;
  return w;
}

uint16_t Painter::wide(Color colour, Color colour2, Color border) {
  if (!colour.hasWide() && !colour2.hasWide() && !border.hasWide()) return 0;
  scene::WideColors w = wideSet(colour, colour2, border);
  if (w.Set == 0) return 0;
  return s->AddWide(w);
}

uint16_t Painter::glyphWide(Color colour) {
  if (!colour.hasWide() || colour.A == 0) return 0;
  return s->AddWide(wideSet(colour, Color{}, Color{}));
}

}  // namespace orvo::ui
