#pragma once

// Doc is a parsed SVG document: compiled once by Parse, never changed after
// (but for the stroke outlines its first draws make and keep, see
// render_tree.h), and drawn any number of times at any pixel size, optionally
// rotated, with a caller-given colour standing in for currentColor.
//
//   base::Result<svg::Doc> doc = svg::Parse(bytes);
//   auto [w, h] = doc->Size();                      // intrinsic size
//   doc->Draw(image, {0, 0, 0, 255}, svg::Stretch::kNo);
//
// Reading is tolerant: only unreadable XML, too many elements and a missing
// svg root fail; whatever else is not understood is skipped. Drawing reports
// no errors and composites onto what the image already holds.
//
// Thread contract: Parse may run on any thread; a Doc may be drawn from many
// threads at once (each draw borrows a renderer from a process-wide pool). A
// destination image must not be drawn into by two draws at once.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "base/color.h"
#include "base/error.h"
#include "orvo/internal/vec/geometry.h"

namespace orvo::svg {

struct compiled;

// The colour drawn where a document says currentColor.
using Color = base::StraightRGBA8;

// A premultiplied RGBA destination, 8 bits per component: pix[0] is the
// pixel at (minX, minY); rows are stride bytes apart.
struct Image {
  std::span<uint8_t> pix;
  int64_t stride = 0;
  int minX = 0;
  int minY = 0;
  int maxX = 0;
  int maxY = 0;

  int width() const { return maxX - minX; }
  int height() const { return maxY - minY; }
};

// Whether Draw keeps the document's aspect ratio or fills the image on both
// axes independently.
enum class Stretch { kNo, kYes };

struct Extent {
  double width = 0;
  double height = 0;
};

class Doc {
 public:
  // The intrinsic size in pixels, never negative.
  Extent Size() const;
  // Whether some paint takes the caller's colour (currentColor where no
  // color property is in force).
  bool UsesCurrentColor() const;
  // Paints the whole document fitted into the whole image.
  void Draw(const Image& dst, Color color, Stretch stretch) const;
  // Paints the document fitted into a width x height box, rotated by angle
  // degrees (clockwise on screen) about the box's centre, which sits on the
  // image's centre.
  void DrawRotated(const Image& dst, Color color, double width, double height, double angle) const;

 private:
  friend base::Result<Doc> Parse(std::string_view data);
  explicit Doc(std::shared_ptr<const compiled> c) : c_(std::move(c)) {}
  void draw(const Image& dst, Color color, const vec::matrix& m) const;

  std::shared_ptr<const compiled> c_;
};

// Reads and compiles an SVG document. Errors: "svg: " + the XML reader's
// error (its SyntaxError payload stays attached), "svg: too many elements",
// "svg: no svg element".
[[nodiscard]] base::Result<Doc> Parse(std::string_view data);

}  // namespace orvo::svg
