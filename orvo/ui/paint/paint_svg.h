#pragma once

// The full-colour side of SVG drawing: a document shown as a picture is drawn
// in colour into an RGBA image at exactly the pixel size it is shown at, and
// the engine keeps that image per document, size, current colour and
// stretching, so an unchanged picture is drawn once. A picture not shown for
// more than 30 frames is dropped at the end of a frame; a picture whose
// colour changes takes over the old colour's pixels when the old one was not
// drawn in the same frame.
//
// Thread contract: UI thread only; the cache belongs to the window's engine.

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/scene/image.h"

namespace orvo::ui {

class engine;
class SVG;

// How a picture fits its box: contain, cover, fill (stretched), scale down;
// any other value draws it at its natural size.
inline constexpr uint8_t kFitContain = 0;
inline constexpr uint8_t kFitCover = 1;
inline constexpr uint8_t kFitFill = 2;
inline constexpr uint8_t kFitScaleDown = 3;

// Pictures unused for more frames than this are dropped.
inline constexpr uint64_t kPictureFrames = 30;

struct pictureKey {
  uint64_t svg = 0;  // the document's id
  int w = 0;
  int h = 0;
  // 8-bit RGBA of the current colour; all zero when the document does not
  // use it, so that one picture serves every colour.
  uint32_t color = 0;
  bool stretch = false;
  bool operator==(const pictureKey&) const = default;
};

struct pictureKeyHash {
  size_t operator()(const pictureKey& k) const;
};

struct picture {
  std::shared_ptr<scene::Image> img;
  uint64_t used = 0;  // engine frame of the last use
};

using pictureCache = std::unordered_map<pictureKey, picture, pictureKeyHash>;

// Where a w x h document lands in the box (points) under fit; objX and objY
// are the stored position, the public fractions minus 0.5.
scene::Rect fittedRect(const scene::Rect& box, float w, float h, uint8_t fit, float objX,
                       float objY);

// The picture of key: from the cache, or drawn now (reusing another colour's
// pixels when that colour was not drawn in this frame).
std::shared_ptr<scene::Image> picture(engine& rt, const SVG& svg, const pictureKey& key);

// Drops the pictures not used for more than kPictureFrames frames.
void prunePictures(engine& rt);

}  // namespace orvo::ui
