/*
 * Parses an SVG text into a shared compiled form and draws it. Draw and DrawRotated only work out
 * the matrix from the view box to the image's pixels; the private draw does the rest for both. It
 * borrows a renderer, sets its size and colour, renders the tree, and gives the renderer back. An
 * image that is empty and tightly packed is drawn into directly, any other through a layer that is
 * then composited onto it.
 */
#include "orvo/internal/svg/doc.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

#include "orvo/internal/svg/compiler.h"
#include "orvo/internal/svg/dom.h"
#include "orvo/internal/svg/pixels.h"
#include "orvo/internal/svg/renderer.h"
#include "orvo/internal/svg/renderer_pool.h"

namespace orvo::svg {

base::Result<Doc> Parse(std::string_view data) {
  base::Result<dom> tree = parseXML(data);
  if (!tree) return base::Fail(tree.error());
  // The element tree dies when Parse returns, so the compiled form must hold nothing that points
  // into it.
  compiler c(*tree->root);
  return Doc(std::make_shared<const compiled>(c.doc()));
}

Extent Doc::Size() const { return {c_->w, c_->h}; }

bool Doc::UsesCurrentColor() const { return c_->current; }

void Doc::Draw(const Image& dst, Color color, Stretch stretch) const {
  aspect par = c_->par;
  // Replaces the document's own aspect rule: a 24 x 24 view box on a 48 x 24 image is scaled by 2
  // across and 1 down.
  if (stretch == Stretch::kYes) par = aspect{true, 0.5, 0.5, false};
  draw(dst, color, viewBoxTransform(par, c_->view, dst.width(), dst.height()));
}

void Doc::DrawRotated(const Image& dst, Color color, double width, double height,
                      double angle) const {
  double theta = angle * std::numbers::pi / 180;
  // With y pointing down, 90 degrees takes the x axis (1, 0) to (0, 1), which is clockwise on
  // screen.
  vec::matrix rotate{std::cos(theta), std::sin(theta), -std::sin(theta), std::cos(theta), 0, 0};
  // Read from the last factor to the first: fit the view box into the width x height box, move
  // that box's centre to the origin, rotate, then move to the image's centre. Another order would
  // turn the picture about the wrong point.
  vec::matrix m = vec::matrix::translate(dst.width() / 2.0, dst.height() / 2.0)
                      .mul(rotate)
                      .mul(vec::matrix::translate(-width / 2, -height / 2))
                      .mul(viewBoxTransform(c_->par, c_->view, width, height));
  draw(dst, color, m);
}

void Doc::draw(const Image& dst, Color color, const vec::matrix& m) const {
  int W = dst.width(), H = dst.height();
  // Comes before the size check, so an image without area is accepted whatever its buffer holds.
  if (W <= 0 || H <= 0 || !c_->root) return;
  // The last row needs only its pixels, not a full stride: 2 x 2 pixels at stride 40 need 40 + 8 =
  // 48 bytes.
  if (dst.stride < static_cast<int64_t>(W) * 4 ||
      static_cast<int64_t>(dst.pix.size()) < (H - 1) * dst.stride + static_cast<int64_t>(W) * 4) {
    base::Fatal("svg: destination image smaller than its rectangle");
  }
  std::unique_ptr<renderer> r = takeRenderer();
  r->resize(W, H);
  r->begin({color.R / 255.0, color.G / 255.0, color.B / 255.0, color.A / 255.0});
  // Onto an image of transparent black, compositing a picture gives the
  // picture itself, so an image whose rows lie end to end takes the drawing
  // directly, with no layer to composite and clear after.
  size_t bytes = static_cast<size_t>(W) * static_cast<size_t>(H) * 4;
  if (dst.stride == static_cast<int64_t>(W) * 4 && allZero(dst.pix.data(), bytes)) {
    std::unique_ptr<layer> root = r->rootOn(dst.pix.data());
    r->node(*c_->root, *root, 1, m);
    r->handBack(std::move(root));
    giveRenderer(std::move(r));
    return;
  }
  std::unique_ptr<layer> root = r->layer(renderer::Purpose::kRoot);
  r->node(*c_->root, *root, 1, m);
  root->eachMarked(W, [&](const irect& sq) {
    const uint8_t* s = root->pix.data() + (static_cast<size_t>(sq.y0) * W + sq.x0) * 4;
    // Layer rows are W pixels apart and image rows stride bytes apart, so the two offsets are
    // computed separately.
    uint8_t* t = dst.pix.data() + sq.y0 * dst.stride + static_cast<int64_t>(sq.x0) * 4;
    // Onto a stretch of transparent black the result is the source, whole:
    // layers hold premultiplied pixels, so one of alpha 0 is all zero.
    size_t bytes = static_cast<size_t>(sq.width()) * 4;
    if (allZero(t, bytes)) {
      std::memcpy(t, s, bytes);
      return;
    }
    for (int x = sq.x0; x < sq.x1; ++x, s += 4, t += 4) {
      if (s[3] == 0) continue;
      overPixel(t, s);
    }
  });
  r->release(std::move(root));
  giveRenderer(std::move(r));
}

}  // namespace orvo::svg
