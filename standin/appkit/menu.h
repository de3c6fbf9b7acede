#pragma once

// The stand-in's AppKit menus: NSMenu with its items, NSMenuItem with the
// properties AppKit gives it, and the pop-up call, which returns at once
// offscreen after the test's chooser (if any) picked an item to perform.
//
// Thread contract: main thread, as AppKit's menus.

#include <functional>
#include <string>

#include "standin/darwin/types.h"

namespace standin::appkit {

// Performs a menu item as AppKit does when the user chooses it: its action
// goes to its target, or, without one, to the first object of the key
// window's responder chain, the application or its delegate that answers it.
void PerformMenuItem(darwin::Id item);

// Whether a menu shows item as enabled: in a menu that enables its items
// itself (autoenablesItems), an item whose action reaches an object that
// answers it and, when that object validates menu items, is allowed by it;
// otherwise the item's own enabled flag. Items with a submenu use their flag.
bool MenuItemEnabled(darwin::Id item);

// The item of menu (or of its submenus, depth first) whose key equivalent
// the key press is: characters (compared without case) and exactly the
// modifiers (the Shift, Control, Option and Command bits of flags) of an
// enabled item, hidden ones only when they allow key equivalents while
// hidden. An item whose target answers validateMenuItem: is enabled only
// when the target says so, as AppKit validates before it performs. 0: none.
darwin::Id KeyEquivalentItem(darwin::Id menu, const std::string& characters, darwin::Word flags);

// For tests: whether cancelTrackingWithoutAnimation was sent to menu.
bool TrackingCancelled(darwin::Id menu);

// For tests: while set, every pop-up asks the chooser which of the menu's
// items the user picks (0: none) and performs it before returning.
void SetPopUpChooser(std::function<darwin::Id(darwin::Id menu)> chooser);

// For tests: whether NSMenuItem answers setSubtitle: and subtitle, as newer
// systems do (the default); off plays an older system.
void SetMenuItemSubtitles(bool available);

}  // namespace standin::appkit
