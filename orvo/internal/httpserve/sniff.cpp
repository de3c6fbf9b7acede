/*
 * Guesses a content type from the first bytes of some data. Checks run from the specific to the
 * general: HTML tags and an XML prolog, which may follow white space, then fixed signatures at the
 * very first byte, then the MP4 box layout. What none of them claims is told apart as binary or
 * text by looking for control bytes. The checks read only the given bytes and keep no state
 * between calls.
 */
#include "orvo/internal/httpserve/sniff.h"

#include <array>
#include <span>

#include "base/ascii.h"

namespace orvo::httpserve {

namespace {

// White space bytes as the standard defines them.
bool isWS(unsigned char c) { return c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || c == 0x20; }
// Bytes that never occur in text.
bool isBinary(unsigned char c) {
  // Tab, line feed, form feed, carriage return and escape (0x1B) pass as text. So do the bytes
  // from 0x80 up, so UTF-8 is not mistaken for binary.
  return c <= 0x08 || c == 0x0B || (c >= 0x0E && c <= 0x1A) || (c >= 0x1C && c <= 0x1F);
}
// A byte that ends an HTML tag name.
bool endsTag(unsigned char c) { return c == ' ' || c == '>'; }

// A pattern with a mask: a data byte matches when (byte & mask) == pattern.
struct masked {
  // Patterns may contain zero bytes, so they are views with a known length; a plain C string would
  // end at the first zero.
  std::string_view pattern;
  // As long as the pattern, since both are read with one index. A zero mask byte makes its
  // position a wildcard and needs a zero in the pattern: in "RIFF", four such bytes, "WEBPVP", the
  // size in the middle is ignored.
  std::string_view mask;
  std::string_view type;
};

bool matches(std::string_view data, const masked& m) {
  // Data shorter than the pattern cannot match, and the loop relies on this to stay within it.
  if (data.size() < m.pattern.size()) return false;
  for (size_t i = 0; i < m.pattern.size(); ++i) {
    auto d = static_cast<unsigned char>(data[i]);
    auto mk = static_cast<unsigned char>(m.mask[i]);
    if ((d & mk) != static_cast<unsigned char>(m.pattern[i])) return false;
  }
  return true;
}

using namespace std::string_view_literals;

// The HTML tags that open a document, matched without regard to case after
// leading white space and followed by a space or ">".
constexpr std::array kHTMLTags = {
    "<!DOCTYPE HTML"sv,
    "<HTML"sv,
    "<HEAD"sv,
    "<SCRIPT"sv,
    "<IFRAME"sv,
    "<H1"sv,
    "<DIV"sv,
    "<FONT"sv,
    "<TABLE"sv,
    "<A"sv,
    "<STYLE"sv,
    "<TITLE"sv,
    "<B"sv,
    "<BODY"sv,
    "<BR"sv,
    "<P"sv,
    "<!--"sv,
};

std::string_view skipWS(std::string_view data) {
  size_t i = 0;
  while (i < data.size() && isWS(static_cast<unsigned char>(data[i]))) ++i;
  return data.substr(i);
}

bool isHTML(std::string_view data) {
  data = skipWS(data);
  for (std::string_view tag : kHTMLTags) {
    // One byte must follow the tag, so "<P" at the end of the data does not count.
    if (data.size() <= tag.size()) continue;
    if (!base::EqualFoldASCII(data.substr(0, tag.size()), tag)) continue;
    // A failed ending moves on to the next tag: "<BR>" begins with "<B", but the "R" after it
    // rules that tag out, and "<BR" matches later.
    if (endsTag(static_cast<unsigned char>(data[tag.size()]))) return true;
  }
  return false;
}

bool isMP4(std::string_view data) {
  // Enough for the box size, the "ftyp" mark and the first brand, four bytes each.
  if (data.size() < 12) return false;
  // The step through unsigned char keeps bytes from 0x80 up from turning into large sign-extended
  // values.
  auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(data[i])); };
  // The size is stored with its highest byte first: 00 00 00 18 is 24.
  uint32_t boxSize = at(0) << 24 | at(1) << 16 | at(2) << 8 | at(3);
  // The whole box must lie within the data, which also bounds the reads in the loop. As the caller
  // has already cut the data, a box longer than that limit is not recognised.
  if (boxSize % 4 != 0 || data.size() < boxSize || data.substr(4, 4) != "ftyp") return false;
  // Walks the four-byte brands: a box of 24 bytes is read at 8, 16 and 20.
  for (size_t i = 8; i + 3 < boxSize; i += 4) {
    if (i == 12) continue;  // the minor version
    // Three characters are compared, so "mp41" and "mp42" both match.
    if (data.substr(i, 3) == "mp4") return true;
  }
  return false;
}

// Signatures in the order the standard checks them: images, then audio and
// video, then fonts, then archives.
constexpr std::array kSignatures = {
    masked{"%PDF-"sv, "\xFF\xFF\xFF\xFF\xFF"sv, "application/pdf"sv},
    masked{"%!PS-Adobe-"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv,
           "application/postscript"sv},
    masked{"\xFE\xFF\x00\x00"sv, "\xFF\xFF\x00\x00"sv, "text/plain; charset=utf-16be"sv},
    masked{"\xFF\xFE\x00\x00"sv, "\xFF\xFF\x00\x00"sv, "text/plain; charset=utf-16le"sv},
    masked{"\xEF\xBB\xBF\x00"sv, "\xFF\xFF\xFF\x00"sv, "text/plain; charset=utf-8"sv},
    masked{"\x00\x00\x01\x00"sv, "\xFF\xFF\xFF\xFF"sv, "image/x-icon"sv},
    masked{"\x00\x00\x02\x00"sv, "\xFF\xFF\xFF\xFF"sv, "image/x-icon"sv},
    masked{"BM"sv, "\xFF\xFF"sv, "image/bmp"sv},
    masked{"GIF87a"sv, "\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/gif"sv},
    masked{"GIF89a"sv, "\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/gif"sv},
    masked{"RIFF\x00\x00\x00\x00WEBPVP"sv,
           "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/webp"sv},
    masked{"\x89PNG\x0D\x0A\x1A\x0A"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "image/png"sv},
    masked{"\xFF\xD8\xFF"sv, "\xFF\xFF\xFF"sv, "image/jpeg"sv},
    masked{"FORM\x00\x00\x00\x00"
           "AIFF"sv,
           "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "audio/aiff"sv},
    masked{"ID3"sv, "\xFF\xFF\xFF"sv, "audio/mpeg"sv},
    masked{"OggS\x00"sv, "\xFF\xFF\xFF\xFF\xFF"sv, "application/ogg"sv},
    masked{"MThd\x00\x00\x00\x06"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv, "audio/midi"sv},
    masked{"RIFF\x00\x00\x00\x00"
           "AVI "sv,
           "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv, "video/avi"sv},
    masked{"RIFF\x00\x00\x00\x00WAVE"sv, "\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF\xFF\xFF\xFF"sv,
           "audio/wave"sv},
    masked{"\x1A\x45\xDF\xA3"sv, "\xFF\xFF\xFF\xFF"sv, "video/webm"sv},
    masked{"wOFF"sv, "\xFF\xFF\xFF\xFF"sv, "font/woff"sv},
    masked{"wOF2"sv, "\xFF\xFF\xFF\xFF"sv, "font/woff2"sv},
    masked{"OTTO"sv, "\xFF\xFF\xFF\xFF"sv, "font/otf"sv},
    masked{"\x00\x01\x00\x00"sv, "\xFF\xFF\xFF\xFF"sv, "font/ttf"sv},
    masked{"ttcf"sv, "\xFF\xFF\xFF\xFF"sv, "font/collection"sv},
    masked{"\x1F\x8B\x08"sv, "\xFF\xFF\xFF"sv, "application/x-gzip"sv},
    masked{"PK\x03\x04"sv, "\xFF\xFF\xFF\xFF"sv, "application/zip"sv},
    masked{"Rar!\x1A\x07\x00"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv,
           "application/x-rar-compressed"sv},
    masked{"Rar!\x1A\x07\x01\x00"sv, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"sv,
           "application/x-rar-compressed"sv},
    masked{"\x00"
           "asm"sv,
           "\xFF\xFF\xFF\xFF"sv, "application/wasm"sv},
};

}  // namespace

std::string DetectContentType(std::string_view data) {
  // Cut first, so the result depends on the leading bytes alone, however much the caller passes.
  if (data.size() > kSniffLength) data = data.substr(0, kSniffLength);
  if (isHTML(data)) return "text/html; charset=utf-8";
  if (skipWS(data).starts_with("<?xml")) return "text/xml; charset=utf-8";
  // The first match wins, and the data is used with its white space: a blank before "%PDF-"
  // prevents the match.
  for (const masked& m : kSignatures)
    if (matches(data, m)) return std::string(m.type);
  if (isMP4(data)) return "video/mp4";
  // One control byte anywhere in the examined part is enough for binary. Empty data has none and
  // ends up as plain text.
  for (char c : data)
    if (isBinary(static_cast<unsigned char>(c))) return "application/octet-stream";
  return "text/plain; charset=utf-8";
}

}  // namespace orvo::httpserve
