/*
 * Turns font requests, made by descriptor, PostScript name, family or system role, into
 * reference-counted font objects that pair a shared Face with a size, a matrix and a HarfBuzz
 * font. Requests resolve to a Face first and then pass through NewFont, while copies go through
 * copyFont and may have attributes applied or the face swapped afterwards. Metrics stay in font
 * units on the Face and become points only when read. The Create and Copy functions hand the
 * caller a reference to release, while the NSFont-style functions return autoreleased or borrowed
 * objects. Code that calls FreeType directly here holds FreetypeLock.
 */
#include "standin/coretext/fonts.h"

#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <functional>

#include "standin/coretext/cf_values.h"
#include "standin/coretext/face.h"
#include "standin/coretext/names.h"
#include "standin/darwin/autorelease_pool.h"
#include "standin/darwin/foundation.h"
#include "standin/darwin/message.h"

namespace standin::coretext {

using darwin::ArrayObject;
using darwin::DictionaryObject;
using darwin::IsInstanceOf;
using darwin::ObjectAs;
using darwin::Send;

namespace {

using names::kCascadeList;
using names::kFamilyName;
using names::kFeatureSettings;
using names::kFeatureTag;
using names::kFeatureValue;
using names::kSymbolicTrait;
using names::kTraits;
using names::kWeightTrait;

FontObject& fontObject(Id font) { return ObjectAs<FontObject>(font); }

// Type 6 is CFNumber's 64-bit float, which matches the double that receives it; v stays 0 if
// nothing is written.
double numberValue(Id n) {
  double v = 0;
  abi::CFNumberGetValue(n, 6, &v);
  return v;
}

// The weight class and italic flag a descriptor's traits ask for.
std::pair<int, bool> askedTraits(Id attributes) {
  // Without a weight or symbolic entry the request stays at regular weight, 400, and upright. Only
  // the italic bit is read from the symbolic traits, so a bold bit there does not change the
  // weight.
  Id traits = DictionaryValue(attributes, kTraits);
  int weight = 400;
  bool italic = false;
  if (Id w = DictionaryValue(traits, kWeightTrait)) weight = WeightClass(numberValue(w));
  if (Id s = DictionaryValue(traits, kSymbolicTrait)) {
    int64_t bits = 0;
    abi::CFNumberGetValue(s, 4, &bits);
    italic = (bits & kItalicTrait) != 0;
  }
  return {weight, italic};
}

// Applies a descriptor's cascade list and feature settings to a font.
void applyAttributes(FontObject& f, Id attributes) {
  if (Id cascade = DictionaryValue(attributes, kCascadeList)) {
    // The font owns one reference to each cascade descriptor, so the old ones are released before
    // the list is replaced. A descriptor without a cascade entry leaves the present list alone.
    for (Id d : f.cascade) Send<void>(d, "release");
    f.cascade.clear();
    for (Id d : ObjectAs<ArrayObject>(cascade).Items()) f.cascade.push_back(Send<Id>(d, "retain"));
  }
  if (Id settings = DictionaryValue(attributes, kFeatureSettings)) {
    // New settings replace the old ones as a whole; they are not merged tag by tag.
    f.features.clear();
    f.featureSettings.clear();
    for (Id item : ObjectAs<ArrayObject>(settings).Items()) {
      std::string tag = StringText(DictionaryValue(item, kFeatureTag));
      int64_t value = 0;
      abi::CFNumberGetValue(DictionaryValue(item, kFeatureValue), 4, &value);
      // An OpenType tag has exactly four characters, and hb_tag_from_string below reads four, so
      // entries of another length are dropped.
      if (tag.size() != 4) continue;
      // The settings are kept in two forms: tag and value pairs, which FontIsEqual compares, and
      // HarfBuzz features that cover the whole text. Both lists must change together.
      f.featureSettings.emplace_back(tag, value);
      hb_feature_t feature{hb_tag_from_string(tag.data(), 4), static_cast<uint32_t>(value),
                           HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
      f.features.push_back(feature);
    }
  }
}

// A size of 0 or less, or a null matrix, keeps the source font's value. The copy takes its own
// reference to each cascade descriptor because every font releases its list when destroyed. The
// fallback cache is not carried over, so the copy fills its own.
Id copyFont(const FontObject& from, double size, const CGAffineTransform* matrix) {
  Id copy = NewFont(from.face, size > 0 ? size : from.size, matrix ? *matrix : from.matrix);
  FontObject& f = fontObject(copy);
  f.features = from.features;
  f.featureSettings = from.featureSettings;
  for (Id d : from.cascade) f.cascade.push_back(Send<Id>(d, "retain"));
  return copy;
}

// Returns a descriptor with one reference for the caller. Callers here give it either attributes
// to be matched later or a face already found.
Id newDescriptor(Id attributes, std::shared_ptr<Face> face) {
  auto& d = darwin::Make<DescriptorObject>(ClassOf("CTFontDescriptor"));
  d.attributes = attributes ? Send<Id>(attributes, "retain") : 0;
  d.face = std::move(face);
  return d.AsId();
}

// The face a descriptor stands for: its own, or the best match of its attributes.
std::shared_ptr<Face> descriptorFace(const DescriptorObject& d, bool exactFamily) {
  // A face already found wins, and the attributes are then not consulted.
  if (d.face) return d.face;
  auto [weight, italic] = askedTraits(d.attributes);
  std::string family = StringText(DictionaryValue(d.attributes, kFamilyName));
  if (family.empty()) {
    // With no family named there is nothing to match exactly, so a strict request fails while a
    // loose one falls back to the default sans-serif.
    if (exactFamily) return nullptr;
    family = "sans-serif";
  }
  return MatchFace(family, weight, italic, exactFamily);
}

// Weight is Core Text's trait from -1 to 1, converted to an OS/2 class for matching. A size of 0
// or less becomes 13 points, and the font is autoreleased, so callers must retain it to keep it.
Id systemFace(std::string_view family, double size, double weight) {
  std::shared_ptr<Face> face = MatchFace(std::string(family), WeightClass(weight), false, false);
  if (!face) return 0;
  Id font = NewFont(face, size > 0 ? size : 13, CGAffineTransform{});
  darwin::Autorelease(font);
  return font;
}

// The face's metric, kept in font units, in points at the font's size.
double pointsOf(Id font, double Face::*metric) {
  const FontObject& f = fontObject(font);
  return (*f.face).*metric * f.Scale();
}

}  // namespace

// Gives back what the font owns: its references to the cascade descriptors, the fallback fonts
// FontFor created, and the HarfBuzz font. Fonts borrowed from the cache therefore last no longer
// than this font unless retained.
FontObject::~FontObject() {
  for (Id d : cascade) Send<void>(d, "release");
  for (auto& [face, font] : fallbacks) Send<void>(font, "release");
  if (hb != nullptr) hb_font_destroy(hb);
}

// Points per font unit: at size 12 with 1000 units per em it is 0.012, so an ascender of 800 units
// is 9.6 points.
double FontObject::Scale() const { return size / face->upem; }

DescriptorObject::~DescriptorObject() {
  if (attributes != 0) Send<void>(attributes, "release");
}

uint32_t SymbolicTraits(const Face& face) {
  uint32_t bits = 0;
  if (face.italic) bits |= kItalicTrait;
  // Semibold, class 600, already counts as bold, as does the class 700 that bold requests ask for.
  if (face.weight >= 600) bits |= kBoldTrait;
  if (face.mono) bits |= kMonoSpaceTrait;
  if (face.color) bits |= kColorGlyphsTrait;
  return bits;
}

Id NewFont(std::shared_ptr<Face> face, double size, const CGAffineTransform& matrix) {
  auto& f = darwin::Make<FontObject>(ClassOf("CTFont"));
  f.face = std::move(face);
  f.size = size;
  f.matrix = matrix;
  f.hb = hb_font_create(f.face->hb);
  // Setting the scale to the units per em makes HarfBuzz report positions in font units, whatever
  // the point size; Scale converts them to points.
  hb_font_set_scale(f.hb, f.face->upem, f.face->upem);
  return f.AsId();
}

Id FontFor(FontObject& font, char32_t c) {
  if (font.face->HasGlyph(c)) return font.AsId();
  std::shared_ptr<Face> face;
  // Cascade entries are tried in order and must match their family exactly. Otherwise a missing
  // family would be replaced by a default face, which could win ahead of later entries.
  for (Id d : font.cascade) {
    std::shared_ptr<Face> candidate =
        descriptorFace(ObjectAs<DescriptorObject>(d), /*exactFamily=*/true);
    if (candidate && candidate->HasGlyph(c)) {
      face = candidate;
      break;
    }
  }
  if (!face) face = FallbackFace(c, font.face->weight, font.face->italic);
  // When no other face helps, the font itself is returned, so the caller always has a font to draw
  // with, and a font never caches a fallback to its own face.
  if (!face || face == font.face) return font.AsId();
  std::lock_guard lock(font.fallbackMu);
  // The cache is keyed by face, so all characters that one face covers share one font. The raw
  // pointer stays valid as a key because the cached font holds the face. Filling the entry under
  // the lock keeps two threads from creating it twice.
  auto [it, added] = font.fallbacks.try_emplace(face.get(), 0);
  if (added) it->second = NewFont(face, font.size, font.matrix);
  return it->second;
}

// Mixes only fields that FontIsEqual also compares, so equal fonts hash alike. Fonts differing
// only in features, cascade or other matrix fields may collide, which equality then settles.
Word FontHash(const FontObject& font) {
  return std::hash<const void*>()(font.face.get()) ^ std::hash<double>()(font.size) * 31 ^
         std::hash<double>()(font.matrix.c) * 7;
}

bool FontIsEqual(const FontObject& font, Id other) {
  if (other == 0 || !IsInstanceOf<FontObject>(other)) return false;
  const FontObject& o = ObjectAs<FontObject>(other);
  // Faces and cascade descriptors compare by identity, not content: two descriptors built
  // separately from the same attributes make their fonts unequal.
  return o.face == font.face && o.size == font.size && o.matrix == font.matrix &&
         o.featureSettings == font.featureSettings && o.cascade == font.cascade;
}

Id SystemFontOfSize(darwin::ClassRec&, double size, double weight) {
  return systemFace("sans-serif", size, weight);
}

Id MonospacedSystemFontOfSize(darwin::ClassRec&, double size, double weight) {
  return systemFace("monospace", size, weight);
}

Id MenuBarFontOfSize(darwin::ClassRec&, double size) {
  // Size 0 asks for the menu bar's standard size, 14 points on macOS.
  return systemFace("sans-serif", size > 0 ? size : 14, 0);
}

// The stand-in's system face draws its digits at one width already.
Id MonospacedDigitSystemFontOfSize(darwin::ClassRec&, double size, double weight) {
  return systemFace("sans-serif", size, weight);
}

double FontPointSize(const FontObject& font) { return font.size; }

namespace {
Id autoreleasedText(std::string_view text) {
  Id s = darwin::NewString(text);
  darwin::Autorelease(s);
  return s;
}
}  // namespace

Id FontName(const FontObject& font) { return autoreleasedText(font.face->postScriptName); }

Id FontFamilyName(const FontObject& font) { return autoreleasedText(font.face->family); }

Id FontDisplayName(const FontObject& font) {
  const std::string& style = font.face->style;
  // Regular and Book are left out of the shown name, while a style such as Bold is appended after
  // a space.
  if (style.empty() || style == "Regular" || style == "Book") {
    return autoreleasedText(font.face->family);
  }
  return autoreleasedText(font.face->family + " " + style);
}

Id SharedFontManager(darwin::ClassRec& cls) {
  // The static is initialised once, even with several threads calling, and the class passed on
  // that first call decides what is created.
  static Id manager = [&] {
    Id m = Send<Id>(cls.AsId(), "new");
    darwin::ObjectAt(m).MakeConstant();
    return m;
  }();
  return manager;
}

Id FontWithFamily(darwin::Object&, Id family, Word traits, std::int64_t weight, double size) {
  // Either the bold bit or a weight of 9 or more asks for class 700, and anything else for 400:
  // weight 5 with traits 1 asks for a 400 italic.
  bool bold = (traits & kBoldTrait) != 0 || weight >= 9;
  bool italic = (traits & kItalicTrait) != 0;
  std::shared_ptr<Face> face =
      MatchFace(darwin::TextOf(family), bold ? 700 : 400, italic, /*exactFamily=*/true);
  // MatchFace returns the nearest face, which may have the other slant, so the slant is checked
  // before the face is accepted.
  if (!face || face->italic != italic) return 0;
  Id font = NewFont(face, size > 0 ? size : 12, CGAffineTransform{});
  darwin::Autorelease(font);
  return font;
}

Id ConvertFontToHaveTrait(darwin::Object&, Id font, Word trait) {
  if (font == 0) return 0;
  std::uint32_t bits = std::uint32_t(trait) & (kItalicTrait | kBoldTrait);
  // Passing the same bits as value and mask switches the trait on and leaves the other one as the
  // font has it. Size 0 and a null matrix keep the font's own. Traits other than italic and bold
  // mask to 0 and return the font unchanged.
  Id copy = bits == 0 ? 0 : abi::CTFontCreateCopyWithSymbolicTraits(font, 0, nullptr, bits, bits);
  if (copy == 0) return font;
  darwin::Autorelease(copy);
  return copy;
}

namespace abi {

Id CTFontCreateWithFontDescriptor(Id descriptor, double size, const CGAffineTransform* matrix) {
  if (descriptor == 0) return 0;
  const auto& d = ObjectAs<DescriptorObject>(descriptor);
  std::shared_ptr<Face> face = descriptorFace(d, /*exactFamily=*/false);
  if (!face) return 0;
  Id font = NewFont(face, size > 0 ? size : 12, matrix ? *matrix : CGAffineTransform{});
  applyAttributes(fontObject(font), d.attributes);
  return font;
}

Id CTFontCreateWithName(Id name, double size, const CGAffineTransform* matrix) {
  std::shared_ptr<Face> face = PostScriptFace(name == 0 ? std::string() : darwin::TextOf(name));
  if (!face) face = MatchFace("sans-serif", 400, false, false);
  if (!face) return 0;
  return NewFont(face, size > 0 ? size : 12, matrix ? *matrix : CGAffineTransform{});
}

Id CTFontCopyPostScriptName(Id font) {
  const std::string& name = fontObject(font).face->postScriptName;
  return name.empty() ? 0 : NewCFString(name);
}

bool CTFontGetGlyphsForCharacters(Id font, const uint16_t* characters, uint16_t* glyphs,
                                  CFIndex count) {
  const Face& face = *fontObject(font).face;
  bool all = true;
  std::lock_guard lock(FreetypeLock());
  for (CFIndex i = 0; i < count; i++) {
    char32_t c = characters[i];
    // A high surrogate counts as a pair only if a low one follows within count; a lone half is
    // looked up as it stands.
    bool pair = c >= 0xD800 && c <= 0xDBFF && i + 1 < count && characters[i + 1] >= 0xDC00 &&
                characters[i + 1] <= 0xDFFF;
    // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (pair) c = 0x10000 + ((c - 0xD800) << 10) + (characters[i + 1] - 0xDC00);
    FT_UInt g = FT_Get_Char_Index(face.ft, c);
    glyphs[i] = g <= 0xFFFF ? static_cast<uint16_t>(g) : 0;
    if (glyphs[i] == 0) all = false;
    // Steps over the low half, so it is neither looked up nor counted as a missing glyph.
    if (pair) glyphs[++i] = 0;
  }
  return all;
}

Id CTFontCreateUIFontForLanguage(uint32_t, double size, Id) {
  std::shared_ptr<Face> face = MatchFace("sans-serif", 400, false, false);
  if (!face) return 0;
  return NewFont(face, size > 0 ? size : 13, CGAffineTransform{});
}

Id CTFontCreateCopyWithSymbolicTraits(Id font, double size, const CGAffineTransform* matrix,
                                      uint32_t value, uint32_t mask) {
  const FontObject& f = fontObject(font);
  bool italic = (mask & kItalicTrait) ? (value & kItalicTrait) != 0 : f.face->italic;
  int weight = f.face->weight;
  // Bits outside the mask keep the face's own values: a class 300 font asked only for italic still
  // looks for 300, while clearing bold asks for 400.
  if (mask & kBoldTrait) weight = (value & kBoldTrait) ? 700 : 400;
  std::shared_ptr<Face> face = MatchFace(f.face->family, weight, italic, /*exactFamily=*/true);
  if (!face || face->italic != italic) return 0;
  Id copy = copyFont(f, size, matrix);
  fontObject(copy).face = face;
  // The copy's HarfBuzz font was built on the old face, so it is rebuilt for the new one, with the
  // scale set again because units per em can differ.
  hb_font_destroy(fontObject(copy).hb);
  fontObject(copy).hb = hb_font_create(face->hb);
  hb_font_set_scale(fontObject(copy).hb, face->upem, face->upem);
  return copy;
}

Id CTFontCreateCopyWithAttributes(Id font, double size, const CGAffineTransform* matrix,
                                  Id descriptor) {
  Id copy = copyFont(fontObject(font), size, matrix);
  if (descriptor != 0)
    applyAttributes(fontObject(copy), ObjectAs<DescriptorObject>(descriptor).attributes);
  return copy;
}

Id CTFontDescriptorCreateWithAttributes(Id attributes) {
  return newDescriptor(attributes, nullptr);
}

Id CTFontDescriptorCreateMatchingFontDescriptor(Id descriptor, Id mandatory) {
  // A non-null mandatory set requires the exact family, so an absent family yields 0 instead of a
  // substitute.
  std::shared_ptr<Face> face =
      descriptorFace(ObjectAs<DescriptorObject>(descriptor), mandatory != 0);
  if (!face) return 0;
  return newDescriptor(0, face);
}

Id CTFontDescriptorCopyAttribute(Id descriptor, Id name) {
  const auto& d = ObjectAs<DescriptorObject>(descriptor);
  std::string key = StringText(name);
  // A descriptor without a face answers from its stored attributes. One with a face answers only
  // for the family and the traits, both worked out from the face.
  if (!d.face) {
    Id v = DictionaryValue(d.attributes, key);
    return v ? Send<Id>(v, "retain") : 0;
  }
  if (key == kFamilyName) return NewCFString(d.face->family);
  if (key != kTraits) return 0;
  Id weight = darwin::NewNumber(WeightTrait(d.face->weight));
  Id symbolic = darwin::NewNumber(static_cast<int64_t>(SymbolicTraits(*d.face)));
  std::pair<Id, Id> entries[] = {{darwin::ConstantString(kWeightTrait), weight},
                                 {darwin::ConstantString(kSymbolicTrait), symbolic}};
  Id traits = darwin::NewDictionary(entries);
  Send<void>(weight, "release");
  Send<void>(symbolic, "release");
  return traits;
}

Id CTFontManagerCopyAvailableFontFamilyNames() {
  std::vector<Id> names;
  for (const std::string& name : FamilyNames()) names.push_back(NewCFString(name));
  Id array = darwin::NewArray(names);
  for (Id n : names) Send<void>(n, "release");
  return array;
}

Id CTFontManagerCreateFontDescriptorsFromData(Id data) {
  auto bytes =
      std::make_shared<const std::vector<uint8_t>>(ObjectAs<darwin::DataObject>(data).Bytes());
  int n = Face::CountFaces(*bytes);
  std::vector<Id> descriptors;
  for (int i = 0; i < n; i++) {
    // Every face of a collection shares the same byte vector through the shared pointer. Faces
    // that cannot be opened are skipped, and 0 is returned only when none is left.
    std::shared_ptr<Face> face = Face::Open("", bytes, i);
    if (face) descriptors.push_back(newDescriptor(0, face));
  }
  if (descriptors.empty()) return 0;
  Id array = darwin::NewArray(descriptors);
  for (Id d : descriptors) Send<void>(d, "release");
  return array;
}

double CTFontGetAscent(Id font) { return pointsOf(font, &Face::ascender); }
double CTFontGetDescent(Id font) { return pointsOf(font, &Face::descender); }
double CTFontGetLeading(Id font) { return pointsOf(font, &Face::lineGap); }
double CTFontGetSize(Id font) { return fontObject(font).size; }
CGAffineTransform CTFontGetMatrix(Id font) { return fontObject(font).matrix; }
uint32_t CTFontGetSymbolicTraits(Id font) { return SymbolicTraits(*fontObject(font).face); }

double CTFontGetUnderlinePosition(Id font) { return pointsOf(font, &Face::underlinePosition); }

double CTFontGetUnderlineThickness(Id font) { return pointsOf(font, &Face::underlineThickness); }

double CTFontGetXHeight(Id font) { return pointsOf(font, &Face::xHeight); }

uint32_t CTFontGetUnitsPerEm(Id font) { return static_cast<uint32_t>(fontObject(font).face->upem); }

Id CTFontCopyTable(Id font, uint32_t tag, uint32_t) {
  const Face& face = *fontObject(font).face;
  std::lock_guard lock(FreetypeLock());
  FT_ULong length = 0;
  // The first call, with no buffer and length 0, asks FreeType only for the table's length; the
  // second fills a buffer of that size. A missing or empty table gives 0.
  if (FT_Load_Sfnt_Table(face.ft, tag, 0, nullptr, &length) != 0 || length == 0) return 0;
  std::vector<uint8_t> bytes(length);
  if (FT_Load_Sfnt_Table(face.ft, tag, 0, bytes.data(), &length) != 0) return 0;
  return darwin::NewData(bytes);
}

Id CTFontCopyFamilyName(Id font) { return NewCFString(fontObject(font).face->family); }

}  // namespace abi
}  // namespace standin::coretext
