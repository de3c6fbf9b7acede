#pragma once

// The values that cross the Objective-C bridge. An object, class or block
// reference is a pointer-sized word (0 is nil); a selector is a word the
// runtime hands out, kept apart from objects by its own type. Geometry
// records travel by value in the platform's layout (64-bit floats, fields in
// the listed order), so a typed send passes and returns them exactly.

#include <compare>
#include <cstdint>

namespace orvo::darwin {

using Word = std::uintptr_t;
using Id = Word;

struct Sel {
  Word word = 0;
  explicit operator bool() const { return word != 0; }
  bool operator==(const Sel&) const = default;
};

struct NSPoint {
  double X = 0;
  double Y = 0;
  bool operator==(const NSPoint&) const = default;
};

struct NSSize {
  double Width = 0;
  double Height = 0;
  bool operator==(const NSSize&) const = default;
};

struct NSRect {
  NSPoint Origin;
  NSSize Size;
  bool operator==(const NSRect&) const = default;
};

struct nsRange {
  Word Location = 0;
  Word Length = 0;
  bool operator==(const nsRange&) const = default;
};

struct caFrameRateRange {
  float Minimum = 0;
  float Maximum = 0;
  float Preferred = 0;
  bool operator==(const caFrameRateRange&) const = default;
};

// What the super-send entry takes in place of a receiver: the object and the
// class whose implementation runs. It must stay put for the whole call.
struct objcSuper {
  Id receiver = 0;
  Id superClass = 0;
};

}  // namespace orvo::darwin
