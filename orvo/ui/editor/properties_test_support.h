#pragma once

// The rules every tokenizer of the language table keeps, as checks that say
// what broke rather than assert: the property tests and the fuzz harness of
// code highlighting (tools/fuzz) apply the same ones.
//
//   std::string broken = tokensBroken(line, toks);  // "" when they hold

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "orvo/ui/editor/languages.h"
#include "orvo/ui/editor/token.h"

namespace orvo::editor {

// The tokens of line from state, read from a copy of exactly its size, so
// that a read past its end is caught by the address sanitizer; state
// becomes the state after it.
std::vector<Token> tokenizeExact(const Language& lang, std::string_view line, uint64_t& state);

// Whether toks cover line from its first byte to its last, each token
// longer than none and no two neighbours of one kind; empty when they do.
std::string tokensBroken(std::string_view line, const std::vector<Token>& toks);

// Whether state keeps to the layout of the state words of lang's tokenizer;
// empty when it does.
std::string stateBroken(const Language& lang, uint64_t state);

}  // namespace orvo::editor
