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
  explicit HtmlWriter(Document& d) : d_(d) {}

  std::string run() {
    // HTML is seldom much longer than its source; reserving that much spares
    // copying a long output several times while it grows. Footnotes are the
    // exception: a reference of a few bytes and its note's list item write
    // about two hundred, so room is reserved for them as well (never more
    // than a few times the source, whatever the definitions alone would ask).
    std::size_t size = d_.Source().size();
    out_.reserve(size + size / 4 + 64 + std::min(d_.notes.size() * kNoteBytes, 8 * size));
    blocks(0);
    footnotes();
    return std::move(out_);
  }

 private:
  void lineStart() {
    if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
  }

  // Writes the children of parent. Nesting is followed with an explicit
  // stack, so a hostile text nested thousands deep cannot exhaust the stack.
  void blocks(int parent) {
    struct frame {
      int block;
      int next;
      int end;
    };
    std::vector<frame> stack{{parent, parent + 1, d_.Block(parent).Next}};
    while (!stack.empty()) {
      frame& f = stack.back();
      if (f.next >= f.end) {
        if (stack.size() > 1) close(f.block);
        stack.pop_back();
        continue;
      }
      int child = f.next;
      f.next = d_.Block(child).Next;
      if (block(child)) stack.push_back({child, child + 1, d_.Block(child).Next});
    }
  }

  // Writes the closing of a container that block opened.
  void close(int i) {
    const Block& b = d_.Block(i);
    switch (b.Kind) {
      case KindQuote:
        lineStart();
        out_.append("</blockquote>\n");
        return;
      case KindList:
        out_.append(b.Ordered ? "</ol>\n" : "</ul>\n");
        return;
      case KindItem:
        out_.append("</li>\n");
        return;
      case KindRoot:
      case KindParagraph:
      case KindHeading:
      case KindThematicBreak:
      case KindCodeBlock:
      case KindHTMLBlock:
      case KindTable:
      case KindTableRow:
      case KindTableCell:
      case KindFootnoteDefinition:
      case KindMathBlock:
        return;
    }
  }

  bool inTightList(int i) {
    const Block& b = d_.Block(i);
    if (b.Parent <= 0) return false;
    const Block& item = d_.Block(b.Parent);
    if (item.Kind != KindItem || item.Parent < 0) return false;
    return d_.Block(item.Parent).Tight;
  }

  // Writes block i; for a quote, list or item only its opening, answering
  // true so that its children and then its closing follow.
  bool block(int i) {
    const Block& b = d_.Block(i);
    switch (b.Kind) {
      case KindParagraph:
        if (inTightList(i)) {
          inlines(i);
          return false;
        }
        lineStart();
        out_.append("<p>");
        inlines(i);
        out_.append("</p>\n");
        return false;
      case KindHeading: {
        lineStart();
        std::string level = std::to_string(b.Level);
        out_.append("<h").append(level).append(">");
        inlines(i);
        out_.append("</h").append(level).append(">\n");
        return false;
      }
      case KindThematicBreak:
        lineStart();
        out_.append("<hr />\n");
        return false;
      case KindCodeBlock: {
        lineStart();
        std::string_view lang = b.Language();
        if (lang.empty()) {
          out_.append("<pre><code>");
        } else {
          out_.append("<pre><code class=\"language-");
          escapeHTML(lang, &out_);
          out_.append("\">");
        }
        escapeHTML(d_.Lines(i), &out_);
        out_.append("</code></pre>\n");
        return false;
      }
      case KindHTMLBlock:
        lineStart();
        out_.append(d_.Lines(i));
        if (!out_.empty() && out_.back() != '\n') out_.push_back('\n');
        return false;
      case KindQuote:
        lineStart();
        out_.append("<blockquote>\n");
        return true;
      case KindList:
        lineStart();
        if (!b.Ordered) {
          out_.append("<ul>\n");
        } else if (b.Number == 1) {
          out_.append("<ol>\n");
        } else {
          out_.append("<ol start=\"").append(std::to_string(b.Number)).append("\">\n");
        }
        return true;
      case KindItem:
        lineStart();
        out_.append("<li>");
        if (b.Task == TaskUnchecked) {
          out_.append("<input type=\"checkbox\" disabled=\"\" /> ");
        } else if (b.Task == TaskChecked) {
          out_.append("<input type=\"checkbox\" checked=\"\" disabled=\"\" /> ");
        }
        return true;
      case KindTable:
        lineStart();
        table(i);
        return false;
      case KindMathBlock: {
        lineStart();
        out_.append("<div class=\"math display\">");
        std::string lines = d_.Lines(i);
        if (!lines.empty()) lines.pop_back();
        escapeHTML(lines, &out_);
        out_.append("</div>\n");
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

  void table(int i) {
    const Block& t = d_.Block(i);
    std::vector<Align> aligns(t.Align.begin(), t.Align.end());
    out_.append("<table>\n");
    bool body = false;
    for (int row : d_.Children(i)) {
      bool header = d_.Block(row).Header;
      if (header) {
        out_.append("<thead>\n<tr>\n");
      } else {
        if (!body) out_.append("<tbody>\n");
        body = true;
        out_.append("<tr>\n");
      }
      size_t column = 0;
      for (int cell : d_.Children(row)) {
        out_.append(header ? "<th" : "<td");
        Align a = column < aligns.size() ? aligns[column] : AlignNone;
        switch (a) {
          case AlignLeft:
            out_.append(" align=\"left\"");
            break;
          case AlignCenter:
            out_.append(" align=\"center\"");
            break;
          case AlignRight:
            out_.append(" align=\"right\"");
            break;
          case AlignNone:
            break;
        }
        out_.append(">");
        inlines(cell);
        out_.append(header ? "</th>\n" : "</td>\n");
        column++;
      }
      out_.append(header ? "</tr>\n</thead>\n" : "</tr>\n");
    }
    if (body) out_.append("</tbody>\n");
    out_.append("</table>\n");
  }

  void inlines(int i) {
    std::span<const Inline> list = d_.Inlines(i);
    inlineRange(list, 0, static_cast<int>(list.size()));
  }

  // Writes list[from, to); closing tags wait on an explicit stack, so deeply
  // nested emphasis cannot exhaust the call stack.
  void inlineRange(std::span<const Inline> list, int from, int to) {
    std::vector<std::pair<int, std::string_view>> closers;
    for (int k = from; k < to;) {
      while (!closers.empty() && closers.back().first <= k) {
        out_.append(closers.back().second);
        closers.pop_back();
      }
      const Inline& in = list[static_cast<size_t>(k)];
      int next = in.Next > k ? in.Next : k + 1;
      switch (in.Kind) {
        case InlineText:
          escapeHTML(in.Text, &out_);
          break;
        case InlineSoftBreak:
          out_.push_back('\n');
          break;
        case InlineLineBreak:
          out_.append("<br />\n");
          break;
        case InlineCode:
          out_.append("<code>");
          escapeHTML(in.Text, &out_);
          out_.append("</code>");
          break;
        case InlineEmphasis:
          out_.append("<em>");
          closers.emplace_back(next, "</em>");
          next = k + 1;
          break;
        case InlineStrong:
          out_.append("<strong>");
          closers.emplace_back(next, "</strong>");
          next = k + 1;
          break;
        case InlineStrikethrough:
          out_.append("<del>");
          closers.emplace_back(next, "</del>");
          next = k + 1;
          break;
        case InlineLink:
          out_.append("<a href=\"");
          escapeHref(in.Dest, &out_);
          if (!in.Title.empty()) {
            out_.append("\" title=\"");
            escapeHTML(in.Title, &out_);
          }
          out_.append("\">");
          closers.emplace_back(next, "</a>");
          next = k + 1;
          break;
        case InlineImage:
          out_.append("<img src=\"");
          escapeHref(in.Dest, &out_);
          out_.append("\" alt=\"");
          escapeHTML(PlainText(list.subspan(static_cast<size_t>(k + 1),
                                            static_cast<size_t>(next - k - 1))),
                     &out_);
          if (!in.Title.empty()) {
            out_.append("\" title=\"");
            escapeHTML(in.Title, &out_);
          }
          out_.append("\" />");
          break;
        case InlineHTML:
          out_.append(in.Text);
          break;
        case InlineMath:
          out_.append(in.Display ? "<span class=\"math display\">"
                                 : "<span class=\"math inline\">");
          escapeHTML(in.Text, &out_);
          out_.append("</span>");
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
  int note(std::string_view label) {
    std::string key = normalizeLabel(label);
    const int* def = d_.notes.find(key);
    if (def == nullptr) {
      auto [at, added] = undefinedNotes_.try_emplace(std::move(key), 0);
      if (added) {
        notes_.push_back(-1);
        at->second = static_cast<int>(notes_.size());
      }
      return at->second;
    }
    if (noteNumbers_.empty()) noteNumbers_.resize(static_cast<size_t>(d_.Len()));
    int& number = noteNumbers_[static_cast<size_t>(*def)];
    if (number == 0) {
      notes_.push_back(*def);
      number = static_cast<int>(notes_.size());
    }
    return number;
  }

  void footnotes() {
    if (notes_.empty()) return;
    lineStart();
    out_.append("<section class=\"footnotes\" data-footnotes>\n<ol>\n");
    for (size_t k = 0; k < notes_.size(); k++) {
      std::string n = std::to_string(k + 1);
      out_.append("<li id=\"fn-").append(n).append("\">\n");
      if (notes_[k] >= 0) blocks(notes_[k]);
      lineStart();
      out_.append("<a href=\"#fnref-")
          .append(n)
          .append("\" class=\"footnote-backref\">\xE2\x86\xA9</a>");
      out_.append("\n</li>\n");
    }
    out_.append("</ol>\n</section>\n");
  }

  static constexpr std::size_t kNoteBytes = 192;

  Document& d_;
  std::string out_;
  std::vector<int> notes_;        // definition blocks in order of first reference; -1 undefined
  std::vector<int> noteNumbers_;  // definition block -> number from 1; 0 not yet referenced
  std::unordered_map<std::string, int> undefinedNotes_;  // normalized label -> number
};

}  // namespace detail

std::string Document::HTML() { return detail::HtmlWriter(*this).run(); }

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
