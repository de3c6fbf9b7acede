// SVG documents drawn as pictures: fitted into their box, drawn in colour at
// the exact pixel size shown and kept by the engine per size and colour.

#include "orvo/ui/paint/paint_svg.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "orvo/internal/svg/doc.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/paint/paint.h"
#include "orvo/ui/paint/paint_icon.h"
#include "orvo/ui/pictures/svg_image.h"

namespace orvo::ui {

namespace {

// Red goes in the lowest byte and alpha in the highest, so opaque red packs to 0xFF0000FF.
// unpackColor relies on this order.
uint32_t packColor(Color c) {
  return uint32_t{c.R} | uint32_t{c.G} << 8 | uint32_t{c.B} << 16 | uint32_t{c.A} << 24;
}

svg::Color unpackColor(uint32_t c) {
  return {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
          static_cast<uint8_t>(c >> 24)};
}

// Divides by w and h, so both must be above zero, which drawSVG checks first. A 100 x 50 document
// in a 50 x 50 box gets 0.5 for contain and 1 for cover. kFitFill never arrives here, as
// fittedRect returns before the call.
float fitScale(const scene::Rect& box, float w, float h, uint8_t fit) {
  float contain = std::min(box.W / w, box.H / h);
  switch (fit) {
    case kFitContain:
      return contain;
    case kFitCover:
      return std::max(box.W / w, box.H / h);
    case kFitScaleDown:
      return std::min(contain, 1.f);
    default:
      return 1;
  }
}

}  // namespace

size_t pictureKeyHash::operator()(const pictureKey& k) const {
  uint64_t v = mix(k.svg ^ kIdG);
  // Going through uint32_t keeps h in the low half; a negative int widened directly would spread
  // its sign bits over w.
  v = mix(v ^
          (static_cast<uint64_t>(static_cast<uint32_t>(k.w)) << 32 | static_cast<uint32_t>(k.h)));
  v = mix(v ^ (uint64_t{k.color} << 1 | (k.stretch ? 1u : 0u)));
  return static_cast<size_t>(v);
}

// The spare room is split by objX + 0.5. Under cover, 100 points of width in a 50 point box leave
// -50, so objX 0 gives -25 and objX -0.5 gives 0.
scene::Rect fittedRect(const scene::Rect& box, float w, float h, uint8_t fit, float objX,
                       float objY) {
  if (fit == kFitFill) return box;
  float s = fitScale(box, w, h, fit);
  float iw = w * s;
  float ih = h * s;
  return {box.X + (box.W - iw) * (objX + 0.5f), box.Y + (box.H - ih) * (objY + 0.5f), iw, ih};
}

std::shared_ptr<scene::Image> picture(engine& rt, const SVG& svg, const pictureKey& key) {
  auto hit = rt.pictures.find(key);
  if (hit != rt.pictures.end()) {
    hit->second.used = rt.frame;
    return hit->second.img;
  }
  std::shared_ptr<scene::Image> img;
  // A colour change takes over the old colour's pixels, unless both colours
  // are shown in this frame.
  for (auto it = rt.pictures.begin(); it != rt.pictures.end(); ++it) {
    // An image used in this frame may already sit in one of its ops, and drawing over it would
    // recolour that op too.
    const pictureKey& k = it->first;
    if (k.svg != key.svg || k.w != key.w || k.h != key.h || k.stretch != key.stretch ||
        it->second.used == rt.frame) {
      continue;
    }
    // The image is moved out before erase, which ends the life of both k and it; the break then
    // keeps the loop from stepping a dead iterator.
    img = std::move(it->second.img);
    rt.pictures.erase(it);
    std::fill(img->Pix.begin(), img->Pix.end(), 0);
    break;
  }
  if (img == nullptr) {
    img = scene::NewImageRGBA(key.w, key.h,
                              std::vector<uint8_t>(static_cast<size_t>(key.w) * key.h * 4, 0));
  }
  svg::Image view{img->Pix, int64_t{key.w} * 4, 0, 0, key.w, key.h};
  svg.doc().Draw(view, unpackColor(key.color),
                 key.stretch ? svg::Stretch::kYes : svg::Stretch::kNo);
  // A reused image keeps its address, so its version is what shows that the pixels are new.
  img->Changed();
  rt.pictures[key] = {img, rt.frame};
  return img;
}

void prunePictures(engine& rt) {
  // The sum stays on the left because rt.frame - kPictureFrames would wrap in the first 30 frames.
  std::erase_if(rt.pictures,
                [&](const auto& entry) { return entry.second.used + kPictureFrames < rt.frame; });
}

void Painter::drawSVG(const SVG& svg, uint8_t fit, bool gray, const Rect& box, float objX,
                      float objY, const scene::Radii& radii, Color colour) {
  if (!svg || rt == nullptr) return;
  auto [w, h] = svg.Size();
  // Written as !(w > 0) so that a NaN size is turned away as well.
  if (!(w > 0) || !(h > 0) || !visible(box, 0)) return;
  Rect px = snap(fittedRect(box, w, h, fit, objX, objY));
  if (px.W < 1 || px.H < 1 || px.W > kMaxIconSide || px.H > kMaxIconSide) return;
  pictureKey key{svg.id(), static_cast<int>(px.W), static_cast<int>(px.H),
                 svg.doc().UsesCurrentColor() ? packColor(colour) : 0, fit == kFitFill};
  scene::Op op;
  op.Kind = scene::OpKind::kImage;
  op.Continuous = true;
  op.Rect = px;
  op.Image = picture(*rt, svg, key);
  op.Src = {0, 0, px.W, px.H};
  op.Radii = {radii[0] * scale, radii[1] * scale, radii[2] * scale, radii[3] * scale};
  op.Grayscale = gray;
  op.Opacity = opacity;
  if (fit != kFitFill) {
    Rect seen = px.Intersect(snap(box));
    // Other fits can reach past the box, so the op is cut to it and Src moves by the same amount:
    // a picture at -15 in a box at 10 is read from 25.
    if (seen.Empty()) return;
    op.Rect = seen;
    op.Src = {seen.X - px.X, seen.Y - px.Y, seen.W, seen.H};
  }
  add(std::move(op));
}

}  // namespace orvo::ui
