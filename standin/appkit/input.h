#pragma once

// What tests (and the X reader) use to play input on the stand-in's AppKit,
// beside the events of event.h: the pointer's place, the cursor shown, the
// drag AppKit was asked to run, the input method that interprets key presses
// for a view, and the display links' ticks.
//
// Thread contract: main thread.

#include <functional>

#include "standin/darwin/types.h"

namespace standin::appkit {

using darwin::CGPoint;
using darwin::Id;

// The pointer in AppKit's screen coordinates (NSEvent's mouseLocation); a
// delivered mouse event moves it too.
void SetMouseLocation(CGPoint location);
// Makes event (borrowed, nil allowed) the application's currentEvent and
// answers the one it replaces: the stand-in's own controls put back what
// they replaced once they have handled an event.
Id ExchangeCurrentEvent(Id event);
// The NSCursor last sent set, or nil.
Id CurrentCursor();
// The event last passed to the window's performWindowDragWithEvent:, or nil.
Id WindowDragEvent(Id window);

// How interpretKeyEvents: treats one key event for a view (an
// NSTextInputClient). The default plays a keyboard without composition: the
// event's characters, less control and function-key characters, go to
// insertText:replacementRange: as one text. A test may play an input method
// that composes, calling the view's marked-text methods itself.
using InputMethod = std::function<void(Id view, Id event)>;
void SetInputMethod(InputMethod method);  // an empty one restores the default

// Every unpaused display link hears its tick now, as at a display refresh.
void TickDisplayLinks();

}  // namespace standin::appkit
