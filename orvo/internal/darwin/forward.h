#pragma once

// Forward declarations of the macOS backend's bridge types.

#include <cstdint>

namespace orvo::darwin {

using Word = std::uintptr_t;  // a pointer-sized word
using Id = Word;              // an object, class or block reference; 0 is nil
struct Sel;                   // a selector
struct NSPoint;               // geometry records passed by value
struct NSSize;
struct NSRect;
struct nsRange;
struct caFrameRateRange;
struct objcSuper;   // the receiver and class of a super send
struct objcMethod;  // one method of a class defined at run time
struct CF;          // the bound C entry points
class Owned;        // an owned (+1) object reference

}  // namespace orvo::darwin
