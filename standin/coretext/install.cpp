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

// Pairs each symbol with an address by hand. The registering call takes pointers of many
// signatures, so the compiler does not notice a name set beside the wrong function; keep the two
// spellings identical when adding an entry.
void addCoreFoundation() {
  darwin::AddLibraryFunction(kCF, "CFRetain", &abi::CFRetain);
  darwin::AddLibraryFunction(kCF, "CFHash", &abi::CFHash);
  darwin::AddLibraryFunction(kCF, "CFEqual", &abi::CFEqual);
  darwin::AddLibraryFunction(kCF, "CFStringCreateWithCharacters",
                             &abi::CFStringCreateWithCharacters);
  darwin::AddLibraryFunction(kCF, "CFStringCreateWithBytes", &abi::CFStringCreateWithBytes);
  darwin::AddLibraryFunction(kCF, "CFStringGetLength", &abi::CFStringGetLength);
  darwin::AddLibraryFunction(kCF, "CFStringGetCharacters", &abi::CFStringGetCharacters);
  darwin::AddLibraryFunction(kCF, "CFDictionaryCreate", &abi::CFDictionaryCreate);
  darwin::AddLibraryFunction(kCF, "CFDictionaryGetValue", &abi::CFDictionaryGetValue);
  darwin::AddLibraryFunction(kCF, "CFArrayCreate", &abi::CFArrayCreate);
  darwin::AddLibraryFunction(kCF, "CFArrayGetCount", &abi::CFArrayGetCount);
  darwin::AddLibraryFunction(kCF, "CFArrayGetValueAtIndex", &abi::CFArrayGetValueAtIndex);
  darwin::AddLibraryFunction(kCF, "CFSetCreate", &abi::CFSetCreate);
  darwin::AddLibraryFunction(kCF, "CFNumberCreate", &abi::CFNumberCreate);
  darwin::AddLibraryFunction(kCF, "CFNumberGetValue", &abi::CFNumberGetValue);
  darwin::AddLibraryFunction(kCF, "CFDataCreate", &abi::CFDataCreate);
  darwin::AddLibraryFunction(kCF, "CFDataGetLength", &abi::CFDataGetLength);
  darwin::AddLibraryFunction(kCF, "CFDataGetBytePtr", &abi::CFDataGetBytePtr);
  darwin::AddLibraryFunction(kCF, "CFAttributedStringCreate", &abi::CFAttributedStringCreate);
  darwin::AddLibraryFunction(kCF, "CFAttributedStringCreateMutableCopy",
                             &abi::CFAttributedStringCreateMutableCopy);
  darwin::AddLibraryFunction(kCF, "CFAttributedStringSetAttribute",
                             &abi::CFAttributedStringSetAttribute);
  darwin::AddLibraryFunction(kCF, "CFAttributedStringGetLength", &abi::CFAttributedStringGetLength);
  // The callback tables are data in Core Foundation, so the address registered is that of the
  // table itself. Callers pass that address on to the create calls for dictionaries, sets and
  // arrays.
  darwin::AddLibraryFunction(kCF, "kCFTypeDictionaryKeyCallBacks",
                             &abi::kCFTypeDictionaryKeyCallBacks);
  darwin::AddLibraryFunction(kCF, "kCFTypeDictionaryValueCallBacks",
                             &abi::kCFTypeDictionaryValueCallBacks);
  darwin::AddLibraryFunction(kCF, "kCFTypeSetCallBacks", &abi::kCFTypeSetCallBacks);
  darwin::AddLibraryFunction(kCF, "kCFTypeArrayCallBacks", &abi::kCFTypeArrayCallBacks);
}

void addCoreGraphics() {
  darwin::AddLibraryFunction(kCG, "CGColorSpaceCreateDeviceRGB", &abi::CGColorSpaceCreateDeviceRGB);
  darwin::AddLibraryFunction(kCG, "CGColorSpaceCreateWithName", &abi::CGColorSpaceCreateWithName);
  darwin::AddLibraryFunction(kCG, "CGColorSpaceRelease", &abi::CGColorSpaceRelease);
  // A string constant, not a function. A caller passes it to CGColorSpaceCreateWithName, which
  // stores its text as the colour space's name.
  darwin::AddLibraryConstant(kCG, "kCGColorSpaceSRGB", "kCGColorSpaceSRGB");
  darwin::AddLibraryFunction(kCG, "CGBitmapContextCreate", &abi::CGBitmapContextCreate);
  darwin::AddLibraryFunction(kCG, "CGContextRelease", &abi::CGContextRelease);
  darwin::AddLibraryFunction(kCG, "CGContextSetShouldAntialias", &abi::CGContextSetShouldAntialias);
  // This setter and the four after it have empty bodies. They are registered all the same so that
  // a caller that resolves them by name gets an address to call.
  darwin::AddLibraryFunction(kCG, "CGContextSetShouldSmoothFonts",
                             &abi::CGContextSetShouldSmoothFonts);
  darwin::AddLibraryFunction(kCG, "CGContextSetAllowsFontSubpixelPositioning",
                             &abi::CGContextSetAllowsFontSubpixelPositioning);
  darwin::AddLibraryFunction(kCG, "CGContextSetShouldSubpixelPositionFonts",
                             &abi::CGContextSetShouldSubpixelPositionFonts);
  darwin::AddLibraryFunction(kCG, "CGContextSetAllowsFontSubpixelQuantization",
                             &abi::CGContextSetAllowsFontSubpixelQuantization);
  darwin::AddLibraryFunction(kCG, "CGContextSetShouldSubpixelQuantizeFonts",
                             &abi::CGContextSetShouldSubpixelQuantizeFonts);
  darwin::AddLibraryFunction(kCG, "CGContextScaleCTM", &abi::CGContextScaleCTM);
  darwin::AddLibraryFunction(kCG, "CGContextSetRGBFillColor", &abi::CGContextSetRGBFillColor);
  darwin::AddLibraryFunction(kCG, "CGPathApply", &abi::CGPathApply);
  darwin::AddLibraryFunction(kCG, "CGPathRelease", &abi::CGPathRelease);
}

void addCoreText() {
  // The left side is the symbol a caller looks up, the right side the text it stands for; the two
  // usually differ. Looking up kCTFontAttributeName gives "NSFont", and the typesetter compares
  // attribute names with that same names::kFont when it picks a piece's font. Taking the values
  // from names.h keeps both ends equal: a literal typed here with another spelling would make the
  // attribute go unseen without an error.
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
  darwin::AddLibraryFunction(kCT, "CTFontCreateWithFontDescriptor",
                             &abi::CTFontCreateWithFontDescriptor);
  darwin::AddLibraryFunction(kCT, "CTFontCreateWithName", &abi::CTFontCreateWithName);
  darwin::AddLibraryFunction(kCT, "CTFontCopyPostScriptName", &abi::CTFontCopyPostScriptName);
  darwin::AddLibraryFunction(kCT, "CTFontGetGlyphsForCharacters",
                             &abi::CTFontGetGlyphsForCharacters);
  darwin::AddLibraryFunction(kCT, "CTFontCreateUIFontForLanguage",
                             &abi::CTFontCreateUIFontForLanguage);
  darwin::AddLibraryFunction(kCT, "CTFontCreateCopyWithSymbolicTraits",
                             &abi::CTFontCreateCopyWithSymbolicTraits);
  darwin::AddLibraryFunction(kCT, "CTFontCreateCopyWithAttributes",
                             &abi::CTFontCreateCopyWithAttributes);
  darwin::AddLibraryFunction(kCT, "CTFontDescriptorCreateWithAttributes",
                             &abi::CTFontDescriptorCreateWithAttributes);
  darwin::AddLibraryFunction(kCT, "CTFontDescriptorCreateMatchingFontDescriptor",
                             &abi::CTFontDescriptorCreateMatchingFontDescriptor);
  darwin::AddLibraryFunction(kCT, "CTFontDescriptorCopyAttribute",
                             &abi::CTFontDescriptorCopyAttribute);
  darwin::AddLibraryFunction(kCT, "CTFontManagerCopyAvailableFontFamilyNames",
                             &abi::CTFontManagerCopyAvailableFontFamilyNames);
  darwin::AddLibraryFunction(kCT, "CTFontManagerCreateFontDescriptorsFromData",
                             &abi::CTFontManagerCreateFontDescriptorsFromData);
  darwin::AddLibraryFunction(kCT, "CTFontGetAscent", &abi::CTFontGetAscent);
  darwin::AddLibraryFunction(kCT, "CTFontGetDescent", &abi::CTFontGetDescent);
  darwin::AddLibraryFunction(kCT, "CTFontGetLeading", &abi::CTFontGetLeading);
  darwin::AddLibraryFunction(kCT, "CTFontGetSize", &abi::CTFontGetSize);
  darwin::AddLibraryFunction(kCT, "CTFontGetMatrix", &abi::CTFontGetMatrix);
  darwin::AddLibraryFunction(kCT, "CTFontGetSymbolicTraits", &abi::CTFontGetSymbolicTraits);
  darwin::AddLibraryFunction(kCT, "CTFontGetUnderlinePosition", &abi::CTFontGetUnderlinePosition);
  darwin::AddLibraryFunction(kCT, "CTFontGetUnderlineThickness", &abi::CTFontGetUnderlineThickness);
  darwin::AddLibraryFunction(kCT, "CTFontGetXHeight", &abi::CTFontGetXHeight);
  darwin::AddLibraryFunction(kCT, "CTFontGetUnitsPerEm", &abi::CTFontGetUnitsPerEm);
  darwin::AddLibraryFunction(kCT, "CTFontCopyTable", &abi::CTFontCopyTable);
  darwin::AddLibraryFunction(kCT, "CTFontCopyFamilyName", &abi::CTFontCopyFamilyName);
  darwin::AddLibraryFunction(kCT, "CTFontGetBoundingRectsForGlyphs",
                             &abi::CTFontGetBoundingRectsForGlyphs);
  darwin::AddLibraryFunction(kCT, "CTFontDrawGlyphs", &abi::CTFontDrawGlyphs);
  darwin::AddLibraryFunction(kCT, "CTFontCreatePathForGlyph", &abi::CTFontCreatePathForGlyph);
  darwin::AddLibraryFunction(kCT, "CTParagraphStyleCreate", &abi::CTParagraphStyleCreate);
  // Gives 0 for null callbacks or a version other than 1. The delegate's dealloc callback runs
  // when the object is destroyed, so the ref must stay valid until then.
  darwin::AddLibraryFunction(kCT, "CTRunDelegateCreate", &abi::CTRunDelegateCreate);
  darwin::AddLibraryFunction(kCT, "CTRunDelegateGetRefCon", &abi::CTRunDelegateGetRefCon);
  // Typesetting starts here. The typesetter copies the string, so later edits to the caller's own
  // do not reach it; lines are made from the typesetter, runs are read from a line, and glyphs
  // from a run.
  darwin::AddLibraryFunction(kCT, "CTTypesetterCreateWithAttributedString",
                             &abi::CTTypesetterCreateWithAttributedString);
  // A range of length 0 means up to the end of the text: with 12 units, location 4 and length 0
  // give units 4 to 12. A range outside the text gives 0 instead of a line.
  darwin::AddLibraryFunction(kCT, "CTTypesetterCreateLine", &abi::CTTypesetterCreateLine);
  // Answers with a count of units, not an index: 6 for a start of 4 means the next line starts at
  // unit 10. A start outside the text gives 0, so a caller looping over lines must stop there.
  darwin::AddLibraryFunction(kCT, "CTTypesetterSuggestLineBreak",
                             &abi::CTTypesetterSuggestLineBreak);
  // Hands out the line's own array without a retain, so it must not be released by the caller and
  // lasts only as long as the line, unless retained.
  darwin::AddLibraryFunction(kCT, "CTLineGetGlyphRuns", &abi::CTLineGetGlyphRuns);
  darwin::AddLibraryFunction(kCT, "CTLineGetStringRange", &abi::CTLineGetStringRange);
  darwin::AddLibraryFunction(kCT, "CTRunGetGlyphCount", &abi::CTRunGetGlyphCount);
  darwin::AddLibraryFunction(kCT, "CTRunGetStringRange", &abi::CTRunGetStringRange);
  darwin::AddLibraryFunction(kCT, "CTRunGetStatus", &abi::CTRunGetStatus);
  darwin::AddLibraryFunction(kCT, "CTRunGetAttributes", &abi::CTRunGetAttributes);
  // The four copying getters share one range rule: length 0 means to the run's end, so location 2
  // in a run of 5 glyphs copies 3 entries. A range past the end is fatal, and a null buffer copies
  // nothing.
  darwin::AddLibraryFunction(kCT, "CTRunGetGlyphs", &abi::CTRunGetGlyphs);
  darwin::AddLibraryFunction(kCT, "CTRunGetPositions", &abi::CTRunGetPositions);
  darwin::AddLibraryFunction(kCT, "CTRunGetAdvances", &abi::CTRunGetAdvances);
  darwin::AddLibraryFunction(kCT, "CTRunGetStringIndices", &abi::CTRunGetStringIndices);
  // The Ptr getters return the run's own storage, valid while the run lives, and null for a run
  // without glyphs. Callers must allow for null.
  darwin::AddLibraryFunction(kCT, "CTRunGetGlyphsPtr", &abi::CTRunGetGlyphsPtr);
  darwin::AddLibraryFunction(kCT, "CTRunGetPositionsPtr", &abi::CTRunGetPositionsPtr);
  darwin::AddLibraryFunction(kCT, "CTRunGetAdvancesPtr", &abi::CTRunGetAdvancesPtr);
  darwin::AddLibraryFunction(kCT, "CTRunGetStringIndicesPtr", &abi::CTRunGetStringIndicesPtr);
}

}  // namespace

// Only looks the class up and never defines it. A missing class is fatal, which lets callers use
// the reference without a check; it means Install has not run or the name is misspelt.
darwin::ClassRec& ClassOf(std::string_view name) {
  darwin::ClassRec* cls = darwin::GetRuntime().FindClass(name);
  if (cls == nullptr) base::Fatal("standin: Core Text class " + std::string(name) + " missing");
  return *cls;
}

// Superclasses are given by name, so a parent is defined before its children: CTFont before
// NSFont, CFAttributedString before its mutable form. Apart from the NSFont test, nothing here
// asks whether a class already exists, so this should run once, through Install.
void DefineClasses() {
  darwin::Runtime& rt = darwin::GetRuntime();
  // Hash and equality belong together: fonts that compare equal must hash equal, or sets and
  // dictionaries keyed by fonts lose entries. A change to what FontIsEqual compares needs the same
  // change in FontHash.
  darwin::ClassBuilder<FontObject>(rt, "CTFont", "NSObject")
      .Method<&FontHash>("hash")
      .Method<&FontIsEqual>("isEqual:")
      .Method<&FontPointSize>("pointSize")
      // NSFont's names; a Core Text font is an NSFont.
      .Method<&FontName>("fontName")
      .Method<&FontFamilyName>("familyName")
      .Method<&FontDisplayName>("displayName");
  // AppKit's system fonts are Core Text fonts; the stand-in's AppKit may
  // define NSFont itself, and then keeps its own.
  if (rt.FindClass("NSFont") == nullptr) {
    // Deriving from CTFont gives NSFont the instance methods above, so only the class methods that
    // make system fonts are added.
    darwin::ClassBuilder<FontObject>(rt, "NSFont", "CTFont")
        .ClassMethod<&SystemFontOfSize>("systemFontOfSize:weight:")
        .ClassMethod<&MonospacedSystemFontOfSize>("monospacedSystemFontOfSize:weight:")
        .ClassMethod<&MonospacedDigitSystemFontOfSize>("monospacedDigitSystemFontOfSize:weight:")
        .ClassMethod<&MenuBarFontOfSize>("menuBarFontOfSize:");
    // Built on the plain Object type, so the manager has no C++ fields of its own. It is defined
    // under the same condition as NSFont: when that class already exists, neither is added here.
    darwin::ClassBuilder<darwin::Object>(rt, "NSFontManager", "NSObject")
        .Method<&FontWithFamily>("fontWithFamily:traits:weight:size:")
        .Method<&ConvertFontToHaveTrait>("convertFont:toHaveTrait:")
        .ClassMethod<&SharedFontManager>("sharedFontManager");
  }
  // From here on the classes add no methods. The C entry points reach the C++ fields directly, and
  // messages such as retain and release are inherited from NSObject.
  darwin::ClassBuilder<DescriptorObject>(rt, "CTFontDescriptor", "NSObject");
  darwin::ClassBuilder<AttributedStringObject>(rt, "CFAttributedString", "NSObject");
  // Shares its C++ type with the parent class, so the same entry points can read both; only the
  // class record tells them apart.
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
  // Threads may call Install at the same time: one does the work and the others wait until it is
  // finished, so each returns with everything registered.
  static std::once_flag once;
  std::call_once(once, [] {
    // Classes go first so that an entry point is findable only once its class exists. In the other
    // order, another thread could look up a create call early and end in ClassOf's fatal error.
    DefineClasses();
    addCoreFoundation();
    addCoreGraphics();
    addCoreText();
  });
}

}  // namespace standin::coretext
