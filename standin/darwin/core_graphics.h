#pragma once

// Core Graphics as far as the program asks it now: how long the user has been
// idle, where an event happened, and whether a display is built in and how it
// is rotated, and mutable paths that record what was added to them. Input idle time runs on an
// injectable clock and restarts at every input event the stand-in notes; displays are a table tests
// may set (one external display, id 1, until the stand-in's screens fill it).
//
// Thread contract: thread-safe.

#include <cstdint>
#include <vector>

#include "standin/darwin/types.h"

namespace base {
class Clock;
}

namespace standin::darwin {

struct DisplayInfo {
  std::uint32_t id = 0;
  bool builtin = false;
  double rotation = 0;  // degrees
};

std::vector<DisplayInfo> Displays();
void SetDisplays(std::vector<DisplayInfo> displays);

// The clock idle time is read on (the real clock by default); setting one
// counts as an input event at its current time.
void SetInputClock(base::Clock& clock);
// An input event arrived now.
void NoteInputEvent();

// A new event (+1) at a location in global display coordinates.
Id NewCGEvent(CGPoint location);
// The pointer location CGEventCreate gives its events.
void SetPointerLocation(CGPoint location);

// One element of a path as it was added: kind 0 move (point), 1 arc-to-point
// (two points and a radius), 2 close.
struct PathElement {
  int kind = 0;
  std::vector<CGPoint> points;
  double radius = 0;
  bool operator==(const PathElement&) const = default;
};
// The elements of a CGPath, in order.
std::vector<PathElement> PathElements(Id path);

// The CGEvent field that holds the keyboard type of a key event.
inline constexpr std::uint32_t kCGKeyboardEventKeyboardType = 10;

namespace abi {
double CGEventSourceSecondsSinceLastEventType(std::int32_t stateId, std::uint32_t eventType);
Id CGEventCreate(Id source);
CGPoint CGEventGetLocation(Id event);
std::int64_t CGEventGetIntegerValueField(Id event, std::uint32_t field);
std::int32_t CGDisplayIsBuiltin(std::uint32_t display);
double CGDisplayRotation(std::uint32_t display);
Id CGPathCreateMutable();
void CGPathMoveToPoint(Id path, const void* transform, double x, double y);
void CGPathAddArcToPoint(Id path, const void* transform, double x1, double y1, double x2, double y2,
                         double radius);
void CGPathCloseSubpath(Id path);
void CGPathRelease(Id path);
}  // namespace abi

}  // namespace standin::darwin
