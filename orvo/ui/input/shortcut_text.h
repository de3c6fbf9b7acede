#pragma once

// The two written forms of a keyboard shortcut: the accelerator string that
// native menus take ("Super+Shift+z") and the symbol form that drawn menus
// and assistive technology show ("⇧⌘Z").
//
// Thread contract: pure functions, any thread.

#include <string>
#include <string_view>

#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

// The key's name ("Enter", "F5", "-", "7", "q"); empty for a key without one.
std::string_view keyName(platform::Key key);
// "Super", "Ctrl", "Alt" and "Shift" for the modifiers held, in that order,
// each followed by "+", then the key's name; empty when the key has no name.
std::string accelerator(platform::Modifiers mods, platform::Key key);
// The symbol form of an accelerator string: the modifier symbols in the
// order ⌃ ⌥ ⇧ ⌘, then the key (a symbol for arrows, Tab, Enter, Delete,
// Escape and Backspace; one character upper-cased); empty stays empty.
std::string shortcutText(std::string_view accelerator);

}  // namespace orvo::ui
