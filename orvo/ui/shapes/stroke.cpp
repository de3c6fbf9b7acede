/*
 * Turns flattened polylines into closed polygons for the rasteriser, either as fills or as stroke
 * outlines. A stroke first gathers its outlines in the caller's strokeBufs and emits them at the
 * end. Solid polylines go straight to strokeLine, while dashed ones go through a slot to
 * strokeDashes, which calls strokeLine for the pieces it cuts. Until the install functions have
 * filled the slots, a dash pattern is stroked solid and the reach counts only the caps.
 */
#include "orvo/ui/shapes/stroke.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace orvo::ui {

namespace {

using scene::Vec2;

// A square cap or dot reaches this far per half-width (the corner).
constexpr float kSquareReach = 1.4142135f;

using dashFn = void (*)(strokeBufs&, std::span<const Vec2>, bool, const flatPath&, float, float);
using reachFn = float (*)(const flatPath&);

// Filled once each by installDashRoutines and installMitreReach.
std::atomic<dashFn> dashSlot{nullptr};
std::atomic<reachFn> mitreSlot{nullptr};

bool same(Vec2 a, Vec2 b) { return a.X == b.X && a.Y == b.Y; }

// The differences are taken in double, so nearby points far from the origin lose no precision
// before the final rounding.
float distance(Vec2 a, Vec2 b) {
  return static_cast<float>(
      std::hypot(static_cast<double>(b.X) - a.X, static_cast<double>(b.Y) - a.Y));
}

vec::Cap vecCap(uint8_t cap) {
  switch (cap) {
    case kCapButt:
      return vec::Cap::kButt;
    case kCapSquare:
      return vec::Cap::kSquare;
    default:
      return vec::Cap::kRound;
  }
}

vec::Join vecJoin(uint8_t join) {
  switch (join) {
    case kJoinMiter:
      return vec::Join::kMiter;
    case kJoinBevel:
      return vec::Join::kBevel;
    default:
      return vec::Join::kRound;
  }
}

// Walks the joins of one polyline (repeated points skipped): calls fn with
// 1 + the cosine of each turn.
template <class Fn>
void eachJoin(std::span<const Vec2> line, bool closed, Fn fn) {
  // The polyline must have at least one point.
  Vec2 last = line[0];
  Vec2 firstDir{};
  Vec2 prevDir{};
  int segments = 0;
  auto step = [&](Vec2 to) {
    if (same(to, last)) return;
    float len = distance(last, to);
    Vec2 d{(to.X - last.X) / len, (to.Y - last.Y) / len};
    if (segments == 0) firstDir = d;
    // Straight on gives 2, a right angle 1 and a full reversal 0, so sharper turns give smaller
    // values.
    if (segments > 0) fn(1 + prevDir.X * d.X + prevDir.Y * d.Y);
    prevDir = d;
    last = to;
    ++segments;
  };
  for (size_t i = 1; i < line.size(); ++i) step(line[i]);
  if (!closed) return;
  step(line[0]);
  // The join at the start point comes last, because it needs the direction of the closing side.
  if (segments >= 2) fn(1 + prevDir.X * firstDir.X + prevDir.Y * firstDir.Y);
}

}  // namespace

void fillInto(vec::Rasterizer& r, const flatPath& fp, float ox, float oy) {
  for (size_t i = 0; i < fp.subpaths(); ++i) {
    std::span<const Vec2> line = fp.subpath(i);
    r.MoveTo(line[0].X - ox, line[0].Y - oy);
    for (size_t j = 1; j < line.size(); ++j) r.LineTo(line[j].X - ox, line[j].Y - oy);
    r.ClosePath();
  }
}

void fillMask(vec::Rasterizer& r, const flatPath& fp, std::span<uint8_t> pix, int64_t stride) {
  if (fp.evenOdd) {
    r.MaskEvenOdd(pix, stride);
  } else {
    r.Mask(pix, stride);
  }
}

void strokeInto(vec::Rasterizer& r, strokeBufs& b, const flatPath& fp, float hw, float ox,
                float oy) {
  // The budget is shared by all polylines of this call, so a long early one can leave later ones
  // solid.
  b.cuts = 0;
  b.outline.reset();
  dashFn dashes = fp.dash.empty() ? nullptr : dashSlot.load(std::memory_order_acquire);
  for (size_t i = 0; i < fp.subpaths(); ++i) {
    b.line.clear();
    for (Vec2 p : fp.subpath(i)) {
      Vec2 q{p.X - ox, p.Y - oy};
      // Compared after the shift, since the subtraction can round two distinct points to the same
      // one.
      if (b.line.empty() || !same(q, b.line.back())) b.line.push_back(q);
    }
    bool closed = fp.closed[i] != 0;
    // An explicit return to the start would add a zero-length closing side; the size test leaves
    // at least two points.
    if (closed && b.line.size() > 2 && same(b.line.back(), b.line.front())) b.line.pop_back();
    if (dashes != nullptr && b.cuts < kMaxDashCuts) {
      float phase = i < fp.phase.size() ? fp.phase[i] : 0;
      dashes(b, b.line, closed, fp, hw, phase);
    } else {
      strokeLine(b, b.line, closed, fp, hw, 1, 0);
    }
  }
  for (size_t i = 0; i < b.outline.len(); ++i) {
    std::span<const vec::point> poly = b.outline.poly(i);
    r.MoveTo(static_cast<float>(poly[0].x), static_cast<float>(poly[0].y));
    for (size_t j = 1; j < poly.size(); ++j)
      r.LineTo(static_cast<float>(poly[j].x), static_cast<float>(poly[j].y));
    r.ClosePath();
  }
}

void strokeLine(strokeBufs& b, std::span<const Vec2> pts, bool closed, const flatPath& fp, float hw,
                float dx, float dy) {
  if (pts.empty()) return;
  vec::stroker& s = b.outliner;
  // Every setting is written again on each call, so nothing carries over from the previous
  // polyline.
  s.out = &b.outline;
  s.hw = hw;
  s.cap = vecCap(fp.cap);
  s.join = vecJoin(fp.join);
  s.miter = fp.miter;
  s.tol = kArcTolerance;
  if (pts.size() == 1) {
    s.dotDir = {dx, dy};
    s.dot({pts[0].X, pts[0].Y});
    return;
  }
  b.in.reset();
  b.in.start({pts[0].X, pts[0].Y});
  for (size_t i = 1; i < pts.size(); ++i) b.in.add({pts[i].X, pts[i].Y});
  b.in.end(closed ? vec::Closure::kClosed : vec::Closure::kOpen);
  s.stroke(b.in);
}

std::vector<Vec2>& appendApart(std::vector<Vec2>& pts, Vec2 p) {
  // An empty list takes any point, so a piece always has a start.
  if (pts.empty() || distance(p, pts.back()) > kApart) pts.push_back(p);
  return pts;
}

// With dashes {6, 2}, phase 4 gives entry 0 with 2 left, and phase -1 wraps to 7, which is entry 1
// with 1 left.
dashPos dashAt(const flatPath& fp, float phase) {
  size_t n = fp.dash.size();
  if (n == 0) return {};
  float m = std::fmod(phase, fp.period);
  if (m < 0) m += fp.period;
  size_t i = 0;
  for (size_t steps = 0; steps < n; ++steps) {
    float e = fp.dash[i];
    // A zero-length entry is stopped at when the phase falls exactly on it; otherwise its dot
    // would be skipped.
    if (m < e || (m == 0 && e == 0)) break;
    m -= e;
    i = (i + 1) % n;
  }
  return {i, std::max(0.0f, fp.dash[i] - m)};
}

void strokeDashes(strokeBufs& b, std::span<const Vec2> pts, bool closed, const flatPath& fp,
                  float hw, float phase) {
  size_t np = pts.size();
  if (np == 0) return;
  auto [i, rem] = dashAt(fp, phase);
  bool on = i % 2 == 0;
  // A closed polyline has one more segment, from the last point back to the first.
  size_t segments = closed && np > 1 ? np : np - 1;
  std::vector<Vec2>& piece = b.dash;
  piece.clear();
  b.head.clear();
  bool headKept = false;
  bool boundary = false;
  // Whether the piece in progress began at the polyline's first point.
  bool fromStart = on;
  if (on) piece.push_back(pts[0]);
  Vec2 u{1, 0};
  for (size_t j = 0; j < segments; ++j) {
    Vec2 p = pts[j];
    Vec2 q = pts[(j + 1) % np];
    float len = distance(p, q);
    if (len == 0) continue;
    u = {(q.X - p.X) / len, (q.Y - p.Y) / len};
    float used = 0;
    // With dashes {3, 3} and phase 1, a line of 10 is cut at 2, 5 and 8, giving dashes 0..2 and
    // 5..8. A boundary exactly at a segment's end waits for the next segment and takes its
    // direction.
    while (rem < len - used) {
      used += rem;
      float t = used / len;
      Vec2 at{p.X + t * (q.X - p.X), p.Y + t * (q.Y - p.Y)};
      if (on) {
        appendApart(piece, at);
        // The first dash of a closed polyline is held back, as the last one may run into it across
        // the start.
        if (closed && !boundary && fromStart) {
          std::swap(b.head, piece);
          headKept = true;
        } else {
          strokeLine(b, piece, false, fp, hw, u.X, u.Y);
        }
        piece.clear();
      } else {
        piece.clear();
        piece.push_back(at);
      }
      boundary = true;
      fromStart = false;
      if (++b.cuts >= kMaxDashCuts) {
        // Too many dashes: the rest of the polyline is drawn solid.
        piece.clear();
        piece.push_back(at);
        // The modulo brings a closed polyline back to its first point; an open one stops at its
        // last.
        for (size_t k = j + 1; k <= segments; ++k) appendApart(piece, pts[k % np]);
        strokeLine(b, piece, false, fp, hw, u.X, u.Y);
        if (headKept) strokeLine(b, b.head, false, fp, hw, u.X, u.Y);
        return;
      }
      i = (i + 1) % fp.dash.size();
      rem = fp.dash[i];
      on = !on;
    }
    if (on) appendApart(piece, q);
    // What is left of the entry carries over the vertex, so dashes bend round corners.
    rem -= len - used;
  }
  if (on) {
    // One dash covers the whole ring, so it is stroked closed, with a join at the start instead of
    // two caps.
    if (!boundary && closed) {
      strokeLine(b, pts, true, fp, hw, u.X, u.Y);
    } else if (headKept) {
      // The piece already ends at the start point, so the head's first point is skipped. On a
      // square of side 10 with dashes {6, 4} and phase 3, the piece from 37 to 40 joins the head
      // 0..3 into one dash of 6.
      for (size_t k = 1; k < b.head.size(); ++k) appendApart(piece, b.head[k]);
      strokeLine(b, piece, false, fp, hw, u.X, u.Y);
    } else {
      strokeLine(b, piece, false, fp, hw, u.X, u.Y);
    }
  } else if (headKept) {
    strokeLine(b, b.head, false, fp, hw, u.X, u.Y);
  }
}

void snapDashPhases(flatPath& fp) {
  // Also keeps fmod from dividing by zero on a solid path.
  if (!(fp.period > 0)) return;
  for (float& ph : fp.phase) {
    float m = std::round(4 * std::fmod(ph, fp.period)) / 4;
    if (m < 0) m += fp.period;
    // Negative zero compares equal to zero, so it is stored as plain zero too.
    ph = m == 0 ? 0.0f : m;
  }
}

float reach(const flatPath& fp, float hw) {
  float base = fp.cap == kCapSquare ? kSquareReach : 1.0f;
  if (fp.join != kJoinMiter || hw == 0) return base * hw;
  reachFn mitre = mitreSlot.load(std::memory_order_acquire);
  float ratio = mitre != nullptr ? mitre(fp) : base;
  return hw * std::max(base, ratio);
}

float mitredReach(const flatPath& fp) {
  // The miter ratio is sqrt(2 / c), so it is within the limit when c is at least 2 / miter². Limit
  // 4 gives 0.125, lowered slightly so that rounding does not drop a join right at the limit.
  float threshold = 0.999f * 2 / (fp.miter * fp.miter);
  float least = 2;
  for (size_t i = 0; i < fp.subpaths(); ++i) {
    eachJoin(fp.subpath(i), fp.closed[i] != 0, [&](float c) {
      if (c >= threshold) least = std::min(least, c);
    });
  }
  // A right angle has c = 1, giving about 1.416 half-widths.
  return std::sqrt(2 / least) * 1.001f;
}

void installDashRoutines() {
  static std::once_flag once;
  // The release store pairs with the acquire load in strokeInto.
  std::call_once(once, [] { dashSlot.store(&strokeDashes, std::memory_order_release); });
}

void installMitreReach() {
  static std::once_flag once;
  std::call_once(once, [] { mitreSlot.store(&mitredReach, std::memory_order_release); });
}

}  // namespace orvo::ui
