/*
 * Keeps menus as trees of shared items under one process-wide mutex and passes the backend
 * immutable snapshots of them. Adding an item prepares it: it gets an id, its role's defaults and
 * a child menu built from its Submenu field. Setters change an item under the mutex, snapshot it
 * there and post the snapshots to the main thread, while changes to a list post a reinstallation
 * of whole menus. A choice comes back as an id, which the registry turns into the live item.
 * Helpers whose names end in Locked, and the prepare functions, expect the mutex to be held; it is
 * not recursive, so they must not call the public methods that take it.
 */
#include "orvo/menus/menu.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "orvo/app.h"
#include "orvo/internal/platform/geometry.h"
#include "orvo/internal/platform/menu.h"
#include "orvo/menus/menu_roles.h"
#include "orvo/window_layer.h"

namespace orvo {

// ---- Section: the menu mutex and the id registry ----

namespace detail {

// The friend of Menu and MenuItemState through which this file reaches their
// private fields. Everything here runs with the menu mutex held unless its
// comment says otherwise.
struct menuAccess {
  static int& uid(MenuItem& item) { return item.framework.uid; }
  static int uid(const MenuItem& item) { return item.framework.uid; }
  static std::weak_ptr<Menu>& parent(MenuItem& item) { return item.framework.parent; }
  static std::shared_ptr<Menu>& sub(MenuItem& item) { return item.framework.sub; }
  static std::string& roleLabel(MenuItem& item) { return item.framework.roleLabel; }
  static int64_t& native(MenuItem& item) { return item.framework.native; }
  static MenuItems& items(Menu& menu) { return menu.items_; }
  static const MenuItems& items(const Menu& menu) { return menu.items_; }
  // Uses new because std::make_shared cannot reach the private constructor. The shared_ptr made
  // here is also what lets shared_from_this work in Append and Insert.
  static std::shared_ptr<Menu> newMenu(bool transient) {
    return std::shared_ptr<Menu>(new Menu(transient));
  }
};

}  // namespace detail

namespace {

using access = detail::menuAccess;

// Guards every menu's item list, every added item's fields, the id counter
// and the registry. Never held while the backend or application code runs.
std::mutex& menuMutex() {
  // Allocated once and never deleted, so it stays usable for threads and static destructors that
  // run during exit.
  static auto* mu = new std::mutex();
  return *mu;
}

struct itemRegistry {
  // Incremented before use, so the first id is 1 and 0 keeps meaning "never added".
  int lastID = 0;
  std::map<int, std::weak_ptr<MenuItem>> items;
};

itemRegistry& menuRegistry() {
  static auto* made = new itemRegistry();
  return *made;
}

// The registry keeps weak references; every 256th registration sweeps the
// ones whose items are gone, so the map stays near the number of live items.
constexpr size_t kSweepEvery = 256;

void registerItem(const std::shared_ptr<MenuItem>& item) {
  itemRegistry& reg = menuRegistry();
  int id = ++reg.lastID;
  access::uid(*item) = id;
  reg.items.emplace(id, item);
  // The test is on the map's size after the insertion. A size of 256 fails the strict comparison,
  // so the first sweep comes at 512 entries; if it leaves 300, the next comes when the map reaches
  // 512 again.
  if (reg.items.size() > kSweepEvery && reg.items.size() % kSweepEvery == 0) {
    std::erase_if(reg.items, [](const auto& entry) { return entry.second.expired(); });
  }
}

void prepareItem(const std::shared_ptr<MenuItem>& item, const std::shared_ptr<Menu>& menu);

void prepareChildren(const std::shared_ptr<Menu>& menu, const MenuItems& items) {
  for (const std::shared_ptr<MenuItem>& child : items) {
    // Dropping null entries here keeps them out of every item list, which is why the snapshot,
    // search and walk code dereferences items without a check.
    if (!child) continue;
    prepareItem(child, menu);
    access::items(*menu).push_back(child);
  }
}

// Fills in an item for the menu it is joining and recurses through its children. Fields the
// application set win over the role's defaults. The role functions are called with the menu mutex
// held, so they must not take it.
void prepareItem(const std::shared_ptr<MenuItem>& item, const std::shared_ptr<Menu>& menu) {
  access::parent(*item) = menu;
  // An item added again keeps its first id, so a click reported from an older snapshot still finds
  // it.
  if (access::uid(*item) == 0) registerItem(item);
  if (!item->Role.empty()) {
    RoleDefaults defaults = roleDefaults(item->Role);
    if (item->Label.empty()) {
      item->Label = defaults.Label;
      // Remembered only when the label came from the role; relabelRoleItems later compares the two
      // to tell a role's label from one the application chose.
      access::roleLabel(*item) = defaults.Label;
    }
    if (item->Accelerator.empty()) item->Accelerator = defaults.Accelerator;
    // Tests for absence, not emptiness: a Submenu set to an empty list stays empty and does not
    // take the role's.
    if (!item->Submenu) item->Submenu = roleSubmenu(item->Role);
  }
  // Has to follow the role's submenu, so that an item whose children come from its role becomes
  // "submenu" and not "normal".
  if (item->Type.empty()) item->Type = item->Submenu ? "submenu" : "normal";
  // The child menu is rebuilt from the Submenu field on each preparation, so an item added again
  // does not keep the earlier child menu object.
  access::sub(*item) = nullptr;
  if (item->Submenu) {
    std::shared_ptr<Menu> sub = access::newMenu(/*transient=*/false);
    prepareChildren(sub, *item->Submenu);
    access::sub(*item) = std::move(sub);
  }
}

// Unknown type strings fall through to a normal item.
platform::MenuItemType platformType(std::string_view type) {
  if (type == "radio") return platform::MenuItemType::kRadio;
  if (type == "submenu") return platform::MenuItemType::kSubmenu;
  if (type == "checkbox") return platform::MenuItemType::kCheckbox;
  if (type == "separator") return platform::MenuItemType::kSeparator;
  return platform::MenuItemType::kNormal;
}

std::shared_ptr<const platform::Menu> snapshotLocked(const Menu& menu);

// Copies everything the backend needs into a new object, so the result can be read later without
// the mutex. Disabled and Hidden are inverted into Enabled and Visible.
std::shared_ptr<const platform::MenuItem> snapshotItemLocked(MenuItem& item) {
  auto made = std::make_shared<platform::MenuItem>();
  made->ID = access::uid(item);
  made->Type = platformType(item.Type);
  made->Label = item.Label;
  made->Subtitle = item.Subtitle;
  made->Role = item.Role;
  made->Accelerator = item.Accelerator;
  made->Enabled = !item.Disabled;
  made->Visible = !item.Hidden;
  made->Checked = item.Checked;
  made->ToolTip = item.ToolTip;
  if (item.Icon) made->Icon = item.Icon->PlatformMenuIcon();
  // An application callback replaces the platform's own behaviour.
  if (access::native(item) != 0 && !item.Click) {
    made->Native = access::native(item);
    made->Name = item.ID;
  }
  // Follows the prepared child menu, not the Submenu field, so children added to or removed from
  // that menu later are included.
  if (const std::shared_ptr<Menu>& sub = access::sub(item)) made->Submenu = snapshotLocked(*sub);
  return made;
}

std::shared_ptr<const platform::Menu> snapshotLocked(const Menu& menu) {
  auto made = std::make_shared<platform::Menu>();
  made->Items.reserve(access::items(menu).size());
  for (const std::shared_ptr<MenuItem>& item : access::items(menu))
    made->Items.push_back(snapshotItemLocked(*item));
  return made;
}

// The run of consecutive radio items around the item in its menu; empty when
// it is in no menu (the group is then the item alone).
MenuItems radioGroupLocked(MenuItem& item) {
  std::shared_ptr<Menu> parent = access::parent(item).lock();
  if (!parent) return {};
  const MenuItems& items = access::items(*parent);
  auto found = std::ranges::find_if(
      items, [&](const std::shared_ptr<MenuItem>& i) { return i.get() == &item; });
  // The parent link is not cleared when an item is removed, so an item can name a menu that no
  // longer lists it. It then has no group.
  if (found == items.end()) return {};
  auto first = found;
  while (first != items.begin() && (*std::prev(first))->Type == "radio") --first;
  auto last = found;
  while (std::next(last) != items.end() && (*std::next(last))->Type == "radio") ++last;
  return MenuItems(first, std::next(last));
}

// Hands the item snapshots to the backend on the main thread, in order.
void postUpdates(std::vector<std::shared_ptr<const platform::MenuItem>> snapshots) {
  if (snapshots.empty()) return;
  Application& app = App();
  // The closure owns the snapshots and runs after the caller has released the mutex, so the
  // backend is never entered with it held.
  app.post([&app, snapshots = std::move(snapshots)] {
    for (const std::shared_ptr<const platform::MenuItem>& item : snapshots)
      app.backend().UpdateMenuItem(*item);
  });
}

// The update operation of the setters: apply the change under the mutex,
// snapshot the item (and, for a radio item, its group), then post the
// snapshots.
void changeItem(MenuItem& item, const std::function<void()>& change) {
  std::vector<std::shared_ptr<const platform::MenuItem>> snapshots;
  {
    std::lock_guard<std::mutex> lock(menuMutex());
    // Runs under the mutex, so the change may use the Locked helpers but must not call a setter or
    // getter of an item.
    change();
    // An item never added to a menu has no id the backend could know, so the field change alone is
    // enough.
    if (access::uid(item) == 0) return;
    snapshots.push_back(snapshotItemLocked(item));
    // Checking one radio item clears others, so their snapshots must go out too. Checking B in a
    // group of A, B and C posts B, A and C. This happens for every setter of a radio item, not
    // only SetChecked.
    if (item.Type == "radio" && !access::parent(item).expired()) {
      for (const std::shared_ptr<MenuItem>& other : radioGroupLocked(item)) {
        if (other.get() != &item) snapshots.push_back(snapshotItemLocked(*other));
      }
    }
  }
  postUpdates(std::move(snapshots));
}

// Erases matches at this level first and then descends into the survivors. Children of a removed
// item stay in its own child menu, untouched.
void removeLocked(MenuItems& items, const std::vector<std::string>& ids) {
  std::erase_if(items, [&](const std::shared_ptr<MenuItem>& item) {
    return !item->ID.empty() && std::ranges::find(ids, item->ID) != ids.end();
  });
  for (const std::shared_ptr<MenuItem>& item : items) {
    if (const std::shared_ptr<Menu>& sub = access::sub(*item))
      removeLocked(access::items(*sub), ids);
  }
}

// Tests each item before its child menu and stops at the first match, so with duplicate IDs the
// earliest in depth-first order wins.
std::shared_ptr<MenuItem> findLocked(const MenuItems& items, std::string_view id) {
  for (const std::shared_ptr<MenuItem>& item : items) {
    if (item->ID == id) return item;
    if (const std::shared_ptr<Menu>& sub = access::sub(*item)) {
      if (std::shared_ptr<MenuItem> found = findLocked(access::items(*sub), id)) return found;
    }
  }
  return nullptr;
}

void walkLocked(const MenuItems& items, std::vector<std::shared_ptr<MenuItem>>& out) {
  for (const std::shared_ptr<MenuItem>& item : items) {
    out.push_back(item);
    if (const std::shared_ptr<Menu>& sub = access::sub(*item)) walkLocked(access::items(*sub), out);
  }
}

}  // namespace

// ---- Section: items ----

std::shared_ptr<MenuItem> NewMenuItem(MenuItem fields) {
  return std::make_shared<MenuItem>(std::move(fields));
}

bool MenuItem::IsEnabled() const {
  std::lock_guard<std::mutex> lock(menuMutex());
  return !Disabled;
}

bool MenuItem::IsVisible() const {
  std::lock_guard<std::mutex> lock(menuMutex());
  return !Hidden;
}

bool MenuItem::IsChecked() const {
  std::lock_guard<std::mutex> lock(menuMutex());
  return Checked;
}

void MenuItem::SetEnabled(bool enabled) {
  changeItem(*this, [&] { Disabled = !enabled; });
}

void MenuItem::SetVisible(bool visible) {
  changeItem(*this, [&] { Hidden = !visible; });
}

void MenuItem::SetChecked(bool checked) {
  changeItem(*this, [&] {
    if (checked && Type == "radio") {
      // The group includes this item, so clearing must come before the assignment below.
      // Unchecking a radio item leaves the others as they are, so a group may have nothing
      // checked.
      for (const std::shared_ptr<MenuItem>& other : radioGroupLocked(*this)) other->Checked = false;
    }
    Checked = checked;
  });
}

void MenuItem::SetLabel(std::string label) {
  changeItem(*this, [&] { Label = std::move(label); });
}

void MenuItem::SetAccelerator(std::string accelerator) {
  changeItem(*this, [&] { Accelerator = std::move(accelerator); });
}

void MenuItem::SetSubtitle(std::string subtitle) {
  changeItem(*this, [&] { Subtitle = std::move(subtitle); });
}

void MenuItem::SetIcon(std::shared_ptr<MenuIcon> icon) {
  changeItem(*this, [&] { Icon = std::move(icon); });
}

// Stores the value without posting an update, so it takes effect with the next snapshot, and only
// while the item has no Click.
void setPlatformItem(MenuItem& item, int64_t native) {
  std::lock_guard<std::mutex> lock(menuMutex());
  access::native(item) = native;
}

int menuItemID(const MenuItem& item) {
  std::lock_guard<std::mutex> lock(menuMutex());
  return access::uid(item);
}

// ---- Section: menus ----

std::shared_ptr<Menu> NewMenu(const MenuItems& items) {
  std::shared_ptr<Menu> menu = access::newMenu(/*transient=*/false);
  std::lock_guard<std::mutex> lock(menuMutex());
  prepareChildren(menu, items);
  return menu;
}

std::shared_ptr<Menu> newTransientMenu(const MenuItems& items) {
  std::shared_ptr<Menu> menu = access::newMenu(/*transient=*/true);
  std::lock_guard<std::mutex> lock(menuMutex());
  prepareChildren(menu, items);
  return menu;
}

MenuItems Menu::Items() const {
  std::lock_guard<std::mutex> lock(menuMutex());
  return items_;
}

void Menu::Append(const MenuItems& items) {
  {
    std::lock_guard<std::mutex> lock(menuMutex());
    // shared_from_this needs the menu to be owned by a shared_ptr, which holds because menus are
    // created through newMenu.
    prepareChildren(shared_from_this(), items);
  }
  // Called after the block has released the mutex, since posting can signal the backend.
  if (!transient_) refreshMenus();
}

void Menu::Insert(int index, std::shared_ptr<MenuItem> item) {
  if (!item) return;
  {
    std::lock_guard<std::mutex> lock(menuMutex());
    prepareItem(item, shared_from_this());
    // In a list of 4, an index of -3 inserts at 0 and an index of 9 inserts at 4, the end.
    size_t at = std::clamp<ptrdiff_t>(index, 0, static_cast<ptrdiff_t>(items_.size()));
    items_.insert(items_.begin() + static_cast<ptrdiff_t>(at), std::move(item));
  }
  if (!transient_) refreshMenus();
}

void Menu::Remove(const std::vector<std::string>& ids) {
  {
    std::lock_guard<std::mutex> lock(menuMutex());
    removeLocked(items_, ids);
  }
  if (!transient_) refreshMenus();
}

std::shared_ptr<MenuItem> Menu::ItemByID(std::string_view id) const {
  std::lock_guard<std::mutex> lock(menuMutex());
  return findLocked(items_, id);
}

void Menu::Popup(const std::shared_ptr<Window>& window) {
  App().needsApp("Menu.Popup");
  popup(window, /*point=*/nullptr);
}

void Menu::PopupAt(const std::shared_ptr<Window>& window, int x, int y) {
  App().needsApp("Menu.PopupAt");
  platform::Point point{.X = x, .Y = y};
  popup(window, &point);
}

void Menu::popup(const std::shared_ptr<Window>& window, const platform::Point* point) {
  // Taken on the calling thread before going to the main thread, so the menu shown is the one of
  // this moment, even if items change while it is open.
  std::shared_ptr<const platform::Menu> shown = snapshot(*this);
  Application& app = App();
  std::optional<platform::Point> at =
      point != nullptr ? std::optional<platform::Point>(*point) : std::nullopt;
  // onMain waits for the closure, so capturing window by reference is enough. The point is copied
  // into an optional so that its absence can be passed on as a null pointer.
  app.onMain([&app, &window, shown, at] {
    platform::Window* native = nullptr;
    if (window && app.windows() != nullptr) native = app.windows()->nativeWindow(*window);
    app.backend().PopupMenu(*shown, native, at ? &*at : nullptr);
  });
}

// ---- Section: snapshots, lookup and clicks ----

std::shared_ptr<const platform::Menu> snapshot(const Menu& menu) {
  // One lock covers the whole tree, so a snapshot never mixes states from before and after a
  // concurrent change.
  std::lock_guard<std::mutex> lock(menuMutex());
  return snapshotLocked(menu);
}

std::shared_ptr<MenuItem> lookupMenuItem(int id) {
  std::lock_guard<std::mutex> lock(menuMutex());
  itemRegistry& reg = menuRegistry();
  auto found = reg.items.find(id);
  // The entry may outlive its item; lock() then gives null, the same answer as for an unknown id.
  // A non-null result keeps the item alive for the caller.
  return found == reg.items.end() ? nullptr : found->second.lock();
}

void menuItemClicked(int id, const std::shared_ptr<Window>& window) {
  std::shared_ptr<MenuItem> item = lookupMenuItem(id);
  // The item can disappear between the menu being shown and the choice being reported, so a
  // missing one is ignored.
  if (!item) return;
  std::string type;
  bool checked;
  MenuRole role;
  MenuClick click;
  {
    // Copies what is needed and releases the mutex, because SetChecked takes it again and the
    // callback may call any setter.
    std::lock_guard<std::mutex> lock(menuMutex());
    type = item->Type;
    checked = item->Checked;
    role = item->Role;
    click = item->Click;
  }
  // The check state changes before the role and the callback run, so Click sees the new value in
  // IsChecked: a checkbox that was off reads as on.
  if (type == "radio") item->SetChecked(true);
  if (type == "checkbox") item->SetChecked(!checked);
  // The role acts on the window the choice was made in; only Click is given the host window
  // instead.
  performRole(role, window);
  if (!click) return;
  std::shared_ptr<Window> target = window;
  if (window && App().windows() != nullptr) {
    if (std::shared_ptr<Window> host = App().windows()->hostWindow(*window))
      target = std::move(host);
  }
  click(*item, target);
}

void refreshMenus() {
  Application& app = App();
  // Before the application is ready nothing is posted.
  if (!app.IsReady()) return;
  // Snapshots are taken when the closure runs, not here, so each installation carries the latest
  // state of the menus.
  app.post([] { installMenus(); });
}

void installMenus() {
  Application& app = App();
  if (std::shared_ptr<Menu> menu = app.Menu()) app.backend().SetApplicationMenu(*snapshot(*menu));
  WindowLayer* windows = app.windows();
  if (windows == nullptr) return;
  for (const WindowMenu& entry : windows->windowMenus()) {
    // Each call takes the menu mutex only while building its snapshot and has released it before
    // the window layer is entered.
    if (entry.Window && entry.Menu) windows->setWindowMenu(*entry.Window, *snapshot(*entry.Menu));
  }
}

// Walks the registry rather than the installed menus, so items in transient menus or in none are
// covered too. Nothing is posted here; passing the snapshots on is left to the caller.
std::vector<std::shared_ptr<const platform::MenuItem>> relabelRoleItems() {
  std::vector<std::shared_ptr<const platform::MenuItem>> changed;
  std::lock_guard<std::mutex> lock(menuMutex());
  for (const auto& [id, weak] : menuRegistry().items) {
    std::shared_ptr<MenuItem> item = weak.lock();
    if (!item || item->Role.empty()) continue;
    std::string& roleLabel = access::roleLabel(*item);
    // A role label "Quit" changed with SetLabel("Exit") no longer equals the remembered one, so it
    // is left alone. An item whose label never came from the role has nothing remembered and is
    // skipped as well.
    if (roleLabel.empty() || roleLabel != item->Label) continue;
    std::string now = roleDefaults(item->Role).Label;
    if (now == item->Label) continue;
    item->Label = now;
    // Both copies move together, so the item is recognised again at the next relabelling.
    roleLabel = std::move(now);
    changed.push_back(snapshotItemLocked(*item));
  }
  return changed;
}

void walkMenu(const Menu& menu,
              const std::function<void(const std::shared_ptr<MenuItem>&)>& visit) {
  std::vector<std::shared_ptr<MenuItem>> items;
  {
    std::lock_guard<std::mutex> lock(menuMutex());
    walkLocked(access::items(menu), items);
  }
  // Runs on a list collected under the mutex but with the mutex released, so visit may call
  // setters or change the menu. Items removed meanwhile are still visited, kept alive by the list.
  for (const std::shared_ptr<MenuItem>& item : items) visit(item);
}

void replaceSubmenu(MenuItem& item, const MenuItems& items) {
  std::shared_ptr<Menu> sub = access::newMenu(/*transient=*/false);
  std::lock_guard<std::mutex> lock(menuMutex());
  prepareChildren(sub, items);
  // Keeps the field in step with the new child menu, so adding the item to a menu again rebuilds
  // the same children. Shown menus are not refreshed here.
  item.Submenu = items;
  access::sub(item) = std::move(sub);
}

}  // namespace orvo
