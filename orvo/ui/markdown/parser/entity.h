#pragma once

// Decoding of one HTML entity or numeric character reference, as markdown
// text reads it ("&copy;", "&#169;", "&#xA9;").

#include <string>
#include <string_view>

namespace orvo::markdown::parser {

struct EntityRef {
  int Length = 0;    // bytes of the reference at the start of the text; 0 for none
  std::string Text;  // the decoded UTF-8 text
};

// The reference at the start of text. A name must be an HTML5 named
// character reference followed by ";"; a numeric value that is 0, a
// surrogate or beyond U+10FFFF decodes as U+FFFD.
EntityRef Entity(std::string_view text);

}  // namespace orvo::markdown::parser
