/*
 * Runs a language's tokenizer over one line and checks its output: the token list against the
 * line's length, the state word against the bits that language uses. A caller threads one state
 * variable through tokenizeExact line by line and hands each result to the two checks, which
 * return the first broken rule as text.
 */
#include "orvo/ui/editor/properties_test_support.h"

#include <algorithm>
#include <memory>

namespace orvo::editor {

std::vector<Token> tokenizeExact(const Language& lang, std::string_view line, uint64_t& state) {
  // An empty line gets a one-byte buffer but still a zero-length view. Tokens hold end offsets,
  // not pointers, so they stay usable once the buffer is freed.
  auto exact = std::make_unique<char[]>(line.empty() ? 1 : line.size());
  std::copy(line.begin(), line.end(), exact.get());
  std::vector<Token> toks;
  state = lang.Tokenizer->Tokenize(std::string_view(exact.get(), line.size()), state, &toks);
  return toks;
}

std::string tokensBroken(std::string_view line, const std::vector<Token>& toks) {
  int64_t at = 0;
  for (size_t t = 0; t < toks.size(); t++) {
    // With at starting at 0, this also catches a first token that ends at 0.
    if (toks[t].End <= at) {
      return "token " + std::to_string(t) + " ends at " + std::to_string(toks[t].End) +
             ", not after " + std::to_string(at);
    }
    if (t > 0 && toks[t].Kind == toks[t - 1].Kind) {
      return "tokens " + std::to_string(t - 1) + " and " + std::to_string(t) + " are of one kind";
    }
    at = toks[t].End;
  }
  if (at != static_cast<int64_t>(line.size())) {
    return "the tokens end at " + std::to_string(at) + " of a line of " +
           std::to_string(line.size()) + " bytes";
  }
  return "";
}

std::string stateBroken(const Language& lang, uint64_t state) {
  const std::string_view name = lang.Name;
  const auto broken = [&](std::string_view rule) {
    return lang.Name + " state " + std::to_string(state) + ": " + std::string(rule);
  };
  if (name == "Diff") {
    if (state != 0) return broken("a diff carries nothing from line to line");
  } else if (name == "CSS") {
    if ((state & ~uint64_t{0xff01}) != 0) return broken("bits beyond the comment and the depth");
  } else if (name == "HTML" || name == "XML") {
    const uint64_t mode = state & 0xf;
    if (mode > 7) return broken("no such mode");
    if (((state >> 4) & 3) > 2) return broken("no such content kind");
    if ((state & 0xffc0) != 0) return broken("bits between the content kind and the content");
    // Bits 16 and up belong to the inner tokenizer, which runs in modes 6 and 7 only.
    if (mode != 6 && mode != 7 && (state >> 16) != 0) {
      return broken("an embedded state outside script or style");
    }
    if (name == "XML" && mode >= 6) return broken("script or style content in XML");
  } else if (name == "Markdown") {
    if ((state >> 55) != 0) return broken("bits beyond the fence");
    const bool fence = (state >> 40) & 1;
    // Bit 40 marks an open fence; without it, bit 54 alone may be set.
    if (!fence && (state & ~(uint64_t{1} << 54)) != 0) return broken("a fence's state outside one");
    // The value may equal the table's size, which leaves room for 0 beside one number per
    // language.
    if (((state >> 46) & 0xff) > Languages().size()) return broken("no such fenced language");
  } else if ((state >> 40) != 0) {
    // The generic lexer, also under JSON and TOML.
    return broken("bits beyond the generic lexer's 40");
  }
  return "";
}

}  // namespace orvo::editor
