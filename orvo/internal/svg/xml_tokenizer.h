#pragma once

// xmlTokenizer is the forgiving, streaming XML reader under the SVG parser.
// It yields start tags (names split into prefix and local part), end tags and
// character data (CDATA sections included); comments, processing
// instructions and declarations are consumed silently. It resolves only the
// five predefined entities and numeric character references; anything else
// that looks like an entity stays as text. Attribute values may be unquoted (a
// run of letters, digits, "_", ":" and "-") or missing (the value is then the
// attribute's own name). An end tag that does not match the innermost open
// element closes open elements, innermost first, until one of its name.
//
// When the XML declaration names an encoding other than UTF-8, the rest of the
// input is passed through a character-set hook first.
//
// Errors carry a SyntaxError payload (base::As<SyntaxError>). Reading is lazy:
// input after the point where the caller stops asking is never looked at.
//
// Not thread-safe; one tokenizer per parse.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace orvo::svg {

// The tokenizer's error: where and what.
struct SyntaxError {
  int line = 0;
  std::string message;
};

struct xmlName {
  std::string space;  // the prefix, empty for none
  std::string local;
};

struct xmlAttr {
  xmlName name;
  std::string value;
};

enum class TokenKind { kStart, kEnd, kText, kDone };

struct xmlToken {
  TokenKind kind = TokenKind::kDone;
  xmlName name;                // start and end tags
  std::vector<xmlAttr> attrs;  // start tags
  std::string text;            // character data
};

// Turns the rest of the input into UTF-8, given the declared label in lower
// case.
using CharsetHook = std::function<std::string(std::string_view label, std::string_view rest)>;

class xmlTokenizer {
 public:
  xmlTokenizer(std::string_view input, CharsetHook charset);

  // The next token; kDone once the input is used up with no element
  // left open. Ending inside markup or with open elements is an error.
  [[nodiscard]] base::Result<xmlToken> next();

 private:
  base::Error syntaxError(std::string message) const;
  bool startsWith(std::string_view s) const { return in_.substr(pos_).starts_with(s); }
  bool readName(std::string* out);
  xmlName splitName(const std::string& raw) const;
  base::Result<xmlToken> startTag();
  base::Result<xmlToken> endTag();
  base::Result<xmlToken> text();
  // Comments, declarations and processing instructions; a CDATA section
  // gives a text token.
  base::Result<std::optional<xmlToken>> markup();
  base::Error declaration(std::string_view content);
  base::Error appendText(std::string_view raw, std::string* out) const;
  void skipSpace();

  std::string_view in_;
  size_t pos_ = 0;
  std::string converted_;
  CharsetHook charset_;
  std::vector<std::string> open_;
  // A mismatched end tag still to be matched after closing inner elements.
  std::string pendingClose_;
  bool hasPendingClose_ = false;
  // Set by a self-closing tag: its end comes next.
  bool emptyElement_ = false;
  xmlName emptyName_;
};

}  // namespace orvo::svg
