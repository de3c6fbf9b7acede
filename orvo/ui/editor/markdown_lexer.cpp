/*
 * Colours markdown one line at a time, with a state word as the sole memory between lines.
 * Tokenize first continues an open comment or fence, then tries the line as a fence opener,
 * heading or break, and otherwise peels off quote marks, a list marker and a task box before
 * mdInline reads the rest. Tokens are written as end offsets through lexOut, which merges
 * neighbours of one kind and drops ends already covered, so the code can fill up to a position
 * without checking what is there. That makes the order of the add calls matter: ends must be added
 * from left to right.
 */
#include "orvo/ui/editor/markdown_lexer.h"

#include <algorithm>

#include "orvo/ui/editor/languages.h"
#include "orvo/ui/editor/lexer.h"

namespace orvo::editor {
namespace {

constexpr uint64_t kMdInnerMask = (uint64_t{1} << 40) - 1;
constexpr uint64_t kMdFence = uint64_t{1} << 40;
constexpr uint64_t kMdTilde = uint64_t{1} << 41;
// The field is four bits wide, up to kMdLanguageShift, so a length has to be capped at 15 before
// it is shifted in.
constexpr int kMdLengthShift = 42;
// Eight bits lie between here and kMdComment. The 1-based position must therefore stay at 255 or
// below, since 256 would set the comment bit.
constexpr int kMdLanguageShift = 46;
constexpr uint64_t kMdComment = uint64_t{1} << 54;

bool mdAsciiWordByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Returns p itself when p is at the end or holds another byte, so callers can use the result
// without a bounds check.
size_t mdRun(std::string_view s, size_t p, char c) {
  size_t e = p;
  while (e < s.size() && s[e] == c) e++;
  return e;
}

// The start of the first run of exactly n backticks at or after from.
size_t mdBacktickRun(std::string_view line, size_t from, size_t n) {
  size_t q = line.find('`', from);
  while (q != std::string_view::npos) {
    const size_t e = mdRun(line, q, '`');
    if (e - q == n) return q;
    // Continues behind the whole run, so part of a longer run never matches: with n = 2, "```" is
    // passed over instead of matching at its first or second backtick.
    q = line.find('`', e);
  }
  return std::string_view::npos;
}

// Also true for an empty or blank t, which is why the callers test the length or count the marks
// as well.
bool mdOnly(std::string_view t, char mark) {
  return t.find_first_not_of(std::string{mark, ' '}) == std::string_view::npos;
}

}  // namespace

// Each branch moves p forward and emits a token up to the new p, which both ends the loop and
// leaves no gap. The caller must have covered the line up to p already, because a token has no
// start of its own and the first inline token would swallow the gap.
bool mdInline(std::string_view line, size_t p, std::vector<Token>* out) {
  const lexOut o{out};
  const size_t n = line.size();
  auto emit = [&](size_t e, TokenKind k) {
    o.add(static_cast<int64_t>(e), k);
    return e;
  };
  constexpr std::string_view escapable = "\\`*_{}[]()#+-.!|<>~";
  // The closers of links and tags, each found once for all the openers
  // before it: a line of unclosed "[" is read once, not once per "[".
  nextByte bracket{']'};
  nextByte angle{'>'};
  while (p < n) {
    const char c = line[p];
    const std::string_view rest = line.substr(p);
    // Tested first so that an escaped delimiter opens nothing. A backslash at the line's end fails
    // the test and becomes Text in the last branch.
    if (c == '\\' && p + 1 < n && escapable.find(line[p + 1]) != std::string_view::npos) {
      p = emit(p + 2, TokenKind::Escape);
    } else if (c == '`') {
      const size_t e = mdRun(line, p, '`');
      // The closer must be as long as the opener. In "``a`b``" the opener is 2 long, the single
      // backtick is skipped, the closer is found at 5 and the token ends at 7. With no closer the
      // opening run alone becomes Text and reading goes on behind it.
      const size_t close = mdBacktickRun(line, e, e - p);
      p = close == std::string_view::npos ? emit(e, TokenKind::Text)
                                          : emit(close + (e - p), TokenKind::Code);
    } else if (rest.starts_with("<!--")) {
      const size_t close = line.find("-->", p + 4);
      if (close == std::string_view::npos) {
        emit(n, TokenKind::Comment);
        return true;
      }
      p = emit(close + 3, TokenKind::Comment);
    } else if (c == '<' && rest.size() > 1 && (rest[1] == '/' || identStart(rest.substr(1), ""))) {
      const size_t close = angle.find(line, p + 1);
      if (close == std::string_view::npos) {
        p = emit(p + 1, TokenKind::Text);
      } else {
        const std::string_view inside = line.substr(p + 1, close - p - 1);
        const bool autolink = inside.find("://") != std::string_view::npos ||
                              inside.find('@') != std::string_view::npos;
        p = emit(close + 1, autolink ? TokenKind::Link : TokenKind::Tag);
      }
    } else if (c == '[' || rest.starts_with("![")) {
      // For an image the bracket is one byte after p. The token still begins at the "!", since
      // that byte has not been covered yet.
      const size_t open = c == '[' ? p : p + 1;
      const size_t close = bracket.find(line, open + 1);
      if (close == std::string_view::npos) {
        p = emit(open + 1, TokenKind::Text);
        continue;
      }
      p = emit(close + 1, TokenKind::Link);
      // A target counts when it follows the label directly. In "[text](url)" the label ends at 6,
      // where "(" stands, and the target ends at 11.
      if (p < n && (line[p] == '(' || line[p] == '[')) {
        const size_t end = line.find_first_of(")]", p + 1);
        if (end != std::string_view::npos) p = emit(end + 1, TokenKind::String);
      }
    } else if (c == '*' || c == '_' || c == '~') {
      const size_t e = mdRun(line, p, c);
      const size_t count = e - p;
      // Keeps names such as a_b_c plain. The rule is for "_" alone; "*" may open inside a word.
      const bool inWord = c == '_' && p > 0 && mdAsciiWordByte(line[p - 1]);
      if ((c == '~' && count < 2) || e >= n || line[e] == ' ' || inWord) {
        p = emit(e, TokenKind::Text);
        continue;
      }
      const size_t close = line.find(std::string(count, c), e);
      if (close == std::string_view::npos || close == e || line[close - 1] == ' ') {
        p = emit(e, TokenKind::Text);
        continue;
      }
      // One mark gives Emphasis, two or more give Strong. A "~" run gets here with at least two
      // marks.
      const TokenKind k = c == '~'     ? TokenKind::Deleted
                          : count == 1 ? TokenKind::Emphasis
                                       : TokenKind::Strong;
      p = emit(close + count, k);
    } else if (rest.starts_with("http://") || rest.starts_with("https://")) {
      const size_t end = line.find_first_of(" )>", p);
      p = emit(end == std::string_view::npos ? n : end, TokenKind::Link);
    } else if (c == '|') {
      p = emit(p + 1, TokenKind::Punctuation);
    } else {
      // Searching from p + 1 consumes the current byte even if it is a delimiter that no branch
      // accepted, such as a lone "!"; from p the loop would stand still. The "h" is in the set so
      // that a link in running text is noticed.
      const size_t end = line.find_first_of("\\`<[!*_~h|", p + 1);
      p = emit(end == std::string_view::npos ? n : end, TokenKind::Text);
    }
  }
  return false;
}

uint64_t markdownLexer::Tokenize(std::string_view line, uint64_t state,
                                 std::vector<Token>* out) const {
  const lexOut o{out};
  const size_t n = line.size();
  auto whole = [&](TokenKind k) {
    if (n > 0) o.add(static_cast<int64_t>(n), k);
  };
  const size_t indent =
      line.find_first_not_of(' ') == std::string_view::npos ? n : line.find_first_not_of(' ');
  const std::string_view t = line.substr(indent);
  // Four or more leading blanks switch off the fence, heading and break tests. Quote marks, list
  // markers and task boxes are still read at that depth.
  const bool deep = indent > 3;

  if ((state & kMdComment) != 0) {
    const size_t close = line.find("-->");
    if (close == std::string_view::npos) {
      whole(TokenKind::Comment);
      return state;
    }
    o.add(static_cast<int64_t>(close + 3), TokenKind::Comment);
    // The text after the closer is read as inline only, so "--> # x" gives no heading. It may open
    // another comment, which sets the bit again.
    const bool open = mdInline(line, close + 3, out);
    return (state & ~kMdComment) | (open ? kMdComment : 0);
  }

  if ((state & kMdFence) != 0) {
    const char mark = (state & kMdTilde) != 0 ? '~' : '`';
    const size_t j = mdRun(t, 0, mark);
    const size_t length = (state >> kMdLengthShift) & 0xf;
    // A closer may be longer than the opener but not shorter. The minimum of 1 matters for a state
    // whose length field is 0, where a blank line would otherwise close the fence.
    if (!deep && j >= std::max<size_t>(length, 1) &&
        t.substr(j).find_first_not_of(" \t\r") == std::string_view::npos) {
      whole(TokenKind::Punctuation);
      return 0;
    }
    const size_t pos = (state >> kMdLanguageShift) & 0xff;
    const std::vector<Language>& langs = Languages();
    // Position 0 means no known language. That, a position past the table and a language without a
    // tokenizer all fall through to plain Code.
    if (pos >= 1 && pos <= langs.size() && langs[pos - 1].Tokenizer != nullptr) {
      std::vector<Token> inner;
      const uint64_t next = langs[pos - 1].Tokenizer->Tokenize(line, state & kMdInnerMask, &inner);
      for (const Token& tok : inner) {
        o.add(std::min<int64_t>(tok.End, static_cast<int64_t>(n)), tok.Kind);
      }
      whole(TokenKind::Text);
      // The fence bits stay and the low 40 bits are replaced. A state that does not fit becomes 0,
      // so it cannot overwrite the fence bits; the next line then starts the inner language
      // afresh.
      return (state & ~kMdInnerMask) | (next <= kMdInnerMask ? next : 0);
    }
    whole(TokenKind::Code);
    return state;
  }

  if (!deep && (t.starts_with("```") || t.starts_with("~~~"))) {
    const char mark = t[0];
    const size_t j = mdRun(t, 0, mark);
    const std::string_view after = t.substr(j);
    const size_t infoStart = after.find_first_not_of(" \t\r");
    const std::string_view info =
        infoStart == std::string_view::npos
            ? std::string_view{}
            : after.substr(infoStart, after.find_last_not_of(" \t\r") + 1 - infoStart);
    // A backtick in the info text means inline code and not a fence, as in "```js `x`". A "~"
    // fence has no such limit.
    if (mark == '~' || info.find('`') == std::string_view::npos) {
      o.add(static_cast<int64_t>(indent + j), TokenKind::Punctuation);
      whole(TokenKind::Type);
      uint64_t next = kMdFence | (static_cast<uint64_t>(std::min<size_t>(j, 15)) << kMdLengthShift);
      if (mark == '~') next |= kMdTilde;
      const std::string_view name = info.substr(0, info.find_first_of(" \t{"));
      if (const Language* lang = LanguageNamed(name)) {
        const std::vector<Language>& langs = Languages();
        // The subtraction needs lang to point into the vector Languages() returns. Adding 1 keeps
        // 0 free for a fence with no known language.
        const auto pos = static_cast<uint64_t>(lang - langs.data()) + 1;
        next |= pos << kMdLanguageShift;
      }
      return next;
    }
    return mdInline(line, 0, out) ? kMdComment : 0;
  }

  if (!deep) {
    const size_t hashes = mdRun(t, 0, '#');
    if (hashes >= 1 && hashes <= 6 &&
        (hashes == t.size() || t[hashes] == ' ' || t[hashes] == '\t')) {
      whole(TokenKind::Heading);
      return 0;
    }
    // The state does not tell whether a paragraph came before, so an underline is coloured as a
    // heading wherever it stands. This is also why "---" gives Heading and not a break.
    const bool equalsLine = !t.empty() && t.find_first_not_of('=') == std::string_view::npos;
    const bool dashLine =
        t.size() > 1 && mdOnly(t, '-') && std::count(t.begin(), t.end(), '-') >= 2;
    if (equalsLine || dashLine) {
      whole(TokenKind::Heading);
      return 0;
    }
    // Has to come before the list marker test, or "* * *" would be read as a bullet.
    if (t.size() >= 3 && (mdOnly(t, '*') || mdOnly(t, '_'))) {
      whole(TokenKind::Punctuation);
      return 0;
    }
  }

  size_t p = indent;
  o.add(static_cast<int64_t>(p), TokenKind::Text);
  while (p < n && line[p] == '>') {
    o.add(static_cast<int64_t>(++p), TokenKind::Punctuation);
    p = mdRun(line, p, ' ');
    o.add(static_cast<int64_t>(p), TokenKind::Text);
  }
  if (p + 1 < n && (line[p] == '*' || line[p] == '+' || line[p] == '-') && line[p + 1] == ' ') {
    o.add(static_cast<int64_t>(++p), TokenKind::Punctuation);
  } else {
    // Up to ten digits are scanned so that a ten-digit number can be told from a nine-digit one
    // and refused. For "12) x" the scan stops at 2 and the marker ends at 3.
    size_t d = p;
    while (d < n && d - p < 10 && line[d] >= '0' && line[d] <= '9') d++;
    if (d > p && d - p <= 9 && d + 1 < n && (line[d] == '.' || line[d] == ')') &&
        line[d + 1] == ' ') {
      p = d + 1;
      o.add(static_cast<int64_t>(p), TokenKind::Punctuation);
    }
  }
  // Read before the inline pass, which would colour "[x]" as a Link. No list marker is needed in
  // front, and the blank after the box is left to the inline text.
  const size_t box = mdRun(line, p, ' ');
  const std::string_view boxText = line.substr(box);
  if (boxText.starts_with("[ ] ") || boxText.starts_with("[x] ") || boxText.starts_with("[X] ")) {
    o.add(static_cast<int64_t>(box), TokenKind::Text);
    p = box + 3;
    o.add(static_cast<int64_t>(p), TokenKind::Keyword);
  }
  return mdInline(line, p, out) ? kMdComment : 0;
}

}  // namespace orvo::editor
