#pragma once

// The toolkit's process-wide start-up values: read-only once set, shared by
// every window. Each is made on first use (the process has no static
// constructors); startToolkit makes them all at once, before any window
// exists, so that no frame pays for them and the environment is read early.
//
// Thread contract: safe on any thread (function-local statics).

#include <cstdint>
#include <limits>
#include <string_view>

#include "orvo/internal/platform/surface_event.h"

namespace orvo::ui {

// The length value that makes a margin automatic: +infinity.
inline constexpr float Auto = std::numeric_limits<float>::infinity();
// The size of an unlimited layout constraint and of the empty ink of hidden
// elements: +infinity.
inline constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// The direction forced on every window: none, left to right, right to left.
enum class DirectionOverride : uint8_t {
  kNone = 0,
  kLeftToRight = 1,
  kRightToLeft = 2,
};

// Makes every start-up value now.
void startToolkit();

// The override that "ORVO_DIRECTION" asks for: exactly "ltr" or "rtl",
// anything else (other case, blanks, unset) none.
DirectionOverride parseDirectionOverride(const char* value);
// The process's override, read from the environment once.
DirectionOverride directionOverride();

// The key that a Control-modified key means in text editing (Control-b is
// Left, Control-h Backspace ...), or KeyNone for a key without one.
platform::Key controlRemap(platform::Key key);

// A random non-zero 64-bit value from the secure source; stops the program
// when there is no such source.
uint64_t randomSeed();
// Per-process seeds of the cache keys of clip masks, mask layers and path
// tiles, and of drawn icons.
uint64_t maskSeed();
uint64_t iconSeed();

}  // namespace orvo::ui
