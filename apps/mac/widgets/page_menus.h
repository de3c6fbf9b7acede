#pragma once

// Page menus: the right-click menus of task rows, messages, text blocks,
// replies and images, drawn in the frame's palette over the toolkit's drawn
// menu parts. A secondary press opens the menu; dragging onto an item and
// letting go chooses it without a further click. A choice flashes the item,
// is reported once to the page and fades the menu out.
//
//   menuOn(ctx, row, [&](kuvoMenu& m) {
//     if (m.Item(pinned ? "Unpin" : "Pin to top").Chosen()) togglePin(task);
//     m.Separator();
//     if (m.Item("Remove").Disabled(busy).Chosen()) remove(task);
//   });
//
// Items are known by their index, so items builds them in the same order in
// every frame. Chosen is true in exactly one frame per choice: with reduced
// motion in the frame of the click, otherwise 90 milliseconds after it; the
// menu closes 220 milliseconds after the click (at once with reduced motion).
//
// Thread contract: UI thread only, inside a build pass. A kuvoMenu and its
// items are valid only during the items call that received them.

#include <functional>
#include <string>

#include "apps/mac/views/palette.h"
#include "base/clock.h"
#include "base/function_ref.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/core/handle.h"
#include "orvo/ui/widgets/menu_parts.h"

namespace orvo::ui {
class Context;
}

namespace kuvo::mac {

// What an element's menu keeps across frames, in its element-local state.
struct menuState {
  bool open = false;     // bound to the toolkit's menu
  bool wasOpen = false;  // open in the previous frame
  base::TimePoint openedAt;
  int chosen = -1;  // the chosen item's index; -1 for none
  base::TimePoint chosenAt;
  bool acted = false;       // the choice was reported to the page
  bool held = false;        // the press that opened the menu is still held
  bool up = false;          // that press was let go (secondary button) over the menu
  orvo::ui::Point from;     // the pointer in the window when the menu opened
  orvo::ui::Point upAt;     // the release in the window
  bool keys = false;        // the keyboard moves the highlight
  int lastHi = -1;          // the item highlighted in the previous frame
  orvo::ui::Point pointer;  // the pointer over the element in the previous frame
  // The popup panel, whose committed place turns a release over it into
  // window coordinates when the release arrives.
  orvo::ui::Handle panel;
};

class kuvoMenuItem;

// The menu being drawn in this frame, handed to the page's items function.
class kuvoMenu {
 public:
  // A new enabled item; it is drawn by its Chosen.
  kuvoMenuItem Item(std::string label);
  // A separator line.
  void Separator();

  const orvo::ui::Context* c = nullptr;
  orvo::ui::MenuParts parts;
  menuState* st = nullptr;
  palette p;
  base::TimePoint now;
  bool over = false;     // the pointer is over some item in this frame
  int index = 0;         // the next item's index
  int hi = -1;           // the item highlighted in this frame; -1 for none
  orvo::ui::Point at;    // where the item under the pointer is looked for
  bool release = false;  // a press-drag-release ended in this frame
};

class kuvoMenuItem {
 public:
  // Marks the item disabled: drawn muted, never highlighted nor chosen.
  kuvoMenuItem& Disabled(bool disabled);
  // Draws the item; true in the one frame in which the page acts on the
  // user's choice of it.
  bool Chosen();

  kuvoMenu* menu = nullptr;
  std::string label;
  bool disabled = false;
};

// Gives element a right-click menu whose items are drawn by items; returns
// element. Called in every frame in which the element is built.
orvo::ui::Element menuOn(const orvo::ui::Context& ctx, orvo::ui::Element element,
                         base::FunctionRef<void(kuvoMenu&)> items);

}  // namespace kuvo::mac
