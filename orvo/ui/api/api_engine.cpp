// The engine's side of the public interface: the theme each pass starts
// with and the window's cached appearance and preferences.

#include <atomic>

#include "orvo/ui/core/api_support.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/layout/direction.h"

namespace orvo::ui {

const Preferences& engine::preferences() {
  if (!prefsKnown && host != nullptr) {
    prefs = fromPlatform(host->preferences());
    prefsKnown = true;
  }
  return prefs;
}

bool engine::isDark() {
  if (!darkKnown && host != nullptr) {
    dark = host->isDark();
    darkKnown = true;
  }
  return dark;
}

void engine::startPassTheme() {
  // The built-in theme is rebuilt only when the appearance or the
  // preferences have to be asked again (first use, or a theme change), also
  // over a theme the view set: a view that derives its own from the
  // built-in one (its Dark flag) follows the appearance that way.
  if (!darkKnown || !prefsKnown) {
    windowTheme = isDark() ? DarkTheme() : LightTheme();
    windowTheme.follow(preferences());
  }
  setPassTheme(windowTheme);
}

void engine::setPassTheme(const Theme& t) {
  // Every pass starts by setting the theme again, nearly always to the one
  // it already is. The version moves only when it changes, so that each
  // reader that keeps a copy (a markdown view per answer on screen) need not
  // compare it again.
  if (!(passTheme == t)) {
    // Drawn from one count for every window, so that a version names one
    // theme whichever engine it came from.
    static std::atomic<uint64_t> versions{1};
    passTheme = t;
    passThemeVersion = ++versions;
  }
  // Painting reads its few theme values from its own record, so that paint
  // harnesses without a window can set them directly.
  paintLook.Focus = passTheme.Focus;
  paintLook.FocusRingWidth = passTheme.FocusRingWidth;
  paintLook.FocusRingOffset = passTheme.FocusRingOffset;
  paintLook.Scrollbar = passTheme.Scrollbar;
  paintLook.ScrollbarWidth = passTheme.ScrollbarWidth;
  paintLook.Selection = passTheme.Selection;
}

Color passAccent(context& c) { return themeAccent(c, c.rt->passTheme); }

Color themeAccent(context& c, const Theme& t) {
  if (t.Accent == t.InactiveAccent || windowActive(*c.rt)) return t.Accent;
  return t.inactiveAccent();
}

// Gives the root the theme's background, text colour and font.
void applyRootTheme(node& root, const Theme& t) {
  root.Background(t.Background);
  root.TextColor(t.Text);
  root.FontSize(t.FontSize);
  root.Font(t.Font);
}

}  // namespace orvo::ui
