// The theme and appearance files behind the General tab, and the tab's theme
// previews.

#include "apps/mac/settings/settings_theme.h"

#include "apps/mac/config/preferences.h"
#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/team/seats.h"
#include "apps/mac/views/icons.h"
#include "base/atomic_write.h"
#include "base/files.h"
#include "base/unicode_space.h"
#include "orvo/i18n/cldr.h"
#include "orvo/ui/api_gen.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

// A preference file is a word and a line feed; anything larger is not one.
constexpr int64_t kLookFileCap = 64 << 10;

}  // namespace

// The names are kept as functions, not strings: the table is built once, on the first call, and a
// stored string would stay in the language of that moment. The order matters too, since
// appearanceMode takes the clicked position as an index into this list.
const std::array<appearanceChoice, 3>& appearances() {
  static const std::array<appearanceChoice, 3> list = {{
      {"system", locales::SettingsThemeSystem},
      {"light", locales::SettingsThemeLight},
      {"dark", locales::SettingsThemeDark},
  }};
  return list;
}

// Only takes the stored choice over: unlike setTheme it neither writes the file nor calls
// invalidateWindows. With no path set, the current theme stays.
void App::loadTheme() {
  if (files.theme.empty()) return;
  base::Result<std::string> text = base::ReadFileCapped(files.theme, kLookFileCap);
  // An unreadable file keeps whatever theme is showing.
  if (!text) return;
  // The file holds the id followed by a line feed, so it is trimmed before the lookup.
  setCurrentTheme(themeIndex(base::TrimSpace(*text)));
}

// index must be a position in themes(), as it is used as a subscript without a check. The theme is
// set before the windows are invalidated, so that what they build next reads the new colours.
void App::setTheme(int index) {
  setCurrentTheme(index);
  invalidateWindows();
  // The default theme is written too: the file always says what was chosen.
  writePreference(files.theme, themes()[static_cast<size_t>(index)].id, false, atDefault::kWrite);
}

// appearance is recorded even when setSource is empty, so the General tab still shows the stored
// choice.
void App::loadAppearance() {
  appearance = appearanceValue(readPreference(files.appearance));
  // Following the system is the framework's own start.
  if (appearance != "system" && setSource) setSource(appearance);
}

void App::setAppearance(const std::string& source) {
  appearance = source;
  // Unlike at loading, "system" is passed on as well: after "dark" was chosen in this run, only
  // this call brings the framework back to following the system.
  if (setSource) setSource(source);
  writePreference(files.appearance, source, source == "system", atDefault::kRemove);
}

// The colours come from p and not from colors(ctx), so a theme that is not the current one can be
// pictured. The height is fixed and the width is the parent's.
ui::Element themePreview(const ui::Context& ctx, const palette& p) {
  ui::Element window = ui::Row(ctx).Height(64).FillWidth().Radius({6}).Background(p.ground);
  // Clip keeps the navigation strip, which has square corners of its own, inside the window's
  // rounded ones.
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

// Draws the options and reads their clicks in the same pass; applying the choice is left to the
// caller. tips runs parallel to names and must be at least as long.
int segmentedChoice(const ui::Context& ctx, const std::vector<std::string>& names,
                    const std::vector<std::string>& tips, int chosen) {
  const palette& p = colors(ctx);
  int picked = -1;
  ui::Row(ctx).FillWidth().Padding({14}).Children([&] {
    ui::Row(ctx).Gap(4).Padding({3}).Radius({8}).Background(p.card2).Children([&] {
      for (size_t i = 0; i < names.size(); i++) {
        const bool on = static_cast<int>(i) == chosen;
        ui::Element b = ui::ButtonBase(ctx);
        b.Label(names[i]).Tooltip(tips[i]).Padding({5, 14}).Radius({6});
        Color ink = p.ink2;
        // Being chosen goes before being hovered, so the raised option looks the same under the
        // pointer.
        if (on) {
          b.Background(p.card).Border(1, p.line);
          ink = p.inkStrong;
        } else if (b.Hovered()) {
          ink = p.ink;
        }
        b.Children([&] { ui::Text(ctx, names[i]).FontSize(13).TextColor(ink); });
        // A click on the chosen option is dropped here, so callers do not store the same
        // preference again.
        if (!on && b.Clicked()) picked = static_cast<int>(i);
      }
    });
  });
  return picked;
}

void App::appearanceTab(const ui::Context& ctx) {
  // This is the look in effect, not the stored choice: while the system is followed, the previews
  // and notes still go by what is on screen.
  const bool dark = ctx.Dark();
  const std::string mode = dark ? locales::SettingsThemeDark() : locales::SettingsThemeLight();
  appearanceMode(ctx, mode);
  const palette& p = colors(ctx);
  seatSection(ctx, locales::SettingsThemeTheme(), locales::SettingsThemeThemeNote(mode), [&] {
    ui::Row(ctx).Wrap().Gap(12).Padding({14}).FillWidth().Children([&] {
      for (size_t i = 0; i < themes().size(); i++) {
        const themeEntry& t = themes()[i];
        const bool on = static_cast<int>(i) == currentTheme();
        const std::string label = t.name();
        ui::Element b = ui::ButtonBase(ctx);
        b.Label(label).Tooltip(locales::SettingsThemeThemeHint(label)).Width(106).Radius({8});
        // Border and padding add up to 6 in both branches (2 + 4 and 1 + 5), which makes up for
        // the chosen tile's thicker border.
        if (on) {
          b.Border(2, p.accent).Padding({4});
        } else {
          b.Border(1, p.buttonLine).Padding({5});
          if (b.Hovered()) b.Background(p.card2);
        }
        b.Children([&] {
          ui::Column(ctx).Gap(7).FillWidth().Children([&] {
            themePreview(ctx, dark ? t.dark : t.light);
            ui::Row(ctx).Gap(5).AlignItems(ui::kAlignCenter).Padding({0, 3, 2, 3}).Children([&] {
              ui::Text(ctx, label).FontSize(12.5f).TextColor(p.ink).Grow(1);
              if (on) ui::Icon(ctx, &icons().check).FontSize(12).TextColor(p.accent);
            });
          });
        });
        if (!on && b.Clicked()) setTheme(static_cast<int>(i));
      }
    });
  });
  languageSetting(ctx);
  taskPageSettings(ctx);
}

void App::appearanceMode(const ui::Context& ctx, const std::string& mode) {
  // The system note names the look now showing, passed in as mode; the two fixed notes name the
  // chosen look instead. Any other value of appearance, the empty one included, keeps the system
  // note.
  std::string note = locales::SettingsThemeSystemNote(mode);
  if (appearance == "light") note = locales::SettingsThemeFixedNote(locales::SettingsThemeLight());
  if (appearance == "dark") note = locales::SettingsThemeFixedNote(locales::SettingsThemeDark());
  seatSection(ctx, locales::SettingsThemeMode(), note, [&] {
    std::vector<std::string> names, tips;
    int chosen = -1;
    for (size_t i = 0; i < appearances().size(); i++) {
      const appearanceChoice& a = appearances()[i];
      names.push_back(a.name());
      tips.push_back(locales::SettingsThemeModeHint(names.back()));
      // An empty appearance counts as "system"; without this, no option would be raised for it.
      if (a.source == appearance || (a.source == "system" && appearance.empty())) {
        chosen = static_cast<int>(i);
      }
    }
    const int picked = segmentedChoice(ctx, names, tips, chosen);
    if (picked >= 0) setAppearance(std::string(appearances()[picked].source));
  });
}

// An empty language means that none is fixed: the note then names the context's locale, otherwise
// the fixed language. nameOf falls back to the bare tag where no autonym is known.
void App::languageSetting(const ui::Context& ctx) {
  auto nameOf = [](const std::string& tag) {
    std::string name = orvo::i18n::Autonym(tag);
    return name.empty() ? tag : name;
  };
  std::string current = ctx.Locale();
  if (current.empty()) current = "zh-Hans";
  const std::string note = language.empty() ? locales::LanguageNoteSystem(nameOf(current))
                                            : locales::LanguageNoteFixed(nameOf(language));
  seatSection(ctx, locales::LanguageTitle(), note, [&] {
    // The three lists grow together, so one index fits all of them: the label is shown, but the
    // tag at the same place goes to setLanguage.
    std::vector<std::string> names, tips, tags;
    int chosen = -1;
    for (std::string_view tag : supportedLanguages()) {
      tags.emplace_back(tag);
      names.push_back(languageLabel(tags.back()));
      tips.push_back(locales::LanguageTooltip(names.back()));
      // The tag was just added, so its index is the size less one: the third tag makes the size 3
      // and chosen 2. If no tag equals language, chosen stays -1 and each option can be clicked.
      if (tags.back() == language) chosen = static_cast<int>(tags.size()) - 1;
    }
    const int picked = segmentedChoice(ctx, names, tips, chosen);
    if (picked >= 0) setLanguage(tags[picked]);
  });
}

}  // namespace kuvo::mac
