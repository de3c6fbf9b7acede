/*
 * Turns Markdown into a tree of blocks and inlines, writes that tree as HTML, and finds its
 * reading direction. Parse evens out line ends and tabs and hands the lines to parseBlocks, which
 * recurses through parseList and quotes and gives the text of paragraphs and headings to
 * parseInline. Each parseInline call owns one scans object that remembers the results of earlier
 * searches in its text. Block depth and inline depth are counted apart, each against kMaxNesting.
 * The writers and the direction search walk the finished tree recursively, so the parser's limits
 * bound their depth too.
 */
#include "orvo/plugins/updater/internal/markdown/markdown.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "base/ascii.h"
#include "base/quote.h"
#include "base/unicode_space.h"
#include "base/utf8.h"

namespace orvo::updater::markdown {

namespace {

// Release notes come in a manifest that nothing signs, and every quote, list,
// link and emphasis costs the parser (and the window drawing the notes) a
// level of recursion: below this depth the markers are read as text, so a
// few kilobytes of ">" cannot exhaust a 512 KiB thread stack.
constexpr int kMaxNesting = 32;

// ---- Blocks -----------------------------------------------------------------

std::string_view trim(std::string_view s) { return base::TrimSpace(s); }

bool startsWith(std::string_view s, std::string_view prefix) {
  // substr shortens to what is there, so a text shorter than the prefix compares unequal instead
  // of reading past its end.
  return s.substr(0, prefix.size()) == prefix;
}

// Expects a trimmed line. Whatever follows the three characters, such as a language name, does not
// matter.
bool isFence(std::string_view t) { return startsWith(t, "```") || startsWith(t, "~~~"); }

// The level of an ATX heading line, 0 when it is none.
int heading(std::string_view t) {
  int level = 0;
  while (static_cast<size_t>(level) < t.size() && t[static_cast<size_t>(level)] == '#') level++;
  if (level == 0 || level > 6) return 0;
  // The "#" run must end the line or be followed by a space: "## News" is level 2, "#42" is plain
  // text, and "##" alone is an empty heading.
  if (static_cast<size_t>(level) < t.size() && t[static_cast<size_t>(level)] != ' ') return 0;
  return level;
}

// Spaces may stand between the characters but no others may mix in: "- - -" is a rule, "--" and
// "-*-" are not.
bool isRule(std::string_view t) {
  if (t.size() < 3 || (t[0] != '-' && t[0] != '*' && t[0] != '_')) return false;
  int count = 0;
  for (char c : t) {
    if (c == t[0]) {
      count++;
    } else if (c != ' ') {
      return false;
    }
  }
  return count >= 3;
}

// List markers are left out on purpose of this test: parseList, its caller, checks for them
// separately.
bool isBlockStart(std::string_view t) {
  return heading(t) > 0 || isFence(t) || isRule(t) || startsWith(t, ">");
}

size_t leadingSpaces(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && s[n] == ' ') n++;
  return n;
}

// The indent is filled in even when no marker is present; number and width mean something only
// when one is.
struct Marker {
  bool present = false;
  size_t indent = 0;
  bool number = false;
  size_t width = 0;  // the marker's own characters
};

Marker listMarker(std::string_view line) {
  Marker m;
  m.indent = leadingSpaces(line);
  std::string_view rest = line.substr(m.indent);
  if (rest.size() >= 2 && (rest[0] == '-' || rest[0] == '*' || rest[0] == '+') && rest[1] == ' ') {
    // "* * *" looks like a bullet but is a rule, so it is reported as no marker.
    if (isRule(trim(rest))) return m;
    m.present = true;
    m.width = 1;
    return m;
  }
  size_t digits = 0;
  while (digits < rest.size() && digits < 10 && base::IsDigit(rest[digits])) digits++;
  // The scan stops at ten digits so that more than nine can be told apart and refused. The last
  // test makes sure that both the delimiter and the space after it exist, so "1." at the end of a
  // line is no marker.
  if (digits == 0 || digits > 9 || digits + 1 >= rest.size()) return m;
  if ((rest[digits] != '.' && rest[digits] != ')') || rest[digits + 1] != ' ') return m;
  m.present = true;
  m.number = true;
  m.width = digits + 1;
  return m;
}

std::vector<Inline> parseInline(std::string_view text, int depth = 0);
std::vector<Block> parseBlocks(const std::vector<std::string>& lines, int depth);

std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t k = 0; k < lines.size(); k++) {
    if (k > 0) out += '\n';
    out += lines[k];
  }
  return out;
}

// A list from lines[first]; returns the block and the first line not taken.
std::pair<Block, size_t> parseList(const std::vector<std::string>& lines, size_t first, int depth) {
  // The caller must pass a line that has a marker. The first turn of the loop then always takes
  // it, so the returned index is past first and parseBlocks moves on.
  Marker head = listMarker(lines[first]);
  Block list{.Kind = BlockKind::List, .Ordered = head.number};
  size_t i = first;
  while (i < lines.size()) {
    Marker m = listMarker(lines[i]);
    // A different indent or a switch between bullets and numbers ends the list, while "-" and "*"
    // items share one.
    if (!m.present || m.indent != head.indent || m.number != head.number) break;
    std::string_view line = lines[i];
    size_t afterMarker = m.indent + m.width;
    // The column where the item's text begins, counting at most four spaces after the marker. "-
    // a" gives 1 + 3 = 4; with six spaces the column is 5 and the two left over stay in the text.
    size_t column = afterMarker + std::min<size_t>(leadingSpaces(line.substr(afterMarker)), 4);
    std::vector<std::string> item{std::string(line.substr(column))};
    i++;
    while (i < lines.size()) {
      std::string_view next = lines[i];
      std::string_view t = trim(next);
      if (t.empty()) {
        // Blank lines are kept, as they separate paragraphs inside the item; those at its end are
        // dropped below.
        item.emplace_back();
        i++;
        continue;
      }
      size_t lead = leadingSpaces(next);
      if (lead >= column) {
        // Only the item's own indentation is cut, so deeper lines keep the rest for the nested
        // parse.
        item.emplace_back(next.substr(column));
        i++;
        continue;
      }
      Marker nested = listMarker(next);
      // Accepts a nested marker that does not reach the text column: under "10. a", whose column
      // is 4, a line "  - b" still belongs to the item.
      if (nested.present && nested.indent > head.indent && nested.indent < column) {
        item.emplace_back(next.substr(lead));
        i++;
        continue;
      }
      // Plain text directly below a non-blank line continues the item without indentation. After a
      // blank line the same text ends the list.
      if (!item.back().empty() && !nested.present && !isBlockStart(t)) {
        item.emplace_back(t);
        i++;
        continue;
      }
      break;
    }
    while (!item.empty() && item.back().empty()) item.pop_back();
    // An item left with no lines gives an empty block list, not a missing item.
    list.Items.push_back(parseBlocks(item, depth + 1));
  }
  return {std::move(list), i};
}

std::vector<Block> parseBlocks(const std::vector<std::string>& lines, int depth) {
  // At the limit only quotes and lists lose their meaning and become paragraph text. Fences,
  // headings and rules do not recurse and are still recognised.
  const bool nests = depth < kMaxNesting;
  std::vector<Block> blocks;
  std::vector<std::string> paragraph;
  // Runs before any other block is added, so blocks keep the order of the source; with no pending
  // lines it does nothing.
  auto flush = [&] {
    if (paragraph.empty()) return;
    blocks.push_back(Block{.Kind = BlockKind::Paragraph, .Inlines = parseInline(join(paragraph))});
    paragraph.clear();
  };
  size_t i = 0;
  while (i < lines.size()) {
    std::string_view t = trim(lines[i]);
    if (t.empty()) {
      flush();
      i++;
      continue;
    }
    if (isFence(t)) {
      flush();
      std::string_view fence = t.substr(0, 3);
      std::vector<std::string> code;
      i++;
      while (i < lines.size()) {
        std::string_view closing = trim(lines[i]);
        // Only the same kind of fence closes the block, so "~~~" inside a "```" block is code.
        if (closing.size() >= 3 && startsWith(closing, fence)) break;
        code.push_back(lines[i]);
        i++;
      }
      // Steps over the closing fence. An unclosed block has taken every remaining line, and there
      // is nothing to skip.
      if (i < lines.size()) i++;
      blocks.push_back(Block{.Kind = BlockKind::Code, .Text = join(code)});
      continue;
    }
    if (int level = heading(t)) {
      flush();
      std::string_view rest = trim(t.substr(static_cast<size_t>(level)));
      while (!rest.empty() && rest.back() == '#') rest.remove_suffix(1);
      blocks.push_back(
          Block{.Kind = BlockKind::Heading, .Level = level, .Inlines = parseInline(trim(rest))});
      i++;
      continue;
    }
    if (isRule(t)) {
      flush();
      blocks.push_back(Block{.Kind = BlockKind::Rule});
      i++;
      continue;
    }
    if (nests && startsWith(t, ">")) {
      flush();
      std::vector<std::string> quoted;
      while (i < lines.size() && startsWith(trim(lines[i]), ">")) {
        std::string_view q = trim(lines[i]).substr(1);
        // One space after ">" belongs to the marker; further spaces stay, as they may indent a
        // nested list.
        if (startsWith(q, " ")) q.remove_prefix(1);
        quoted.emplace_back(q);
        i++;
      }
      blocks.push_back(Block{.Kind = BlockKind::Quote, .Blocks = parseBlocks(quoted, depth + 1)});
      continue;
    }
    Marker m = listMarker(lines[i]);
    // Only a bullet or a number starting with 1 may interrupt a paragraph,
    // so that a sentence ending in a year or a count does not become a list.
    bool startsList = !m.number || trim(lines[i])[0] == '1';
    if (nests && m.present && (paragraph.empty() || startsList)) {
      flush();
      auto [list, next] = parseList(lines, i, depth);
      blocks.push_back(std::move(list));
      i = next;
      continue;
    }
    paragraph.emplace_back(t);
    i++;
  }
  flush();
  return blocks;
}

// ---- Inlines ----------------------------------------------------------------

bool isPunct(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
         (c >= '{' && c <= '~');
}

bool isAlnum(char c) { return base::IsAlpha(c) || base::IsDigit(c); }

// A letter or digit, or a byte of a non-ASCII character.
bool isWord(char c) { return isAlnum(c) || static_cast<unsigned char>(c) >= 0x80; }

size_t run(std::string_view s, size_t at, char c) {
  size_t n = 0;
  while (at + n < s.size() && s[at + n] == c) n++;
  return n;
}

// The growing inline list: adjacent text always lands in one text inline.
struct inlines {
  std::vector<Inline> list;

  void text(std::string_view s) {
    if (s.empty()) return;
    // Merging keeps the list short and the text whole: "a\*b" arrives in three pieces and becomes
    // the single text "a*b".
    if (!list.empty() && list.back().Kind == InlineKind::Text) {
      list.back().Text += s;
      return;
    }
    list.push_back(Inline{.Text = std::string(s)});
  }

  void link(std::string url, std::vector<Inline> children) {
    if (SafeURL(url)) {
      list.push_back(
          Inline{.Kind = InlineKind::Link, .Children = std::move(children), .URL = std::move(url)});
      return;
    }
    // An unsafe target shows its label alone.
    for (Inline& child : children) {
      if (child.Kind == InlineKind::Text) {
        // Goes through text() so that the label joins the text before it; other inlines keep their
        // form.
        text(child.Text);
      } else {
        list.push_back(std::move(child));
      }
    }
  }
};

// What the scans of one text learn, so that a text of many openers that
// never close (notes of "*a *a *a ...", "[[[[..." or "<<<<...") is read in
// linear time rather than with a pass over the rest of the text for every
// opener.
struct scans {
  explicit scans(std::string_view text) : s(text) {}

  // The "]" that closes the "[" at `open`, or npos.
  size_t bracketClose(size_t open) {
    if (closeOf.empty()) matchBrackets();
    // An entry is a position, npos for a "[" that never closes, or kSkipped for one the pass did
    // not look at. The first two are final answers.
    if (closeOf[open] != kSkipped) return closeOf[open];
    // A "[" that the pass took as escaped: scan from it as its own start.
    int depth = 0;
    for (size_t j = open; j < s.size(); j++) {
      if (s[j] == '\\') {
        j++;
        continue;
      }
      if (s[j] == '[') depth++;
      if (s[j] == ']' && --depth == 0) return j;
    }
    return std::string_view::npos;
  }

  // The first c (")" or ">") at or after `from`, or npos; a search that
  // starts within the span the last one crossed takes its answer.
  size_t next(char c, size_t from) {
    found& f = c == ')' ? paren : angle;
    // The stored answer holds from where its search began up to the match. If a search from 3
    // found ")" at 20, a request from 10 gets 20 at once and one from 21 searches again. The
    // initial npos in from forces the first search.
    if (f.from > from || (f.at != std::string_view::npos && f.at < from)) {
      f.at = s.find(c, from);
      f.from = from;
    }
    return f.at;
  }

  // The position of the run that closes delim opened just before `from`:
  // the walk starts one character later. A walk visits the same positions
  // after any position it shares with another, so a position from which one
  // walk found nothing ends every later walk that reaches it.
  std::optional<size_t> closing(size_t from, std::string_view delim) {
    // One bit for each delimiter, so a byte per position serves all four: "*" is 1, "**" is 2, "_"
    // is 4 and "__" is 8.
    const uint8_t bit = static_cast<uint8_t>((delim[0] == '*' ? 1 : 4) << (delim.size() - 1));
    if (dead.empty()) dead.assign(s.size() + 1, 0);
    path.clear();
    size_t j = from + 1;
    while (j < s.size()) {
      if (dead[j] & bit) break;
      path.push_back(j);
      char c = s[j];
      if (c == '`') {
        size_t n = run(s, j, '`');
        size_t match = s.find(std::string(n, '`'), j + n);
        // A code span is crossed in one step so that a delimiter inside it closes nothing; a
        // backtick run with no partner is stepped over as text.
        j = match == std::string_view::npos ? j + n : match + n;
        continue;
      }
      if (c == '\\') {
        j += 2;
        continue;
      }
      if (startsWith(s.substr(j), delim)) {
        // A doubled character does not close a single one, so in "*a **b** c*" the walk passes
        // both "**" and stops at the last "*".
        if (delim.size() == 1 && j + 1 < s.size() && s[j + 1] == delim[0]) {
          j += 2;
          continue;
        }
        char before = s[j - 1];
        bool wordAfter =
            delim[0] == '_' && j + delim.size() < s.size() && isWord(s[j + delim.size()]);
        // A closer may not follow a space or line break, and "_" may not stand before a word
        // character: in "_a_b_" the middle one is passed over. The result is the length of the
        // content, counted from `from`, not an index into s.
        if (before != ' ' && before != '\n' && !wordAfter) return j - from;
      }
      j++;
    }
    // Only a failed walk marks its positions, including one that stopped at a position already
    // marked. Marking after a success would hide closers from later openers.
    for (size_t at : path) dead[at] |= bit;
    return std::nullopt;
  }

 private:
  // Must differ from npos, which already stands for an unclosed bracket.
  static constexpr size_t kSkipped = std::string_view::npos - 1;

  // One pass pairs every bracket: a "]" closes the latest open "[".
  void matchBrackets() {
    closeOf.assign(s.size(), kSkipped);
    std::vector<size_t> open;
    for (size_t j = 0; j < s.size(); j++) {
      if (s[j] == '\\') {
        j++;
        continue;
      }
      if (s[j] == '[') {
        closeOf[j] = std::string_view::npos;
        open.push_back(j);
      }
      if (s[j] == ']' && !open.empty()) {
        // In "[a [b] c]" the "]" at 5 pairs with the "[" at 3, and the one at 8 with the "[" at 0.
        // A "]" with nothing open is ignored.
        closeOf[open.back()] = j;
        open.pop_back();
      }
    }
  }

  struct found {
    size_t from = std::string_view::npos;
    size_t at = std::string_view::npos;
  };

  // A view, so the text must outlive this object.
  std::string_view s;
  std::vector<size_t> closeOf;
  found paren;
  found angle;
  std::vector<uint8_t> dead;
  // A member rather than a local, so that its storage is reused from one walk to the next.
  std::vector<size_t> path;
};

// The label points into the parsed text, while the URL is a copy. consumed counts from the "["
// through the ")": "[a](b)" gives 6.
struct ParsedLink {
  std::string_view label;
  std::string url;
  size_t consumed = 0;
};

// The link whose "[" is at `open` in the text of sc.
std::optional<ParsedLink> parseLink(std::string_view s, size_t open, scans& sc) {
  size_t close = sc.bracketClose(open);
  if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != '(')
    return std::nullopt;
  size_t end = sc.next(')', close + 2);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view target = trim(s.substr(close + 2, end - close - 2));
  // Whatever follows the first space or line break, such as a quoted title, is dropped; without
  // one, npos keeps the whole target.
  target = target.substr(0, target.find_first_of(" \n"));
  if (startsWith(target, "<")) target.remove_prefix(1);
  if (!target.empty() && target.back() == '>') target.remove_suffix(1);
  return ParsedLink{.label = s.substr(open + 1, close - open - 1),
                    .url = std::string(target),
                    .consumed = end + 1 - open};
}

std::vector<Inline> parseInline(std::string_view s, int depth) {
  // At the limit the text is kept unread, markers included; only its line breaks become spaces, as
  // they do in the loop below.
  if (depth >= kMaxNesting) {
    std::string text(s);
    std::replace(text.begin(), text.end(), '\n', ' ');
    return {Inline{.Text = std::move(text)}};
  }
  inlines out;
  scans sc(s);
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    // A backslash before anything but ASCII punctuation falls through to the end of the loop and
    // stays in the text.
    if (c == '\\' && i + 1 < s.size() && isPunct(s[i + 1])) {
      out.text(s.substr(i + 1, 1));
      i += 2;
      continue;
    }
    if (c == '\n') {
      out.text(" ");
      i++;
      continue;
    }
    if (c == '`') {
      size_t n = run(s, i, '`');
      size_t match = s.find(std::string(n, '`'), i + n);
      if (match == std::string_view::npos) {
        // The whole run goes out at once, so its backticks are not tried again one by one.
        out.text(s.substr(i, n));
        i += n;
        continue;
      }
      std::string code(s.substr(i + n, match - i - n));
      std::replace(code.begin(), code.end(), '\n', ' ');
      out.list.push_back(Inline{.Kind = InlineKind::Code, .Text = std::string(trim(code))});
      i = match + n;
      continue;
    }
    if (c == '[' || (c == '!' && i + 1 < s.size() && s[i + 1] == '[')) {
      size_t bracket = c == '[' ? i : i + 1;
      if (std::optional<ParsedLink> link = parseLink(s, bracket, sc)) {
        // An image becomes a link whose text is its label, taken literally; only a real link's
        // label is parsed for further markup.
        std::vector<Inline> children =
            c == '[' ? parseInline(link->label, depth + 1)
                     : std::vector<Inline>{Inline{.Text = std::string(link->label)}};
        out.link(std::move(link->url), std::move(children));
        i = bracket + link->consumed;
        continue;
      }
      // One character only: after a failed "![" the "[" gets its own turn, where the bracket
      // lookup is already answered.
      out.text(s.substr(i, 1));
      i++;
      continue;
    }
    if (c == '*' || c == '_') {
      size_t n = std::min<size_t>(run(s, i, c), 2);
      // "_" after a word character opens nothing, which keeps snake_case intact, and a delimiter
      // before a space, as in "2 * 3", stays text. The bounds test comes before the reads of s[i +
      // n].
      bool opens = !(c == '_' && i > 0 && isWord(s[i - 1])) && i + n < s.size() &&
                   s[i + n] != ' ' && s[i + n] != '\n';
      std::string_view delim = s.substr(i, n);
      std::optional<size_t> close = opens ? sc.closing(i + n, delim) : std::nullopt;
      if (!close) {
        out.text(delim);
        i += n;
        continue;
      }
      out.list.push_back(Inline{.Kind = n == 1 ? InlineKind::Emphasis : InlineKind::Strong,
                                .Children = parseInline(s.substr(i + n, *close), depth + 1)});
      // Skips the opener, the content and the closer. For "**bold** x" n is 2 and *close is 4, so
      // parsing goes on at 8.
      i += n + *close + n;
      continue;
    }
    if (c == '<') {
      size_t end = sc.next('>', i + 1);
      if (end != std::string_view::npos) {
        std::string_view inner = s.substr(i + 1, end - i - 1);
        // Anything else in angle brackets, HTML tags included, stays text, beginning with the "<"
        // itself.
        if (inner.find_first_of(" \n<") == std::string_view::npos && SafeURL(inner)) {
          out.link(std::string(inner), {Inline{.Text = std::string(inner)}});
          i = end + 1;
          continue;
        }
      }
      out.text("<");
      i++;
      continue;
    }
    bool bareStart = i == 0 || (static_cast<unsigned char>(s[i - 1]) < 0x80 && !isAlnum(s[i - 1]));
    if (c == 'h' && bareStart &&
        (startsWith(s.substr(i), "https://") || startsWith(s.substr(i), "http://"))) {
      size_t end = i;
      while (end < s.size() && static_cast<unsigned char>(s[end]) > ' ' && s[end] != '<') end++;
      std::string_view url = s.substr(i, end - i);
      // Punctuation at the end is taken to belong to the sentence. The loop stops at the "/" of
      // the scheme at the latest, so the URL never becomes empty and i always advances.
      while (!url.empty() &&
             std::string_view(".,:;!?\"')").find(url.back()) != std::string_view::npos) {
        url.remove_suffix(1);
      }
      auto opening = std::count(url.begin(), url.end(), '(');
      auto closingCount = std::count(url.begin(), url.end(), ')');
      if (closingCount < opening && i + url.size() < s.size() && s[i + url.size()] == ')') {
        url = s.substr(i, url.size() + 1);
      }
      out.link(std::string(url), {Inline{.Text = std::string(url)}});
      i += url.size();
      continue;
    }
    // Copies a whole character at a time so that multi-byte ones are not split; the minimum of 1
    // keeps the loop moving whatever width is reported.
    size_t width = std::max(base::DecodeRune(s.substr(i)).width, 1);
    out.text(s.substr(i, static_cast<size_t>(width)));
    i += static_cast<size_t>(width);
  }
  // The move is needed because list is a member of a local, which a return statement would
  // otherwise copy.
  return std::move(out.list);
}

// ---- HTML -------------------------------------------------------------------

void writeInlines(std::span<const Inline> list, std::string& out) {
  for (const Inline& in : list) {
    switch (in.Kind) {
      case InlineKind::Text:
        base::AppendHTMLEscaped(out, in.Text);
        break;
      case InlineKind::Code:
        out += "<code>";
        base::AppendHTMLEscaped(out, in.Text);
        out += "</code>";
        break;
      case InlineKind::Emphasis:
        out += "<em>";
        writeInlines(in.Children, out);
        out += "</em>";
        break;
      case InlineKind::Strong:
        out += "<strong>";
        writeInlines(in.Children, out);
        out += "</strong>";
        break;
      case InlineKind::Link:
        out += "<a href=\"";
        // Only escaping happens here, no check of the scheme. The parser makes links solely
        // through inlines::link, which applies SafeURL; a tree built by other means has to keep to
        // the same rule.
        base::AppendHTMLEscaped(out, in.URL);
        out += "\">";
        writeInlines(in.Children, out);
        out += "</a>";
        break;
    }
  }
}

// Whether paragraphs are written without <p>, as list items want them.
enum class Tight { No, Yes };

void writeBlocks(std::span<const Block> blocks, Tight tight, std::string& out) {
  // Counts the paragraphs of this call alone, so every item starts afresh: two paragraphs in one
  // item give "a<br>b".
  int paragraphs = 0;
  for (const Block& b : blocks) {
    switch (b.Kind) {
      case BlockKind::Paragraph:
        if (tight == Tight::Yes) {
          // An item's paragraphs run on as lines of one item.
          if (paragraphs++ > 0) out += "<br>";
          writeInlines(b.Inlines, out);
          break;
        }
        out += "<p>";
        writeInlines(b.Inlines, out);
        out += "</p>";
        break;
      case BlockKind::Heading: {
        std::string level = std::to_string(b.Level);
        out += "<h" + level + ">";
        writeInlines(b.Inlines, out);
        out += "</h" + level + ">";
        break;
      }
      case BlockKind::List:
        out += b.Ordered ? "<ol>" : "<ul>";
        for (const std::vector<Block>& item : b.Items) {
          out += "<li>";
          writeBlocks(item, Tight::Yes, out);
          out += "</li>";
        }
        out += b.Ordered ? "</ol>" : "</ul>";
        break;
      case BlockKind::Quote:
        out += "<blockquote>";
        // A quote inside a list item goes back to full paragraphs.
        writeBlocks(b.Blocks, Tight::No, out);
        out += "</blockquote>";
        break;
      case BlockKind::Code:
        out += "<pre><code>";
        base::AppendHTMLEscaped(out, b.Text);
        out += "</code></pre>";
        break;
      case BlockKind::Rule:
        out += "<hr>";
        break;
    }
  }
}

// ---- Direction --------------------------------------------------------------

// Whether the text decides the direction, and which way.
std::optional<bool> direction(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    base::DecodedRune r = base::DecodeRune(text.substr(i));
    i += static_cast<size_t>(std::max(r.width, 1));
    UErrorCode status = U_ZERO_ERROR;
    // The script is asked before u_isalpha, since letters of these scripts are alphabetic too and
    // would otherwise answer left to right.
    switch (uscript_getScript(static_cast<UChar32>(r.rune), &status)) {
      case USCRIPT_HEBREW:
      case USCRIPT_ARABIC:
      case USCRIPT_SYRIAC:
      case USCRIPT_THAANA:
      case USCRIPT_NKO:
      case USCRIPT_SAMARITAN:
      case USCRIPT_MANDAIC:
      case USCRIPT_ADLAM:
        return true;
      default:
        break;
    }
    // The first letter of any other script decides for left to right. Digits, spaces and
    // punctuation decide nothing, so the search goes on past a leading "2.0 - ".
    if (u_isalpha(static_cast<UChar32>(r.rune))) return false;
  }
  return std::nullopt;
}

std::optional<bool> direction(std::span<const Inline> list) {
  for (const Inline& in : list) {
    // The condition asks whether there is an answer, not which one: a found false is returned just
    // like a found true.
    if (auto d = direction(in.Text)) return d;
    if (auto d = direction(in.Children)) return d;
  }
  return std::nullopt;
}

std::optional<bool> direction(std::span<const Block> blocks) {
  for (const Block& b : blocks) {
    // The first child with an answer wins, so a document opening with an English heading reads
    // left to right whatever follows.
    if (auto d = direction(b.Inlines)) return d;
    if (auto d = direction(b.Text)) return d;
    for (const std::vector<Block>& item : b.Items) {
      if (auto d = direction(item)) return d;
    }
    if (auto d = direction(b.Blocks)) return d;
  }
  return std::nullopt;
}

}  // namespace

std::vector<Block> Parse(std::string_view markdown) {
  std::string text;
  text.reserve(markdown.size());
  for (size_t i = 0; i < markdown.size(); i++) {
    // Only the "\r" of a "\r\n" pair is dropped; a lone one stays in the text.
    if (markdown[i] == '\r' && i + 1 < markdown.size() && markdown[i + 1] == '\n') continue;
    if (markdown[i] == '\t') {
      // Always four spaces, whatever the column, so the block parser has only spaces to count as
      // indentation.
      text += "    ";
      continue;
    }
    text += markdown[i];
  }
  std::vector<std::string> lines;
  size_t start = 0;
  // Runs one step past the end so that a last line without a line break is taken too. Empty input
  // gives one empty line, and from that no blocks.
  for (size_t i = 0; i <= text.size(); i++) {
    if (i < text.size() && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parseBlocks(lines, 0);
}

std::string HTML(std::span<const Block> blocks) {
  std::string out;
  writeBlocks(blocks, Tight::No, out);
  return out;
}

bool SafeURL(std::string_view url) {
  std::string lower = base::ToLowerASCII(url);
  return startsWith(lower, "http://") || startsWith(lower, "https://") ||
         startsWith(lower, "mailto:");
}

// Text with no letters at all, such as a bare version number, counts as left to right.
bool rightToLeft(std::span<const Block> blocks) { return direction(blocks).value_or(false); }

}  // namespace orvo::updater::markdown
