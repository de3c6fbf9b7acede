#include "standin/darwin/core_graphics.h"

#include <chrono>
#include <mutex>
#include <optional>

#include "base/clock.h"
#include "standin/darwin/builtins.h"
#include "standin/darwin/class_builder.h"

namespace standin::darwin {
namespace {

struct State {
  std::mutex mu;
  std::vector<DisplayInfo> displays{DisplayInfo{.id = 1}};
  base::Clock* clock = &base::RealClock();
  base::TimePoint lastInput = base::RealClock().Now();
  CGPoint pointer;
};

State& getState() {
  static auto* state = new State();
  return *state;
}

std::optional<DisplayInfo> findDisplay(std::uint32_t id) {
  State& s = getState();
  std::lock_guard lock(s.mu);
  for (const DisplayInfo& d : s.displays) {
    if (d.id == id) return d;
  }
  return std::nullopt;
}

}  // namespace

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
}

namespace abi {

// Every source state and event type shares one input history here.
double CGEventSourceSecondsSinceLastEventType(std::int32_t, std::uint32_t) {
  State& s = getState();
  std::lock_guard lock(s.mu);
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
  std::optional<DisplayInfo> d = findDisplay(display);
  return d && d->builtin ? 1 : 0;
}

double CGDisplayRotation(std::uint32_t display) {
  std::optional<DisplayInfo> d = findDisplay(display);
  return d ? d->rotation : 0;
}

}  // namespace abi
}  // namespace standin::darwin
