/*
 * Turns the geometry attributes of a shape element into a path. shapePath() chooses by element
 * name and reads its numbers through length() and radii(), which measure percentages against the
 * viewport in force. Missing or invalid geometry gives an empty path or default values, never an
 * error, and the callers treat an empty path as nothing to draw.
 */
#include <algorithm>

#include "orvo/internal/svg/compiler.h"
#include "orvo/internal/svg/dom.h"
#include "orvo/internal/vec/path_data.h"
#include "orvo/internal/vec/scanner.h"

namespace orvo::svg {

double compiler::length(const struct elem& e, std::string_view name, double reference, double def) {
  const std::string* v = e.attr(name);
  if (!v) return def;
  // An attribute that does not parse is treated like a missing one.
  return parseLength(*v, reference).value_or(def);
}

void compiler::radii(const struct elem& e, double refX, double refY, double* rx, double* ry) {
  // A radius that is missing, negative or not a number counts as absent.
  // Plain values and flags rather than two std::optional locals: GCC 12 at
  // -O1 (the TSan build) reports their payloads as maybe-uninitialised.
  auto radius = [&](const char* name, double ref, double& out) {
    const std::string* v = e.attr(name);
    if (!v) return false;
    std::optional<double> r = parseLength(*v, ref);
    if (!r || !(*r >= 0)) return false;
    out = *r;
    return true;
  };
  double x = 0, y = 0;
  bool hasX = radius("rx", refX, x), hasY = radius("ry", refY, y);
  *rx = hasX ? x : hasY ? y : 0;
  *ry = hasY ? y : hasX ? x : 0;
}

vec::path compiler::shapePath(const struct elem& e) {
  vec::path p;
  const std::string& name = e.name;
  if (name == "line") {
    p.moveTo({length(e, "x1", vw_, 0), length(e, "y1", vh_, 0)});
    p.lineTo({length(e, "x2", vw_, 0), length(e, "y2", vh_, 0)});
  } else if (name == "path") {
    if (const std::string* d = e.attr("d")) p = vec::parsePathAt(*d, /*stop=*/nullptr);
  } else if (name == "rect") {
    double x = length(e, "x", vw_, 0), y = length(e, "y", vh_, 0);
    double w = length(e, "width", vw_, 0), h = length(e, "height", vh_, 0);
    if (!(w > 0) || !(h > 0)) return p;
    double rx = 0, ry = 0;
    radii(e, vw_, vh_, &rx, &ry);
    // Each radius stops at half its side. A rect of 100 by 20 with only rx 30 gets ry 30 from
    // radii(), then 30 and 10 here.
    p.rect(x, y, w, h, std::min(rx, w / 2), std::min(ry, h / 2));
  } else if (name == "circle") {
    double r = length(e, "r", diag(), 0);
    if (!(r > 0)) return p;
    p.ellipse(length(e, "cx", vw_, 0), length(e, "cy", vh_, 0), r, r);
  } else if (name == "ellipse") {
    double rx = 0, ry = 0;
    radii(e, vw_, vh_, &rx, &ry);
    if (!(rx > 0) || !(ry > 0)) return p;
    p.ellipse(length(e, "cx", vw_, 0), length(e, "cy", vh_, 0), rx, ry);
  } else if (name == "polyline" || name == "polygon") {
    const std::string* points = e.attr("points");
    if (!points) return p;
    std::vector<double> v = vec::numbers(*points);
    // Takes whole pairs only, so an odd last number is dropped: "0,0 10,0 10" gives two points.
    for (size_t i = 0; i + 1 < v.size(); i += 2) {
      if (i == 0) {
        p.moveTo({v[0], v[1]});
      } else {
        p.lineTo({v[i], v[i + 1]});
      }
    }
    // A polyline stays open, which shows in its stroke. An empty path has no start to close to.
    if (name == "polygon" && !p.empty()) p.close();
  }
  return p;
}

}  // namespace orvo::svg
