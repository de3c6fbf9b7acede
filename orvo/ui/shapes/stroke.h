#pragma once

// Stroking and filling flattened paths into the vector rasteriser. A stroke
// becomes closed outlines (the shared vec::stroker's segments, joins and
// caps) that the rasteriser fills by the non-zero rule; what the toolkit adds
// on top is its dash walk, whose phase continues from polyline to polyline
// and joins a dash across a closed polyline's start into one piece, and the
// reach that bounds how far an outline sticks out past its points.
//
//   vec::Rasterizer r;  r.Reset(w, h);
//   strokeInto(r, bufs, fp, /*hw=*/2, x0, y0);
//   r.Mask(pix, w);
//
// The dash routines and the mitre reach sit in process-wide slots that
// Path::Dash and Path::Join(kJoinMiter) fill once (guarded against
// concurrent first calls); a path can only be dashed or mitred after them.
//
// Thread contract: the functions use only their arguments; strokeBufs is
// scratch of one owner (the engine), reused from call to call.

#include <cstddef>
#include <span>
#include <vector>

#include "orvo/internal/scene/geometry.h"
#include "orvo/internal/vec/polys.h"
#include "orvo/internal/vec/rasterizer.h"
#include "orvo/internal/vec/stroker.h"
#include "orvo/ui/shapes/path.h"

namespace orvo::ui {

// Dash boundaries one stroking call makes before the rest of its strokes
// are drawn solid.
inline constexpr int kMaxDashCuts = 65536;
// Points closer than this to the last point of a dash piece are not added.
inline constexpr float kApart = 1.0f / 64;
// How far a round part's chords may stray from the circle, in pixels.
inline constexpr double kArcTolerance = 0.02;

struct strokeBufs {
  // The polyline being stroked, without repeated points.
  std::vector<scene::Vec2> line;
  // The dash piece being built, and the first piece of a closed polyline,
  // kept to be joined to its last.
  std::vector<scene::Vec2> dash;
  std::vector<scene::Vec2> head;
  // Dash boundaries made in the current stroking call.
  int cuts = 0;
  // The outline builder, its one-polyline input and the outlines of the
  // current call.
  vec::stroker outliner;
  vec::polys in;
  vec::polys outline;
};

// Adds every polyline of fp, minus (ox, oy), to r as a closed polygon.
void fillInto(vec::Rasterizer& r, const flatPath& fp, float ox, float oy);
// Writes r's coverage by fp's fill rule.
void fillMask(vec::Rasterizer& r, const flatPath& fp, std::span<uint8_t> pix, int64_t stride);
// Adds the outline of fp stroked at half-width hw (pixels), minus (ox, oy),
// to r; its coverage is then r's non-zero mask.
void strokeInto(vec::Rasterizer& r, strokeBufs& b, const flatPath& fp, float hw, float ox,
                float oy);
// Appends the outline of one polyline to b.outline; a single point is a dot
// (round, or square with sides along (dx, dy), or nothing for butt caps).
void strokeLine(strokeBufs& b, std::span<const scene::Vec2> pts, bool closed, const flatPath& fp,
                float hw, float dx, float dy);
// Appends p unless it lies within kApart of the last point.
std::vector<scene::Vec2>& appendApart(std::vector<scene::Vec2>& pts, scene::Vec2 p);

// The dash entry in force at phase (even: a dash, odd: a gap) and how much
// of it remains.
struct dashPos {
  size_t index = 0;
  float remaining = 0;
};
dashPos dashAt(const flatPath& fp, float phase);
// Appends the outlines of the dashes of one polyline starting at phase.
void strokeDashes(strokeBufs& b, std::span<const scene::Vec2> pts, bool closed, const flatPath& fp,
                  float hw, float phase);
// Snaps every dash phase to a quarter pixel within one period, so that a
// shape's cache key does not follow sub-pixel drift of its phase.
void snapDashPhases(flatPath& fp);
// How far the outline of a stroke of half-width hw may reach past the
// points.
float reach(const flatPath& fp, float hw);
// The largest miter ratio among the joins of fp drawn mitred (1.001 when
// none is), with a little slack.
float mitredReach(const flatPath& fp);

// Fill the process-wide slots; each runs once for the process.
void installDashRoutines();
void installMitreReach();

}  // namespace orvo::ui
