#pragma once

// The generic table-driven line lexer. It knows no language: a language is
// one `lexer` record of comment delimiters, string forms, a word table and a
// few switches, built once and only read afterwards, so one record may be
// used from any number of threads at once.
//
// State word of this lexer: bits 0-7 the mode (0 code, 1-31 inside that
// block comment pair, 1-based, 32-255 inside string form mode - 32), bits
// 8-15 the depth of a nesting comment, bits 16-39 up to three frames of open
// embedded expressions (newest lowest; a frame is the form index + 1 in its
// upper 5 bits and the braces still open inside it, 0-7, in its lower 3),
// bits 40-63 always 0. A state this lexer did not make is read as code.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/ui/editor/token.h"

namespace orvo::editor {

struct lexString {
  std::string open;
  std::string close;  // empty: the opener alone forms the token
  char escape = 0;    // 0: none
  bool multiline = false;
  std::string interpOpen;  // opener of an embedded expression, such as "${"
  std::string interpClose;
  std::string prefix;   // identifier that must stand right before the opener
  bool dollar = false;  // "$" references inside the string are variables
  TokenKind kind = TokenKind::String;
};

struct lexer final : Tokenizer {
  std::vector<std::string> lineComments;
  std::vector<std::pair<std::string, std::string>> blockComments;  // at most 31
  bool nestComments = false;
  std::vector<lexString> strings;  // at most 224; interpolating forms among the first 31
  wordTable words;
  bool foldCase = false;
  std::string identChars;  // "-" and "." here continue an identifier, never start one
  bool capitalTypes = false;
  bool calls = false;
  bool keys = false;
  char decorator = 0;
  bool directives = false;
  bool regexps = false;
  bool variables = false;
  std::string operators;

  uint64_t Tokenize(std::string_view line, uint64_t state, std::vector<Token>* out) const override;
};

// Whether text begins with a character that may start an identifier.
bool identStart(std::string_view text, std::string_view extra);
// Whether text begins with a character that may continue an identifier.
bool identPart(std::string_view text, std::string_view extra);
// The first character of text (U+FFFD for an invalid byte or empty text).
char32_t firstRune(std::string_view text);
// The end of the shell-style reference whose "$" is at p.
size_t dollarEnd(std::string_view line, size_t p);

// The first c at or after an offset of one line, for a lexer that asks at
// offsets that mostly grow: the line is searched again only when the offset
// passed the last answer or went back before the last search, so that a
// line is read once for all its questions rather than once per question.
struct nextByte {
  char c = 0;
  size_t from = std::string_view::npos;  // the last search's start; npos: none yet
  size_t at = std::string_view::npos;    // its answer

  size_t find(std::string_view line, size_t offset);
};

}  // namespace orvo::editor
