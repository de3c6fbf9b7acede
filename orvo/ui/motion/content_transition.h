#pragma once

// Content transitions: a text, image or icon element that asks for one
// animates a change of its content instead of showing it at once. A text
// cross-fades (a single-line numeric text rolls only the characters that
// changed), an image cross-fades, an icon cross-fades while the old one
// shrinks and the new one grows.
//
//   Element::of(counter).ContentTransition({.Numeric = true});
//
// The change is noticed while the element is painted: the element's state
// keeps a contentRec with the content of the previous paint. An element
// that missed a paint starts afresh, so nothing animates on a first paint.
//
// Thread contract: main (UI) thread only, during painting.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "orvo/ui/motion/motion.h"
#include "orvo/ui/pictures/bitmap.h"
#include "orvo/ui/pictures/svg_image.h"
#include "orvo/ui/style/color.h"

namespace orvo::text {
struct Layout;
}

namespace orvo::ui {

class Painter;
struct node;
struct spanPaint;
struct textStyle;

struct ContentTransition {
  bool Numeric = false;  // a single-line text rolls its changed characters
  bool Down = false;     // the roll runs downwards
  bool Morph = false;    // text changes move glyph by glyph
  // None: a spring of 350 ms without bounce.
  std::optional<ui::Animation> Animation;

  bool operator==(const ContentTransition&) const = default;
};

struct morphPairs;

// The content of an element at its last paint and, while a change runs,
// the content before it.
struct contentRec {
  uint64_t frame = 0;  // the paint in which it was last stepped
  std::string text, oldText;
  std::shared_ptr<const text::Layout> tl, oldTL;
  SVG svg, oldSVG;
  Bitmap image, oldImg;
  float oldX = 0, oldY = 0;  // where the old content is drawn
  Color oldColor;
  channel k;           // progress of the running change
  bool still = false;  // reduce motion at the change: cross-fade only
  std::shared_ptr<morphPairs> morph;
};

// The animation of content changes when the element names none.
ui::Animation contentAnimation(const ContentTransition& ct);

// Steps n's record for this paint: (record, active, progress). x, y is the
// content origin and c the content colour of this paint.
struct contentStepped {
  contentRec* rec = nullptr;
  bool active = false;
  float k = 1;
};
contentStepped contentStep(Painter& p, const node& n, float x, float y, Color c);

// The element painters; true when they painted the content.
bool contentText(Painter& p, const node& n, const spanPaint* spans, float x, float y,
                 const textStyle& style);
bool contentImage(Painter& p, const node& n);
bool contentIcon(Painter& p, const node& n, float X, float Y, float W, float H, Color c);

// Fills the paint stages for content transitions (once per process).
void installContentTransitions();

// The text morph: paints n's text at (x, y) glyph by glyph at progress t
// and returns true, or returns false when the caller is to paint the text
// itself. Null until text morphing is installed.
using contentMorph = bool (*)(Painter& p, const node& n, contentRec& c, const spanPaint* spans,
                              bool animating, float x, float y, float t, const textStyle& style);
contentMorph contentMorphing();
// Installs text morphing for the process; called by the first
// ContentTransition asking for Morph.
void installTextMorph();

}  // namespace orvo::ui
