#pragma once

// Drawn menus: a menu panel built by the toolkit in the window's overlay
// layer with the keyboard behaviour of a platform menu. The menu parts are
// the engine behind both the headless ContextMenuBase, whose items the
// application draws, and the drawn form of a Menu builder (PopoverMenu,
// PopoverMenuButton), whose looks are fixed here.
//
// A menu's open levels persist across frames in a menuShown record (the
// trigger's element-local state, or the engine's drawn-menu record); the
// parts themselves are remade in every pass. Pointer and click reactions
// of an item are settled with its level, once the application has set the
// item's own flags (Disabled, KeepOpen).
//
// Thread contract: main (UI) thread only, inside a build pass.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orvo/internal/platform/menu.h"
#include "orvo/ui/pictures/bitmap.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {

class Context;
class Element;
class Menu;
class MenuParts;
class context;
class engine;
struct drawnMenu;
struct node;

// One open level of a menu, root first.
struct menuLevel {
  uint64_t sub = 0;                  // the submenu item that opened it, 0 for the root
  uint64_t hi = 0;                   // the highlighted item, 0 none
  bool first = false, last = false;  // highlight the first or last stop when next built
  bool reveal = false;               // scroll the highlighted item into view when next built
};

// What a menu keeps across frames.
struct menuShown {
  bool below = false;    // the root panel opens below the trigger
  float dx = 0, dy = 0;  // the request point from the trigger's top-left corner
  uint64_t opened = 0;   // the frame it opened in
  std::vector<menuLevel> levels;
  int focus = -1;        // the level whose panel takes focus after this pass
  float px = 0, py = 0;  // the pointer when a hover last took effect
};

// One level as built in this pass.
struct menuBuilt {
  node* panel = nullptr;
  std::vector<node*> items;  // in building order
  std::vector<std::pair<node*, std::function<void(node*)>>> subs;
  std::vector<std::pair<int, int>> groups;  // item ranges [start, end)
  node* chosen = nullptr;                   // the plain item clicked in this pass
};

// The parts of one trigger in one build pass.
struct menuParts {
  node* trigger = nullptr;
  context* c = nullptr;
  bool* open = nullptr;
  menuShown* s = nullptr;
  int level = -1;  // the level whose content is being built, -1 outside
  std::vector<menuBuilt> built;
  bool grouping = false;
  bool moved = false;   // the pointer moved since the last hover took effect
  bool closed = false;  // close at the end of this pass
  menuShown own;        // the record of a trigger without state
  // The drawn form whose record s is: held for the pass, since the menu
  // closing in it lets go of the engine's hold, while later elements of the
  // pass may still ask whether they are highlighted.
  std::shared_ptr<drawnMenu> drawn;
};

// The engine's one open drawn form of a Menu.
struct drawnMenu {
  uint64_t id = 0;    // the trigger
  uint64_t text = 0;  // the request's text element
  uint64_t built = 0;
  int pass = -1;
  menuShown menu;
  // Item icons by (PNG bytes, template flag, tint); non-template icons
  // carry a zero tint. A PNG that does not decode is kept as an empty bitmap.
  std::map<std::pair<std::string, uint32_t>, Bitmap> icons;
  Bitmap icon(const platform::MenuIcon& p, Color tint);
};

// What an item row is: a plain item, one with a check or radio state, or
// one that opens a submenu.
enum class menuItemKind : uint8_t { kPlain, kCheck, kRadio, kSubmenu };

// The identity of a level's panel (level >= 0) or of a context menu's
// anchor point (-1).
uint64_t menuPanelKey(uint64_t trigger, int64_t level);

// The parts of this pass at index, or null. The records are reused from
// pass to pass, so that a steady frame allocates none.
menuParts* partsAt(engine& rt, int index);
// Makes the parts of trigger for this pass over open and s (newMenu and the
// drawn form; null s: a record of the parts' own): answers the index.
int addParts(engine& rt, node* trigger, bool* open, menuShown* s);
// Opens a root level of s at the engine's menu request on trigger.
void openAt(engine& rt, const node& trigger, menuShown& s);

// The operations behind MenuParts.
MenuParts buildContextMenuBase(const Context& ctx, const Element& trigger, bool* open);
bool menuOpen(const MenuParts& parts);
Element menuPopup(const MenuParts& parts, const std::function<void(Element)>& build);
Element menuItem(const MenuParts& parts, menuItemKind kind, bool checked);
void menuSubmenu(const MenuParts& parts, const Element& item,
                 const std::function<void(Element)>& build);
Element menuGroup(const MenuParts& parts, const std::function<void(Element)>& build);
// The node-level forms, for the drawn form.
node* partsPopup(menuParts& p, const std::function<void(node*)>& build);
node* partsItem(menuParts& p, menuItemKind kind, bool checked);
void partsSubmenu(menuParts& p, node* item, std::function<void(node*)> build);
// Whether n is the highlighted item of an open level built in this pass.
bool askHighlighted(node& n);

// The drawn form of a Menu: the setters, and the end-of-pass check that
// drops a drawn menu not rebuilt in this frame and pass.
void setPopoverMenu(node& n, const std::function<void(Menu*)>& build);
void setPopoverMenuButton(node& n, const std::function<void(Menu*)>& build);
// Claims a request for the drawn form (a second press on the button of an
// open menu closes it).
void claimDrawnMenu(engine& rt, node& n);
void dropStaleDrawnMenu(engine& rt);

// Template icons take the tint's colour, keeping their own alpha scaled by
// the tint's; other icons decode as they are. Empty when the PNG does not
// decode.
Bitmap menuIconBitmap(const platform::MenuIcon& p, Color tint);

}  // namespace orvo::ui
