#pragma once

// The tokens of a CLDR date pattern or skeleton: runs of one ASCII letter
// are fields, everything else is literal text, with single quotes quoting
// letters ("h 'o''clock'"). The date formatter writes the items; the pattern
// generator reads skeletons and rewrites stored patterns through them.
// Private to orvo/i18n.
//
// Thread contract: pure functions; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace orvo::i18n::detail {

// One element of a parsed pattern.
struct PatItem {
  char letter = 0;   // the field letter; 0 for literal text
  int count = 0;     // how many times the letter repeats; 0 for literal text
  std::string text;  // literal text with the quoting removed
  std::string
      raw;  // the item exactly as written, quotes included (closed when the pattern left it open)
};

// Every ASCII letter run is a field, whatever its meaning; an unterminated
// quote keeps the quoted text to the end.
std::vector<PatItem> parsePattern(std::string_view pattern);

// The pattern with every hour letter (h, H, k, K) outside quotes replaced by
// `hour`.
std::string replaceHours(std::string_view pattern, char hour);

// True for the four hour letters h, H, k and K.
constexpr bool isHourLetter(char c) { return c == 'h' || c == 'H' || c == 'k' || c == 'K'; }

}  // namespace orvo::i18n::detail
