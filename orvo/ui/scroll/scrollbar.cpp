/*
 * Turns scroll offsets into thumb and track rectangles, paints the thumbs and tells whether a
 * point lies on a track. thumbAlong holds the one formula for length and position, and both the
 * Scrollbar value and scrollBars go through it, so a widget's bar and a container's bar are sized
 * alike. Painter::scrollbars decides at paint time whether a container's bars show and stores the
 * answer in barsShown, which onScrollbar checks before it rebuilds the geometry from the state.
 * Both painting paths end in scrollThumbFill.
 */
#include "orvo/ui/scroll/scrollbar.h"

#include <algorithm>

#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/paint/paint.h"

namespace orvo::ui {
namespace {

// Room the two bars leave each other in the corner where they meet.
constexpr float kCornerGap = 3;
// The track is this much thicker than the thumb; the thumb sits 3 points in.
constexpr float kTrackExtra = 6;
constexpr float kThumbInset = 3;
constexpr float kEndGap = 2;
constexpr float kMinThumb = 24;

// The thumb's position and length along a track of `track` points showing
// `view` of `content` at `offset`.
std::pair<float, float> thumbAlong(float track, double view, double content, double offset) {
  float usable = track - 2 * kEndGap;
  // Track 100, view 100 and content 400 leave 96 usable points and a thumb of 100 * 96 / 400 = 24;
  // offset 150 of 300 then puts it 36 into its 72 points of travel. The outer min beats the
  // 24-point floor, so the thumb never outgrows a short track.
  float length = std::min(usable, std::max(kMinThumb, static_cast<float>(view * usable / content)));
  float travel = usable - length;
  float at = 0;
  // Content no longer than the view would make the divisor below zero or negative. The clamp keeps
  // the thumb in its track when the offset is out of range.
  if (view < content) {
    at = std::max(0.f, std::min(travel, static_cast<float>(offset * travel / (content - view))));
  }
  return {at, length};
}

// offset rescaled from content `from` to content `to` over a view.
double rescaled(double offset, double view, double from, double to) {
  // Keeps the scrolled fraction: with view 100, offset 150 in content 400 (half of 300) becomes 50
  // in content 200 (half of 100). Without a range there is no fraction to keep.
  if (from <= view) return 0;
  return offset * (to - view) / (from - view);
}

}  // namespace

std::pair<float, float> Scrollbar::Thumb() const {
  float length = std::max(0.f, Horizontal ? Box.W : Box.H);
  float base = Horizontal ? Box.X : Box.Y;
  // Short content counts as exactly filling the view, which gives a thumb as long as the usable
  // track.
  float content = std::max(Content, View);
  auto [at, n] = thumbAlong(length, View, content, Offset);
  return {base + kEndGap + at, n};
}

// Inverts Thumb, whose length does not depend on Offset. With a box 100 long, View 100 and Content
// 10000 the thumb is 24 and travels 72, so p = 38 is 36 / 72 of the range 9900, or 4950.
float Scrollbar::OffsetAt(float p) const {
  float length = std::max(0.f, Horizontal ? Box.W : Box.H);
  float base = Horizontal ? Box.X : Box.Y;
  float travel = length - 2 * kEndGap - Thumb().second;
  float range = Content - View;
  if (travel <= 0 || range <= 0) return 0;
  return std::clamp((p - base - kEndGap) / travel, 0.f, 1.f) * range;
}

scene::Rect Scrollbar::thumbRect(float barWidth) const {
  auto [start, n] = Thumb();
  if (Horizontal) return {start, Box.Y + Box.H - barWidth - kThumbInset, n, barWidth};
  return {Box.X + Box.W - barWidth - kThumbInset, start, barWidth, n};
}

barGeometry scrollBars(uint32_t flags, bool rtl, const scene::Rect& box, double contentW,
                       double contentH, double offsetX, double offsetY, float barWidth,
                       const std::array<float, 4>& insets) {
  const auto [top, right, bottom, left] = insets;
  const auto [x, y, w, h] = box;
  barGeometry g;
  g.vertical.shows = (flags & kFlagScrollY) != 0 && h + 0.5 < contentH;
  g.horizontal.shows = (flags & kFlagScrollX) != 0 && w + 0.5 < contentW;
  // Cut from both tracks, but only when both bars show: 6 + 3 = 9 points for bars 6 thick.
  float corner = g.vertical.shows && g.horizontal.shows ? barWidth + kCornerGap : 0;

  float tv = std::max(0.f, h - top - bottom - corner);
  // The ratio uses the full box height; insets and corner shorten only the track.
  auto [qv, nv] = thumbAlong(tv, h, contentH, offsetY);
  float trackX = rtl ? x + left : x + w - right - barWidth - kTrackExtra;
  g.vertical.track = {trackX, y + top, barWidth + kTrackExtra, tv};
  float thumbX = rtl ? trackX + kThumbInset : x + w - right - barWidth - kThumbInset;
  g.vertical.thumb = {thumbX, y + top + kEndGap + qv, barWidth, nv};

  float th = std::max(0.f, w - left - right - corner);
  auto [qh, nh] = thumbAlong(th, w, contentW, offsetX);
  // Right to left the vertical bar stands at the left, so the corner is cut from this track's
  // start instead of its end.
  float trackLeft = rtl ? x + left + corner : x + left;
  g.horizontal.track = {trackLeft, y + h - bottom - barWidth - kTrackExtra, th,
                        barWidth + kTrackExtra};
  // Right to left, an unscrolled container shows its thumb at the right end.
  float thumbLeft = rtl ? trackLeft + th - (qh + kEndGap) - nh : x + left + kEndGap + qh;
  g.horizontal.thumb = {thumbLeft, y + h - bottom - barWidth - kThumbInset, nh, barWidth};
  return g;
}

bool onScrollbar(const state& st, float x, float y) {
  if (!st.barsShown) return false;
  barGeometry g = scrollBars(st.flags, st.rtl, {st.x, st.y, st.w, st.h}, st.contentW, st.contentH,
                             st.scrollX, st.scrollY, st.barWidth, st.barInset);
  auto inside = [&](const scene::Rect& r) {
    // Right and bottom edges are exclusive, so a point on the border of two adjoining rectangles
    // belongs to one of them.
    return x >= r.X && x < r.X + r.W && y >= r.Y && y < r.Y + r.H;
  };
  return (g.vertical.shows && inside(g.vertical.track)) ||
         (g.horizontal.shows && inside(g.horizontal.track));
}

void Painter::scrollbars(node& e) {
  if (rt == nullptr || e.st == nullptr) return;
  state& st = *e.st;
  bool hovered = std::ranges::find(rt->hover, e.id) != rt->hover.end();
  bool dragged = rt->scrollDrag == &st;
  const node* from = e.extra().barsFrom;
  const node& s = from != nullptr ? *from : e;
  // Hiding beats every reason to show. Hover and drag are looked up for e itself, even when
  // barsFrom supplies another node's settings.
  st.barsShown = !s.hideScrollbars && (s.extra().keepScrollbars || hovered || dragged);
  if (!st.barsShown) return;

  double contentW = e.contentW;
  double contentH = e.contentH;
  double offsetX = st.scrollX;
  double offsetY = st.scrollY;
  if (dragged) {
    // The thumb keeps the size it had when the drag started.
    offsetX = rescaled(offsetX, e.w, contentW, rt->dragContentW);
    // Both offsets are rescaled before contentW and contentH take their drag-start values, because
    // rescaled needs the current lengths as well.
    offsetY = rescaled(offsetY, e.h, contentH, rt->dragContentH);
    contentW = rt->dragContentW;
    contentH = rt->dragContentH;
  }
  const paintTheme& look = rt->paintLook;
  barGeometry g = scrollBars(e.flags, (e.dir & kDirRTL) != 0, {e.x, e.y, e.w, e.h}, contentW,
                             contentH, offsetX, offsetY, look.scrollbarWidth(), e.extra().barInset);
  if (g.vertical.shows)
    scrollThumbFill(false, dragged && !rt->dragHorizontal, g.vertical.thumb, look.Scrollbar);
  if (g.horizontal.shows)
    scrollThumbFill(true, dragged && rt->dragHorizontal, g.horizontal.thumb, look.Scrollbar);
}

void Painter::Scrollbar(const ui::Scrollbar& bar, const ScrollbarState& bs) {
  // The negated form also draws nothing when a length is NaN.
  if (!(bar.Content > bar.View + 0.5f)) return;
  paintTheme look = rt != nullptr ? rt->paintLook : paintTheme{};
  Color c = look.Scrollbar;
  if (bs.Color != Color{}) {
    c = bs.Color;
    // The theme's alpha still applies to a custom colour: 128 over a theme alpha of 128 gives 64.
    float a = (static_cast<float>(bs.Color.A) / 255) * (static_cast<float>(look.Scrollbar.A) / 255);
    c.A = a <= 0 ? 0 : a >= 1 ? 255 : static_cast<uint8_t>(255 * a + 0.5f);
  }
  scrollThumbFill(bar.Horizontal, bs.Dragging, bar.thumbRect(look.scrollbarWidth()), c);
}

void Painter::scrollThumbFill(bool horizontal, bool active, const scene::Rect& r, Color c) {
  // Half the thickness makes a pill. The extra point matches the 2 points an active thumb gains: 6
  // thick has radius 3, 8 thick has radius 4.
  float radius = (horizontal ? r.H : r.W) / 2 + (active ? 1 : 0);
  // An active thumb grows towards the content.
  scene::Rect grown = r;
  // Moving the origin by the same 2 points keeps the bottom edge in place, and below the right
  // edge: x 91 to 97 becomes 89 to 97.
  if (active && horizontal) grown = {r.X, r.Y - 2, r.W, r.H + 2};
  if (active && !horizontal) grown = {r.X - 2, r.Y, r.W + 2, r.H};
  fill(grown, 0, {radius, radius, radius, radius}, c, {});
}

}  // namespace orvo::ui
