#pragma once

// Drag and drop as the stand-in's AppKit plays it. A destination view hears
// draggingEntered: and the rest with dragging info (NSDraggingInfo) over a
// dragging pasteboard of its own; tests make such info for a drag from
// another application. A view starts a drag with
// beginDraggingSessionWithItems:event:source:; the session keeps its
// dragging items (NSDraggingItem: the pasteboard item, the frame and the
// picture shown) and puts the items on a dragging pasteboard, whose promised
// types a receiver's reads ask of their providers. While it runs it follows
// the pointer's input (the X pointer's on a display) over this process's
// windows and drops where the button is released; a test may also end it as
// the user's release does. An Escape key press dispatched meanwhile cancels
// it (the press is then the application's currentEvent). Either way the
// source hears draggingSession:endedAtPoint:operation:.
//
// NSImage answers imageNamed: for "NSMultipleDocuments" (32 x 32 points),
// and NSEvent makes key events (keyEventWithType:...).
//
// Thread contract: main thread.

#include <vector>

#include "standin/appkit/pasteboard.h"
#include "standin/darwin/types.h"

namespace standin::appkit {

// Dragging info (autoreleased) of a drag from another application: its
// pasteboard holds one item per list of entries; the source allows the
// operations of mask; the pointer is at location, in the window's
// coordinates.
darwin::Id NewDraggingInfo(const std::vector<std::vector<PasteboardEntry>>& items,
                           darwin::Word mask, darwin::CGPoint location);

// One item of the running session as it is shown.
struct DraggedItem {
  darwin::CGRect frame;  // in the view's coordinates
  darwin::Id contents = 0;
};

// Whether a session runs.
bool DragSessionRunning();
// The running session's items, and whether it animates back when refused.
std::vector<DraggedItem> DragSessionItems();
bool DragSessionAnimatesBack();
// Dragging info (autoreleased) of the running session over a destination of
// this process, at location in the window's coordinates: its dragging
// pasteboard and the operations its source allows within the application.
darwin::Id DragSessionInfo(darwin::CGPoint location);
// Ends the running session at point (AppKit's screen coordinates) with the
// operation the receiver performed (0 for a refusal), as the user's release
// does.
void EndDragSession(darwin::CGPoint point, darwin::Word operation);
// The next beginDraggingSessionWithItems:event:source: answers nil.
void RefuseNextDragSession();

// Delivering input asks this first. While a session runs it takes the
// pointer: moves go to the destination under the pointer among this
// process's windows (draggingEntered:, draggingUpdated:, draggingExited:),
// the left button's release drops there (prepareForDragOperation:,
// performDragOperation:) or, over no destination or refused, ends the
// session with no operation; an Escape key press ends it as cancelled.
// True when the session took the event.
bool DragSessionTakesInput(darwin::Id event);
// An Escape key press while a session runs ends it as cancelled; true then.
bool EndDragSessionOnEscape(darwin::Id event);
// The view of a window that registered for dragged types under a point of
// the window (its coordinates), nil when none.
darwin::Id DragDestinationIn(darwin::Id window, darwin::CGPoint at);

}  // namespace standin::appkit
