// The main window's keys: its shortcuts, the arrow steps through the
// navigation, and Escape, which first closes the new-task form's menus and
// then leaves whatever field holds the focus.

#include <string>

#include "apps/mac/shell/app.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {
namespace {

namespace ui = orvo::ui;
namespace platform = orvo::platform;

constexpr platform::Modifiers kCommand = platform::ModSuper;

}  // namespace

void App::shortcuts(const ui::Context& ctx, const appstate::Snapshot&) {
  // The actions run after the build, so each takes the state as it is then.
  ctx.OnWindowShortcut(platform::ModNone, platform::KeyArrowDown,
                       [this, ctx] { navStep(ctx, +1, state->Snapshot()); });
  ctx.OnWindowShortcut(platform::ModNone, platform::KeyArrowUp,
                       [this, ctx] { navStep(ctx, -1, state->Snapshot()); });
  ctx.OnWindowShortcut(platform::ModNone, platform::KeyEscape, [this, ctx] { escape(ctx); });
  ctx.OnWindowShortcut(kCommand, platform::KeyJ, [this] { nextNeeds(state->Snapshot()); });
  ctx.OnWindowShortcut(kCommand, platform::KeyN, [this] { newTask(); });
  ctx.OnWindowShortcut(kCommand, platform::Key1, [this] { selectHighlights(); });
  ctx.OnWindowShortcut(kCommand, platform::KeyK, [this] { openFind(/*here=*/false); });
  ctx.OnWindowShortcut(kCommand, platform::KeyF, [this] { openFind(/*here=*/true); });
}

void App::navStep(const ui::Context& ctx, int direction, const appstate::Snapshot& snap) {
  navMove(direction, snap);
  arrowed = true;
  navFocus.Focus(ctx);
}

void App::escape(const ui::Context& ctx) {
  bool menuOpen = dirMenu || seatMenu || dispatchMenu;
  dirMenu = seatMenu = dispatchMenu = false;
  dispatchRole.clear();
  if (!menuOpen) blur.Focus(ctx);
}

ui::Element App::leaveOnEscape(const ui::Context& ctx, ui::Element field, const std::string& text) {
  if (base::TrimSpace(text).empty()) return field;
  return field.OnShortcut(platform::ModNone, platform::KeyEscape, [this, ctx] { escape(ctx); });
}

void App::keepArrows(const ui::Context&, ui::Element pane) {
  pane.OnShortcut(platform::ModNone, platform::KeyArrowUp, [] {});
  pane.OnShortcut(platform::ModNone, platform::KeyArrowDown, [] {});
}

}  // namespace kuvo::mac
