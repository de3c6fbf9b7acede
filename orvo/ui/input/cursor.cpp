// The pointer cursor of the window: chosen after every frame and whenever
// hover or press changes, sent to the host only when it changes.

#include "orvo/ui/core/runtime.h"

namespace orvo::ui {

bool engine::overScrollbar(uint64_t id) {
  auto found = states.find(id);
  if (found == states.end() || steps.onScrollbar == nullptr) return false;
  const state& st = *found->second;
  if ((st.flags & (kFlagScrollX | kFlagScrollY)) == 0 || st.hideScrollbars) return false;
  scene::Vec2 at = st.local(pointerX, pointerY);
  return steps.onScrollbar(st, at.X + st.x, at.Y + st.y);
}

void engine::updateCursor() {
  if (scrollDrag != nullptr && scrollDrag->hideScrollbars) scrollDrag = nullptr;
  if (pressed == nullptr && scrollDrag == nullptr && !hover.empty()) {
    auto innermost = states.find(hover.back());
    if (innermost != states.end() && innermost->second->webView) {
      // The web view chooses its own cursor; the host is not told.
      cursor = kWebViewCursor;
      return;
    }
  }
  uint8_t want = platform::CursorDefault;
  if (scrollDrag != nullptr) {
    want = platform::CursorDefault;
  } else if (pressed != nullptr && pressed->cursor != 0) {
    want = static_cast<uint8_t>(pressed->cursor - 1);
  } else if (!overAnyScrollbar()) {
    for (auto it = hover.rbegin(); it != hover.rend(); ++it) {
      auto found = states.find(*it);
      if (found == states.end()) continue;
      const state& st = *found->second;
      if (st.cursor != 0) {
        want = static_cast<uint8_t>(st.cursor - 1);
        break;
      }
      // A press target without a cursor of its own shows the default.
      if ((st.flags & kFlagPressTarget) != 0) break;
    }
  }
  if (want == cursor) return;
  cursor = want;
  if (host != nullptr) host->setCursor(static_cast<platform::Cursor>(want));
}

bool engine::overAnyScrollbar() {
  for (uint64_t id : hover) {
    if (overScrollbar(id)) return true;
  }
  return false;
}

}  // namespace orvo::ui
