#pragma once

// Translation folding rewrites ops whose transform is a pure translation into
// untransformed ops before a renderer builds its work, so that moved content
// keeps the fast paths of untransformed drawing. It is off until the toolkit
// first creates a translation (FoldTranslations), and then stays on for the
// whole process.
//
//   const scene::Scene& drawn = folder_.Fold(scene);  // draw `drawn`
//
// A TranslationFolder belongs to one renderer and is used on its thread;
// FoldTranslations is safe from any thread.

#include "orvo/internal/scene/scene.h"

namespace orvo::scene {

// Switches translation folding on for the process; idempotent.
void FoldTranslations();
// Whether FoldTranslations has been called.
bool FoldingTranslations();

class TranslationFolder {
 public:
  // The scene itself when folding is off or no op folds; otherwise the
  // folder's copy in which every foldable op has its translation moved into
  // its geometry. The copy stays valid until the next Fold on this folder; the
  // input is never modified. Fills, shadows and clips always fold; images and
  // glyph runs only for whole-pixel translations (glyph runs also only
  // without glyph transforms, and their glyphs snap to whole pixels).
  const Scene& Fold(const Scene& scene);

 private:
  Scene folded_;
};

}  // namespace orvo::scene
