/*
 * Splits one line at a time into tokens of a kind and an end offset, for JSON, TOML, CSS, markup
 * and diffs. The JSON and TOML lexers run their base lexer and then rewrite the tokens it
 * appended; the CSS and markup lexers scan the bytes themselves, and markup passes script and
 * style content to inner tokenizers. What must outlast a line break is packed into the returned
 * state word, which the caller gives to the call for the next line. Tokens follow one append rule:
 * an end that does not advance adds nothing, and a repeated kind extends the last token.
 */
#include "orvo/ui/editor/special.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <string>

namespace orvo::editor {
namespace {

bool specAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool specAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool specAsciiAlnum(unsigned char c) { return specAsciiLetter(c) || specAsciiDigit(c); }
bool specBlank(char c) { return c == ' ' || c == '\t'; }

// Returns line.size() when only blanks are left, so callers compare the result with the size
// before they index.
size_t specSkipBlanks(std::string_view line, size_t p) {
  while (p < line.size() && specBlank(line[p])) p++;
  return p;
}

char specAsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Re-adds toks[from..] to the list with the append rule, in place: the write
// position never passes the read position because the rule only merges.
void specRewriteTail(std::vector<Token>* out, size_t from) {
  // Ends 5, 7 and 9 that have all become Property collapse into one token ending at 9: w stays one
  // past the first while r walks on.
  size_t w = from;
  for (size_t r = from; r < out->size(); r++) {
    const Token t = (*out)[r];
    if (w > from && (*out)[w - 1].End >= t.End) continue;
    if (w > from && (*out)[w - 1].Kind == t.Kind) {
      (*out)[w - 1].End = t.End;
      continue;
    }
    (*out)[w++] = t;
  }
  out->resize(w);
}

}  // namespace

// A string with escapes arrives as several tokens, so the whole run of String and Escape is judged
// by what follows it. In {"a\"b"  : 1 the run is three tokens; after two blanks comes ":", so all
// three become Property. A string whose colon is not on the same line stays String.
uint64_t jsonLexer::Tokenize(std::string_view line, uint64_t state, std::vector<Token>* out) const {
  // Tokens already in out before this call are left alone.
  const size_t first = out->size();
  const uint64_t next = base.Tokenize(line, state, out);
  std::vector<Token>& toks = *out;
  for (size_t i = first; i < toks.size(); i++) {
    if (toks[i].Kind != TokenKind::String) continue;
    size_t j = i + 1;
    while (j < toks.size() &&
           (toks[j].Kind == TokenKind::String || toks[j].Kind == TokenKind::Escape))
      j++;
    const size_t after = specSkipBlanks(line, static_cast<size_t>(toks[j - 1].End));
    if (after < line.size() && line[after] == ':') {
      for (size_t k = i; k < j; k++) toks[k].Kind = TokenKind::Property;
    }
    // The loop's own i++ then lands on j, the first token after the run.
    i = j - 1;
  }
  // Relabelled runs now hold neighbours of one kind, which must be merged to keep the append rule.
  specRewriteTail(out, first);
  return next;
}

// Finds one byte range, the table header or the key, and lays its kind over the base lexer's
// tokens with relabel. Every early return leaves those tokens as they were.
uint64_t tomlLexer::Tokenize(std::string_view line, uint64_t state, std::vector<Token>* out) const {
  const size_t first = out->size();
  const uint64_t next = base.Tokenize(line, state, out);
  // A nonzero state means the line starts inside something still open, such as a multi-line
  // string, where "k = v" is content and not a key.
  if (state != 0) return next;
  const size_t i = specSkipBlanks(line, 0);
  if (i >= line.size()) return next;
  int64_t from = -1;
  int64_t to = -1;
  TokenKind kind = TokenKind::Type;
  if (line[i] == '[') {
    // Taking the last "]" puts both closing brackets of "[[items]]" inside the range.
    const size_t close = line.rfind(']');
    if (close != std::string_view::npos && close > i) {
      from = static_cast<int64_t>(i);
      to = static_cast<int64_t>(close + 1);
    }
  } else if (const size_t eq = line.find('='); eq != std::string_view::npos && eq > i) {
    std::string_view key = line.substr(i, eq - i);
    // A quote leaves a quoted key as String, and a "#" keeps a comment such as "# a = b" from
    // being read as a key.
    if (key.find_first_of("\"'#") == std::string_view::npos) {
      // For "name = 'x'", eq is 5 and end backs up over the blank to 4, so the range is [0, 4) and
      // the blank stays Text.
      size_t end = eq;
      while (end > i && specBlank(line[end - 1])) end--;
      from = static_cast<int64_t>(i);
      to = static_cast<int64_t>(end);
      kind = TokenKind::Property;
    }
  }
  if (from < 0 || to <= from) return next;
  // relabel counts from offset 0 of the line, so it gets this call's tokens only, as a copy,
  // because out is cut back to first before the result is added.
  const std::vector<Token> mine(out->begin() + static_cast<std::ptrdiff_t>(first), out->end());
  const std::vector<Token> changed = relabel(mine, from, to, kind);
  out->resize(first);
  lexOut o{out};
  for (const Token& t : changed) o.add(t.End, t.Kind);
  return next;
}

// Each token yields up to three pieces: before, inside and after the range. With ends 3, 6, 9 and
// the range [2, 7), the first token gives 2 in its own kind and 3 in k, the second 6 in k, the
// third 7 in k and 9 in its own kind; merging leaves ends 2, 7, 9.
std::vector<Token> relabel(const std::vector<Token>& toks, int64_t from, int64_t to, TokenKind k) {
  std::vector<Token> result;
  lexOut o{&result};
  int64_t start = 0;
  for (const Token& t : toks) {
    if (start < from) o.add(std::min(t.End, from), t.Kind);
    if (t.End > from && start < to) o.add(std::min(t.End, to), k);
    if (t.End > to) o.add(t.End, t.Kind);
    start = t.End;
  }
  return result;
}

// cssLexer::Tokenize answers the same question with cursors that move along the line; the two must
// agree.
bool cssSelectorAhead(std::string_view text) {
  const size_t brace = text.find('{');
  if (brace == std::string_view::npos) return false;
  const size_t semi = text.find(';');
  return semi == std::string_view::npos || brace < semi;
}

// Compares folded slices of the pattern's byte length at every offset, so a spelling that takes
// more or fewer bytes than the pattern is not found. Ill-formed UTF-8, including a character cut
// by a slice, converts to replacement characters instead of stopping the search.
int64_t indexFold(std::string_view text, std::string_view pattern) {
  if (pattern.empty()) return 0;
  if (pattern.size() > text.size()) return -1;
  icu::UnicodeString want = icu::UnicodeString::fromUTF8(
      icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
  want.foldCase(U_FOLD_CASE_DEFAULT);
  // A plain-ASCII first character folds to itself lowered, which rejects most
  // offsets without building a folded copy of the text.
  const UChar lead = want.isEmpty() ? 0 : want.charAt(0);
  for (size_t i = 0; i + pattern.size() <= text.size(); i++) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Both sides must be ASCII for the shortcut. A non-ASCII character can fold to an ASCII one,
    // as the Kelvin sign U+212A folds to "k", so those offsets take the full comparison.
    if (c < 0x80 && lead < 0x80 && static_cast<UChar>(specAsciiLower(static_cast<char>(c))) != lead)
      continue;
    icu::UnicodeString got = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data() + i, static_cast<int32_t>(pattern.size())));
    got.foldCase(U_FOLD_CASE_DEFAULT);
    if (got == want) return static_cast<int64_t>(i);
  }
  return -1;
}

// ---- CSS ----

namespace {

bool cssNameByte(unsigned char c) { return specAsciiAlnum(c) || c == '_' || c == '-'; }
// Counting bytes from 0x80 up as word bytes keeps a multi-byte UTF-8 character in one token.
bool cssWordByte(unsigned char c) { return cssNameByte(c) || c >= 0x80; }

}  // namespace

// Each round classifies the byte at p and sets e beyond it, so the loop always advances. Comment
// and depth come from the state word; inValue, true between a declaration's colon and the next
// ";", "{" or "}", starts false on every line.
uint64_t cssLexer::Tokenize(std::string_view line, uint64_t state, std::vector<Token>* out) const {
  lexOut o{out};
  bool comment = (state & 0xf) != 0;
  int depth = static_cast<int>((state >> 8) & 0xff);
  bool inValue = false;
  const size_t n = line.size();
  // Reads past the end give 0, which matches no class below, so lookahead needs no bounds checks.
  auto at = [&](size_t i) -> unsigned char {
    return i < n ? static_cast<unsigned char>(line[i]) : 0;
  };
  auto runOf = [&](size_t i, auto pred) {
    while (i < n && pred(static_cast<unsigned char>(line[i]))) i++;
    return i;
  };
  // cssSelectorAhead of the line from i on; the colons it is asked at only
  // grow, so each search answers the colons up to the "{" or ";" it found.
  nextByte brace{'{'};
  nextByte semi{';'};
  auto selectorAhead = [&](size_t i) {
    const size_t open = brace.find(line, i);
    const size_t end = semi.find(line, i);
    return open != std::string_view::npos && (end == std::string_view::npos || open < end);
  };
  size_t p = 0;
  while (p < n) {
    const unsigned char c = at(p);
    size_t e = p + 1;
    TokenKind k = TokenKind::Text;
    if (comment) {
      const size_t close = line.find("*/", p);
      if (close == std::string_view::npos) {
        e = n;
      } else {
        e = close + 2;
        comment = false;
      }
      k = TokenKind::Comment;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      k = TokenKind::Text;
    } else if (c == '/' && at(p + 1) == '*') {
      e = p + 2;
      comment = true;
      k = TokenKind::Comment;
    } else if (c == '/' && at(p + 1) == '/' && !(p > 0 && line[p - 1] == ':')) {
      e = n;
      k = TokenKind::Comment;
    } else if (c == '"' || c == '\'') {
      e = p + 1;
      while (e < n && line[e] != static_cast<char>(c)) e += line[e] == '\\' ? 2 : 1;
      // An escape at the end of the line can push e past n, and min brings it back. An unclosed
      // string ends with its line, since the state word has no bit for it.
      e = std::min(e + 1, n);
      k = TokenKind::String;
    } else if (c == '{') {
      // The depth has eight bits in the state word, so it stops at 255 rather than spill into the
      // bits above.
      depth = std::min(depth + 1, 255);
      inValue = false;
      k = TokenKind::Punctuation;
    } else if (c == '}') {
      // A surplus "}" leaves the depth at 0; a negative one would set high bits when packed.
      depth = std::max(depth - 1, 0);
      inValue = false;
      k = TokenKind::Punctuation;
    } else if (c == ';') {
      inValue = false;
      k = TokenKind::Punctuation;
    } else if (c == '@') {
      e = runOf(p + 1, cssNameByte);
      k = TokenKind::Keyword;
    } else if (c == '$' && cssNameByte(at(p + 1))) {
      e = runOf(p + 1, cssNameByte);
      k = TokenKind::Variable;
    } else if (c == '#' && inValue) {
      e = runOf(p + 1, [](unsigned char b) { return specAsciiAlnum(b) || b == '_'; });
      k = TokenKind::Number;
    } else if (specAsciiDigit(c) ||
               ((c == '+' || c == '-' || c == '.') && inValue && specAsciiDigit(at(p + 1)))) {
      e = runOf(p + 1, [](unsigned char b) { return specAsciiDigit(b) || b == '.'; });
      // The unit joins the number, so "-4px" is one token. The lone "-" in "100% - var(" has no
      // digit after it and is read as a word below.
      e = runOf(e, [](unsigned char b) { return (b >= 'a' && b <= 'z') || b == '%'; });
      k = TokenKind::Number;
    } else if (c < 0x80 && !cssNameByte(c)) {
      // A colon opens a value only inside braces, outside a value and with no "{" ahead before a
      // ";". In "a { color: red; }" the depth is 1 and no further "{" follows, so the value
      // begins; in "a:hover {" the colon starts a Keyword instead.
      if (c == ':' && !inValue && depth >= 1 && !selectorAhead(p)) {
        inValue = true;
        k = TokenKind::Punctuation;
      } else if (c == ':') {
        e = runOf(p + 1, [](unsigned char b) { return cssNameByte(b) || b == ':'; });
        k = TokenKind::Keyword;
      } else if ((c == '#' || c == '.') && !inValue && cssNameByte(at(p + 1))) {
        e = runOf(p + 1, cssNameByte);
        k = TokenKind::Type;
      } else if (c == '!' && line.substr(p).starts_with("!important")) {
        e = p + 10;
        k = TokenKind::Keyword;
      } else {
        k = std::string_view("(),[]").find(static_cast<char>(c)) != std::string_view::npos
                ? TokenKind::Punctuation
                : TokenKind::Operator;
      }
    } else {
      // Here c is a name byte or at least 0x80, so the run holds at least one byte and p moves on.
      e = runOf(p, cssWordByte);
      const std::string_view word = line.substr(p, e - p);
      const size_t q = specSkipBlanks(line, e);
      const char next = q < n ? line[q] : 0;
      if (inValue) {
        k = next == '('              ? TokenKind::Function
            : word.starts_with("--") ? TokenKind::Variable
                                     : TokenKind::Constant;
      } else if (depth >= 1 && next == ':' && !selectorAhead(q)) {
        // The question is asked at the colon q, not at the word, so a nested "a:hover {" keeps "a"
        // as Tag.
        k = TokenKind::Property;
      } else {
        k = word.starts_with("--") ? TokenKind::Variable : TokenKind::Tag;
      }
    }
    o.add(static_cast<int64_t>(e), k);
    p = e;
  }
  return (comment ? 1u : 0u) | (static_cast<uint64_t>(depth) << 8);
}

// ---- Markup ----

namespace {

// These numbers are stored as they are in the low four bits of the state word, and stateBroken
// tests for them by value, so renumbering changes both.
enum : int {
  kMarkText = 0,
  kMarkTag = 1,
  kMarkComment = 2,
  kMarkDouble = 3,
  kMarkSingle = 4,
  kMarkCdata = 5,
  kMarkScript = 6,
  kMarkStyle = 7,
};

// The embedded state is shifted up by 16, which leaves 64 - 16 = 48 bits for it.
constexpr uint64_t kEmbeddedLimit = uint64_t{1} << 48;

bool markNameByte(unsigned char c) {
  return specAsciiAlnum(c) || c == '-' || c == '.' || c == ':' || c == '_';
}

// The second argument must already be lower case; only the first is lowered, and in ASCII only.
bool equalsLower(std::string_view a, std::string_view lower) {
  if (a.size() != lower.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (specAsciiLower(a[i]) != lower[i]) return false;
  }
  return true;
}

}  // namespace

// A state machine over the line: the mode picks the case, which emits tokens, moves p and may
// switch the mode. A round that leaves p in place, at a closing tag right at the start of script
// or style content, switches to text mode, so the loop still ends.
uint64_t markupLexer::Tokenize(std::string_view line, uint64_t state,
                               std::vector<Token>* out) const {
  lexOut o{out};
  int mode = static_cast<int>(state & 0xf);
  int pending = static_cast<int>((state >> 4) & 0x3);
  uint64_t embedded = state >> 16;
  // Values this lexer does not produce are mapped to plain text and no content kind, so every
  // incoming word is usable.
  if (mode > kMarkStyle) mode = kMarkText;
  if (pending > 2) pending = 0;
  if (mode != kMarkScript && mode != kMarkStyle) embedded = 0;
  const size_t n = line.size();
  auto emit = [&](size_t e, TokenKind k) {
    o.add(static_cast<int64_t>(e), k);
    return e;
  };
  // Returns the new position and whether the closer was found. Without it the rest of the line is
  // taken and the mode stays, which is how the construct continues on the next line.
  auto through = [&](size_t p, std::string_view closer, TokenKind k) {
    const size_t at = line.find(closer, p);
    if (at == std::string_view::npos) return std::pair{emit(n, k), false};
    return std::pair{emit(at + closer.size(), k), true};
  };
  size_t p = 0;
  while (p < n) {
    const char c = line[p];
    switch (mode) {
      case kMarkText: {
        std::string_view rest = line.substr(p);
        if (rest.starts_with("<!--")) {
          p = emit(p + 4, TokenKind::Comment);
          mode = kMarkComment;
        } else if (rest.starts_with("<![CDATA[")) {
          p = emit(p + 9, TokenKind::String);
          mode = kMarkCdata;
        } else if (c == '<' && (rest.size() > 1 && (rest[1] == '!' || rest[1] == '?'))) {
          // Only the opening word becomes Meta; tag mode reads the rest, so "<?xml v?>" gives Meta
          // "<?xml" and Attribute "v?".
          const size_t end = line.find_first_of("> ", p + 1);
          p = emit(end == std::string_view::npos ? n : end, TokenKind::Meta);
          mode = kMarkTag;
        } else if (c == '<' && rest.size() > 1 &&
                   (rest[1] == '/' || identStart(rest.substr(1), ""))) {
          const bool closing = rest[1] == '/';
          size_t e = emit(p + (closing ? 2 : 1), TokenKind::Punctuation);
          const size_t nameStart = e;
          while (e < n && markNameByte(static_cast<unsigned char>(line[e]))) e++;
          emit(e, TokenKind::Tag);
          const std::string_view name = line.substr(nameStart, e - nameStart);
          pending = 0;
          if (html && !closing) {
            // The kind is only noted here, because attributes, even over several lines, may come
            // before the ">" that starts the content.
            if (equalsLower(name, "script")) pending = 1;
            if (equalsLower(name, "style")) pending = 2;
          }
          p = e;
          mode = kMarkTag;
        } else if (c == '&') {
          size_t e = p + 1;
          // The scan takes up to 32 bytes while the test below accepts 31 at most, so an overlong
          // name is recognized as such. For "&amp;" e stops at p + 4 and the Escape ends at p + 5;
          // a bare "&" becomes one byte of Text.
          while (e < n && e - p - 1 < 32 &&
                 (specAsciiAlnum(static_cast<unsigned char>(line[e])) || line[e] == '#' ||
                  line[e] == '_'))
            e++;
          if (e < n && line[e] == ';' && e - p - 1 <= 31) {
            p = emit(e + 1, TokenKind::Escape);
          } else {
            p = emit(p + 1, TokenKind::Text);
          }
        } else {
          // Starting at p + 1 lets a "<" that opened nothing pass as text itself instead of
          // halting the scan.
          const size_t end = line.find_first_of("<&", p + 1);
          p = emit(end == std::string_view::npos ? n : end, TokenKind::Text);
        }
        break;
      }
      case kMarkTag:
        if (c == '>') {
          p = emit(p + 1, TokenKind::Punctuation);
          mode = pending == 1 ? kMarkScript : pending == 2 ? kMarkStyle : kMarkText;
          pending = 0;
          embedded = 0;
        } else if (line.substr(p).starts_with("/>")) {
          p = emit(p + 2, TokenKind::Punctuation);
          mode = kMarkText;
          pending = 0;
        } else if (c == '"' || c == '\'') {
          p = emit(p + 1, TokenKind::String);
          mode = c == '"' ? kMarkDouble : kMarkSingle;
        } else if (c == '=') {
          p = emit(p + 1, TokenKind::Operator);
        } else if (c == ' ' || c == '\t' || c == '\r') {
          p = emit(p + 1, TokenKind::Text);
        } else {
          // Stopping at "/" lets the next round see "/>" as a whole.
          const size_t end = line.find_first_of(" \t\r=>/\"'", p + 1);
          p = emit(end == std::string_view::npos ? n : end, TokenKind::Attribute);
        }
        break;
      case kMarkDouble:
      case kMarkSingle: {
        auto [e, closed] = through(p, mode == kMarkDouble ? "\"" : "'", TokenKind::String);
        p = e;
        if (closed) mode = kMarkTag;
        break;
      }
      case kMarkCdata: {
        auto [e, closed] = through(p, "]]>", TokenKind::String);
        p = e;
        if (closed) mode = kMarkText;
        break;
      }
      case kMarkComment: {
        auto [e, closed] = through(p, "-->", TokenKind::Comment);
        p = e;
        if (closed) mode = kMarkText;
        break;
      }
      default: {  // script or style content
        const std::string_view closer = mode == kMarkScript ? "</script" : "</style";
        // The closer is looked for before the inner tokenizer runs, so a "</script" inside an
        // inner string or comment ends the content too.
        const int64_t found = indexFold(line.substr(p), closer);
        const size_t end = found < 0 ? n : p + static_cast<size_t>(found);
        const Tokenizer* inner = mode == kMarkScript ? script : style;
        if (inner != nullptr && end > p) {
          std::vector<Token> toks;
          uint64_t next = inner->Tokenize(line.substr(p, end - p), embedded, &toks);
          for (const Token& t : toks) {
            // Inner offsets count from p, and min keeps a token from reaching past the slice into
            // the closing tag.
            o.add(static_cast<int64_t>(p) + std::min<int64_t>(t.End, end - p), t.Kind);
          }
          embedded = next < kEmbeddedLimit ? next : 0;
        }
        // Covers the content when there is no inner tokenizer, or what it left uncovered; when its
        // tokens reach end, this adds nothing.
        if (end > p) emit(end, TokenKind::Text);
        p = end;
        // The closer is not consumed: p stands on its "<", and text mode reads it as an ordinary
        // closing tag.
        if (found >= 0) {
          mode = kMarkText;
          embedded = 0;
        }
        break;
      }
    }
  }
  return static_cast<uint64_t>(mode) | (static_cast<uint64_t>(pending) << 4) | (embedded << 16);
}

// ---- Diff ----

uint64_t tokenizeDiff(std::string_view line, uint64_t, std::vector<Token>* out) {
  // Returning here also keeps line[0] below within bounds.
  if (line.empty()) return 0;
  lexOut o{out};
  const auto whole = [&](TokenKind k) { o.add(static_cast<int64_t>(line.size()), k); };
  static constexpr std::string_view kMetaStarts[] = {
      "+++",          "---",        "diff ",   "index ",   "new file",
      "deleted file", "similarity", "rename ", "old mode", "new mode"};
  // Must run before the switch on the first byte, which would take "--- a/x" as Deleted and "+++
  // b/x" as Inserted.
  for (std::string_view s : kMetaStarts) {
    if (line.starts_with(s)) {
      whole(TokenKind::Meta);
      return 0;
    }
  }
  if (line.starts_with("@@")) {
    const size_t second = line.find("@@", 2);
    if (second == std::string_view::npos) {
      whole(TokenKind::Keyword);
    } else {
      o.add(static_cast<int64_t>(second + 2), TokenKind::Keyword);
      // Labels what follows the second "@@". In "@@ -1 +1 @@" second is 9 and the first token ends
      // at 11, the whole line, so nothing is added.
      whole(TokenKind::Function);
    }
    return 0;
  }
  switch (line[0]) {
    case '+':
    case '>':
      whole(TokenKind::Inserted);
      break;
    case '-':
    case '<':
      whole(TokenKind::Deleted);
      break;
    case '\\':
      whole(TokenKind::Comment);
      break;
    default:
      whole(TokenKind::Text);
  }
  return 0;
}

}  // namespace orvo::editor
