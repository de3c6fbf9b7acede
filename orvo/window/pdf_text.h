#pragma once

// The repair of printed PDF files' text maps. A font's ToUnicode map tells
// readers which text each code stands for; in files printed from web pages,
// the maps of CJK fonts can name a Kangxi or supplement radical (U+2E80 to
// U+2FDF) for a glyph the font also draws for a unified ideograph, so copied
// or searched text comes out as radicals. The repair asks, font by font,
// which ideograph shares each radical's glyph and appends an incremental
// update with corrected maps; the printed bytes stay untouched in front.
//
//   std::string fixed = fixPrintedPDF(printed);  // the backend's lookup
//
// Thread contract: no shared state; the lookup is called on the caller's thread.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "orvo/window/pdf.h"

namespace orvo {

// Radical to ideograph; entries with ideograph 0 are not used.
using ideographMap = std::map<char32_t, char32_t>;
// For a font's PostScript name and its sorted, distinct radicals, the
// ideographs that share their glyphs; none when the font is unknown.
using ideographLookup = std::function<std::optional<ideographMap>(
    const std::string& font, const std::vector<char32_t>& radicals)>;

bool isRadical(char32_t c);

struct pdfMapping {
  std::string code;  // upper-case hexadecimal, as many digits as the map's code
  std::u32string text;
};

struct pdfCMap {
  std::string data;                  // the decoded stream
  std::vector<pdfMapping> mappings;  // ranges expanded, in source order
  int64_t first = -1;                // where the first block's count starts; -1: no block
  int64_t last = 0;                  // just after the last block's end keyword

  // The code points of the mappings that are radicals.
  std::vector<char32_t> radicals() const;
  // The map with radicals replaced, written as bfchar blocks of at most 100
  // lines; none when no replacement applied.
  std::optional<std::string> rewrite(const ideographMap* replacements) const;
};

// The PostScript name of a BaseFont name without its subset tag ("ABCDEF+");
// empty for a missing (null) value or one that is no name.
std::string postScriptName(const pdfValue* baseFont);
[[nodiscard]] base::Result<pdfCMap> readToUnicode(std::string data);
// Code points from UTF-16 big-endian hexadecimal digits (a multiple of 4).
[[nodiscard]] base::Result<std::u32string> pdfUTF16(std::string_view digits);

// The repaired file, or the same bytes when nothing needed repair. Errors:
// ErrUnsupportedPDF, ErrPDFEndOfData (pdf.h).
[[nodiscard]] base::Result<std::string> fixPDFTextMaps(std::string_view pdf,
                                                       const ideographLookup& lookup);
// fixPDFTextMaps with the backend's lookup; the given bytes when it fails.
std::string fixPrintedPDF(std::string pdf);

}  // namespace orvo
