// The window host's side of embedded web views and native glass: placements
// go to the window only when they changed, and the surface events of web
// views find their toolkit web view among the placements last sent.

#include <algorithm>

#include "orvo/internal/platform/page.h"
#include "orvo/ui/host/web_view.h"
#include "orvo/ui/window/window_host.h"

namespace orvo::ui {
namespace {

// placeWebViews skips the send when this holds for each pair of entries, so a change in a field
// that is not compared here does not reach the window by itself.
bool samePlacement(const platform::WebViewPlacement& a, const platform::WebViewPlacement& b) {
  return a.WebView == b.WebView && a.Frame == b.Frame && a.Clip == b.Clip && a.Width == b.Width &&
         a.Height == b.Height && a.Radii == b.Radii && a.Covers == b.Covers;
}

bool samePane(const platform::GlassPlacement& a, const platform::GlassPlacement& b) {
  return a.ID == b.ID && a.Frame == b.Frame && a.Clip == b.Clip && a.Radii == b.Radii &&
         a.CornerRadius == b.CornerRadius && a.Style == b.Style && a.Tint == b.Tint;
}

}  // namespace

void windowHost::placeWebViews(const std::vector<placedWebView>& placements) {
  std::vector<platform::WebViewPlacement> list;
  std::vector<std::shared_ptr<WebView>> shown;
  list.reserve(placements.size());
  shown.reserve(placements.size());
  for (const placedWebView& p : placements) {
    platform::WebView* web = platformWebView(p.v);
    // A skipped entry enters neither list, which keeps list and shown at the same length and in
    // the same order. webViewEvent depends on that: it takes an index found in placed and uses it
    // in views.
    if (web == nullptr) continue;
    platform::WebViewPlacement out;
    out.WebView = web;
    out.Frame = p.frame;
    out.Clip = p.clip;
    out.Width = p.size[0];
    out.Height = p.size[1];
    out.Radii = p.radii;
    out.Covers = p.covers;
    list.push_back(std::move(out));
    shown.push_back(p.v);
  }
  // Order and length count as well, so the same web views in another order are sent again. An
  // empty list on a fresh host equals the empty placed and sends nothing; after a list with
  // entries it goes out once, which tells the window to show none.
  if (std::ranges::equal(list, placed, samePlacement)) return;
  placed = std::move(list);
  views = std::move(shown);
  // The list goes to one receiver: the connection's callback if it is set, otherwise the surface.
  if (conn.PlaceWebViews) {
    conn.PlaceWebViews(placed);
  } else {
    conn.Surface->PlaceWebViews(placed);
  }
}

platform::WebView* windowHost::platformWebView(const std::shared_ptr<WebView>& v) {
  return v != nullptr ? v->SurfaceWebView(conn) : nullptr;
}

void windowHost::tabIntoWebView(const std::shared_ptr<WebView>& v, bool backwards) {
  platform::WebView* web = platformWebView(v);
  if (web == nullptr) return;
  // Moving backwards enters at the page's last item, so Shift-Tab continues from the end.
  web->TabInto(backwards ? platform::TabDirection::kLast : platform::TabDirection::kFirst);
}

bool windowHost::nativeGlass() {
  auto* glass = platform::Capability<platform::GlassSurface>(*conn.Surface);
  return glass != nullptr && glass->NativeGlassSupported();
}

void windowHost::placeGlass(const std::vector<platform::GlassPlacement>& placements) {
  auto* glass = platform::Capability<platform::GlassSurface>(*conn.Surface);
  if (glass == nullptr) return;
  // glassPlaced stays untouched on a surface without the capability, because the return above
  // comes first.
  if (std::ranges::equal(placements, glassPlaced, samePane)) return;
  glassPlaced.assign(placements.begin(), placements.end());
  glass->PlaceGlass(glassPlaced);
}

void windowHost::webViewEvent(const platform::SurfaceEvent& ev) {
  if (ev.WebView == nullptr) return;
  // The search is by pointer identity in the list last sent, so an event for a web view that has
  // since left the list is dropped.
  auto at = std::ranges::find(placed, ev.WebView, &platform::WebViewPlacement::WebView);
  if (at == placed.end()) return;
  const std::shared_ptr<WebView>& v = views[static_cast<size_t>(at - placed.begin())];
  if (ev.Kind == platform::EventWebViewTabOut) {
    rt->webViewTabOut(v, (ev.Mods & platform::ModShift) != 0);
  } else {
    rt->webViewKey(v, ev.Mods, ev.Key, ev.PhysicalKey, ev.Repeat);
  }
}

}  // namespace orvo::ui
