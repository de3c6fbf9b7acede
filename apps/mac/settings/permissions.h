#pragma once

// The Permissions tab of Settings: for the terminal core and the engine,
// whether macOS granted Full Disk Access, Screen Recording and Accessibility
// as last recorded, with a way to System Settings and a floating guide from
// which the user drags the program into its list (App::permissionsTab,
// showPrivacyGuide, privacyGuideView).
//
// Thread contract: the functions here are pure (privacyDragPath reads the
// file system); the App members run on the UI thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apps/mac/internal/appstate/privacy.h"
#include "orvo/forward.h"

namespace kuvo::mac {

// A permission the tab lists, in display order.
struct privacyPermission {
  std::string_view key;   // the record's permission name
  std::string label;      // in the current language
  std::string_view pane;  // the System Settings privacy pane
};
std::vector<privacyPermission> privacyPermissions();
// "Kuvo" for "node", "Task sessions" for "zezur-core", else the file name.
std::string privacyOwner(std::string_view path);
// "Granted", "Not granted", or "Unavailable" for any other state.
std::string privacyWord(std::string_view state);
// The terminal core's records, then the engine's, each in list order and a
// placeholder (its name as the path, nothing read) when there is none.
// Other programs are left out.
std::vector<appstate::Privacy> privacyGroups(const std::vector<appstate::Privacy>& records);
// What to drag into System Settings: the innermost application bundle that
// holds the program, or the program; empty for a relative or missing path.
std::string privacyDragPath(std::string_view path);
// The System Settings address of a permission's privacy pane.
std::string privacyPaneURL(std::string_view pane);

// Where the 460 x 124 guide window goes in a display's work area: centred
// across, its top 172 points above the area's foot, in whole points.
std::pair<int, int> guideOrigin(const orvo::Rectangle& workArea);

// The permission the guide helps with.
struct privacyGuide {
  std::string responsible;
  std::string key;
  std::string label;
};

}  // namespace kuvo::mac
