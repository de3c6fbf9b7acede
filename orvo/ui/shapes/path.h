#pragma once

// Path is the vector outline that draw callbacks build and hand to the
// painter to fill or stroke. It records commands in points together with its
// stroke and fill settings; nothing is drawn or hit tested from the commands
// themselves. Both go through flatPath: the path flattened into polylines at
// one device scale, carrying the scaled stroke settings, the dash pattern
// with a phase per polyline, and an optional trim to a part of its length.
//
//   ui::Path p;
//   p.MoveTo(0, 0).LineTo(10, 0).QuadTo(10, 10, 0, 10).Close();
//   p.Dash(std::array<float, 2>{4, 2}, 0).Cap(kCapButt);
//   ui::flatPath fp;
//   p.flatten(fp, /*scale=*/2);   // fp.pts in device pixels
//
// Thread contract: a Path and a flatPath belong to one thread at a time.
// Contains may run on several threads at once (its scratch comes from a
// guarded pool).

#include <cstdint>
#include <span>
#include <vector>

#include "orvo/internal/scene/geometry.h"

namespace orvo::ui {

// Line caps, joins and fill rules of a Path.
inline constexpr uint8_t kCapRound = 0;
inline constexpr uint8_t kCapButt = 1;
inline constexpr uint8_t kCapSquare = 2;
inline constexpr uint8_t kJoinRound = 0;
inline constexpr uint8_t kJoinMiter = 1;
inline constexpr uint8_t kJoinBevel = 2;
inline constexpr uint8_t kFillNonZero = 0;
inline constexpr uint8_t kFillEvenOdd = 1;

// The miter limit of a path that sets none.
inline constexpr float kDefaultMiter = 4;

// One command: op 0 move, 1 line, 2 quadratic (control, end), 3 cubic
// (control, control, end), 4 close; unused point slots are zero.
struct pathCmd {
  uint8_t op = 0;
  float pts[6] = {};
};

// A path flattened into polylines at one device scale. Scratch owned by
// whoever flattens, reused from call to call.
struct flatPath {
  // Every vertex in device pixels, polyline after polyline.
  std::vector<scene::Vec2> pts;
  // Index in pts of each polyline's first vertex.
  std::vector<uint32_t> starts;
  // Per polyline: closed by a close command.
  std::vector<uint8_t> closed;
  bool evenOdd = false;
  bool trimmed = false;
  // After a trim, the kept length in device pixels.
  float kept = 0;
  // The trim builds into these, then trades them with pts, starts, closed.
  std::vector<scene::Vec2> keptPts;
  std::vector<uint32_t> keptStarts;
  std::vector<uint8_t> keptClosed;
  uint8_t cap = kCapRound;
  uint8_t join = kJoinRound;
  float miter = kDefaultMiter;
  // The dash pattern in device pixels (even in count) and its sum; empty
  // when solid.
  std::vector<float> dash;
  float period = 0;
  // Per polyline: the dash phase at its first vertex, in device pixels.
  std::vector<float> phase;

  // Empties every list (keeping storage) and restores the defaults.
  void reset();
  size_t subpaths() const { return starts.size(); }
  // The vertices of polyline i.
  std::span<const scene::Vec2> subpath(size_t i) const;
  // Whether (x, y) is inside, every polyline counted as closed, by the
  // winding rule: the crossing edge's span is half-open, so at a vertex's
  // height an edge counts when that vertex is its upper end (smaller y).
  bool contains(float x, float y) const;
  // Cuts the polylines down to the part between fractions from and to of
  // their total length; every kept piece is open. base is the dash phase at
  // the start of each polyline.
  void trim(float from, float to, float base);
};

class Path {
 public:
  // Empties the commands and the dash pattern, keeping their storage, and
  // clears every setting.
  Path& Reset();
  Path& MoveTo(float x, float y);
  Path& LineTo(float x, float y);
  Path& QuadTo(float cx, float cy, float x, float y);
  Path& CubeTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  Path& Close();
  Path& Cap(uint8_t c);
  Path& Join(uint8_t j);
  // Limits below 1 count as 1; a non-finite limit stops the program.
  Path& MiterLimit(float m);
  // Dashes with the pattern (on, off, on, ...) shifted by offset, in points.
  // An odd-length pattern repeats once so on and off alternate; a negative
  // value or a zero sum leaves the path solid; a non-finite value stops the
  // program.
  Path& Dash(std::span<const float> pattern, float offset);
  Path& FillRule(uint8_t r);
  // Keeps only the part between fractions from and to of the length, each
  // clamped to 0..1; a non-finite fraction stops the program.
  Path& Trim(float from, float to);
  // A closed circle of four cubics, clockwise on screen (y down).
  Path& Circle(float cx, float cy, float r);

  // The smallest rectangle holding every point, control points included;
  // the zero rectangle for a path with no points.
  scene::Rect Bounds() const;
  // Whether (x, y) in points is inside by the path's fill rule; false for an
  // empty path.
  bool Contains(float x, float y) const;

  // Fills fp with the path flattened at device scale s.
  void flatten(flatPath& fp, float s) const;

  const std::vector<pathCmd>& commands() const { return cmds; }

 private:
  Path& add(uint8_t op, std::initializer_list<float> pts);

  std::vector<pathCmd> cmds;
  float trimFrom = 0;
  float trimTo = 1;
  bool trimmed = false;
  uint8_t cap = kCapRound;
  uint8_t join = kJoinRound;
  float miter = 0;
  std::vector<float> dash;
  float dashOffset = 0;
  uint8_t rule = kFillNonZero;
};

// Segments for a curve with control polygon p0..p3 in device pixels:
// 2·√(polygon length), truncated, within 2..64.
int curveSteps(scene::Vec2 p0, scene::Vec2 p1, scene::Vec2 p2, scene::Vec2 p3);

}  // namespace orvo::ui
