#pragma once

// Drops from other X programs (XDND, version 5). Every window the stand-in
// shows on the display says it takes drops; while another program drags
// over one, the view under the pointer that registered for dragged types
// hears draggingEntered:, draggingUpdated: and draggingExited: with dragging
// info whose pasteboard offers the drag's types, and the drop fetches the
// data (XdndSelection) and hands it over with performDragOperation:. A file
// list (text/uri-list) arrives as one item per URI under "public.file-url"
// (file URIs) and "public.url"; plain text as "public.utf8-plain-text".
//
// Thread contract: XdndClientMessage and XdndSelectionNotify on the
// display's reader thread with the display locked; the rest of the work is
// posted to the main thread.

union _XEvent;

namespace standin::appkit {

// Makes a new top-level window take part (sets XdndAware).
void XdndMarkAware(void* display, unsigned long window);
// A client message of the protocol, true when it was one.
bool XdndClientMessage(const _XEvent& e);
// The answer to the drop's conversion of XdndSelection, true when it was.
bool XdndSelectionNotify(const _XEvent& e);

}  // namespace standin::appkit
