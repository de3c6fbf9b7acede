/*
 * Records drawing commands and replays them as polylines. The builder methods append to cmds or
 * set style fields; flatten scales the commands, splits curves into chords and fills a flatPath,
 * whose polylines share one point array with starts marking where they begin. Trimming runs last,
 * on finished polylines, and rewrites the dash phases set just before it. Contains borrows a
 * pooled flatPath, flattens into it and counts edge crossings.
 */
#include "orvo/ui/shapes/path.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "base/error.h"
#include "orvo/ui/shapes/stroke.h"

namespace orvo::ui {

namespace {

using scene::Vec2;

constexpr uint8_t kOpMove = 0;
constexpr uint8_t kOpLine = 1;
constexpr uint8_t kOpQuad = 2;
constexpr uint8_t kOpCubic = 3;
constexpr uint8_t kOpClose = 4;

// Containment tests flatten at this scale, so curves are followed closely
// without making the polylines long.
constexpr float kContainsScale = 4;

float distance(Vec2 a, Vec2 b) {
  return static_cast<float>(
      std::hypot(static_cast<double>(b.X) - a.X, static_cast<double>(b.Y) - a.Y));
}

Vec2 lerp(Vec2 p, Vec2 q, float t) { return {p.X + t * (q.X - p.X), p.Y + t * (q.Y - p.Y)}; }

int pointsOf(uint8_t op) {
  switch (op) {
    case kOpMove:
    case kOpLine:
      return 1;
    case kOpQuad:
      return 2;
    case kOpCubic:
      return 3;
    default:
      return 0;
  }
}

// The scratch of Contains, shared by every thread: a record is taken out
// under the lock and given back after the test.
class flatPool {
 public:
  // Makes a new record when none is free, so the pool grows to the largest number of tests that
  // ran at once. A reused record still holds its old outline until flatten resets it.
  std::unique_ptr<flatPath> take() {
    std::lock_guard lock(mu);
    if (free.empty()) return std::make_unique<flatPath>();
    std::unique_ptr<flatPath> fp = std::move(free.back());
    free.pop_back();
    return fp;
  }
  void give(std::unique_ptr<flatPath> fp) {
    std::lock_guard lock(mu);
    free.push_back(std::move(fp));
  }

 private:
  std::mutex mu;
  std::vector<std::unique_ptr<flatPath>> free;
};

flatPool& containsPool() {
  // Never deleted, so threads still testing paths during static destruction find a live pool.
  static flatPool* pool = new flatPool;
  return *pool;
}

// Builds polylines into a flatPath: vertices since the last ended polyline
// form the open one.
struct flattener {
  flatPath& fp;
  uint32_t first = 0;

  // A polyline of fewer than two vertices is removed again, such as the point left by two moves in
  // a row. Later code relies on this when it takes size() - 1 as the number of segments.
  void end(bool closed) {
    if (fp.pts.size() - first >= 2) {
      fp.starts.push_back(first);
      fp.closed.push_back(closed ? 1 : 0);
    } else {
      fp.pts.resize(first);
    }
    first = static_cast<uint32_t>(fp.pts.size());
  }
  bool open() const { return fp.pts.size() > first; }
};

}  // namespace

// The step count grows with the square root of the control polygon's length: 100 gives 20 steps,
// and from 1024 on it stays at 64.
int curveSteps(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3) {
  float length = distance(p0, p1) + distance(p1, p2) + distance(p2, p3);
  double n = std::trunc(2 * std::sqrt(static_cast<double>(length)));
  // Written as a negation so that NaN also ends here and never reaches the integer cast.
  if (!(n >= 2)) return 2;
  return static_cast<int>(std::min(n, 64.0));
}

// Clearing keeps the vectors' capacity, so a pooled record can usually be refilled without
// allocating.
void flatPath::reset() {
  pts.clear();
  starts.clear();
  closed.clear();
  keptPts.clear();
  keptStarts.clear();
  keptClosed.clear();
  dash.clear();
  phase.clear();
  evenOdd = false;
  trimmed = false;
  kept = 0;
  period = 0;
  cap = kCapRound;
  join = kJoinRound;
  miter = kDefaultMiter;
}

std::span<const Vec2> flatPath::subpath(size_t i) const {
  size_t end = i + 1 < starts.size() ? starts[i + 1] : pts.size();
  return std::span<const Vec2>(pts).subspan(starts[i], end - starts[i]);
}

// Each polyline is treated as closed, whatever its flag says, by joining the last vertex to the
// first. A ray towards larger x adds 1 or -1 per crossed edge; every crossing flips the parity, so
// the same sum serves the even-odd rule.
bool flatPath::contains(float x, float y) const {
  int winding = 0;
  for (size_t i = 0; i < subpaths(); ++i) {
    std::span<const Vec2> line = subpath(i);
    for (size_t j = 0; j < line.size(); ++j) {
      Vec2 p = line[j];
      Vec2 q = line[(j + 1) % line.size()];
      // The half-open test counts a vertex shared by two edges once when the outline passes
      // through it, and skips horizontal edges, which would divide by zero below.
      if ((y >= p.Y) == (y >= q.Y)) continue;
      if (x < p.X + (y - p.Y) * (q.X - p.X) / (q.Y - p.Y)) winding += q.Y > p.Y ? 1 : -1;
    }
  }
  return evenOdd ? (winding & 1) != 0 : winding != 0;
}

// The range covers the length of all polylines together, not of each one. With two open lines of
// 100, 0.25 to 0.75 keeps 50 to 150: the second half of the first and the first half of the
// second. When from is not below to, nothing is kept.
void flatPath::trim(float from, float to, float base) {
  float total = 0;
  for (size_t i = 0; i < subpaths(); ++i) {
    std::span<const Vec2> line = subpath(i);
    for (size_t j = 0; j + 1 < line.size(); ++j) total += distance(line[j], line[j + 1]);
    if (closed[i]) total += distance(line.back(), line.front());
  }
  trimmed = true;
  float a = from * total;
  float b = to * total;
  kept = std::max(0.0f, b - a);
  phase.clear();
  keptPts.clear();
  keptStarts.clear();
  keptClosed.clear();
  float pos = 0;
  for (size_t i = 0; i < subpaths(); ++i) {
    std::span<const Vec2> line = subpath(i);
    float s0 = pos;
    bool piece = false;
    size_t segments = closed[i] ? line.size() : line.size() - 1;
    for (size_t j = 0; j < segments; ++j) {
      Vec2 p = line[j];
      Vec2 q = line[(j + 1) % line.size()];
      float d = distance(p, q);
      float lo = std::max(a, pos);
      float hi = std::min(b, pos + d);
      float at = pos;
      pos += d;
      if (d == 0) continue;
      if (hi <= lo) {
        piece = false;
        continue;
      }
      float t0 = (lo - at) / d;
      float t1 = (hi - at) / d;
      if (!piece) {
        keptStarts.push_back(static_cast<uint32_t>(keptPts.size()));
        // Pieces are open even when cut from a closed polyline, and even when the range covers all
        // of it.
        keptClosed.push_back(0);
        keptPts.push_back(lerp(p, q, t0));
        // Moves the phase on by the piece's distance from its polyline's start, so the dashes stay
        // where the untrimmed outline had them.
        if (!dash.empty()) phase.push_back(base + lo - s0);
      }
      keptPts.push_back(lerp(p, q, t1));
      // The next segment may extend this piece only if this one was kept up to its end.
      piece = t1 >= 1;
    }
  }
  // The trimmed outline takes the main place and the full one moves to the kept vectors.
  std::swap(pts, keptPts);
  std::swap(starts, keptStarts);
  std::swap(closed, keptClosed);
}

Path& Path::Reset() {
  cmds.clear();
  dash.clear();
  trimFrom = 0;
  trimTo = 1;
  trimmed = false;
  cap = kCapRound;
  join = kJoinRound;
  // Zero stands for unset: flatten then leaves the flatPath's default limit in place.
  miter = 0;
  dashOffset = 0;
  rule = kFillNonZero;
  return *this;
}

Path& Path::add(uint8_t op, std::initializer_list<float> pts) {
  pathCmd& c = cmds.emplace_back();
  c.op = op;
  std::copy(pts.begin(), pts.end(), c.pts);
  return *this;
}

Path& Path::MoveTo(float x, float y) { return add(kOpMove, {x, y}); }

Path& Path::LineTo(float x, float y) { return add(kOpLine, {x, y}); }

Path& Path::QuadTo(float cx, float cy, float x, float y) { return add(kOpQuad, {cx, cy, x, y}); }

Path& Path::CubeTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  return add(kOpCubic, {c1x, c1y, c2x, c2y, x, y});
}

Path& Path::Close() { return add(kOpClose, {}); }

Path& Path::Cap(uint8_t c) {
  cap = c;
  return *this;
}

Path& Path::Join(uint8_t j) {
  join = j;
  if (j == kJoinMiter) installMitreReach();
  return *this;
}

Path& Path::MiterLimit(float m) {
  if (!std::isfinite(m)) base::Fatal("ui: miter limit values must be finite");
  // The lower bound of 1 also keeps a set limit apart from the zero that means unset.
  miter = std::max(m, 1.0f);
  return *this;
}

Path& Path::Dash(std::span<const float> pattern, float offset) {
  if (!std::isfinite(offset)) base::Fatal("ui: dash values must be finite");
  dashOffset = offset;
  // Cleared before the pattern is checked, so a negative entry or a zero sum leaves a solid line,
  // not the previous dashes.
  dash.clear();
  float sum = 0;
  for (float v : pattern) {
    if (!std::isfinite(v)) base::Fatal("ui: dash values must be finite");
    if (v < 0) return *this;
    sum += v;
  }
  if (!(sum > 0)) return *this;
  dash.assign(pattern.begin(), pattern.end());
  // Dashes and gaps alternate, so an odd pattern is doubled to keep their roles the same in every
  // period: {6, 2, 1} becomes {6, 2, 1, 6, 2, 1}.
  if (pattern.size() % 2 == 1) dash.insert(dash.end(), pattern.begin(), pattern.end());
  installDashRoutines();
  return *this;
}

Path& Path::FillRule(uint8_t r) {
  rule = r;
  return *this;
}

Path& Path::Trim(float from, float to) {
  if (!std::isfinite(from) || !std::isfinite(to)) base::Fatal("ui: trim values must be finite");
  trimFrom = std::clamp(from, 0.0f, 1.0f);
  trimTo = std::clamp(to, 0.0f, 1.0f);
  trimmed = true;
  return *this;
}

Path& Path::Circle(float cx, float cy, float r) {
  // The control distance that makes a quarter cubic hug its circle.
  const float k = 0.5522848f * r;
  // The outline starts at the rightmost point and heads for (cx, cy + r), which is also where
  // trimming and dashes start counting.
  MoveTo(cx + r, cy);
  CubeTo(cx + r, cy + k, cx + k, cy + r, cx, cy + r);
  CubeTo(cx - k, cy + r, cx - r, cy + k, cx - r, cy);
  CubeTo(cx - r, cy - k, cx - k, cy - r, cx, cy - r);
  CubeTo(cx + k, cy - r, cx + r, cy - k, cx + r, cy);
  return Close();
}

// Takes control points as they are, so the box encloses a curve but may be larger: a quad from (0,
// 0) over (50, 100) to (100, 0) reports a height of 100 though it only reaches 50. Trim and stroke
// are not considered, and an empty path gives a zero rectangle.
scene::Rect Path::Bounds() const {
  bool any = false;
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (const pathCmd& c : cmds) {
    for (int i = 0; i < pointsOf(c.op); ++i) {
      float x = c.pts[2 * i];
      float y = c.pts[2 * i + 1];
      if (!any) {
        minX = maxX = x;
        minY = maxY = y;
        any = true;
        continue;
      }
      minX = std::min(minX, x);
      minY = std::min(minY, y);
      maxX = std::max(maxX, x);
      maxY = std::max(maxY, y);
    }
  }
  return {minX, minY, maxX - minX, maxY - minY};
}

bool Path::Contains(float x, float y) const {
  if (cmds.empty()) return false;
  flatPool& pool = containsPool();
  std::unique_ptr<flatPath> fp = pool.take();
  flatten(*fp, kContainsScale);
  // The point is scaled like the outline. As flatten has already trimmed it, only the kept part is
  // tested.
  bool inside = fp->contains(kContainsScale * x, kContainsScale * y);
  pool.give(std::move(fp));
  return inside;
}

void Path::flatten(flatPath& fp, float s) const {
  fp.reset();
  fp.cap = cap;
  fp.join = join;
  fp.evenOdd = rule == kFillEvenOdd;
  if (miter != 0) fp.miter = miter;
  for (float d : dash) {
    fp.dash.push_back(d * s);
    fp.period += d * s;
  }
  if (!(fp.period > 0)) fp.dash.clear();

  flattener f{fp};
  Vec2 cur;
  Vec2 start;
  // After a close, the next segment starts again at the closed polyline's
  // first point, which becomes the new polyline's first vertex.
  auto begin = [&] {
    if (!f.open()) fp.pts.push_back(cur);
  };
  for (const pathCmd& c : cmds) {
    Vec2 p0{c.pts[0] * s, c.pts[1] * s};
    Vec2 p1{c.pts[2] * s, c.pts[3] * s};
    Vec2 p2{c.pts[4] * s, c.pts[5] * s};
    switch (c.op) {
      case kOpMove:
        f.end(/*closed=*/false);
        fp.pts.push_back(p0);
        cur = start = p0;
        break;
      case kOpLine:
        begin();
        fp.pts.push_back(p0);
        cur = p0;
        break;
      case kOpQuad: {
        begin();
        // A quad has one control point less, so its end is passed twice and the last leg adds no
        // length.
        int n = curveSteps(cur, p0, p1, p1);
        // Starts at 1 because the curve's first point is already in the polyline. At k = n, t is
        // exactly 1, so the curve ends on its end point without drift.
        for (int k = 1; k <= n; ++k) {
          float t = static_cast<float>(k) / static_cast<float>(n);
          float u = 1 - t;
          float a = u * u, b = 2 * u * t, d = t * t;
          fp.pts.push_back({a * cur.X + b * p0.X + d * p1.X, a * cur.Y + b * p0.Y + d * p1.Y});
        }
        cur = p1;
        break;
      }
      case kOpCubic: {
        begin();
        int n = curveSteps(cur, p0, p1, p2);
        for (int k = 1; k <= n; ++k) {
          float t = static_cast<float>(k) / static_cast<float>(n);
          float u = 1 - t;
          float a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
          fp.pts.push_back({a * cur.X + b * p0.X + d * p1.X + e * p2.X,
                            a * cur.Y + b * p0.Y + d * p1.Y + e * p2.Y});
        }
        cur = p2;
        break;
      }
      case kOpClose:
        // With no open polyline, as after a second close in a row, there is nothing to close.
        if (!f.open()) break;
        f.end(/*closed=*/true);
        cur = start;
        break;
      default:
        break;
    }
  }
  f.end(/*closed=*/false);
  // Every polyline starts the dash pattern anew at the same offset. This must precede the trim,
  // which replaces the phases with one per piece.
  if (!fp.dash.empty()) fp.phase.assign(fp.starts.size(), dashOffset * s);
  if (trimmed) fp.trim(trimFrom, trimTo, dashOffset * s);
}

}  // namespace orvo::ui
