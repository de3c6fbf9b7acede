#pragma once

// The optional stages of the paint pass: slots that the parts of the toolkit
// owning a feature fill (text outlines and shadows, opacity groups, effect
// layers, z-order, rich text, selection, wavy underlines). The paint pass
// calls a slot only when it is filled, so a window that never uses a
// feature never pays for it.
//
// Thread contract: the slots are process-wide; they are filled on the UI
// thread and read by paint passes.

#include <cstddef>
#include <functional>

#include "orvo/internal/scene/geometry.h"
#include "orvo/ui/style/color.h"

namespace orvo::text {
struct Layout;
}

namespace orvo::ui {

class Painter;
class engine;
struct node;
struct spanPaint;
struct textStyle;
using Rect = scene::Rect;

// Where an opacity group began: the lengths of the scene's lists (and of
// the window scene's canvases and the recorded paint parts), so that its
// flat painting can be taken back when it is drawn through a layer instead.
struct groupMark {
  size_t ops = 0, glyphs = 0, stops = 0, effects = 0, words = 0, wide = 0;
  size_t canvases = 0, parts = 0;
};
// A text stage painting under the glyph fill.
using textStage = void (*)(Painter& p, const text::Layout& l, const spanPaint* spans, float x,
                           float y, Color colour, const textStyle& style);
// A slot is empty until the feature is first used (the setter that uses it
// fills it) or until the part of the toolkit that owns it is built; an empty
// slot means the stage is skipped. Slots only ever change from empty to
// filled.
struct paintStages {
  // Text shadows and outlines, filled by TextShadow and TextStroke.
  textStage textShadows = nullptr;
  textStage textStrokes = nullptr;
  // The inline objects of rich text, filled by DrawObjects.
  void (*textObjects)(Painter& p, const text::Layout& l,
                      const std::function<void(Painter&, int, Rect)>& fn, float x,
                      float y) = nullptr;
  // Strokes a wavy underline: pixel span x0..x1 about centre with
  // thickness d. Filled by path painting, which owns path stroking.
  std::function<void(Painter& p, float x0, float x1, float centre, float d, Color c)> wave;
  // Opacity groups: begin returns whether the subtree is to be painted
  // (false: the group was drawn from its cached layer) and the scene's list
  // lengths that end takes back. Filled by the opacity-group setters.
  std::function<bool(Painter& p, node& e, groupMark& mark)> groupBegin;
  std::function<void(Painter& p, node& e, const groupMark& mark)> groupEnd;
  // Paints e through its offscreen effect layer; true when it did (the
  // element is then done). Filled by effect layers.
  std::function<bool(Painter& p, node& e)> paintEffect;
  // Paints the children of an element whose children set a z-index, and
  // commits them so that their hit regions follow the paint order. Filled
  // by ZIndex.
  std::function<void(Painter& p, node& e)> paintByZ;
  void (*commitByZ)(engine& rt, node& e, bool invisible, Rect clip) = nullptr;
  // Pushes an element's mask-layer clip for its self clip r and radius.
  // Filled by the first Masks that makes a stack of layers.
  void (*maskLayers)(Painter& p, node& e, const Rect& r, float radius) = nullptr;
  // The span paint of a rich-text element (false: it is painted in its own
  // style), and the per-run backgrounds and decorations of one line of it.
  // Filled by rich text.
  std::function<bool(const node& e, spanPaint& out)> paintSpans;
  std::function<void(Painter& p, const spanPaint& spans, const text::Layout& l, int line, float x,
                     float y)>
      spanBackgrounds;
  std::function<void(Painter& p, const spanPaint& spans, const text::Layout& l, int line, float x,
                     float y, Color colour, const textStyle& style)>
      spanLines;
  // Colour and shadow fades of an element registered for layout
  // transitions, before it draws anything. Filled by the first Transition.
  void (*transitionLooks)(Painter& p, node& e) = nullptr;
  // Content transitions of text, image and icon elements that set one;
  // true when they painted the content. Filled by the first
  // ContentTransition.
  bool (*contentText)(Painter& p, const node& e, const spanPaint* spans, float x, float y,
                      const textStyle& style) = nullptr;
  bool (*contentImage)(Painter& p, const node& e) = nullptr;
  bool (*contentIcon)(Painter& p, const node& e, float x, float y, float w, float h,
                      Color c) = nullptr;
  // The selection highlight of the selectable text being painted (the
  // painter's inline element), under its glyphs. Filled by text editing.
  std::function<void(Painter& p, const text::Layout& l, float x, float y, const textStyle& style)>
      selection;
  // The text of an element of the input kind (placeholder, selection, text,
  // composition, caret). Filled by the first text field.
  void (*paintInput)(Painter& p, node& e) = nullptr;
};
// Inline, as painting asks for it several times for every element it draws.
inline paintStages& stages() {
  static paintStages slots;
  return slots;
}
// Fill the text stages; called by the setters that first use them.
void installTextShadows();
void installTextStrokes();
void installTextObjects();

}  // namespace orvo::ui
