#pragma once

// Conversions between the system's key numbering and the platform contract's:
// macOS virtual key codes to USB HID usages, printable characters to keys, and
// the key behind a macOS modifier-change event. The macOS backend uses them;
// they are pure so that every backend and every test sees the same mapping.
//
// Thread contract: pure functions, safe anywhere.

#include <cstdint>

#include "orvo/internal/platform/surface_event.h"

namespace orvo::platform {

// The USB HID usage of a macOS virtual key code; 0 for codes without one
// (the Fn key 63, unused codes) and for codes above 126.
KeyCode KeyCodeForMac(uint16_t macKeyCode);

// The key of a printable ASCII character, case-insensitive for letters
// ("q" and "Q" both give KeyQ); KeyNone for any other rune.
Key KeyForRune(char32_t rune);

// The key concerned by a macOS modifier-change event and whether it is now
// down, from the event's key code and its modifier flags (device-dependent
// bits included). Caps Lock always answers down (the surface then reports its
// press and release at once); a key that is no modifier answers (0, false).
struct FlagsChange {
  KeyCode Code = 0;
  bool Down = false;
  friend bool operator==(const FlagsChange&, const FlagsChange&) = default;
};
FlagsChange MacFlagsChanged(uint16_t macKeyCode, uint64_t modifierFlags);

}  // namespace orvo::platform
