// The theme and appearance files behind the General tab, and the tab's theme
// previews.

#include "apps/mac/ui_settings_theme.h"

#include "apps/mac/app.h"
#include "apps/mac/locales/messages.h"
#include "base/atomic_write.h"
#include "base/files.h"
#include "base/unicode_space.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// A preference file is a word and a line feed; anything larger is not one.
constexpr int64_t kLookFileCap = 64 << 10;

}  // namespace

const std::array<appearanceChoice, 3>& appearances() {
  static const std::array<appearanceChoice, 3> list = {{
      {"system", locales::SettingsThemeSystem},
      {"light", locales::SettingsThemeLight},
      {"dark", locales::SettingsThemeDark},
  }};
  return list;
}

void App::loadTheme() {
  if (files.theme.empty()) return;
  base::Result<std::string> text = base::ReadFileCapped(files.theme, kLookFileCap);
  // An unreadable file keeps whatever theme is showing.
  if (!text) return;
  setCurrentTheme(themeIndex(base::TrimSpace(*text)));
}

void App::setTheme(int index) {
  setCurrentTheme(index);
  invalidateWindows();
  // The default theme is written too: the file always says what was chosen.
  writePreference(files.theme, themes()[static_cast<size_t>(index)].id, false, atDefault::kWrite);
}

void App::loadAppearance() {
  appearance = appearanceValue(readPreference(files.appearance));
  // Following the system is the framework's own start.
  if (appearance != "system" && setSource) setSource(appearance);
}

void App::setAppearance(const std::string& source) {
  appearance = source;
  if (setSource) setSource(source);
  writePreference(files.appearance, source, source == "system", atDefault::kRemove);
}

ui::Element themePreview(const ui::Context& ctx, const palette& p) {
  ui::Element window = ui::Row(ctx).Height(64).FillWidth().Radius({6}).Background(p.ground);
  window.Border(1, p.line).Clip().Children([&] {
    ui::Element nav = ui::Column(ctx).Width(26).FillHeight().Background(p.nav);
    nav.Padding({8, 5}).Gap(5).Children([&] {
      ui::Box(ctx).FillWidth().Height(5).Radius({2}).Background(at(p.ink3, 60));
      ui::Box(ctx).FillWidth().Height(5).Radius({2}).Background(p.accentSoft);
    });
    ui::Column(ctx).Grow(1).Padding({8, 7}).Gap(7).Children([&] {
      ui::Element card = ui::Column(ctx).FillWidth().Height(24).Radius({5}).Background(p.card);
      card.Border(1, p.line).Padding({6}).Gap(4).Children([&] {
        ui::Box(ctx).Size(36, 4).Radius({2}).Background(at(p.ink, 70));
        ui::Box(ctx).Size(24, 3).Radius({2}).Background(at(p.ink3, 60));
      });
      ui::Box(ctx).Size(30, 9).Radius({5}).Background(p.accent);
    });
  });
  return window;
}

}  // namespace kuvo::mac
