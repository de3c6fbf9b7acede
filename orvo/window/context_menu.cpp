/*
 * Answers the platform's request for a context menu after the window's listeners have had their
 * say. A report from the page waits in the window's page state until contextMenu merges it into
 * the platform's target and drops it, so it has to arrive before the request it belongs to. The
 * platform's items travel as framework items tied to their native ids, and those ids later show
 * whether the listeners changed the menu.
 */
#include "orvo/window/context_menu.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "orvo/menus/menu.h"
#include "orvo/window/page_state.h"
#include "orvo/window/window.h"

namespace orvo {

namespace {

// Whether the page's report belongs to this click: the page measures in page
// pixels, the platform in view points, so the report is scaled by the zoom
// and allowed a small slack that grows with it.
bool sameClick(Window& w, const pageContextTarget& reported, const platform::ContextMenu& request) {
  // Without a pointer there is no position to compare, so the report is accepted.
  if (!request.Pointer) return true;
  double zoom = w.native() != nullptr ? w.native()->Zoom() : 1;
  // Written this way round so that NaN is caught along with zero and negative zoom.
  if (!(zoom > 0)) zoom = 1;
  // At zoom 1.5 the slack is 3: a report at 100 scales to 150 and matches a request at 152 but not
  // at 154. Below zoom 1 the slack stays at 2.
  double slack = 2 * std::max(zoom, 1.0);
  return std::abs(zoom * reported.X - request.X) <= slack &&
         std::abs(zoom * reported.Y - request.Y) <= slack;
}

// The platform's own value wins; the page just fills gaps.
void fillEmpty(std::string& mine, const std::string& page) {
  if (mine.empty()) mine = page;
}

platform::ContextMenuTarget mergedTarget(Window& w, const platform::ContextMenu& request) {
  platform::ContextMenuTarget target = request.Target;
  std::optional<pageContextTarget>& reported = w.ps().contextTarget;
  if (reported && !request.Complete && sameClick(w, *reported, request)) {
    const platform::ContextMenuTarget& page = reported->target;
    fillEmpty(target.LinkURL, page.LinkURL);
    fillEmpty(target.LinkText, page.LinkText);
    fillEmpty(target.ImageURL, page.ImageURL);
    fillEmpty(target.MediaURL, page.MediaURL);
    fillEmpty(target.SelectionText, page.SelectionText);
    target.Editable = target.Editable || page.Editable;
  }
  // Dropped even when it was not used, so an old report cannot leak into a later menu.
  reported.reset();
  return target;
}

MenuItemType itemType(platform::MenuItemType type) {
  switch (type) {
    case platform::MenuItemType::kSeparator:
      return "separator";
    case platform::MenuItemType::kCheckbox:
      return "checkbox";
    case platform::MenuItemType::kRadio:
      return "radio";
    case platform::MenuItemType::kNormal:
    // The caller changes this to "submenu" when a menu is really attached.
    case platform::MenuItemType::kSubmenu:
      return "normal";
  }
  return "normal";
}

// The platform's items as framework items that stand for them.
MenuItems contextItems(const std::vector<std::shared_ptr<const platform::MenuItem>>& items) {
  MenuItems out;
  out.reserve(items.size());
  for (const std::shared_ptr<const platform::MenuItem>& item : items) {
    MenuItem fields;
    fields.ID = item->Name;
    fields.Label = item->Label;
    fields.Accelerator = item->Accelerator;
    fields.Type = itemType(item->Type);
    fields.Disabled = !item->Enabled;
    fields.Hidden = !item->Visible;
    fields.Checked = item->Checked;
    if (item->Submenu != nullptr) {
      fields.Type = "submenu";
      fields.Submenu = contextItems(item->Submenu->Items);
    }
    std::shared_ptr<MenuItem> made = NewMenuItem(std::move(fields));
    // Ties the new item to its native id, which onceEach and sameItems depend on.
    setPlatformItem(*made, item->Native);
    out.push_back(std::move(made));
  }
  return out;
}

// The menu with every platform item after its first appearance removed,
// depth first; the application's own items all stay.
std::shared_ptr<platform::Menu> onceEach(const platform::Menu& menu, std::set<int64_t>& seen) {
  auto out = std::make_shared<platform::Menu>();
  out->RightToLeft = menu.RightToLeft;
  for (const std::shared_ptr<const platform::MenuItem>& item : menu.Items) {
    // Zero marks an application item. The set is shared with nested menus: 7, a submenu of 7 and
    // 8, then 7 again leaves 7 and a submenu of 8.
    if (item->Native != 0 && !seen.insert(item->Native).second) continue;
    if (item->Submenu == nullptr) {
      out->Items.push_back(item);
      continue;
    }
    // Copied because the source item is shared and const, and its submenu has to be replaced.
    auto copy = std::make_shared<platform::MenuItem>(*item);
    copy->Submenu = onceEach(*item->Submenu, seen);
    out->Items.push_back(std::move(copy));
  }
  return out;
}

bool sameItems(const std::vector<std::shared_ptr<const platform::MenuItem>>& final,
               const std::vector<std::shared_ptr<const platform::MenuItem>>& platform) {
  if (final.size() != platform.size()) return false;
  for (size_t i = 0; i < final.size(); ++i) {
    const platform::MenuItem& f = *final[i];
    const platform::MenuItem& p = *platform[i];
    // An application item, a hidden item or an edited field makes the menu count as changed; so
    // does a new order, since items are compared by position.
    if (f.Native == 0 || f.Native != p.Native || !f.Visible || f.Label != p.Label ||
        f.Enabled != p.Enabled || f.Checked != p.Checked || f.Accelerator != p.Accelerator)
      return false;
    if ((f.Submenu == nullptr) != (p.Submenu == nullptr)) return false;
    if (f.Submenu != nullptr && !sameItems(f.Submenu->Items, p.Submenu->Items)) return false;
  }
  return true;
}

}  // namespace

bool handlesContextMenu(Window& w) { return w.onContextMenu.len() > 0; }

void contextTargetReported(Window& w, pageContextTarget target) {
  if (!handlesContextMenu(w)) return;
  w.ps().contextTarget = std::move(target);
}

platform::ContextMenuResponse contextMenu(Window& w, const platform::ContextMenu& request) {
  if (!handlesContextMenu(w)) {
    // Clears a report kept while there were still listeners.
    w.ps().contextTarget.reset();
    return {.Default = true};
  }
  platform::ContextMenuTarget target = mergedTarget(w, request);
  ContextMenuEvent event;
  static_cast<platform::ContextMenuTarget&>(event) = std::move(target);
  event.Menu = newTransientMenu(contextItems(request.Items));
  // Listeners get the event by reference and may edit, replace or clear its menu.
  w.onContextMenu.fire(event);
  if (event.DefaultPrevented() || event.Menu == nullptr) return {};

  // The event ends with this call, so the menu is kept here for clicks that come later.
  w.ps().shownContextMenu = event.Menu;
  std::set<int64_t> seen;
  std::shared_ptr<platform::Menu> shown = onceEach(*snapshot(*event.Menu), seen);
  // Compared before separators are tidied, so tidying alone cannot turn an untouched menu into a
  // replacement.
  if (sameItems(shown->Items, request.Items)) return {.Default = true};
  shown->TidySeparators();
  return {.Default = false, .Menu = std::move(shown)};
}

Unsubscribe Page::OnContextMenu(std::function<void(ContextMenuEvent&)> fn) {
  return w_.onContextMenu.add(std::move(fn));
}

}  // namespace orvo
