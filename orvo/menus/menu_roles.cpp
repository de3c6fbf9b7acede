/*
 * Turns a role name into a label and key, a submenu, or an action on a window. Labels and keys
 * come from one sorted table, and catalog labels are formatted at each call in the language shown
 * at that moment. Submenus are lists of new items that mostly carry just a role, so the default
 * menu is no more than five role names. Performing a role depends on what it needs: document roles
 * go to the document layer, quitting needs no window, and the others act on the window's
 * RoleTarget, where drawn content and pages part ways.
 */
#include "orvo/menus/menu_roles.h"

#include <algorithm>
#include <array>
#include <utility>

#include "orvo/app.h"
#include "orvo/i18n/l10n/format_args.h"
#include "orvo/i18n/l10n/l10n.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/internal/platform/window.h"
#include "orvo/internal/platform/window_handler.h"
#include "orvo/locale.h"
#include "orvo/menus/document_layer.h"
#include "orvo/menus/recent_docs.h"
#include "orvo/window_layer.h"

namespace orvo {
namespace {

struct roleRow {
  std::string_view role;
  std::string_view labelKey;  // "" for roles whose label is not a catalog key
  // Empty for a role without a default key.
  std::string_view accelerator;
};

// Sorted by role for bisection. "appMenu" is labelled with the application's
// name and "close" depends on the document layer; both are handled before
// the table is read.
constexpr roleRow kRoles[] = {
    {"about", "menuAbout", ""},
    {"alignCenter", "menuCenter", "Cmd+|"},
    {"alignLeft", "menuAlignLeft", "Cmd+{"},
    {"alignRight", "menuAlignRight", "Cmd+}"},
    {"appMenu", "", ""},
    {"bold", "menuBold", "CmdOrCtrl+B"},
    {"close", "menuCloseWindow", "CmdOrCtrl+W"},
    {"copy", "menuCopy", "CmdOrCtrl+C"},
    {"cut", "menuCut", "CmdOrCtrl+X"},
    {"delete", "menuDelete", ""},
    {"duplicate", "menuDuplicate", "Shift+Cmd+S"},
    {"editMenu", "menuEdit", ""},
    {"fileMenu", "menuFile", ""},
    {"forceReload", "menuForceReload", "Shift+CmdOrCtrl+R"},
    {"formatMenu", "menuFormat", ""},
    {"front", "menuBringAllToFront", ""},
    {"help", "menuHelp", ""},
    {"hide", "menuHide", "Cmd+H"},
    {"hideOthers", "menuHideOthers", "Alt+Cmd+H"},
    {"italic", "menuItalic", "CmdOrCtrl+I"},
    {"minimize", "menuMinimize", "CmdOrCtrl+M"},
    {"moveTo", "menuMoveTo", ""},
    {"new", "menuNew", "CmdOrCtrl+N"},
    {"open", "menuOpen", "CmdOrCtrl+O"},
    {"openRecent", "menuOpenRecent", ""},
    {"paste", "menuPaste", "CmdOrCtrl+V"},
    {"pasteAndMatchStyle", "menuPasteAndMatchStyle", "Shift+Alt+CmdOrCtrl+V"},
    {"quit", "menuQuitApp", "Cmd+Q"},
    {"redo", "menuRedo", "Shift+CmdOrCtrl+Z"},
    {"reload", "menuReload", "CmdOrCtrl+R"},
    {"rename", "menuRename", ""},
    {"resetZoom", "menuActualSize", "CmdOrCtrl+0"},
    {"revert", "menuRevertToSaved", ""},
    {"save", "menuSave", "CmdOrCtrl+S"},
    {"saveAs", "menuSaveAs", "Alt+Shift+Cmd+S"},
    {"selectAll", "menuSelectAll", "CmdOrCtrl+A"},
    {"services", "menuServices", ""},
    {"startSpeaking", "menuStartSpeaking", ""},
    {"stopSpeaking", "menuStopSpeaking", ""},
    {"strikethrough", "menuStrikethrough", "Shift+CmdOrCtrl+X"},
    {"toggleDevTools", "menuToggleDevTools", "Alt+Cmd+I"},
    {"togglefullscreen", "menuToggleFullScreen", "Ctrl+Cmd+F"},
    {"underline", "menuUnderline", "CmdOrCtrl+U"},
    {"undo", "menuUndo", "CmdOrCtrl+Z"},
    {"unhide", "menuShowAll", ""},
    {"viewMenu", "menuView", ""},
    {"window", "menuWindow", ""},
    {"windowMenu", "menuWindow", ""},
    {"zoom", "menuZoom", ""},
    {"zoomIn", "menuZoomIn", "CmdOrCtrl+Plus"},
    {"zoomOut", "menuZoomOut", "CmdOrCtrl+-"},
};
// The order is by character code, so capitals come before small letters: "toggleDevTools" precedes
// "togglefullscreen" because 'D' is less than 'f'. A row out of place could be missed by the
// bisection and its role treated as unknown, so the build stops instead.
static_assert(std::ranges::is_sorted(kRoles, {}, &roleRow::role));

// Must stay ascending: zoomAfter takes the first level past the current zoom from either end, and
// uses the first and last entries as its limits.
constexpr std::array<double, 17> kZoomLevels = {0.25, 0.33, 0.5,  0.67, 0.75, 0.8, 0.9, 1, 1.1,
                                                1.25, 1.5,  1.75, 2,    2.5,  3,   4,   5};

// The bisection yields the first row not less than the role, which need not be a match: "sparkle"
// lands on "startSpeaking" and the comparison turns it into null. The end check has to come first,
// since a name after "zoomOut" lands past the table. The pointer is into a constant table and
// stays valid.
const roleRow* findRole(std::string_view role) {
  auto found = std::ranges::lower_bound(kRoles, role, {}, &roleRow::role);
  return found != std::end(kRoles) && found->role == role ? &*found : nullptr;
}

// Asked anew at each call, so the label of "close" and the content of the File menu follow whether
// a document layer is set at that time.
bool hasDocuments() { return linkedDocuments().has_value(); }

std::string label(std::string_view key) {
  return l10n::FormatKey(l10n::FrameworkCatalog(), shownLocaleTag(), key);
}

// Sets nothing but the role, leaving the label and key to the role's defaults.
std::shared_ptr<MenuItem> roleItem(std::string_view role) {
  return NewMenuItem({.Role = std::string(role)});
}

std::shared_ptr<MenuItem> separatorItem() { return NewMenuItem({.Type = "separator"}); }

// A "-" in the list stands for a separator and other entries are role names. Each call makes new
// items, so two menus built from the same list share none.
MenuItems roleItems(std::initializer_list<std::string_view> roles) {
  MenuItems items;
  items.reserve(roles.size());
  for (std::string_view role : roles)
    items.push_back(role == "-" ? separatorItem() : roleItem(role));
  return items;
}

bool isOneOf(std::string_view role, std::initializer_list<std::string_view> roles) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// The page script of an edit or format command.
std::string execCommand(std::string_view command) {
  // The command goes between the quotes unescaped, so it must hold no quote or backslash. The
  // names that performRole lets through are plain letters.
  return "document.execCommand(\"" + std::string(command) + "\")";
}

// Translates the roles whose name differs from the page's editing command; the others, such as
// "copy" or "bold", pass through unchanged. The result may be a view of the argument and must not
// outlive it.
std::string_view pageCommand(std::string_view role) {
  if (role == "pasteAndMatchStyle") return "paste";
  if (role == "strikethrough") return "strikeThrough";
  if (role == "alignLeft") return "justifyLeft";
  if (role == "alignCenter") return "justifyCenter";
  if (role == "alignRight") return "justifyRight";
  return role;
}

// Drawn content receives the role name itself, while a page receives a script with the translated
// command: "alignLeft" arrives as "alignLeft" in the one and as "justifyLeft" in the other. A
// drawn window without a handler drops the command. Native is used unchecked, so the caller must
// have ruled out null, as performRole does.
void sendCommand(const RoleTarget& target, std::string_view role) {
  if (target.Drawn) {
    if (target.Handler == nullptr) return;
    platform::SurfaceEvent event;
    event.Kind = platform::EventCommand;
    event.Text = std::string(role);
    target.Handler->SurfaceEvent(event);
    return;
  }
  target.Native->Eval(execCommand(pageCommand(role)));
}

}  // namespace

RoleDefaults roleDefaults(std::string_view role) {
  // The table row for this role has an empty label key, so it must not reach the catalog lookup
  // below.
  if (role == "appMenu") return {.Label = App().Name()};
  if (role == "close") {
    return {.Label = label(hasDocuments() ? "menuClose" : "menuCloseWindow"),
            .Accelerator = "CmdOrCtrl+W"};
  }
  const roleRow* row = findRole(role);
  if (row == nullptr) return {.Label = std::string(role)};
  std::string accelerator(row->accelerator);
  // These three catalog texts contain the application's name and need the "app" argument; with the
  // name "Kuvo", "quit" becomes "Quit Kuvo".
  if (row->labelKey != "menuAbout" && row->labelKey != "menuHide" &&
      row->labelKey != "menuQuitApp") {
    return {.Label = label(row->labelKey), .Accelerator = std::move(accelerator)};
  }
  // The name goes as text: a std::string converts to text and, where
  // i18n::Value is a complete type, to a Value too, which is ambiguous.
  std::string name = App().Name();
  // The argument is a view of the local name, which therefore has to live until the text is
  // formatted.
  return {.Label = l10n::FormatKey(l10n::FrameworkCatalog(), shownLocaleTag(), row->labelKey,
                                   {{"app", std::string_view(name)}}),
          .Accelerator = std::move(accelerator)};
}

std::optional<MenuItems> roleSubmenu(std::string_view role) {
  if (role == "appMenu") {
    return roleItems({"about", "-", "services", "-", "hide", "hideOthers", "unhide", "-", "quit"});
  }
  if (role == "fileMenu") {
    // Without a document layer performRole would do nothing for "new", "save" and the like, so the
    // File menu offers only "close".
    if (!hasDocuments()) return roleItems({"close"});
    return roleItems({"new", "open", "openRecent", "-", "close", "save", "duplicate", "rename",
                      "moveTo", "revert"});
  }
  if (role == "editMenu") {
    // The last "-" divides the editing items from the Speech submenu appended next.
    MenuItems items = roleItems({"undo", "redo", "-", "cut", "copy", "paste", "pasteAndMatchStyle",
                                 "delete", "selectAll", "-"});
    // This item has no role to take a label from, so its text is looked up here.
    items.push_back(NewMenuItem(
        {.Label = label("menuSpeech"), .Submenu = roleItems({"startSpeaking", "stopSpeaking"})}));
    return items;
  }
  if (role == "viewMenu") {
    return roleItems({"reload", "forceReload", "toggleDevTools", "-", "resetZoom", "zoomIn",
                      "zoomOut", "-", "togglefullscreen"});
  }
  if (role == "formatMenu") {
    return roleItems({"bold", "italic", "underline", "strikethrough", "-", "alignLeft",
                      "alignCenter", "alignRight"});
  }
  if (role == "windowMenu") return roleItems({"minimize", "zoom", "-", "front"});
  // The recent documents are supplied by their own module rather than by a list of roles.
  if (role == "openRecent") return recentMenuItems();
  return std::nullopt;
}

std::shared_ptr<Menu> defaultMenu() {
  return NewMenu(roleItems({"appMenu", "fileMenu", "editMenu", "viewMenu", "windowMenu"}));
}

// The margin of 0.001 makes a zoom that is a rounding error away from a level count as that level.
// From 1.0005, "zoomIn" looks for a level above 1.0015 and gives 1.1; from 0.9995 it skips 1 and
// gives 1.1 as well. A zoom between levels moves to the neighbour, so "zoomOut" from 0.3 gives
// 0.25.
double zoomAfter(std::string_view role, double z) {
  if (role == "resetZoom") return 1;
  if (role == "zoomIn") {
    for (double level : kZoomLevels) {
      if (level > z + 0.001) return level;
    }
    return kZoomLevels.back();
  }
  if (role == "zoomOut") {
    for (auto level = kZoomLevels.rbegin(); level != kZoomLevels.rend(); ++level) {
      if (*level < z - 0.001) return *level;
    }
    return kZoomLevels.front();
  }
  return z;
}

// The order of the checks matters: document roles and "quit" are settled before a window is
// required, so they also work with none open. A role that matches no branch, such as "about" or an
// unknown name, has no effect here.
void performRole(std::string_view role, const std::shared_ptr<Window>& window) {
  if (role.empty()) return;
  if (isOneOf(role, {"new", "open", "save", "saveAs", "rename", "moveTo", "revert", "duplicate"})) {
    std::optional<DocumentLayer> documents = linkedDocuments();
    // The layer may be absent or lack the callback, and the window passed on may be null. The
    // return below applies in each case, so a document role never goes on to the window branches.
    if (documents && documents->PerformRole) documents->PerformRole(std::string(role), window);
    return;
  }
  if (role == "quit") {
    App().Quit();
    return;
  }
  WindowLayer* windows = App().windows();
  if (!window || windows == nullptr) return;
  RoleTarget target = windows->roleTarget(*window);
  platform::Window* native = target.Native;
  if (native == nullptr) return;

  // Reloading and page zoom are not applied to the native window of drawn content. This must
  // precede the branches below, which do not look at Drawn for these roles.
  if (target.Drawn && isOneOf(role, {"reload", "zoomIn", "zoomOut", "resetZoom", "forceReload"}))
    return;
  if (target.Drawn && role == "toggleDevTools") {
    if (target.ToggleContentDevTools) target.ToggleContentDevTools();
    return;
  }

  // This is the window's zoom, a toggle between maximized and normal size; the page zoom roles are
  // handled further down.
  if (role == "zoom") {
    if (native->IsMaximized()) {
      native->Unmaximize();
    } else {
      native->Maximize();
    }
  } else if (role == "close") {
    if (target.Close) target.Close();
  } else if (role == "minimize") {
    native->Minimize();
  } else if (role == "togglefullscreen") {
    native->SetFullScreen(!native->IsFullScreen());
  } else if (role == "reload" || role == "forceReload") {
    native->Reload(role == "forceReload" ? platform::ReloadCaches::kIgnore
                                         : platform::ReloadCaches::kUse);
  } else if (role == "toggleDevTools") {
    if (native->IsDevToolsOpened()) {
      native->CloseDevTools();
    } else {
      native->OpenDevTools();
    }
  } else if (isOneOf(role, {"zoomIn", "zoomOut", "resetZoom"})) {
    // The new zoom is derived from the native window's current one, and ZoomChanged is called
    // after it has been set, even if the value stayed the same at an end of the range.
    native->SetZoom(zoomAfter(role, native->Zoom()));
    if (target.ZoomChanged) target.ZoomChanged();
  } else if (isOneOf(role, {"undo", "redo", "cut", "copy", "paste", "delete", "selectAll",
                            "pasteAndMatchStyle", "bold", "italic", "underline", "strikethrough",
                            "alignLeft", "alignCenter", "alignRight"})) {
    sendCommand(target, role);
  }
}

}  // namespace orvo
