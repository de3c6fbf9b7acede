#pragma once

// The compiled render tree: everything the renderer needs, with references,
// units and percentages already resolved. A node carries its own transform
// (applied after its parent's), group opacity, clip and mask; a shape carries
// its path and resolved paints. Gradients, clip paths and masks are shared by
// every node that refers to them, so the tree is a directed acyclic graph.
//
// All records live in one renderTree arena and point at each other with raw
// pointers; the arena is immutable once compiled (but for the stroke outlines
// that shapes keep, each made once under its own flag) and may be read from
// any number of threads.

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "orvo/internal/svg/values.h"
#include "orvo/internal/vec/geometry.h"
#include "orvo/internal/vec/path.h"
#include "orvo/internal/vec/polys.h"
#include "orvo/internal/vec/stroker.h"

namespace orvo::svg {

enum class Spread : uint8_t { kPad = 0, kReflect = 1, kRepeat = 2 };

struct stop {
  // 0 to 1, never below the previous stop's.
  double offset = 0;
  rgba color;
  // Use the caller's colour in place of color.
  bool current = false;
  double opacity = 1;
};

struct gradient {
  bool radial = false;
  // objectBoundingBox units.
  bool bbox = true;
  vec::matrix m;
  Spread spread = Spread::kPad;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double cx = 0, cy = 0, r = 0, fx = 0, fy = 0, fr = 0;
  // Never empty when referenced from a paint.
  std::vector<stop> stops;
};

struct paint {
  PaintKind kind = PaintKind::kNone;
  rgba color;
  const gradient* grad = nullptr;
};

struct shape {
  vec::path path;
  paint fill;
  paint stroke;
  double fillOpacity = 1;
  double strokeOpacity = 1;
  bool evenOdd = false;
  double width = 1;
  double miter = 4;
  vec::Cap cap = vec::Cap::kButt;
  vec::Join join = vec::Join::kMiter;
  std::vector<double> dashes;
  double dashOffset = 0;
  bool strokeFirst = false;
  // Whether the stroke takes nothing from the scale it is drawn at
  // (straight segments only, no dashes, no round joins or caps): its outline
  // in the path's own coordinates is then made by the first draw that needs
  // it and kept, and later draws transform it instead of stroking the path
  // again (the same points either way).
  bool keepsOutline = false;
  // Filled once under outlineMade, then only read.
  mutable std::once_flag outlineMade;
  mutable vec::polys outline;
};

struct clipDef;
struct maskDef;

struct node {
  vec::matrix m;
  double opacity = 1;
  const clipDef* clip = nullptr;
  const maskDef* mask = nullptr;
  const struct shape* shape = nullptr;
  std::vector<const node*> kids;
  // In the node's own coordinates (before m).
  vec::box bbox;
  bool hasBox = false;
  // Can take its group opacity while painting, without a layer.
  bool single = false;
  // Reaches its parent in one compositing step.
  bool flat = false;
};

struct clipDef {
  // clipPathUnits objectBoundingBox.
  bool bbox = false;
  vec::matrix m;
  // Shape nodes (path and evenOdd only), or use nodes holding one.
  std::vector<const node*> kids;
  const clipDef* clip = nullptr;
};

struct maskDef {
  // maskUnits objectBoundingBox.
  bool units = true;
  // maskContentUnits objectBoundingBox.
  bool content = false;
  vec::box region;
  bool alpha = false;
  std::vector<const node*> kids;
};

// Owns every record of one compiled document. Deques keep addresses stable.
struct renderTree {
  std::deque<node> nodes;
  std::deque<struct shape> shapes;
  std::deque<gradient> gradients;
  std::deque<clipDef> clips;
  std::deque<maskDef> masks;
};

}  // namespace orvo::svg
