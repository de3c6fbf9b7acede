// Extended autolinks: "www." addresses, http, https and ftp URLs, and e-mail
// addresses (also after "mailto:" and "xmpp:") in running text.

#include "orvo/ui/markdown/parser/autolinks.h"

#include <vector>

#include "orvo/ui/markdown/parser/inline_parser.h"
#include "orvo/ui/markdown/parser/unicode.h"

namespace orvo::markdown::parser::detail {

namespace {

// Unsigned, so that bytes of multi-byte characters compare as 0x80 and up rather than as negative
// numbers. There is no range check: i must lie inside s.
unsigned char byteAt(std::string_view s, int i) {
  return static_cast<unsigned char>(s[static_cast<size_t>(i)]);
}
bool isASCIISpaceOrControl(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

bool isHostChar(std::string_view text, int pos) {
  int w;
  char32_t c = decodeRune(text, pos, &w);
  // A replacement character of width 1 stands for a byte that is not valid UTF-8; U+FFFD really
  // written in the text is three bytes wide and passes this test.
  if (c == kReplacement && w == 1) return false;
  if (isWhiteSpace(c)) return false;
  // ".", "-" and "_" are ASCII punctuation and so fail here; checkDomain deals with them itself.
  if (c < 0x80) return !isASCIIPunct(static_cast<unsigned char>(c));
  return !isPunctP(c);
}

bool endsAutolink(char32_t c) { return isWhiteSpace(c) || (isPunctP(c) && !isDashOrConnector(c)); }

// The scan starts at 1, so callers must have checked the first byte, and it stops before the last
// one. The result is therefore only a lower bound for the address, which autolinkEnd extends.
int checkDomain(std::string_view text, bool allowShort) {
  int n = len(text);
  int periods = 0;
  int underscoresPrev = 0;
  int underscores = 0;
  int i = 1;
  for (; i < n - 1; i++) {
    if (byteAt(text, i) == '\\' && i < n - 2) i++;
    unsigned char c = byteAt(text, i);
    if (c == '_') {
      underscores++;
    } else if (c == '.') {
      underscoresPrev = underscores;
      underscores = 0;
      periods++;
    } else if (!isHostChar(text, i) && c != '-') {
      break;
    }
  }
  if ((underscoresPrev > 0 || underscores > 0) && periods <= 10) return 0;
  // With allowShort a host without a period is enough, as in "localhost".
  if (allowShort) return i;
  return periods > 0 ? i : 0;
}

int autolinkEnd(std::string_view text, int from) {
  int n = len(text);
  int i = from;
  while (i < n) {
    unsigned char c = byteAt(text, i);
    if (c < 0x80) {
      if (isASCIISpaceOrControl(c) || c == '<') break;
      i++;
      continue;
    }
    int w;
    char32_t r = decodeRune(text, i, &w);
    // An invalid byte does not end the address; it is stepped over with its width of 1.
    if (!(r == kReplacement && w == 1) && (isWhiteSpace(r) || endsAutolink(r))) break;
    i += w;
  }
  return i;
}

int autolinkDelim(std::string_view text, int end) {
  int opening = 0;
  int closing = 0;
  // Parentheses are counted over the whole address first, because whether a trailing ")" belongs
  // to it depends on the balance. "a_(b)" keeps its ")", while "a_(b))" has two closing to one
  // opening and loses just the last.
  for (int i = 0; i < end; i++) {
    unsigned char c = byteAt(text, i);
    if (c == '<') {
      end = i;
      break;
    }
    if (c == '(') opening++;
    if (c == ')') closing++;
  }
  while (end > 0) {
    unsigned char c = byteAt(text, end - 1);
    switch (c) {
      case ')':
        if (closing <= opening) return end;
        closing--;
        end--;
        break;
      case '?':
      case '!':
      case '.':
      case ',':
      case ':':
      case '*':
      case '_':
      case '~':
      case '\'':
      case '"':
        end--;
        break;
      case ';': {
        // Letters between "&" and a final ";" look like an entity and are cut off whole:
        // "q=1&amp;" becomes "q=1". Without that shape only the ";" goes. Trimming then continues
        // with whatever now stands last.
        int k = end - 2;
        while (k > 0 && isASCIILetter(byteAt(text, k))) k--;
        if (k >= 0 && k < end - 2 && byteAt(text, k) == '&') {
          end = k;
        } else {
          end--;
        }
        break;
      }
      default:
        return end;
    }
  }
  return end;
}

emailMatch findEmail(std::string_view text) {
  int n = len(text);
  int searchStart = 0;
  emailMatch m;
  // Every retry moves searchStart past the "@" just tried, which ends the loop and keeps a later
  // local part from reaching back into rejected text.
  for (;;) {
    size_t found = text.find('@', static_cast<size_t>(searchStart));
    if (found == std::string_view::npos) return m;
    int atPos = static_cast<int>(found);
    int b = atPos;
    while (b > searchStart) {
      unsigned char c = byteAt(text, b - 1);
      if (isASCIIAlnum(c) || c == '.' || c == '+' || c == '-' || c == '_') {
        b--;
        continue;
      }
      break;
    }
    if (b == atPos) {
      searchStart = atPos + 1;
      continue;
    }
    int start = b;
    bool needsMailto = true;
    bool xmpp = false;
    if (b > searchStart && byteAt(text, b - 1) == ':') {
      // The scheme must not be the tail of a longer word, so a letter or digit directly before it
      // rules it out.
      auto prefixOK = [&](int p) { return p == 0 || !isASCIIAlnum(byteAt(text, p - 1)); };
      if (b >= 7 && text.substr(static_cast<size_t>(b - 7), 7) == "mailto:" && prefixOK(b - 7)) {
        start = b - 7;
        needsMailto = false;
      } else if (b >= 5 && text.substr(static_cast<size_t>(b - 5), 5) == "xmpp:" &&
                 prefixOK(b - 5)) {
        start = b - 5;
        needsMailto = false;
        xmpp = true;
      }
    }
    // The domain part; another "@" in it restarts the test at that "@",
    // with the local part starting after the first one.
    int k = atPos + 1;
    int periods = 0;
    bool retry = false;
    while (k < n) {
      unsigned char c = byteAt(text, k);
      if (isASCIIAlnum(c) || c == '-' || c == '_' || (xmpp && c == '/')) {
        k++;
      } else if (c == '.' && k + 1 < n && isASCIIAlnum(byteAt(text, k + 1))) {
        periods++;
        k++;
      } else if (c == '@') {
        int lb = k;
        while (lb > atPos + 1) {
          unsigned char l = byteAt(text, lb - 1);
          if (!(isASCIIAlnum(l) || l == '.' || l == '+' || l == '-' || l == '_')) break;
          lb--;
        }
        if (lb == k) {
          searchStart = k + 1;
          retry = true;
          break;
        }
        if (needsMailto) start = lb;
        atPos = k;
        k = atPos + 1;
        periods = 0;
      } else {
        break;
      }
    }
    if (retry) continue;
    int domainEnd = k;
    if (domainEnd == atPos + 1 || periods == 0 ||
        !(isASCIILetter(byteAt(text, domainEnd - 1)) || byteAt(text, domainEnd - 1) == '.')) {
      searchStart = std::max(domainEnd, atPos + 1);
      continue;
    }
    int trimmed = autolinkDelim(text.substr(static_cast<size_t>(atPos)), domainEnd - atPos);
    if (trimmed == 0) {
      searchStart = atPos + 1;
      continue;
    }
    m.found = true;
    m.start = start;
    m.end = atPos + trimmed;
    m.needsMailto = needsMailto;
    return m;
  }
}

void InlineParser::addAutolink(int start, int end, std::string_view dest) {
  addAutolinkSpanning(start, end, dest, start, end);
}

// Adds a link under node 0 with one text child. The link's range and the child's range are given
// separately; the child's text is a view into s, so it stays valid only as long as the source.
void InlineParser::addAutolinkSpanning(int start, int end, std::string_view dest, int textStart,
                                       int textEnd) {
  inode link;
  link.kind = InlineLink;
  link.autolink = true;
  link.link = addTarget(dest, {});
  link.start = start;
  link.end = end;
  int l = newNode(link);
  appendChild(0, l);
  inode t;
  t.text = s.substr(static_cast<size_t>(textStart), static_cast<size_t>(textEnd - textStart));
  t.start = textStart;
  t.end = textEnd;
  appendChild(l, newNode(t));
}

bool InlineParser::wwwLink() {
  int n = len(s);
  // pos and the nodes change only on success, so after false the caller can treat the same bytes
  // as ordinary text.
  if (lastB >= 0 || n - pos < 4 || s.substr(static_cast<size_t>(pos), 4) != "www.") return false;
  if (pos > 0) {
    int w;
    char32_t c = decodeLastRune(s, pos, &w);
    bool ok;
    // An address may begin at the start of s, after white space, after one of these four marks, or
    // after non-ASCII punctuation. A letter before it prevents the link, as in "awww.example.com".
    if (c < 0x80) {
      ok = c == '*' || c == '_' || c == '~' || c == '(' ||
           isASCIISpaceOrControl(static_cast<unsigned char>(c));
    } else {
      ok = !(c == kReplacement && w == 1) && (isWhiteSpace(c) || endsAutolink(c));
    }
    if (!ok) return false;
  }
  std::string_view text = s.substr(static_cast<size_t>(pos));
  int domain = checkDomain(text, /*allowShort=*/false);
  if (domain == 0) return false;
  int end = autolinkDelim(text, autolinkEnd(text, domain));
  if (end == 0) return false;
  addAutolink(pos, pos + end,
              keep(std::string("http://").append(text.substr(0, static_cast<size_t>(end)))));
  pos += end;
  return true;
}

// Runs at the ":" of "://", when the scheme has already been added as text, so the scheme has to
// be taken back out of the last node.
bool InlineParser::urlLink() {
  int n = len(s);
  if (lastB >= 0 || n - pos < 3 || s.substr(static_cast<size_t>(pos), 3) != "://") return false;
  int lc = nodes[0].last;
  if (lc < 0) return false;
  inode& before = nodes[static_cast<size_t>(lc)];
  // The node must end at pos and view exactly its own source range. Only then does removing a
  // number of bytes from its text match removing as many from its offsets.
  if (before.kind != InlineText || !before.plain || before.end != pos ||
      before.text.data() != s.data() + before.start ||
      len(before.text) != before.end - before.start) {
    return false;
  }
  int letters = 0;
  while (letters < len(before.text) &&
         isASCIILetter(static_cast<unsigned char>(
             before.text[before.text.size() - 1 - static_cast<size_t>(letters)]))) {
    letters++;
  }
  std::string scheme(before.text.substr(before.text.size() - static_cast<size_t>(letters)));
  // Setting bit 0x20 lower-cases ASCII letters, and the scan above admitted nothing else. All
  // adjoining letters were taken, so "xhttp" does not pass as "http".
  for (char& c : scheme) c = static_cast<char>(c | 0x20);
  if (scheme != "http" && scheme != "https" && scheme != "ftp") return false;
  if (pos + 3 >= n || !isHostChar(s, pos + 3)) return false;
  int domain = checkDomain(s.substr(static_cast<size_t>(pos + 3)), /*allowShort=*/true);
  if (domain == 0) return false;
  std::string_view fromColon = s.substr(static_cast<size_t>(pos));
  // fromColon begins at the colon, hence 3 more than the domain length measured after "://".
  int end = autolinkDelim(fromColon, autolinkEnd(fromColon, 3 + domain));
  if (end == 0) return false;
  int start = pos - letters;
  inode& shrink = nodes[static_cast<size_t>(lc)];
  shrink.end -= letters;
  shrink.text.remove_suffix(static_cast<size_t>(letters));
  addAutolink(start, pos + end,
              s.substr(static_cast<size_t>(start), static_cast<size_t>(pos + end - start)));
  pos += end;
  return true;
}

void InlineParser::emailLinks(int root) {
  // An explicit stack replaces recursion, so deep nesting does not deepen the call stack. Links
  // and images are never pushed, which keeps a link from being made inside another.
  std::vector<int> stack{root};
  while (!stack.empty()) {
    int parent = stack.back();
    stack.pop_back();
    for (int c = nodes[static_cast<size_t>(parent)].first; c >= 0;) {
      const inode& x = nodes[static_cast<size_t>(c)];
      if (x.kind == InlineText) {
        // Splitting inserts links and rests after c; continue after the last.
        int lastPart = x.text.find('@') != std::string_view::npos ? splitEmails(c) : c;
        c = nodes[static_cast<size_t>(lastPart)].next;
        continue;
      }
      if (x.kind != InlineLink && x.kind != InlineImage && x.first >= 0) stack.push_back(c);
      c = x.next;
    }
  }
}

// Each pass splits node into the text before the address, the link and the rest, then searches the
// rest. The return value is the last part, from which emailLinks goes on.
int InlineParser::splitEmails(int node) {
  for (;;) {
    std::string_view text = nodes[static_cast<size_t>(node)].text;
    emailMatch m = findEmail(text);
    if (!m.found) return node;
    int nodeStart = nodes[static_cast<size_t>(node)].start;
    int nodeEnd = nodes[static_cast<size_t>(node)].end;
    std::string_view raw =
        s.substr(static_cast<size_t>(nodeStart), static_cast<size_t>(nodeEnd - nodeStart));
    // findEmail's offsets count decoded text, while nodes record source offsets. The two differ
    // once an escape or entity comes before the address or lies in it.
    int rawStart = literalToSource(raw, text, m.start);
    int rawEnd = literalToSource(raw, text, m.end);
    std::string_view addr =
        text.substr(static_cast<size_t>(m.start), static_cast<size_t>(m.end - m.start));
    inode link;
    link.kind = InlineLink;
    link.autolink = true;
    link.link = addTarget(m.needsMailto ? keep(std::string("mailto:").append(addr)) : addr, {});
    link.start = nodeStart + rawStart;
    link.end = nodeStart + rawEnd;
    int l = newNode(link);
    inode child;
    child.text = addr;
    child.start = link.start;
    child.end = link.end;
    int ch = newNode(child);
    appendChild(l, ch);
    // Link the new node in directly after node.
    nodes[static_cast<size_t>(l)].parent = -1;
    insertAfter(node, l);
    // The rest is inserted even when it is empty, so the next pass always has a node to search.
    inode rest;
    rest.text = text.substr(static_cast<size_t>(m.end));
    rest.start = nodeStart + rawEnd;
    rest.end = nodeEnd;
    int r = newNode(rest);
    insertAfter(l, r);
    // The original node is shortened last; text is a separate view and still covers the whole
    // string until then.
    inode& before = nodes[static_cast<size_t>(node)];
    before.text = text.substr(0, static_cast<size_t>(m.start));
    before.end = nodeStart + rawStart;
    before.plain = false;
    node = r;
  }
}

}  // namespace orvo::markdown::parser::detail
