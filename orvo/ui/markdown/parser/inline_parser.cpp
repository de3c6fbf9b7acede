/*
 * Turns the text of a block into the flat list of inlines. run reads the text from left to right
 * and appends nodes to a tree linked by index, while delimiter runs and open brackets wait in dl
 * and br for something to close them. Then the runs still waiting are paired, neighbouring texts
 * are joined, and flatten copies the tree in pre-order into one allocation. A search that finds no
 * closer is remembered, so that it is not repeated, and its offset is reported through unsettled,
 * which limits where a later parse of a longer text may start. The scratch state is shared by all
 * steps and reset per block, so a parser handles one block at a time.
 */
#include "orvo/ui/markdown/parser/inline_parser.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/heal.h"
#include "orvo/ui/markdown/parser/unicode.h"

namespace orvo::markdown::parser {

std::string_view String(InlineKind kind) {
  // Indexed by the kind's number, so the order must follow the enum; a new kind needs a name here
  // and a new bound below.
  static constexpr std::string_view kNames[] = {
      "text",          "soft break", "line break", "code", "emphasis", "strong",
      "strikethrough", "link",       "image",      "HTML", "math",     "footnote reference"};
  if (kind > InlineFootnoteRef) return "unknown";
  return kNames[kind];
}

std::string NormalizeLabel(std::string_view label) { return detail::normalizeLabel(label); }

bool PlainInlines(std::string_view text) {
  // Empty text is refused because it yields no text element at all; the test also has to come
  // before front and back, which need a character.
  if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
  if (text.find('@') != std::string_view::npos || text.find("www.") != std::string_view::npos)
    return false;
  return std::none_of(text.begin(), text.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F || (detail::isInlineSpecial(c) && c != 'w');
  });
}

}  // namespace orvo::markdown::parser

namespace orvo::markdown::parser::detail {

namespace {

bool isSpaceTabLF(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isLabelSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// A run of white space is merely noted and written in front of the next character, so one at the
// end vanishes: " Foo  bar " becomes "FOO BAR". A label of nothing but white space gives an empty
// key, which callers treat as no label.
std::string normalizeLabel(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  int i = 0;
  int n = len(label);
  while (i < n && isLabelSpace(label[static_cast<size_t>(i)])) i++;
  bool pendingSpace = false;
  while (i < n) {
    char b = label[static_cast<size_t>(i)];
    if (isLabelSpace(b)) {
      pendingSpace = true;
      i++;
      continue;
    }
    if (pendingSpace) {
      out.push_back(' ');
      pendingSpace = false;
    }
    if (static_cast<unsigned char>(b) < 0x80) {
      out.push_back(b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : b);
      i++;
      continue;
    }
    int w;
    char32_t c = decodeRune(label, i, &w);
    // A width of 1 marks a byte that is not valid UTF-8, unlike a real U+FFFD, which takes three.
    // The byte is kept as it is, so that labels with different bad bytes stay different.
    if (c == kReplacement && w == 1) {
      out.push_back(b);
      i++;
      continue;
    }
    // Going to lower case and then to upper brings variants together: both small sigmas end as the
    // capital one, and the capital sharp s lowers to U+00DF and so gives "SS" too.
    c = static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
    if (c == 0xDF) {
      out.append("SS");
    } else {
      appendRune(&out, static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))));
    }
    i += w;
  }
  return out;
}

// Parses the whole block. The second result holds the normalized labels looked up on the way,
// found or not.
std::pair<inlineResult, std::vector<std::string>> InlineParser::parse(Document& doc, int i,
                                                                      bool healing) {
  parsed whole = parseFrom(doc, i, healing, settlePoint{}, /*wantSettle=*/false);
  return {std::move(whole.list), std::move(whole.labels)};
}

// Parses the block's content from offset from.at on. Offsets in the tree count from the trimmed
// text; flatten and settle add lead to bring them back to the content.
InlineParser::parsed InlineParser::parseFrom(Document& doc, int i, bool healing,
                                             const settlePoint& from, bool wantSettle) {
  d = &doc;
  ext = doc.ext;
  auto [content, contentStart] = doc.contentOf(i);
  (void)contentStart;
  int n = len(content);
  int lead = std::max(0, from.at);
  while (lead < n && (isSpaceTabLF(content[static_cast<size_t>(lead)]))) lead++;
  int end = n;
  while (end > lead && isSpaceTabLF(content[static_cast<size_t>(end - 1)])) end--;
  // The content views the source or the block's cache, neither of which
  // changes while the block is parsed.
  std::string_view trimmed =
      content.substr(static_cast<size_t>(lead), static_cast<size_t>(end - lead));
  int visible = len(trimmed);
  forgetLabels();
  // Recorded labels are looked up among each other in batches, the last one
  // while the result is made.
  std::uint64_t probes = labels.probes();
  hide = -1;
  // Stays at the length of the text as given even if healing makes the parsed text longer, so
  // parseCloseBracket can tell a bracket closed at the real end.
  textEnd = visible;
  if (!healing) {
    run(trimmed);
  } else {
    healResult h = heal(trimmed, from.context);
    visible = h.visible;
    // When h.stands is set no run follows, and flatten reads the tree as it is after heal.
    if (!h.stands) run(h.text);
  }
  parsed result = flatten(doc, i, lead, visible, wantSettle);
  if (wantSettle) {
    // flatten leaves its candidate in result.settle, which settle clears first; at and count are
    // therefore passed by value.
    settle(result, trimmed, lead, static_cast<int>(result.settle.at), result.settle.count,
           from.context);
  } else {
    result.settle = settlePoint{};
  }
  doc.work.labelProbes += labels.probes() - probes;
  // Must wait until flatten has copied the keys into the result.
  forgetLabels();
  return result;
}

// Accepts the point flatten found or leaves out.settle empty. A point at the very start is
// refused, as a parse from there would save nothing.
void InlineParser::settle(parsed& out, std::string_view text, int lead, int at, std::size_t count,
                          const healContext& before) {
  out.settle = settlePoint{};
  if (at <= 0 || at > len(text)) return;
  std::string_view done = text.substr(0, static_cast<size_t>(at));
  // Heal pairs backticks over the whole text by their runs alone (inside
  // HTML or a link destination too): the text before the point must leave
  // none of its runs open to that reading either.
  if (done.find('`') != std::string_view::npos && openCodeSpan(done) != 0) return;
  out.settle.at = lead + at;
  out.settle.count = count;
  // The next parse sees just the text after the point, so these facts add up over all the text
  // before it. For the backticks that is their parity: odd before and 3 more here gives even.
  healContext& c = out.settle.context;
  c.bracket = before.bracket || done.find('[') != std::string_view::npos;
  c.oddTicks = before.oddTicks != (std::count(done.begin(), done.end(), '`') % 2 != 0);
  c.doubleTilde = before.doubleTilde || done.find("~~") != std::string_view::npos;
}

// Stores a text that is not a slice of s. Nodes and targets hold views of it until run clears
// literals_, so the strings must not move when more are added.
std::string_view InlineParser::keep(std::string_view text) {
  literals_.emplace_back(text);
  return literals_.back();
}

// The order matters: runs and brackets are collected while reading, paired after it, and texts are
// joined last, when no node has to stay apart for a run.
void InlineParser::run(std::string_view text) {
  s = text;
  pos = 0;
  nodes.clear();
  // Node 0 is the root. Reading appends to it, and a parent of 0 marks a top-level node.
  inode root;
  root.end = len(text);
  nodes.push_back(root);
  dl.clear();
  br.clear();
  leftover.clear();
  targets.clear();
  last = -1;
  lastB = -1;
  linked = 0;
  scannedBackticks = false;
  // Resets just the entries the last run wrote, rather than the whole table.
  for (int k : backtickLengths) backticks[static_cast<size_t>(k)] = -1;
  backtickLengths.clear();
  html.reset();
  // -1 stands for no failed search so far; otherwise each holds the offset from which one found no
  // closer.
  noMath = noDollar = noParen = noBracket = -1;
  openMath = openDollar = -1;
  literals_.clear();
  barrier = INT_MAX;
  int n = len(s);
  while (pos < n) parseInline();
  processEmphasis(0, /*final=*/true);
  // Openers and brackets still waiting could be closed by text yet to come, so nothing from the
  // first of them on may count as final.
  for (const delim& x : leftover) unsettled(x.at);
  for (int b = lastB; b >= 0; b = br[static_cast<size_t>(b)].prev)
    unsettled(nodes[static_cast<size_t>(br[static_cast<size_t>(b)].node)].start);
  joinTexts(0);
  if ((ext & ExtAutolinks) && s.find('@') != std::string_view::npos) emailLinks(0);
}

int InlineParser::addTarget(std::string_view dest, std::string_view title) {
  targets.push_back(target{dest, title});
  return static_cast<int>(targets.size()) - 1;
}

// May move the whole vector: a reference to a node must not be used across this call, which is why
// the code here goes by index.
int InlineParser::newNode(const inode& node) {
  nodes.push_back(node);
  return static_cast<int>(nodes.size()) - 1;
}

// Overwrites the child's links without mending its old neighbours, so a child that is in the tree
// must go through unlink first.
void InlineParser::appendChild(int parent, int child) {
  inode& c = nodes[static_cast<size_t>(child)];
  c.parent = parent;
  c.prev = nodes[static_cast<size_t>(parent)].last;
  c.next = -1;
  if (c.prev >= 0) {
    nodes[static_cast<size_t>(c.prev)].next = child;
  } else {
    nodes[static_cast<size_t>(parent)].first = child;
  }
  nodes[static_cast<size_t>(parent)].last = child;
}

// Takes a node out together with its subtree. Its own links are cleared, so loops that move
// siblings must read next beforehand; a second call does nothing.
void InlineParser::unlink(int n) {
  inode& x = nodes[static_cast<size_t>(n)];
  int p = x.parent;
  if (x.prev >= 0) {
    nodes[static_cast<size_t>(x.prev)].next = x.next;
  } else if (p >= 0) {
    nodes[static_cast<size_t>(p)].first = x.next;
  }
  if (x.next >= 0) {
    nodes[static_cast<size_t>(x.next)].prev = x.prev;
  } else if (p >= 0) {
    nodes[static_cast<size_t>(p)].last = x.prev;
  }
  x.parent = x.prev = x.next = -1;
}

void InlineParser::insertAfter(int ref, int n) {
  // Done before ref's neighbours are read, so that n may be one of them. ref itself must be in the
  // tree and differ from n.
  unlink(n);
  int p = nodes[static_cast<size_t>(ref)].parent;
  int after = nodes[static_cast<size_t>(ref)].next;
  inode& x = nodes[static_cast<size_t>(n)];
  x.parent = p;
  x.prev = ref;
  x.next = after;
  nodes[static_cast<size_t>(ref)].next = n;
  if (after >= 0) {
    nodes[static_cast<size_t>(after)].prev = n;
  } else if (p >= 0) {
    nodes[static_cast<size_t>(p)].last = n;
  }
}

void InlineParser::insertBefore(int ref, int n) {
  // As in insertAfter, the neighbours are read after n is out; here it is the parent's first child
  // that may change.
  unlink(n);
  int p = nodes[static_cast<size_t>(ref)].parent;
  int before = nodes[static_cast<size_t>(ref)].prev;
  inode& x = nodes[static_cast<size_t>(n)];
  x.parent = p;
  x.next = ref;
  x.prev = before;
  nodes[static_cast<size_t>(ref)].prev = n;
  if (before >= 0) {
    nodes[static_cast<size_t>(before)].next = n;
  } else if (p >= 0) {
    nodes[static_cast<size_t>(p)].first = n;
  }
}

// Grows the last top-level node when it is plain text ending at a, so "a", "!" and "b" in turn
// make one node over 0 to 3. Otherwise a new node begins.
void InlineParser::addText(int a, int b) {
  if (a >= b) return;
  int lc = nodes[0].last;
  if (lc >= 0) {
    inode& t = nodes[static_cast<size_t>(lc)];
    // The text must still be exactly the source between start and end. Nodes from addLiteral are
    // not plain, so nothing is added to a delimiter run that insertEmph has yet to shorten.
    if (t.kind == InlineText && t.plain && t.end == a && t.text.data() == s.data() + t.start &&
        len(t.text) == t.end - t.start) {
      t.end = b;
      t.text = s.substr(static_cast<size_t>(t.start), static_cast<size_t>(b - t.start));
      return;
    }
  }
  inode t;
  t.text = s.substr(static_cast<size_t>(a), static_cast<size_t>(b - a));
  t.start = a;
  t.end = b;
  t.plain = true;
  appendChild(0, newNode(t));
}

// For text that may differ from its source, such as a decoded entity, or that must stay a node of
// its own. The index is returned so that runs and brackets can find the node again.
int InlineParser::addLiteral(std::string_view text, int a, int b) {
  inode t;
  t.text = text;
  t.start = a;
  t.end = b;
  int n = newNode(t);
  appendChild(0, n);
  return n;
}

// Reads one construct at pos. Every way out has to move pos on, or the loop in run would not end;
// cases that break take the character as plain text below.
void InlineParser::parseInline() {
  char c = s[static_cast<size_t>(pos)];
  int n = len(s);
  switch (c) {
    case '\n':
      parseNewline();
      return;
    case '!':
      if (pos + 1 < n && s[static_cast<size_t>(pos + 1)] == '[') {
        addBracket(/*image=*/true);
        return;
      }
      break;
    case '$':
      if ((ext & ExtMath) && parseDollar()) return;
      break;
    case '&': {
      entityMatch m = scanEntity(s, pos);
      if (m.length > 0) {
        // The text is the decoded form while the offsets cover the source: "&amp;" shows one
        // character and spans five.
        addLiteral(keep(m.text), pos, pos + m.length);
        pos += m.length;
        return;
      }
      break;
    }
    case '*':
    case '_':
      handleDelim(c);
      return;
    case '~':
      if (ext & ExtStrikethrough) {
        handleDelim(c);
        return;
      }
      break;
    case ':':
      if ((ext & ExtAutolinks) && urlLink()) return;
      break;
    case '<':
      parseAngle();
      return;
    case '[':
      addBracket(/*image=*/false);
      return;
    case '\\':
      parseBackslash();
      return;
    case ']':
      parseCloseBracket();
      return;
    case '`':
      parseBackticks();
      return;
    case 'w':
      if ((ext & ExtAutolinks) && wwwLink()) return;
      parseString();
      return;
    default:
      parseString();
      return;
  }
  addText(pos, pos + 1);
  pos++;
}

// Takes plain text up to the next byte that may start something.
void InlineParser::parseString() {
  int start = pos;
  const int n = len(s);
  // A local index over the bytes: most of a paragraph is read here, and the
  // member would be written back at every byte.
  const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
  // The first byte is taken without a test: parseInline has found that it starts nothing, and
  // skipping it guarantees progress.
  int i = pos + 1;
  for (;;) {
    // Four bytes a step while all of them are plain.
    while (i + 4 <= n && !(isInlineSpecial(bytes[i]) | isInlineSpecial(bytes[i + 1]) |
                           isInlineSpecial(bytes[i + 2]) | isInlineSpecial(bytes[i + 3])))
      i += 4;
    while (i < n && !isInlineSpecial(bytes[i])) i++;
    if (i >= n) break;
    unsigned char c = bytes[i];
    bool stop = true;
    // These four bytes stop the text just when their extension is on and, for "w" and ":", the
    // rest of the marker follows: the "w" in "how" is passed over. substr shortens itself near the
    // end of the text.
    if (c == 'w') {
      stop = (ext & ExtAutolinks) && s.substr(static_cast<size_t>(i), 4) == "www.";
    } else if (c == ':') {
      stop = (ext & ExtAutolinks) && s.substr(static_cast<size_t>(i), 3) == "://";
    } else if (c == '$') {
      stop = (ext & ExtMath) != 0;
    } else if (c == '~') {
      stop = (ext & ExtStrikethrough) != 0;
    }
    if (stop) break;
    i++;
  }
  pos = i;
  addText(start, pos);
}

// The skipped blanks belong to no node; flatten allows for them when it looks for a place to
// settle.
void InlineParser::skipLineStart() {
  int n = len(s);
  while (pos < n && (s[static_cast<size_t>(pos)] == ' ' || s[static_cast<size_t>(pos)] == '\t'))
    pos++;
}

// Spaces before the line end leave the text, and two or more make the break hard: "a  " and a line
// end give text over 0 to 1 and a hard break over 3 to 4.
void InlineParser::parseNewline() {
  pos++;
  bool hard = false;
  int lc = nodes[0].last;
  // Looks at a text node alone, so spaces at the end of a code span do not count.
  if (lc >= 0 && nodes[static_cast<size_t>(lc)].kind == InlineText) {
    inode& t = nodes[static_cast<size_t>(lc)];
    int k = 0;
    while (k < len(t.text) && t.text[t.text.size() - 1 - static_cast<size_t>(k)] == ' ') k++;
    if (k > 0) {
      t.text.remove_suffix(static_cast<size_t>(k));
      // In other nodes the text need not match the source byte for byte, so the end is left as it
      // was.
      if (t.plain) t.end -= k;
      hard = k >= 2;
    }
  }
  inode br;
  br.kind = hard ? InlineLineBreak : InlineSoftBreak;
  br.start = pos - 1;
  br.end = pos;
  br.bracketOpen = lastB >= 0;
  appendChild(0, newNode(br));
  skipLineStart();
}

// The order of the tests matters: "(" and "[" are also punctuation, so math has to be tried before
// the plain escape, which then serves as its fallback.
void InlineParser::parseBackslash() {
  int n = len(s);
  bool hasNext = pos + 1 < n;
  char c = hasNext ? s[static_cast<size_t>(pos + 1)] : 0;
  if (hasNext && c == '\n') {
    inode br;
    br.kind = InlineLineBreak;
    br.start = pos;
    br.end = pos + 2;
    br.bracketOpen = lastB >= 0;
    appendChild(0, newNode(br));
    pos += 2;
    skipLineStart();
    return;
  }
  if (hasNext && (ext & ExtMath) && (c == '(' || c == '[')) {
    std::string_view closer = c == '(' ? "\\)" : "\\]";
    int* memo = c == '(' ? &noParen : &noBracket;
    int cpos = pos + 1;
    size_t found = std::string_view::npos;
    // An earlier search from this offset or before it reached the end without a closer, so another
    // would fail as well.
    if (!(*memo >= 0 && *memo <= cpos)) {
      found = s.find(closer, static_cast<size_t>(cpos + 1));
      if (found == std::string_view::npos) *memo = cpos;
    }
    if (found == std::string_view::npos) unsettled(pos);
    // With nothing between the delimiters, as in "\(\)", it is not math and the backslash escapes
    // the bracket.
    if (found != std::string_view::npos && static_cast<int>(found) != cpos + 1) {
      inode m;
      m.kind = InlineMath;
      m.text = s.substr(static_cast<size_t>(cpos + 1), found - static_cast<size_t>(cpos + 1));
      m.display = c == '[';
      m.start = pos;
      m.end = static_cast<int>(found) + 2;
      appendChild(0, newNode(m));
      pos = m.end;
      return;
    }
  }
  if (hasNext && isASCIIPunct(static_cast<unsigned char>(c))) {
    // One character of text over two of source.
    addLiteral(s.substr(static_cast<size_t>(pos + 1), 1), pos, pos + 2);
    pos += 2;
    return;
  }
  addText(pos, pos + 1);
  pos++;
}

// Code needs a later run of exactly the same length. Without one the whole run becomes text, so
// that no part of it is tried again.
void InlineParser::parseBackticks() {
  int n = len(s);
  int start = pos;
  while (pos < n && s[static_cast<size_t>(pos)] == '`') pos++;
  int count = pos - start;
  int close = -1;
  // backticks[n] is the start of the last run of length n seen. Once a scan has reached the end,
  // an entry at or before pos means none lies ahead. In "`a ``b" the first scan notes length 2 at
  // offset 3, so the run there needs no scan. Runs over 1000 do not open code.
  if (count <= 1000 && !(scannedBackticks && backticks[static_cast<size_t>(count)] <= pos)) {
    int i = pos;
    for (;;) {
      size_t p = s.find('`', static_cast<size_t>(i));
      if (p == std::string_view::npos) {
        scannedBackticks = true;
        break;
      }
      int q = static_cast<int>(p);
      while (q < n && s[static_cast<size_t>(q)] == '`') q++;
      int run = q - static_cast<int>(p);
      if (run <= 1000 && backticks[static_cast<size_t>(run)] < static_cast<int>(p)) {
        // The first entry for a length is noted so that the next run can clear it.
        if (backticks[static_cast<size_t>(run)] < 0) backtickLengths.push_back(run);
        backticks[static_cast<size_t>(run)] = static_cast<int>(p);
      }
      if (run == count) {
        close = q;
        break;
      }
      i = q;
    }
  }
  if (close < 0) {
    unsettled(start);
    addText(start, pos);
    return;
  }
  // close lies past the closing run, hence the count taken off.
  std::string_view content =
      s.substr(static_cast<size_t>(pos), static_cast<size_t>(close - count - pos));
  // Done before the stripping below, so that a line end at either edge counts as the space to
  // strip.
  if (content.find('\n') != std::string_view::npos) {
    std::string copy(content);
    for (char& ch : copy) {
      if (ch == '\n') ch = ' ';
    }
    content = keep(copy);
  }
  // Lets code begin or end with a backtick: "`` `a` ``" gives "`a`". Content of spaces alone keeps
  // them all.
  if (content.size() > 1 && content.front() == ' ' && content.back() == ' ' &&
      content.find_first_not_of(' ') != std::string_view::npos) {
    content = content.substr(1, content.size() - 2);
  }
  inode code;
  code.kind = InlineCode;
  code.text = content;
  code.start = start;
  code.end = close;
  appendChild(0, newNode(code));
  pos = close;
}

// On false pos has not moved, and parseInline takes a single "$" as text.
bool InlineParser::parseDollar() {
  int n = len(s);
  if (s.substr(static_cast<size_t>(pos), 2) == "$$") {
    if (noMath >= 0 && noMath <= pos) {
      unsettled(pos);
      return false;
    }
    size_t f = s.find("$$", static_cast<size_t>(pos + 2));
    if (f == std::string_view::npos) {
      unsettled(pos);
      noMath = pos;
      if (openMath == -1) openMath = pos;
      return false;
    }
    std::string_view content =
        s.substr(static_cast<size_t>(pos + 2), f - static_cast<size_t>(pos + 2));
    // The closer is there but nothing except white space lies between, as in "$$ $$"; more text
    // cannot change that, so nothing is marked unsettled.
    if (content.find_first_not_of(" \t\n") == std::string_view::npos) return false;
    inode m;
    m.kind = InlineMath;
    m.text = content;
    m.display = true;
    m.start = pos;
    m.end = static_cast<int>(f) + 2;
    appendChild(0, newNode(m));
    pos = m.end;
    return true;
  }
  if (!(ext & ExtDollarMath)) return false;
  if (pos + 1 >= n) return false;
  char next = s[static_cast<size_t>(pos + 1)];
  // Keeps amounts as text: the "$" in "$5" or "$ x" does not open math.
  if (isSpaceTabLF(next) || isDigit(static_cast<unsigned char>(next))) return false;
  if (noDollar >= 0 && noDollar <= pos) {
    unsettled(pos);
    return false;
  }
  int i = pos + 1;
  int close = -1;
  while (i < n) {
    char c = s[static_cast<size_t>(i)];
    // An escaped "$" does not close the formula.
    if (c == '\\') {
      i += 2;
      continue;
    }
    if (c == '$') {
      // A closer must follow something other than white space and have no digit behind it: in "$a
      // $5" the second "$" fails both tests.
      bool before = !isSpaceTabLF(s[static_cast<size_t>(i - 1)]);
      bool after =
          i + 1 >= n || !isDigit(static_cast<unsigned char>(s[static_cast<size_t>(i + 1)]));
      if (before && after) {
        close = i;
        break;
      }
    } else if (c == '\n' && i + 1 < n && s[static_cast<size_t>(i + 1)] == '\n') {
      noDollar = pos;
      return false;
    }
    i++;
  }
  if (close < 0) {
    unsettled(pos);
    // Keeps the first unclosed "$", whereas noDollar stops later ones from scanning to the end
    // again.
    if (openDollar == -1) openDollar = pos;
    noDollar = pos;
    return false;
  }
  inode m;
  m.kind = InlineMath;
  m.text = s.substr(static_cast<size_t>(pos + 1), static_cast<size_t>(close - pos - 1));
  m.start = pos;
  m.end = close + 1;
  appendChild(0, newNode(m));
  pos = close + 1;
  return true;
}

// Tries an autolink first, then a raw HTML tag; a "<" that begins neither is text.
void InlineParser::parseAngle() {
  int end = 0;
  bool email = false;
  if (scanAutolink(&end, &email)) {
    std::string_view inner =
        s.substr(static_cast<size_t>(pos + 1), static_cast<size_t>(end - pos - 2));
    addAutolinkSpanning(pos, end, email ? keep(std::string("mailto:").append(inner)) : inner,
                        pos + 1, end - 1);
    pos = end;
    return;
  }
  int k = scanHTMLTag(s, pos, &html);
  if (k > 0) {
    inode h;
    h.kind = InlineHTML;
    h.text = s.substr(static_cast<size_t>(pos), static_cast<size_t>(k));
    h.start = pos;
    h.end = pos + k;
    appendChild(0, newNode(h));
    pos += k;
    return;
  }
  // Only a letter, "/", "!" or "?" after "<" begins a tag that more text
  // could still close.
  if (pos + 1 < len(s)) {
    char next = s[static_cast<size_t>(pos + 1)];
    if (isASCIILetter(static_cast<unsigned char>(next)) || next == '/' || next == '!' ||
        next == '?')
      unsettled(pos);
  }
  addText(pos, pos + 1);
  pos++;
}

// The marker goes in as text and stays so unless a "]" turns it into something else.
void InlineParser::addBracket(bool image) {
  int at = pos;
  pos += image ? 2 : 1;
  // A hidden marker keeps its node and offsets, but flatten leaves out nodes with empty text.
  std::string_view marker = at == hide ? std::string_view() : (image ? "![" : "[");
  int node = addLiteral(marker, at, pos);
  // A bracket that holds another cannot serve as its own label; parseCloseBracket checks this
  // before it looks up "[a]" or "[a][]".
  if (lastB >= 0) br[static_cast<size_t>(lastB)].bracketAfter = true;
  bracket b;
  b.node = node;
  b.prev = lastB;
  // Just past the marker: the start of the label, and the bottom for pairing emphasis inside the
  // brackets.
  b.index = pos;
  b.image = image;
  br.push_back(b);
  lastB = static_cast<int>(br.size()) - 1;
}

// The table keeps its arrays, as the parser's others do: a block streamed
// again and again records the same labels into the same memory.
void InlineParser::forgetLabels() { labels.clear(); }

void InlineParser::recordLabel(std::string_view label) { labels.add(label, {}); }

// Tries the innermost opener as an inline link, then as a reference, then as a footnote. Whatever
// comes of it, that opener leaves the stack.
void InlineParser::parseCloseBracket() {
  int start = pos;
  pos++;
  int p = pos;
  int n = len(s);
  if (lastB < 0) {
    addText(start, p);
    return;
  }
  int b = lastB;
  bracket opener = br[static_cast<size_t>(b)];
  // Links do not nest: linked is the number of brackets when the last link was made, so an older
  // opener encloses it. In "[a [b](c) d](e)" linked becomes 2, and the outer opener, index 0, ends
  // as text. Images may hold links.
  if (!opener.image && b < linked) {
    lastB = opener.prev;
    addText(start, p);
    return;
  }
  bool matched = false;
  std::string_view dest;
  std::string_view title;
  if (pos < n && s[static_cast<size_t>(pos)] == '(') {
    pos++;
    spnl();
    if (parseLinkDestination(&dest)) {
      int afterDest = pos;
      spnl();
      bool hasTitle = pos != afterDest && parseLinkTitle(&title);
      if (!hasTitle) {
        title = {};
        pos = afterDest;
        spnl();
      }
      spnl();
      if (pos < n && s[static_cast<size_t>(pos)] == ')') {
        pos++;
        matched = true;
      }
    }
    if (!matched) {
      // A destination or title may go on past the text at hand.
      unsettled(nodes[static_cast<size_t>(opener.node)].start);
      // Goes back to just after the "]", so that the text can still be a reference: "[a](b c)"
      // links "a" if that label is defined, and leaves "(b c)" as text.
      pos = p;
    }
  }
  // The label the reference lookup below recorded, if any: a footnote
  // reference records the same text ("^" and its label) as a rule.
  std::string recorded;
  if (!matched) {
    int beforeLabel = pos;
    int labelLen = parseLinkLabel();
    std::string_view label;
    bool haveLabel = false;
    // "[a][b]" looks up "b"; "[a][]", with length 2, and plain "[a]" look up their own text.
    if (labelLen > 2) {
      label = s.substr(static_cast<size_t>(beforeLabel + 1), static_cast<size_t>(labelLen - 2));
      haveLabel = true;
    } else if (!opener.bracketAfter) {
      label =
          s.substr(static_cast<size_t>(opener.index), static_cast<size_t>(start - opener.index));
      haveLabel = true;
    }
    if (labelLen == 0) {
      // A label that began after the "]" but was not read may still be completed by more text.
      if (p < n && s[static_cast<size_t>(p)] == '[')
        unsettled(nodes[static_cast<size_t>(opener.node)].start);
      pos = p;
    }
    if (haveLabel) {
      std::string key = normalizeLabel(label);
      if (!key.empty()) {
        // Recorded before the lookup, so that labels without a definition are reported as well:
        // defining one later would change this result.
        recordLabel(key);
        recorded = std::move(key);
        if (const linkRef* found = d->refs.find(recorded)) {
          dest = found->dest;
          title = found->title;
          matched = true;
        }
      }
    }
  }
  if (matched) {
    inode link;
    link.kind = opener.image ? InlineImage : InlineLink;
    link.link = addTarget(dest, title);
    link.start = nodes[static_cast<size_t>(opener.node)].start;
    link.end = pos;
    int l = newNode(link);
    // The opener and all that follows it are top-level siblings, so everything after the marker is
    // the link's content.
    for (int m = nodes[static_cast<size_t>(opener.node)].next; m >= 0;) {
      int next = nodes[static_cast<size_t>(m)].next;
      unlink(m);
      appendChild(l, m);
      m = next;
    }
    appendChild(0, l);
    // Settles the runs inside the link among themselves and drops them, so none can pair across
    // its edge: in "*[a*](u)" the inner run cannot close the outer one.
    processEmphasis(opener.index, /*final=*/false);
    lastB = opener.prev;
    unlink(opener.node);
    if (!opener.image) linked = static_cast<int>(br.size());
    return;
  }
  // Comes after the reference lookup, so a link definition whose label begins with "^" wins.
  if ((ext & ExtFootnotes) && !opener.image && !opener.bracketAfter) {
    std::string_view inner =
        s.substr(static_cast<size_t>(opener.index), static_cast<size_t>(start - opener.index));
    if (inner.size() >= 2 && inner.front() == '^' && inner.size() <= 1000) {
      std::string_view labelText = inner.substr(1);
      std::string key = normalizeLabel(labelText);
      // Recorded once: a label added twice costs the table a compaction
      // when it next reads its additions.
      if (recorded.size() != key.size() + 1 || recorded.front() != '^' ||
          recorded.compare(1, std::string::npos, key) != 0) {
        recordLabel("^" + key);
      }
      if (!key.empty() && d->notes.find(key) != nullptr) {
        // Takes the label's runs off the list before their nodes leave the tree; a later pairing
        // could otherwise pick up a node that is no longer there.
        processEmphasis(opener.index, /*final=*/false);
        // The label is shown through the text of the new node, so what was parsed from it is
        // dropped.
        for (int m = nodes[static_cast<size_t>(opener.node)].next; m >= 0;) {
          int next = nodes[static_cast<size_t>(m)].next;
          unlink(m);
          m = next;
        }
        inode fn;
        fn.kind = InlineFootnoteRef;
        fn.text = labelText;
        fn.start = nodes[static_cast<size_t>(opener.node)].start;
        fn.end = p;
        int f = newNode(fn);
        insertAfter(opener.node, f);
        unlink(opener.node);
        lastB = opener.prev;
        // A second label may have been read after the "]"; it does not belong to the footnote and
        // is read again.
        pos = p;
        return;
      }
    }
  }
  // At the end of the text, a "(" or "[" may still come to make it a link.
  if (p >= std::min(n, textEnd)) unsettled(nodes[static_cast<size_t>(opener.node)].start);
  // The opener's marker stays as text. Runs inside remain on the list and may still pair with runs
  // outside the brackets.
  lastB = opener.prev;
  pos = p;
  addText(start, p);
}

void InlineParser::joinTexts(int) {
  // Every node's children are joined; nodes that left the tree are harmless
  // to visit, and a flat sweep needs no recursion however deep the nesting.
  for (size_t parent = 0; parent < nodes.size(); parent++) {
    int c = nodes[parent].first;
    while (c >= 0) {
      if (nodes[static_cast<size_t>(c)].kind != InlineText) {
        c = nodes[static_cast<size_t>(c)].next;
        continue;
      }
      int e = c;
      bool contiguous = true;
      bool anyMerge = false;
      // Tells whether a node's text is precisely its source range. If that holds for all
      // neighbours without gaps, the joined text is a slice of s and needs no copy.
      auto exact = [&](int k) {
        const inode& x = nodes[static_cast<size_t>(k)];
        return x.text.data() == s.data() + x.start && len(x.text) == x.end - x.start;
      };
      contiguous = exact(c);
      while (nodes[static_cast<size_t>(e)].next >= 0 &&
             nodes[static_cast<size_t>(nodes[static_cast<size_t>(e)].next)].kind == InlineText) {
        int nx = nodes[static_cast<size_t>(e)].next;
        if (!exact(nx) ||
            nodes[static_cast<size_t>(nx)].start != nodes[static_cast<size_t>(e)].end) {
          contiguous = false;
        }
        e = nx;
        anyMerge = true;
      }
      int after = nodes[static_cast<size_t>(e)].next;
      if (anyMerge) {
        inode& first = nodes[static_cast<size_t>(c)];
        if (contiguous) {
          first.text =
              s.substr(static_cast<size_t>(first.start),
                       static_cast<size_t>(nodes[static_cast<size_t>(e)].end - first.start));
        } else {
          // An escape breaks the match: "a\*b" is joined into a stored copy "a*b" that spans 0 to
          // 4.
          std::string joined;
          for (int k = c;; k = nodes[static_cast<size_t>(k)].next) {
            joined.append(nodes[static_cast<size_t>(k)].text);
            if (k == e) break;
          }
          nodes[static_cast<size_t>(c)].text = keep(joined);
        }
        nodes[static_cast<size_t>(c)].end = nodes[static_cast<size_t>(e)].end;
        nodes[static_cast<size_t>(c)].plain = false;
        for (int k = nodes[static_cast<size_t>(c)].next; k != after;) {
          int next = nodes[static_cast<size_t>(k)].next;
          unlink(k);
          k = next;
        }
      }
      c = after;
    }
  }
}

// Copies the tree into a list that views its own storage, so the result does not depend on nodes,
// targets or literals_, which the next run clears.
InlineParser::parsed InlineParser::flatten(Document& doc, int block, int lead, int visible,
                                           bool wantSettle) {
  doc.sourceMap(block);
  // Pass 1: the emitted nodes in pre-order and where each subtree ends, and
  // the last top-level node after a top-level line break that begins before
  // anything still unsettled (see settlePoint).
  order_.clear();
  nextOf_.clear();
  // -1 marks nodes that get no entry, such as empty texts.
  listIndex_.assign(nodes.size(), -1);
  size_t total = 0;
  int breakEnd = -1;  // where the last emitted top-level node ended, if a line break
  int settleAt = -1;
  size_t settleCount = 0;
  int k = nodes[0].first;
  while (k >= 0) {
    const inode& x = nodes[static_cast<size_t>(k)];
    if (!(x.kind == InlineText && x.text.empty())) {
      if (x.parent == 0 && wantSettle) {
        // A node starting exactly at the barrier still qualifies, as a parse from there reads it
        // anew. The last one to qualify wins. In "a", a line end and " b", the break ends at 2 and
        // "b" starts at 3 after a blank, so settleAt is 3.
        if (breakEnd >= 0 && x.start <= barrier && x.start < visible && x.start >= breakEnd &&
            s.substr(static_cast<size_t>(breakEnd), static_cast<size_t>(x.start - breakEnd))
                    .find_first_not_of(" \t") == std::string_view::npos) {
          settleAt = x.start;
          // The number of list entries before the point, 2 in that example: the text and the
          // break.
          settleCount = order_.size();
        }
        // What follows a line passed with a bracket open was read inside
        // it (no autolinks there), however the bracket ended. Heal reads a
        // pending link destination on over a line feed after a backslash
        // (inside an autolink too): such a break is no place to start
        // again either.
        bool lineBreak = (x.kind == InlineSoftBreak || x.kind == InlineLineBreak) &&
                         s[static_cast<size_t>(x.start)] == '\n' &&
                         (x.start == 0 || s[static_cast<size_t>(x.start - 1)] != '\\');
        breakEnd = lineBreak && !x.bracketOpen ? x.end : -1;
      }
      listIndex_[static_cast<size_t>(k)] = static_cast<int>(order_.size());
      order_.push_back(k);
      nextOf_.push_back(0);
      // Must add up the same parts that the second pass copies, or the store would have the wrong
      // size.
      total += x.text.size();
      if (x.link >= 0) {
        total += targets[static_cast<size_t>(x.link)].dest.size() +
                 targets[static_cast<size_t>(x.link)].title.size();
      }
    }
    // Walks down first, then to the next sibling, climbing where there is none; the links between
    // nodes replace recursion.
    if (x.first >= 0) {
      k = x.first;
      continue;
    }
    for (;;) {
      int at = listIndex_[static_cast<size_t>(k)];
      // The subtree is complete on leaving it, so the present length of the list is the index just
      // past its last descendant.
      if (at >= 0) nextOf_[static_cast<size_t>(at)] = static_cast<int>(order_.size());
      if (nodes[static_cast<size_t>(k)].next >= 0) {
        k = nodes[static_cast<size_t>(k)].next;
        break;
      }
      k = nodes[static_cast<size_t>(k)].parent;
      if (k <= 0) {
        k = -1;
        break;
      }
    }
  }
  // Pass 2: one allocation for the list and the texts it views.
  inlineResult result(order_.size(), total);
  char* store = result.text();
  size_t filled = 0;
  for (int node : order_) {
    const inode& x = nodes[static_cast<size_t>(node)];
    target none;
    const target& tg = x.link >= 0 ? targets[static_cast<size_t>(x.link)] : none;
    for (std::string_view part : {x.text, tg.dest, tg.title}) {
      // An empty view may hold a null pointer, which memcpy must not be given.
      if (part.empty()) continue;
      std::memcpy(store + filled, part.data(), part.size());
      filled += part.size();
    }
  }
  std::string_view all(store, total);
  const int slice = doc.sliceStart();
  auto mapPos = [&](int x) {
    // Offsets past visible lie in text that healing added, so they are held at the end of the real
    // text. With lead 2, visible 6 and slice 100, offset 9 maps to 108.
    int offset = lead + std::min(x, visible);
    return slice >= 0 ? slice + offset : doc.source(offset);
  };
  std::span<Inline> list = result.list();
  // Retraces the copying order of the loop above: text, destination, title.
  size_t offset = 0;
  for (size_t j = 0; j < order_.size(); j++) {
    const inode& x = nodes[static_cast<size_t>(order_[j])];
    Inline& in = list[j];
    in.Kind = x.kind;
    in.Text = all.substr(offset, x.text.size());
    offset += x.text.size();
    if (x.link >= 0) {
      const target& tg = targets[static_cast<size_t>(x.link)];
      in.Dest = all.substr(offset, tg.dest.size());
      offset += tg.dest.size();
      in.Title = all.substr(offset, tg.title.size());
      offset += tg.title.size();
    }
    in.Start = mapPos(x.start);
    in.End = mapPos(x.end);
    in.Next = nextOf_[j];
    in.Auto = x.autolink;
    in.Display = x.display;
    // An end beyond the visible text means that healing supplied the closing part.
    in.Pending = (x.kind == InlineLink || x.kind == InlineImage) && x.end > visible;
  }
  std::vector<std::string> asked;
  asked.reserve(labels.size());
  for (const auto& e : labels) asked.push_back(e.key);
  parsed out{std::move(result), std::move(asked), {}};
  // Still relative to the trimmed text and just a candidate; parseFrom has settle check it or
  // discards it.
  out.settle.at = settleAt;
  out.settle.count = settleCount;
  return out;
}

}  // namespace orvo::markdown::parser::detail
