#pragma once

// Which ideograph a font draws with the same glyph as a radical, asked by the
// repair of printed PDFs' text maps. Core Text answers: the font is made by
// its PostScript name, the radicals' glyphs are grouped, and the unified
// ideographs (U+4E00 to U+9FFF, then Extension A, U+3400 to U+4DBF) are
// scanned a range at a time until every glyph is matched; the lowest
// ideograph of the first range with that glyph wins.
//
// Thread contract: any thread; the Core Text functions are bound once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvo::darwin::backend {

// None when no font has exactly that PostScript name (a substituted font
// counts as none) or no radical lies in U+0001 to U+FFFF; radicals whose
// glyph no ideograph shares, or that have no glyph, are absent.
std::optional<std::map<char32_t, char32_t>> RadicalIdeographs(
    const std::string& postScriptName, const std::vector<char32_t>& radicals);

namespace detail {

// The font's glyphs for count UTF-16 code units, asked in one call; glyph 0
// is none.
using RadicalGlyphLookup =
    std::function<void(const std::uint16_t* units, std::uint16_t* glyphs, std::size_t count)>;

// What RadicalIdeographs answers once the font is made and its name checked,
// with the glyphs asked of lookup, so that tests can give a font of their own.
std::optional<std::map<char32_t, char32_t>> MatchRadicalGlyphs(
    const RadicalGlyphLookup& lookup, const std::vector<char32_t>& radicals);

}  // namespace detail

}  // namespace orvo::darwin::backend
