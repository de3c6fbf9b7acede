#pragma once

// On an X display, a thin strip across the top of the primary screen stands
// for the Mac's menu bar: the main menu's titles from the left and, at the
// right, each status item's image and title. A click on a title or on a
// status item opens its menu as a plain X pop-up (titles, separators, check
// marks, disabled items greyed, key equivalents); choosing an item performs
// it as AppKit would, and a press anywhere else closes the menu. The strip is
// redrawn before the main run loop waits whenever what it shows changed.
//
// For checks that drive it from outside: the strip is the window "Menu Bar",
// 25 pixels high; a pop-up is named after its menu's title with " menu"
// ("menu" alone when untitled); its rows are 22 pixels high and separators
// 9, below a margin of 4.
// Offscreen none of this exists and tests drive the same objects directly.
//
// Thread contract: main thread.

#include "standin/appkit/x11_input.h"
#include "standin/darwin/types.h"

namespace standin::appkit {

// Watches the main menu and the status items from the main run loop; does
// nothing until there is something to show on a display.
void InstallMenuBarStrip();

// Takes the X input meant for the strip or one of its pop-ups; false for
// input of other windows.
bool MenuBarStripInput(const XInput& input);

// Shows menu as a pop-up (under its item when view is a status item's
// button, else at the pointer) and runs the main run loop in the event
// tracking mode until it closes. Answers the chosen item, retained (+1), or
// 0 when the menu closed without a choice; it is not yet performed.
darwin::Id TrackPopUpMenu(darwin::Id menu, darwin::Id view);

}  // namespace standin::appkit
