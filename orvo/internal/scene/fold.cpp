/*
 * Moves the translation of purely translated ops into their rects, glyphs and paint, so that the
 * returned scene draws them without a transform. One predicate decides op by op: Fold first uses
 * it to look for an op that makes a copy worthwhile, then asks it again about the input while
 * rewriting the copy. While the process-wide flag is off, or when no op folds, the input itself
 * comes back and nothing is copied.
 */
#include "orvo/internal/scene/fold.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "orvo/internal/scene/clip_shape.h"

namespace orvo::scene {
namespace {

constinit std::atomic<bool> folding{false};

// Infinity equals its own trunc, so finiteness needs a test of its own.
bool whole(float v) { return std::isfinite(v) && std::trunc(v) == v; }

bool plainGlyphRange(const Scene& scene, const Op& op) {
  // Checked before the iterators are formed, which a bad range would put outside the glyph list.
  if (!ValidRange(op.Start, op.End, scene.Glyphs.size())) return false;
  return std::none_of(scene.Glyphs.begin() + op.Start, scene.Glyphs.begin() + op.End,
                      [](const Glyph& g) { return g.Transform.Set; });
}

// The translation to fold into the op, or nullopt when it keeps its transform.
std::optional<Vec2> foldable(const Scene& scene, const Op& op) {
  std::optional<Vec2> t = op.Transform.Translation();
  if (!t) return std::nullopt;
  switch (op.Kind) {
    case OpKind::kFill:
    case OpKind::kShadow:
    case OpKind::kPushClip:
      return t;
    case OpKind::kImage:
      // Images are sampled at pixel centres: a fractional move would filter them.
      if (whole(t->X) && whole(t->Y)) return t;
      return std::nullopt;
    case OpKind::kGlyphs:
      if (whole(t->X) && whole(t->Y) && plainGlyphRange(scene, op)) return t;
      return std::nullopt;
    case OpKind::kPopClip:
    case OpKind::kEffect:
    case OpKind::kHole:
      return std::nullopt;
  }
  // Reached by a Kind that no case lists; such an op keeps its transform.
  return std::nullopt;
}

void copyScene(const Scene& in, Scene* out) {
  out->Width = in.Width;
  out->Height = in.Height;
  out->Scale = in.Scale;
  out->Zoom = in.Zoom;
  out->Clear = in.Clear;
  out->Background = in.Background;
  out->Ops = in.Ops;
  out->Glyphs = in.Glyphs;
  out->Stops = in.Stops;
  out->Effects = in.Effects;
  out->Words = in.Words;
  out->Wide = in.Wide;
  out->Text = in.Text;
  out->MaskAtlas = in.MaskAtlas;
  out->ColorAtlas = in.ColorAtlas;
  out->Canvases = in.Canvases;
  out->Drawn = in.Drawn;
}

}  // namespace

// The release store pairs with the acquire load below: a thread that sees true also sees what the
// caller wrote before switching.
void FoldTranslations() { folding.store(true, std::memory_order_release); }

bool FoldingTranslations() { return folding.load(std::memory_order_acquire); }

const Scene& TranslationFolder::Fold(const Scene& scene) {
  if (!FoldingTranslations()) return scene;
  size_t first = 0;
  while (first < scene.Ops.size() && !foldable(scene, scene.Ops[first])) first++;
  if (first == scene.Ops.size()) return scene;

  copyScene(scene, &folded_);
  for (size_t i = first; i < scene.Ops.size(); i++) {
    std::optional<Vec2> t = foldable(scene, scene.Ops[i]);
    if (!t) continue;
    Op& op = folded_.Ops[i];
    // Cleared because the move now lives in the geometry; left in place, it would be applied a
    // second time when drawing.
    op.Transform = {};
    op.Rect.X += t->X;
    op.Rect.Y += t->Y;
    switch (op.Kind) {
      case OpKind::kShadow:
        if (op.Cast.W > 0 && op.Cast.H > 0) {
          op.Cast.X += t->X;
          op.Cast.Y += t->Y;
        }
        break;
      case OpKind::kGlyphs:
        // Read from the input so that two ops naming one range cannot move it twice.
        for (int32_t k = op.Start; k < op.End; k++) {
          const Glyph& in = scene.Glyphs[static_cast<size_t>(k)];
          Glyph& g = folded_.Glyphs[static_cast<size_t>(k)];
          // The offset is whole here, so rounding the position first lands on a whole pixel: 1.4
          // moved by 3 gives 1 + 3 = 4.
          g.X = t->X + std::round(in.X);
          g.Y = t->Y + std::round(in.Y);
        }
        MovePaint(&op, t->X, t->Y);
        break;
      case OpKind::kFill:
      case OpKind::kPushClip:
        MovePaint(&op, t->X, t->Y);
        break;
      case OpKind::kImage:
      case OpKind::kPopClip:
      case OpKind::kEffect:
      case OpKind::kHole:
        break;
    }
  }
  return folded_;
}

}  // namespace orvo::scene
