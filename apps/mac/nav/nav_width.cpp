// The navigation column's width: dragged at its right edge, restored by a
// double-click there, and kept across launches in the one-line file
// "nav-width". The file is written once when a drag ends, not per frame.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "apps/mac/config/preferences.h"
#include "apps/mac/shell/app.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;

constexpr float kNavDefault = 320;
constexpr float kNavMin = 240;
constexpr float kNavMax = 480;

}  // namespace

float App::navWidth() const { return navW != 0 ? navW : kNavDefault; }

void App::loadNavWidth() {
  std::string text = readPreference(files.navWidth);
  if (text.empty()) return;
  float width = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), width);
  if (ec != std::errc() || end != text.data() + text.size()) return;
  if (width >= kNavMin && width <= kNavMax) navW = width;
}

void App::saveNavWidth() {
  writePreference(files.navWidth, std::to_string(static_cast<int>(std::trunc(navWidth()))),
                  /*isDefault=*/false, atDefault::kWrite);
}

void App::navResizer(const ui::Context& ctx) {
  ui::Element handle = ui::Box(ctx)
                           .Absolute()
                           .Left(navWidth() - 3)
                           .Top(0)
                           .Height(ctx.Size().second)
                           .Width(6)
                           .Cursor(orvo::platform::CursorResizeLeftRight);
  auto [dx, dy, dragging] = handle.Dragged();
  if (dragging && dx != 0) {
    navW = std::clamp(navWidth() + dx, kNavMin, kNavMax);
    navWidthDirty = true;
  }
  if (handle.DoubleClicked()) {
    navW = kNavDefault;
    navWidthDirty = true;
  }
  if (navWidthDirty && !dragging) {
    navWidthDirty = false;
    saveNavWidth();
  }
}

}  // namespace kuvo::mac
