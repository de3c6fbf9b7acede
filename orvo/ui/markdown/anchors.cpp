/*
 * Derives anchor names from heading text and decides whether a link destination may act, in both
 * cases from the arguments alone.
 */
#include "orvo/ui/markdown/anchors.h"

#include <unicode/uchar.h>

#include "base/utf8.h"
#include "orvo/ui/host/services.h"

namespace orvo::markdown {

bool isAlnum(char32_t r) {
  return (U_GET_GC_MASK(static_cast<UChar32>(r)) & (U_GC_L_MASK | U_GC_ND_MASK)) != 0;
}

std::string Slug(std::string_view text) {
  auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (const base::RuneAt& at : base::Runes(text)) {
    const char32_t r = static_cast<char32_t>(u_tolower(static_cast<UChar32>(at.rune)));
    // Each space gives its own dash, so "A  B" becomes "a--b"; a tab inside the text is dropped.
    if (r == U' ') {
      out += '-';
    } else if (r == U'-' || r == U'_' || isAlnum(r)) {
      base::AppendRune(out, r);
    }
  }
  return out;
}

bool linkAllowed(std::string_view dest, Routed routed) {
  if (dest.find('\\') != std::string_view::npos || dest.find('\0') != std::string_view::npos ||
      dest.starts_with("//")) {
    return false;
  }
  // A colon marks a scheme only when it comes before any slash, question mark or hash: "a/b:c" is
  // a relative path.
  const size_t first = dest.find_first_of(":/?#");
  if (first != std::string_view::npos && dest[first] == ':') return ui::SafeToOpen(dest);
  return routed == Routed::Yes;
}

}  // namespace orvo::markdown
