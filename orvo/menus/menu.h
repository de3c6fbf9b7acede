#pragma once

// Menus of the application: the menu bar, window menus, the Dock menu, tray
// menus, context menus and popped-up menus are trees of MenuItem held in
// Menu values. The backend never sees these objects: it receives immutable
// snapshots (platform/menu.h) and reports a chosen item by its process-wide
// id, which an item gets the first time it is added to a menu.
//
//   auto quit = orvo::NewMenuItem({.Role = "quit"});            // label and key from the role
//   auto dark = orvo::NewMenuItem({.Label = "Dark", .Type = "checkbox",
//                                  .Click = [](orvo::MenuItem& item, const auto&) {
//                                  apply(item.IsChecked()); }});
//   app.SetMenu(orvo::NewMenu({orvo::NewMenuItem({.Role = "appMenu"}), dark, quit}));
//   dark->SetChecked(true);                                     // shown menus follow
//
// Set an item's fields before it is added to a menu; afterwards change it
// through its setters, which update the menus already shown. Copying an item
// makes a new item that is in no menu.
//
// Thread contract: menus and items may be used from any thread. One
// process-wide menu mutex guards every menu's item list, every item's fields
// after it was added, and the id registry; it is never held while the
// backend or application code runs. Click callbacks run on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/forward.h"
#include "orvo/internal/platform/forward.h"

namespace orvo {

class MenuItem;

// "normal", "separator", "submenu", "checkbox" or "radio".
using MenuItemType = std::string;
// A predefined behaviour (menu_roles.h), such as "copy" or "quit".
using MenuRole = std::string;
using MenuItems = std::vector<std::shared_ptr<MenuItem>>;
// Called on the main thread with the chosen item and the window it was
// chosen for (null when none).
using MenuClick = std::function<void(MenuItem& item, const std::shared_ptr<Window>& window)>;

// A menu item's picture.
class MenuIcon {
 public:
  explicit MenuIcon(std::shared_ptr<platform::MenuIcon> icon) : icon_(std::move(icon)) {}
  // Null for an absent icon.
  std::shared_ptr<platform::MenuIcon> PlatformMenuIcon() const { return icon_; }

 private:
  std::shared_ptr<platform::MenuIcon> icon_;
};

namespace detail {
struct menuAccess;

// What the framework keeps of an item. A copy is a fresh state: a copied
// item is a new item that is in no menu.
class MenuItemState {
 public:
  MenuItemState() = default;
  MenuItemState(const MenuItemState&) {}
  MenuItemState& operator=(const MenuItemState&) { return *this; }

 private:
  friend struct menuAccess;
  int uid = 0;                 // process-wide id; 0 until first added to a menu
  std::weak_ptr<Menu> parent;  // the menu the item was last added to
  std::shared_ptr<Menu> sub;   // the menu made from Submenu when added
  std::string roleLabel;       // the label taken from the role
  int64_t native = 0;          // a platform-provided item this one stands for
};
}  // namespace detail

class MenuItem {
 public:
  // The application's own identifier, for ItemByID and Remove; may be empty.
  std::string ID;
  // Empty takes the role's label.
  std::string Label;
  // Empty becomes "normal", or "submenu" when there is a submenu.
  MenuItemType Type;
  MenuRole Role;
  // A key combination (accelerator.h); empty takes the role's.
  std::string Accelerator;
  bool Disabled = false;
  bool Hidden = false;
  // The check mark of checkbox and radio items.
  bool Checked = false;
  std::string ToolTip;
  std::shared_ptr<MenuIcon> Icon;
  // A second line where the platform shows one.
  std::string Subtitle;
  // Child items; absent takes the role's submenu.
  std::optional<MenuItems> Submenu;
  MenuClick Click;
  // Kept by the framework.
  detail::MenuItemState framework;

  bool IsEnabled() const;
  bool IsVisible() const;
  bool IsChecked() const;
  // Each changes the field and updates the menus that show the item. Checking
  // a radio item first clears the other items of its radio group: the run of
  // consecutive radio items around it in its menu.
  void SetEnabled(bool enabled);
  void SetVisible(bool visible);
  void SetChecked(bool checked);
  void SetLabel(std::string label);
  void SetAccelerator(std::string accelerator);
  void SetSubtitle(std::string subtitle);
  void SetIcon(std::shared_ptr<MenuIcon> icon);
};

// An item made from the fields given.
std::shared_ptr<MenuItem> NewMenuItem(MenuItem fields);

class Menu : public std::enable_shared_from_this<Menu> {
 public:
  // A copy of the item list.
  MenuItems Items() const;
  // Each adds the items and then updates the shown menus (unless the menu is
  // transient). Insert clamps the index to the list.
  void Append(const MenuItems& items);
  void Insert(int index, std::shared_ptr<MenuItem> item);
  // Removes every item whose non-empty ID is among ids, here and in the
  // submenus of the items that remain. An empty id removes nothing.
  void Remove(const std::vector<std::string>& ids);
  // The first item with that ID, depth first (an item before its submenu); null when none.
  std::shared_ptr<MenuItem> ItemByID(std::string_view id) const;
  // Pops the menu up over the window (null: none) at the mouse position, or
  // at a point of its content; returns when the menu closes. Called on the
  // main thread before App.Run, stops the program.
  void Popup(const std::shared_ptr<Window>& window);
  void PopupAt(const std::shared_ptr<Window>& window, int x, int y);

  bool transient() const { return transient_; }

 private:
  friend struct detail::menuAccess;
  friend std::shared_ptr<Menu> NewMenu(const MenuItems& items);
  friend std::shared_ptr<Menu> newTransientMenu(const MenuItems& items);
  explicit Menu(bool transient) : transient_(transient) {}
  void popup(const std::shared_ptr<Window>& window, const platform::Point* point);

  MenuItems items_;
  const bool transient_;
};

// A menu of the items, each prepared for it: given its id, its role's
// defaults and its submenu.
std::shared_ptr<Menu> NewMenu(const MenuItems& items = {});

// ---- Framework-internal ----

// A menu that lives for one showing (a page's context menu): changing it does
// not update the shown menus.
std::shared_ptr<Menu> newTransientMenu(const MenuItems& items);
// Marks an item as standing for a platform-provided item (a web page's own
// context-menu entry): its snapshot reuses that item until the application
// gives it a Click. Before the item is added to a menu.
void setPlatformItem(MenuItem& item, int64_t native);
// The item's process-wide id; 0 before it was added to a menu.
int menuItemID(const MenuItem& item);
// The platform snapshot of a menu, with RightToLeft false.
std::shared_ptr<const platform::Menu> snapshot(const Menu& menu);
// The item with that id; null when unknown or no longer referenced.
std::shared_ptr<MenuItem> lookupMenuItem(int id);
// Handles a chosen item on the main thread: checks radio items and toggles
// checkboxes, performs the role, then calls Click with the window (or its
// host window when it is embedded in one).
void menuItemClicked(int id, const std::shared_ptr<Window>& window);
// When the application is ready, posts the installation of fresh snapshots
// of the application menu and of every window menu.
void refreshMenus();
// Installs fresh snapshots of the application menu and of every window
// menu now. Main thread.
void installMenus();
// Gives every live item whose label is still its role's label the role's
// label of now; returns the snapshots of the items that changed.
std::vector<std::shared_ptr<const platform::MenuItem>> relabelRoleItems();
// Visits every item of the menu depth first, each item before its submenu.
void walkMenu(const Menu& menu, const std::function<void(const std::shared_ptr<MenuItem>&)>& visit);
// Replaces an item's submenu by a new menu of the items. Used for submenus
// whose content the framework rebuilds (Open Recent).
void replaceSubmenu(MenuItem& item, const MenuItems& items);

}  // namespace orvo
