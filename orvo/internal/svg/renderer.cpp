#include "orvo/internal/svg/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>
#include <optional>

#include "base/error.h"
#include "orvo/internal/svg/pixels.h"

namespace orvo::svg {

namespace {

// Coordinates at or beyond this magnitude are not drawn: float32 pixel
// arithmetic stops being exact there.
constexpr double kMaxCoordinate = 16777216;

}  // namespace

zeroedBytes::zeroedBytes(size_t n)
    : bytes_(static_cast<uint8_t*>(std::calloc(n == 0 ? 1 : n, 1)), freeer{/*owned=*/true}) {
  if (!bytes_) base::Fatal("svg: out of memory for a layer");
}

void zeroedBytes::freeer::operator()(uint8_t* p) const {
  if (owned) std::free(p);
}

irect irect::unionWith(const irect& o) const {
  if (empty()) return o;
  if (o.empty()) return *this;
  return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

void renderer::resize(int width, int height) {
  if (width == w && height == h) return;
  w = width;
  h = height;
  free_.clear();
}

void renderer::begin(const rgba& currentColor) {
  current = currentColor;
  drawsLeft_ = kMaxNodeDraws;
  dashesLeft_ = kMaxDashes;
  layersOut_ = 0;
}

std::unique_ptr<layer> renderer::layer(Purpose purpose) {
  size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (purpose == Purpose::kEffect && layersOut_ >= kMinLayers &&
      (static_cast<size_t>(layersOut_) + 1) * bytes > kMaxLayerBytes) {
    return nullptr;
  }
  ++layersOut_;
  if (!free_.empty()) {
    std::unique_ptr<struct layer> l = std::move(free_.back());
    free_.pop_back();
    return l;
  }
  int wide = ((w + kChunk - 1) / kChunk + 63) / 64;
  auto l = std::make_unique<struct layer>(bytes, static_cast<size_t>(wide) * h);
  l->wordsWide = wide;
  return l;
}

std::unique_ptr<layer> renderer::rootOn(uint8_t* pixels) {
  ++layersOut_;
  return std::make_unique<struct layer>(pixels);
}

void renderer::handBack(std::unique_ptr<struct layer> root) {
  --layersOut_;
  root.reset();
}

void renderer::release(std::unique_ptr<struct layer> l) {
  --layersOut_;
  if (!l->dirty.empty()) {
    l->eachMarked(w, [&](const irect& t) {
      uint8_t* row = l->pix.data() + (static_cast<size_t>(t.y0) * w + t.x0) * 4;
      std::fill(row, row + static_cast<size_t>(t.width()) * 4, 0);
    });
    std::fill(l->marks.begin() + static_cast<std::ptrdiff_t>(l->dirty.y0) * l->wordsWide,
              l->marks.begin() + static_cast<std::ptrdiff_t>(l->dirty.y1) * l->wordsWide, 0);
  }
  l->dirty = {};
  free_.push_back(std::move(l));
}

void renderer::node(const struct node& n, struct layer& target, double opacity,
                    const vec::matrix& parent) {
  if (drawsLeft_ <= 0) return;
  --drawsLeft_;
  double o = opacity * n.opacity;
  if (!(o > 0)) return;
  vec::matrix m = parent.mul(n.m);
  if (!n.clip && !n.mask && (n.opacity >= 1 || n.single)) {
    content(n, target, o, m);
    return;
  }
  std::unique_ptr<struct layer> l = layer(Purpose::kEffect);
  if (!l) {
    content(n, target, o, m);
    return;
  }
  content(n, *l, 1, m);
  if (n.clip) clip(*l, *n.clip, n, m);
  if (n.mask) mask(*l, *n.mask, n, m);
  composite(target, *l, o);
  release(std::move(l));
}

void renderer::content(const struct node& n, struct layer& target, double opacity,
                       const vec::matrix& m) {
  if (const shape* s = n.shape) {
    if (s->strokeFirst) {
      stroke(*s, target, opacity, n, m);
      fill(*s, target, opacity, n, m);
    } else {
      fill(*s, target, opacity, n, m);
      stroke(*s, target, opacity, n, m);
    }
    return;
  }
  for (const struct node* kid : n.kids) node(*kid, target, opacity, m);
}

void renderer::fill(const shape& s, struct layer& target, double opacity, const struct node& n,
                    const vec::matrix& m) {
  if (s.fill.kind == PaintKind::kNone) return;
  flat_.reset();
  s.path.flatten(vec::Space::kDevice, flat_, m);
  irect r;
  if (!coverRuns(flat_, s.evenOdd, &r)) return;
  paint(target, r, s.fill, opacity * s.fillOpacity, n, m);
}

void renderer::stroke(const shape& s, struct layer& target, double opacity, const struct node& n,
                      const vec::matrix& m) {
  if (s.stroke.kind == PaintKind::kNone || !(s.width > 0)) return;
  double stretch = m.stretch();
  if (!(stretch > 0)) return;
  stroker_.hw = s.width / 2;
  stroker_.join = s.join;
  stroker_.cap = s.cap;
  stroker_.miter = s.miter;
  stroker_.tol = 0.1 / stretch;
  if (s.keepsOutline) {
    std::call_once(s.outlineMade, [&] {
      flat_.reset();
      s.path.flatten(vec::Space::kPath, flat_, m);
      stroker_.out = &s.outline;
      stroker_.stroke(flat_);
    });
    outline_ = s.outline;
  } else if (!outlineOf(s, m, stretch)) {
    return;
  }
  outline_.transform(m);
  irect r;
  if (!coverRuns(outline_, /*evenOdd=*/false, &r)) return;
  paint(target, r, s.stroke, opacity * s.strokeOpacity, n, m);
}

bool renderer::outlineOf(const shape& s, const vec::matrix& m, double stretch) {
  flat_.reset();
  s.path.flatten(vec::Space::kPath, flat_, m);
  const vec::polys* lines = &flat_;
  if (!s.dashes.empty()) {
    // A matrix without an inverse flattens the stroke to no area.
    std::optional<vec::matrix> back = m.invert();
    if (!back) return false;
    dashed_.reset();
    // Dashes are made only where their stroke can reach the picture, so a
    // path far longer than the picture costs what its visible part costs. A
    // stroke reaches half its width from its centre line, a square cap
    // sqrt(2) times that and a miter join up to the miter limit times that.
    double corner =
        s.join == vec::Join::kMiter ? std::max(s.miter, std::numbers::sqrt2) : std::numbers::sqrt2;
    double reach = s.width / 2 * corner * stretch + 1;
    vec::dashWindow window{m, *back, -reach, -reach, w + reach, h + reach};
    vec::dash(flat_, s.dashes, dashed_, &dashesLeft_, s.dashOffset, &window);
    lines = &dashed_;
  }
  outline_.reset();
  stroker_.out = &outline_;
  stroker_.stroke(*lines);
  return true;
}

bool renderer::bounds(const vec::polys& p, irect* r) const {
  if (p.len() == 0) return false;
  vec::extent ext;
  for (size_t i = 0; i < p.len(); ++i) {
    for (const vec::point& q : p.poly(i)) {
      if (!(q.x > -kMaxCoordinate && q.x < kMaxCoordinate && q.y > -kMaxCoordinate &&
            q.y < kMaxCoordinate)) {
        return false;
      }
      ext.add(q);
    }
  }
  irect box{static_cast<int>(std::floor(ext.left)), static_cast<int>(std::floor(ext.top)),
            static_cast<int>(std::ceil(ext.right)) + 1,
            static_cast<int>(std::ceil(ext.bottom)) + 1};
  box = {std::max(box.x0, 0), std::max(box.y0, 0), std::min(box.x1, w), std::min(box.y1, h)};
  if (box.empty()) return false;
  *r = box;
  return true;
}

bool renderer::rasterize(const vec::polys& p, irect* r) {
  if (!bounds(p, r)) return false;
  depositIn(p, *r);
  return true;
}

void renderer::depositIn(const vec::polys& p, const irect& box) {
  z_.Reset(box.width(), box.height());
  for (size_t i = 0; i < p.len(); ++i) z_.Polygon(p.poly(i), box.x0, box.y0);
}

bool renderer::cover(const vec::polys& p, bool evenOdd, irect* r) {
  if (!rasterize(p, r)) return false;
  size_t area = static_cast<size_t>(r->width()) * static_cast<size_t>(r->height());
  if (cov_.size() < area) cov_.resize(area);
  std::span<uint8_t> out(cov_.data(), area);
  if (evenOdd) {
    z_.MaskEvenOdd(out, r->width());
  } else {
    z_.Mask(out, r->width());
  }
  return true;
}

namespace {

bool whole(float v) { return std::floor(v) == v; }

// Whether the closed polyline is an axis-aligned rectangle with whole-number
// corners once placed as rasterize places it (relative to box, in floats);
// if so its corners go to c.
bool wholeRectangle(std::span<const vec::point> line, const irect& box, float c[4]) {
  size_t n = line.size();
  if (n == 5 && line[4].x == line[0].x && line[4].y == line[0].y) n = 4;
  if (n != 4) return false;
  float x[4], y[4];
  for (size_t i = 0; i < 4; ++i) {
    x[i] = static_cast<float>(line[i].x - box.x0);
    y[i] = static_cast<float>(line[i].y - box.y0);
    if (!whole(x[i]) || !whole(y[i])) return false;
  }
  bool across = y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0];
  bool down = x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0];
  if (!across && !down) return false;
  c[0] = x[0];
  c[1] = y[0];
  c[2] = x[2];
  c[3] = y[2];
  return true;
}

// Whether the closed polyline of four corners (a fifth repeating the first
// may follow) is an axis-aligned rectangle once placed as rasterize places
// it; if so its corners, so placed, go to x and y.
bool axisRectangle(std::span<const vec::point> line, const irect& box, float x[4], float y[4]) {
  size_t n = line.size();
  if (n == 5 && line[4].x == line[0].x && line[4].y == line[0].y) n = 4;
  if (n != 4) return false;
  for (size_t i = 0; i < 4; ++i) {
    x[i] = static_cast<float>(line[i].x - box.x0);
    y[i] = static_cast<float>(line[i].y - box.y0);
  }
  bool across = y[0] == y[1] && x[1] == x[2] && y[2] == y[3] && x[3] == x[0];
  bool down = x[0] == x[1] && y[1] == y[2] && x[2] == x[3] && y[3] == y[0];
  return across || down;
}

}  // namespace

bool renderer::tallRectangleRuns(std::span<const vec::point> line, const irect& box,
                                 vec::Rasterizer::Rule rule) {
  float x[4], y[4];
  if (!axisRectangle(line, box, x, y)) return false;
  float top = std::min(y[0], y[2]);
  float bottom = std::max(y[0], y[2]);
  if (!(top >= 0 && bottom <= static_cast<float>(box.height()))) return false;
  int first = static_cast<int>(std::floor(top));
  int last = static_cast<int>(std::ceil(bottom)) - 1;
  if (last - first < 3) return false;
  // Rows first, first + 1 and last stand for all: moving the top down by
  // first and the bottom by last - 2 (whole numbers, so both moves are exact
  // for coordinates below 2^24) leaves each kept row's edge crossing, hence
  // every deposit, bit for bit as it was, and the rows between first and
  // last all take the deposits of row first + 1.
  float topShift = static_cast<float>(first);
  float bottomShift = static_cast<float>(last - 2);
  for (float& v : y) v = v == top ? v - topShift : v - bottomShift;
  z_.Reset(box.width(), 3);
  z_.MoveTo(x[0], y[0]);
  for (size_t i = 1; i < line.size(); ++i) z_.LineTo(x[i % 4], y[i % 4]);
  z_.ClosePath();
  z_.Runs(rule, &runs_);
  // Row k of the three stands for the rows from start[k] to start[k + 1].
  const int start[4] = {first, first + 1, last, last + 1};
  for (vec::coverageRun& run : runs_.runs) {
    int from = static_cast<int>(run.y);
    int to = from + static_cast<int>(run.rows);
    run.y = start[from];
    run.rows = start[to] - start[from];
  }
  return true;
}

bool renderer::coverRuns(const vec::polys& p, bool evenOdd, irect* r) {
  vec::Rasterizer::Rule rule =
      evenOdd ? vec::Rasterizer::Rule::kEvenOdd : vec::Rasterizer::Rule::kNonZero;
  if (!bounds(p, r)) return false;
  if (p.len() == 1) {
    // Rectangles, the commonest fill of all, skip depositing on whole pixels
    // and deposit three rows otherwise.
    float c[4];
    if (wholeRectangle(p.poly(0), *r, c)) {
      vec::RectangleRuns(c[0], c[1], c[2], c[3], r->width(), r->height(), &runs_);
      return true;
    }
    if (tallRectangleRuns(p.poly(0), *r, rule)) return true;
  }
  depositIn(p, *r);
  z_.Runs(rule, &runs_);
  return true;
}

void renderer::composite(struct layer& target, const struct layer& source, double opacity) {
  const irect& d = source.dirty;
  if (d.empty()) return;
  double o = opacity > 0 ? std::min(opacity, 1.0) : 0;
  uint32_t k = static_cast<uint32_t>(255 * o + 0.5);
  source.eachMarked(w, [&](const irect& sq) {
    target.mark(sq);
    size_t row = (static_cast<size_t>(sq.y0) * w) * 4;
    // Onto a stretch of transparent black the source at full opacity is the
    // result, whole.
    if (k == 255) {
      uint8_t* t = target.pix.data() + row + static_cast<size_t>(sq.x0) * 4;
      size_t bytes = static_cast<size_t>(sq.width()) * 4;
      if (allZero(t, bytes)) {
        std::memcpy(t, source.pix.data() + row + static_cast<size_t>(sq.x0) * 4, bytes);
        return;
      }
    }
    for (int x = sq.x0; x < sq.x1; ++x) {
      const uint8_t* s = source.pix.data() + row + static_cast<size_t>(x) * 4;
      if (s[3] == 0) continue;
      uint8_t* t = target.pix.data() + row + static_cast<size_t>(x) * 4;
      if (k != 255) {
        overScaled(t, s, k);
        continue;
      }
      overPixel(t, s);
    }
  });
  target.dirty = target.dirty.unionWith(d);
}

void renderer::scale(struct layer& l, std::span<const uint8_t> mask) {
  const irect& d = l.dirty;
  size_t i = 0;
  for (int y = d.y0; y < d.y1; ++y) {
    uint8_t* p = l.pix.data() + (static_cast<size_t>(y) * w + d.x0) * 4;
    for (int x = d.x0; x < d.x1; ++x, p += 4) {
      // Eight pixels the mask keeps whole are stepped over at once.
      if (x + 8 <= d.x1) {
        uint64_t eight;
        std::memcpy(&eight, mask.data() + i, 8);
        if (eight == ~uint64_t{0}) {
          i += 8;
          x += 7;
          p += 28;
          continue;
        }
      }
      uint32_t v = mask[i++];
      if (v == 255) continue;
      if (v == 0) {
        p[0] = p[1] = p[2] = p[3] = 0;
        continue;
      }
      for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(div255(v * p[c]));
    }
  }
}

}  // namespace orvo::svg
