#pragma once

// Drag and drop as the stand-in's AppKit plays it. A destination view hears
// draggingEntered: and the rest with dragging info (NSDraggingInfo) over a
// dragging pasteboard of its own; tests make such info for a drag from
// another application. A view starts a drag with
// beginDraggingSessionWithItems:event:source:; the session keeps its
// dragging items (NSDraggingItem: the pasteboard item, the frame and the
// picture shown) and puts the items on a dragging pasteboard, whose promised
// types a receiver's reads ask of their providers. The session ends when a
// test ends it, as the user's release does, or when an Escape key press is
// dispatched meanwhile (the press is then the application's currentEvent):
// either way the source hears draggingSession:endedAtPoint:operation:.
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

// The application's sendEvent: asks this first: an Escape key press while a
// session runs ends it as cancelled, and true is answered.
bool EndDragSessionOnEscape(darwin::Id event);

}  // namespace standin::appkit
