#include "base/unicode_space.h"

#include <unicode/uchar.h>

#include "base/utf8.h"

namespace base {

// An invalid byte decodes as U+FFFD, which is not white space, so it is kept.
bool IsSpace(char32_t rune) { return u_isUWhiteSpace(static_cast<UChar32>(rune)) != 0; }

std::string_view TrimSpace(std::string_view text) {
  while (!text.empty()) {
    const DecodedRune first = DecodeRune(text);
    if (!IsSpace(first.rune)) break;
    text.remove_prefix(static_cast<size_t>(first.width));
  }
  while (!text.empty()) {
    const DecodedRune last = DecodeLastRune(text);
    if (!IsSpace(last.rune)) break;
    text.remove_suffix(static_cast<size_t>(last.width));
  }
  return text;
}

std::string RemoveSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const RuneAt& at : Runes(text)) {
    if (!IsSpace(at.rune)) out.append(text.substr(at.offset, static_cast<size_t>(at.width)));
  }
  return out;
}

}  // namespace base
