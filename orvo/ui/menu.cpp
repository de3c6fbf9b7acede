/*
 * Builds menus by running a caller's function that declares the items, and reports which one was
 * chosen when the function runs again. A collecting run records a label and a command per item; in
 * a run that does not collect, Chosen compares each item with the recorded choice. An item's
 * identity is its sequence number, so both runs must declare the same items in the same order. The
 * functions at the end turn a key and its modifiers into an accelerator string, and such a string
 * into the symbols shown to the user.
 */
#include "orvo/ui/menu.h"

#include <array>
#include <cctype>

#include "orvo/ui/menu_engine.h"
#include "orvo/ui/state.h"

namespace orvo::ui {

// [SECTION] Items

MenuItem& MenuItem::Disabled(bool disabled) {
  // Kept in the item as well, because Chosen must refuse a disabled item even when there is no
  // platform item.
  disabled_ = disabled;
  if (p_ != nullptr) p_->Enabled = !disabled;
  return *this;
}

MenuItem& MenuItem::Checked(bool checked) {
  // A submenu is left alone: the assignment below would replace its kSubmenu type. The same holds
  // in Radio.
  if (p_ != nullptr && !sub_) {
    p_->Type = platform::MenuItemType::kCheckbox;
    p_->Checked = checked;
  }
  return *this;
}

MenuItem& MenuItem::Radio(bool on) {
  if (p_ != nullptr && !sub_) {
    p_->Type = platform::MenuItemType::kRadio;
    p_->Checked = on;
  }
  return *this;
}

MenuItem& MenuItem::Icon(const MenuIcon* icon) {
  if (p_ != nullptr && icon != nullptr)
    p_->Icon = std::make_shared<platform::MenuIcon>(icon->PlatformMenuIcon());
  return *this;
}

MenuItem& MenuItem::Shortcut(platform::Modifiers mods, platform::Key key) {
  if (p_ != nullptr) p_->Accelerator = accelerator(mods, key);
  return *this;
}

// Both number and label must match, so a list that shifted between the runs does not fire the
// wrong action: if choice 3 was "Copy" and item 3 is now "Paste", neither answers. Call Disabled
// before Chosen, or it has no effect on the answer.
bool MenuItem::Chosen() {
  if (run_ == nullptr || run_->collect || disabled_ || sub_) return false;
  if (seq_ != run_->choice || label_ != run_->label) return false;
  run_->chosen = true;
  return true;
}

// [SECTION] The builder

int Menu::number() {
  // Separators, submenus and edit items take numbers too. While collecting, labels and commands
  // grow by one slot per number, and the caller fills that slot through back().
  run_->seq++;
  if (run_->collect) {
    run_->labels.emplace_back();
    run_->commands.emplace_back();
  }
  return run_->seq;
}

MenuItem Menu::Item(std::string_view label) {
  MenuItem item;
  item.run_ = run_;
  item.seq_ = number();
  item.label_ = label;
  if (menu_ != nullptr) {
    // Relies on the slot number() just appended, so a builder with a platform menu has to belong
    // to a collecting run.
    run_->labels.back() = label;
    item.p_ = std::make_shared<platform::MenuItem>();
    item.p_->ID = item.seq_;
    item.p_->Label = label;
    menu_->Items.push_back(item.p_);
  }
  return item;
}

void Menu::Separator() {
  // Taken before the early return, so that the items after the separator get the same numbers with
  // or without a platform menu.
  int seq = number();
  if (menu_ == nullptr) return;
  auto p = std::make_shared<platform::MenuItem>();
  p->ID = seq;
  p->Type = platform::MenuItemType::kSeparator;
  menu_->Items.push_back(std::move(p));
}

MenuItem Menu::Submenu(std::string_view label, const std::function<void(Menu*)>& build) {
  MenuItem item;
  item.run_ = run_;
  item.seq_ = number();
  item.label_ = label;
  item.sub_ = true;
  std::shared_ptr<platform::Menu> child;
  if (menu_ != nullptr) {
    item.p_ = std::make_shared<platform::MenuItem>();
    item.p_->ID = item.seq_;
    item.p_->Type = platform::MenuItemType::kSubmenu;
    item.p_->Label = label;
    child = std::make_shared<platform::Menu>();
    child->RightToLeft = menu_->RightToLeft;
    item.p_->Submenu = child;
    menu_->Items.push_back(item.p_);
  }
  Menu sub(run_, child, rt_, text_);
  // Runs even without a platform menu, since nested items draw on the same counter. Counting from
  // 1, item A, submenu S holding B, then C get 1, 2, 3 and 4; skipping B would make C 3.
  if (build) build(&sub);
  return item;
}

void Menu::EditItems() {
  if (rt_ == nullptr || text_ == nullptr || text_->editor == nullptr) return;
  for (const editItem& e : editCommands(*rt_, *text_)) {
    int seq = number();
    if (menu_ == nullptr) continue;
    auto p = std::make_shared<platform::MenuItem>();
    p->ID = seq;
    // An entry with an empty name stands for a separator.
    if (e.name.empty()) {
      p->Type = platform::MenuItemType::kSeparator;
    } else {
      p->Label = e.label;
      p->Enabled = e.on;
      run_->labels.back() = e.label;
      // Stores the command under the item's number, next to its label.
      run_->commands.back() = e.name;
    }
    menu_->Items.push_back(std::move(p));
  }
}

// [SECTION] Shortcut texts

std::string_view keyName(platform::Key key) {
  static constexpr std::array<std::string_view, 15> kNamed{
      "Enter", "Escape", "Backspace", "Tab",  "Space", "Delete", "Insert", "Home",
      "End",   "PageUp", "PageDown",  "Left", "Right", "Up",     "Down"};
  static constexpr std::array<std::string_view, 12> kFunction{
      "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};
  static constexpr std::array<std::string_view, 11> kPunctuation{"-", "=", ",", ".",  "/", ";",
                                                                 "'", "[", "]", "\\", "`"};
  static constexpr std::string_view kDigits = "0123456789";
  static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";
  // The tables are indexed by the key's numeric value, so their order must follow the
  // platform::Key values: 17 gives kFunction[1], "F2", and 52 gives "c". A value outside the
  // ranges, 39 included, gives an empty name.
  int k = static_cast<int>(key);
  if (k >= 1 && k <= 15) return kNamed[static_cast<size_t>(k - 1)];
  if (k >= 16 && k <= 27) return kFunction[static_cast<size_t>(k - 16)];
  if (k >= 28 && k <= 38) return kPunctuation[static_cast<size_t>(k - 28)];
  if (k >= 40 && k <= 49) return kDigits.substr(static_cast<size_t>(k - 40), 1);
  if (k >= 50 && k <= 75) return kLetters.substr(static_cast<size_t>(k - 50), 1);
  return {};
}

std::string accelerator(platform::Modifiers mods, platform::Key key) {
  std::string_view name = keyName(key);
  // A key without a name yields no accelerator at all instead of a dangling "Ctrl+".
  if (name.empty()) return {};
  std::string out;
  if ((mods & platform::ModSuper) != 0) out += "Super+";
  if ((mods & platform::ModCtrl) != 0) out += "Ctrl+";
  if ((mods & platform::ModAlt) != 0) out += "Alt+";
  if ((mods & platform::ModShift) != 0) out += "Shift+";
  out += name;
  return out;
}

std::string shortcutText(std::string_view accel) {
  if (accel.empty()) return {};
  bool ctrl = false, alt = false, shift = false, super = false;
  std::string_view key = accel;
  // The key itself may be "+"-free only; a trailing piece is always the key.
  for (size_t at = accel.find('+'); at != std::string_view::npos; at = accel.find('+')) {
    // "Super+Shift+c" yields the pieces "Super" and "Shift" and leaves "c" as the key. An unknown
    // piece is dropped.
    std::string_view piece = accel.substr(0, at);
    ctrl |= piece == "Ctrl";
    alt |= piece == "Alt";
    shift |= piece == "Shift";
    super |= piece == "Super";
    accel.remove_prefix(at + 1);
  }
  key = accel;
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kSymbols{{
      {"Up", "↑"},
      {"Down", "↓"},
      {"Left", "←"},
      {"Right", "→"},
      {"Tab", "⇥"},
      {"Enter", "↩"},
      {"Delete", "⌦"},
      {"Escape", "⎋"},
      {"Backspace", "⌫"},
  }};
  std::string out;
  // The symbols have a fixed order, whatever the order in the string: "Super+Shift+c" becomes
  // "⇧⌘C".
  if (ctrl) out += "⌃";
  if (alt) out += "⌥";
  if (shift) out += "⇧";
  if (super) out += "⌘";
  for (const auto& [name, symbol] : kSymbols) {
    if (key == name) return out + std::string(symbol);
  }
  if (key.size() == 1) {
    // The cast is needed because toupper is undefined for negative char values. Longer names
    // without a symbol, such as "Home" or "F5", are shown as they are.
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
  } else {
    out += key;
  }
  return out;
}

}  // namespace orvo::ui
