#pragma once

// The PDF a print operation saves: one page of the paper's size with a line
// of CJK text in a subset of Noto Sans CJK (its first face, embedded as cut
// by HarfBuzz with the glyph numbers kept), named with a six-letter subset
// tag as printing engines name fonts. Like a printing
// engine that maps each glyph back to the lowest code point the font draws
// with it, its ToUnicode map names Kangxi radicals for the ideographs 日 and
// 山, whose glyphs the font shares with ⽇ and ⼭; text read from the file
// comes out as radicals until the map is repaired. Without that font the
// page is empty.
//
// Thread contract: any thread.

#include <string>
#include <string_view>

namespace standin::appkit {

inline constexpr const char* kPrintFontPath =
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// The line the page shows.
inline constexpr std::u32string_view kPrintedText = U"日本の山";

// The file for a page of width by height points.
std::string PrintedPDF(double width, double height);

}  // namespace standin::appkit
