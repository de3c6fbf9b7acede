// Radical ideographs of a font through Core Text.

#include "orvo/internal/darwin/backend/system/radicals.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

#include "orvo/internal/darwin/cf.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/darwin/objc_convert.h"

namespace orvo::darwin::backend {
namespace {

constexpr std::string_view kCoreTextPath = "/System/Library/Frameworks/CoreText.framework/CoreText";

// The signatures must match Core Text's C functions exactly: the symbols are found by name at run
// time, so the compiler cannot check them.
struct radicalCalls {
  Id (*CTFontCreateWithName)(Id name, double size, const void* matrix) = nullptr;
  Id (*CTFontCopyPostScriptName)(Id font) = nullptr;
  bool (*CTFontGetGlyphsForCharacters)(Id font, const std::uint16_t* characters,
                                       std::uint16_t* glyphs, std::int64_t count) = nullptr;
};

// A function-local static is initialised once even when several threads arrive together; the later
// ones wait for the bound table.
const radicalCalls& boundRadicalCalls() {
  static const radicalCalls calls = [] {
    load();
    void* lib = mustDlopen(kCoreTextPath);
    radicalCalls c;
    bindSymbol(c.CTFontCreateWithName, lib, "CTFontCreateWithName");
    bindSymbol(c.CTFontCopyPostScriptName, lib, "CTFontCopyPostScriptName");
    bindSymbol(c.CTFontGetGlyphsForCharacters, lib, "CTFontGetGlyphsForCharacters");
    return c;
  }();
  return calls;
}

// The ideograph ranges searched, in order.
constexpr std::array<std::pair<char32_t, char32_t>, 2> kIdeographRanges{{
    {0x4E00, 0x9FFF},
    {0x3400, 0x4DBF},
}};

// Answers the map with the font made; the caller releases the font.
std::optional<std::map<char32_t, char32_t>> matchRadicals(const radicalCalls& ct, Id font,
                                                          const std::string& postScriptName,
                                                          const std::vector<char32_t>& radicals) {
  // A Copy function hands over ownership, so the name is released here, after its text has been
  // copied into actual.
  Id name = ct.CTFontCopyPostScriptName(font);
  std::string actual = name == 0 ? std::string() : goString(name);
  if (name != 0) cf().CFRelease(name);
  // Core Text may substitute another font for an unknown name. The exact, case-sensitive
  // comparison turns that into no answer.
  if (name == 0 || actual != postScriptName) return std::nullopt;
  return detail::MatchRadicalGlyphs(
      [&](const std::uint16_t* units, std::uint16_t* glyphs, std::size_t count) {
        ct.CTFontGetGlyphsForCharacters(font, units, glyphs, static_cast<std::int64_t>(count));
      },
      radicals);
}

}  // namespace

namespace detail {

std::optional<std::map<char32_t, char32_t>> MatchRadicalGlyphs(
    const RadicalGlyphLookup& lookup, const std::vector<char32_t>& radicals) {
  std::vector<std::uint16_t> units;
  std::vector<char32_t> kept;
  for (char32_t r : radicals) {
    // A look-up takes single UTF-16 units. Without this test U+2F800 would be cut to 0xF800 and
    // ask about another character. kept stays index for index with units.
    if (r < 1 || r > 0xFFFF) continue;
    units.push_back(static_cast<std::uint16_t>(r));
    kept.push_back(r);
  }
  if (units.empty()) return std::nullopt;
  std::vector<std::uint16_t> glyphs(units.size());
  lookup(units.data(), glyphs.data(), units.size());
  // Radicals with the same glyph share one entry, so a single match answers them all. Glyph 0
  // means no glyph and is left out, or radicals the font lacks would pair with ideographs it
  // lacks.
  std::map<std::uint16_t, std::vector<char32_t>> byGlyph;
  for (size_t i = 0; i < kept.size(); i++) {
    if (glyphs[i] != 0) byGlyph[glyphs[i]].push_back(kept[i]);
  }

  std::map<char32_t, char32_t> out;
  for (const auto& [first, last] : kIdeographRanges) {
    if (byGlyph.empty()) break;
    // Both ends are included: 0x9FFF - 0x4E00 + 1 is 20992 units, and Extension A has 6592.
    std::vector<std::uint16_t> range(last - first + 1);
    for (size_t i = 0; i < range.size(); i++) range[i] = static_cast<std::uint16_t>(first + i);
    std::vector<std::uint16_t> found(range.size());
    lookup(range.data(), found.data(), range.size());
    for (size_t i = 0; i < found.size() && !byGlyph.empty(); i++) {
      auto it = byGlyph.find(found[i]);
      if (found[i] == 0 || it == byGlyph.end()) continue;
      for (char32_t r : it->second) out[r] = range[i];
      // Erasing the glyph makes the first match final, since a later ideograph with it finds no
      // entry. Once the map is empty, both loops stop.
      byGlyph.erase(it);
    }
  }
  // May be empty: the font was searched and nothing matched, unlike nullopt.
  return out;
}

}  // namespace detail

std::optional<std::map<char32_t, char32_t>> RadicalIdeographs(
    const std::string& postScriptName, const std::vector<char32_t>& radicals) {
  const radicalCalls& ct = boundRadicalCalls();
  return withPool([&]() -> std::optional<std::map<char32_t, char32_t>> {
    Id font = ct.CTFontCreateWithName(nsString(postScriptName), 12.0, nullptr);
    if (font == 0) return std::nullopt;
    // The answer is held in a variable so that the font is released whether or not its name
    // matched.
    std::optional<std::map<char32_t, char32_t>> out =
        matchRadicals(ct, font, postScriptName, radicals);
    cf().CFRelease(font);
    return out;
  });
}

}  // namespace orvo::darwin::backend
