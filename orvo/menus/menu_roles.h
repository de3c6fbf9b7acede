#pragma once

// Menu roles: a menu item may name a predefined behaviour ("copy", "quit",
// "toggleDevTools", "editMenu") instead of, or besides, a click callback. A
// role gives its item a default label in the shown language, a default key
// and, for the menu roles, a whole submenu made afresh each time; when the
// item is chosen and the click reaches the framework, the role is performed
// on the window. The framework builds the default application menu from
// roles, relabels role items when the language changes, and publishes the
// texts of the platform's own dialogs.
//
//   orvo::NewMenuItem({.Role = "editMenu"});   // Edit with Undo ... Speech
//
// Labels come from the framework's catalog (namespace "orvo") in the
// language the application shows; "{app}" is the application's name.
//
// Thread contract: roleDefaults, roleSubmenu, defaultMenu, platformTexts and
// zoomAfter may be called from any thread; performRole and relabelMenus on
// the main thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "orvo/forward.h"
#include "orvo/internal/platform/texts.h"
#include "orvo/menus/menu.h"

namespace orvo {

struct RoleDefaults {
  std::string Label;
  std::string Accelerator;
};

// The label (in the shown language) and accelerator of a role. A role the
// framework does not know is labelled with its own name and has no key.
RoleDefaults roleDefaults(std::string_view role);
// The role's submenu, made afresh; nullopt for roles without one.
std::optional<MenuItems> roleSubmenu(std::string_view role);
// The application menu used when the application set none: the app, File,
// Edit, View and Window menus.
std::shared_ptr<Menu> defaultMenu();
// Performs a chosen item's role on the window (null when none).
void performRole(std::string_view role, const std::shared_ptr<Window>& window);

// The zoom after "zoomIn", "zoomOut" or "resetZoom" at zoom z: the next of
// the 17 zoom levels from 0.25 to 5 in that direction (staying at the ends),
// or 1. Other roles leave z.
double zoomAfter(std::string_view role, double z);

// The dialog texts in the language; the about text holds a NUL character
// where the backend puts the application's name.
platform::Texts platformTexts(std::string_view language);
// Relabels role items whose label still is their role's, after the shown
// language changed, and installs the changed menus when the application is
// ready. An item whose label the application set is left alone.
void relabelMenus();

}  // namespace orvo
