#pragma once

// NSPopover and NSViewController as the stand-in keeps them, the global event
// monitors that see presses in other applications, the buttons held down, and
// the parent and child links between windows that popovers and flyouts use.
//
// A shown popover lives in a borderless panel of its own beside the
// positioning rectangle, on the preferred edge; the panel holds the content
// view controller's view. AppKit closes a transient popover (behaviour 1)
// when the user presses outside it, in this application or another, after
// the delegate's popoverShouldClose: agreed; close and performClose: end the
// showing from the program. Each end of a showing tells the delegate
// popoverDidClose: once.
//
// Thread contract: main thread.

#include <vector>

#include "standin/darwin/object.h"

namespace standin::appkit {

using darwin::Id;
using darwin::Word;

// The popovers shown now, in the order they were shown.
std::vector<Id> ShownPopovers();

// A press outside the application: every global monitor whose mask has the
// event's type hears it, then AppKit closes the transient popovers. The
// event (made with NewInputEvent, window nil) is not released.
void DeliverElsewhere(Id event);

// What pressedMouseButtons answers (a bit per button held down).
void SetPressedMouseButtons(Word buttons);

// A mouse-down about to be dispatched in this application: transient
// popovers that do not hold the event's window close (DeliverInput calls it).
void PressMayClosePopovers(Id event);

}  // namespace standin::appkit
