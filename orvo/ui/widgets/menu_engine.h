#pragma once

// The engine's side of element menus: a request is recorded when the user
// asks (secondary press, the menu key, a menu button), the asking element
// claims it when it is next built and runs its builder to make a platform
// menu, the frame's end hands that menu to the window host, and the chosen
// item is replayed into the first build pass of the next frame. Text
// elements without a menu of their own get the standard edit menu. Also
// the texts of keyboard shortcuts: the accelerator strings native menus
// take and the symbol form drawn menus show.
//
// Thread contract: main (UI) thread only; the pop-up's callback runs there too.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/surface_event.h"
#include "orvo/ui/input/shortcut_text.h"

namespace orvo::ui {

class engine;
class Menu;
struct drawnMenu;
struct menuParts;
struct node;
struct state;

// One running of a menu's builder.
struct menuRun {
  bool collect = false;
  int seq = 0;
  // Entry n-1 for the item numbered n; filled only when collecting.
  std::vector<std::string> labels, commands;
  int choice = 0;
  std::string label;
  bool chosen = false;
};

// A native menu waiting to pop up at the end of the frame.
struct shownMenu {
  uint64_t id = 0;
  bool button = false;
  std::shared_ptr<platform::Menu> menu;
  std::vector<std::string> labels, commands;  // commands empty when no edit items
  float x = 0, y = 0;                         // content coordinates, before the zoom
  uint64_t text = 0;
};

struct menuState {
  uint64_t asked = 0;
  float x = 0, y = 0;
  bool button = false;
  uint64_t text = 0;
  bool key = false, last = false, below = false;
  std::unique_ptr<shownMenu> pending;
  uint64_t chosen = 0;
  int choice = 0;
  std::string label;
  bool chosenButton = false;
  uint64_t chosenText = 0;
  // The open drawn form of a menu (drawn_menu.h), one per window.
  std::shared_ptr<drawnMenu> drawn;
  // The drawn menus' parts: the first partsUsed were made in the pass of
  // epoch partsEpoch; the rest wait to be reused.
  std::vector<std::shared_ptr<menuParts>> parts;
  size_t partsUsed = 0;
  uint64_t partsEpoch = 0;
};

// The engine's menu state, made on first use.
menuState& menusOf(engine& rt);

// Records a request of st's menu at window content point (x, y).
void askMenu(engine& rt, state& st, bool button, float x, float y);
// A secondary press over the hit chain (outermost first) at (x, y); true
// when a menu was asked and the press is consumed.
bool menuPress(engine& rt, const std::vector<uint64_t>& chain, float x, float y);
// The keyboard's menu request on the focused element; true when asked.
bool menuKey(engine& rt);
// Asks the menu button st for its menu; last opens at its last item.
void openMenuButton(engine& rt, state& st, bool key, bool last = false);
// Called by the menu setters in every build pass: claims a request of the
// element or replays a choice into its builder. A drawn menu's claim opens
// (or, for a second press of its button, closes) the drawn form instead.
void buildMenu(engine& rt, node& n, bool button, const std::function<void(Menu*)>& build,
               bool drawn = false);
// The setters: a native context menu, and a menu button's native menu.
void setContextMenu(node& n, const std::function<void(Menu*)>& build);
void setMenuButton(node& n, const std::function<void(Menu*)>& build);
// After each build pass: a drawn menu not rebuilt in the pass closes; a
// request nobody claimed becomes the edit menu of a text element, or lapses.
void resolveMenu(engine& rt);
// At the end of a pass: a recorded choice lasts one pass only.
void forgetMenuChoice(engine& rt);
// At the end of the frame: pops up the pending native menu.
void showMenu(engine& rt);
// The pop-up's answer: item id of the shown menu.
void menuChosen(engine& rt, const shownMenu& shown, int id);
// Applies an edit command to the text element id.
void menuCommand(engine& rt, uint64_t id, std::string_view command);

// The standard edit items of a text element.
struct editItem {
  std::string label;
  std::string name;  // empty for the separator
  bool on = false;
};
std::vector<editItem> editCommands(engine& rt, const state& text);
// Makes the automatic edit menu of st pending at (x, y).
void editMenu(engine& rt, state& st, float x, float y, uint64_t text);

}  // namespace orvo::ui
