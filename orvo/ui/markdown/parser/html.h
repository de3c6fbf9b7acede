#pragma once

// Plain text of inline lists, for image descriptions, heading anchors and
// placeholders. The HTML writer itself is Document::HTML.

#include <span>
#include <string>
#include <string_view>

#include "orvo/ui/markdown/parser/inline.h"

namespace orvo::markdown::parser {

// The text of every node in the list, children included: text, code, HTML
// and math give their text, breaks a space, a footnote reference "[^label]".
std::string PlainText(std::span<const Inline> list);

namespace detail {
void escapeHTML(std::string_view text, std::string* out);
void escapeHref(std::string_view text, std::string* out);
}  // namespace detail

}  // namespace orvo::markdown::parser
