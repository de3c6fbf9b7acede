/*
 * Fills the table of native entry points by name at run time, and builds small string, dictionary
 * and font descriptor helpers on top of it. Loading opens the libraries, looks up the required
 * symbols, and goes on to most of the optional ones only if nothing required was missing. Failures
 * are collected rather than returned at once, so one error can name them all. The helpers take the
 * filled table as an argument and keep no state of their own; they call its required entries
 * without null checks, which the load guarantees for a table it returns.
 */
#include "orvo/internal/text/coretext/core_text_api.h"

#include <fmt/format.h>

#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "orvo/internal/darwin/loader.h"
#include "orvo/internal/text/coretext/core_text_engine.h"

namespace orvo::text::coretext::ct {
namespace {

constexpr std::string_view kCoreFoundation =
    "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
constexpr std::string_view kCoreText = "/System/Library/Frameworks/CoreText.framework/CoreText";
constexpr std::string_view kCoreGraphics =
    "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics";
constexpr std::string_view kObjC = "/usr/lib/libobjc.A.dylib";
constexpr std::string_view kAppKit = "/System/Library/Frameworks/AppKit.framework/AppKit";

// Looks names up in one library, noting the required ones that are missing.
class binder {
 public:
  // The list is held by reference and shared between binders, so it must outlive them, and it
  // gathers names across libraries in lookup order.
  binder(void* lib, std::vector<std::string>& missing) : lib_(lib), missing_(missing) {}

  // The slot's declared type decides the cast, and nothing compares it with the real function. A
  // signature in the api structure must therefore match the native one exactly, or calls through
  // it go wrong without any load error.
  template <class F>
  void fn(std::string_view name, F*& slot) {
    slot = reinterpret_cast<F*>(find(name, Need::Required));
  }
  // A missing symbol leaves the slot null and is not reported, so callers must test the slot
  // before calling through it.
  template <class F>
  void optionalFn(std::string_view name, F*& slot) {
    slot = reinterpret_cast<F*>(find(name, Need::Optional));
  }
  // A data symbol whose address is what is passed on (callback structures).
  void address(std::string_view name, const void*& slot) { slot = find(name, Need::Required); }
  // A constant whose stored value (a native string) is what is used.
  void value(std::string_view name, cfRef& slot) { slot = load(find(name, Need::Required)); }
  void optionalValue(std::string_view name, cfRef& slot) {
    slot = load(find(name, Need::Optional));
  }

 private:
  enum class Need : bool { Optional, Required };

  // The symbol is a variable that holds a reference, hence the one extra read. A symbol that was
  // not found gives null here instead of a read through a null address.
  static cfRef load(void* at) { return at == nullptr ? nullptr : *static_cast<cfRef*>(at); }

  void* find(std::string_view name, Need need) {
    base::Result<void*> at = darwin::detail::librarySymbol(lib_, name);
    if (at) return *at;
    // Returning null and carrying on, rather than stopping at the first gap, is what lets the
    // final error list every missing name.
    if (need == Need::Required) missing_.emplace_back(name);
    return nullptr;
  }

  void* lib_;
  std::vector<std::string>& missing_;
};

// The 25 calls made most often, all with integer and pointer arguments only.
void bindDirect(binder& cf, binder& text, api& c) {
  cf.fn("CFRelease", c.CFRelease);
  cf.fn("CFRetain", c.CFRetain);
  cf.fn("CFHash", c.CFHash);
  cf.fn("CFEqual", c.CFEqual);
  cf.fn("CFStringCreateWithCharacters", c.CFStringCreateWithCharacters);
  cf.fn("CFDictionaryCreate", c.CFDictionaryCreate);
  cf.fn("CFDictionaryGetValue", c.CFDictionaryGetValue);
  cf.fn("CFArrayGetCount", c.CFArrayGetCount);
  cf.fn("CFArrayGetValueAtIndex", c.CFArrayGetValueAtIndex);
  cf.fn("CFNumberCreate", c.CFNumberCreate);
  cf.fn("CFAttributedStringCreate", c.CFAttributedStringCreate);
  cf.fn("CFAttributedStringCreateMutableCopy", c.CFAttributedStringCreateMutableCopy);
  cf.fn("CFAttributedStringSetAttribute", c.CFAttributedStringSetAttribute);
  text.fn("CTTypesetterCreateWithAttributedString", c.CTTypesetterCreateWithAttributedString);
  text.fn("CTTypesetterCreateLine", c.CTTypesetterCreateLine);
  text.fn("CTLineGetGlyphRuns", c.CTLineGetGlyphRuns);
  text.fn("CTLineGetStringRange", c.CTLineGetStringRange);
  text.fn("CTRunGetGlyphCount", c.CTRunGetGlyphCount);
  text.fn("CTRunGetStringRange", c.CTRunGetStringRange);
  text.fn("CTRunGetStatus", c.CTRunGetStatus);
  text.fn("CTRunGetAttributes", c.CTRunGetAttributes);
  text.fn("CTRunGetGlyphs", c.CTRunGetGlyphs);
  text.fn("CTRunGetPositions", c.CTRunGetPositions);
  text.fn("CTRunGetAdvances", c.CTRunGetAdvances);
  text.fn("CTRunGetStringIndices", c.CTRunGetStringIndices);
}

void bindRest(binder& cf, binder& text, binder& cg, binder& objc, api& c) {
  // These four are optional although their neighbours are required. Each has a copying counterpart
  // without the Ptr suffix, bound as required in bindDirect, so a run's data can be read either
  // way.
  text.optionalFn("CTRunGetGlyphsPtr", c.CTRunGetGlyphsPtr);
  text.optionalFn("CTRunGetPositionsPtr", c.CTRunGetPositionsPtr);
  text.optionalFn("CTRunGetAdvancesPtr", c.CTRunGetAdvancesPtr);
  text.optionalFn("CTRunGetStringIndicesPtr", c.CTRunGetStringIndicesPtr);
  cf.fn("CFDataGetLength", c.CFDataGetLength);
  cf.fn("CFDataGetBytePtr", c.CFDataGetBytePtr);
  text.fn("CTFontGetUnderlinePosition", c.CTFontGetUnderlinePosition);
  text.fn("CTFontGetUnderlineThickness", c.CTFontGetUnderlineThickness);
  text.fn("CTFontGetXHeight", c.CTFontGetXHeight);
  text.fn("CTFontGetUnitsPerEm", c.CTFontGetUnitsPerEm);
  text.fn("CTFontCopyTable", c.CTFontCopyTable);
  text.fn("CTFontCreatePathForGlyph", c.CTFontCreatePathForGlyph);
  cg.fn("CGPathApply", c.CGPathApply);
  cg.fn("CGPathRelease", c.CGPathRelease);
  cf.fn("CFStringCreateWithBytes", c.CFStringCreateWithBytes);
  cf.fn("CFStringGetLength", c.CFStringGetLength);
  cf.fn("CFStringGetCharacters", c.CFStringGetCharacters);
  cf.fn("CFSetCreate", c.CFSetCreate);
  cf.fn("CFArrayCreate", c.CFArrayCreate);
  cf.fn("CFNumberGetValue", c.CFNumberGetValue);
  cf.fn("CFDataCreate", c.CFDataCreate);
  // Core Foundation takes these structures by pointer, so the symbol's own address is stored.
  // Binding them with value would store the first word of the structure instead.
  cf.address("kCFTypeDictionaryKeyCallBacks", c.kCFTypeDictionaryKeyCallBacks);
  cf.address("kCFTypeDictionaryValueCallBacks", c.kCFTypeDictionaryValueCallBacks);
  cf.address("kCFTypeSetCallBacks", c.kCFTypeSetCallBacks);
  cf.address("kCFTypeArrayCallBacks", c.kCFTypeArrayCallBacks);
  // From here the stored references belong to the libraries. They are borrowed constants that the
  // engine must not release.
  text.value("kCTFontAttributeName", c.kCTFontAttributeName);
  text.value("kCTParagraphStyleAttributeName", c.kCTParagraphStyleAttributeName);
  text.value("kCTFontFamilyNameAttribute", c.kCTFontFamilyNameAttribute);
  text.value("kCTFontTraitsAttribute", c.kCTFontTraitsAttribute);
  text.value("kCTFontWeightTrait", c.kCTFontWeightTrait);
  text.value("kCTFontSymbolicTrait", c.kCTFontSymbolicTrait);
  text.fn("CTFontCreateWithFontDescriptor", c.CTFontCreateWithFontDescriptor);
  text.fn("CTFontManagerCopyAvailableFontFamilyNames", c.CTFontManagerCopyAvailableFontFamilyNames);
  text.fn("CTFontCreateUIFontForLanguage", c.CTFontCreateUIFontForLanguage);
  text.fn("CTFontCreateCopyWithSymbolicTraits", c.CTFontCreateCopyWithSymbolicTraits);
  text.fn("CTFontCreateCopyWithAttributes", c.CTFontCreateCopyWithAttributes);
  text.fn("CTFontDescriptorCreateWithAttributes", c.CTFontDescriptorCreateWithAttributes);
  text.fn("CTFontDescriptorCreateMatchingFontDescriptor",
          c.CTFontDescriptorCreateMatchingFontDescriptor);
  text.fn("CTFontDescriptorCopyAttribute", c.CTFontDescriptorCopyAttribute);
  text.fn("CTFontGetAscent", c.CTFontGetAscent);
  text.fn("CTFontGetDescent", c.CTFontGetDescent);
  text.fn("CTFontGetLeading", c.CTFontGetLeading);
  text.fn("CTFontGetSize", c.CTFontGetSize);
  text.fn("CTFontGetMatrix", c.CTFontGetMatrix);
  text.fn("CTFontGetSymbolicTraits", c.CTFontGetSymbolicTraits);
  text.fn("CTFontGetBoundingRectsForGlyphs", c.CTFontGetBoundingRectsForGlyphs);
  text.fn("CTFontDrawGlyphs", c.CTFontDrawGlyphs);
  text.fn("CTParagraphStyleCreate", c.CTParagraphStyleCreate);
  text.fn("CTTypesetterSuggestLineBreak", c.CTTypesetterSuggestLineBreak);
  cg.fn("CGColorSpaceCreateDeviceRGB", c.CGColorSpaceCreateDeviceRGB);
  cg.fn("CGBitmapContextCreate", c.CGBitmapContextCreate);
  cg.fn("CGContextRelease", c.CGContextRelease);
  cg.fn("CGContextSetShouldAntialias", c.CGContextSetShouldAntialias);
  cg.fn("CGContextSetShouldSmoothFonts", c.CGContextSetShouldSmoothFonts);
  cg.fn("CGContextSetAllowsFontSubpixelPositioning", c.CGContextSetAllowsFontSubpixelPositioning);
  cg.fn("CGContextSetShouldSubpixelPositionFonts", c.CGContextSetShouldSubpixelPositionFonts);
  cg.fn("CGContextSetAllowsFontSubpixelQuantization", c.CGContextSetAllowsFontSubpixelQuantization);
  cg.fn("CGContextSetShouldSubpixelQuantizeFonts", c.CGContextSetShouldSubpixelQuantizeFonts);
  cg.fn("CGContextScaleCTM", c.CGContextScaleCTM);
  cg.fn("CGContextSetRGBFillColor", c.CGContextSetRGBFillColor);
  objc.fn("objc_autoreleasePoolPush", c.objc_autoreleasePoolPush);
  objc.fn("objc_autoreleasePoolPop", c.objc_autoreleasePoolPop);
}

void bindOptional(binder& text, binder& cg, binder& objc, api& c) {
  text.optionalValue("kCTTrackingAttributeName", c.kCTTrackingAttributeName);
  text.optionalValue("kCTKernAttributeName", c.kCTKernAttributeName);
  text.optionalValue("kCTFontCascadeListAttribute", c.kCTFontCascadeListAttribute);
  text.optionalValue("kCTLanguageAttributeName", c.kCTLanguageAttributeName);
  text.optionalValue("kCTFontFeatureSettingsAttribute", c.kCTFontFeatureSettingsAttribute);
  text.optionalValue("kCTFontOpenTypeFeatureTag", c.kCTFontOpenTypeFeatureTag);
  text.optionalValue("kCTFontOpenTypeFeatureValue", c.kCTFontOpenTypeFeatureValue);
  text.optionalFn("CTFontGetGlyphsForCharacters", c.CTFontGetGlyphsForCharacters);
  text.optionalFn("CTFontManagerCreateFontDescriptorsFromData",
                  c.CTFontManagerCreateFontDescriptorsFromData);
  cg.optionalFn("CGColorSpaceCreateWithName", c.CGColorSpaceCreateWithName);
  // The name is of use only to the function that takes it, so it is looked up only when that
  // function was found. The reverse can still happen, a function with a null name, which is why
  // the coreText constructor tests both.
  if (c.CGColorSpaceCreateWithName != nullptr)
    cg.optionalValue("kCGColorSpaceSRGB", c.kCGColorSpaceSRGB);
  objc.optionalFn("objc_getClass", c.objc_getClass);
  objc.optionalFn("sel_registerName", c.sel_registerName);
  // The table keeps this entry as a plain void*, while the binder fills function pointer slots, so
  // the lookup goes through a temporary. Callers cast the entry to the signature of each message
  // they send, as fontSmoothing does.
  void (*send)() = nullptr;
  objc.optionalFn("objc_msgSend", send);
  c.objc_msgSend = reinterpret_cast<void*>(send);
}

}  // namespace

base::Result<api> loadCoreText() {
  // The order matters, since the binders below pick libraries by index. AppKit comes last and gets
  // no binder: it is opened so that its classes are registered with the Objective-C runtime, where
  // objc_getClass finds them.
  constexpr std::string_view kPaths[] = {kCoreFoundation, kCoreText, kCoreGraphics, kObjC, kAppKit};
  void* libs[5] = {};
  std::vector<std::string> failed;
  for (size_t i = 0; i < std::size(kPaths); i++) {
    base::Result<void*> lib = darwin::detail::openLibrary(kPaths[i]);
    if (lib) {
      libs[i] = *lib;
    } else {
      failed.emplace_back(kPaths[i]);
    }
  }
  // All five libraries are needed, even those that supply only a few symbols. Returning here also
  // means that no binder is ever given a null handle.
  if (!failed.empty()) return base::Fail(base::Errorf("cannot load {}", fmt::join(failed, ", ")));
  std::vector<std::string> missing;
  binder cf(libs[0], missing), text(libs[1], missing), cg(libs[2], missing), objc(libs[3], missing);
  api c;
  bindDirect(cf, text, c);
  bindRest(cf, text, cg, objc, c);
  // Checked after both required groups, so the message covers them together, and before the
  // optional lookups, which cannot add to the list.
  if (!missing.empty()) return base::Fail(base::Errorf("missing {}", fmt::join(missing, ", ")));
  bindOptional(text, cg, objc, c);
  // The run-delegate symbols, which the delegates table takes up.
  text.optionalFn("CTRunDelegateCreate", c.CTRunDelegateCreate);
  text.optionalValue("kCTRunDelegateAttributeName", c.kCTRunDelegateAttributeName);
  return c;
}

cfRef newString(const api& c, std::string_view text) {
  // The length is in bytes, not characters, and no terminator is needed, so a view into a longer
  // string works. The last argument says the bytes are not an external representation, so a
  // leading byte order mark gets no special treatment.
  return c.CFStringCreateWithBytes(nullptr, reinterpret_cast<const uint8_t*>(text.data()),
                                   static_cast<cfIndex>(text.size()), kUTF8Encoding, 0);
}

std::string stringOf(const api& c, cfRef s) {
  if (s == nullptr) return {};
  // The length counts UTF-16 units, so a character outside the basic plane takes two. A null or
  // empty string has already been turned into empty text, or is on the next line.
  cfIndex n = c.CFStringGetLength(s);
  if (n <= 0) return {};
  std::u16string units(static_cast<size_t>(n), u'\0');
  c.CFStringGetCharacters(s, cfRange{0, n}, units.data());
  std::string out;
  for (size_t i = 0; i < units.size(); i++) {
    char32_t r = units[i];
    bool high = r >= 0xD800 && r < 0xDC00;
    // A high half joins the low half after it, and the bounds test covers a high half at the very
    // end. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step skips the
    // low half.
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      r = 0x10000 + ((r - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      i++;
    } else if (r >= 0xD800 && r < 0xE000) {
      // Only the lone half is replaced and no extra unit is skipped, so D83D 0041 becomes U+FFFD
      // followed by A.
      r = 0xFFFD;
    }
    base::AppendRune(out, r);
  }
  return out;
}

cfRef newDictionary(const api& c, std::span<const cfRef> keys, std::span<const cfRef> values) {
  // The count comes from keys alone, so values must be at least as long. The type callbacks make
  // the dictionary retain its entries, which lets callers release their own references once it is
  // made.
  return c.CFDictionaryCreate(nullptr, keys.data(), values.data(),
                              static_cast<cfIndex>(keys.size()), c.kCFTypeDictionaryKeyCallBacks,
                              c.kCFTypeDictionaryValueCallBacks);
}

cfRef namedDesc(const api& c, const std::string& name, int64_t weight, bool italic) {
  double w = weightTrait(weight);
  int32_t traits = italic ? 1 : 0;
  cfRef weightNumber = c.CFNumberCreate(nullptr, kNumberFloat64, &w);
  cfRef traitsNumber = c.CFNumberCreate(nullptr, kNumberSInt32, &traits);
  cfRef traitKeys[] = {c.kCTFontWeightTrait, c.kCTFontSymbolicTrait};
  cfRef traitValues[] = {weightNumber, traitsNumber};
  cfRef traitDict = newDictionary(c, traitKeys, traitValues);
  cfRef nameString = newString(c, name);
  cfRef keys[] = {c.kCTFontFamilyNameAttribute, c.kCTFontTraitsAttribute};
  cfRef values[] = {nameString, traitDict};
  cfRef attrs = newDictionary(c, keys, values);
  cfRef desc = c.CTFontDescriptorCreateWithAttributes(attrs);
  cfRef match = nullptr;
  if (desc != nullptr) {
    // Only the family name is mandatory. Without that, matching could answer with a font of
    // another family; weight and slant remain preferences, so a family with no italic can still
    // match.
    cfRef mandatoryKey = c.kCTFontFamilyNameAttribute;
    cfRef mandatory = c.CFSetCreate(nullptr, &mandatoryKey, 1, c.kCFTypeSetCallBacks);
    match = c.CTFontDescriptorCreateMatchingFontDescriptor(desc, mandatory);
    c.CFRelease(mandatory);
    c.CFRelease(desc);
  }
  // The dictionaries hold their own references, so the order of release does not matter. The match
  // is left out because it passes to the caller.
  for (cfRef r : {attrs, nameString, traitDict, traitsNumber, weightNumber}) c.CFRelease(r);
  return match;
}

bool monospacedFamily(const api& c, const std::string& name) {
  // Asks for the upright face at weight 400, so the answer rests on that match. A family that is
  // not installed counts as not monospaced.
  cfRef desc = namedDesc(c, name, 400, false);
  if (desc == nullptr) return false;
  bool mono = false;
  if (cfRef traits = c.CTFontDescriptorCopyAttribute(desc, c.kCTFontTraitsAttribute)) {
    // Starts at zero so that a missing symbolic trait reads as not monospaced. The number fetched
    // below is borrowed from the dictionary, so only the dictionary is released.
    int64_t bits = 0;
    if (cfRef s = c.CFDictionaryGetValue(traits, c.kCTFontSymbolicTrait))
      c.CFNumberGetValue(s, kNumberSInt64, &bits);
    // Tests the monospace bit alone, whatever else is set: 0x401 gives true and 0x001 gives false.
    mono = (bits & 0x400) != 0;
    c.CFRelease(traits);
  }
  c.CFRelease(desc);
  return mono;
}

}  // namespace orvo::text::coretext::ct
