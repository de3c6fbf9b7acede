// The menu bar: the application menu (with "Check for Updates…" when this
// process updates itself), the File menu of the application's commands, the
// standard Edit and Window menus and, with a report endpoint, the Help menu.

#include <utility>

#include "apps/mac/locales/messages.h"
#include "apps/mac/shell/app.h"
#include "orvo/menus/menu.h"
#include "orvo/window/window.h"

namespace kuvo::mac {
namespace {

// Sets the Role and nothing else, so label, accelerator and click handler are left to the menu
// library.
std::shared_ptr<orvo::MenuItem> role(std::string name) {
  return orvo::NewMenuItem({.Role = std::move(name)});
}

std::shared_ptr<orvo::MenuItem> separator() { return orvo::NewMenuItem({.Type = "separator"}); }

// The closure takes ownership of fn, so the callback lives as long as the item's Click does.
// Click's item and window arguments are ignored, which lets a caller pass a null window. An empty
// fn would throw std::bad_function_call when clicked.
std::shared_ptr<orvo::MenuItem> command(std::string label, std::string accelerator,
                                        std::function<void()> fn) {
  return orvo::NewMenuItem(
      {.Label = std::move(label),
       .Accelerator = std::move(accelerator),
       .Click = [fn = std::move(fn)](orvo::MenuItem&, const std::shared_ptr<orvo::Window>&) {
         fn();
       }});
}

}  // namespace

// Without updates one role item stands for the whole menu. With updates the submenu is spelled out
// entry by entry, so that the update check can sit right after "about".
std::shared_ptr<orvo::MenuItem> App::appMenuItem(bool updatesOn) {
  if (!updatesOn) return role("appMenu");
  return orvo::NewMenuItem({
      .Label = "Kuvo",
      .Submenu = orvo::MenuItems{role("about"),
                                 command(locales::MenuCheckForUpdates(), "",
                                         [this] { checkForUpdates(); }),
                                 separator(), role("services"), separator(), role("hide"),
                                 role("hideOthers"), role("unhide"), separator(), role("quit")},
  });
}

// Builds new items on each call, and the labels are read from the locale at that moment. A menu
// built earlier keeps its old text after a language change until it is built again. The click
// handlers capture this, so the App must outlive the items.
orvo::MenuItems App::menuItems(bool updatesOn) {
  orvo::MenuItems file = {
      command(locales::MenuNewTask(), "CmdOrCtrl+N", [this] { openNewTask(); }),
      command(locales::MenuNextNeeds(), "CmdOrCtrl+J", [this] { openNextNeeds(); }),
      command(locales::MenuHighlights(), "CmdOrCtrl+1", [this] { openHighlights(); }),
      // The feature page's own name, the same in every language.
      command("English", "CmdOrCtrl+E", [this] { openSideToggle(); }),
      command(locales::MenuOpenKuvo(), "CmdOrCtrl+0", [this] { openMain(); }),
      separator(),
      command(locales::MenuSearch(), "CmdOrCtrl+K", [this] { openFindWindow(/*here=*/false); }),
      command(locales::MenuFindInConversation(), "CmdOrCtrl+F",
              [this] { openFindWindow(/*here=*/true); }),
      separator(),
      command(locales::MenuSettings(), "CmdOrCtrl+,", [this] { openSettings(); }),
      separator(),
      role("close"),
  };
  // The order is relied on by index: the application menu is 0, File is 1, and any Help menu
  // follows from 4.
  orvo::MenuItems items = {
      appMenuItem(updatesOn),
      orvo::NewMenuItem({.Label = locales::MenuFile(), .Submenu = std::move(file)}),
      role("editMenu"),
      role("windowMenu"),
  };
  // The endpoint is read at build time, so setting reports later affects only menus built
  // afterwards.
  if (!reports.empty()) {
    for (std::shared_ptr<orvo::MenuItem>& help : helpMenus()) items.push_back(std::move(help));
  }
  return items;
}

std::shared_ptr<orvo::Menu> App::appMenu(bool updatesOn) {
  return orvo::NewMenu(menuItems(updatesOn));
}

}  // namespace kuvo::mac
