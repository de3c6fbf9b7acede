#pragma once

// The vocabulary of the generic lexer's configurations: for each language of
// the language table, the word texts it passes to `words`, in the order they
// are passed (a word entered twice keeps the later kind). Kept as data so the
// word counts can be checked against the lists they were taken from.
//
// Thread contract: the texts are constants; keywordTable builds a fresh table.

#include <span>
#include <string_view>

#include "orvo/ui/editor/token.h"

namespace orvo::editor {

struct keywordText {
  TokenKind kind = TokenKind::Text;
  std::string_view text;  // words separated by single spaces
};

// The texts of the language with this table name ("Go", "C++", ...); empty
// for a language without a word table of its own.
std::span<const keywordText> keywordTexts(std::string_view language);

// The word table made from keywordTexts(language).
wordTable keywordTable(std::string_view language);

}  // namespace orvo::editor
