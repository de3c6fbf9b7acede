#pragma once

// X input as the AppKit events the program expects. The keyboard maps so that
// a Linux user's habits work: the physical Control key arrives as Command
// (Ctrl+C copies), Super as Control and Alt as Option; key codes (evdev
// positions) become the macOS virtual key codes of the same places. Buttons 1
// to 3 are the left, middle and right buttons, 4 to 7 wheel lines (up, down,
// left, right), 8 and 9 the side buttons (AppKit's buttons 3 and 4).
//
// Thread contract: the mapping functions are pure; XInputArrived runs on the
// main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "standin/appkit/x11_display.h"
#include "standin/darwin/types.h"

namespace standin::appkit {

// One input event as the X reader saw it.
struct XInput {
  enum Kind : std::uint8_t {
    ButtonPressed,
    ButtonReleased,
    Moved,
    Entered,
    Left,
    KeyPressed,
    KeyReleased
  };
  Kind kind = Moved;
  XWindow window = 0;
  int x = 0;  // in the window, pixels from its top-left corner
  int y = 0;
  unsigned state = 0;   // X modifier and button state before the event
  unsigned detail = 0;  // the button or the key code
  std::string text;     // what the key types (UTF-8)
  std::string bare;     // what it types without Shift and the others
};

// The macOS virtual key code at an X key code's place; none for keys the
// mapping does not know.
std::optional<std::uint16_t> MacKeyCodeForX(unsigned xKeyCode);

// AppKit's modifier flags for an X state (Shift, Lock, Control, Mod1, Mod4).
darwin::Word MacFlagsForX(unsigned state);

// The device-dependent flag bit of a modifier key (by macOS key code), 0 for
// other keys.
darwin::Word DeviceFlagFor(std::uint16_t macKeyCode);

// Turns the report into AppKit events and delivers them.
void XInputArrived(const XInput& input);

}  // namespace standin::appkit
