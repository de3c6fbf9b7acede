#pragma once

// Core Text's fonts, descriptors and font manager, and AppKit's NSFont
// system fonts, as the stand-in answers them (fonts.cpp), plus the glyph
// drawing and outlines of Core Graphics that need a font (glyphs.cpp).
// Private to this package: install.cpp binds the entry points.

#include <cstdint>
#include <memory>

#include "standin/coretext/objects.h"

namespace standin::coretext {

// Symbolic trait bits.
inline constexpr uint32_t kItalicTrait = 0x1;
inline constexpr uint32_t kBoldTrait = 0x2;
inline constexpr uint32_t kMonoSpaceTrait = 0x400;
inline constexpr uint32_t kColorGlyphsTrait = 0x2000;

// A new font (+1) of a face.
Id NewFont(std::shared_ptr<Face> face, double size, const CGAffineTransform& matrix);
// The font (borrowed from font's cache) that draws c where font has no glyph:
// font itself when it has one, else the first cascade face or installed face
// that does; font itself when none does.
Id FontFor(FontObject& font, char32_t c);
uint32_t SymbolicTraits(const Face& face);

namespace abi {
Id CTFontCreateWithFontDescriptor(Id descriptor, double size, const CGAffineTransform* matrix);
// A font of the face with that PostScript name; like Core Text, the default
// face stands in for a name that no installed face has.
Id CTFontCreateWithName(Id name, double size, const CGAffineTransform* matrix);
Id CTFontCopyPostScriptName(Id font);
// Glyphs of UTF-16 units (0 for none; a surrogate pair's glyph goes in its
// first slot, 0 in the second); true when every character has one.
bool CTFontGetGlyphsForCharacters(Id font, const uint16_t* characters, uint16_t* glyphs,
                                  CFIndex count);
Id CTFontCreateUIFontForLanguage(uint32_t type, double size, Id language);
Id CTFontCreateCopyWithSymbolicTraits(Id font, double size, const CGAffineTransform* matrix,
                                      uint32_t value, uint32_t mask);
Id CTFontCreateCopyWithAttributes(Id font, double size, const CGAffineTransform* matrix,
                                  Id descriptor);
Id CTFontDescriptorCreateWithAttributes(Id attributes);
Id CTFontDescriptorCreateMatchingFontDescriptor(Id descriptor, Id mandatory);
Id CTFontDescriptorCopyAttribute(Id descriptor, Id name);
Id CTFontManagerCopyAvailableFontFamilyNames();
Id CTFontManagerCreateFontDescriptorsFromData(Id data);
double CTFontGetAscent(Id font);
double CTFontGetDescent(Id font);
double CTFontGetLeading(Id font);
double CTFontGetSize(Id font);
CGAffineTransform CTFontGetMatrix(Id font);
uint32_t CTFontGetSymbolicTraits(Id font);
double CTFontGetUnderlinePosition(Id font);
double CTFontGetUnderlineThickness(Id font);
double CTFontGetXHeight(Id font);
uint32_t CTFontGetUnitsPerEm(Id font);
Id CTFontCopyTable(Id font, uint32_t tag, uint32_t options);
Id CTFontCopyFamilyName(Id font);
CGRect CTFontGetBoundingRectsForGlyphs(Id font, uint32_t orientation, const uint16_t* glyphs,
                                       CGRect* rects, CFIndex count);
void CTFontDrawGlyphs(Id font, const uint16_t* glyphs, const CGPoint* positions, size_t count,
                      Id context);
Id CTFontCreatePathForGlyph(Id font, uint16_t glyph, const CGAffineTransform* transform);
}  // namespace abi

// NSFont's class methods.
Id SystemFontOfSize(darwin::ClassRec& cls, double size, double weight);
Id MonospacedSystemFontOfSize(darwin::ClassRec& cls, double size, double weight);
Id MenuBarFontOfSize(darwin::ClassRec& cls, double size);
Id MonospacedDigitSystemFontOfSize(darwin::ClassRec& cls, double size, double weight);
// NSFont's names: the PostScript name, the family and the name shown to
// people (the family and, unless regular, the style); autoreleased.
Id FontName(const FontObject& font);
Id FontFamilyName(const FontObject& font);
Id FontDisplayName(const FontObject& font);
// NSFontManager: the shared manager, a face of a family by AppKit's traits
// (italic 1, bold 2) and weight (0 to 15, 5 regular, 9 bold; nil when the
// family has no such face), and a font converted to have one trait (the font
// itself when its family has no such face).
Id SharedFontManager(darwin::ClassRec& cls);
Id FontWithFamily(darwin::Object& manager, Id family, Word traits, std::int64_t weight,
                  double size);
Id ConvertFontToHaveTrait(darwin::Object& manager, Id font, Word trait);
// The methods of fonts as objects.
Word FontHash(const FontObject& font);
bool FontIsEqual(const FontObject& font, Id other);
double FontPointSize(const FontObject& font);

}  // namespace standin::coretext
