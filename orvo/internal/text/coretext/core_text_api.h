#pragma once

// The Core Foundation, Core Text, Core Graphics and Objective-C entry points
// the Core Text engine calls, bound by name at run time (core_text_api.cpp).
// Opening the libraries goes through the bridge's loader seam, so on macOS
// this is the dynamic loader and on this machine the stand-in's frameworks;
// the engine's code above it is the same on both.
//
// Every native object is a Core Foundation reference (cfRef). The create/copy
// rule holds throughout: what a Create or Copy function returns is released
// by the caller, a Get function's result is borrowed.
//
// Thread contract: the table is filled once by loadCoreText and read-only
// afterwards.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/error.h"

namespace orvo::text::coretext::ct {

using cfRef = void*;
using cfIndex = long;

struct cfRange {
  cfIndex location = 0;
  cfIndex length = 0;
};
struct cgPoint {
  double x = 0;
  double y = 0;
};
struct cgSize {
  double width = 0;
  double height = 0;
};
struct cgRect {
  cgPoint origin;
  cgSize size;
};
struct cgAffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
};
struct cgPathElement {
  int32_t type = 0;  // 0 move, 1 line, 2 quadratic, 3 cubic, 4 close
  cgPoint* points = nullptr;
};
struct ctParagraphStyleSetting {
  uint32_t spec = 0;
  size_t size = 0;
  const void* value = nullptr;
};
struct runDelegateCallbacks {
  cfIndex version = 1;
  void (*dealloc)(void* ref) = nullptr;
  double (*ascent)(void* ref) = nullptr;
  double (*descent)(void* ref) = nullptr;
  double (*width)(void* ref) = nullptr;
};

using pathApplier = void (*)(void* info, const cgPathElement* element);

struct api {
  // The 25 most-called, bound first (bindDirect).
  void (*CFRelease)(cfRef) = nullptr;
  cfRef (*CFRetain)(cfRef) = nullptr;
  uintptr_t (*CFHash)(cfRef) = nullptr;
  uint8_t (*CFEqual)(cfRef, cfRef) = nullptr;
  cfRef (*CFStringCreateWithCharacters)(cfRef, const char16_t*, cfIndex) = nullptr;
  cfRef (*CFDictionaryCreate)(cfRef, const cfRef*, const cfRef*, cfIndex, const void*,
                              const void*) = nullptr;
  cfRef (*CFDictionaryGetValue)(cfRef, cfRef) = nullptr;
  cfIndex (*CFArrayGetCount)(cfRef) = nullptr;
  cfRef (*CFArrayGetValueAtIndex)(cfRef, cfIndex) = nullptr;
  cfRef (*CFNumberCreate)(cfRef, cfIndex, const void*) = nullptr;
  cfRef (*CFAttributedStringCreate)(cfRef, cfRef, cfRef) = nullptr;
  cfRef (*CFAttributedStringCreateMutableCopy)(cfRef, cfIndex, cfRef) = nullptr;
  void (*CFAttributedStringSetAttribute)(cfRef, cfRange, cfRef, cfRef) = nullptr;
  cfRef (*CTTypesetterCreateWithAttributedString)(cfRef) = nullptr;
  cfRef (*CTTypesetterCreateLine)(cfRef, cfRange) = nullptr;
  cfRef (*CTLineGetGlyphRuns)(cfRef) = nullptr;
  cfRange (*CTLineGetStringRange)(cfRef) = nullptr;
  cfIndex (*CTRunGetGlyphCount)(cfRef) = nullptr;
  cfRange (*CTRunGetStringRange)(cfRef) = nullptr;
  uint32_t (*CTRunGetStatus)(cfRef) = nullptr;
  cfRef (*CTRunGetAttributes)(cfRef) = nullptr;
  void (*CTRunGetGlyphs)(cfRef, cfRange, uint16_t*) = nullptr;
  void (*CTRunGetPositions)(cfRef, cfRange, cgPoint*) = nullptr;
  void (*CTRunGetAdvances)(cfRef, cfRange, cgSize*) = nullptr;
  void (*CTRunGetStringIndices)(cfRef, cfRange, cfIndex*) = nullptr;

  // Optional: a run's own lists in place, or null where Core Text keeps none
  // (then the copying CTRunGet* calls read them).
  const uint16_t* (*CTRunGetGlyphsPtr)(cfRef) = nullptr;
  const cgPoint* (*CTRunGetPositionsPtr)(cfRef) = nullptr;
  const cgSize* (*CTRunGetAdvancesPtr)(cfRef) = nullptr;
  const cfIndex* (*CTRunGetStringIndicesPtr)(cfRef) = nullptr;

  cfIndex (*CFDataGetLength)(cfRef) = nullptr;
  const uint8_t* (*CFDataGetBytePtr)(cfRef) = nullptr;
  double (*CTFontGetUnderlinePosition)(cfRef) = nullptr;
  double (*CTFontGetUnderlineThickness)(cfRef) = nullptr;
  double (*CTFontGetXHeight)(cfRef) = nullptr;
  uint32_t (*CTFontGetUnitsPerEm)(cfRef) = nullptr;
  cfRef (*CTFontCopyTable)(cfRef, uint32_t, uint32_t) = nullptr;
  cfRef (*CTFontCreatePathForGlyph)(cfRef, uint16_t, const cgAffineTransform*) = nullptr;
  void (*CGPathApply)(cfRef, void*, pathApplier) = nullptr;
  void (*CGPathRelease)(cfRef) = nullptr;
  cfRef (*CFStringCreateWithBytes)(cfRef, const uint8_t*, cfIndex, uint32_t, uint8_t) = nullptr;
  cfIndex (*CFStringGetLength)(cfRef) = nullptr;
  void (*CFStringGetCharacters)(cfRef, cfRange, char16_t*) = nullptr;
  cfRef (*CFSetCreate)(cfRef, const cfRef*, cfIndex, const void*) = nullptr;
  cfRef (*CFArrayCreate)(cfRef, const cfRef*, cfIndex, const void*) = nullptr;
  uint8_t (*CFNumberGetValue)(cfRef, cfIndex, void*) = nullptr;
  cfRef (*CFDataCreate)(cfRef, const uint8_t*, cfIndex) = nullptr;
  const void* kCFTypeDictionaryKeyCallBacks = nullptr;  // addresses of the structures
  const void* kCFTypeDictionaryValueCallBacks = nullptr;
  const void* kCFTypeSetCallBacks = nullptr;
  const void* kCFTypeArrayCallBacks = nullptr;
  cfRef kCTFontAttributeName = nullptr;  // values of the name constants
  cfRef kCTParagraphStyleAttributeName = nullptr;
  cfRef kCTFontFamilyNameAttribute = nullptr;
  cfRef kCTFontTraitsAttribute = nullptr;
  cfRef kCTFontWeightTrait = nullptr;
  cfRef kCTFontSymbolicTrait = nullptr;
  cfRef (*CTFontCreateWithFontDescriptor)(cfRef, double, const cgAffineTransform*) = nullptr;
  cfRef (*CTFontManagerCopyAvailableFontFamilyNames)() = nullptr;
  cfRef (*CTFontCreateUIFontForLanguage)(uint32_t, double, cfRef) = nullptr;
  cfRef (*CTFontCreateCopyWithSymbolicTraits)(cfRef, double, const cgAffineTransform*, uint32_t,
                                              uint32_t) = nullptr;
  cfRef (*CTFontCreateCopyWithAttributes)(cfRef, double, const cgAffineTransform*, cfRef) = nullptr;
  cfRef (*CTFontDescriptorCreateWithAttributes)(cfRef) = nullptr;
  cfRef (*CTFontDescriptorCreateMatchingFontDescriptor)(cfRef, cfRef) = nullptr;
  cfRef (*CTFontDescriptorCopyAttribute)(cfRef, cfRef) = nullptr;
  double (*CTFontGetAscent)(cfRef) = nullptr;
  double (*CTFontGetDescent)(cfRef) = nullptr;
  double (*CTFontGetLeading)(cfRef) = nullptr;
  double (*CTFontGetSize)(cfRef) = nullptr;
  cgAffineTransform (*CTFontGetMatrix)(cfRef) = nullptr;
  uint32_t (*CTFontGetSymbolicTraits)(cfRef) = nullptr;
  cgRect (*CTFontGetBoundingRectsForGlyphs)(cfRef, uint32_t, const uint16_t*, cgRect*,
                                            cfIndex) = nullptr;
  void (*CTFontDrawGlyphs)(cfRef, const uint16_t*, const cgPoint*, size_t, cfRef) = nullptr;
  cfRef (*CTParagraphStyleCreate)(const ctParagraphStyleSetting*, size_t) = nullptr;
  cfIndex (*CTTypesetterSuggestLineBreak)(cfRef, cfIndex, double) = nullptr;
  cfRef (*CGColorSpaceCreateDeviceRGB)() = nullptr;
  cfRef (*CGBitmapContextCreate)(void*, size_t, size_t, size_t, size_t, cfRef, uint32_t) = nullptr;
  void (*CGContextRelease)(cfRef) = nullptr;
  void (*CGContextSetShouldAntialias)(cfRef, bool) = nullptr;
  void (*CGContextSetShouldSmoothFonts)(cfRef, bool) = nullptr;
  void (*CGContextSetAllowsFontSubpixelPositioning)(cfRef, bool) = nullptr;
  void (*CGContextSetShouldSubpixelPositionFonts)(cfRef, bool) = nullptr;
  void (*CGContextSetAllowsFontSubpixelQuantization)(cfRef, bool) = nullptr;
  void (*CGContextSetShouldSubpixelQuantizeFonts)(cfRef, bool) = nullptr;
  void (*CGContextScaleCTM)(cfRef, double, double) = nullptr;
  void (*CGContextSetRGBFillColor)(cfRef, double, double, double, double) = nullptr;
  void* (*objc_autoreleasePoolPush)() = nullptr;
  void (*objc_autoreleasePoolPop)(void*) = nullptr;

  // Optional: null when absent, which switches off what each serves.
  cfRef kCTTrackingAttributeName = nullptr;
  cfRef kCTKernAttributeName = nullptr;
  cfRef kCTFontCascadeListAttribute = nullptr;
  cfRef kCTLanguageAttributeName = nullptr;
  cfRef kCTFontFeatureSettingsAttribute = nullptr;
  cfRef kCTFontOpenTypeFeatureTag = nullptr;
  cfRef kCTFontOpenTypeFeatureValue = nullptr;
  cfRef (*CTRunDelegateCreate)(const runDelegateCallbacks*, void*) = nullptr;
  cfRef kCTRunDelegateAttributeName = nullptr;
  cfRef (*CTFontManagerCreateFontDescriptorsFromData)(cfRef) = nullptr;
  cfRef (*CGColorSpaceCreateWithName)(cfRef) = nullptr;
  cfRef kCGColorSpaceSRGB = nullptr;
  // The font's own glyphs of characters (0 where it has none), for the
  // plain advances of printable ASCII.
  bool (*CTFontGetGlyphsForCharacters)(cfRef, const char16_t*, uint16_t*, cfIndex) = nullptr;

  // The Objective-C runtime's class lookup, selectors and message send, for
  // the two AppKit questions the engine asks (NSUserDefaults, NSFont).
  void* (*objc_getClass)(const char*) = nullptr;
  void* (*sel_registerName)(const char*) = nullptr;
  void* objc_msgSend = nullptr;
};

// Opens the libraries and binds every entry point: "cannot load <paths>"
// when a library does not open, "missing <names>" when a required symbol is
// not there (every such path or name, joined by ", ").
[[nodiscard]] base::Result<api> loadCoreText();

// A new native string (+1) of UTF-8 text.
cfRef newString(const api& c, std::string_view text);
// The UTF-8 text of a native string; unpaired surrogates become U+FFFD.
std::string stringOf(const api& c, cfRef s);
// A new dictionary (+1) with the Core Foundation type callbacks.
cfRef newDictionary(const api& c, std::span<const cfRef> keys, std::span<const cfRef> values);
// A matching descriptor (+1) of an installed family at a weight and slant,
// or null when no installed family has that name.
cfRef namedDesc(const api& c, const std::string& name, int64_t weight, bool italic);
// Whether an installed family is monospaced.
bool monospacedFamily(const api& c, const std::string& name);

// Number types of CFNumberCreate and CFNumberGetValue.
inline constexpr cfIndex kNumberSInt32 = 3;
inline constexpr cfIndex kNumberSInt64 = 4;
inline constexpr cfIndex kNumberFloat64 = 6;
inline constexpr uint32_t kUTF8Encoding = 0x08000100;

}  // namespace orvo::text::coretext::ct
