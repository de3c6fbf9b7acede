/*
 * Recognizes pieces of markdown by hand-written scans at a byte offset: heading marks, fences,
 * footnote definitions, raw HTML, table rows, backslash escapes and entities. A scanner that
 * matches at a position gives the length it took, or 0; the HTML block starts give a kind number
 * instead, which htmlBlockEnds takes to find the closing line. No state is kept between calls
 * except in the htmlMemo that a caller hands to scanHTMLTag. Unescaping and literalToSource both
 * go through scanEntity, so that decoded text and offsets back into its source agree.
 */
#include "orvo/ui/markdown/parser/scanners.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "orvo/ui/markdown/parser/entity.h"
#include "orvo/ui/markdown/parser/entity_table.h"
#include "orvo/ui/markdown/parser/unicode.h"

namespace orvo::markdown::parser::detail {

namespace {

// Reads 0 past the end, which lets the scanners look a byte or two ahead without a bounds check. A
// NUL in the text reads the same, so a loop that must tell the two apart compares i with len(s).
unsigned char at(std::string_view s, int i) {
  return i < len(s) ? static_cast<unsigned char>(s[i]) : 0;
}

bool isLineEnd(std::string_view s, int i) { return i >= len(s) || s[i] == '\n' || s[i] == '\r'; }
bool isTagWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Only s is lowered, so prefix must be given in lower case.
bool hasPrefixFold(std::string_view s, int pos, std::string_view prefix) {
  if (len(s) - pos < len(prefix)) return false;
  for (int i = 0; i < len(prefix); i++) {
    if (lower(s[pos + i]) != prefix[i]) return false;
  }
  return true;
}

bool hasPrefix(std::string_view s, int pos, std::string_view prefix) {
  return len(s) - pos >= len(prefix) && s.substr(pos, prefix.size()) == prefix;
}

// Compared with lowered names, so entries must be lower case; the search is linear and their order
// is free. The array's size is written out and has to change with the list.
constexpr std::array<std::string_view, 62> kBlockTags = {
    "address",  "article",  "aside",    "base",       "basefont", "blockquote", "body",   "caption",
    "center",   "col",      "colgroup", "dd",         "details",  "dialog",     "dir",    "div",
    "dl",       "dt",       "fieldset", "figcaption", "figure",   "footer",     "form",   "frame",
    "frameset", "h1",       "h2",       "h3",         "h4",       "h5",         "h6",     "head",
    "header",   "hr",       "html",     "iframe",     "legend",   "li",         "link",   "main",
    "menu",     "menuitem", "nav",      "noframes",   "ol",       "optgroup",   "option", "p",
    "param",    "search",   "section",  "summary",    "table",    "tbody",      "td",     "tfoot",
    "th",       "thead",    "title",    "tr",         "track",    "ul"};

bool isBlockTag(std::string_view name) {
  // The longest entries, such as "blockquote", have 10 letters. The limit also keeps the copy
  // within buf, so a longer entry needs both looked at.
  if (name.size() > 10) return false;
  char buf[16];
  for (size_t i = 0; i < name.size(); i++) buf[i] = lower(name[i]);
  std::string_view lowered(buf, name.size());
  return std::find(kBlockTags.begin(), kBlockTags.end(), lowered) != kBlockTags.end();
}

// Attribute name, optional value; returns the length at pos or 0.
int scanAttribute(std::string_view s, int pos) {
  int i = pos;
  unsigned char c = at(s, i);
  if (!(isASCIILetter(c) || c == '_' || c == ':')) return 0;
  i++;
  while (i < len(s)) {
    c = at(s, i);
    if (isASCIIAlnum(c) || c == '_' || c == '.' || c == ':' || c == '-') {
      i++;
      continue;
    }
    break;
  }
  int nameEnd = i;
  int j = i;
  while (j < len(s) && isTagWhite(at(s, j))) j++;
  // No value follows. White space skipped while looking for "=" is not counted, because
  // scanOpenTag needs to find it before the next attribute, as in <a b c>.
  if (at(s, j) != '=') return nameEnd - pos;
  j++;
  while (j < len(s) && isTagWhite(at(s, j))) j++;
  if (j >= len(s)) return nameEnd - pos;
  c = at(s, j);
  if (c == '"' || c == '\'') {
    size_t close = s.find(static_cast<char>(c), j + 1);
    // A quote left open gives -1, which scanOpenTag treats as it does 0: the whole tag fails.
    if (close == std::string_view::npos) return -1;
    return static_cast<int>(close) + 1 - pos;
  }
  int k = j;
  while (k < len(s)) {
    c = at(s, k);
    if (isTagWhite(c) || c == '"' || c == '\'' || c == '=' || c == '<' || c == '>' || c == '`') {
      break;
    }
    k++;
  }
  // An "=" with nothing usable after it counts the name alone; the "=" left over then makes
  // scanOpenTag refuse the tag.
  if (k == j) return nameEnd - pos;
  return k - pos;
}

}  // namespace

// The length takes in the blanks after the marks, so it is not the heading's level: "## a" gives
// 3. Seven marks, or text directly after them, give 0; marks alone on a line are enough.
int scanATXStart(std::string_view s, int pos) {
  int i = pos;
  while (at(s, i) == '#') i++;
  int n = i - pos;
  if (n < 1 || n > 6) return 0;
  if (!isLineEnd(s, i) && !isSpaceTab(at(s, i))) return 0;
  while (i < len(s) && isSpaceTab(at(s, i))) i++;
  return i - pos;
}

int scanOpenFence(std::string_view s, int pos) {
  char c = static_cast<char>(at(s, pos));
  if (c != '`' && c != '~') return 0;
  int i = pos;
  while (i < len(s) && s[i] == c) i++;
  int n = i - pos;
  if (n < 3) return 0;
  // A backtick later on the line rules out a backtick fence, so that ```a``` can be inline code.
  // Tilde fences have no such limit.
  if (c == '`') {
    for (int k = i; k < len(s) && s[k] != '\n' && s[k] != '\r'; k++) {
      if (s[k] == '`') return 0;
    }
  }
  return n;
}

// Matches the label and colon with the blanks after them: "[^x]: note" gives 6, the offset of the
// note's text. An empty label, or one with white space or a NUL in it, gives 0.
int scanFootnoteDef(std::string_view s, int pos) {
  if (!hasPrefix(s, pos, "[^")) return 0;
  int i = pos + 2;
  int start = i;
  while (i < len(s) && s[i] != ']') {
    unsigned char c = at(s, i);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0) return 0;
    i++;
  }
  if (i == start || i >= len(s) || at(s, i + 1) != ':') return 0;
  i += 2;
  while (i < len(s) && isSpaceTab(at(s, i))) i++;
  return i - pos;
}

// Gives the kind of HTML block, 1 to 6, that starts at pos, or 0. Kind 7 has its own scanner
// because it needs a complete tag, where these look only at how the line begins.
int scanHTMLBlockStart(std::string_view s, int pos) {
  if (at(s, pos) != '<' || pos + 1 >= len(s)) return 0;
  for (std::string_view tag : {"<script", "<pre", "<style", "<textarea"}) {
    if (hasPrefixFold(s, pos, tag)) {
      int k = pos + len(tag);
      // The byte after the name must end it, or <prefix> would be taken for <pre>.
      if (isLineEnd(s, k) || isSpaceTab(at(s, k)) || at(s, k) == '>') return 1;
    }
  }
  if (hasPrefix(s, pos, "<!--")) return 2;
  if (hasPrefix(s, pos, "<?")) return 3;
  if (hasPrefix(s, pos, "<![CDATA[")) return 5;
  if (hasPrefix(s, pos, "<!") && isASCIILetter(at(s, pos + 2))) return 4;
  int i = pos + 1;
  if (at(s, i) == '/') i++;
  int nameStart = i;
  while (i < len(s) && isASCIIAlnum(at(s, i))) i++;
  if (i == nameStart || !isBlockTag(s.substr(nameStart, i - nameStart))) return 0;
  if (isLineEnd(s, i) || isSpaceTab(at(s, i)) || at(s, i) == '>' || hasPrefix(s, i, "/>")) {
    return 6;
  }
  return 0;
}

// Kind 7 is one complete open or closing tag with nothing but blanks after it on its line.
int scanHTMLBlockStart7(std::string_view s, int pos) {
  if (at(s, pos) != '<' || pos + 1 >= len(s)) return 0;
  int n;
  if (at(s, pos + 1) == '/') {
    n = scanClosingTag(s, pos);
  } else {
    n = scanOpenTag(s, pos);
    if (n > 0) {
      int name = scanTagName(s, pos + 1);
      std::string lowered;
      for (int k = 0; k < name; k++) lowered.push_back(lower(s[pos + 1 + k]));
      // These four belong to kind 1 when opened, so their open tags are refused here; their
      // closing tags are not.
      if (lowered == "pre" || lowered == "style" || lowered == "script" || lowered == "textarea") {
        return 0;
      }
    }
  }
  if (n == 0) return 0;
  for (int i = pos + n; !isLineEnd(s, i); i++) {
    if (!isSpaceTab(at(s, i))) return 0;
  }
  return 7;
}

// Tells whether line holds the text that closes a block of this kind. For kind 1 any of the four
// closing tags will do, not just the one that matches the opener. Kinds 6 and 7 have no closing
// text, so the answer for them is false whatever the line.
bool htmlBlockEnds(int kind, std::string_view line) {
  auto contains = [&](std::string_view needle) {
    return line.find(needle) != std::string_view::npos;
  };
  switch (kind) {
    case 1: {
      std::string lowered(line);
      for (char& c : lowered) c = lower(c);
      std::string_view l(lowered);
      return l.find("</script>") != l.npos || l.find("</pre>") != l.npos ||
             l.find("</style>") != l.npos || l.find("</textarea>") != l.npos;
    }
    case 2:
      return contains("-->");
    case 3:
      return contains("?>");
    case 4:
      return contains(">");
    case 5:
      return contains("]]>");
    default:
      return false;
  }
}

int scanTagName(std::string_view s, int pos) {
  if (!isASCIILetter(at(s, pos))) return 0;
  int i = pos + 1;
  while (i < len(s) && (isASCIIAlnum(at(s, i)) || at(s, i) == '-')) i++;
  return i - pos;
}

// The length of a complete open tag, or 0. For "<a b=c>" the name ends at 2, the attribute takes 3
// bytes from 3, and the ">" at 6 gives 7. White space includes newlines, so a tag may run over
// several lines.
int scanOpenTag(std::string_view s, int pos) {
  if (at(s, pos) != '<') return 0;
  int name = scanTagName(s, pos + 1);
  if (name == 0) return 0;
  int i = pos + 1 + name;
  for (;;) {
    int ws = i;
    while (i < len(s) && isTagWhite(at(s, i))) i++;
    if (i >= len(s)) return 0;
    if (at(s, i) == '>') return i + 1 - pos;
    // A slash may only come directly before the closing ">".
    if (at(s, i) == '/') return at(s, i + 1) == '>' ? i + 2 - pos : 0;
    if (i == ws) return 0;  // an attribute needs white space before it
    int a = scanAttribute(s, i);
    if (a <= 0) return 0;
    i += a;
  }
}

int scanClosingTag(std::string_view s, int pos) {
  if (!hasPrefix(s, pos, "</")) return 0;
  int name = scanTagName(s, pos + 2);
  if (name == 0) return 0;
  int i = pos + 2 + name;
  while (i < len(s) && isTagWhite(at(s, i))) i++;
  if (at(s, i) != '>' || i >= len(s)) return 0;
  return i + 1 - pos;
}

// Finds term at least from bytes after pos and gives the length through its end. A failed search
// leaves its position in memo: if term is missing after that point, it is missing after any later
// one, so later calls answer at once. Without this, a text full of unclosed openers would be
// searched to its end for each of them. A negative memo means no failure yet, and a memo must
// serve a single text and term.
int htmlMemo::until(std::string_view s, int pos, int from, std::string_view term, int* memo) {
  if (*memo >= 0 && pos >= *memo) return 0;
  if (pos + from > len(s)) {
    *memo = pos;
    return 0;
  }
  size_t found = s.find(term, pos + from);
  if (found == std::string_view::npos) {
    *memo = pos;
    return 0;
  }
  return static_cast<int>(found + term.size()) - pos;
}

int scanHTMLTag(std::string_view s, int pos, htmlMemo* memo) {
  if (at(s, pos) != '<' || pos + 1 >= len(s)) return 0;
  unsigned char c = at(s, pos + 1);
  if (c == '/') return scanClosingTag(s, pos);
  if (c == '?') return htmlMemo::until(s, pos, 2, "?>", &memo->pi);
  if (c != '!') return scanOpenTag(s, pos);
  // These two short forms are whole comments. They have to be tested before the general search,
  // which starts after "<!--" and would pass over their closer to look for a later one.
  if (hasPrefix(s, pos, "<!-->")) return 5;
  if (hasPrefix(s, pos, "<!--->")) return 6;
  if (hasPrefix(s, pos, "<!--")) return htmlMemo::until(s, pos, 4, "-->", &memo->comment);
  if (hasPrefix(s, pos, "<![CDATA[")) return htmlMemo::until(s, pos, 9, "]]>", &memo->cdata);
  if (isASCIILetter(at(s, pos + 2))) return htmlMemo::until(s, pos, 3, ">", &memo->decl);
  return 0;
}

// Reads a table's delimiter row into one alignment per column: "|:-:|--:|" gives center and right.
// Each piece needs at least one dash between its optional colons; if any piece fails, aligns is
// left empty. Pipes are not required, so "---" is a row of one column.
bool scanDelimiterRow(std::string_view s, std::vector<Align>* aligns) {
  aligns->clear();
  while (!s.empty() && isSpaceTab(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  if (s.empty()) return false;
  if (s.front() == '|') s.remove_prefix(1);
  // The outer pipes are dropped first, as they would otherwise leave empty pieces that fail the
  // row.
  if (!s.empty() && s.back() == '|') s.remove_suffix(1);
  for (;;) {
    size_t bar = s.find('|');
    std::string_view piece = s.substr(0, bar);
    while (!piece.empty() && isSpaceTab(static_cast<unsigned char>(piece.front()))) {
      piece.remove_prefix(1);
    }
    while (!piece.empty() && isSpaceTab(static_cast<unsigned char>(piece.back()))) {
      piece.remove_suffix(1);
    }
    bool left = !piece.empty() && piece.front() == ':';
    if (left) piece.remove_prefix(1);
    bool right = !piece.empty() && piece.back() == ':';
    if (right) piece.remove_suffix(1);
    if (piece.empty() || piece.find_first_not_of('-') != std::string_view::npos) {
      aligns->clear();
      return false;
    }
    aligns->push_back(left && right ? AlignCenter
                      : left        ? AlignLeft
                      : right       ? AlignRight
                                    : AlignNone);
    if (bar == std::string_view::npos) break;
    s.remove_prefix(bar + 1);
  }
  return true;
}

// Gives the cells as [start, end) byte offsets into s, without the blanks around them: "| a | b |"
// gives (2,3) and (6,7). A closing pipe opens no further cell, but two pipes side by side make an
// empty one.
void splitRow(std::string_view s, std::vector<std::pair<int, int>>* cells) {
  cells->clear();
  int n = len(s);
  int i = 0;
  auto skipSpace = [&] {
    while (i < n && isSpaceTab(at(s, i))) i++;
  };
  if (i < n && s[i] == '|') {
    i++;
    skipSpace();
  }
  while (i < n) {
    int cs = i;
    while (i < n && s[i] != '|') {
      // Steps over an escaped character as a pair, so that \| does not end the cell. The backslash
      // stays inside the range.
      if (s[i] == '\\' && i + 1 < n && isASCIIPunct(at(s, i + 1))) {
        i += 2;
      } else {
        i++;
      }
    }
    int ce = i;
    while (ce > cs && isSpaceTab(at(s, ce - 1))) ce--;
    cells->emplace_back(cs, ce);
    if (i < n) {
      i++;
      skipSpace();
    }
  }
}

bool needsUnescape(std::string_view s) {
  // A plain loop: find_first_of looks each byte up in the set with a call.
  for (char c : s) {
    if (c == '\\' || c == '&') return true;
  }
  return false;
}

void appendUnescaped(std::string_view s, std::string* out) {
  int n = len(s);
  int i = 0;
  while (i < n) {
    char c = s[i];
    // Escapes come before entities, so \&amp; yields the literal text &amp; and not a lone
    // ampersand. A backslash before anything but punctuation is kept, as is an & that starts no
    // entity.
    if (c == '\\' && i + 1 < n && isASCIIPunct(at(s, i + 1))) {
      out->push_back(s[i + 1]);
      i += 2;
      continue;
    }
    if (c == '&') {
      entityMatch m = scanEntity(s, i);
      if (m.length > 0) {
        out->append(m.text);
        i += m.length;
        continue;
      }
    }
    out->push_back(c);
    i++;
  }
}

std::string unescapeString(std::string_view s) {
  if (!needsUnescape(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  appendUnescaped(s, &out);
  return out;
}

// Decodes the entity at pos; a length of 0 means there is none, and a closing semicolon is
// required. "&#x41;" gives 4 * 16 + 1 = 65, the letter A, with length 6.
entityMatch scanEntity(std::string_view s, int pos) {
  entityMatch m;
  if (at(s, pos) != '&') return m;
  int i = pos + 1;
  if (at(s, i) == '#') {
    i++;
    bool hex = at(s, i) == 'x' || at(s, i) == 'X';
    if (hex) i++;
    int start = i;
    // One digit too many stays unread, so the semicolon test below fails and the reference is left
    // as text.
    int maxDigits = hex ? 6 : 7;
    char32_t value = 0;
    while (i < len(s) && i - start < maxDigits) {
      unsigned char c = at(s, i);
      int d;
      if (isDigit(c)) {
        d = c - '0';
      } else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        d = (c | 0x20) - 'a' + 10;
      } else {
        break;
      }
      // Once past the last code point the value stops growing but its digits are still consumed,
      // and the range check below replaces it.
      if (value < 0x110000) value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
      i++;
    }
    if (i == start || at(s, i) != ';') return m;
    // Zero, surrogates and values out of range still count as a reference, with the replacement
    // character as their text.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      value = kReplacement;
    }
    m.length = i + 1 - pos;
    appendRune(&m.text, value);
    return m;
  }
  int start = i;
  if (!isASCIILetter(at(s, i))) return m;
  while (i < len(s) && i - start < 33 && isASCIIAlnum(at(s, i))) i++;
  if (at(s, i) != ';' || i >= len(s)) return m;
  std::string_view name = s.substr(start, i - start);
  auto table = NamedEntities();
  // The binary search relies on the table being sorted by name in byte order. Names match with
  // their case.
  auto found =
      std::lower_bound(table.begin(), table.end(), name,
                       [](const NamedEntity& e, std::string_view n) { return e.name < n; });
  if (found == table.end() || found->name != name) return m;
  m.length = i + 1 - pos;
  m.text = std::string(found->text);
  return m;
}

// Maps offset n in decoded back to an offset in raw by walking both together. For raw "a&amp;b",
// decoded "a&b" and n = 2, the entity moves r from 1 to 6 and d from 1 to 2, so the answer is 6,
// the b. An n inside the text of one entity gives the offset after that entity.
int literalToSource(std::string_view raw, std::string_view decoded, int n) {
  if (raw == decoded) return std::min(n, len(raw));
  int r = 0;
  int d = 0;
  while (d < n && r < len(raw) && d < len(decoded)) {
    // Counts as an escape only if decoded holds the escaped character here; where the backslash
    // itself was kept, the two advance byte by byte.
    if (raw[r] == '\\' && r + 1 < len(raw) && isASCIIPunct(at(raw, r + 1)) &&
        raw[r + 1] == decoded[d]) {
      r += 2;
      d += 1;
      continue;
    }
    if (raw[r] == '&') {
      entityMatch m = scanEntity(raw, r);
      if (m.length > 0 && decoded.substr(d, m.text.size()) == m.text) {
        r += m.length;
        d += len(m.text);
        continue;
      }
    }
    r++;
    d++;
  }
  return std::min(r, len(raw));
}

}  // namespace orvo::markdown::parser::detail

namespace orvo::markdown::parser {

// Looks only at the start of text; a length of 0 in the result means that no entity begins there.
EntityRef Entity(std::string_view text) {
  detail::entityMatch m = detail::scanEntity(text, 0);
  return EntityRef{m.length, std::move(m.text)};
}

}  // namespace orvo::markdown::parser
