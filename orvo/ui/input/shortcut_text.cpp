/*
 * Turns a modifier set and key code into an accelerator string, and such a string into the symbols
 * shown to the user. The accelerator is the link between the two halves: key names written by the
 * first are looked up by spelling in the second, so the name tables must agree.
 */
#include "orvo/ui/input/shortcut_text.h"

#include <array>
#include <utility>

#include "base/ascii.h"

namespace orvo::ui {

namespace {

// Indexed by key code minus 1, so the order is fixed: code 1 is Enter and code 38 the backquote.
constexpr std::array<std::string_view, 38> kNamedKeys = {
    "Enter",    "Escape", "Backspace", "Tab", "Space", "Delete", "Insert", "Home", "End", "PageUp",
    "PageDown", "Left",   "Right",     "Up",  "Down",  "F1",     "F2",     "F3",   "F4",  "F5",
    "F6",       "F7",     "F8",        "F9",  "F10",   "F11",    "F12",    "-",    "=",   ",",
    ".",        "/",      ";",         "'",   "[",     "]",      "\\",     "`"};

// Names must match kNamedKeys exactly; a key missing here, such as Home, is shown by its name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kKeySymbols = {{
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

constexpr std::string_view kDigits = "0123456789";
constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz";

}  // namespace

std::string_view keyName(platform::Key key) {
  int k = key;
  // The codes form three ranges, and 39 or any code outside them yields an empty name. Code 47
  // gives digit 7 and code 75 gives z. The views point into constants, so they stay valid after
  // the call.
  if (k >= 1 && k <= 38) return kNamedKeys[k - 1];
  if (k >= 40 && k <= 49) return kDigits.substr(k - 40, 1);
  if (k >= 50 && k <= 75) return kLetters.substr(k - 50, 1);
  return {};
}

std::string accelerator(platform::Modifiers mods, platform::Key key) {
  std::string_view name = keyName(key);
  // Checked before the modifiers are written, so a nameless key never leaves a bare "Super+".
  if (name.empty()) return {};
  std::string out;
  if ((mods & platform::ModSuper) != 0) out += "Super+";
  if ((mods & platform::ModCtrl) != 0) out += "Ctrl+";
  if ((mods & platform::ModAlt) != 0) out += "Alt+";
  if ((mods & platform::ModShift) != 0) out += "Shift+";
  out += name;
  return out;
}

std::string shortcutText(std::string_view accelerator) {
  if (accelerator.empty()) return {};
  size_t cut = accelerator.rfind('+');
  std::string_view key = cut == std::string_view::npos ? accelerator : accelerator.substr(cut + 1);
  // The trailing plus is kept: "Super+Shift+z" splits into "Super+Shift+" and "z". The loop below
  // relies on it, since without a final plus find would return npos, at would wrap to 0 and the
  // loop would not end.
  std::string_view mods =
      cut == std::string_view::npos ? std::string_view() : accelerator.substr(0, cut + 1);
  // Collected as flags first, so input order and duplicates do not affect the output; unknown
  // pieces are ignored.
  bool ctrl = false, alt = false, shift = false, super = false;
  for (size_t at = 0; at < mods.size();) {
    size_t plus = mods.find('+', at);
    std::string_view piece = mods.substr(at, plus - at);
    ctrl = ctrl || piece == "Ctrl";
    alt = alt || piece == "Alt";
    shift = shift || piece == "Shift";
    super = super || piece == "Super";
    at = plus + 1;
  }
  std::string out;
  if (ctrl) out += "⌃";
  if (alt) out += "⌥";
  if (shift) out += "⇧";
  if (super) out += "⌘";
  for (const auto& [name, symbol] : kKeySymbols) {
    if (key == name) return out + std::string(symbol);
  }
  // One character is upper-cased, which leaves "," and "7" as they are; longer names such as "F5"
  // pass unchanged.
  if (key.size() == 1) {
    out += base::ToUpperASCII(key[0]);
  } else {
    out += key;
  }
  return out;
}

}  // namespace orvo::ui
