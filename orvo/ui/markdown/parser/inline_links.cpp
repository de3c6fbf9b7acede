// Links: labels, destinations, titles, angle-bracket autolinks and link
// reference definitions.

#include <array>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/inline_parser.h"
#include "orvo/ui/markdown/parser/unicode.h"

namespace orvo::markdown::parser::detail {

namespace {

// Counted in bytes between the brackets, escapes included.
constexpr int kMaxLabel = 999;
constexpr int kMaxParens = 32;

// The bytes of a destination without angle brackets that neither end it,
// nest, escape nor need decoding.
constexpr std::array<bool, 256> kDestinationPlain = [] {
  // Starting at 0x21 leaves controls and the space out, while bytes from 0x80 up count as plain,
  // so UTF-8 text passes through unread.
  std::array<bool, 256> plain{};
  for (int c = 0x21; c < 256; c++) plain[static_cast<size_t>(c)] = true;
  for (unsigned char c : {'\\', '&', '(', ')', '\x7F'}) plain[c] = false;
  return plain;
}();

}  // namespace

// Passes at most one line end, so it stops in front of a blank line. The result tells whether
// anything was skipped, which callers need where a title must stand apart from its destination.
bool InlineParser::spnl() {
  int start = pos;
  int n = len(s);
  auto skip = [&] {
    while (pos < n && (s[static_cast<size_t>(pos)] == ' ' || s[static_cast<size_t>(pos)] == '\t'))
      pos++;
  };
  skip();
  if (pos < n && s[static_cast<size_t>(pos)] == '\n') {
    pos++;
    skip();
  }
  return pos != start;
}

// Returns the length with both brackets, so "[]" gives 2, or 0 with pos where it was.
int InlineParser::parseLinkLabel() {
  int n = len(s);
  if (pos >= n || s[static_cast<size_t>(pos)] != '[') return 0;
  int i = pos + 1;
  while (i < n) {
    char c = s[static_cast<size_t>(i)];
    if (c == '\\') {
      // The escaped character is passed unseen, so "\]" does not end the label. This can carry i
      // past n, which the test after the loop catches.
      i += 2;
    } else if (c == '[') {
      return 0;
    } else if (c == ']') {
      break;
    } else {
      i++;
    }
    // Gives up early, so that an unclosed bracket does not read the rest of a long text. The exact
    // limit is tested after the loop.
    if (i - pos - 1 > kMaxLabel + 1) return 0;
  }
  if (i >= n || i - pos - 1 > kMaxLabel) return 0;
  int length = i + 1 - pos;
  pos = i + 1;
  return length;
}

// Moves pos and sets *dest on success alone. *dest views the text itself, or a copy held by keep
// when escapes had to be decoded.
bool InlineParser::parseLinkDestination(std::string_view* dest) {
  int n = len(s);
  if (pos < n && s[static_cast<size_t>(pos)] == '<') {
    int i = pos + 1;
    while (i < n) {
      char c = s[static_cast<size_t>(i)];
      if (c == '\\' && i + 1 < n &&
          isASCIIPunct(static_cast<unsigned char>(s[static_cast<size_t>(i + 1)]))) {
        i += 2;
        continue;
      }
      if (c == '>') break;
      if (c == '\n' || c == '<') return false;
      i++;
    }
    if (i >= n) return false;
    std::string_view raw = s.substr(static_cast<size_t>(pos + 1), static_cast<size_t>(i - pos - 1));
    *dest = needsUnescape(raw) ? keep(unescapeString(raw)) : raw;
    pos = i + 1;
    return true;
  }
  int start = pos;
  int i = pos;
  // Balanced parentheses belong to the destination and the first unbalanced ")" ends it: from
  // "a(b)c)" the result is "a(b)c".
  int depth = 0;
  // Whether the destination holds a backslash or an ampersand (see
  // needsUnescape), noted while it is read rather than read again.
  bool escapes = false;
  while (i < n) {
    // Destinations are long runs of bytes that matter to none of the tests
    // below: skip those first.
    while (i < n && kDestinationPlain[static_cast<unsigned char>(s[static_cast<size_t>(i)])]) i++;
    if (i >= n) break;
    unsigned char c = static_cast<unsigned char>(s[static_cast<size_t>(i)]);
    if (c == '&') {
      escapes = true;
      i++;
      continue;
    }
    if (c == '\\') escapes = true;
    if (c == '\\' && i + 1 < n &&
        isASCIIPunct(static_cast<unsigned char>(s[static_cast<size_t>(i + 1)]))) {
      i += 2;
      continue;
    }
    if (c == '(') {
      depth++;
      if (depth > kMaxParens) return false;
      i++;
      continue;
    }
    if (c == ')') {
      if (depth == 0) break;
      depth--;
      i++;
      continue;
    }
    if (c <= 0x20 || c == 0x7F) break;
    i++;
  }
  // An empty destination passes just in front of a ")", as in "[a]()".
  if (i == start && !(i < n && s[static_cast<size_t>(i)] == ')')) return false;
  if (depth != 0) return false;
  std::string_view raw = s.substr(static_cast<size_t>(start), static_cast<size_t>(i - start));
  *dest = escapes ? keep(unescapeString(raw)) : raw;
  pos = i;
  return true;
}

// Takes a title in double quotes, single quotes or parentheses; line ends may occur inside. On
// failure pos and *title are unchanged, so the caller can go on without a title.
bool InlineParser::parseLinkTitle(std::string_view* title) {
  int n = len(s);
  if (pos >= n) return false;
  char open = s[static_cast<size_t>(pos)];
  char close;
  if (open == '"' || open == '\'') {
    close = open;
  } else if (open == '(') {
    close = ')';
  } else {
    return false;
  }
  int i = pos + 1;
  while (i < n) {
    char c = s[static_cast<size_t>(i)];
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == close) break;
    if (open == '(' && c == '(') return false;
    i++;
  }
  if (i >= n) return false;
  std::string_view raw = s.substr(static_cast<size_t>(pos + 1), static_cast<size_t>(i - pos - 1));
  *title = needsUnescape(raw) ? keep(unescapeString(raw)) : raw;
  pos = i + 1;
  return true;
}

// Looks from the "<" at pos without moving pos or adding a node. *end is set just past the ">". A
// text that fails as a URI is read again from its first character as an e-mail address.
bool InlineParser::scanAutolink(int* end, bool* email) {
  int n = len(s);
  int i = pos + 1;
  // URI: scheme of 2 to 32 characters, ":", then no controls, spaces, "<" or ">".
  if (i < n && isASCIILetter(static_cast<unsigned char>(s[static_cast<size_t>(i)]))) {
    int k = i + 1;
    while (k < n) {
      unsigned char c = static_cast<unsigned char>(s[static_cast<size_t>(k)]);
      if (isASCIIAlnum(c) || c == '+' || c == '.' || c == '-') {
        k++;
      } else {
        break;
      }
    }
    // The first letter counts: "<ab:c>" passes, "<a:c>" has a scheme of one letter and does not.
    int scheme = k - i;
    if (scheme >= 2 && scheme <= 32 && k < n && s[static_cast<size_t>(k)] == ':') {
      k++;
      while (k < n) {
        unsigned char c = static_cast<unsigned char>(s[static_cast<size_t>(k)]);
        if (c <= 0x20 || c == '<' || c == '>') break;
        k++;
      }
      if (k < n && s[static_cast<size_t>(k)] == '>') {
        *end = k + 1;
        *email = false;
        return true;
      }
    }
  }
  // E-mail address.
  int k = i;
  while (k < n) {
    unsigned char c = static_cast<unsigned char>(s[static_cast<size_t>(k)]);
    if (isASCIIAlnum(c) || std::string_view(".!#$%&'*+/=?^_`{|}~-").find(static_cast<char>(c)) !=
                               std::string_view::npos) {
      k++;
    } else {
      break;
    }
  }
  if (k == i || k >= n || s[static_cast<size_t>(k)] != '@') return false;
  k++;
  for (;;) {
    int labelStart = k;
    while (k < n && (isASCIIAlnum(static_cast<unsigned char>(s[static_cast<size_t>(k)])) ||
                     s[static_cast<size_t>(k)] == '-')) {
      k++;
    }
    int label = k - labelStart;
    // The length is tested first, which keeps the two index reads in range when the label is
    // empty, as after a trailing dot.
    if (label < 1 || label > 63 || s[static_cast<size_t>(labelStart)] == '-' ||
        s[static_cast<size_t>(k - 1)] == '-') {
      return false;
    }
    if (k < n && s[static_cast<size_t>(k)] == '.') {
      k++;
      continue;
    }
    break;
  }
  if (k >= n || s[static_cast<size_t>(k)] != '>') return false;
  *end = k + 1;
  *email = true;
  return true;
}

// Reads one definition at the start of text and returns the bytes it takes up, or 0 with nothing
// defined. It borrows s, pos and d so that the link helpers can be used, and puts them back on
// every way out.
int InlineParser::parseReference(Document& doc, std::string_view text, int at) {
  std::string_view savedS = s;
  int savedPos = pos;
  Document* savedD = d;
  d = &doc;
  s = text;
  pos = 0;
  auto fail = [&] {
    s = savedS;
    pos = savedPos;
    d = savedD;
    return 0;
  };
  int n = len(s);
  int labelLen = parseLinkLabel();
  if (labelLen == 0) return fail();
  std::string_view label = s.substr(1, static_cast<size_t>(labelLen - 2));
  if (pos >= n || s[static_cast<size_t>(pos)] != ':') return fail();
  pos++;
  spnl();
  std::string_view dest;
  if (!parseLinkDestination(&dest)) return fail();
  int beforeTitle = pos;
  spnl();
  std::string_view title;
  // A title must be set off from the destination by white space; without a title, pos goes back to
  // where the destination ended.
  bool hasTitle = pos != beforeTitle && parseLinkTitle(&title);
  if (!hasTitle) pos = beforeTitle;
  auto atLineEnd = [&] {
    int k = pos;
    while (k < n && (s[static_cast<size_t>(k)] == ' ' || s[static_cast<size_t>(k)] == '\t')) k++;
    if (k < n && s[static_cast<size_t>(k)] != '\n') return false;
    pos = k;
    return true;
  };
  // Text after the title spoils the title, but not a definition whose own line is complete. In
  // "[a]: /u", then "\"t\" x" on the next line, pos returns to the end of "/u", and the definition
  // takes 8 bytes with its line end.
  if (!atLineEnd()) {
    if (!hasTitle) return fail();
    hasTitle = false;
    title = {};
    pos = beforeTitle;
    if (!atLineEnd()) return fail();
  }
  if (pos < n && s[static_cast<size_t>(pos)] == '\n') pos++;
  std::string key = normalizeLabel(label);
  if (key.empty()) return fail();
  linkRef ref;
  // Copied, since dest and title may view the text or the parser's own storage, neither of which
  // belongs to the definition.
  ref.dest = std::string(dest);
  ref.title = std::string(title);
  ref.at = at;
  doc.defineReference(std::move(key), std::move(ref));
  int used = pos;
  s = savedS;
  pos = savedPos;
  d = savedD;
  return used;
}

}  // namespace orvo::markdown::parser::detail
