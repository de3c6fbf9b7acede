/*
 * Splits one line into tokens, driven by the tables of a lexer record. Tokenize unpacks the state
 * word into a lexScan and then loops, letting the current mode choose whether scanRun reads code,
 * a comment or a string. Each of these steps adds tokens by their end offset, may change the mode,
 * and returns the offset where the next step begins. An embedded expression pushes a frame and
 * switches from string to code; its closer pops the frame and resumes the string. At the end of
 * the line the mode, depth and frames are packed again for the next line, while the other scratch
 * fields are dropped.
 */
#include "orvo/ui/editor/lexer.h"

#include <unicode/uchar.h>

#include <algorithm>

#include "base/utf8.h"

namespace orvo::editor {
namespace {

// Tests the general category of the character against the mask that covers all the letter
// categories.
bool isLetterRune(char32_t r) {
  return (U_GET_GC_MASK(static_cast<UChar32>(r)) & U_GC_L_MASK) != 0;
}

bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isWordByte(unsigned char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_'; }

// An empty s never matches, so a delimiter left unset in a string form, such as close or
// interpOpen, is simply inactive. The bound on p also keeps substr from throwing.
bool hasAt(std::string_view line, size_t p, std::string_view s) {
  return !s.empty() && p <= line.size() && line.substr(p).starts_with(s);
}

// The per-call scratch: the line, the output and the state being carried.
struct lexScan {
  std::string_view lineText;
  // The first byte that is not a blank (the line's size when none): a
  // directive's "#" stands there.
  size_t firstInk = 0;
  lexOut out;
  // Mode, depth and interp are the part that outlives the line; Tokenize overwrites them from the
  // incoming state.
  int mode = 0;
  int depth = 0;
  uint64_t interp = 0;
  // Set by a "." so that the next word is taken as a member, not looked up as a keyword. It is not
  // carried over, so every line starts without it.
  bool afterDot = false;
  // Whether a "/" here may open a regular expression rather than divide. It depends on the token
  // before, and starts true because nothing stands before the first one.
  bool regexOK = true;
  // Per byte, the regular-expression scans known to find no closing "/"
  // from it: bit 0 outside a character class, bit 1 inside one. Empty until
  // a scan fails.
  std::vector<uint8_t> regexDead;
};

class scanRun {
 public:
  scanRun(const lexer& l, lexScan& s) : l_(l), s_(s) {}

  // These three need p below the line's size and return an offset beyond p; the loop in Tokenize
  // ends only because of that progress.
  size_t code(size_t p);
  size_t comment(size_t p);
  size_t string(size_t p);

 private:
  bool stringStart(size_t p, std::string_view prefix, size_t* end);
  // The end of the regular expression whose "/" is at p (its flags
  // included), or npos when none closes on the line.
  size_t regexEnd(size_t p);
  bool startsComment(size_t p) const;
  size_t runeEnd(size_t p) const {
    // Advances at least one byte whatever width the decoder reports, so that callers stepping by
    // runes cannot stand still.
    return p + std::max(1, base::DecodeRune(s_.lineText.substr(p)).width);
  }

  const lexer& l_;
  lexScan& s_;
};

// Used to cut a run of operator characters before a comment, whose opener may consist of those
// same characters.
bool scanRun::startsComment(size_t p) const {
  for (const std::string& c : l_.lineComments) {
    if (hasAt(s_.lineText, p, c)) return true;
  }
  for (const auto& [open, close] : l_.blockComments) {
    if (hasAt(s_.lineText, p, open)) return true;
  }
  return false;
}

// Forms are tried in table order and the first match wins, so a longer opener must come before a
// shorter one that begins it: """ before ". The prefix must match exactly; an empty one selects
// the forms without a prefix.
bool scanRun::stringStart(size_t p, std::string_view prefix, size_t* end) {
  for (size_t i = 0; i < l_.strings.size() && i < 224; i++) {
    const lexString& form = l_.strings[i];
    if (form.prefix != prefix || !hasAt(s_.lineText, p, form.open)) continue;
    *end = p + form.open.size();
    // The token runs from the previous token's end, so a prefix such as the r of r"x" becomes part
    // of the string token.
    s_.out.add(static_cast<int64_t>(*end), form.kind);
    s_.afterDot = false;
    s_.mode = 32 + static_cast<int>(i);
    if (form.close.empty()) {
      // Without a closer there is no string body to read, so scanning stays in code, and a
      // following "/" is a division.
      s_.mode = 0;
      s_.regexOK = false;
    }
    return true;
  }
  return false;
}

// Reads one token of code at p. The order of the tests matters: frame closers come before
// punctuation, comments and strings before operators, and numbers before words, because the same
// characters may fit several of them.
size_t scanRun::code(size_t p) {
  std::string_view line = s_.lineText;
  const size_t n = line.size();
  const unsigned char c = static_cast<unsigned char>(line[p]);
  auto emit = [&](size_t e, TokenKind k) {
    s_.out.add(static_cast<int64_t>(e), k);
    return e;
  };

  // Blanks leave afterDot and regexOK alone, so "return /x/" still sees the keyword before the
  // space.
  if (c == ' ' || c == '\t' || c == '\f' || c == '\r') {
    size_t e = p;
    while (e < n && (line[e] == ' ' || line[e] == '\t' || line[e] == '\f' || line[e] == '\r')) e++;
    return emit(e, TokenKind::Text);
  }

  if (s_.interp != 0) {
    const uint64_t frame = s_.interp & 0xff;
    // Undoes the packing: a frame of 25 is form index 2 with one brace open, since 25 >> 3 is 3
    // and 25 & 7 is 1.
    const size_t form = (frame >> 3) - 1;
    int braces = static_cast<int>(frame & 7);
    const std::string& closer = l_.strings[form].interpClose;
    if (c == '{' && closer == "}") {
      // Capped at 7, the most that the three low bits hold; a further step would carry into the
      // form index.
      braces = std::min(braces + 1, 7);
      s_.interp =
          (s_.interp & ~uint64_t{0xff}) | (frame & ~uint64_t{7}) | static_cast<uint64_t>(braces);
      s_.afterDot = false;
      s_.regexOK = true;
      return emit(p + 1, TokenKind::Punctuation);
    }
    // With "}" as closer, only a brace met at count 0 ends the expression. In "${ {a} }" the first
    // "}" lowers the count from 1 to 0 and the second one closes.
    if ((braces == 0 || closer != "}") && hasAt(line, p, closer)) {
      // Dropping the low byte brings the enclosing frame back, and the mode returns to the string
      // that held this expression.
      s_.interp >>= 8;
      s_.mode = 32 + static_cast<int>(form);
      return emit(p + closer.size(), TokenKind::Escape);
    }
    if (c == '}' && braces > 0) {
      braces--;
      s_.interp =
          (s_.interp & ~uint64_t{0xff}) | (frame & ~uint64_t{7}) | static_cast<uint64_t>(braces);
      s_.afterDot = false;
      s_.regexOK = false;
      return emit(p + 1, TokenKind::Punctuation);
    }
  }

  // Block openers are tried before line comments, so that an opener such as "--[[" is not
  // swallowed by a "--" that takes the rest of the line.
  for (size_t i = 0; i < l_.blockComments.size() && i < 31; i++) {
    const std::string& open = l_.blockComments[i].first;
    if (!hasAt(line, p, open)) continue;
    s_.mode = static_cast<int>(i) + 1;
    s_.depth = 0;
    return emit(p + open.size(), TokenKind::Comment);
  }
  for (const std::string& open : l_.lineComments) {
    if (hasAt(line, p, open)) return emit(n, TokenKind::Comment);
  }
  if (size_t end = 0; stringStart(p, "", &end)) return end;

  // Holds only for a "#" that is the first character after the line's leading blanks. Blanks after
  // it are included, so "#  define" is one token.
  if (l_.directives && c == '#' && s_.firstInk >= p) {
    size_t e = p + 1;
    while (e < n && (line[e] == ' ' || line[e] == '\t')) e++;
    while (e < n && isWordByte(static_cast<unsigned char>(line[e]))) e++;
    return emit(e, TokenKind::Meta);
  }
  if (l_.decorator != 0 && c == static_cast<unsigned char>(l_.decorator) &&
      identStart(line.substr(p + 1), l_.identChars)) {
    size_t e = p + 1;
    while (e < n && (line[e] == '.' || identPart(line.substr(e), l_.identChars))) e = runeEnd(e);
    return emit(e, TokenKind::Meta);
  }
  if (l_.variables && c == '$') {
    // An end of p + 1 means that no name follows, so a lone "$" falls through to the tests below.
    if (size_t e = dollarEnd(line, p); e > p + 1) {
      s_.afterDot = false;
      s_.regexOK = false;
      return emit(e, TokenKind::Variable);
    }
  }

  // A dot starts a number only when no dot came before it. "0..5" therefore gives 0, two dots and
  // 5 instead of ending in ".5".
  if (isAsciiDigit(c) || (c == '.' && !s_.afterDot && p + 1 < n &&
                          isAsciiDigit(static_cast<unsigned char>(line[p + 1])))) {
    const bool hex = c == '0' && p + 1 < n && (line[p + 1] == 'x' || line[p + 1] == 'X');
    size_t e = p;
    while (e < n) {
      const unsigned char ch = static_cast<unsigned char>(line[e]);
      if (isWordByte(ch)) {
        e++;
      } else if (ch == '.' && e + 1 < n && isAsciiDigit(static_cast<unsigned char>(line[e + 1]))) {
        // A dot is taken only with a digit after it, which leaves "1.foo" as a number, a dot and a
        // word.
        e++;
      } else if ((ch == '+' || ch == '-') && e > p &&
                 (hex ? (line[e - 1] == 'p' || line[e - 1] == 'P')
                      : (line[e - 1] == 'e' || line[e - 1] == 'E'))) {
        e++;
      } else {
        break;
      }
    }
    s_.afterDot = false;
    s_.regexOK = false;
    return emit(e, TokenKind::Number);
  }

  if (identStart(line.substr(p), l_.identChars)) {
    size_t e = p;
    while (e < n && identPart(line.substr(e), l_.identChars)) e = runeEnd(e);
    std::string_view w = line.substr(p, e - p);
    if (e < n) {
      const bool prefixed = std::any_of(l_.strings.begin(), l_.strings.end(),
                                        [](const lexString& f) { return !f.prefix.empty(); });
      // The word just read may be the prefix of a string, as in r"x". This must come before the
      // word is emitted, as both form one token.
      if (size_t end = 0; prefixed && stringStart(e, w, &end)) return end;
    }
    TokenKind kind = TokenKind::Variable;
    bool found = false;
    // After a dot the word table is skipped, so a member named like a keyword is not coloured as
    // one.
    if (!s_.afterDot) {
      std::string key(w);
      if (l_.foldCase) {
        // Folds ASCII letters only, so with foldCase set the table's keys must be in lower case to
        // be found.
        std::transform(key.begin(), key.end(), key.begin(), [](char ch) {
          return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
        });
      }
      if (auto it = l_.words.find(key); it != l_.words.end()) {
        kind = it->second;
        found = true;
      }
    }
    // Only words the table does not know are judged by what follows them. A key needs a single
    // ":", so "a::b" is no key; a call may have "!" before its parenthesis, as in "name!(x)".
    if (!found) {
      size_t q = e;
      while (q < n && (line[q] == ' ' || line[q] == '\t')) q++;
      const char next = q < n ? line[q] : 0;
      if (l_.keys && next == ':' && !(q + 1 < n && line[q + 1] == ':')) {
        kind = TokenKind::Property;
      } else if (l_.calls && (next == '(' || (next == '!' && q + 1 < n && line[q + 1] == '('))) {
        kind = TokenKind::Function;
      } else if (s_.afterDot) {
        kind = TokenKind::Property;
      } else if (l_.capitalTypes && c >= 'A' && c <= 'Z') {
        kind = TokenKind::Type;
      }
    }
    s_.afterDot = false;
    // After a keyword an expression may begin, so "return /x/" holds a regular expression, while
    // in "a / b" the slash divides.
    s_.regexOK = kind == TokenKind::Keyword;
    return emit(e, kind);
  }

  if (l_.regexps && c == '/' && s_.regexOK && p + 1 < n && line[p + 1] != '/' &&
      line[p + 1] != '*') {
    // When no closing "/" is found on the line, the slash falls through and is read by the tests
    // below.
    if (size_t e = regexEnd(p); e != std::string_view::npos) {
      s_.regexOK = false;
      return emit(e, TokenKind::Regexp);
    }
  }

  if (std::string_view("()[]{},;").find(static_cast<char>(c)) != std::string_view::npos) {
    s_.afterDot = false;
    // A closing bracket ends a value, after which "/" divides; an opening one, a comma or a
    // semicolon lets an expression start.
    s_.regexOK = c != ')' && c != ']' && c != '}';
    return emit(p + 1, TokenKind::Punctuation);
  }
  if (c == '.') {
    s_.afterDot = true;
    s_.regexOK = false;
    return emit(p + 1, TokenKind::Punctuation);
  }
  if (l_.operators.find(static_cast<char>(c)) != std::string::npos) {
    size_t e = p + 1;
    while (e < n && l_.operators.find(line[e]) != std::string::npos && !startsComment(e)) e++;
    s_.afterDot = false;
    s_.regexOK = true;
    return emit(e, TokenKind::Operator);
  }
  // Whatever fits nothing above becomes text one whole character at a time, which keeps multi-byte
  // characters in one piece.
  s_.afterDot = false;
  return emit(runeEnd(p), TokenKind::Text);
}

size_t scanRun::regexEnd(size_t p) {
  std::string_view line = s_.lineText;
  const size_t n = line.size();
  std::vector<uint8_t>& dead = s_.regexDead;
  // Two scans at one byte in one class state go on alike: a scan that
  // meets the track of one that failed fails too, so that a line of
  // unclosed expressions is read once rather than once per "/".
  auto scan = [&](bool mark) {
    bool inClass = false;
    // A "/" inside a class does not close, so "/[/]/g" is read to its end, flag included. A
    // backslash skips the byte after it, which may carry q past n and end the loop.
    for (size_t q = p + 1; q < n;) {
      const uint8_t bit = inClass ? 2 : 1;
      if (!dead.empty() && (dead[q] & bit) != 0) break;
      if (mark) dead[q] |= bit;
      const char ch = line[q];
      if (ch == '\\') {
        q += 2;
        continue;
      }
      if (ch == '[') {
        inClass = true;
      } else if (ch == ']') {
        inClass = false;
      } else if (ch == '/' && !inClass) {
        q++;
        while (q < n && line[q] >= 'a' && line[q] <= 'z') q++;
        return q;
      }
      q++;
    }
    return std::string_view::npos;
  };
  // The first pass leaves no marks, because the track of a scan that succeeds must not count as
  // dead. Only after a failure is the array allocated and the same track walked again to mark it.
  if (size_t e = scan(/*mark=*/false); e != std::string_view::npos) return e;
  if (dead.empty()) dead.assign(n, 0);
  scan(/*mark=*/true);
  return std::string_view::npos;
}

size_t scanRun::comment(size_t p) {
  std::string_view line = s_.lineText;
  const auto& [open, close] = l_.blockComments[static_cast<size_t>(s_.mode - 1)];
  size_t q = p;
  while (q < line.size()) {
    // Identical delimiters are excluded, since each closer would then count as another opener and
    // the comment would never end.
    if (l_.nestComments && open != close && hasAt(line, q, open)) {
      s_.depth++;
      q += open.size();
      continue;
    }
    if (hasAt(line, q, close)) {
      q += close.size();
      if (s_.depth == 0) {
        s_.mode = 0;
        s_.out.add(static_cast<int64_t>(q), TokenKind::Comment);
        return q;
      }
      s_.depth--;
      continue;
    }
    q++;
  }
  s_.out.add(static_cast<int64_t>(line.size()), TokenKind::Comment);
  return line.size();
}

size_t scanRun::string(size_t p) {
  std::string_view line = s_.lineText;
  const size_t n = line.size();
  const size_t index = static_cast<size_t>(s_.mode - 32);
  const lexString& form = l_.strings[index];
  size_t q = p;
  while (q < n) {
    const char ch = line[q];
    if (form.escape != 0 && ch == form.escape) {
      s_.out.add(static_cast<int64_t>(q), form.kind);
      // Takes the whole character after the escape, not just one byte. At the end of the line the
      // escape stands alone.
      size_t e = q + 1 < n ? runeEnd(q + 1) : n;
      s_.out.add(static_cast<int64_t>(e), TokenKind::Escape);
      q = e;
      continue;
    }
    if (hasAt(line, q, form.close)) {
      q += form.close.size();
      s_.out.add(static_cast<int64_t>(q), form.kind);
      s_.mode = 0;
      s_.regexOK = false;
      return q;
    }
    if (hasAt(line, q, form.interpOpen)) {
      s_.out.add(static_cast<int64_t>(q), form.kind);
      q += form.interpOpen.size();
      s_.out.add(static_cast<int64_t>(q), TokenKind::Escape);
      // Three frames fit, so a fourth is refused once interp exceeds 0xffff, and a form index
      // above 30 would not fit in five bits. The opener is then still marked as an escape, but the
      // string goes on.
      if (s_.interp <= 0xffff && index < 31) {
        s_.interp = (s_.interp << 8) | (static_cast<uint64_t>(index + 1) << 3);
        s_.mode = 0;
        s_.regexOK = true;
        return q;
      }
      continue;
    }
    if (form.dollar && ch == '$' && q + 1 < n &&
        (isWordByte(static_cast<unsigned char>(line[q + 1])) || line[q + 1] == '{')) {
      s_.out.add(static_cast<int64_t>(q), form.kind);
      q = dollarEnd(line, q);
      s_.out.add(static_cast<int64_t>(q), TokenKind::Variable);
      continue;
    }
    q++;
  }
  s_.out.add(static_cast<int64_t>(n), form.kind);
  return n;
}

// Whether every open embedded expression of the state names an
// interpolating string form of this lexer.
bool framesValid(const lexer& l, uint64_t interp) {
  // A frame byte never has form 0, so an empty byte below a used one, as in 0x0800, is refused.
  // This keeps code and string from indexing beyond the string forms.
  for (; interp != 0; interp >>= 8) {
    const uint64_t form = (interp & 0xff) >> 3;
    if (form == 0 || form > l.strings.size() || l.strings[form - 1].interpOpen.empty())
      return false;
  }
  return true;
}

}  // namespace

uint64_t lexer::Tokenize(std::string_view line, uint64_t state, std::vector<Token>* out) const {
  lexScan s;
  s.lineText = line;
  // A blank line gives npos here, which min turns into the line's size.
  s.firstInk = std::min(line.find_first_not_of(" \t"), line.size());
  s.out.tokens = out;
  s.mode = static_cast<int>(state & 0xff);
  s.depth = static_cast<int>((state >> 8) & 0xff);
  s.interp = (state >> 16) & 0xffffff;
  const bool modeValid = s.mode == 0 ||
                         (s.mode < 32 && static_cast<size_t>(s.mode) <= blockComments.size()) ||
                         (s.mode >= 32 && static_cast<size_t>(s.mode - 32) < strings.size());
  // One invalid part discards all three, since a mode or frame that does not fit this lexer gives
  // the rest no meaning.
  if (!modeValid || !framesValid(*this, s.interp)) {
    s.mode = 0;
    s.depth = 0;
    s.interp = 0;
  }
  scanRun run(*this, s);
  size_t p = 0;
  while (p < line.size()) {
    if (s.mode == 0) {
      p = run.code(p);
    } else if (s.mode < 32) {
      p = run.comment(p);
    } else {
      p = run.string(p);
    }
  }
  // A string form that may not span lines ends with the line even when unclosed, and the frames
  // around it go too, so one missing quote does not colour the lines below.
  if (s.mode >= 32 && !strings[static_cast<size_t>(s.mode - 32)].multiline) {
    s.mode = 0;
    s.interp = 0;
  }
  // For example, the first block comment pair with one nested comment open gives 1 + 256 = 257,
  // and code inside an expression of form 0 with no braces open gives 8 << 16.
  return static_cast<uint64_t>(s.mode) | (static_cast<uint64_t>(s.depth & 0xff) << 8) |
         (s.interp << 16);
}

bool identStart(std::string_view text, std::string_view extra) {
  if (text.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  if (c < 0x80) {
    if (isAsciiLetter(c) || c == '_') return true;
    // Refused even when listed in extra, so "-a" starts with an operator or text while "a-b" can
    // be one word.
    if (c == '-' || c == '.') return false;
    return extra.find(static_cast<char>(c)) != std::string_view::npos;
  }
  return isLetterRune(firstRune(text));
}

bool identPart(std::string_view text, std::string_view extra) {
  if (text.empty()) return false;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  if (c < 0x80) return isWordByte(c) || extra.find(static_cast<char>(c)) != std::string_view::npos;
  const auto r = static_cast<UChar32>(firstRune(text));
  // Beyond ASCII, decimal digits and combining marks may continue a word, so an accent written as
  // a separate mark does not split it.
  return (U_GET_GC_MASK(r) & (U_GC_L_MASK | U_GC_ND_MASK | U_GC_MN_MASK)) != 0;
}

char32_t firstRune(std::string_view text) { return base::DecodeRune(text).rune; }

size_t dollarEnd(std::string_view line, size_t p) {
  const size_t q = p + 1;
  // A "$" at the end of the line has nothing to refer to; the result is kept within the line.
  if (q >= line.size()) return q > line.size() ? line.size() : q;
  if (line[q] == '{') {
    const size_t close = line.find('}', q);
    // An unclosed "${" takes the rest of the line. The first "}" ends the reference, without
    // counting nested braces.
    return close == std::string_view::npos ? line.size() : close + 1;
  }
  // Special parameters are a single character, so "$10" ends after the 1.
  if (std::string_view("@*#?$!-0123456789").find(line[q]) != std::string_view::npos) return q + 1;
  size_t e = q;
  while (e < line.size() && isWordByte(static_cast<unsigned char>(line[e]))) e++;
  return e;
}

// One record serves one line only, since a change of line is not noticed. For "a`b`c" and a
// backtick, offsets 0 and 1 share the answer 1, offset 2 searches again and finds 3, and offset 4
// finds none, which then also answers offset 5 without a search.
size_t nextByte::find(std::string_view line, size_t offset) {
  if (from == std::string_view::npos || offset < from ||
      (at != std::string_view::npos && offset > at)) {
    from = offset;
    at = line.find(c, offset);
  }
  return at;
}

}  // namespace orvo::editor
