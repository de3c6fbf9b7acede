#pragma once

// The line lexer of markdown source. Block structure comes from the start of
// each line (headings, fences, quotes, list markers, breaks, task boxes),
// inline structure from the rest. The lines of a fenced block go to the
// tokenizer of the fence's language, whose state rides in the low 40 bits of
// this lexer's state word.
//
// State word: bits 0-39 the fence language's tokenizer state (0 when it does
// not fit), bit 40 inside a fence, bit 41 the fence is of "~", bits 42-45 the
// opening fence's length (at most 15), bits 46-53 the 1-based position of the
// fence's language in Languages() (0 for none), bit 54 an HTML comment is
// open. Outside a fence only bit 54 may be set.
//
// This colours source text; it is not the parser of the markdown view.

#include <cstdint>
#include <string_view>
#include <vector>

#include "orvo/ui/editor/token.h"

namespace orvo::editor {

struct markdownLexer final : Tokenizer {
  uint64_t Tokenize(std::string_view line, uint64_t state, std::vector<Token>* out) const override;
};

// Appends the inline tokens of line from p to its end; true when an HTML
// comment is still open at the end.
bool mdInline(std::string_view line, size_t p, std::vector<Token>* out);

}  // namespace orvo::editor
