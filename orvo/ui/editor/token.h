#pragma once

// The token record shared by every lexer of code highlighting. A tokenizer
// turns one line (without its line break) into contiguous tokens starting at
// byte 0 and returns a 64-bit state word that carries what is still open at
// the line's end into the call for the next line; a state word is only ever
// handed back to the tokenizer that made it. Offsets are bytes of the UTF-8
// line, never characters.
//
//   std::vector<Token> toks;
//   uint64_t state = 0;
//   for (std::string_view line : lines) {
//     toks.clear();
//     state = lex.Tokenize(line, state, &toks);
//   }
//
// Thread contract: tokens are plain values; tokenizers keep all state in the
// call and may be used from any thread at once.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace orvo::editor {

enum class TokenKind : uint8_t {
  Text = 0,
  Keyword,
  Type,
  Function,
  Variable,
  Property,
  Constant,
  Number,
  String,
  Escape,
  Regexp,
  Comment,
  Operator,
  Punctuation,
  Tag,
  Attribute,
  Meta,
  Heading,
  Emphasis,
  Strong,
  Link,
  Code,
  Inserted,
  Deleted,
  Invalid,
};

inline constexpr int kTokenKinds = 25;

struct Token {
  int64_t End = 0;  // exclusive byte offset in the line
  TokenKind Kind = TokenKind::Text;

  bool operator==(const Token&) const = default;
};

// Appends the tokens of line to *out and returns the state for the next line.
class Tokenizer {
 public:
  virtual ~Tokenizer() = default;
  virtual uint64_t Tokenize(std::string_view line, uint64_t state,
                            std::vector<Token>* out) const = 0;
};

// A plain function usable wherever a Tokenizer is expected.
class TokenizerFunc final : public Tokenizer {
 public:
  using Func = std::function<uint64_t(std::string_view, uint64_t, std::vector<Token>*)>;
  explicit TokenizerFunc(Func f) : f_(std::move(f)) {}
  uint64_t Tokenize(std::string_view line, uint64_t state, std::vector<Token>* out) const override {
    return f_(line, state, out);
  }

 private:
  Func f_;
};

// The token list a lexer appends to, with the one append rule every lexer
// uses: nothing when the last token already reaches e, a longer last token
// when it has the same kind, else a new token. Runs of one kind therefore
// come out as one token.
struct lexOut {
  std::vector<Token>* tokens = nullptr;

  void add(int64_t e, TokenKind k) const;
};

// A word table from items that are kinds (setting the current kind, Text at
// first) and strings (split at white space; each word entered with the
// current kind, a later entry replacing an earlier one).
using wordTable = std::unordered_map<std::string, TokenKind>;
using wordItem = std::variant<TokenKind, std::string_view>;
wordTable words(std::initializer_list<wordItem> items);

}  // namespace orvo::editor
