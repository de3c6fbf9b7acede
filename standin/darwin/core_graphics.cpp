/*
 * Answers queries from one mutex-guarded state of displays, input clock, last input time and
 * pointer, and keeps events and paths as runtime objects. Setters change the state and later
 * queries read it, so NoteInputEvent restarts the idle time and SetPointerLocation decides where
 * CGEventCreate places its next event. Events and paths are made from classes looked up by name,
 * so DefineCoreGraphicsTypes has to run first.
 */
#include "standin/darwin/core_graphics.h"

#include <chrono>
#include <mutex>
#include <optional>

#include "base/clock.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/message.h"

namespace standin::darwin {
namespace {

struct State {
  std::mutex mu;
  std::vector<DisplayInfo> displays{DisplayInfo{.id = 1}};
  base::Clock* clock = &base::RealClock();
  base::TimePoint lastInput = base::RealClock().Now();
  CGPoint pointer;
};

// Never deleted, so it can still be used while other statics are destroyed at exit.
State& getState() {
  static auto* state = new State();
  return *state;
}

// Returns a copy, so the caller can read it after the lock is gone even if SetDisplays replaces
// the table. The first entry with the id wins.
std::optional<DisplayInfo> findDisplay(std::uint32_t id) {
  State& s = getState();
  std::lock_guard lock(s.mu);
  for (const DisplayInfo& d : s.displays) {
    if (d.id == id) return d;
  }
  return std::nullopt;
}

class PathObject : public Object {
 public:
  std::vector<PathElement> elements;
};

PathObject& pathAt(Id path) {
  if (path == 0) base::Fatal("standin: CGPath function on NULL");
  return ObjectAs<PathObject>(path);
}

}  // namespace

std::vector<PathElement> PathElements(Id path) { return pathAt(path).elements; }

std::vector<DisplayInfo> Displays() {
  State& s = getState();
  std::lock_guard lock(s.mu);
  return s.displays;
}

void SetDisplays(std::vector<DisplayInfo> displays) {
  State& s = getState();
  std::lock_guard lock(s.mu);
  s.displays = std::move(displays);
}

void SetInputClock(base::Clock& clock) {
  State& s = getState();
  std::lock_guard lock(s.mu);
  s.clock = &clock;
  // Restarted with the clock, as a time from the old clock can't be subtracted from one of the
  // new.
  s.lastInput = clock.Now();
}

void NoteInputEvent() {
  State& s = getState();
  std::lock_guard lock(s.mu);
  s.lastInput = s.clock->Now();
}

Id NewCGEvent(CGPoint location) {
  Object& event = Make<Object>(*GetRuntime().FindClass("CGEvent"));
  event.SetValue("location", location);
  return event.AsId();
}

void SetPointerLocation(CGPoint location) {
  State& s = getState();
  std::lock_guard lock(s.mu);
  s.pointer = location;
}

void DefineCoreGraphicsTypes(Runtime& rt) {
  ClassBuilder<Object>(rt, "CGEvent", "NSObject")
      .Property<CGPoint>({.name = "location"})
      .Property<std::int64_t>({.name = "keyboardType"});
  ClassBuilder<PathObject>(rt, "CGMutablePath", "NSObject");
}

namespace abi {

// Every source state and event type shares one input history here.
double CGEventSourceSecondsSinceLastEventType(std::int32_t, std::uint32_t) {
  State& s = getState();
  std::lock_guard lock(s.mu);
  // Last input at 100 s and a clock at 130 s give 30.0.
  return std::chrono::duration<double>(s.clock->Now() - s.lastInput).count();
}

Id CGEventCreate(Id) {
  CGPoint pointer;
  {
    State& s = getState();
    std::lock_guard lock(s.mu);
    pointer = s.pointer;
  }
  return NewCGEvent(pointer);
}

CGPoint CGEventGetLocation(Id event) {
  if (event == 0) base::Fatal("standin: CGEventGetLocation(NULL)");
  return ObjectAt(event).Get<CGPoint>("location");
}

// Only the keyboard-type field (10) is kept; every other field reads 0.
std::int64_t CGEventGetIntegerValueField(Id event, std::uint32_t field) {
  if (event == 0) base::Fatal("standin: CGEventGetIntegerValueField(NULL)");
  return field == kCGKeyboardEventKeyboardType ? ObjectAt(event).Get<std::int64_t>("keyboardType")
                                               : 0;
}

std::int32_t CGDisplayIsBuiltin(std::uint32_t display) {
  // An id that isn't in the table reads as not built in, and CGDisplayRotation gives 0 for it.
  std::optional<DisplayInfo> d = findDisplay(display);
  return d && d->builtin ? 1 : 0;
}

double CGDisplayRotation(std::uint32_t display) {
  std::optional<DisplayInfo> d = findDisplay(display);
  return d ? d->rotation : 0;
}

// Paths made here are their own class, apart from the glyph outlines of the
// Core Text stand-in; transforms are not used: points are recorded as given.
Id CGPathCreateMutable() {
  // The caller owns the path and gives it up with CGPathRelease.
  return Make<PathObject>(*GetRuntime().FindClass("CGMutablePath")).AsId();
}

void CGPathMoveToPoint(Id path, const void*, double x, double y) {
  pathAt(path).elements.push_back({0, {{x, y}}, 0});
}

void CGPathAddArcToPoint(Id path, const void*, double x1, double y1, double x2, double y2,
                         double radius) {
  // The arc isn't worked out: points (10, 0) and (10, 10) with radius 4 are kept as {1, {{10, 0},
  // {10, 10}}, 4}.
  pathAt(path).elements.push_back({1, {{x1, y1}, {x2, y2}}, radius});
}

void CGPathCloseSubpath(Id path) { pathAt(path).elements.push_back({2, {}, 0}); }

void CGPathRelease(Id path) {
  // NULL is ignored here, unlike in the functions that go through pathAt, where it is fatal.
  if (path != 0) Send<void>(path, "release");
}

}  // namespace abi
}  // namespace standin::darwin
