#pragma once

// The shapes the macOS frameworks hand across their C and Objective-C
// interfaces, as the stand-in spells them. Objects, classes and blocks all
// travel as one pointer-sized word (0 is nil); a selector is the address of its
// interned name, so equal names are equal pointers and a selector prints as
// itself. Geometry records keep the frameworks' field order and 64-bit floats,
// so they pass by value exactly as the real ones do.

#include <compare>
#include <cstdint>

namespace standin::darwin {

using Word = std::uintptr_t;
using Id = Word;
using Sel = const char*;

struct CGPoint {
  double x = 0;
  double y = 0;
  bool operator==(const CGPoint&) const = default;
};

struct CGSize {
  double width = 0;
  double height = 0;
  bool operator==(const CGSize&) const = default;
};

struct CGRect {
  CGPoint origin;
  CGSize size;
  bool operator==(const CGRect&) const = default;
};

// Core Foundation and Carbon scalar types, named as their headers name them.
using CFIndex = std::int64_t;
using OSStatus = std::int32_t;
using Boolean = unsigned char;

}  // namespace standin::darwin
