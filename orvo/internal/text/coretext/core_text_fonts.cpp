// The Core Text engine's fonts: resolving styles to native fonts, wrapping
// native fonts into Font records, fonts the application adds, and the family
// lists.

#include <algorithm>
#include <array>
#include <cmath>

#include "orvo/internal/text/coretext/core_text_engine.h"
#include "orvo/internal/text/font_names.h"

namespace orvo::text::coretext {
namespace {

// Entry i belongs to weight 100 * (i + 1), so 400 sits at index 3 with trait 0 and 700 at index 6
// with 0.4.
constexpr std::array<double, 9> kWeightTraits = {-0.8, -0.6, -0.4, 0.0, 0.23, 0.3, 0.4, 0.56, 0.62};
constexpr uint32_t kItalicTrait = 0x1;
constexpr uint32_t kMonoTrait = 0x400;
constexpr uint32_t kColorTrait = 0x2000;
// Reaching this many cached styles makes the next miss in ctFont empty the whole cache; there is
// no eviction of single entries.
constexpr size_t kMaxPrimary = 256;
// tan 14°: the shear of a synthetic italic.
constexpr double kSlant = 0.24932800284318068;

}  // namespace

// Interpolates linearly between neighbouring table entries after clamping to 100..900. For 450, u
// is 3.5 and i is 3, giving 0.0 + 0.5 * 0.23 = 0.115. Capping i at 7 keeps i + 1 inside the table:
// 900 gives u = 8, so the fraction is 1 and the result is the last entry, 0.62.
double weightTrait(int64_t weight) {
  double w = static_cast<double>(std::clamp<int64_t>(weight, 100, 900));
  double u = (w - 100) / 100;
  int i = std::min(static_cast<int>(u), 7);
  return kWeightTraits[i] + (u - i) * (kWeightTraits[i + 1] - kWeightTraits[i]);
}

// Only what influences font resolution goes into the key, and equivalent values are folded
// together. Weights 0 and 400 therefore share a cache entry, as do 1000 and 999. A new style field
// that affects the chosen font must be copied here, or styles differing in it will share a font.
Style fontKey(const Style& style) {
  Style key;
  key.Family = style.Family;
  key.Size = style.FontSize();
  key.Weight = style.Weight <= 0 ? 400 : std::min<int64_t>(style.Weight, 999);
  key.Italic = style.Italic;
  key.Features = style.Features;
  return key;
}

std::shared_ptr<const Font> coreText::font(const Style& style) {
  ct::cfRef f = ctFont(style);
  if (f == nullptr) return nullptr;
  return fontOf(f);
}

// The returned reference belongs to primary_: callers must not release it, and must retain it if
// they need it beyond the next forgetPrimary. A null result is cached too, so a failed style is
// not resolved again on each call.
ct::cfRef coreText::ctFont(const Style& style) {
  Style key = fontKey(style);
  if (auto it = primary_.find(key); it != primary_.end()) return it->second;
  // Emptying comes before resolve, so the new font cannot be released by its own insertion. A
  // style with features inserts its plain variant as well, through the nested ctFont call, so the
  // map can hold one entry more than the limit until the next miss.
  if (primary_.size() >= kMaxPrimary) forgetPrimary();
  ct::cfRef f = resolve(key);
  primary_.emplace(std::move(key), f);
  return f;
}

// Hands back a reference the caller owns, which ctFont stores in primary_. Families are tried in
// order until one yields a font.
ct::cfRef coreText::resolve(const Style& key) {
  // Features are laid over the cached plain font. The recursion ends after one level because the
  // plain key has no features.
  if (!key.Features.empty()) {
    Style plain = key;
    plain.Features.clear();
    ct::cfRef base = ctFont(plain);
    if (base == nullptr) return nullptr;
    ct::cfRef with = withFeatures(base, features(key.Features));
    // base is owned by the cache entry of the plain style. Returning it without a retain would
    // make two entries share one reference, and forgetPrimary would release it twice.
    return with != nullptr ? with : c_.CFRetain(base);
  }
  std::vector<std::string> families = familyList(key.Family);
  ct::cfRef f = nullptr;
  size_t winner = 0;
  // The increment also runs after a hit, so winner ends one past the family that matched. If the
  // second of three families gives the font, winner is 2 and cascade starts with the third.
  for (; winner < families.size() && f == nullptr; winner++) {
    const std::string& name = families[winner];
    std::string kind = generic(name);
    if (kind == "serif") {
      for (const char* serif : {"Times New Roman", "Times", "Georgia"}) {
        f = named(serif, key.Weight, key.Italic, key.Size);
        if (f != nullptr) break;
      }
    } else if (kind == "monospace") {
      f = systemFont(key.Weight, key.Italic, /*mono=*/true, key.Size);
    } else if (kind == "system-ui" || kind == "sans-serif") {
      // A family the application registered hides an installed one of the same name, since the
      // lookup by name below is then not reached. The key is lower case, so the match ignores
      // case.
      f = systemFont(key.Weight, key.Italic, /*mono=*/false, key.Size);
    } else if (auto it = registered_.find(lowerCase(name)); it != registered_.end()) {
      if (const registeredFace* face = bestFace(it->second, key)) {
        f = c_.CTFontCreateWithFontDescriptor(face->desc, key.Size, nullptr);
      }
    } else {
      f = named(name, key.Weight, key.Italic, key.Size);
    }
  }
  // No listed family gave a font, so none is left to cascade to.
  if (f == nullptr) return systemFont(key.Weight, key.Italic, /*mono=*/false, key.Size);
  if (c_.kCTFontCascadeListAttribute == nullptr) return f;
  return cascade(f, families, winner);
}

// Takes over the caller's reference to font and returns one owned reference: the same font if
// nothing could be attached, otherwise a copy, with the original released. The families from index
// after onwards become the fallbacks for characters the font lacks.
ct::cfRef coreText::cascade(ct::cfRef font, const std::vector<std::string>& families,
                            size_t after) {
  std::vector<ct::cfRef> descs;
  for (size_t i = after; i < families.size(); i++) {
    // Generic names add no descriptor, so a list whose remaining names are all generic leaves the
    // font unchanged.
    if (!generic(families[i]).empty()) continue;
    ct::cfRef desc = nullptr;
    if (auto it = registered_.find(lowerCase(families[i])); it != registered_.end()) {
      const registeredFace* face = bestFace(it->second, Style{});
      // The retain gives descs ownership of this entry like those from namedDesc, so the loop at
      // the end can release them alike.
      if (face != nullptr) desc = c_.CFRetain(face->desc);
    } else {
      desc = ct::namedDesc(c_, families[i], 400, false);
    }
    if (desc != nullptr) descs.push_back(desc);
  }
  if (descs.empty()) return font;
  ct::cfRef array = c_.CFArrayCreate(nullptr, descs.data(), static_cast<ct::cfIndex>(descs.size()),
                                     c_.kCFTypeArrayCallBacks);
  ct::cfRef key = c_.kCTFontCascadeListAttribute;
  ct::cfRef attrs = dictionary({&key, 1}, {&array, 1});
  ct::cfRef desc = c_.CTFontDescriptorCreateWithAttributes(attrs);
  if (desc != nullptr) {
    // Size 0.0 tells Core Text to keep the size of the original font.
    ct::cfRef with = c_.CTFontCreateCopyWithAttributes(font, 0.0, nullptr, desc);
    if (with != nullptr) {
      c_.CFRelease(font);
      font = with;
    }
    c_.CFRelease(desc);
  }
  c_.CFRelease(attrs);
  c_.CFRelease(array);
  for (ct::cfRef d : descs) c_.CFRelease(d);
  return font;
}

// Asks AppKit's NSFont through the Objective-C runtime, because that call accepts a weight, and
// falls back to Core Text if the runtime, class or selector is absent. The result is owned by the
// caller and may be null.
ct::cfRef coreText::systemFont(int64_t weight, bool italic, bool mono, double size) {
  ct::cfRef f = nullptr;
  bool objc =
      c_.objc_getClass != nullptr && c_.sel_registerName != nullptr && c_.objc_msgSend != nullptr;
  if (objc) {
    // The class method returns an autoreleased font. It has to be retained before the pool is
    // popped, or it could be freed there.
    void* pool = c_.objc_autoreleasePoolPush();
    const char* name = mono ? "monospacedSystemFontOfSize:weight:" : "systemFontOfSize:weight:";
    if (void* cls = c_.objc_getClass("NSFont")) {
      // objc_msgSend has to be called through a pointer with the exact signature of the target
      // method, so each message gets its own cast.
      auto responds = reinterpret_cast<bool (*)(void*, void*, void*)>(c_.objc_msgSend);
      auto make = reinterpret_cast<void* (*)(void*, void*, double, double)>(c_.objc_msgSend);
      void* sel = c_.sel_registerName(name);
      // Sending a selector the class does not implement raises an exception, so availability is
      // checked first.
      if (responds(cls, c_.sel_registerName("respondsToSelector:"), sel)) {
        f = make(cls, sel, size, weightTrait(weight));
        if (f != nullptr) f = c_.CFRetain(f);
      }
    }
    c_.objc_autoreleasePoolPop(pool);
  }
  if (f == nullptr) {
    // Both fallbacks are created upright, as the italic step below serves every path. The user
    // interface font takes no weight, so the requested one is lost there.
    f = mono ? named("Menlo", weight, /*italic=*/false, size)
             : c_.CTFontCreateUIFontForLanguage(2, size, nullptr);
  }
  if (italic && f != nullptr) {
    ct::cfRef slanted =
        c_.CTFontCreateCopyWithSymbolicTraits(f, 0.0, nullptr, kItalicTrait, kItalicTrait);
    // A null copy means the italic trait could not be applied, and the upright font is kept.
    if (slanted != nullptr) {
      c_.CFRelease(f);
      f = slanted;
    }
  }
  return f;
}

// Gives an owned font, or null if no descriptor is found for the name. The font does not depend on
// the descriptor reference, which is dropped here.
ct::cfRef coreText::named(const std::string& name, int64_t weight, bool italic, double size) {
  ct::cfRef desc = ct::namedDesc(c_, name, weight, italic);
  if (desc == nullptr) return nullptr;
  ct::cfRef f = c_.CTFontCreateWithFontDescriptor(desc, size, nullptr);
  c_.CFRelease(desc);
  return f;
}

// Unlike cascade, this leaves the caller's reference to font alone. Null means that no copy was
// made, and resolve then uses the plain font.
ct::cfRef coreText::withFeatures(ct::cfRef font, const std::vector<feature>& list) {
  if (list.empty() || c_.kCTFontFeatureSettingsAttribute == nullptr ||
      c_.kCTFontOpenTypeFeatureTag == nullptr || c_.kCTFontOpenTypeFeatureValue == nullptr) {
    return nullptr;
  }
  std::vector<ct::cfRef> settings;
  for (const feature& f : list) {
    // The length is passed explicitly, so the tag needs no terminating zero.
    ct::cfRef tag = cfString(std::string_view(f.tag, 4));
    // CFNumberCreate reads eight bytes through the pointer for this number type, hence the int64_t
    // local.
    int64_t v = f.value;
    ct::cfRef value = c_.CFNumberCreate(nullptr, ct::kNumberSInt64, &v);
    ct::cfRef keys[] = {c_.kCTFontOpenTypeFeatureTag, c_.kCTFontOpenTypeFeatureValue};
    ct::cfRef values[] = {tag, value};
    settings.push_back(dictionary(keys, values));
    c_.CFRelease(tag);
    c_.CFRelease(value);
  }
  ct::cfRef array =
      c_.CFArrayCreate(nullptr, settings.data(), static_cast<ct::cfIndex>(settings.size()),
                       c_.kCFTypeArrayCallBacks);
  ct::cfRef key = c_.kCTFontFeatureSettingsAttribute;
  ct::cfRef attrs = dictionary({&key, 1}, {&array, 1});
  ct::cfRef desc = c_.CTFontDescriptorCreateWithAttributes(attrs);
  ct::cfRef with = desc ? c_.CTFontCreateCopyWithAttributes(font, 0.0, nullptr, desc) : nullptr;
  if (desc != nullptr) c_.CFRelease(desc);
  c_.CFRelease(attrs);
  c_.CFRelease(array);
  for (ct::cfRef s : settings) c_.CFRelease(s);
  return with;
}

// The first face nearest the style's weight; an italic mismatch costs more
// than any weight difference.
const coreText::registeredFace* coreText::bestFace(const std::vector<registeredFace>& faces,
                                                   const Style& style) {
  double target = weightTrait(style.Weight <= 0 ? 400 : std::min<int64_t>(style.Weight, 999));
  const registeredFace* best = nullptr;
  double bestCost = 0;
  for (const registeredFace& face : faces) {
    // Wanting weight 700 italic, the target is 0.4: an upright bold at 0.4 costs 0 + 4, while an
    // italic regular at 0.0 costs 0.4 and wins.
    double cost = std::abs(face.weight - target) + (face.italic != style.Italic ? 4 : 0);
    // The strict comparison lets the earlier face win a tie. The result points into faces, so it
    // is valid only while that vector is unchanged; an empty vector gives null.
    if (best == nullptr || cost < bestCost) {
      best = &face;
      bestCost = cost;
    }
  }
  return best;
}

// Returns an owned, sheared copy, or null when the font should stay as it is: already italic, a
// colour font, or already carrying a shear in its matrix. That last test stops a font from being
// slanted twice.
ct::cfRef coreText::syntheticItalic(ct::cfRef font) {
  if (font == nullptr) return nullptr;
  if ((c_.CTFontGetSymbolicTraits(font) & (kItalicTrait | kColorTrait)) != 0) return nullptr;
  ct::cgAffineTransform m = c_.CTFontGetMatrix(font);
  if (m.c != 0) return nullptr;
  // c adds a share of y to x, so a point 10 units above the baseline moves right by about 2.49 and
  // the baseline itself stays put.
  m.c = kSlant;
  return c_.CTFontCreateCopyWithAttributes(font, 0.0, &m, nullptr);
}

// Maps equal native fonts to one Font, so that Font pointers can serve as identities, as in
// oblique_. The pointer lookup is the quick path; the hash and CFEqual find an equal font that
// arrives under another pointer.
std::shared_ptr<const Font> coreText::fontOf(ct::cfRef native) {
  if (auto it = native_.find(native); it != native_.end()) return it->second;
  uintptr_t hash = c_.CFHash(native);
  std::vector<std::shared_ptr<const Font>>& list = fonts_[hash];
  for (const std::shared_ptr<const Font>& f : list) {
    // An equal font under a different pointer is not entered in native_. It is not retained here,
    // so its address might later belong to another font.
    if (f->native == native || c_.CFEqual(f->native, native)) return f;
  }
  uint32_t traits = c_.CTFontGetSymbolicTraits(native);
  Font f;
  f.Size = static_cast<float>(c_.CTFontGetSize(native));
  f.Ascent = static_cast<float>(c_.CTFontGetAscent(native));
  f.Descent = static_cast<float>(c_.CTFontGetDescent(native));
  f.LineGap = static_cast<float>(c_.CTFontGetLeading(native));
  // This reference keeps the address used as key in native_ from being reused. It is given back
  // through releaseFonts.
  f.native = c_.CFRetain(native);
  f.color = (traits & kColorTrait) != 0;
  f.shaded = smooth_ && !f.color;
  f.thickens = !f.color;
  std::shared_ptr<const Font> made = nativeFonts_.adopt(std::move(f));
  list.push_back(made);
  native_.emplace(native, made);
  return made;
}

// Remembers the outcome for each upright font, including the case where no slant applies and the
// font maps to itself.
std::shared_ptr<const Font> coreText::runFont(ct::cfRef native, bool italic) {
  std::shared_ptr<const Font> f = fontOf(native);
  if (!italic) return f;
  if (auto it = oblique_.find(f.get()); it != oblique_.end()) return it->second;
  std::shared_ptr<const Font> result = f;
  if (ct::cfRef s = syntheticItalic(native)) {
    result = fontOf(s);
    // fontOf has either retained s or found an equal font, so the reference from syntheticItalic
    // can go.
    c_.CFRelease(s);
  }
  oblique_.emplace(f.get(), result);
  return result;
}

base::Result<void> coreText::registerFont(std::span<const uint8_t> data, const std::string& name) {
  // The function pointer is null on systems that lack the symbol.
  if (c_.CTFontManagerCreateFontDescriptorsFromData == nullptr)
    return base::Fail(base::Error::New("orvo: adding fonts needs macOS 10.13 or later"));
  if (data.empty()) return base::Fail(base::Error::New("orvo: no font data"));
  ct::cfRef bytes = c_.CFDataCreate(nullptr, data.data(), static_cast<ct::cfIndex>(data.size()));
  ct::cfRef descs = c_.CTFontManagerCreateFontDescriptorsFromData(bytes);
  c_.CFRelease(bytes);
  ct::cfIndex n = descs ? c_.CFArrayGetCount(descs) : 0;
  if (n <= 0) {
    if (descs != nullptr) c_.CFRelease(descs);
    return base::Fail(base::Error::New("orvo: cannot add font: not a font Core Text reads"));
  }
  for (ct::cfIndex i = 0; i < n; i++) {
    registeredFace face;
    // The array only lends its elements, and the face must outlive the array released below.
    face.desc = c_.CFRetain(c_.CFArrayGetValueAtIndex(descs, i));
    ct::cfRef familyRef =
        c_.CTFontDescriptorCopyAttribute(face.desc, c_.kCTFontFamilyNameAttribute);
    std::string family = goString(familyRef);
    if (familyRef != nullptr) c_.CFRelease(familyRef);
    if (ct::cfRef traits = c_.CTFontDescriptorCopyAttribute(face.desc, c_.kCTFontTraitsAttribute)) {
      // Values got from the dictionary are borrowed and not released, whereas the copied
      // attributes around them are.
      if (ct::cfRef w = c_.CFDictionaryGetValue(traits, c_.kCTFontWeightTrait))
        c_.CFNumberGetValue(w, ct::kNumberFloat64, &face.weight);
      int64_t bits = 0;
      if (ct::cfRef s = c_.CFDictionaryGetValue(traits, c_.kCTFontSymbolicTrait))
        c_.CFNumberGetValue(s, ct::kNumberSInt64, &bits);
      face.italic = (bits & kItalicTrait) != 0;
      c_.CFRelease(traits);
    }
    if (ct::cfRef probe = c_.CTFontCreateWithFontDescriptor(face.desc, 12, nullptr)) {
      face.mono = (c_.CTFontGetSymbolicTraits(probe) & kMonoTrait) != 0;
      c_.CFRelease(probe);
    }
    std::string faceName = name.empty() ? family : name;
    if (!faceName.empty()) {
      std::string lower = lowerCase(faceName);
      gaveFaces_[lower].push_back(face);
      std::string own = lowerCase(family);
      // A face of family "Foo" added under the name "Body" can be found by either name.
      if (!own.empty() && own != lower) ownFaces_[own].push_back(face);
    }
    names_.push_back(faceName);
  }
  c_.CFRelease(descs);
  // Rebuilt from scratch with given names last, so a name chosen by the application replaces a
  // font's own family of the same name instead of merging with it.
  registered_.clear();
  for (const auto& [k, v] : ownFaces_) registered_[k] = v;
  for (const auto& [k, v] : gaveFaces_) registered_[k] = v;
  // Cached styles may have fallen back to another font because this family was not known yet, so
  // they have to be resolved again.
  forgetPrimary();
  return base::Ok();
}

std::vector<FontFamily> coreText::appFamilies() {
  std::vector<FontFamily> out;
  for (const std::string& name : names_) {
    FontFamily f{.Name = name};
    // One monospaced face is enough to mark the family as monospaced.
    if (auto it = registered_.find(lowerCase(name)); it != registered_.end()) {
      f.Monospaced = std::any_of(it->second.begin(), it->second.end(),
                                 [](const registeredFace& face) { return face.mono; });
    }
    out.push_back(std::move(f));
  }
  return out;
}

// The lister runs without the System's lock, so it holds only a copy of the
// bound functions, never the engine.
std::function<std::vector<FontFamily>()> coreText::systemFamilies() {
  ct::api c = c_;
  return [c]() {
    std::vector<FontFamily> out;
    ct::cfRef names = c.CTFontManagerCopyAvailableFontFamilyNames();
    if (names == nullptr) return out;
    ct::cfIndex n = c.CFArrayGetCount(names);
    for (ct::cfIndex i = 0; i < n; i++) {
      ct::cfRef s = c.CFArrayGetValueAtIndex(names, i);
      std::string name = ct::stringOf(c, s);
      // A leading dot marks the system's private families, which are not meant for font menus.
      if (name.empty() || name[0] == '.') continue;
      out.push_back(FontFamily{.Name = name, .Monospaced = ct::monospacedFamily(c, name)});
    }
    c.CFRelease(names);
    return out;
  };
}

// Drops the resolved fonts and the caches cleared along with them. References obtained from ctFont
// are no longer covered by the cache after this.
void coreText::forgetPrimary() {
  for (auto& [key, f] : primary_) {
    // Failed styles are cached as null, and CFRelease crashes on null.
    if (f != nullptr) c_.CFRelease(f);
  }
  primary_.clear();
  for (auto& [key, d] : attrs_) c_.CFRelease(d);
  attrs_.clear();
  releaseShaping();
  numbers_.clear();
  wrapFonts_.clear();
  plainStyles_.clear();
  plainFonts_.clear();
}

int coreText::fontCount() {
  size_t n = 0;
  for (const auto& [hash, list] : fonts_) n += list.size();
  return static_cast<int>(n);
}

// Gives up the engine's shared ownership of Font records without releasing any native font;
// releaseFonts does that. oblique_ must be cleared together with fonts_, because its keys are raw
// Font pointers that could be reused once the records are gone.
void coreText::forgetFonts() {
  fonts_.clear();
  native_.clear();
  oblique_.clear();
  bands_.clear();
  numbers_.clear();
  wrapFonts_.clear();
  scratch_.glyphs.reset(/*drop=*/true);
  scratch_.runs.reset(/*drop=*/true);
  scratch_.lines.reset(/*drop=*/true);
}

// Balances the retain made in fontOf for each handle that nativeFonts_ passes back as dead.
void coreText::releaseFonts() {
  nativeFonts_.releaseDead([this](void* h) { c_.CFRelease(h); });
}

}  // namespace orvo::text::coretext
