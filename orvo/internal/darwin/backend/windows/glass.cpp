// Native glass behind the drawing: one NSGlassEffectView per placement with
// a visible clip, directly below the surface view in the content view.

#include <algorithm>

#include "orvo/internal/darwin/backend/backend.h"
#include "orvo/internal/darwin/backend/surface/surface.h"
#include "orvo/internal/darwin/backend/windows/window.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"
#include "orvo/internal/darwin/objc_typed.h"

namespace orvo::darwin::backend {

// The class is looked up once, at the first call, and the answer is kept for the life of the
// process.
bool glassAvailable() {
  static const bool available = hasClass("NSGlassEffectView");
  return available;
}

bool surface::NativeGlassSupported() { return glassAvailable(); }

bool surface::ShowsMaterial() {
  if (w.closed) return false;
  return w.effect || w.popover;
}

void surface::PlaceGlass(const std::vector<platform::GlassPlacement>& placements) {
  if (w.closed) return;
  // Placements count down from the top while the native frame counts up from the bottom, so the
  // height is needed to flip them. With a height of 300, Y 20 and H 50 give 300 - 20 - 50 = 230.
  double height = sendTyped<NSRect()>(w.view.get(), "bounds").Size.Height;
  std::vector<Id> shown;
  withPool([&] {
    for (const platform::GlassPlacement& p : placements) {
      // Written as a negation so that a NaN size is skipped too. A skipped placement's existing
      // view is removed further down.
      if (!(p.Clip.W > 0) || !(p.Clip.H > 0)) continue;
      // Views are kept by placement ID and reused, so a moved placement keeps its view.
      Owned& v = glass[p.ID];
      if (!v) {
        v = Owned::adopt(sendTyped<Id(NSRect)>(send(classNamed("NSGlassEffectView"), "alloc"),
                                               "initWithFrame:", NSRect{}));
      }
      sendTyped<void(NSRect)>(
          v.get(),
          "setFrame:", NSRect{{p.Frame.X, height - p.Frame.Y - p.Frame.H}, {p.Frame.W, p.Frame.H}});
      send(v.get(), "setStyle:", std::int64_t(p.Style));
      sendTyped<void(double)>(v.get(), "setCornerRadius:", p.CornerRadius);
      send(v.get(), "setTintColor:", p.Tint ? nsColor(*p.Tint) : Id{0});
      send(v.get(), "setHidden:", boolArg(false));
      shown.push_back(v.get());
    }
    for (auto it = glass.begin(); it != glass.end();) {
      if (std::find(shown.begin(), shown.end(), it->second.get()) != shown.end()) {
        ++it;
        continue;
      }
      send(it->second.get(), "removeFromSuperview");
      it = glass.erase(it);
    }
    glassShown = shown;
    stackGlass(glassShown, /*force=*/false);
  });
}

// Unless forced, this leaves the views alone when they already appear among the subviews in the
// wanted order.
void surface::stackGlass(const std::vector<Id>& views, bool force) {
  if (views.empty() || w.closed) return;
  Id content = w.view.get();
  withPool([&] {
    if (!force) {
      std::size_t next = 0;
      for (Id sub : arrayItems(send(content, "subviews"))) {
        if (std::find(views.begin(), views.end(), sub) == views.end()) continue;
        if (next < views.size() && sub == views[next]) {
          ++next;
        } else {
          break;
        }
      }
      if (next == views.size()) return;
    }
    for (Id v : views) {
      // Removing a view drops its superview's reference, so it is held until it is added back.
      // Each one goes directly below the surface view, and later ones therefore end up above
      // earlier ones.
      retain(v);
      send(v, "removeFromSuperview");
      send(content, "addSubview:positioned:relativeTo:", v, std::int64_t{-1}, view.get());
      release(v);
    }
  });
}

void surface::destroyGlass() {
  for (auto& [id, v] : glass) send(v.get(), "removeFromSuperview");
  glass.clear();
  glassShown.clear();
}

}  // namespace orvo::darwin::backend
