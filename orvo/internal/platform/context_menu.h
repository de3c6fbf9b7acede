#pragma once

// The context menu of a page, as the platform contract passes it: what the
// page's menu was opened on, the page's own items, and the framework's answer
// (`ContextMenu` of WindowHandler).
//
// Thread contract: plain values.

#include <memory>
#include <string>
#include <vector>

#include "orvo/internal/platform/forward.h"

namespace orvo::platform {

struct ContextMenuTarget {
  std::string LinkURL;
  std::string LinkText;
  std::string ImageURL;
  std::string MediaURL;
  std::string SelectionText;
  bool Editable = false;
  std::string FrameURL;
};

// A page's context menu, about to be shown.
struct ContextMenu {
  bool Pointer = false;  // opened by the pointer rather than the keyboard
  double X = 0;          // position in the page
  double Y = 0;
  ContextMenuTarget Target;
  bool Complete = false;
  // The page's own items.
  std::vector<std::shared_ptr<const MenuItem>> Items;
};

struct ContextMenuResponse {
  bool Default = false;  // show the page's own menu unchanged
  // The menu to show instead.
  std::shared_ptr<const platform::Menu> Menu;
};

}  // namespace orvo::platform
