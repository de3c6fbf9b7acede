#pragma once

// Compact renderings of inline lists for the parser's tests.

#include <string>
#include <string_view>

#include "orvo/ui/markdown/parser/document.h"

namespace orvo::markdown::parser::testing {

// Every extension but single-dollar math, as the markdown view uses them.
inline constexpr Extensions kViewExtensions =
    ExtTables | ExtTaskItems | ExtStrikethrough | ExtAutolinks | ExtFootnotes | ExtMath;
// What most parser tests turn on.
inline constexpr Extensions kAll = kViewExtensions;

// The inlines of block i as "kind(text)" and "kind[children]", comma-separated;
// links add "->dest", autolinks "auto", pending links "pending", display math "display".
std::string InlineTree(Document& d, int i);

// InlineTree of the first block of text parsed with ext (streaming as asked).
std::string ParseInlines(std::string_view text, Extensions ext, bool streaming = false);

}  // namespace orvo::markdown::parser::testing
