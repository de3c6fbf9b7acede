/*
 * Builds paths as a list of operations plus a flat list of points, and measures their bounds. A
 * move or line takes one point, a cubic three and a close none, so a reader must walk both lists
 * in step. Quadratics, arcs, rounded corners and ellipses are all stored as cubics, which leaves
 * readers only four operations to handle. The builders share the current point, the subpath's
 * start and the open flag.
 */
#include "orvo/internal/vec/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvo::vec {

namespace {

// The cubic control distance that best approximates a quarter circle.
constexpr double kKappa = 0.5522847498307936;

}  // namespace

point bezier(point p0, point p1, point p2, point p3, double t) {
  double u = 1 - t;
  return {u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
          u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y};
}

void path::moveTo(point p) {
  ops.push_back(PathOp::kMove);
  pts.push_back(p);
  start = p;
  cur = p;
  open = true;
}

void path::lineTo(point p) {
  // After a close, drawing goes on from the closed subpath's start, and this move records it as a
  // new subpath.
  if (!open) moveTo(cur);
  ops.push_back(PathOp::kLine);
  pts.push_back(p);
  cur = p;
}

void path::cubicTo(point c1, point c2, point p) {
  if (!open) moveTo(cur);
  ops.push_back(PathOp::kCubic);
  pts.push_back(c1);
  pts.push_back(c2);
  pts.push_back(p);
  cur = p;
}

void path::quadTo(point q, point p) {
  if (!open) moveTo(cur);
  point p0 = cur;
  // A cubic with its controls two thirds of the way from each end to q traces the same curve: with
  // x at 0, 3 and 6, the controls lie at 2 and 4.
  cubicTo({p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)},
          {p.x + 2.0 / 3.0 * (q.x - p.x), p.y + 2.0 / 3.0 * (q.y - p.y)}, p);
}

void path::close() {
  if (!open) return;
  ops.push_back(PathOp::kClose);
  cur = start;
  open = false;
}

// Turns an arc given by its end points into one given by centre and angles, then emits it as
// cubics. The work is done in axes turned by -phi, where the ellipse is upright, and place maps
// points back.
void path::arcTo(double rx, double ry, double angle, bool large, bool sweep, point end) {
  double x1 = cur.x, y1 = cur.y, x2 = end.x, y2 = end.y;
  if (x1 == x2 && y1 == y2) return;
  rx = std::fabs(rx);
  ry = std::fabs(ry);
  if (rx == 0 || ry == 0) {
    lineTo(end);
    return;
  }
  double phi = angle * std::numbers::pi / 180;
  double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
  double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
  double xp = cosPhi * dx + sinPhi * dy;
  double yp = cosPhi * dy - sinPhi * dx;
  double lambda = xp * xp / (rx * rx) + yp * yp / (ry * ry);
  // Radii too small to span the two ends grow until they just do: ends 4 apart with radii of 1
  // give lambda 4, so both radii become 2.
  if (lambda > 1) {
    double grow = std::sqrt(lambda);
    rx *= grow;
    ry *= grow;
  }
  double den = rx * rx * yp * yp + ry * ry * xp * xp;
  double k = 0;
  // After such growth, rounding can push the numerator just below 0, and without the max the root
  // would be NaN.
  if (den > 0)
    k = std::sqrt(std::max((rx * rx * ry * ry - rx * rx * yp * yp - ry * ry * xp * xp) / den, 0.0));
  // Two ellipses pass through both ends; the sign chooses the centre that fits the two flags.
  if (large == sweep) k = -k;
  double cxp = k * rx * yp / ry;
  double cyp = -k * ry * xp / rx;
  double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
  double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;
  double ux = (xp - cxp) / rx, uy = (yp - cyp) / ry;
  double vx = (-xp - cxp) / rx, vy = (-yp - cyp) / ry;
  double theta1 = std::atan2(uy, ux);
  double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  // atan2 gives the shorter way round, so a full turn is added or taken off when sweep asks for
  // the other direction: 90 degrees without sweep becomes -270.
  if (!sweep && delta > 0) delta -= 2 * std::numbers::pi;
  if (sweep && delta < 0) delta += 2 * std::numbers::pi;
  // One cubic per started quarter turn; an exact quarter turn stays one.
  double pieces = std::ceil(std::fabs(delta) / (std::numbers::pi / 2) - 1e-7);
  // Any count outside 1 to 4, NaN included, falls back to one piece, which keeps the cast valid.
  int n = pieces >= 1 && pieces <= 4 ? static_cast<int>(pieces) : 1;
  double step = delta / n;
  // The control distance for a unit circle; for a quarter turn it comes to about 0.5523, in line
  // with kKappa.
  double t = 4.0 / 3.0 * std::tan(step / 4);
  auto place = [&](double lx, double ly) {
    return point{cosPhi * lx - sinPhi * ly + cx, sinPhi * lx + cosPhi * ly + cy};
  };
  for (int i = 0; i < n; ++i) {
    double alpha = theta1 + i * step;
    double beta = alpha + step;
    point c1 = place(rx * (std::cos(alpha) - t * std::sin(alpha)),
                     ry * (std::sin(alpha) + t * std::cos(alpha)));
    point c2 = place(rx * (std::cos(beta) + t * std::sin(beta)),
                     ry * (std::sin(beta) - t * std::cos(beta)));
    // The last piece ends on the given point itself, so rounding leaves no gap before what
    // follows.
    point p = i == n - 1 ? end : place(rx * std::cos(beta), ry * std::sin(beta));
    cubicTo(c1, c2, p);
  }
}

void path::rect(double x, double y, double w, double h, double rx, double ry) {
  double r = x + w, b = y + h;
  // One radius of zero or less is enough to make all the corners square.
  if (rx <= 0 || ry <= 0) {
    moveTo({x, y});
    lineTo({r, y});
    lineTo({r, b});
    lineTo({x, b});
    close();
    return;
  }
  double kx = kKappa * rx, ky = kKappa * ry;
  moveTo({x + rx, y});
  lineTo({r - rx, y});
  cubicTo({r - rx + kx, y}, {r, y + ry - ky}, {r, y + ry});
  lineTo({r, b - ry});
  cubicTo({r, b - ry + ky}, {r - rx + kx, b}, {r - rx, b});
  lineTo({x + rx, b});
  cubicTo({x + rx - kx, b}, {x, b - ry + ky}, {x, b - ry});
  lineTo({x, y + ry});
  cubicTo({x, y + ry - ky}, {x + rx - kx, y}, {x + rx, y});
  close();
}

void path::ellipse(double cx, double cy, double rx, double ry) {
  double kx = kKappa * rx, ky = kKappa * ry;
  moveTo({cx + rx, cy});
  cubicTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
  cubicTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
  cubicTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
  cubicTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
  close();
}

namespace {

// Parameters in (0, 1) where one coordinate of the cubic has a zero derivative.
int extremes(double p0, double p1, double p2, double p3, double roots[2]) {
  // These are the coefficients of the derivative divided by 3, a·t² + b·t + c, which has the same
  // roots.
  double a = -p0 + 3 * p1 - 3 * p2 + p3;
  double b = 2 * (p0 - 2 * p1 + p2);
  double c = p1 - p0;
  int found = 0;
  auto keep = [&](double t) {
    if (t > 0 && t < 1) roots[found++] = t;
  };
  // With a near 0 the quadratic formula would divide by almost nothing, so the linear equation is
  // solved. Curves from quadTo come this way, as their cubic term vanishes up to rounding.
  if (std::fabs(a) < 1e-12) {
    if (b != 0) keep(-c / b);
    return found;
  }
  double disc = b * b - 4 * a * c;
  if (disc < 0) return found;
  double root = std::sqrt(disc);
  keep((-b + root) / (2 * a));
  keep((-b - root) / (2 * a));
  return found;
}

}  // namespace

std::optional<box> path::bounds() const {
  extent ext;
  point current;
  size_t k = 0;
  for (PathOp op : ops) {
    switch (op) {
      case PathOp::kMove:
        // A move alone draws nothing; its point counts only once a line or cubic leaves it, so a
        // path of moves has no bounds.
        current = pts[k++];
        break;
      case PathOp::kLine:
        ext.add(current);
        current = pts[k++];
        ext.add(current);
        break;
      case PathOp::kCubic: {
        point p0 = current, p1 = pts[k], p2 = pts[k + 1], p3 = pts[k + 2];
        k += 3;
        ext.add(p0);
        ext.add(p3);
        double roots[2];
        // Control points may lie outside the curve, so only its ends and turning points count: y
        // values 0, 4, 4, 0 turn at t = 0.5 and reach 3, not 4.
        int n = extremes(p0.x, p1.x, p2.x, p3.x, roots);
        for (int i = 0; i < n; ++i) ext.add(bezier(p0, p1, p2, p3, roots[i]));
        n = extremes(p0.y, p1.y, p2.y, p3.y, roots);
        for (int i = 0; i < n; ++i) ext.add(bezier(p0, p1, p2, p3, roots[i]));
        current = p3;
        break;
      }
      case PathOp::kClose:
        // The closing edge joins two points already counted, so it cannot widen the box.
        break;
    }
  }
  if (!ext.any) return std::nullopt;
  return ext.toBox();
}

}  // namespace orvo::vec
