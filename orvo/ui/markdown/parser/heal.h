#pragma once

// The pieces of the streaming heal, private to the parser package.

#include <string>
#include <string_view>

namespace orvo::markdown::parser::detail {

// The text with markers that can only open something removed from its end.
std::string trimTrailingMarkers(std::string_view text);
// What would close a link destination being written at the end, or "".
// bracketBefore and oddTicksBefore describe text that came before this one
// (see healContext).
std::string pendingLink(std::string_view text, bool bracketBefore = false,
                        bool oddTicksBefore = false);
// The length of the opening run of an unclosed code span, or 0.
int openCodeSpan(std::string_view text);
// Whether the run of n characters at `at` has a letter or digit on both sides.
bool wordInside(std::string_view text, int at, int n);

}  // namespace orvo::markdown::parser::detail
