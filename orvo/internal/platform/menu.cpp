/*
 * Updates and tidies menu trees whose items and submenus are shared and immutable. A change below
 * an item is made on a copy of its submenu, which goes into a copy of the item, and only the
 * pointer in the parent's list is swapped; other holders of the old snapshot see no change.
 */
#include "orvo/internal/platform/menu.h"

#include <utility>

namespace orvo::platform {
namespace {

// Apply on one list; true when something in it (or below it) changed.
bool applyTo(std::vector<std::shared_ptr<const MenuItem>>& items, const MenuItem& update) {
  bool changed = false;
  for (std::shared_ptr<const MenuItem>& item : items) {
    if (item->ID == update.ID) {
      item = std::make_shared<const MenuItem>(update);
      changed = true;
      continue;
    }
    if (!item->Submenu) continue;
    Menu submenu = *item->Submenu;
    // Without a match below, the copied submenu is dropped and the item stays shared.
    if (!applyTo(submenu.Items, update)) continue;
    auto copy = std::make_shared<MenuItem>(*item);
    copy->Submenu = std::make_shared<const Menu>(std::move(submenu));
    item = std::move(copy);
    changed = true;
  }
  return changed;
}

bool isSeparator(const MenuItem& item) { return item.Type == MenuItemType::kSeparator; }

}  // namespace

std::shared_ptr<void> MenuIcon::Native(const std::function<std::shared_ptr<void>()>& make) {
  // A separate flag, not a null check, so that a null result from make is cached too.
  if (!made) {
    native = make();
    made = true;
  }
  return native;
}

std::string MenuItem::LabelWithSubtitle() const {
  if (Subtitle.empty()) return Label;
  return Label + " \u2014 " + Subtitle;
}

void Menu::Apply(const MenuItem& item) { applyTo(Items, item); }

void Menu::TidySeparators() {
  for (std::shared_ptr<const MenuItem>& item : Items) {
    if (!item->Submenu) continue;
    Menu submenu = *item->Submenu;
    submenu.TidySeparators();
    auto copy = std::make_shared<MenuItem>(*item);
    copy->Submenu = std::make_shared<const Menu>(std::move(submenu));
    item = std::move(copy);
  }
  std::vector<std::shared_ptr<const MenuItem>> kept;
  kept.reserve(Items.size());
  // Whether the last visible item kept is something other than a separator.
  bool afterContent = false;
  int lastVisible = -1;
  for (std::shared_ptr<const MenuItem>& item : Items) {
    if (!item->Visible) {
      kept.push_back(std::move(item));
      continue;
    }
    if (isSeparator(*item) && !afterContent) continue;
    afterContent = !isSeparator(*item);
    lastVisible = static_cast<int>(kept.size());
    kept.push_back(std::move(item));
  }
  // At most one visible separator can trail, but hidden items may follow it, so it is erased by
  // index: for A, separator, hidden H, that is index 1 of 3.
  if (!afterContent && lastVisible >= 0) kept.erase(kept.begin() + lastVisible);
  Items = std::move(kept);
}

}  // namespace orvo::platform
