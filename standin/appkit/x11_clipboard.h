#pragma once

// The X CLIPBOARD selection as the general pasteboard's other side: with a
// display, what this process puts on the pasteboard is offered to other X
// programs (text as UTF8_STRING and "text/plain;charset=utf-8", "text/html",
// "image/png"), each representation made only when a program asks for it,
// and what another X program copied becomes the pasteboard's content, read
// from its owner when this process next looks at the pasteboard.
//
// Transfers go in one piece: a representation larger than the server takes
// in one request is refused, and an owner that answers in increments (INCR)
// is read as not offering that target.
//
// Thread contract: XClipboardEvent on the display's reader thread, the rest
// on the main thread.

#include <optional>
#include <vector>

#include "standin/appkit/pasteboard.h"

union _XEvent;  // Xlib's XEvent

namespace standin::appkit {

// The content another X program holds on CLIPBOARD, one entry per
// pasteboard type, when it owns the selection and has copied since this
// process last looked (another owner, or other content); none otherwise,
// and always without a display.
std::optional<std::vector<PasteboardEntry>> XClipboardChanged();

// This process now holds CLIPBOARD: the pasteboard's content is served to
// other X programs until one of them copies. Nothing without a display.
void XClipboardClaim();

// A selection event that the reader thread read.
void XClipboardEvent(const _XEvent& e);

}  // namespace standin::appkit
