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
void Function(std::string_view lib, std::string_view name, F* fn) {
  darwin::AddLibraryFunction(lib, name, reinterpret_cast<void*>(fn));
}

void AddCoreFoundation() {
  Function(kCF, "CFRetain", &abi::CFRetain);
  Function(kCF, "CFHash", &abi::CFHash);
  Function(kCF, "CFEqual", &abi::CFEqual);
  Function(kCF, "CFStringCreateWithCharacters", &abi::CFStringCreateWithCharacters);
  Function(kCF, "CFStringCreateWithBytes", &abi::CFStringCreateWithBytes);
  Function(kCF, "CFStringGetLength", &abi::CFStringGetLength);
  Function(kCF, "CFStringGetCharacters", &abi::CFStringGetCharacters);
  Function(kCF, "CFDictionaryCreate", &abi::CFDictionaryCreate);
  Function(kCF, "CFDictionaryGetValue", &abi::CFDictionaryGetValue);
  Function(kCF, "CFArrayCreate", &abi::CFArrayCreate);
  Function(kCF, "CFArrayGetCount", &abi::CFArrayGetCount);
  Function(kCF, "CFArrayGetValueAtIndex", &abi::CFArrayGetValueAtIndex);
  Function(kCF, "CFSetCreate", &abi::CFSetCreate);
  Function(kCF, "CFNumberCreate", &abi::CFNumberCreate);
  Function(kCF, "CFNumberGetValue", &abi::CFNumberGetValue);
  Function(kCF, "CFDataCreate", &abi::CFDataCreate);
  Function(kCF, "CFDataGetLength", &abi::CFDataGetLength);
  Function(kCF, "CFDataGetBytePtr", &abi::CFDataGetBytePtr);
  Function(kCF, "CFAttributedStringCreate", &abi::CFAttributedStringCreate);
  Function(kCF, "CFAttributedStringCreateMutableCopy", &abi::CFAttributedStringCreateMutableCopy);
  Function(kCF, "CFAttributedStringSetAttribute", &abi::CFAttributedStringSetAttribute);
  Function(kCF, "CFAttributedStringGetLength", &abi::CFAttributedStringGetLength);
  darwin::AddLibraryFunction(kCF, "kCFTypeDictionaryKeyCallBacks",
                             &abi::kCFTypeDictionaryKeyCallBacks);
  darwin::AddLibraryFunction(kCF, "kCFTypeDictionaryValueCallBacks",
                             &abi::kCFTypeDictionaryValueCallBacks);
  darwin::AddLibraryFunction(kCF, "kCFTypeSetCallBacks", &abi::kCFTypeSetCallBacks);
  darwin::AddLibraryFunction(kCF, "kCFTypeArrayCallBacks", &abi::kCFTypeArrayCallBacks);
}

void AddCoreGraphics() {
  Function(kCG, "CGColorSpaceCreateDeviceRGB", &abi::CGColorSpaceCreateDeviceRGB);
  Function(kCG, "CGColorSpaceCreateWithName", &abi::CGColorSpaceCreateWithName);
  Function(kCG, "CGColorSpaceRelease", &abi::CGColorSpaceRelease);
  darwin::AddLibraryConstant(kCG, "kCGColorSpaceSRGB", "kCGColorSpaceSRGB");
  Function(kCG, "CGBitmapContextCreate", &abi::CGBitmapContextCreate);
  Function(kCG, "CGContextRelease", &abi::CGContextRelease);
  Function(kCG, "CGContextSetShouldAntialias", &abi::CGContextSetShouldAntialias);
  Function(kCG, "CGContextSetShouldSmoothFonts", &abi::CGContextSetShouldSmoothFonts);
  Function(kCG, "CGContextSetAllowsFontSubpixelPositioning",
           &abi::CGContextSetAllowsFontSubpixelPositioning);
  Function(kCG, "CGContextSetShouldSubpixelPositionFonts",
           &abi::CGContextSetShouldSubpixelPositionFonts);
  Function(kCG, "CGContextSetAllowsFontSubpixelQuantization",
           &abi::CGContextSetAllowsFontSubpixelQuantization);
  Function(kCG, "CGContextSetShouldSubpixelQuantizeFonts",
           &abi::CGContextSetShouldSubpixelQuantizeFonts);
  Function(kCG, "CGContextScaleCTM", &abi::CGContextScaleCTM);
  Function(kCG, "CGContextSetRGBFillColor", &abi::CGContextSetRGBFillColor);
  Function(kCG, "CGPathApply", &abi::CGPathApply);
  Function(kCG, "CGPathRelease", &abi::CGPathRelease);
}

void AddCoreText() {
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
  Function(kCT, "CTFontCreateWithFontDescriptor", &abi::CTFontCreateWithFontDescriptor);
  Function(kCT, "CTFontCreateUIFontForLanguage", &abi::CTFontCreateUIFontForLanguage);
  Function(kCT, "CTFontCreateCopyWithSymbolicTraits", &abi::CTFontCreateCopyWithSymbolicTraits);
  Function(kCT, "CTFontCreateCopyWithAttributes", &abi::CTFontCreateCopyWithAttributes);
  Function(kCT, "CTFontDescriptorCreateWithAttributes", &abi::CTFontDescriptorCreateWithAttributes);
  Function(kCT, "CTFontDescriptorCreateMatchingFontDescriptor",
           &abi::CTFontDescriptorCreateMatchingFontDescriptor);
  Function(kCT, "CTFontDescriptorCopyAttribute", &abi::CTFontDescriptorCopyAttribute);
  Function(kCT, "CTFontManagerCopyAvailableFontFamilyNames",
           &abi::CTFontManagerCopyAvailableFontFamilyNames);
  Function(kCT, "CTFontManagerCreateFontDescriptorsFromData",
           &abi::CTFontManagerCreateFontDescriptorsFromData);
  Function(kCT, "CTFontGetAscent", &abi::CTFontGetAscent);
  Function(kCT, "CTFontGetDescent", &abi::CTFontGetDescent);
  Function(kCT, "CTFontGetLeading", &abi::CTFontGetLeading);
  Function(kCT, "CTFontGetSize", &abi::CTFontGetSize);
  Function(kCT, "CTFontGetMatrix", &abi::CTFontGetMatrix);
  Function(kCT, "CTFontGetSymbolicTraits", &abi::CTFontGetSymbolicTraits);
  Function(kCT, "CTFontGetUnderlinePosition", &abi::CTFontGetUnderlinePosition);
  Function(kCT, "CTFontGetUnderlineThickness", &abi::CTFontGetUnderlineThickness);
  Function(kCT, "CTFontGetXHeight", &abi::CTFontGetXHeight);
  Function(kCT, "CTFontGetUnitsPerEm", &abi::CTFontGetUnitsPerEm);
  Function(kCT, "CTFontCopyTable", &abi::CTFontCopyTable);
  Function(kCT, "CTFontCopyFamilyName", &abi::CTFontCopyFamilyName);
  Function(kCT, "CTFontGetBoundingRectsForGlyphs", &abi::CTFontGetBoundingRectsForGlyphs);
  Function(kCT, "CTFontDrawGlyphs", &abi::CTFontDrawGlyphs);
  Function(kCT, "CTFontCreatePathForGlyph", &abi::CTFontCreatePathForGlyph);
  Function(kCT, "CTParagraphStyleCreate", &abi::CTParagraphStyleCreate);
  Function(kCT, "CTRunDelegateCreate", &abi::CTRunDelegateCreate);
  Function(kCT, "CTRunDelegateGetRefCon", &abi::CTRunDelegateGetRefCon);
  Function(kCT, "CTTypesetterCreateWithAttributedString",
           &abi::CTTypesetterCreateWithAttributedString);
  Function(kCT, "CTTypesetterCreateLine", &abi::CTTypesetterCreateLine);
  Function(kCT, "CTTypesetterSuggestLineBreak", &abi::CTTypesetterSuggestLineBreak);
  Function(kCT, "CTLineGetGlyphRuns", &abi::CTLineGetGlyphRuns);
  Function(kCT, "CTLineGetStringRange", &abi::CTLineGetStringRange);
  Function(kCT, "CTRunGetGlyphCount", &abi::CTRunGetGlyphCount);
  Function(kCT, "CTRunGetStringRange", &abi::CTRunGetStringRange);
  Function(kCT, "CTRunGetStatus", &abi::CTRunGetStatus);
  Function(kCT, "CTRunGetAttributes", &abi::CTRunGetAttributes);
  Function(kCT, "CTRunGetGlyphs", &abi::CTRunGetGlyphs);
  Function(kCT, "CTRunGetPositions", &abi::CTRunGetPositions);
  Function(kCT, "CTRunGetAdvances", &abi::CTRunGetAdvances);
  Function(kCT, "CTRunGetStringIndices", &abi::CTRunGetStringIndices);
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
    AddCoreFoundation();
    AddCoreGraphics();
    AddCoreText();
  });
}

}  // namespace standin::coretext
