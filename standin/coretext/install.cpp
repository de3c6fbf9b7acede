#include <mutex>

#include "standin/coretext/cf_values.h"
#include "standin/coretext/core_text.h"
#include "standin/coretext/fonts.h"
#include "standin/coretext/graphics.h"
#include "standin/coretext/names.h"
#include "standin/coretext/typesetter.h"
#include "standin/darwin/class_builder.h"
#include "standin/darwin/libraries.h"

namespace standin::coretext {
namespace {

constexpr std::string_view kCF =
    "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
constexpr std::string_view kCT = "/System/Library/Frameworks/CoreText.framework/CoreText";
constexpr std::string_view kCG = "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics";

template <class F>
void addFunction(std::string_view lib, std::string_view name, F* fn) {
  darwin::AddLibraryFunction(lib, name, reinterpret_cast<void*>(fn));
}

void addCoreFoundation() {
  addFunction(kCF, "CFRetain", &abi::CFRetain);
  addFunction(kCF, "CFHash", &abi::CFHash);
  addFunction(kCF, "CFEqual", &abi::CFEqual);
  addFunction(kCF, "CFStringCreateWithCharacters", &abi::CFStringCreateWithCharacters);
  addFunction(kCF, "CFStringCreateWithBytes", &abi::CFStringCreateWithBytes);
  addFunction(kCF, "CFStringGetLength", &abi::CFStringGetLength);
  addFunction(kCF, "CFStringGetCharacters", &abi::CFStringGetCharacters);
  addFunction(kCF, "CFDictionaryCreate", &abi::CFDictionaryCreate);
  addFunction(kCF, "CFDictionaryGetValue", &abi::CFDictionaryGetValue);
  addFunction(kCF, "CFArrayCreate", &abi::CFArrayCreate);
  addFunction(kCF, "CFArrayGetCount", &abi::CFArrayGetCount);
  addFunction(kCF, "CFArrayGetValueAtIndex", &abi::CFArrayGetValueAtIndex);
  addFunction(kCF, "CFSetCreate", &abi::CFSetCreate);
  addFunction(kCF, "CFNumberCreate", &abi::CFNumberCreate);
  addFunction(kCF, "CFNumberGetValue", &abi::CFNumberGetValue);
  addFunction(kCF, "CFDataCreate", &abi::CFDataCreate);
  addFunction(kCF, "CFDataGetLength", &abi::CFDataGetLength);
  addFunction(kCF, "CFDataGetBytePtr", &abi::CFDataGetBytePtr);
  addFunction(kCF, "CFAttributedStringCreate", &abi::CFAttributedStringCreate);
  addFunction(kCF, "CFAttributedStringCreateMutableCopy",
              &abi::CFAttributedStringCreateMutableCopy);
  addFunction(kCF, "CFAttributedStringSetAttribute", &abi::CFAttributedStringSetAttribute);
  addFunction(kCF, "CFAttributedStringGetLength", &abi::CFAttributedStringGetLength);
  darwin::AddLibraryFunction(kCF, "kCFTypeDictionaryKeyCallBacks",
                             &abi::kCFTypeDictionaryKeyCallBacks);
  darwin::AddLibraryFunction(kCF, "kCFTypeDictionaryValueCallBacks",
                             &abi::kCFTypeDictionaryValueCallBacks);
  darwin::AddLibraryFunction(kCF, "kCFTypeSetCallBacks", &abi::kCFTypeSetCallBacks);
  darwin::AddLibraryFunction(kCF, "kCFTypeArrayCallBacks", &abi::kCFTypeArrayCallBacks);
}

void addCoreGraphics() {
  addFunction(kCG, "CGColorSpaceCreateDeviceRGB", &abi::CGColorSpaceCreateDeviceRGB);
  addFunction(kCG, "CGColorSpaceCreateWithName", &abi::CGColorSpaceCreateWithName);
  addFunction(kCG, "CGColorSpaceRelease", &abi::CGColorSpaceRelease);
  darwin::AddLibraryConstant(kCG, "kCGColorSpaceSRGB", "kCGColorSpaceSRGB");
  addFunction(kCG, "CGBitmapContextCreate", &abi::CGBitmapContextCreate);
  addFunction(kCG, "CGContextRelease", &abi::CGContextRelease);
  addFunction(kCG, "CGContextSetShouldAntialias", &abi::CGContextSetShouldAntialias);
  addFunction(kCG, "CGContextSetShouldSmoothFonts", &abi::CGContextSetShouldSmoothFonts);
  addFunction(kCG, "CGContextSetAllowsFontSubpixelPositioning",
              &abi::CGContextSetAllowsFontSubpixelPositioning);
  addFunction(kCG, "CGContextSetShouldSubpixelPositionFonts",
              &abi::CGContextSetShouldSubpixelPositionFonts);
  addFunction(kCG, "CGContextSetAllowsFontSubpixelQuantization",
              &abi::CGContextSetAllowsFontSubpixelQuantization);
  addFunction(kCG, "CGContextSetShouldSubpixelQuantizeFonts",
              &abi::CGContextSetShouldSubpixelQuantizeFonts);
  addFunction(kCG, "CGContextScaleCTM", &abi::CGContextScaleCTM);
  addFunction(kCG, "CGContextSetRGBFillColor", &abi::CGContextSetRGBFillColor);
  addFunction(kCG, "CGPathApply", &abi::CGPathApply);
  addFunction(kCG, "CGPathRelease", &abi::CGPathRelease);
}

void addCoreText() {
  constexpr std::pair<std::string_view, std::string_view> kConstants[] = {
      {"kCTFontAttributeName", names::kFont},
      {"kCTParagraphStyleAttributeName", names::kParagraphStyle},
      {"kCTLanguageAttributeName", names::kLanguage},
      {"kCTTrackingAttributeName", names::kTracking},
      {"kCTKernAttributeName", names::kKern},
      {"kCTRunDelegateAttributeName", names::kRunDelegate},
      {"kCTFontFamilyNameAttribute", names::kFamilyName},
      {"kCTFontTraitsAttribute", names::kTraits},
      {"kCTFontWeightTrait", names::kWeightTrait},
      {"kCTFontSymbolicTrait", names::kSymbolicTrait},
      {"kCTFontCascadeListAttribute", names::kCascadeList},
      {"kCTFontFeatureSettingsAttribute", names::kFeatureSettings},
      {"kCTFontOpenTypeFeatureTag", names::kFeatureTag},
      {"kCTFontOpenTypeFeatureValue", names::kFeatureValue},
  };
  for (const auto& [name, value] : kConstants) darwin::AddLibraryConstant(kCT, name, value);
  addFunction(kCT, "CTFontCreateWithFontDescriptor", &abi::CTFontCreateWithFontDescriptor);
  addFunction(kCT, "CTFontCreateUIFontForLanguage", &abi::CTFontCreateUIFontForLanguage);
  addFunction(kCT, "CTFontCreateCopyWithSymbolicTraits", &abi::CTFontCreateCopyWithSymbolicTraits);
  addFunction(kCT, "CTFontCreateCopyWithAttributes", &abi::CTFontCreateCopyWithAttributes);
  addFunction(kCT, "CTFontDescriptorCreateWithAttributes",
              &abi::CTFontDescriptorCreateWithAttributes);
  addFunction(kCT, "CTFontDescriptorCreateMatchingFontDescriptor",
              &abi::CTFontDescriptorCreateMatchingFontDescriptor);
  addFunction(kCT, "CTFontDescriptorCopyAttribute", &abi::CTFontDescriptorCopyAttribute);
  addFunction(kCT, "CTFontManagerCopyAvailableFontFamilyNames",
              &abi::CTFontManagerCopyAvailableFontFamilyNames);
  addFunction(kCT, "CTFontManagerCreateFontDescriptorsFromData",
              &abi::CTFontManagerCreateFontDescriptorsFromData);
  addFunction(kCT, "CTFontGetAscent", &abi::CTFontGetAscent);
  addFunction(kCT, "CTFontGetDescent", &abi::CTFontGetDescent);
  addFunction(kCT, "CTFontGetLeading", &abi::CTFontGetLeading);
  addFunction(kCT, "CTFontGetSize", &abi::CTFontGetSize);
  addFunction(kCT, "CTFontGetMatrix", &abi::CTFontGetMatrix);
  addFunction(kCT, "CTFontGetSymbolicTraits", &abi::CTFontGetSymbolicTraits);
  addFunction(kCT, "CTFontGetUnderlinePosition", &abi::CTFontGetUnderlinePosition);
  addFunction(kCT, "CTFontGetUnderlineThickness", &abi::CTFontGetUnderlineThickness);
  addFunction(kCT, "CTFontGetXHeight", &abi::CTFontGetXHeight);
  addFunction(kCT, "CTFontGetUnitsPerEm", &abi::CTFontGetUnitsPerEm);
  addFunction(kCT, "CTFontCopyTable", &abi::CTFontCopyTable);
  addFunction(kCT, "CTFontCopyFamilyName", &abi::CTFontCopyFamilyName);
  addFunction(kCT, "CTFontGetBoundingRectsForGlyphs", &abi::CTFontGetBoundingRectsForGlyphs);
  addFunction(kCT, "CTFontDrawGlyphs", &abi::CTFontDrawGlyphs);
  addFunction(kCT, "CTFontCreatePathForGlyph", &abi::CTFontCreatePathForGlyph);
  addFunction(kCT, "CTParagraphStyleCreate", &abi::CTParagraphStyleCreate);
  addFunction(kCT, "CTRunDelegateCreate", &abi::CTRunDelegateCreate);
  addFunction(kCT, "CTRunDelegateGetRefCon", &abi::CTRunDelegateGetRefCon);
  addFunction(kCT, "CTTypesetterCreateWithAttributedString",
              &abi::CTTypesetterCreateWithAttributedString);
  addFunction(kCT, "CTTypesetterCreateLine", &abi::CTTypesetterCreateLine);
  addFunction(kCT, "CTTypesetterSuggestLineBreak", &abi::CTTypesetterSuggestLineBreak);
  addFunction(kCT, "CTLineGetGlyphRuns", &abi::CTLineGetGlyphRuns);
  addFunction(kCT, "CTLineGetStringRange", &abi::CTLineGetStringRange);
  addFunction(kCT, "CTRunGetGlyphCount", &abi::CTRunGetGlyphCount);
  addFunction(kCT, "CTRunGetStringRange", &abi::CTRunGetStringRange);
  addFunction(kCT, "CTRunGetStatus", &abi::CTRunGetStatus);
  addFunction(kCT, "CTRunGetAttributes", &abi::CTRunGetAttributes);
  addFunction(kCT, "CTRunGetGlyphs", &abi::CTRunGetGlyphs);
  addFunction(kCT, "CTRunGetPositions", &abi::CTRunGetPositions);
  addFunction(kCT, "CTRunGetAdvances", &abi::CTRunGetAdvances);
  addFunction(kCT, "CTRunGetStringIndices", &abi::CTRunGetStringIndices);
}

}  // namespace

darwin::ClassRec& ClassOf(std::string_view name) {
  darwin::ClassRec* cls = darwin::GetRuntime().FindClass(name);
  if (cls == nullptr) base::Fatal("standin: Core Text class " + std::string(name) + " missing");
  return *cls;
}

void DefineClasses() {
  darwin::Runtime& rt = darwin::GetRuntime();
  darwin::ClassBuilder<FontObject>(rt, "CTFont", "NSObject")
      .Method<&FontHash>("hash")
      .Method<&FontIsEqual>("isEqual:");
  // AppKit's system fonts are Core Text fonts; the stand-in's AppKit may
  // define NSFont itself, and then keeps its own.
  if (rt.FindClass("NSFont") == nullptr) {
    darwin::ClassBuilder<FontObject>(rt, "NSFont", "CTFont")
        .ClassMethod<&SystemFontOfSize>("systemFontOfSize:weight:")
        .ClassMethod<&MonospacedSystemFontOfSize>("monospacedSystemFontOfSize:weight:");
  }
  darwin::ClassBuilder<DescriptorObject>(rt, "CTFontDescriptor", "NSObject");
  darwin::ClassBuilder<AttributedStringObject>(rt, "CFAttributedString", "NSObject");
  darwin::ClassBuilder<AttributedStringObject>(rt, "CFMutableAttributedString",
                                               "CFAttributedString");
  darwin::ClassBuilder<ParagraphStyleObject>(rt, "CTParagraphStyle", "NSObject");
  darwin::ClassBuilder<RunDelegateObject>(rt, "CTRunDelegate", "NSObject");
  darwin::ClassBuilder<RunObject>(rt, "CTRun", "NSObject");
  darwin::ClassBuilder<LineObject>(rt, "CTLine", "NSObject");
  darwin::ClassBuilder<TypesetterObject>(rt, "CTTypesetter", "NSObject");
  darwin::ClassBuilder<ColorSpaceObject>(rt, "CGColorSpace", "NSObject");
  darwin::ClassBuilder<ContextObject>(rt, "CGContext", "NSObject");
  darwin::ClassBuilder<PathObject>(rt, "CGPath", "NSObject");
}

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    DefineClasses();
    addCoreFoundation();
    addCoreGraphics();
    addCoreText();
  });
}

}  // namespace standin::coretext
