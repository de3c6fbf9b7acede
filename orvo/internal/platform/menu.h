#pragma once

// Menu snapshots: what the backend receives of the framework's menus. The
// framework keeps its menus as live objects (orvo/menus/menu.h) and hands the
// backend an immutable copy of a menu tree whenever it must show or update
// one; the backend reports a chosen item by the item's ID, a process-wide
// number. Snapshots are shared as `std::shared_ptr<const Menu>`; the backend
// may keep them as long as it likes. A backend that keeps a menu it built
// applies later item updates with Apply.
//
// Thread contract: plain values. MenuIcon's native image is made and read on
// the main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/platform/forward.h"

namespace orvo::platform {

enum class MenuItemType : uint8_t {
  kNormal = 0,
  kSeparator = 1,
  kSubmenu = 2,
  kCheckbox = 3,
  kRadio = 4,
};

// A menu item's picture.
struct MenuIcon {
  Bytes PNG;
  // The system tints the picture to match the menu.
  bool Template = false;

  // The backend's image object: made with `make` on the first call and
  // cached; later calls return the cached object. Main thread only.
  std::shared_ptr<void> Native(const std::function<std::shared_ptr<void>()>& make);

  // The cache of Native; the backend's business.
  std::shared_ptr<void> native;
  bool made = false;
};

struct MenuItem {
  // The framework item's process-wide id, reported back when it is chosen.
  int ID = 0;
  MenuItemType Type = MenuItemType::kNormal;
  std::string Label;
  std::string Subtitle;
  std::string Role;
  std::string Accelerator;
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false;
  std::string ToolTip;
  // Null for none.
  std::shared_ptr<MenuIcon> Icon;
  // Null for none.
  std::shared_ptr<const Menu> Submenu;
  // A platform-provided item to reuse instead of building a new one (a web
  // page's own context-menu entry) and its name; 0 and "" otherwise.
  int64_t Native = 0;
  std::string Name;

  // Label, or Label, " — " and Subtitle when there is a subtitle: for
  // platforms that show one line only.
  std::string LabelWithSubtitle() const;
};

struct Menu {
  std::vector<std::shared_ptr<const MenuItem>> Items;
  // Lay the menu out right to left.
  bool RightToLeft = false;

  // Replaces every item of the tree whose ID is item.ID by a copy of item,
  // without descending into a replaced item.
  void Apply(const MenuItem& item);
  // Recursively drops leading, trailing and repeated visible separators;
  // hidden items stay where they are and do not count. A menu without
  // visible items is unchanged.
  void TidySeparators();
};

}  // namespace orvo::platform
