#pragma once

// NSEvent as the stand-in keeps it: the fields the program reads, and for
// the stand-in's own events (type 13, AppKit-defined: activation changes and
// what the X server reports about windows) the action that sendEvent: runs on
// the main thread.
//
// Thread contract: an event is immutable once posted.

#include <cstdint>
#include <functional>

#include "standin/darwin/object.h"

namespace standin::appkit {

using darwin::CGPoint;
using darwin::Id;
using darwin::Word;

inline constexpr Word kAppKitDefined = 13;
inline constexpr Word kApplicationDefined = 15;

class EventObject : public darwin::Object {
 public:
  Word type = 0;
  CGPoint location;
  Word modifierFlags = 0;
  double timestamp = 0;
  std::int64_t windowNumber = 0;
  std::int16_t subtype = 0;
  std::int64_t data1 = 0;
  std::int64_t data2 = 0;
  std::function<void()> action;
};

// A new (+1) AppKit-defined event whose dispatch runs action.
Id NewSystemEvent(std::function<void()> action);

}  // namespace standin::appkit
