// The settings sidebar, the tab headings and the tab icons. The icons that
// the shared set lacks are drawn here in its style: 24 x 24 outlines in the
// text colour, round caps and joins.

#include "apps/mac/settings/settings_nav.h"

#include <fmt/format.h>

#include <vector>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "apps/mac/views/icons.h"
#include "apps/mac/views/palette.h"
#include "orvo/ui/api_gen.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/startup.h"
#include "orvo/ui/pictures/svg_image.h"
#include "orvo/ui/widgets/tabs.h"

namespace kuvo::mac {

namespace ui = orvo::ui;

namespace {

struct settingsIcons {
  ui::SVG star, people, shield, phone, bubble;
};

std::string settingsIconDoc(std::string_view body) {
  return fmt::format(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="none" )"
                     R"(stroke="currentColor" stroke-width="1.9" stroke-linecap="round" )"
                     R"(stroke-linejoin="round">{}</svg>)",
                     body);
}

const settingsIcons& tabIcons() {
  static const settingsIcons* parsed = [] {
    auto* i = new settingsIcons();
    i->star = ui::MustParseSVG(settingsIconDoc(
        R"(<path d="M12 3l2.7 5.6 6.1.8-4.5 4.2 1.1 6.1L12 16.8l-5.4 2.9 1.1-6.1-4.5-4.2 )"
        R"(6.1-.8z"/>)"));
    i->people = ui::MustParseSVG(settingsIconDoc(
        R"(<circle cx="9" cy="8" r="3.2"/><path d="M3 19.5c.6-3.3 3-5.2 6-5.2s5.4 1.9 6 5.2"/>)"
        R"(<path d="M15.5 5.2a3 3 0 0 1 0 5.7"/><path d="M17.5 14.6c1.9.6 3.2 2.3 3.5 4.9"/>)"));
    i->shield = ui::MustParseSVG(settingsIconDoc(
        R"(<path d="M12 3l7.5 3v5.5c0 4.6-3.1 8.2-7.5 9.5-4.4-1.3-7.5-4.9-7.5-9.5V6z"/>)"));
    i->phone = ui::MustParseSVG(settingsIconDoc(
        R"(<rect x="7" y="2" width="10" height="20" rx="2.5"/><circle cx="12" cy="18.2" r=".6"/>)"));
    i->bubble = ui::MustParseSVG(settingsIconDoc(R"(<path d="M4 4h16v12H9.5L5 20v-4H4z"/>)"));
    return i;
  }();
  return *parsed;
}

}  // namespace

const ui::SVG* settingsIcon(std::string_view key) {
  const settingsIcons& i = tabIcons();
  if (key == "ais") return &i.star;
  if (key == "skills") return &icons().book;
  if (key == "cloud-users") return &i.people;
  if (key == "permissions") return &i.shield;
  if (key == "appearance") return &icons().gear;
  if (key == "devices") return &i.phone;
  if (key == "feedback") return &i.bubble;
  return nullptr;
}

std::map<std::string, settingsInfo> settingsInfos() {
  return {
      {"ais", {settingsIcon("ais"), locales::SettingsNavAiNote()}},
      {"skills", {settingsIcon("skills"), locales::SkillsSubtitle()}},
      {"cloud-users", {settingsIcon("cloud-users"), locales::SettingsNavUsersNote()}},
      {"permissions", {settingsIcon("permissions"), locales::SettingsNavPermissionsNote()}},
      {"appearance", {settingsIcon("appearance"), locales::SettingsNavThemeNote()}},
      {"devices", {settingsIcon("devices"), locales::SettingsNavDevicesNote()}},
      {"feedback", {settingsIcon("feedback"), locales::SettingsNavFeedbackNote()}},
  };
}

std::map<std::string, std::string> settingsTabNames() {
  return {{"ais", "AI"},
          {"skills", locales::SkillsTitle()},
          {"devices", locales::SettingsDevices()},
          {"permissions", locales::SettingsPermissions()},
          {"appearance", locales::SettingsTheme()},
          {"cloud-users", locales::SettingsAllUsers()},
          {"feedback", locales::SettingsFeedback()}};
}

int settingsTabGroup(std::string_view key) {
  if (key == "ais" || key == "skills") return 0;
  if (key == "devices" || key == "permissions") return 1;
  if (key == "feedback" || key == "cloud-users") return 3;
  return 2;
}

void settingsTile(const ui::Context& ctx, const std::string& key, bool selected, float size,
                  float iconSize) {
  const palette& p = colors(ctx);
  const ui::SVG* icon = settingsIcon(key);
  ui::Box(ctx)
      .Size(size, size)
      .Shrink(0)
      .Radius({0.27f * size})
      .Background(selected ? p.accent : p.card2)
      .Children([&] {
        if (icon == nullptr) return;
        ui::Icon(ctx, icon)
            .FontSize(iconSize)
            .TextColor(selected ? p.onAccent : p.ink2)
            .Margin({ui::Auto});
      });
}

void App::settingsSidebar(const ui::Context& ctx, const std::vector<std::string>& keys,
                          int* selected) {
  const palette& p = colors(ctx);
  const std::map<std::string, std::string> names = settingsTabNames();
  ui::Column(ctx)
      .Width(184)
      .Shrink(0)
      .FillHeight()
      .Padding({0, 12, 16, 16})
      .Gap(4)
      .Background(p.nav)
      .Children([&] {
        ui::Text(ctx, locales::SettingsNavTitle())
            .FontSize(20)
            .Bold()
            .TextColor(p.inkStrong)
            .Padding({0, 8, 12, 8});
        ui::TabsParts tabs = ui::TabsBase(ctx, selected, static_cast<int>(keys.size()));
        tabs.List.Column().FillWidth().Gap(2).Label(locales::SettingsNavTabs());
        tabs.List.Children([&] {
          for (size_t i = 0; i < keys.size(); i++) {
            if (i > 0 && settingsTabGroup(keys[i]) != settingsTabGroup(keys[i - 1])) {
              ui::Box(ctx).Height(10);
            }
            const bool on = static_cast<int>(i) == *selected;
            auto title = names.find(keys[i]);
            const std::string text = title == names.end() ? keys[i] : title->second;
            ui::Element tab = tabs.Tab(static_cast<int>(i));
            tab.FillWidth().Padding({6, 8}).Gap(10).AlignItems(ui::kAlignCenter).Radius({6});
            tab.Label(text);
            if (on) {
              tab.Background(p.accentSoft);
            } else if (tab.Hovered()) {
              tab.Background(p.card2);
            }
            tab.Children([&] {
              settingsTile(ctx, keys[i], on, 24, 14);
              ui::Element t = ui::Text(ctx, text).FontSize(13.5f).Grow(1);
              if (on) {
                t.TextColor(p.inkStrong).Bold();
              } else {
                t.TextColor(p.ink);
              }
            });
          }
        });
        ui::Box(ctx).Grow(1);
        fullRecordLink(ctx);
      });
}

void App::fullRecordLink(const ui::Context& ctx) {
  const palette& p = colors(ctx);
  ui::Element b = ui::ButtonBase(ctx);
  b.Label(locales::SettingsNavFullRecord())
      .Tooltip(locales::SettingsNavFullRecordHint())
      .FillWidth()
      .Padding({8})
      .Radius({6});
  const bool hover = b.Hovered();
  if (hover) b.Background(p.card2);
  const Color ink = hover ? p.ink : p.ink2;
  b.Children([&] {
    ui::Row(ctx).Gap(10).AlignItems(ui::kAlignCenter).Grow(1).Children([&] {
      ui::Icon(ctx, &icons().speech).FontSize(15).TextColor(ink);
      ui::Text(ctx, locales::SettingsNavFullRecord()).FontSize(13).TextColor(ink).Grow(1);
      ui::Text(ctx, "›").FontSize(13).TextColor(p.ink3);
    });
  });
  if (b.Clicked()) {
    selectChat();
    showMain();
  }
}

void settingsHeading(const ui::Context& ctx, const std::string& key) {
  const palette& p = colors(ctx);
  const std::map<std::string, std::string> names = settingsTabNames();
  const std::map<std::string, settingsInfo> infos = settingsInfos();
  auto title = names.find(key);
  auto info = infos.find(key);
  ui::Row(ctx)
      .FillWidth()
      .Padding({14, 0, 0, 0})
      .Gap(12)
      .AlignItems(ui::kAlignCenter)
      .Children([&] {
        settingsTile(ctx, key, /*selected=*/true, 34, 17);
        ui::Column(ctx).Grow(1).Gap(2).Children([&] {
          ui::Text(ctx, title == names.end() ? key : title->second)
              .FontSize(17)
              .Bold()
              .TextColor(p.inkStrong);
          if (info != infos.end() && !info->second.note.empty()) {
            ui::Text(ctx, info->second.note).FontSize(12.5f).TextColor(p.ink2).LineHeight(1.4f);
          }
        });
      });
}

}  // namespace kuvo::mac
