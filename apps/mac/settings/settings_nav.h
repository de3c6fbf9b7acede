#pragma once

// The settings window's sidebar and the heading above each tab: the tabs'
// titles, icons and one-line notes, the icon tile both draw, and the
// "Full history" link at the sidebar's foot (App::settingsSidebar,
// fullRecordLink).
//
// Thread contract: settingsInfos and settingsTabNames may be called on any
// thread (the icons are parsed once); the views run on the UI thread.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvo::ui {
class Context;
class SVG;
}  // namespace orvo::ui

namespace kuvo::mac {

struct settingsInfo {
  const orvo::ui::SVG* icon = nullptr;
  std::string note;  // in the current language
};
// The tabs in sidebar order: AI, Skills, Devices, Permissions, General, then
// All users while the engine offers it and Feedback while reports are set up.
std::vector<std::string> settingsTabs(bool usersShown, bool reports);
// The strip under the window buttons: the sidebar's colour and divider
// carried up, and a place to drag the window by.
void settingsTitleBar(const orvo::ui::Context& ctx);
// A tab's icon; null for an unknown key.
const orvo::ui::SVG* settingsIcon(std::string_view key);
// Every tab key's icon and note, the notes looked up in the current language.
std::map<std::string, settingsInfo> settingsInfos();
// Every tab key's title; "AI" is the same in every language.
std::map<std::string, std::string> settingsTabNames();
// The sidebar's groups: a gap separates tabs of different groups.
int settingsTabGroup(std::string_view key);
// The square icon tile of a tab.
void settingsTile(const orvo::ui::Context& ctx, const std::string& key, bool selected, float size,
                  float iconSize);
// The tab's tile, title and note above its content.
void settingsHeading(const orvo::ui::Context& ctx, const std::string& key);

}  // namespace kuvo::mac
