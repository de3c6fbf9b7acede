#pragma once

// The builder of an element's menu. A view describes a menu once, in a
// function it hands to an element's menu setter (ContextMenu, Menu); the
// toolkit runs that function to make the menu it shows, and once more after
// the user chose an item, so that the chosen item's Chosen answers true in
// the view code that described it:
//
//   row.ContextMenu([&](ui::Menu* m) {
//     if (m->Item("Rename").Shortcut(platform::ModSuper, platform::KeyR).Chosen()) rename();
//     m->Separator();
//     m->Submenu("Move to", [&](ui::Menu* sub) {
//       for (auto& f : folders) if (sub->Item(f.name).Chosen()) move(f);
//     });
//   });
//
// Items are numbered in building order over the whole tree, separators and
// submenus included; a choice is reported only when the item with that
// number still has the label it was shown with.
//
// Thread contract: main (UI) thread only, inside the builder function.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "orvo/internal/platform/menu.h"
#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

class engine;
struct state;
struct menuRun;

// A picture for a menu item.
class MenuIcon {
 public:
  virtual ~MenuIcon() = default;
  // The platform's record of the picture: PNG bytes and the template flag.
  virtual platform::MenuIcon PlatformMenuIcon() const = 0;
};

// One item of a menu; its setters return the same item so calls chain.
class MenuItem {
 public:
  MenuItem& Disabled(bool disabled);
  // A check mark; nothing on a submenu item.
  MenuItem& Checked(bool checked);
  // A radio mark; nothing on a submenu item.
  MenuItem& Radio(bool on);
  // The item's picture; null shows none.
  MenuItem& Icon(const MenuIcon* icon);
  // The keyboard shortcut shown beside the item (the menu does not register it).
  MenuItem& Shortcut(platform::Modifiers mods, platform::Key key);
  // True only while a choice of this item is replayed.
  bool Chosen();

 private:
  friend class Menu;
  menuRun* run_ = nullptr;
  int seq_ = 0;
  std::string label_;
  bool disabled_ = false;
  bool sub_ = false;
  std::shared_ptr<platform::MenuItem> p_;  // made when collecting
};

class Menu {
 public:
  MenuItem Item(std::string_view label);
  void Separator();
  MenuItem Submenu(std::string_view label, const std::function<void(Menu*)>& build);
  // The standard edit items (Cut, Copy, Paste, Select All) of the text the
  // menu concerns; nothing in a menu without one.
  void EditItems();

  // For the toolkit: a builder over run, filling menu when collecting, for
  // the text element text (null for none).
  Menu(menuRun* run, std::shared_ptr<platform::Menu> menu, engine* rt, state* text)
      : run_(run), menu_(std::move(menu)), rt_(rt), text_(text) {}

 private:
  int number();
  menuRun* run_;
  std::shared_ptr<platform::Menu> menu_;  // null when not collecting
  engine* rt_;
  state* text_;
};

}  // namespace orvo::ui
