#include "orvo/internal/vec/stroker.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvo::vec {

namespace {

// An outline holding this many points takes no further polygons.
constexpr size_t kMaxOutlinePoints = 2097152;
constexpr int kMaxWedgeSteps = 256;
constexpr int kMinDiscSteps = 8;

bool same(point a, point b) { return a.x == b.x && a.y == b.y; }
point add(point a, point b) { return {a.x + b.x, a.y + b.y}; }
point sub(point a, point b) { return {a.x - b.x, a.y - b.y}; }
point scale(point a, double k) { return {a.x * k, a.y * k}; }
double length(point v) { return std::hypot(v.x, v.y); }
double cross(point a, point b) { return a.x * b.y - a.y * b.x; }
double dotProduct(point a, point b) { return a.x * b.x + a.y * b.y; }

}  // namespace

bool stroker::full() const { return out->pts.size() >= kMaxOutlinePoints; }

void stroker::stroke(const polys& in) {
  for (size_t i = 0; i < in.len(); ++i) {
    pts.clear();
    for (const point& p : in.poly(i)) {
      if (pts.empty() || !same(p, pts.back())) pts.push_back(p);
    }
    bool closed = in.isClosed(i);
    if (closed && pts.size() > 1 && same(pts.back(), pts.front())) pts.pop_back();
    if (pts.size() == 1) {
      dot(pts[0]);
      continue;
    }
    size_t n = pts.size();
    // Each segment's length is worked out once for the segment, the joins at
    // its ends and a cap; the same subtraction and hypot give the same bits
    // at every use (an edge taken backwards only flips signs).
    lens.resize(n);
    for (size_t j = 0; j + 1 < n; ++j) lens[j] = length(sub(pts[j + 1], pts[j]));
    if (closed) lens[n - 1] = length(sub(pts[0], pts[n - 1]));
    for (size_t j = 0; j + 1 < n; ++j) segment(pts[j], pts[j + 1], lens[j]);
    if (closed) {
      segment(pts[n - 1], pts[0], lens[n - 1]);
      for (size_t j = 0; j < n; ++j) {
        size_t before = (j + n - 1) % n;
        joinAt(pts[before], pts[j], pts[(j + 1) % n], lens[before], lens[j]);
      }
      continue;
    }
    for (size_t j = 1; j + 1 < n; ++j) joinAt(pts[j - 1], pts[j], pts[j + 1], lens[j - 1], lens[j]);
    capAt(pts[0], pts[1], lens[0]);
    capAt(pts[n - 1], pts[n - 2], lens[n - 2]);
  }
}

void stroker::segment(point a, point b, double len) {
  point d = sub(b, a);
  point nrm = scale({-d.y, d.x}, hw / len);
  polygon({add(a, nrm), add(b, nrm), sub(b, nrm), sub(a, nrm)});
}

void stroker::joinAt(point p, point q, point r, double lenPQ, double lenQR) {
  point u1 = sub(q, p);
  u1 = scale(u1, 1 / lenPQ);
  point u2 = sub(r, q);
  u2 = scale(u2, 1 / lenQR);
  double turn = cross(u1, u2);
  double along = dotProduct(u1, u2);
  if (std::fabs(turn) < 1e-12 && along > 0) return;
  double s = turn > 0 ? -hw : hw;
  point n1 = scale({-u1.y, u1.x}, s);
  point n2 = scale({-u2.y, u2.x}, s);
  point bevelA = add(q, n1);
  point bevelB = add(q, n2);
  switch (join) {
    case Join::kRound: {
      if (roundJoinIsFlat(turn, along)) break;
      wedge(q, n1, std::atan2(cross(n1, n2), dotProduct(n1, n2)));
      return;
    }
    case Join::kMiter: {
      double c = std::sqrt(std::max(0.5 * (1 + along), 0.0));
      if (miter * c < 1) break;
      point dir = add(n1, n2);
      point tip = add(q, scale(dir, hw / c / length(dir)));
      polygon({q, bevelA, tip, bevelB});
      return;
    }
    case Join::kBevel:
      break;
  }
  polygon({q, bevelA, bevelB});
}

bool stroker::roundJoinIsFlat(double turn, double along) const {
  // The half angle's cosine from the turn's sine and cosine, with a square
  // root instead of an arc tangent and a cosine, settles all but the joins
  // within a hair of the tolerance; those are decided as ever, so every
  // join takes the same shape.
  double c = std::sqrt(0.5 * (1 + along / std::hypot(turn, along)));
  double off = (1 - c) * hw;
  double margin = 1e-6 * tol + 1e-12 * hw;
  if (off < tol - margin) return true;
  if (off > tol + margin) return false;
  double theta = std::atan2(std::fabs(turn), along);
  return (1 - std::cos(theta / 2)) * hw < tol;
}

void stroker::capAt(point end, point neighbour, double len) {
  point d = sub(end, neighbour);
  d = scale(d, 1 / len);
  point v = scale({d.y, -d.x}, hw);
  switch (cap) {
    case Cap::kButt:
      return;
    case Cap::kRound:
      wedge(end, v, std::numbers::pi);
      return;
    case Cap::kSquare: {
      point ahead = scale(d, hw);
      polygon({add(end, v), add(add(end, v), ahead), add(sub(end, v), ahead), sub(end, v)});
      return;
    }
  }
}

void stroker::dot(point p) {
  switch (cap) {
    case Cap::kButt:
      return;
    case Cap::kRound:
      wedge(p, {hw, 0}, 2 * std::numbers::pi);
      return;
    case Cap::kSquare: {
      point d = scale(dotDir, hw);
      point n = {-d.y, d.x};
      polygon({add(sub(p, d), n), add(add(p, d), n), sub(add(p, d), n), sub(sub(p, d), n)});
      return;
    }
  }
}

void stroker::wedge(point c, point v, double a) {
  if (full()) return;
  double h = 2 * (std::numbers::pi / 2 - std::asin(std::max(1 - tol / hw, -1.0)));
  int n = 1;
  if (h > 0) {
    double steps = std::ceil(std::fabs(a) / h);
    n = steps >= 1 ? static_cast<int>(std::min(steps, static_cast<double>(kMaxWedgeSteps))) : 1;
  }
  bool fullTurn = std::fabs(a) >= 2 * std::numbers::pi;
  if (fullTurn) n = std::max(n, kMinDiscSteps);
  double theta0 = std::atan2(v.y, v.x);
  double phi = std::fabs(a) / n;
  // Chords at this radius enclose exactly the area of the true circle.
  double r = phi > 0 ? hw * std::sqrt(phi / std::sin(phi)) : hw;
  auto at = [&](double radius, double angle) {
    return point{c.x + radius * std::cos(angle), c.y + radius * std::sin(angle)};
  };
  out->end(Closure::kOpen);
  if (fullTurn) {
    out->start(add(c, scale(v, r / hw)));
  } else {
    out->start(c);
    out->add(add(c, v));
  }
  for (int i = 1; i < n; ++i) out->add(at(r, theta0 + a * i / n));
  if (!fullTurn) out->add(at(hw, theta0 + a));
  finish();
}

void stroker::polygon(std::initializer_list<point> points) {
  if (full()) return;
  out->end(Closure::kOpen);
  bool first = true;
  for (const point& p : points) {
    if (first) {
      out->start(p);
      first = false;
    } else {
      out->add(p);
    }
  }
  finish();
}

void stroker::finish() {
  size_t before = out->len();
  out->end(Closure::kClosed);
  if (out->len() == before) return;
  std::span<point> poly = out->poly(out->len() - 1);
  double area = 0;
  point prev = poly.back();
  for (const point& p : poly) {
    area += prev.x * p.y - prev.y * p.x;
    prev = p;
  }
  if (area < 0) std::reverse(poly.begin(), poly.end());
}

bool dashWindow::clip(point a, point b, point* from, point* to) const {
  point p = m.apply(a);
  point q = m.apply(b);
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y))
    return false;
  double dx = q.x - p.x;
  double dy = q.y - p.y;
  // Side k keeps the parameters t along p-q with den[k] * t <= num[k].
  const double num[4] = {p.x - left, right - p.x, p.y - top, bottom - p.y};
  const double den[4] = {-dx, dx, -dy, dy};
  double lo = 0;
  double hi = 1;
  int enter = -1;
  int leave = -1;
  for (int k = 0; k < 4; ++k) {
    if (den[k] == 0) {
      if (num[k] < 0) return false;
      continue;
    }
    double t = num[k] / den[k];
    if (den[k] > 0 && t < hi) {
      hi = t;
      leave = k;
    } else if (den[k] < 0 && t > lo) {
      lo = t;
      enter = k;
    }
  }
  if (!(lo <= hi)) return false;
  // Crossings are computed on the side itself rather than from the
  // parameter, which cannot resolve a pixel on an edge 1e50 long.
  auto onSide = [&](int k) {
    const double edge[4] = {left, right, top, bottom};
    if (k < 2) {
      double y = p.y + (edge[k] - p.x) * (dy / dx);
      return back.apply({edge[k], std::clamp(y, top, bottom)});
    }
    double x = p.x + (edge[k] - p.y) * (dx / dy);
    return back.apply({std::clamp(x, left, right), edge[k]});
  };
  *from = enter < 0 ? a : onSide(enter);
  *to = leave < 0 ? b : onSide(leave);
  return true;
}

namespace {

// Where the pattern stands: element i, whether it is a dash, and how much of
// it remains.
struct patternState {
  std::span<const double> lengths;
  double total = 0;
  size_t i = 0;
  bool on = true;
  double left = 0;

  void next() {
    i = (i + 1) % lengths.size();
    on = !on;
    left = lengths[i];
  }

  // Moves on by distance d without making dashes, in time independent of d.
  void skip(double d) {
    if (!std::isfinite(d)) return;
    if (d < left) {
      left -= d;
      return;
    }
    d = std::fmod(d - left, total);
    next();
    // Whole periods keep the parity, since the count of elements is even.
    for (size_t guard = 0; left <= d && guard <= lengths.size(); ++guard) {
      d -= left;
      next();
    }
    left = std::max(left - d, 0.0);
  }
};

point along(point a, point b, double t) { return {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; }

}  // namespace

void dash(const polys& src, std::span<const double> lengths, polys& dst, int64_t* budget,
          double offset, const dashWindow* window) {
  size_t k = lengths.size();
  if (k == 0 || *budget <= 0) return;
  patternState st;
  st.lengths = lengths;
  for (double d : lengths) st.total += d;
  double phase = std::fmod(offset, st.total);
  if (phase < 0) phase += st.total;
  for (size_t p = 0; p < src.len(); ++p) {
    std::span<const point> line = src.poly(p);
    st.i = 0;
    double c = phase;
    for (size_t guard = 0; lengths[st.i] < c && guard < k; ++guard) {
      c -= lengths[st.i];
      st.i = (st.i + 1) % k;
    }
    st.on = st.i % 2 == 0;
    st.left = lengths[st.i] - c;
    size_t edges = src.isClosed(p) ? line.size() : line.size() - 1;
    for (size_t e = 0; e < edges; ++e) {
      point a = line[e];
      point b = line[(e + 1) % line.size()];
      double len = std::hypot(b.x - a.x, b.y - a.y);
      point in = a;
      point out = b;
      if (window && !window->clip(a, b, &in, &out)) {
        dst.end(Closure::kOpen);
        st.skip(len);
        continue;
      }
      // A dash leaving the window ends where it leaves; that end lies too far
      // out for its cap to reach the picture. Edges wholly inside keep their
      // own ends and length, so that their dashes come out as without one.
      bool cutIn = !same(in, a);
      bool cutOut = !same(out, b);
      if (cutIn) {
        dst.end(Closure::kOpen);
        st.skip(std::hypot(in.x - a.x, in.y - a.y));
      }
      double skipAfter = cutOut ? std::hypot(b.x - out.x, b.y - out.y) : 0;
      if (cutIn || cutOut) {
        a = in;
        b = out;
        len = std::hypot(b.x - a.x, b.y - a.y);
      }
      if (st.on && !dst.building) dst.start(a);
      double done = 0;
      while (st.left < len - done) {
        done += st.left;
        point x = along(a, b, done / len);
        if (st.on) {
          dst.add(x);
          dst.end(Closure::kOpen);
          if (--*budget <= 0) return;
        } else {
          dst.start(x);
        }
        st.next();
      }
      if (st.on) dst.add(b);
      st.left -= len - done;
      if (cutOut) {
        dst.end(Closure::kOpen);
        st.skip(skipAfter);
      }
    }
    dst.end(Closure::kOpen);
  }
}

}  // namespace orvo::vec
