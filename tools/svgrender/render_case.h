#pragma once

// One way of drawing an SVG file, and the manifest of the golden cases.
//
// A manifest line names a case, its SVG file and how to draw it:
//   name file.svg width height RRGGBBAA angle box stretch
// The golden is name.png beside the manifest; angle is in degrees (0 draws
// unrotated), box is WxH for rotated draws or "-", and stretch is 0 or 1. Blank lines and lines
// starting with "#" are skipped.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/internal/svg/doc.h"
#include "tools/svgrender/png_file.h"

namespace kuvo::svgrender {

struct RenderCase {
  std::string name;
  std::string svg;
  int width = 64;
  int height = 64;
  orvo::svg::Color color{0, 0, 0, 255};
  double angle = 0;
  // The rotated box; 0 means the image's own size.
  double boxWidth = 0;
  double boxHeight = 0;
  orvo::svg::Stretch stretch = orvo::svg::Stretch::kNo;
};

[[nodiscard]] base::Result<std::vector<RenderCase>> ParseManifest(std::string_view text);
// Reads "RRGGBBAA" or "RRGGBB" (opaque).
[[nodiscard]] base::Result<orvo::svg::Color> ParseColor(std::string_view hex);

// Draws the document as the case says into a cleared picture.
Picture Render(const orvo::svg::Doc& doc, const RenderCase& c);

// Reads a whole file.
[[nodiscard]] base::Result<std::string> ReadFile(const std::string& path);

}  // namespace kuvo::svgrender
