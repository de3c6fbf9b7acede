#pragma once

// The raw input record that an element's HandleInput handler and its
// ObserveInput observer receive, as events arrive and outside any build.
// Coordinates are the receiving element's own (0, 0 at its top-left); the
// record is valid only during the call.
//
// Thread contract: main (UI) thread only.

#include <cstdint>
#include <string>

#include "base/clock.h"
#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

// The kind of pointing device: 0 mouse, 1 pen, 2 touch.
using PointerType = platform::PointerKind;

enum InputKind : uint8_t {
  InputKeyDown = 1,       // a key press, or a modifier key pressed
  InputKeyUp = 2,         // a key release, or a modifier key released
  InputText = 3,          // inserted text
  InputComposition = 4,   // the composition (marked text) changed
  InputCommand = 5,       // an edit command, by name in Text
  InputPointerDown = 6,   // a button press
  InputPointerUp = 7,     // a release, or a press ended by focus loss or by its element's end
  InputPointerMove = 8,   // pointer movement
  InputScroll = 9,        // scrolling
  InputSelectRange = 10,  // an assistive client sets the selection range
  InputZoom = 11,         // a magnify gesture
};

struct InputEvent {
  InputKind Kind = InputKeyDown;
  platform::Key Key = platform::KeyNone;
  platform::Key PhysicalKey = platform::KeyNone;
  platform::KeyCode Code = 0;
  platform::Modifiers Mods = platform::ModNone;
  bool Repeat = false;
  std::string Text;
  int Caret = 0;  // composition caret, runes from the start of Text
  float X = 0, Y = 0;
  int Button = 0;  // 0 primary, 1 secondary, 2 other; -1 on a move without a press
  int Clicks = 0;
  PointerType Pointer = platform::PointerMouse;
  float Pressure = 0;
  float DX = 0, DY = 0;  // scroll deltas in local space
  bool Precise = false;
  bool Momentum = false;
  float Scale = 0;
  int Start = 0, End = 0;  // the range of InputSelectRange; 0 otherwise
  base::TimePoint Time;
};

}  // namespace orvo::ui
