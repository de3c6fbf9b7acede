#pragma once

// The lexers with rules of their own, beside the generic lexer: JSON and
// TOML reuse a generic configuration and rewrite its output; CSS and markup
// are hand-written with state words of their own; diffs take one token per
// line. Like the generic lexer they keep nothing between calls, so one value
// serves any number of threads at once.
//
// CSS state word: bits 0-3 are 1 while a "/*" comment is open, bits 8-15 the
// depth of open "{" (0-255), all other bits 0.
//
// Markup state word: bits 0-3 the mode (0 text, 1 in a tag, 2 in a comment,
// 3 and 4 in a double- or single-quoted attribute value, 5 in CDATA, 6 and 7
// in script or style content), bits 4-5 the content kind of the tag being
// read (0 none, 1 script, 2 style), bits 16-63 the embedded tokenizer's state
// while the mode is 6 or 7.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/ui/editor/lexer.h"
#include "orvo/ui/editor/token.h"

namespace orvo::editor {

// Marks object keys: a string run followed by ":" becomes one Property.
struct jsonLexer final : Tokenizer {
  explicit jsonLexer(lexer b) : base(std::move(b)) {}

  lexer base;

  uint64_t Tokenize(std::string_view line, uint64_t state, std::vector<Token>* out) const override;
};

// Marks table headers as Type and bare or dotted keys as Property.
struct tomlLexer final : Tokenizer {
  explicit tomlLexer(lexer b) : base(std::move(b)) {}

  lexer base;

  uint64_t Tokenize(std::string_view line, uint64_t state, std::vector<Token>* out) const override;
};

struct cssLexer final : Tokenizer {
  uint64_t Tokenize(std::string_view line, uint64_t state, std::vector<Token>* out) const override;
};

// HTML when html is set (script and style content handed to the tokenizers
// given), else XML. The tokenizers are read-only configurations that outlive
// this one (those of the language table live for the whole run). A state of
// theirs that does not fit in 48 bits cannot be carried; the content then
// starts over from state 0 on the next line.
struct markupLexer final : Tokenizer {
  explicit markupLexer(bool h, const Tokenizer* scriptLex = nullptr,
                       const Tokenizer* styleLex = nullptr)
      : html(h), script(scriptLex), style(styleLex) {}

  bool html = false;
  const Tokenizer* script = nullptr;
  const Tokenizer* style = nullptr;

  uint64_t Tokenize(std::string_view line, uint64_t state, std::vector<Token>* out) const override;
};

// One token per line of a unified diff; the state is always 0.
uint64_t tokenizeDiff(std::string_view line, uint64_t state, std::vector<Token>* out);

// toks with the bytes [from, to) carrying kind k; overlapping tokens are cut
// and keep their own kind outside the range.
std::vector<Token> relabel(const std::vector<Token>& toks, int64_t from, int64_t to, TokenKind k);

// Whether text holds a "{" before its first ";" (or has no ";").
bool cssSelectorAhead(std::string_view text);

// The first offset where text continues with pattern under Unicode case
// folding over the pattern's byte length; -1 when none.
int64_t indexFold(std::string_view text, std::string_view pattern);

}  // namespace orvo::editor
