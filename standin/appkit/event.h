#pragma once

// NSEvent as the stand-in keeps it: the fields the program reads, and for
// the stand-in's own events (type 13, AppKit-defined: activation changes and
// what the X server reports about windows) the action that sendEvent: runs on
// the main thread. Input events (mouse, keys, scrolls, gestures) carry the
// fields AppKit gives them; tests make them with NewInputEvent and hand them
// to DeliverInput, as the X reader does with what the server reports.
//
// Thread contract: an event is immutable once posted.

#include <cstdint>
#include <functional>
#include <string>

#include "standin/darwin/object.h"

namespace standin::appkit {

using darwin::CGPoint;
using darwin::Id;
using darwin::Word;

inline constexpr Word kAppKitDefined = 13;
inline constexpr Word kApplicationDefined = 15;

// AppKit's event types that reach views.
enum InputType : Word {
  kLeftMouseDown = 1,
  kLeftMouseUp = 2,
  kRightMouseDown = 3,
  kRightMouseUp = 4,
  kMouseMoved = 5,
  kLeftMouseDragged = 6,
  kRightMouseDragged = 7,
  kMouseEntered = 8,
  kMouseExited = 9,
  kKeyDown = 10,
  kKeyUp = 11,
  kFlagsChanged = 12,
  kScrollWheel = 22,
  kTabletPoint = 23,
  kOtherMouseDown = 25,
  kOtherMouseUp = 26,
  kOtherMouseDragged = 27,
  kMagnify = 30,
  kSwipe = 31,
};

// Modifier-flag bits (device-independent, plus the left/right device bits).
inline constexpr Word kFlagCapsLock = 1 << 16;
inline constexpr Word kFlagShift = 1 << 17;
inline constexpr Word kFlagControl = 1 << 18;
inline constexpr Word kFlagOption = 1 << 19;
inline constexpr Word kFlagCommand = 1 << 20;

class EventObject : public darwin::Object {
 public:
  ~EventObject();

  Word type = 0;
  CGPoint location;  // in the window's coordinates
  Word modifierFlags = 0;
  double timestamp = 0;
  std::int64_t windowNumber = 0;
  std::int16_t subtype = 0;
  std::int64_t data1 = 0;
  std::int64_t data2 = 0;
  std::function<void()> action;

  // Input fields.
  Id window = 0;  // retained
  std::int64_t clickCount = 0;
  std::int64_t buttonNumber = 0;
  double pressure = 0;
  double scrollingDeltaX = 0;
  double scrollingDeltaY = 0;
  bool precise = false;
  Word phase = 0;
  Word momentumPhase = 0;
  double magnification = 0;
  double deltaX = 0;
  double deltaY = 0;
  std::uint16_t keyCode = 0;
  std::string characters;
  std::string charactersIgnoringModifiers;
  bool repeat = false;
  // What the event's CGEvent answers: its global location (top-left origin)
  // and the keyboard type field; no CGEvent when hasCGEvent is false.
  bool hasCGEvent = true;
  CGPoint globalLocation;
  std::int64_t keyboardType = 0;
};

// A new (+1) AppKit-defined event whose dispatch runs action.
Id NewSystemEvent(std::function<void()> action);

// A new (+1) input event of type for window (retained by the event; nil
// allowed), to be filled and delivered.
EventObject& NewInputEvent(Word type, Id window);

// Dispatches an input event at once, as the application's sendEvent: does:
// the local monitors first (one answering nil ends it), then the window,
// which hands it to the view it concerns. Releases nothing.
void DeliverInput(Id event);

}  // namespace standin::appkit
