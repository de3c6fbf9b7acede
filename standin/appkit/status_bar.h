#pragma once

// The stand-in's status bar: NSStatusBar's system bar keeps its items in the
// order they were made; each NSStatusItem has a button (title, image, tool
// tip, font, target and action, the appearance it is drawn in) inside a
// window of its own, placed at the top right of the primary screen, right to
// left, as macOS places status items. Clicking an item opens its menu when it
// has one, else sends the button's action when the button asked for clicks
// of that kind (sendActionOn:), as AppKit does.
//
// Offscreen, tests play the clicks and the system's appearance changes with
// the functions below.
//
// Thread contract: main thread, as AppKit's status bar.

#include <vector>

#include "standin/darwin/types.h"

namespace standin::appkit {

using darwin::CGPoint;
using darwin::CGRect;
using darwin::Id;
using darwin::Word;

// The system status bar's items, oldest first (borrowed).
std::vector<Id> StatusItems();

// Plays a mouse event of type (AppKit's event type, say 2 for a left mouse
// up) with the modifier flags at inWindow, a point in the item's window; the
// event is the application's currentEvent while the click is handled, and
// NSEvent's mouseLocation answers what SetMouseLocation set last.
void ClickStatusItem(Id item, Word type, Word flags, CGPoint inWindow);

// Moves the window of an item, as the system does when other items come and go.
void MoveStatusItemWindow(Id item, CGRect frame);

// The menu bar turns dark or light: every status button's effectiveAppearance
// changes and its observers of "effectiveAppearance" hear of it (also when
// the appearance was already that one, as key-value observing may).
void SetMenuBarDark(bool dark);

}  // namespace standin::appkit
