#pragma once

// Records that the commit of the laid-out tree (commit.cpp) fills each full
// frame: the hit regions that pointer hit testing walks, and the focus scope
// of every Tab stop (scope.cpp). Both lists are emptied in place and rebuilt
// by every commit; they are valid until the next one.
//
// Thread contract: main (UI) thread only.

#include <cstdint>

#include "orvo/ui/host/host.h"

namespace orvo::ui {

struct state;

// One hit region: later regions lie above earlier ones.
struct hit {
  state* st = nullptr;
  Rect r;              // the element's box in its parent, or one text fragment
  uint32_t flags = 0;  // the node's flags
  // r's window-space bounds through the element's world transform, widened
  // a little: a point outside cannot hit the region, which hit testing
  // learns without reading the element's state.
  Rect reach;
  bool operator==(const hit&) const = default;
};

// The focus scope an element is committed in.
struct focusScope {
  uint64_t modal = 0;   // id of the enclosing modal element, 0 for none
  uint64_t anchor = 0;  // id of the element the enclosing popover is attached to
  uint64_t group = 0;   // id of the enclosing focus group, 0 for none
  bool operator==(const focusScope&) const = default;
};

// Orientation of an arrow-key focus group; kNone means the node is none.
enum class Orientation : uint8_t {
  kNone = 0,
  kHorizontal = 1,
  kVertical = 2,
  kBoth = 3,
};

// What arrow-key navigation needs to know of a focus group.
struct groupInfo {
  Orientation orient = Orientation::kNone;
  bool rtl = false;
  bool selects = false;  // moving focus selects
  uint64_t checked = 0;  // the checked member, 0 when none
  bool chooses = false;  // a list box or tab list
};

// A shortcut chord registered by an element (id 0: the window) for the key
// presses of the next frame, or delivered to the current pass.
struct shortcutReg {
  uint64_t id = 0;
  platform::Modifiers mods = platform::ModNone;
  platform::Key key = platform::KeyNone;
  bool overlay = false;  // registered by overlay content
  int32_t serial = 0;    // the element's arena serial
  bool retried = false;
  bool repeat = false;  // delivered by key repeat
};

}  // namespace orvo::ui
