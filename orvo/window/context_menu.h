#pragma once

// The page's context menu between the platform and the application. The
// platform asks with its own standard items and what it knows of the click;
// the page's script may have reported more (a link's text, the selection in
// a text field). The window merges the two, offers the platform's items to
// the context-menu listeners as ordinary menu items, and answers with the
// platform's menu unchanged, a replacement menu, or no menu.
//
//   page->OnContextMenu([](orvo::ContextMenuEvent& e) {
//     if (!e.LinkURL.empty()) e.Menu->Remove({"openLink"});
//   });
//
// A standard item keeps its platform behaviour in a replacement menu until
// the application gives it a Click; it appears at most once.
//
// Thread contract: main thread (the platform asks from its menu callback).

#include <optional>

#include "orvo/internal/platform/context_menu.h"

namespace orvo {

class Window;

// What the page's script reported of the click, held until the next menu or
// navigation.
struct pageContextTarget {
  platform::ContextMenuTarget target;
  double X = 0;  // page pixels
  double Y = 0;
};

// Whether the window has context-menu listeners; without them the platform
// shows its own menu and the page reports no targets.
bool handlesContextMenu(Window& w);
// Keeps the page's report when there are listeners.
void contextTargetReported(Window& w, pageContextTarget target);
// The answer to the platform's request; drops the page's report.
platform::ContextMenuResponse contextMenu(Window& w, const platform::ContextMenu& request);

}  // namespace orvo
