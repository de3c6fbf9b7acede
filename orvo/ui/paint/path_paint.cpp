/*
 * Turns paths into coverage masks held by the text system and drawn as glyphs. The public calls
 * flatten a path in pixels into the runtime's one scratch, and drawPathPaint measures, snaps and
 * hashes those points, then asks for one whole mask or for a grid of tiles. The scratch is
 * overwritten by the next path, so flattening must come right before drawing. Polylines can skip
 * masks and become rounded boxes on an accelerated painter.
 */
#include "orvo/ui/paint/path_paint.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "orvo/ui/core/key.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/startup.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {

namespace {

using scene::Vec2;

// Mask key tags of fills by rule; a stroke's tag carries its half-width.
constexpr uint64_t kFillNonZeroTag = 1;
constexpr uint64_t kFillEvenOddTag = 3;
constexpr uint64_t kStrokeTag = 2;
// The closing mark of each polyline in a mask key.
constexpr uint8_t kClosedMark = 0xFE;
constexpr uint8_t kOpenMark = 0xFF;

// Appends the raw bytes of v in the machine's own order, so keys built this way hold only between
// machines of the same byte order.
template <class T>
void put(std::string& bytes, T v) {
  char raw[sizeof v];
  std::memcpy(raw, &v, sizeof v);
  bytes.append(raw, sizeof v);
}

// Creates the scratch on first use. All paths of one runtime share it, so a reference to its flat
// path is good only until the next path is flattened.
pathScratch& scratchOf(engine& rt) {
  if (!rt.paths) rt.paths = std::make_shared<pathScratch>();
  return *rt.paths;
}

// Calls fn(p, q) for every outline segment of fp: polylines of fills and
// closed polylines of strokes include their closing segment.
template <class Fn>
void eachSegment(const flatPath& fp, bool fill, Fn fn) {
  // Every subpath needs at least one point, because back() and front() are read even when no inner
  // segment exists.
  for (size_t i = 0; i < fp.subpaths(); ++i) {
    std::span<const Vec2> line = fp.subpath(i);
    for (size_t j = 0; j + 1 < line.size(); ++j) fn(line[j], line[j + 1]);
    if (fill || fp.closed[i] != 0) fn(line.back(), line.front());
  }
}

// A winding of 2 is inside by the non-zero rule and outside by even-odd. The low bit also tells
// odd from even for negative windings.
bool insideBy(int winding, bool evenOdd) { return evenOdd ? (winding & 1) != 0 : winding != 0; }

}  // namespace

pathScratch::pathScratch() {
  // The callback holds this object's address, so the scratch must stay where it was built.
  rasterize = [this] { return rasterizePath(); };
}

// Draws what job describes, which pathMask sets just before. A full job skips the rasterizer, and
// a half-width of 0 means a fill.
text::MaskPixels pathScratch::rasterizePath() {
  text::MaskPixels m;
  m.W = job.w;
  m.H = job.h;
  m.Pix.assign(static_cast<size_t>(job.w) * static_cast<size_t>(job.h), job.full ? 255 : 0);
  if (job.full) return m;
  raster.Reset(job.w, job.h);
  if (job.hw > 0) {
    strokeInto(raster, stroke, *job.f, job.hw, job.x0, job.y0);
    raster.Mask(m.Pix, job.w);
  } else {
    fillInto(raster, *job.f, job.x0, job.y0);
    fillMask(raster, *job.f, m.Pix, job.w);
  }
  return m;
}

// Offset and size both enter the hash: tiles at the right and bottom edges can be smaller than the
// rest.
uint64_t tileKey(uint64_t key, int32_t x, int32_t y, int32_t w, int32_t h) {
  char bytes[24];
  std::memcpy(bytes, &key, 8);
  std::memcpy(bytes + 8, &x, 4);
  std::memcpy(bytes + 12, &y, 4);
  std::memcpy(bytes + 16, &w, 4);
  std::memcpy(bytes + 20, &h, 4);
  return hashBytesSeeded(maskSeed(), std::string_view(bytes, sizeof bytes));
}

// Hashes what shapes the mask and leaves out its place and colour. Points count in quarter pixels
// from the box's corner: x = 10.25 with bx = 8 gives 9, and so does 15.25 with bx = 13, so a path
// moved by whole pixels finds its old mask.
uint64_t pathKey(std::string& bytes, const flatPath& fp, float hw, float bx, float by) {
  bytes.clear();
  bool stroke = hw > 0;
  bool dashed = stroke && !fp.dash.empty();
  if (stroke) {
    // A positive half-width has non-zero bits, so after the shift this value exceeds 255 and
    // cannot equal a fill tag.
    put(bytes, (uint64_t{std::bit_cast<uint32_t>(hw)} << 8) + kStrokeTag);
    put(bytes, fp.cap);
    put(bytes, fp.join);
    // The limit matters to miter joins alone; writing 0 for the others lets strokes that look the
    // same share a key.
    put(bytes, fp.join == kJoinMiter ? fp.miter : 0.0f);
    // The count keeps dash lengths from being read as the points that follow.
    put(bytes, static_cast<uint32_t>(fp.dash.size()));
    for (float d : fp.dash) put(bytes, d);
  } else {
    put(bytes, fp.evenOdd ? kFillEvenOddTag : kFillNonZeroTag);
  }
  for (size_t i = 0; i < fp.subpaths(); ++i) {
    for (Vec2 p : fp.subpath(i)) {
      put(bytes, std::round(4 * (p.X - bx)));
      put(bytes, std::round(4 * (p.Y - by)));
    }
    if (dashed) put(bytes, i < fp.phase.size() ? fp.phase[i] : 0.0f);
    put(bytes, fp.closed[i] != 0 ? kClosedMark : kOpenMark);
  }
  return hashBytesSeeded(maskSeed(), bytes);
}

void installWave() {
  if (stages().wave) return;
  stages().wave = [](Painter& p, float x0, float x1, float centre, float d, Color c) {
    // A sine of wavelength 6·d and amplitude 0.75·d about an axis 0.75·d
    // below the centre, in segments 0.75·d long at most.
    if (p.rt == nullptr) return;
    float axis = centre + 0.75f * d;
    // With d = 2 and a span of 10, 10 / 1.5 = 6.67 gives 7 segments; an empty span still gets 1.
    int n = std::max(1, static_cast<int>(std::ceil((x1 - x0) / (0.75f * d))));
    Path& path = scratchOf(*p.rt).wave;
    // The wave arrives in pixels while StrokePath takes points and scales them again, hence the
    // divisions.
    path.Reset().MoveTo(x0 / p.scale, axis / p.scale);
    for (int i = 1; i <= n; ++i) {
      float x = x0 + static_cast<float>(i) * (x1 - x0) / static_cast<float>(n);
      double phase = 2 * std::numbers::pi * (x - x0) / (6 * d);
      float y = axis - 0.75f * d * static_cast<float>(std::sin(phase));
      path.LineTo(x / p.scale, y / p.scale);
    }
    p.StrokePath(path, d / p.scale, c);
  };
}

void Painter::FillPath(const Path& path, Color colour) {
  if (rt == nullptr) return;
  path.flatten(scratchOf(*rt).flat, scale);
  drawPathPaint(nullptr, nullptr, 0, colour);
}

void Painter::FillPathGradient(const Path& path, const LinearGradient& g) {
  if (rt == nullptr) return;
  path.flatten(scratchOf(*rt).flat, scale);
  // The start colour also tints the glyphs; its alpha does not decide whether a gradient is drawn.
  drawPathPaint(&g, nullptr, 0, g.From);
}

void Painter::FillPathConicGradient(const Path& path, const ConicGradient& g) {
  if (rt == nullptr) return;
  path.flatten(scratchOf(*rt).flat, scale);
  drawPathPaint(nullptr, &g, 0, Color{255, 255, 255, 255});
}

namespace {

// The fade of a trimmed stroke shorter than its width, so that a stroke
// trimmed to nothing shows no cap: 1 when none applies.
float trimFade(const flatPath& fp, float w) {
  // Kept length and width are compared in pixels: 1.5 kept of a stroke 6 wide fades to 0.25. Butt
  // caps add no length, so they need no fade.
  if (!fp.trimmed || fp.cap == kCapButt || !(w > 0) || !(fp.kept < w)) return 1;
  return fp.kept / w;
}

}  // namespace

void Painter::StrokePath(const Path& path, float width, Color colour) {
  if (rt == nullptr || !(width > 0)) return;
  flatPath& fp = scratchOf(*rt).flat;
  path.flatten(fp, scale);
  float w = width * scale;
  colour.A = glyphAlpha(colour.A, trimFade(fp, w));
  drawPathPaint(nullptr, nullptr, w, colour);
}

void Painter::StrokePathGradient(const Path& path, float width, const LinearGradient& g) {
  if (rt == nullptr || !(width > 0)) return;
  flatPath& fp = scratchOf(*rt).flat;
  path.flatten(fp, scale);
  float w = width * scale;
  float fade = trimFade(fp, w);
  LinearGradient faded = g;
  faded.From.A = glyphAlpha(g.From.A, fade);
  faded.To.A = glyphAlpha(g.To.A, fade);
  drawPathPaint(&faded, nullptr, w, faded.From);
}

void Painter::StrokePathConicGradient(const Path& path, float width, const ConicGradient& g) {
  if (rt == nullptr || !(width > 0)) return;
  flatPath& fp = scratchOf(*rt).flat;
  path.flatten(fp, scale);
  float w = width * scale;
  float saved = opacity;
  // The fade goes through the painter's opacity, leaving the caller's colour stops untouched; the
  // old value must be put back after drawing.
  opacity *= trimFade(fp, w);
  drawPathPaint(nullptr, &g, w, Color{255, 255, 255, 255});
  opacity = saved;
}

void Painter::StrokePolyline(std::span<const Point> points, float width, Color colour) {
  if (rt == nullptr || !(width > 0) || !std::isfinite(width) || colour.A == 0) return;
  float w = width * scale;
  if (!std::isfinite(w)) return;
  flatPath& fp = scratchOf(*rt).flat;
  fp.reset();
  uint32_t first = 0;
  // Closes the run of points since first. A run of one point is dropped, so A, B, NaN, C, NaN, D,
  // E leaves two open lines, AB and DE.
  auto endRun = [&] {
    if (fp.pts.size() - first >= 2) {
      fp.starts.push_back(first);
      fp.closed.push_back(0);
    } else {
      fp.pts.resize(first);
    }
    first = static_cast<uint32_t>(fp.pts.size());
  };
  for (Point p : points) {
    Vec2 q{p.X * scale, p.Y * scale};
    if (!std::isfinite(q.X) || !std::isfinite(q.Y)) {
      endRun();
      continue;
    }
    fp.pts.push_back(q);
  }
  endRun();
  if (fp.subpaths() == 0) return;
  // Where capsules overlap, a translucent colour would be blended twice and show darker joints.
  // Two points make at most one capsule, so they may be translucent.
  if (Accelerated() && ((colour.A == 255 && opacity == 1) || points.size() == 2)) {
    // Capsules: round caps and joins by overlap, which an opaque colour
    // cannot show.
    for (size_t i = 0; i < fp.subpaths(); ++i) {
      std::span<const Vec2> line = fp.subpath(i);
      for (size_t j = 0; j + 1 < line.size(); ++j) {
        Vec2 p = line[j];
        Vec2 q = line[j + 1];
        float len = std::hypot(q.X - p.X, q.Y - p.Y);
        // Two finite points can lie so far apart that their distance overflows.
        if (!std::isfinite(len)) continue;
        scene::Op op;
        op.Kind = scene::OpKind::kFill;
        // The box lies along the x axis with the segment's start at the origin, and the transform
        // turns it into place. From (0, 0) to (3, 4) the length is 5, c = 0.6 and s = 0.8, which
        // takes (5, 0) to (3, 4). A segment of no length stays unturned and draws a disc.
        op.Rect = {-w / 2, -w / 2, len + w, w};
        op.Radii = {w / 2, w / 2, w / 2, w / 2};
        op.Color = {colour.R, colour.G, colour.B, colour.A};
        op.Wide = wide(colour, {}, {});
        op.Opacity = opacity;
        float c = 1;
        float s = 0;
        if (len > 0) {
          c = (q.X - p.X) / len;
          s = (q.Y - p.Y) / len;
        }
        op.Transform = scene::Affine{c, s, -s, c, p.X, p.Y, 0, 0, true};
        add(std::move(op));
      }
    }
    return;
  }
  drawPathPaint(nullptr, nullptr, w, colour);
}

// Draws the scratch's flat path, changing its points in place; w is in pixels, and 0 fills.
void Painter::drawPathPaint(const LinearGradient* lg, const ConicGradient* cg, float w,
                            Color colour) {
  if (rt == nullptr || rt->text == nullptr) return;
  pathScratch& ps = scratchOf(*rt);
  flatPath& fp = ps.flat;
  if (fp.subpaths() == 0) return;
  float hw = w > 0 ? w / 2 : 0;
  float minX = fp.pts[0].X, minY = fp.pts[0].Y, maxX = minX, maxY = minY;
  for (Vec2 p : fp.pts) {
    minX = std::min(minX, p.X);
    minY = std::min(minY, p.Y);
    maxX = std::max(maxX, p.X);
    maxY = std::max(maxY, p.Y);
  }
  // Comparisons with NaN are false, so this refuses NaN as well as boxes that are empty or too
  // large, before any size becomes an int.
  auto sizeOk = [](float v) { return v > 0 && v <= kMaxPathBox; };
  float ox = std::floor(minX - hw);
  float oy = std::floor(minY - hw);
  if (!sizeOk(std::ceil(maxX + hw - ox) + 1) || !sizeOk(std::ceil(maxY + hw - oy) + 1)) return;
  // Quarter-pixel points keep the key still under sub-pixel jitter.
  for (Vec2& p : fp.pts) {
    // With ox = 10, x = 10.3 becomes 10 + round(1.2) / 4 = 10.25. This must precede pathKey, so
    // that the hash and the rasterizer see the same points.
    p.X = ox + std::round(4 * (p.X - ox)) / 4;
    p.Y = oy + std::round(4 * (p.Y - oy)) / 4;
  }
  if (hw > 0 && !fp.dash.empty()) snapDashPhases(fp);
  float r = reach(fp, hw);
  float bx = std::floor(minX - r);
  float by = std::floor(minY - r);
  float fw = std::ceil(maxX + r - bx) + 1;
  float fh = std::ceil(maxY + r - by) + 1;
  if (!sizeOk(fw) || !sizeOk(fh)) return;
  auto W = static_cast<int>(fw);
  auto H = static_cast<int>(fh);

  scene::Glyph tmpl;
  tmpl.Color = {colour.R, colour.G, colour.B, glyphAlpha(colour.A, opacity)};
  if (lg == nullptr && cg == nullptr && tmpl.Color.A == 0) return;
  tmpl.Wide = glyphWide(colour);
  uint64_t key = pathKey(ps.keyBytes, fp, hw, bx, by);

  bool big = W > kPathTile || H > kPathTile;
  bool huge = W > kMaxWholeMask || H > kMaxWholeMask;
  uint64_t paint = rt->paints;
  // Huge paths are tiled at once; big ones only while the paint number has not passed ps.crowded,
  // where 0 means the atlas has not filled up.
  bool tiled = huge || (big && ps.crowded != 0 && paint <= ps.crowded);
  if (paint != ps.largePaint) {
    ps.large.clear();
    ps.largePaint = paint;
  }
  auto first = static_cast<int32_t>(s->Glyphs.size());
  if (!tiled) {
    if (pathMask(key, W, H, false, hw, bx, by, tmpl)) {
      if (big) ps.large.push_back(key);
    } else {
      // The atlas is full: big masks of this paint give way together, and
      // big paths are tiled for a while.
      ps.crowded = paint + kCrowdedPaints;
      rt->text->Unkeep(ps.large);
      tiled = big;
    }
  }
  // pathTiles refuses before it adds any glyph, so falling back to the whole mask cannot draw the
  // path twice. Huge paths have no such fallback.
  if (tiled && !pathTiles(key, W, H, hw, bx, by, tmpl) && !huge)
    pathMask(key, W, H, false, hw, bx, by, tmpl);
  auto end = static_cast<int32_t>(s->Glyphs.size());
  if (end <= first) return;
  if (lg == nullptr && cg == nullptr) {
    glyphOp(first);
    return;
  }
  scene::Op op;
  op.Kind = scene::OpKind::kGlyphs;
  op.Start = first;
  op.End = end;
  // The painted bounds, without the mask's padding, so that a gradient spans the shape itself.
  op.Rect = {minX - hw, minY - hw, maxX - minX + 2 * hw, maxY - minY + 2 * hw};
  op.Opacity = opacity;
  if (lg != nullptr) {
    gradient(op, *lg);
    op.Wide = wide(lg->From, lg->To, {});
  } else {
    conic(op, cg->Stops, cg->Oklab, cg->Center, cg->Angle);
  }
  add(std::move(op));
}

bool Painter::pathMask(uint64_t key, int w, int h, bool full, float hw, float x0, float y0,
                       const scene::Glyph& tmpl) {
  pathScratch& ps = scratchOf(*rt);
  // The job must describe exactly what the key was hashed from, and must be set before Mask, which
  // is handed the callback that reads it.
  ps.job = {&ps.flat, w, h, hw, x0, y0, full};
  text::GlyphImage img = rt->text->Mask(key, ps.rasterize);
  if (!img.OK) return false;
  scene::Glyph g = tmpl;
  placeMask(g, img, x0, y0);
  s->Glyphs.push_back(g);
  return true;
}

// Covers the visible part of the mask with tiles. Tiles an edge may touch get masks of their own,
// and the others are either wholly inside or empty. Returns false when the tiles or their pixels
// exceed the limits, and true when nothing is visible.
bool Painter::pathTiles(uint64_t key, int W, int H, float hw, float bx, float by,
                        const scene::Glyph& tmpl) {
  pathScratch& ps = scratchOf(*rt);
  const flatPath& fp = ps.flat;
  constexpr float T = kPathTile;
  Rect vis = Visible();
  float vx = vis.X * scale, vy = vis.Y * scale, vw = vis.W * scale, vh = vis.H * scale;
  auto c0 = static_cast<int>(std::max(0.0f, std::floor((vx - bx - 1) / T)));
  auto c1 = static_cast<int>(std::min(std::ceil((vx + vw - bx + 1) / T), std::ceil(W / T)));
  auto r0 = static_cast<int>(std::max(0.0f, std::floor((vy - by - 1) / T)));
  auto r1 = static_cast<int>(std::min(std::ceil((vy + vh - by + 1) / T), std::ceil(H / T)));
  if (c1 <= c0 || r1 <= r0) return true;
  int cols = c1 - c0;
  int rows = r1 - r0;
  // Widened first, since the product of two ints could overflow.
  if (static_cast<int64_t>(cols) * rows > kMaxPathTiles) return false;
  ps.reached.assign(static_cast<size_t>(cols) * rows, 0);
  bool fill = hw == 0;

  // Mark the tiles each segment's padded band can touch.
  float pad = 2 + reach(fp, hw);
  eachSegment(fp, fill, [&](Vec2 a, Vec2 b) {
    Vec2 p{a.X - bx, a.Y - by};
    Vec2 q{b.X - bx, b.Y - by};
    float ymin = std::min(p.Y, q.Y);
    float ymax = std::max(p.Y, q.Y);
    int iLo = std::max(r0, static_cast<int>(std::ceil((ymin - pad) / T - 1)));
    int iHi = std::min(r1 - 1, static_cast<int>(std::floor((ymax + pad) / T)));
    for (int i = iLo; i <= iHi; ++i) {
      float lo = T * i - pad;
      float hi = T * (i + 1) + pad;
      if (ymax < lo || ymin > hi) continue;
      float xa = p.X, xb = q.X;
      // Clips the segment to this row's padded band, so a long diagonal marks the tiles along it
      // and not its whole bounding box. A level segment keeps its full width, which also avoids
      // dividing by zero.
      if (p.Y != q.Y) {
        float ta = (lo - p.Y) / (q.Y - p.Y);
        float tb = (hi - p.Y) / (q.Y - p.Y);
        float t0 = std::max(0.0f, std::min(ta, tb));
        float t1 = std::min(1.0f, std::max(ta, tb));
        xa = p.X + t0 * (q.X - p.X);
        xb = p.X + t1 * (q.X - p.X);
      }
      int jLo = std::max(c0, static_cast<int>(std::floor((std::min(xa, xb) - pad) / T)));
      int jHi = std::min(c1 - 1, static_cast<int>(std::floor((std::max(xa, xb) + pad) / T)));
      for (int j = jLo; j <= jHi; ++j)
        ps.reached[static_cast<size_t>(i - r0) * cols + (j - c0)] = 1;
    }
  });

  auto tileW = [&](int j) { return std::min(W - kPathTile * j, kPathTile); };
  auto tileH = [&](int i) { return std::min(H - kPathTile * i, kPathTile); };
  int64_t budget = 0;
  for (int i = r0; i < r1; ++i) {
    for (int j = c0; j < c1; ++j) {
      // Only edge tiles count: full ones share a mask by size.
      if (ps.reached[static_cast<size_t>(i - r0) * cols + (j - c0)] == 0) continue;
      budget += int64_t{tileW(j) + 1} * (tileH(i) + 1);
    }
  }
  if (budget > kMaxEdgeTilePixels) return false;

  for (int i = r0; i < r1; ++i) {
    const uint8_t* row = &ps.reached[static_cast<size_t>(i - r0) * cols];
    ps.cross.clear();
    // Crossings help only to decide unreached tiles of a fill, so rows without any skip the work.
    if (fill && std::find(row, row + cols, 0) != row + cols) {
      // No edge comes near an unreached tile, so one sample at the centre of its first pixel
      // settles the whole tile.
      float line = T * i + 0.5f;
      eachSegment(fp, true, [&](Vec2 a, Vec2 b) {
        Vec2 p{a.X - bx, a.Y - by};
        Vec2 q{b.X - bx, b.Y - by};
        // Counting an end on the line as below it makes a vertex shared by two segments count
        // once, and leaves out level segments, whose division would be by zero.
        if ((p.Y >= line) == (q.Y >= line)) return;
        float x = p.X + (line - p.Y) * (q.X - p.X) / (q.Y - p.Y);
        ps.cross.push_back({x, q.Y > p.Y ? 1 : -1});
      });
    }
    for (int j = c0; j < c1; ++j) {
      int tw = tileW(j);
      int th = tileH(i);
      float x0 = bx + T * j;
      float y0 = by + T * i;
      if (row[j - c0] != 0) {
        pathMask(tileKey(key, kPathTile * j, kPathTile * i, tw, th), tw, th, false, hw, x0, y0,
                 tmpl);
        continue;
      }
      if (!fill) continue;
      int winding = 0;
      // Crossings left of the sample add up: with +1 at x = 10 and -1 at x = 90, a sample at 40.5
      // has winding 1 and is inside, while one at 100.5 has 0.
      for (const pathCrossing& c : ps.cross) {
        if (c.x < T * j + 0.5f) winding += c.dir;
      }
      // A full tile depends on its size alone, so its key leaves out the path. Offsets of -1 keep
      // it apart from edge tiles, whose offsets are never negative.
      if (insideBy(winding, fp.evenOdd))
        pathMask(tileKey(0, -1, -1, tw, th), tw, th, true, hw, x0, y0, tmpl);
    }
  }
  return true;
}

}  // namespace orvo::ui
