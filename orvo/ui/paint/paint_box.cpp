// Box decoration and the drawing calls of draw callbacks: every op starts
// from a preset (continuous corners for boxes), is filled in device pixels
// and reaches the scene through add().

#include <algorithm>
#include <cmath>
#include <numbers>

#include "orvo/internal/scene/radii.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/host/web_view.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {

namespace {

// Cap applied by stops() to each gradient; entries past it are dropped.
constexpr size_t kMaxStops = 32;

scene::Color sceneColor(Color c) { return {c.R, c.G, c.B, c.A}; }

scene::Radii scaled(const scene::Radii& r, float s) {
  return {r[0] * s, r[1] * s, r[2] * s, r[3] * s};
}

// False for an empty list, so a conic or radial fill without stops draws nothing.
bool anyStopShows(const std::vector<GradientStop>& stops) {
  return std::ranges::any_of(stops, [](const GradientStop& st) { return st.Color.A > 0; });
}

// Opacity is left for the caller to set from the painter, since this helper has no access to it.
scene::Op shadowPreset(bool inset) {
  scene::Op op;
  op.Kind = scene::OpKind::kShadow;
  op.Continuous = true;
  op.Inset = inset;
  return op;
}

}  // namespace

scene::Op Painter::fillOp() const {
  scene::Op op;
  op.Kind = scene::OpKind::kFill;
  op.Continuous = true;
  op.Opacity = opacity;
  return op;
}

// The paint is still unset on return: the caller fills it with gradient(), conic() or radial(),
// which read op.Rect and so need it snapped first.
scene::Op Painter::roundedFillOp(const Rect& r, float radius) const {
  scene::Op op = fillOp();
  op.Rect = snap(r);
  op.Radii = scaled({radius, radius, radius, radius}, scale);
  return op;
}

// Rounds to whole pixels but never lets a visible border vanish: 0.3 at scale 2 is 0.6 and becomes
// 1, and 0.2 at scale 1 rounds to 0 but is raised to 1. Zero and negative widths pass through
// unchanged.
float Painter::borderPixels(float w) const {
  return w > 0 ? std::max(1.f, std::round(w * scale)) : w;
}

void Painter::fill(const scene::Rect& box, float borderWidth, const scene::Radii& radii,
                   Color color, Color borderColor) {
  scene::Op op = fillOp();
  op.Rect = snap(box);
  op.Radii = scaled(radii, scale);
  op.Color = sceneColor(color);
  op.BorderColor = sceneColor(borderColor);
  if (borderWidth > 0) {
    float px = borderPixels(borderWidth);
    op.Border = {px, px, px, px};
  }
  // The border colour enters the wide record only when a border is really drawn.
  op.Wide = wide(color, Color{}, borderWidth > 0 ? borderColor : Color{});
  add(std::move(op));
}

// Paints the node's fill and, where possible, its border in a single op. An op has one set of
// gradient fields, so a gradient border cannot share it with the fill: the fill is then painted by
// a nested call with withBorder false, and border() adds a second op on top. That flag also ends
// the recursion, as it makes inlineBorder false.
void Painter::background(const node& e, bool withBorder, const scene::Rect& box) {
  const nodeExtra& extra = e.extra();
  bool gradBorder = extra.grads != nullptr && extra.grads->border != kBorderPaintColor;
  bool anyBorder = e.border[0] > 0 || e.border[1] > 0 || e.border[2] > 0 || e.border[3] > 0;
  // A gradient border counts even when borderC is fully transparent, because its colours come from
  // the stops.
  bool inlineBorder = withBorder && anyBorder && (e.borderC.A > 0 || gradBorder);
  if (inlineBorder && gradBorder) {
    background(e, false, box);
    border(e, box);
    return;
  }
  bool shows = false;
  switch (e.fill) {
    case kFillSolid:
      shows = e.bg.A > 0;
      break;
    case kFillLinear:
      shows = extra.grad.From.A > 0 || extra.grad.To.A > 0 || anyStopShows(extra.grad.Stops);
      break;
    case kFillStripes:
      shows = e.bg.A > 0 || e.rare().stripes.c.A > 0;
      break;
    case kFillConic:
      shows = extra.grads != nullptr && anyStopShows(extra.grads->conic.Stops);
      break;
    case kFillRadial:
      shows = extra.grads != nullptr && anyStopShows(extra.grads->radial.Stops);
      break;
    case kFillMaterial:
      // The material paints itself and shows stays false, so the code below adds at most the
      // border, over the material.
      if (e.rare().material != nullptr) e.rare().material->PaintMaterial(*this, box, e.radius);
      break;
    default:
      break;
  }
  if (!shows && !inlineBorder) return;
  scene::Op op = fillOp();
  op.Rect = snap(box);
  op.Radii = scaled(e.radius, scale);
  op.Color = sceneColor(e.bg);
  // The toolkit colours behind op.Color and op.Color2, for the wide record.
  Color first = e.bg;
  Color second;
  if (inlineBorder) {
    for (int i = 0; i < 4; i++) op.Border[i] = borderPixels(e.border[i]);
    op.BorderColor = sceneColor(e.borderC);
    op.Dashed = e.extra().borderStyle == BorderStyle::kDashed;
  }
  if (shows) {
    switch (e.fill) {
      case kFillLinear:
        gradient(op, extra.grad);
        // With explicit stops the colours live in the scene's stop list, so both wide colours are
        // blanked.
        first = extra.grad.Stops.empty() ? extra.grad.From : Color{};
        second = extra.grad.Stops.empty() ? extra.grad.To : Color{};
        break;
      case kFillStripes: {
        double angle = static_cast<double>(e.rare().stripes.angle) * std::numbers::pi / 180;
        // Stripes are at least half a pixel wide, and a negative gap counts as 0. The gradient
        // fields hold the direction, the stripe width and the repeat distance: width 4 and gap 6
        // at scale 2 give 8 and 20, and angle 0 gives the direction (1, 0).
        float width = std::max(0.5f, e.rare().stripes.width * scale);
        op.Paint = scene::PaintKind::kStripes;
        op.Color = sceneColor(e.rare().stripes.c);
        op.Color2 = sceneColor(e.bg);
        first = e.rare().stripes.c;
        second = e.bg;
        op.Gradient = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)),
                       width, width + std::max(0.f, e.rare().stripes.gap * scale)};
        break;
      }
      case kFillConic:
        conic(op, extra.grads->conic.Stops, extra.grads->conic.Oklab, extra.grads->conic.Center,
              extra.grads->conic.Angle);
        first = Color{};
        break;
      case kFillRadial:
        radial(op, extra.grads->radial.Stops, extra.grads->radial.Oklab, extra.grads->radial.Center,
               extra.grads->radial.Radius);
        first = Color{};
        break;
      default:
        break;
    }
  } else {
    // Only the border is to be drawn. e.bg was copied into the op above and may be visible for a
    // material fill, where it would cover what the material has just painted.
    op.Color = {};
    first = Color{};
  }
  // Replaces the record gradient() may have written, which lacks the border colour.
  op.Wide = wide(first, second, inlineBorder ? e.borderC : Color{});
  add(std::move(op));
}

// Adds an op that carries only the border, leaving the fill colour at its default. The gradient
// helpers write into the same fields as for a fill, and BorderPaint marks them as belonging to the
// border.
void Painter::border(const node& e, const scene::Rect& box) {
  const nodeExtra& extra = e.extra();
  scene::Op op = fillOp();
  op.Rect = snap(box);
  op.Radii = scaled(e.radius, scale);
  for (int i = 0; i < 4; i++) op.Border[i] = borderPixels(e.border[i]);
  op.BorderColor = sceneColor(e.borderC);
  op.Dashed = e.extra().borderStyle == BorderStyle::kDashed;
  if (extra.grads != nullptr && extra.grads->border != kBorderPaintColor) {
    op.BorderPaint = true;
    op.BorderColor = {255, 255, 255, 255};
    if (extra.grads->border == kBorderPaintLinear) {
      // Works on a copy, because a plain two-colour gradient is turned into two stops here. That
      // sends gradient() down its stop path, which leaves op.Color, op.Color2 and op.Wide alone;
      // the other path would put From and To into the fill colours. Start and End both 0 mean the
      // full range, so the stops then sit at 0 and 1.
      LinearGradient g = extra.grads->borderLinear;
      if (g.Stops.empty()) {
        float end = (g.Start == 0 && g.End == 0) ? 1 : g.End;
        g.Stops = {{g.From, g.Start}, {g.To, end}};
      }
      gradient(op, g);
    } else {
      const ConicGradient& g = extra.grads->borderConic;
      conic(op, g.Stops, g.Oklab, g.Center, g.Angle);
    }
  } else {
    op.Wide = wide(Color{}, Color{}, e.borderC);
  }
  add(std::move(op));
}

// Turns the angle into a start and an end point in pixels; op.Rect must be set before. Angle 0
// points up and 90 points right. The line runs through the centre and is just long enough for its
// ends to line up with the box's corners: a 200 by 100 box at 90 degrees gives half = 100, from
// the left edge to the right one.
void Painter::gradient(scene::Op& op, const LinearGradient& g) {
  const scene::Rect& r = op.Rect;
  double theta = static_cast<double>(g.Angle) * std::numbers::pi / 180;
  float dx = static_cast<float>(std::sin(theta));
  float dy = static_cast<float>(-std::cos(theta));
  float half = 0.5f * (std::abs(r.W * dx) + std::abs(r.H * dy));
  float cx = r.X + r.W / 2;
  float cy = r.Y + r.H / 2;
  float p0x = cx - half * dx, p0y = cy - half * dy;
  float p1x = cx + half * dx, p1y = cy + half * dy;
  float length = 2 * half;
  if (!g.Stops.empty()) {
    op.Paint = g.Oklab ? scene::PaintKind::kLinearStopsOklab : scene::PaintKind::kLinearStops;
    op.Stops = stops(g.Stops);
    // A box with next to no extent along the axis would put both points in one place, so the end
    // is moved half a pixel along the direction.
    if (half < 0.25f) {
      p1x = p0x + 0.5f * dx;
      p1y = p0y + 0.5f * dy;
    }
    op.Gradient = {p0x, p0y, p1x, p1y};
    return;
  }
  float start = g.Start;
  float end = g.End;
  // Both left at 0 means the whole line, not an empty range.
  if (start == 0 && end == 0) end = 1;
  op.Paint = g.Oklab ? scene::PaintKind::kLinearOklab : scene::PaintKind::kLinear;
  op.Color = sceneColor(g.From);
  op.Color2 = sceneColor(g.To);
  op.Wide = wide(g.From, g.To, Color{});
  float q0x = p0x + (p1x - p0x) * start, q0y = p0y + (p1y - p0y) * start;
  float q1x = 0, q1y = 0;
  // Keeps at least half a pixel between the points, also when end lies before start. With length
  // 200 the limit is 0.0025, so start = end = 0.5 becomes a half-pixel step at the middle: a hard
  // edge.
  if (end - start < 0.5f / std::max(1.f, length)) {
    q1x = q0x + 0.5f * dx;
    q1y = q0y + 0.5f * dy;
  } else {
    q1x = p0x + (p1x - p0x) * end;
    q1y = p0y + (p1y - p0y) * end;
  }
  op.Gradient = {q0x, q0y, q1x, q1y};
}

void Painter::conic(scene::Op& op, const std::vector<GradientStop>& list, bool oklab, Point centre,
                    float angle) {
  // The centre is a fraction of the box, and (0, 0) stands for "not set", meaning the middle. For
  // a box at (10, 20) of 200 by 100, the centre (0.25, 0.5) lands on pixel (60, 70).
  if (centre.X == 0 && centre.Y == 0) centre = {0.5f, 0.5f};
  const scene::Rect& r = op.Rect;
  op.Paint = oklab ? scene::PaintKind::kConicStopsOklab : scene::PaintKind::kConicStops;
  op.Gradient = {r.X + centre.X * r.W, r.Y + centre.Y * r.H,
                 static_cast<float>(std::numbers::pi * angle / 180), 0};
  op.Stops = stops(list);
}

void Painter::radial(scene::Op& op, const std::vector<GradientStop>& list, bool oklab, Point centre,
                     float radius) {
  if (centre.X == 0 && centre.Y == 0) centre = {0.5f, 0.5f};
  const scene::Rect& r = op.Rect;
  float cx = r.X + centre.X * r.W;
  float cy = r.Y + centre.Y * r.H;
  float rr = radius * scale;
  // Without a positive radius the gradient reaches the farthest corner: from the middle of a 200
  // by 100 box, fx = 100 and fy = 50 give about 111.8.
  if (rr <= 0) {
    float fx = std::max(std::abs(cx - r.X), std::abs(r.X + r.W - cx));
    float fy = std::max(std::abs(cy - r.Y), std::abs(r.Y + r.H - cy));
    rr = std::sqrt(fx * fx + fy * fy);
  }
  op.Paint = oklab ? scene::PaintKind::kRadialStopsOklab : scene::PaintKind::kRadialStops;
  // The lower bound keeps the radius above zero for an empty box.
  op.Gradient = {cx, cy, std::max(rr, 0.5f), 0};
  op.Stops = stops(list);
}

// Appends the stops to the scene's shared list and returns their half-open index range; an empty
// list gives two equal indices. Positions never go backwards, since each is raised to the largest
// so far: 0, 0.6, 0.4 are stored as 0, 0.6, 0.6. Starting from minus infinity lets a negative
// first position through.
std::array<int32_t, 2> Painter::stops(const std::vector<GradientStop>& list) {
  auto first = static_cast<int32_t>(s->Stops.size());
  float at = -std::numeric_limits<float>::infinity();
  for (size_t i = 0; i < list.size() && i < kMaxStops; i++) {
    at = std::max(at, list[i].At);
    s->Stops.push_back({sceneColor(list[i].Color), at});
  }
  return {first, static_cast<int32_t>(s->Stops.size())};
}

void Painter::shadow(const scene::Rect& box, const scene::Radii& radii, float dx, float dy,
                     float blur, float spread, Color color) {
  scene::Radii grown = radii;
  // Rounded corners follow the spread while square ones stay square: radius 8 with spread 4
  // becomes 12, and with spread -10 it stops at 0.
  for (float& r : grown) {
    if (r > 0) r = std::max(0.f, r + spread);
  }
  scene::Op op = shadowPreset(false);
  op.Opacity = opacity;
  op.Rect = snap(box.X + dx - spread, box.Y + dy - spread, box.W + 2 * spread, box.H + 2 * spread);
  op.Radii = scaled(grown, scale);
  op.Color = sceneColor(color);
  op.Wide = wide(color, Color{}, Color{});
  op.Blur = blur * scale;
  // The casting box goes along without offset or spread, next to the moved and grown shadow shape.
  op.Cast = snap(box);
  op.CastRadii = scaled(radii, scale);
  add(std::move(op));
}

// Here op.Rect describes the lit opening, not the shadow: the shadow falls between that opening
// and the padding edge kept in op.Cast. The radii are brought to pixels once at the top, so later
// steps must not scale them again.
void Painter::insetShadow(const scene::Rect& box, const scene::Radii& radii,
                          const std::array<float, 4>& borders, float dx, float dy, float blur,
                          float spread, Color color) {
  float sc = scale;
  scene::Rect b = snap(box);
  scene::Radii rr = scene::FitRadii(b, scaled(radii, sc));
  if (borders[0] > 0 || borders[1] > 0 || borders[2] > 0 || borders[3] > 0) {
    scene::Float4 px{};
    // Uses the same rounding as the drawn border, so that the shadow starts exactly where the
    // border ends.
    for (int i = 0; i < 4; i++) px[i] = borderPixels(borders[i]);
    scene::InnerShape inner = scene::InnerRadii(b, rr, px);
    b = inner.Rect;
    rr = inner.Radii;
  }
  // The borders may have used up the whole box.
  if (b.W <= 0 || b.H <= 0) return;
  scene::Radii hole = rr;
  for (float& r : hole) {
    if (r > 0) r = std::max(0.f, r - spread * sc);
  }
  scene::Op op = shadowPreset(true);
  op.Opacity = opacity;
  // A positive spread narrows the opening and thickens the shadow: with b.W = 100, spread 4 and
  // scale 2, the width is 84 and the left edge moves in by 8. The sizes stop at 0 when the spread
  // is larger than the box.
  op.Rect = {b.X + std::round(dx * sc) + spread * sc, b.Y + std::round(dy * sc) + spread * sc,
             std::max(0.f, b.W - 2 * spread * sc), std::max(0.f, b.H - 2 * spread * sc)};
  op.Radii = hole;
  op.Color = sceneColor(color);
  op.Wide = wide(color, Color{}, Color{});
  op.Blur = blur * sc;
  op.Cast = b;
  op.CastRadii = rr;
  add(std::move(op));
}

void Painter::Fill(const Rect& r, Color color, float radius) {
  fill(r, 0, {radius, radius, radius, radius}, color, {});
}

void Painter::FillRadii(const Rect& r, const scene::Radii& radii, Color color) {
  fill(r, 0, radii, color, {});
}

void Painter::FillGradient(const Rect& r, const LinearGradient& g, float radius) {
  scene::Op op = roundedFillOp(r, radius);
  gradient(op, g);
  add(std::move(op));
}

void Painter::FillConicGradient(const Rect& r, const ConicGradient& g, float radius) {
  scene::Op op = roundedFillOp(r, radius);
  conic(op, g.Stops, g.Oklab, g.Center, g.Angle);
  add(std::move(op));
}

void Painter::FillRadialGradient(const Rect& r, const RadialGradient& g, float radius) {
  scene::Op op = roundedFillOp(r, radius);
  radial(op, g.Stops, g.Oklab, g.Center, g.Radius);
  add(std::move(op));
}

void Painter::Stroke(const Rect& r, Color color, float radius, float width) {
  fill(r, width, {radius, radius, radius, radius}, {}, color);
}

void Painter::StrokeDashed(const Rect& r, Color color, float radius, float width) {
  size_t before = s->Ops.size();
  Stroke(r, color, radius, width);
  // add() may have appended nothing; without the size check an earlier, unrelated op would turn
  // dashed.
  if (s->Ops.size() > before) s->Ops.back().Dashed = true;
}

void Painter::Shadow(const Rect& r, float radius, float dx, float dy, float blur, float spread,
                     Color color) {
  shadow(r, {radius, radius, radius, radius}, dx, dy, blur, spread, color);
}

// Draws a bar along the longer axis, centred on the smaller coordinate of the other one: (10, 20)
// to (10, 80) with width 2 fills x 9, y 20, 2 wide and 60 high.
void Painter::Line(float x1, float y1, float x2, float y2, float width, Color color) {
  float dx = std::abs(x2 - x1);
  float dy = std::abs(y2 - y1);
  if (dy > dx) {
    fill({std::min(x1, x2) - width / 2, std::min(y1, y2), width, dy}, 0, {}, color, {});
  } else {
    fill({std::min(x1, x2), std::min(y1, y2) - width / 2, dx, width}, 0, {}, color, {});
  }
}

// Two things must be undone after f: the clip pushed into the scene, through the pop op, and the
// painter's own clip rectangle, from the saved copy.
void Painter::Clip(const Rect& r, float radius, const std::function<void()>& f) {
  scene::Rect saved = clip;
  pushClip(r, {radius, radius, radius, radius});
  f();
  scene::Op pop;
  pop.Kind = scene::OpKind::kPopClip;
  add(std::move(pop));
  clip = saved;
}

void Painter::Transform(const ui::Transform& t, float ox, float oy,
                        const std::function<void()>& f) {
  if (t.IsIdentity()) {
    f();
    return;
  }
  // Moves (ox, oy) to the origin, applies t and moves back, so that point stays fixed: scaling by
  // 2 about 50 takes 60 to 10, 20 and then 70.
  scene::Affine m = Translation(-ox, -oy).Then(t).Then(Translation(ox, oy)).flat();
  scene::Affine saved = transform;
  transform = transform.Mul(m);
  f();
  transform = saved;
}

base::TimePoint Painter::Now() const { return rt != nullptr ? rt->c.now : base::TimePoint{}; }

bool Painter::Accelerated() const {
  return rt != nullptr && rt->host != nullptr && rt->host->accelerated();
}

void Painter::Hole(const Rect& r, const scene::Radii& radii) {
  // Written as a negation so that NaN sizes are turned away too.
  if (!(r.W > 0 && r.H > 0) || opacity == 0) return;
  punch(r, scaled(radii, scale));
}

void Painter::hole(const node& e) {
  // The content box; the sides are indexed top, right, bottom, left. Width 100 with borders of 1
  // and padding of 8 on each side leaves 82, starting at 9.
  Rect content{e.x + e.pad[3] + e.border[3], e.y + e.pad[0] + e.border[0],
               e.w - e.border[1] - e.border[3] - e.pad[1] - e.pad[3],
               e.h - e.border[0] - e.border[2] - e.pad[0] - e.pad[2]};
  if (!(content.W > 0 && content.H > 0)) return;
  punch(content, holeRadii(e, scale));
}

// Takes r in layout units but the radii already in pixels, as both callers scale them first.
void Painter::punch(const Rect& r, const scene::Radii& pixelRadii) {
  scene::Op op;
  op.Kind = scene::OpKind::kHole;
  op.Continuous = true;
  op.Opacity = opacity;
  op.Rect = snap(r);
  op.Radii = pixelRadii;
  add(std::move(op));
  // The list of holes records just the part left after the current transform and clip; a hole with
  // nothing left there is not listed.
  Rect seen = transformRect(transform, r).Intersect(clip);
  if (seen.W > 0 && seen.H > 0) holes.push_back(seen);
}

bool Painter::NativeGlassSupported() const {
  return rt != nullptr && rt->host != nullptr && rt->host->nativeGlass();
}

// Positive angles turn clockwise, as y grows downwards: 90 degrees about (0, 0) takes (1, 0) to
// (0, 1). The centre, sine and cosine are captured by value, so the function can outlive this
// call.
std::function<Point(float x, float y)> rotate(float cx, float cy, float degrees) {
  double theta = static_cast<double>(degrees) * std::numbers::pi / 180;
  auto c = static_cast<float>(std::cos(theta));
  auto s = static_cast<float>(std::sin(theta));
  return [=](float x, float y) { return Point{cx + x * c - y * s, cy + x * s + y * c}; };
}

}  // namespace orvo::ui
