// HTML output in the form of the CommonMark reference rendering (plus the
// extensions' elements), the plain text of inline lists, and the content
// lines of blocks.

#include "orvo/ui/markdown/parser/html.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/inline_parser.h"
#include "orvo/ui/markdown/parser/scanners.h"

namespace orvo::markdown::parser {

namespace detail {

namespace {

// The bytes escapeHTML passes through as they are.
constexpr std::array<bool, 256> kHtmlPlain = [] {
  std::array<bool, 256> plain{};
  plain.fill(true);
  for (unsigned char c : {'\0', '"', '&', '<', '>'}) plain[c] = false;
  return plain;
}();

}  // namespace

void escapeHTML(std::string_view text, std::string* out) {
  // Runs without a byte to escape are copied whole: most text has none.
  size_t from = 0;
  for (size_t k = 0; k < text.size(); k++) {
    while (k < text.size() && kHtmlPlain[static_cast<unsigned char>(text[k])]) k++;
    if (k == text.size()) break;
    std::string_view with;
    switch (text[k]) {
      case '\0':
        with = "\xEF\xBF\xBD";
        break;
      case '"':
        with = "&quot;";
        break;
      case '&':
        with = "&amp;";
        break;
      case '<':
        with = "&lt;";
        break;
      case '>':
        with = "&gt;";
        break;
      default:
        break;
    }
    out->append(text.substr(from, k - from)).append(with);
    from = k + 1;
  }
  out->append(text.substr(from));
}

void escapeHref(std::string_view text, std::string* out) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t k = 0; k < text.size(); k++) {
    size_t from = k;
    while (k < text.size() && isHrefSafe(static_cast<unsigned char>(text[k]))) k++;
    out->append(text.substr(from, k - from));
    if (k == text.size()) break;
    auto c = static_cast<unsigned char>(text[k]);
    if (c == '&') {
      out->append("&amp;");
    } else if (c == '\'') {
      out->append("&#x27;");
    } else {
      out->push_back('%');
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 15]);
    }
  }
}

class HtmlWriter {
 public:
  HtmlWriter(Document& d, htmlState& s, bool keepMarks)
      : d_(d), s_(s), out_(s.out), keepMarks_(keepMarks) {}

  void run() {
    if (keepMarks_ && s_.marked) {
      again();
    } else {
      whole();
    }
    s_.marked = keepMarks_;
    // What the open paragraph's list keeps from here on is what was written.
    d_.grow.stayedSinceHTML = SIZE_MAX;
    d_.changes.clear();
  }

 private:
  struct frame {
    int block;
    int next;
    int end;
  };

  // Appends a literal whose length is known where it is written, so that no
  // byte of it is counted at run time.
  template <std::size_t N>
  void put(const char (&text)[N]) {
    out_.append(text, N - 1);
  }

  void whole() {
    // HTML is seldom much longer than its source; reserving that much spares
    // copying a long output several times while it grows. Footnotes are the
    // exception: a reference of a few bytes and its note's list item write
    // about two hundred, so room is reserved for them as well (never more
    // than a few times the source, whatever the definitions alone would ask).
    out_.clear();
    std::size_t size = d_.Source().size();
    out_.reserve(size + size / 4 + 64 + std::min(d_.notes.size() * kNoteBytes, 8 * size));
    s_.notes.clear();
    s_.notesHighest.clear();
    s_.noteLabels.clear();
    s_.noteNumbers.clear();
    s_.undefinedNotes.clear();
    s_.growing = -1;
    s_.inlineMarks.clear();
    s_.marks.clear();
    if (keepMarks_) s_.marks.resize(static_cast<size_t>(d_.Len()));
    flow({frame{0, 1, d_.nextOf(0)}});
    finish(0);
  }

  // Writes from the first block whose output may differ from the last
  // call's. Blocks before it are the same in kind, parent and what their
  // output depends on; so are their children that come before it, and so
  // their output up to its mark stands.
  void again() {
    const int oldLen = static_cast<int>(s_.marks.size());
    const int len = d_.Len();
    const changeLog& c = d_.changes;
    const int limit = std::min(oldLen, len);
    int first = limit;
    for (int j = std::max(std::min(c.cut, limit), 1); j < first; j++) {
      if (differs(j)) first = j;
    }
    if (c.overflow) {
      first = std::min(first, std::max(c.lowest, 1));
    } else {
      for (int j : c.touched) {
        if (j >= 1 && j < first && differs(j)) first = j;
      }
    }
    s_.marks.resize(static_cast<size_t>(len));
    if (first == limit && len > oldLen) {
      // Only blocks added at the end: they go in before the closing tag of
      // their parent, which, like every block before them, is unchanged.
      const int parent = parentOf(first);
      if (const int def = outerDefinition(parent); def >= 0) return from(def, parentOf(def));
      const htmlState::mark m = s_.marks[static_cast<size_t>(parent)];
      cut(m.closeAt, m.closeNotes, first);
      flow(frames(parent, first));
      return finish(m.closeAt);
    }
    if (first == len) {
      // Blocks removed at the end (or none changed): the containers open at
      // the first removed block's mark close there, those the blocks before
      // it closed stay closed.
      const int parent = first < oldLen ? s_.marks[static_cast<size_t>(first)].parent : 0;
      if (const int def = outerDefinition(parent); def >= 0) return from(def, parentOf(def));
      const std::size_t at =
          first < oldLen ? s_.marks[static_cast<size_t>(first)].at : s_.marks[0].closeAt;
      const std::uint32_t notes =
          first < oldLen ? s_.marks[static_cast<size_t>(first)].notes : s_.marks[0].closeNotes;
      cut(at, notes, first);
      flow(frames(parent, len));
      return finish(at);
    }
    int parent = parentOf(first);
    const int was = s_.marks[static_cast<size_t>(first)].parent;
    if (parent != was) {
      // The block moved to another container: the containers the last call
      // had open at its mark are not the ones open now. The common one's
      // child that holds the block before it is written again.
      int common = std::min(parent, was);
      int deeper = std::max(parent, was);
      while (deeper > common) {
        const int up = parentOf(deeper);
        if (up == common || up < 0) break;
        deeper = up;
      }
      // deeper is now the child of common on the way to the block before first.
      first = deeper;
      parent = parentOf(first);
    }
    if (const int def = outerDefinition(parent); def >= 0) {
      first = def;
      parent = parentOf(def);
    }
    if (first == s_.growing && parent == s_.marks[static_cast<size_t>(first)].parent &&
        resumeGrowing(first, parent)) {
      return;
    }
    from(first, parent);
  }

  // Writes again from the start of block b.
  void from(int b, int parent) {
    const htmlState::mark m = s_.marks[static_cast<size_t>(b)];
    cut(m.at, m.notes, b);
    flow(frames(parent, b));
    finish(m.at);
  }

  // Writes again the open paragraph b from the last place inside it that the
  // inlines kept since the last call reach, and everything after it.
  bool resumeGrowing(int b, int parent) {
    std::span<const Inline> list = d_.Inlines(b);
    if (d_.grow.block != b || shapeOf(b, parent, /*content=*/false) != s_.growingShape)
      return false;
    const std::size_t stayed = std::min(d_.grow.stayedSinceHTML, list.size());
    auto after = std::upper_bound(
        s_.inlineMarks.begin(), s_.inlineMarks.end(), stayed,
        [](std::size_t v, const htmlState::inlineMark& m) { return v < static_cast<size_t>(m.k); });
    if (after == s_.inlineMarks.begin()) return false;
    const htmlState::inlineMark m = *(after - 1);
    s_.inlineMarks.erase(after - 1, s_.inlineMarks.end());
    cut(m.at, m.notes, b, /*rewritesGrowing=*/false);
    inlineRange(list, m.k, static_cast<int>(list.size()), /*marks=*/true);
    closeLeaf(b);
    s_.marks[static_cast<size_t>(b)].shape = shapeOf(b, parent, /*content=*/true);
    flow(frames(parent, d_.nextOf(b)));
    finish(m.at);
    return true;
  }

  // Cuts the output back to at, with the notes numbered before it, for a
  // write that starts again at block b (inside it when the open paragraph
  // goes on from a place kept in it).
  void cut(std::size_t at, std::uint32_t notes, int b, bool rewritesGrowing = true) {
    out_.resize(at);
    if (rewritesGrowing && s_.growing >= b) {
      s_.growing = -1;
      s_.inlineMarks.clear();
    }
    if (s_.noteNumbers.size() < static_cast<size_t>(d_.Len()))
      s_.noteNumbers.resize(static_cast<size_t>(d_.Len()));
    for (size_t k = s_.notes.size(); k-- > notes;) {
      const int def = s_.notes[k];
      if (def < 0) {
        s_.undefinedNotes.erase(s_.noteLabels[k]);
      } else if (static_cast<size_t>(def) < s_.noteNumbers.size()) {
        s_.noteNumbers[static_cast<size_t>(def)] = 0;
      }
    }
    s_.notes.resize(notes);
    s_.notesHighest.resize(notes);
    s_.noteLabels.resize(notes);
    if (notes == 0 || s_.notesHighest[notes - 1] < b) return;
    // A note numbered before b whose definition lies at b or later: that
    // block may be another now, so the label is looked up again.
    for (size_t k = 0; k < notes; k++) {
      const int def = s_.notes[k];
      if (def >= b && static_cast<size_t>(def) < s_.noteNumbers.size())
        s_.noteNumbers[static_cast<size_t>(def)] = 0;
    }
    int highest = -1;
    for (size_t k = 0; k < notes; k++) {
      int& def = s_.notes[k];
      if (def >= b) {
        const int* now = d_.notes.find(s_.noteLabels[k]);
        def = now == nullptr ? -1 : *now;
        if (def >= 0) {
          s_.noteNumbers[static_cast<size_t>(def)] = static_cast<int>(k + 1);
        } else {
          s_.undefinedNotes[s_.noteLabels[k]] = static_cast<int>(k + 1);
        }
      }
      highest = std::max(highest, def);
      s_.notesHighest[k] = highest;
    }
  }

  void finish(std::size_t kept) {
    footnotes();
    s_.stable = kept;
    d_.work.htmlBytes += out_.size() - kept;
  }

  // The frames of the containers open at a point inside parent where its
  // child next comes: parent and every block above it.
  std::vector<frame> frames(int parent, int next) {
    std::vector<int> chain;
    for (int a = parent; a >= 0; a = parentOf(a)) chain.push_back(a);
    std::vector<frame> stack;
    stack.reserve(chain.size());
    for (size_t k = chain.size(); k-- > 0;) {
      const int a = chain[k];
      stack.push_back({a, k == 0 ? next : d_.nextOf(chain[k - 1]), d_.nextOf(a)});
    }
    return stack;
  }

  int parentOf(int i) const {
    if (d_.isCell(i)) return d_.rowOfCell(i).first;
    if (d_.isRow(i)) return d_.row(i).table;
    return d_.blk(i).Parent;
  }

  // The outermost footnote definition among block i and the blocks above it;
  // -1 when there is none. The flow writes nothing of a definition.
  int outerDefinition(int i) const {
    int def = -1;
    for (int a = i; a > 0; a = parentOf(a)) {
      if (d_.kindOf(a) == KindFootnoteDefinition) def = a;
    }
    return def;
  }

  // What block i's output depends on besides its children and the blocks
  // before it; with content, the inline content too.
  std::uint64_t shapeOf(int i, int parent, bool content) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
    const Kind kind = d_.kindOf(i);
    mix(kind);
    mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(parent)));
    switch (kind) {
      case KindParagraph:
      case KindHeading: {
        if (content) d_.Inlines(i);
        const Block& b = d_.blk(i);
        mix(static_cast<std::uint64_t>(b.Level));
        if (content) mix(b.rev);
        break;
      }
      case KindTableCell:
        if (content) {
          d_.Inlines(i);
          mix(d_.cell(i).rev);
        }
        break;
      case KindList: {
        const Block& b = d_.blk(i);
        mix(static_cast<std::uint64_t>(b.Ordered) | static_cast<std::uint64_t>(b.Tight) << 1);
        mix(static_cast<std::uint64_t>(static_cast<std::uint32_t>(b.Number)));
        break;
      }
      case KindItem:
        mix(d_.blk(i).Task);
        break;
      case KindTable:
        for (Align a : d_.blk(i).Align) mix(a);
        mix(d_.blk(i).Align.size());
        break;
      case KindCodeBlock:
      case KindHTMLBlock:
      case KindMathBlock:
        return htmlState::kOpaque;
      case KindRoot:
      case KindThematicBreak:
      case KindQuote:
      case KindTableRow:
      case KindFootnoteDefinition:
        break;
    }
    return h == htmlState::kOpaque ? 1 : h;
  }

  bool differs(int j) {
    const htmlState::mark& m = s_.marks[static_cast<size_t>(j)];
    return m.shape == htmlState::kOpaque || shapeOf(j, parentOf(j), /*content=*/true) != m.shape;
  }

  void lineStart() {
    if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
  }

  // Writes the blocks from the innermost frame's next child on, closing each
  // container when its children are done; nesting is followed with an
  // explicit stack, so a hostile text nested thousands deep cannot exhaust
  // the call stack. The outermost frame's block is not closed: it is the
  // root, or a definition whose note is being written.
  void flow(std::vector<frame> stack) {
    const bool marks = keepMarks_ && !inNotes_;
    while (!stack.empty()) {
      frame& f = stack.back();
      if (f.next >= f.end) {
        if (marks) {
          htmlState::mark& m = s_.marks[static_cast<size_t>(f.block)];
          m.closeAt = out_.size();
          m.closeNotes = static_cast<std::uint32_t>(s_.notes.size());
        }
        if (stack.size() > 1) close(f.block);
        stack.pop_back();
        continue;
      }
      const int child = f.next;
      const int parent = f.block;
      f.next = d_.nextOf(child);
      if (marks) {
        htmlState::mark& m = s_.marks[static_cast<size_t>(child)];
        m.at = out_.size();
        m.notes = static_cast<std::uint32_t>(s_.notes.size());
        m.parent = parent;
      }
      const bool open = block(child, parent);
      if (marks) {
        s_.marks[static_cast<size_t>(child)].shape = shapeOf(child, parent, /*content=*/true);
        if (d_.kindOf(child) == KindFootnoteDefinition) definitionMarks(child);
      }
      if (open) stack.push_back({child, child + 1, d_.nextOf(child)});
    }
  }

  // The blocks inside a definition write nothing where they stand; their
  // marks send a later call back to the definition.
  void definitionMarks(int def) {
    const htmlState::mark at = s_.marks[static_cast<size_t>(def)];
    for (int j = def + 1, end = d_.nextOf(def); j < end; j++) {
      htmlState::mark& m = s_.marks[static_cast<size_t>(j)];
      m = at;
      m.parent = parentOf(j);
      m.shape = htmlState::kOpaque;
    }
  }

  // Writes the closing of a container that block opened.
  void close(int i) {
    switch (d_.kindOf(i)) {
      case KindQuote:
        lineStart();
        put("</blockquote>\n");
        return;
      case KindList:
        out_.append(d_.blk(i).Ordered ? "</ol>\n" : "</ul>\n");
        return;
      case KindItem:
        put("</li>\n");
        return;
      case KindTable:
        // The header row is the first; any after it are the body.
        if (d_.nextOf(i + 1) < d_.nextOf(i)) put("</tbody>\n");
        put("</table>\n");
        return;
      case KindTableRow:
        out_.append(isHeader(i) ? "</tr>\n</thead>\n" : "</tr>\n");
        return;
      case KindRoot:
      case KindParagraph:
      case KindHeading:
      case KindThematicBreak:
      case KindCodeBlock:
      case KindHTMLBlock:
      case KindTableCell:
      case KindFootnoteDefinition:
      case KindMathBlock:
        return;
    }
  }

  bool isHeader(int row) const { return row == d_.row(row).table + 1; }

  bool inTightList(int i) {
    const Block& b = d_.Block(i);
    if (b.Parent <= 0) return false;
    const Block& item = d_.Block(b.Parent);
    if (item.Kind != KindItem || item.Parent < 0) return false;
    return d_.Block(item.Parent).Tight;
  }

  // The end of a paragraph or heading whose inlines are written.
  void closeLeaf(int i) {
    const Block& b = d_.Block(i);
    if (b.Kind == KindHeading) {
      out_.append("</h").append(std::to_string(b.Level)).append(">\n");
    } else if (!inTightList(i)) {
      put("</p>\n");
    }
  }

  // Writes block i; for a container only its opening, answering true so
  // that its children and then its closing follow.
  bool block(int i, int parent) {
    const Kind kind = d_.kindOf(i);
    if (kind == KindTableRow) {
      if (isHeader(i)) {
        put("<thead>\n<tr>\n");
      } else if (i == d_.nextOf(parent + 1)) {
        put("<tbody>\n<tr>\n");
      } else {
        put("<tr>\n");
      }
      return true;
    }
    if (kind == KindTableCell) {
      cell(i, parent);
      return false;
    }
    const Block& b = d_.Block(i);
    switch (b.Kind) {
      case KindParagraph:
        if (!inTightList(i)) {
          lineStart();
          put("<p>");
        }
        inlines(i);
        closeLeaf(i);
        return false;
      case KindHeading:
        lineStart();
        out_.append("<h").append(std::to_string(b.Level)).append(">");
        inlines(i);
        closeLeaf(i);
        return false;
      case KindThematicBreak:
        lineStart();
        put("<hr />\n");
        return false;
      case KindCodeBlock: {
        lineStart();
        std::string_view lang = b.Language();
        if (lang.empty()) {
          put("<pre><code>");
        } else {
          put("<pre><code class=\"language-");
          escapeHTML(lang, &out_);
          put("\">");
        }
        escapeHTML(d_.Lines(i), &out_);
        put("</code></pre>\n");
        return false;
      }
      case KindHTMLBlock:
        lineStart();
        out_.append(d_.Lines(i));
        if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
        return false;
      case KindQuote:
        lineStart();
        put("<blockquote>\n");
        return true;
      case KindList:
        lineStart();
        if (!b.Ordered) {
          put("<ul>\n");
        } else if (b.Number == 1) {
          put("<ol>\n");
        } else {
          out_.append("<ol start=\"").append(std::to_string(b.Number)).append("\">\n");
        }
        return true;
      case KindItem:
        lineStart();
        put("<li>");
        if (b.Task == TaskUnchecked) {
          put("<input type=\"checkbox\" disabled=\"\" /> ");
        } else if (b.Task == TaskChecked) {
          put("<input type=\"checkbox\" checked=\"\" disabled=\"\" /> ");
        }
        return true;
      case KindTable:
        lineStart();
        put("<table>\n");
        return true;
      case KindMathBlock: {
        lineStart();
        put("<div class=\"math display\">");
        std::string lines = d_.Lines(i);
        if (!lines.empty()) lines.pop_back();
        escapeHTML(lines, &out_);
        put("</div>\n");
        return false;
      }
      case KindRoot:
      case KindTableRow:
      case KindTableCell:
      case KindFootnoteDefinition:
        return false;
    }
    return false;
  }

  void cell(int i, int row) {
    const bool header = isHeader(row);
    out_.append(header ? "<th" : "<td");
    const AlignList& aligns = d_.blk(d_.row(row).table).Align;
    const auto column = static_cast<size_t>(i - row - 1);
    switch (column < aligns.size() ? aligns[column] : AlignNone) {
      case AlignLeft:
        put(" align=\"left\"");
        break;
      case AlignCenter:
        put(" align=\"center\"");
        break;
      case AlignRight:
        put(" align=\"right\"");
        break;
      case AlignNone:
        break;
    }
    put(">");
    inlines(i);
    out_.append(header ? "</th>\n" : "</td>\n");
  }

  void inlines(int i) {
    std::span<const Inline> list = d_.Inlines(i);
    // The open paragraph keeps places to write again from.
    const bool marks = keepMarks_ && !inNotes_ && i == d_.grow.block;
    if (marks) {
      s_.growing = i;
      s_.growingShape = shapeOf(i, parentOf(i), /*content=*/false);
      s_.inlineMarks.clear();
    }
    inlineRange(list, 0, static_cast<int>(list.size()), marks);
  }

  // Writes list[from, to); closing tags wait on an explicit stack, so deeply
  // nested emphasis cannot exhaust the call stack. With marks, the places
  // after a line break outside any construct are kept, where the parser's
  // settle points lie.
  void inlineRange(std::span<const Inline> list, int from, int to, bool marks) {
    if (marks) {
      s_.inlineMarks.push_back({from, out_.size(), static_cast<std::uint32_t>(s_.notes.size())});
    }
    std::vector<std::pair<int, std::string_view>>& closers = closers_;
    closers.clear();
    for (int k = from; k < to;) {
      while (!closers.empty() && closers.back().first <= k) {
        out_.append(closers.back().second);
        closers.pop_back();
      }
      const Inline& in = list[static_cast<size_t>(k)];
      if (marks && k > from && closers.empty()) {
        const InlineKind before = list[static_cast<size_t>(k - 1)].Kind;
        if (before == InlineSoftBreak || before == InlineLineBreak)
          s_.inlineMarks.push_back({k, out_.size(), static_cast<std::uint32_t>(s_.notes.size())});
      }
      int next = in.Next > k ? in.Next : k + 1;
      switch (in.Kind) {
        case InlineText:
          escapeHTML(in.Text, &out_);
          break;
        case InlineSoftBreak:
          out_.push_back('\n');
          break;
        case InlineLineBreak:
          put("<br />\n");
          break;
        case InlineCode:
          put("<code>");
          escapeHTML(in.Text, &out_);
          put("</code>");
          break;
        case InlineEmphasis:
          put("<em>");
          closers.emplace_back(next, "</em>");
          next = k + 1;
          break;
        case InlineStrong:
          put("<strong>");
          closers.emplace_back(next, "</strong>");
          next = k + 1;
          break;
        case InlineStrikethrough:
          put("<del>");
          closers.emplace_back(next, "</del>");
          next = k + 1;
          break;
        case InlineLink:
          put("<a href=\"");
          escapeHref(in.Dest, &out_);
          if (!in.Title.empty()) {
            put("\" title=\"");
            escapeHTML(in.Title, &out_);
          }
          put("\">");
          closers.emplace_back(next, "</a>");
          next = k + 1;
          break;
        case InlineImage:
          put("<img src=\"");
          escapeHref(in.Dest, &out_);
          put("\" alt=\"");
          escapeHTML(PlainText(list.subspan(static_cast<size_t>(k + 1),
                                            static_cast<size_t>(next - k - 1))),
                     &out_);
          if (!in.Title.empty()) {
            put("\" title=\"");
            escapeHTML(in.Title, &out_);
          }
          put("\" />");
          break;
        case InlineHTML:
          out_.append(in.Text);
          break;
        case InlineMath:
          out_.append(in.Display ? "<span class=\"math display\">"
                                 : "<span class=\"math inline\">");
          escapeHTML(in.Text, &out_);
          put("</span>");
          break;
        case InlineFootnoteRef: {
          std::string n = std::to_string(note(in.Text));
          out_.append("<sup class=\"footnote-ref\"><a href=\"#fn-").append(n);
          out_.append("\" id=\"fnref-").append(n).append("\" data-footnote-ref>");
          out_.append(n).append("</a></sup>");
          break;
        }
      }
      k = next;
    }
    while (!closers.empty()) {
      out_.append(closers.back().second);
      closers.pop_back();
    }
  }

  // Notes are numbered in the order of their first reference. A reference
  // resolves to its definition's block, so numbering a note costs one lookup
  // of its label; a label without a definition (a result made before the
  // definitions changed) is numbered by its text.
  // Notes are numbered in the order of their first reference. A reference
  // resolves to its definition's block, so numbering a note costs one lookup
  // of its label; a label without a definition (a result made before the
  // definitions changed) is numbered by its text.
  int note(std::string_view label) {
    std::string key = normalizeLabel(label);
    const int* def = d_.notes.find(key);
    if (def == nullptr) {
      auto [at, added] = s_.undefinedNotes.try_emplace(key, 0);
      if (added) {
        addNote(-1, std::move(key));
        at->second = static_cast<int>(s_.notes.size());
      }
      return at->second;
    }
    if (s_.noteNumbers.size() < static_cast<size_t>(d_.Len()))
      s_.noteNumbers.resize(static_cast<size_t>(d_.Len()));
    int& number = s_.noteNumbers[static_cast<size_t>(*def)];
    if (number == 0) {
      addNote(*def, std::move(key));
      number = static_cast<int>(s_.notes.size());
    }
    return number;
  }

  void addNote(int def, std::string&& key) {
    s_.notes.push_back(def);
    // A later call that goes back before a note needs only the highest
    // definition and the labels of those before it; a document written once
    // keeps no labels.
    s_.notesHighest.push_back(std::max(def, s_.notesHighest.empty() ? -1 : s_.notesHighest.back()));
    if (keepMarks_) s_.noteLabels.push_back(std::move(key));
  }

  void footnotes() {
    if (s_.notes.empty()) return;
    inNotes_ = true;
    lineStart();
    put("<section class=\"footnotes\" data-footnotes>\n<ol>\n");
    for (size_t k = 0; k < s_.notes.size(); k++) {
      std::string n = std::to_string(k + 1);
      out_.append("<li id=\"fn-").append(n).append("\">\n");
      if (const int def = s_.notes[k]; def >= 0) flow({frame{def, def + 1, d_.nextOf(def)}});
      lineStart();
      out_.append("<a href=\"#fnref-")
          .append(n)
          .append("\" class=\"footnote-backref\">\xE2\x86\xA9</a>");
      put("\n</li>\n");
    }
    put("</ol>\n</section>\n");
    inNotes_ = false;
  }

  static constexpr std::size_t kNoteBytes = 192;

  Document& d_;
  htmlState& s_;
  std::string& out_;
  const bool keepMarks_;
  // inlineRange's open elements and where they close: kept for the next
  // range, so that a document's paragraphs share one array.
  std::vector<std::pair<int, std::string_view>> closers_;
  bool inNotes_ = false;  // writing the footnotes section, which keeps no marks
};

}  // namespace detail

const std::string& Document::HTML() {
  if (!html) html = std::make_unique<detail::htmlState>();
  // Only a streaming document keeps marks: one set at once (a command, a
  // copy, a text replaced whole) is written whole, and marking it would only
  // cost its writing.
  detail::HtmlWriter(*this, *html, streaming).run();
  return html->out;
}

std::size_t Document::StableHTML() const { return html ? html->stable : 0; }

std::string PlainText(std::span<const Inline> list) {
  std::string out;
  for (const Inline& in : list) {
    switch (in.Kind) {
      case InlineText:
      case InlineCode:
      case InlineHTML:
      case InlineMath:
        out.append(in.Text);
        break;
      case InlineSoftBreak:
      case InlineLineBreak:
        out.push_back(' ');
        break;
      case InlineFootnoteRef:
        out.append("[^").append(in.Text).append("]");
        break;
      case InlineEmphasis:
      case InlineStrong:
      case InlineStrikethrough:
      case InlineLink:
      case InlineImage:
        break;
    }
  }
  return out;
}

std::string Document::Lines(int i) const {
  detail::seg one;
  std::span<const detail::seg> lines = linesOf(i, one);
  size_t total = 0;
  for (const detail::seg& r : lines) {
    total += static_cast<size_t>(std::max<int>(r.pad, 0) + r.end - r.start + 1);
  }
  std::string out;
  out.reserve(total);
  for (const detail::seg& r : lines) {
    if (r.pad > 0) out.append(static_cast<size_t>(r.pad), ' ');
    out.append(src.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start)));
    out.push_back('\n');
  }
  return out;
}

int Document::LineCount(int i) const {
  detail::seg one;
  return static_cast<int>(linesOf(i, one).size());
}

SourceLine Document::Line(int i, int n) const {
  detail::seg one;
  std::span<const detail::seg> lines = linesOf(i, one);
  if (n < 0 || n >= static_cast<int>(lines.size()))
    base::Fatal("markdown: line index out of range");
  const detail::seg& r = lines[static_cast<size_t>(n)];
  std::string_view text =
      src.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start));
  if (r.pad <= 0) return SourceLine(text, r.start);
  std::string padded(static_cast<size_t>(r.pad), ' ');
  padded.append(text);
  return SourceLine(std::move(padded), r.start);
}

}  // namespace orvo::markdown::parser
