/*
 * Reads names and lists as string views, cutting at commas and trimming each piece. features and
 * familyList share one splitter, and generic compares the result of lowerCase. A malformed or
 * empty piece is dropped without an error, so a caller sees only a shorter list.
 */
#include "orvo/internal/text/font_names.h"

#include <unicode/uchar.h>

#include <charconv>
#include <cstdint>

#include "base/ascii.h"
#include "base/utf8.h"

namespace orvo::text {
namespace {

// Calls f with each piece of s between commas, empty ones included.
template <class F>
void splitCommas(std::string_view s, F f) {
  while (true) {
    size_t comma = s.find(',');
    // With no comma left, substr takes the whole rest, so the last piece is passed on before the
    // loop returns.
    f(s.substr(0, comma));
    if (comma == std::string_view::npos) return;
    s.remove_prefix(comma + 1);
  }
}

}  // namespace

std::string lowerCase(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const base::RuneAt& at : base::Runes(text)) {
    if (at.rune < 0x80) {
      char c = static_cast<char>(at.rune);
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    } else if (at.rune == base::kRuneError && at.width == 1) {
      // A width of 1 tells a broken byte from a real U+FFFD in the text, which takes three bytes.
      out.append(text.substr(at.offset, 1));  // an invalid byte stays as it was
    } else {
      base::AppendRune(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(at.rune))));
    }
  }
  return out;
}

std::string generic(std::string_view name) {
  std::string n = lowerCase(name);
  if (n == "serif" || n == "ui-serif") return "serif";
  if (n == "monospace" || n == "ui-monospace") return "monospace";
  if (n == "sans-serif") return "sans-serif";
  if (n.empty() || n == "system-ui" || n == "-apple-system" || n == "ui-sans-serif" ||
      n == "blinkmacsystemfont") {
    return "system-ui";
  }
  return "";
}

std::vector<feature> features(std::string_view text) {
  std::vector<feature> out;
  if (text.empty()) return out;
  splitCommas(text, [&](std::string_view item) {
    item = base::TrimASCIISpace(item);
    size_t eq = item.find('=');
    std::string_view tag = base::TrimASCIISpace(item.substr(0, eq));
    uint32_t value = 1;
    if (eq != std::string_view::npos) {
      std::string_view digits = base::TrimASCIISpace(item.substr(eq + 1));
      // Demands a leading digit, so an empty value or a sign is refused here. Returning leaves the
      // lambda only, and the next item is still read.
      if (digits.empty() || digits.front() < '0' || digits.front() > '9') return;
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
      // Fails on overflow and on trailing characters, as in "1x", where parsing stops before the
      // end.
      if (ec != std::errc() || end != digits.data() + digits.size()) return;
    }
    if (tag.size() != 4) return;
    feature f;
    for (size_t i = 0; i < 4; i++) {
      // Bytes from 0x80 up fail whether char is signed or not: they are negative, or above 0x7e.
      if (tag[i] < 0x20 || tag[i] > 0x7e) return;
      f.tag[i] = tag[i];
    }
    f.value = value;
    out.push_back(f);
  });
  return out;
}

std::vector<std::string> familyList(std::string_view text) {
  std::vector<std::string> out;
  splitCommas(text, [&](std::string_view item) {
    item = base::TrimASCIISpace(item);
    while (!item.empty() && (item.front() == '"' || item.front() == '\'')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == '"' || item.back() == '\'')) item.remove_suffix(1);
    if (!item.empty()) out.emplace_back(item);
  });
  return out;
}

}  // namespace orvo::text
