#pragma once

// Helpers of the extended autolinks, private to the parser package (the
// scanners themselves are InlineParser members in autolinks.cpp).

#include <string_view>

namespace orvo::markdown::parser::detail {

// Whether the character at pos may stand in a domain.
bool isHostChar(std::string_view text, int pos);
// Whether a non-ASCII character ends an address.
bool endsAutolink(char32_t c);
// Length of the domain at the start of text, 0 when it is not valid.
int checkDomain(std::string_view text, bool allowShort);
// Where an address starting before `from` ends at the latest.
int autolinkEnd(std::string_view text, int from);
// The address end after trailing punctuation is trimmed; 0 when nothing is left.
int autolinkDelim(std::string_view text, int end);

struct emailMatch {
  bool found = false;
  int start = 0;
  int end = 0;
  bool needsMailto = true;
};
// The first e-mail address in text.
emailMatch findEmail(std::string_view text);

}  // namespace orvo::markdown::parser::detail
