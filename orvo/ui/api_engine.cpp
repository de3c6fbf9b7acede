// The engine's side of the public interface: the theme each pass starts
// with and the window's cached appearance and preferences.

#include "orvo/ui/direction.h"
#include "orvo/ui/node.h"
#include "orvo/ui/runtime.h"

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
  if (!themeSet) {
    windowTheme = isDark() ? DarkTheme() : LightTheme();
    windowTheme.follow(preferences());
  }
  passTheme = windowTheme;
}

// Gives the root the theme's background, text colour and font.
void applyRootTheme(node& root, const Theme& t) {
  root.Background(t.Background);
  root.TextColor(t.Text);
  root.FontSize(t.FontSize);
  root.Font(t.Font);
}

}  // namespace orvo::ui
