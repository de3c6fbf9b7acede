/*
 * Turns elements that show web views or native glass into placements for the host, and feeds input
 * from embedded pages back into the engine. During the commit the note functions append to
 * webPlaces and glassPlaces; the place functions later send the lists on. Web-view covers are
 * computed from the engine's hit list, so placements may be built only when the commit has added
 * its hits. The webShown and glassShown flags remember whether the last list had entries, so that
 * one empty list follows the last native view. The input functions find the hosting element by its
 * web view and move focus there first.
 */
#include "orvo/ui/host/web_view.h"

#include <algorithm>
#include <cmath>

#include "orvo/internal/scene/radii.h"
#include "orvo/ui/core/commit.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/input/focus_move.h"
#include "orvo/ui/input/keys.h"
#include "orvo/ui/input/pointer.h"
#include "orvo/ui/text/text_routing.h"

namespace orvo::ui {
namespace {

platform::RectF widened(const scene::Rect& r) { return {r.X, r.Y, r.W, r.H}; }

// Shared edges count as inside, so a rectangle holds an equal one and duplicates are dropped in
// covers.
bool holds(const platform::RectF& outer, const platform::RectF& r) {
  return r.X >= outer.X && r.Y >= outer.Y && r.X + r.W <= outer.X + outer.W &&
         r.Y + r.H <= outer.Y + outer.H;
}

// n's box less border and padding, in layout points.
scene::Rect contentBox(const node& n) {
  // Sides are indexed top, right, bottom, left: 1 and 3 narrow the width, 0 and 2 the height.
  float w = n.w - n.border[1] - n.border[3] - n.pad[1] - n.pad[3];
  float h = n.h - n.border[0] - n.border[2] - n.pad[0] - n.pad[2];
  // Insets larger than the box give an empty size rather than a negative one; noteWebView then
  // drops the element.
  return {n.x + n.pad[3] + n.border[3], n.y + n.pad[0] + n.border[0], std::max(w, 0.0f),
          std::max(h, 0.0f)};
}

scene::Rect unsnapped(const scene::Rect& px, float s) {
  return {px.X / s, px.Y / s, px.W / s, px.H / s};
}

// The id of the focusable element whose state shows v; 0 when none does.
uint64_t webViewHost(const engine& rt, const std::shared_ptr<WebView>& v) {
  // Elements without a web view have a null webView too, so a null v would match the first of
  // them.
  if (v == nullptr) return 0;
  for (uint64_t id : rt.focusOrder) {
    auto found = rt.states.find(id);
    if (found != rt.states.end() && found->second->webView == v) return id;
  }
  return 0;
}

}  // namespace

scene::Rect snapPixels(const scene::Rect& r, float s) {
  // The width is the difference of two rounded edges: x 10.2, width 20.1 at scale 1.5 gives edges
  // 15.3 and 45.45, so 15 and 45, width 30. A thin rectangle whose edges round to the same pixel
  // gets width 0.
  float x = std::round(r.X * s);
  float y = std::round(r.Y * s);
  return {x, y, std::round((r.X + r.W) * s) - x, std::round((r.Y + r.H) * s) - y};
}

std::array<float, 4> holeRadii(const node& n, float s) {
  scene::Rect box = snapPixels({n.x, n.y, n.w, n.h}, s);
  scene::Radii radii{};
  scene::Float4 inset{};
  for (int i = 0; i < 4; i++) {
    radii[i] = n.radius[i] * s;
    inset[i] = (n.pad[i] + n.border[i]) * s;
  }
  // The radii are fitted to the whole box before the insets come off, as the curve belongs to the
  // outer edge. Radius 10 with padding 4 at scale 2 is 20 - 8 = 12 pixels.
  scene::InnerShape inner = scene::InnerRadii(box, scene::FitRadii(box, radii), inset);
  std::array<float, 4> out{};
  for (int i = 0; i < 4; i++) out[i] = std::abs(inner.Radii[i]);
  return out;
}

std::vector<platform::RectF> covers(const webPlace& place, const std::vector<hit>& hits) {
  if (place.inert) return {widened(place.clip)};
  std::vector<platform::RectF> out;
  // The clamp keeps a negative index from turning into a huge size_t.
  size_t i = static_cast<size_t>(std::max(place.hit, 0));
  // The web view's own element is committed right after it is noted.
  if (i < hits.size() && hits[i].st != nullptr && hits[i].st->webView == place.v) i++;
  for (; i < hits.size(); i++) {
    const hit& h = hits[i];
    // Regions with a state are in the element's own coordinates and need its world transform;
    // those without are used as they stand.
    scene::Rect r = h.st != nullptr ? h.st->world.Bounds(h.r) : h.r;
    r = r.Intersect(place.clip);
    if (r.Empty()) continue;
    platform::RectF f = widened(r);
    // Looks back only: a small rectangle found before a larger one that holds it stays in the
    // list, which is redundant but covers the same area.
    bool inside =
        std::any_of(out.begin(), out.end(), [&f](const platform::RectF& o) { return holds(o, f); });
    if (!inside) out.push_back(f);
  }
  return out;
}

// [SECTION] Web views

void engine::noteWebView(node& n, bool inert, Rect clip) {
  if (n.rare().webView == nullptr || (n.flags & kFlagInvisible) != 0 || commitHidden) return;
  // The painted scale is 0 until a frame has set it; 1 stands in so that the divisions by s below
  // hold.
  float s = painted[2] > 0 ? painted[2] : 1;
  scene::Rect content = contentBox(n);
  const scene::Affine& t = n.world;
  // Aligned means moved and scaled by positive factors only. Turned, skewed or mirrored elements
  // fall back to their bounding box.
  bool aligned = !t.Set || (t.B == 0 && t.C == 0 && t.G == 0 && t.H == 0 && t.A > 0 && t.D > 0);
  float sx = t.Set ? t.A : 1;
  float sy = t.Set ? t.D : 1;

  webPlace place;
  place.v = n.rare().webView;
  if (aligned && (sx != 1 || sy != 1)) {
    // The box is snapped before scaling, so the page keeps its own size while the frame grows: 300
    // x 200 scaled by 2 is shown at 600 x 400 with a page size of 300 x 200.
    scene::Rect b = unsnapped(snapPixels(content, s), s);
    place.frame = {t.X + b.X * sx, t.Y + b.Y * sy, b.W * sx, b.H * sy};
    place.size = {b.W, b.H};
  } else {
    place.frame = unsnapped(snapPixels(t.Bounds(content), s), s);
    place.size = {place.frame.W, place.frame.H};
  }
  place.clip = place.frame.Intersect(clip);
  // Written as a negated test so that NaN sizes are refused as well.
  if (!(place.frame.W > 0 && place.frame.H > 0 && place.clip.W > 0 && place.clip.H > 0)) return;
  if (aligned) {
    place.radii = holeRadii(n, s);
    for (float& r : place.radii) r /= s;
  }
  // Must be read before the element adds its own hit region: covers treats the regions from this
  // index on as lying above the page.
  place.hit = static_cast<int>(hitsLength());
  place.inert = inert;
  webPlaces.push_back(std::move(place));
}

// Keeps one placement per web view: the first shown place, or the first inert one if none is
// shown. The result is the engine's own buffer, which the next call clears.
const std::vector<placedWebView>& engine::webViewPlacements() {
  webOut.clear();
  for (size_t i = 0; i < webPlaces.size(); i++) {
    const webPlace& place = webPlaces[i];
    auto twin = [&place](const webPlace& p) { return p.v == place.v; };
    auto earlier = webPlaces.begin() + static_cast<std::ptrdiff_t>(i);
    if (std::find_if(webPlaces.begin(), earlier, twin) != earlier) {
      // The first shown place of a web view wins; a shown place replaces
      // the inert ones before it.
      if (place.inert) continue;
      bool shownBefore = std::any_of(webPlaces.begin(), earlier, [&place](const webPlace& p) {
        return p.v == place.v && !p.inert;
      });
      if (shownBefore) continue;
      // Only an inert placement can be here, since an earlier shown one was ruled out above. The
      // replacement goes to the end, so the output order can differ from the commit order.
      std::erase_if(webOut, [&place](const placedWebView& p) { return p.v == place.v; });
    }
    placedWebView out;
    out.v = place.v;
    out.frame = widened(place.frame);
    out.clip = widened(place.clip);
    out.size = {place.size[0], place.size[1]};
    for (int r = 0; r < 4; r++) out.radii[r] = place.radii[r];
    out.covers = covers(place, hits);
    webOut.push_back(std::move(out));
  }
  return webOut;
}

void engine::placeWebViews() {
  bool noted = !webPlaces.empty();
  if (!noted && !webShown) return;
  webShown = noted;
  (void)webViewPlacements();
  windowWebViews(webOut);
  host->placeWebViews(webOut);
}

// [SECTION] Native glass

void engine::noteNativeGlass(node& n, bool inert, Rect clip, const NativeGlassSpec& spec) {
  // An inert web view is still placed, covered whole; inert glass is left out altogether.
  if (inert || commitHidden) return;
  scene::Rect frame = n.world.Bounds({n.x, n.y, n.w, n.h});
  if (!(frame.W > 0 && frame.H > 0)) return;
  scene::Rect seen = frame.Intersect(clip);
  if (seen.Empty()) return;
  platform::GlassPlacement g;
  g.ID = n.id;
  g.Frame = widened(frame);
  g.Clip = widened(seen);
  for (int i = 0; i < 4; i++) {
    g.Radii[i] = n.radius[i];
    // The single radius is the largest of the four: 4, 8, 4, 8 gives 8.
    g.CornerRadius = std::max(g.CornerRadius, g.Radii[i]);
  }
  g.Style = spec.Style;
  // With alpha 0 the tint stays unset, which differs from a transparent colour.
  if (spec.Tint.A != 0)
    g.Tint = platform::Color{spec.Tint.R, spec.Tint.G, spec.Tint.B, spec.Tint.A};
  glassPlaces.push_back(std::move(g));
}

void engine::placeNativeGlass() {
  bool noted = !glassPlaces.empty();
  if (!noted && !glassShown) return;
  glassShown = noted;
  host->placeGlass(glassPlaces);
}

// [SECTION] Input of web views

void engine::webViewPress(int button, float x, float y) {
  hitChain(*this, x, y, chain);
  pointerX = x;
  pointerY = y;
  pointerIn = true;
  setHover(*this, chain);
  // An entry is pushed for any button, with 0 for a press that hit nothing.
  downs.push_back(hover.empty() ? 0 : hover.back());
  if (button == 0) {
    // Stays 0 when no hovered element shows a web view, so such a press clears the focus.
    uint64_t next = 0;
    for (auto it = hover.rbegin(); it != hover.rend(); ++it) {
      auto found = states.find(*it);
      if (found != states.end() && found->second->webView != nullptr) {
        next = *it;
        break;
      }
    }
    if (next != focused) {
      focusOn(*this, next);
      focusVisible = false;
    }
  }
  requestFrame();
}

void engine::webViewKey(const std::shared_ptr<WebView>& v, platform::Modifiers mods,
                        platform::Key key, platform::Key physical, bool repeat) {
  // Tab leaves the page through webViewTabOut instead; handling it here too could move focus
  // twice.
  if (key == platform::KeyTab) return;
  if (key == platform::KeyNone && physical == platform::KeyNone) return;
  uint64_t id = webViewHost(*this, v);
  if (id == 0) return;
  redraw = false;
  input = true;
  // Focus goes to the hosting element before the key is delivered, so that its input handler gets
  // the key.
  if (focused != id) {
    focusOn(*this, id);
    focusVisible = false;
  }
  // Delivered as a key press of the window, so that its shortcuts work
  // while the page has the keyboard.
  platform::SurfaceEvent ev;
  ev.Kind = platform::EventKeyDown;
  ev.Mods = mods;
  ev.Key = key;
  ev.PhysicalKey = physical;
  ev.Repeat = repeat;
  (void)keyEventIn(*this, ev);
  updateTextInput(*this);
}

void engine::webViewTabOut(const std::shared_ptr<WebView>& v, bool backwards) {
  uint64_t id = webViewHost(*this, v);
  if (id == 0) return;
  // moveFocus steps from the focused element, so the hosting element has to be focused first even
  // if focus was elsewhere.
  focusOn(*this, id);
  moveFocus(*this, backwards);
  requestFrame();
}

}  // namespace orvo::ui
