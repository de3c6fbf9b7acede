// Content text and source maps of blocks, block accessors and kind names.

#include <algorithm>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/inline_parser.h"

namespace orvo::markdown::parser {

namespace {

// Gives each block or table cell its content text and translates offsets in that text back to
// source offsets. contentOf returns a view of the source with its start where it can, and
// otherwise a rebuilt string with start -1. sourceMap calls it for one block and records which of
// the four kinds below applies; source and sliceStart then answer from that record. The document
// holds a single map, so sourceMap must run again before offsets of another block are translated.
enum mapKindValue { mapSlice = 0, mapNone = 1, mapCell = 2, mapJoined = 3 };

}  // namespace

// The kind's number indexes the array, so the names must stay in the order of the Kind values,
// with math block last.
std::string_view String(Kind kind) {
  static constexpr std::string_view kNames[] = {"root",
                                                "paragraph",
                                                "heading",
                                                "thematic break",
                                                "code block",
                                                "HTML block",
                                                "quote",
                                                "list",
                                                "item",
                                                "table",
                                                "table row",
                                                "table cell",
                                                "footnote definition",
                                                "math block"};
  if (kind > KindMathBlock) return "unknown";
  return kNames[kind];
}

std::string_view Block::Info() const { return Kind == KindCodeBlock ? info() : std::string_view(); }

std::string_view Block::Label() const {
  return Kind == KindFootnoteDefinition ? info() : std::string_view();
}

std::string_view Block::Language() const {
  if (Kind != KindCodeBlock) return {};
  std::string_view i = info();
  // With no space or tab find_first_of gives npos and the whole info string is returned; "cpp
  // numbered" gives "cpp".
  return i.substr(0, i.find_first_of(" \t"));
}

detail::blockExtra& Block::more() {
  if (!extra) extra.make();
  return *extra;
}

// For these two kinds the extra text holds the info string or label; for other kinds it holds
// joined content, which is why forgetText clears it only for those.
bool Block::hasInfo() const { return Kind == KindCodeBlock || Kind == KindFootnoteDefinition; }

std::string_view Block::info() const {
  return extra && hasInfo() ? std::string_view(extra->text) : std::string_view();
}

void Block::forgetText() {
  parse.textKnown = false;
  if (extra && !hasInfo()) extra->text.clear();
}

ChildRange::iterator& ChildRange::iterator::operator++() {
  at_ = doc_->nextOf(at_);
  return *this;
}

// A cell has no stored line, so its one line is written to the caller's scratch and the returned
// span lives only as long as that does. Rows and empty cells give no lines.
std::span<const detail::seg> Document::linesOf(int i, detail::seg& scratch) const {
  if (i < 0 || i >= Len()) base::Fatal("markdown: block index out of range");
  if (isRecord(i)) {
    if (isRow(i)) return {};
    const detail::cellRecord& c = cell(i);
    if (c.end <= c.start) return {};
    scratch = detail::seg{c.start, c.end, 0, true};
    return {&scratch, 1};
  }
  return blockLines(blk(i));
}

std::pair<std::string_view, int> Document::contentOf(int i) {
  if (isCell(i)) {
    // A cell keeps no text of its own: the unescaped text is made when asked
    // and kept only for the cell asked last.
    const detail::cellRecord& c = cell(i);
    if (c.end <= c.start) return {std::string_view(), -1};
    std::string_view whole =
        src.substr(static_cast<size_t>(c.start), static_cast<size_t>(c.end - c.start));
    if (whole.find("\\|") == std::string_view::npos) return {whole, c.start};
    // The inline parser reads the content again while it holds the first view.
    if (cellTextAt == i) return {std::string_view(cellText), -1};
    // The view returned earlier for another unescaped cell ends here, since both share this one
    // buffer.
    cellTextAt = i;
    cellText.clear();
    for (size_t k = 0; k < whole.size(); k++) {
      // Only a backslash right before a pipe is dropped, others stay. sourceMap repeats this test
      // and must agree with it, or cell offsets shift.
      if (whole[k] == '\\' && k + 1 < whole.size() && whole[k + 1] == '|') continue;
      cellText.push_back(whole[k]);
    }
    return {std::string_view(cellText), -1};
  }
  parser::Block& b = blk(i);
  detail::seg one;
  std::span<const detail::seg> lines = linesOf(i, one);
  // The slice is made again from the lines rather than kept: two numbers
  // fewer in every block.
  auto slice = [&] {
    int start = lines.front().start;
    int end = lines.back().end;
    return std::pair(src.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)),
                     start);
  };
  if (b.parse.textKnown) {
    if (b.parse.textSlice) return slice();
    return {b.extra ? std::string_view(b.extra->text) : std::string_view(), -1};
  }
  b.parse.textKnown = true;
  b.parse.textSlice = false;
  if (lines.empty()) {
    if (b.extra) b.extra->text.clear();
    return {std::string_view(), -1};
  }
  bool contiguous = true;
  // An open paragraph's earlier lines stay as they were while text is
  // appended: those found contiguous before are not read again.
  size_t from = 0;
  if (contig.at == lines.front().start && contig.lines > 1 && contig.lines <= lines.size() &&
      lines[contig.lines - 1].start == contig.lastStart) {
    // The last line checked before is read again, because its link to the line after it was not
    // tested then.
    from = contig.lines - 1;
  }
  for (size_t k = from; k < lines.size() && contiguous; k++) {
    const detail::seg& r = lines[k];
    // Padding spaces are added to the text but are not in the source, so a padded line rules out a
    // slice.
    if (r.pad != 0) contiguous = false;
    if (k + 1 < lines.size()) {
      const detail::seg& next = lines[k + 1];
      // Lines must be separated by exactly one newline. In "> a\n> b" the first ends at 3 and the
      // next starts at 6, not 4, so the text is joined as "a\nb".
      if (r.end >= static_cast<int>(src.size()) || src[static_cast<size_t>(r.end)] != '\n' ||
          next.start != r.end + 1) {
        contiguous = false;
      }
    }
  }
  if (contiguous) {
    b.parse.textSlice = true;
    contig = {lines.front().start, lines.size(), lines.back().start};
    return slice();
  }
  std::string& text = b.more().text;
  text.clear();
  for (size_t k = 0; k < lines.size(); k++) {
    const detail::seg& r = lines[k];
    if (k > 0) text.push_back('\n');
    text.append(static_cast<size_t>(r.pad), ' ');
    text.append(src.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start)));
  }
  return {std::string_view(text), -1};
}

void Document::sourceMap(int i) {
  auto [text, start] = contentOf(i);
  mapBlock_ = i;
  marks.clear();
  if (start >= 0) {
    mapKind_ = mapSlice;
    mapStart_ = start;
    return;
  }
  detail::seg one;
  std::span<const detail::seg> lines = linesOf(i, one);
  if (lines.empty()) {
    mapKind_ = mapNone;
    // With no text to map, every offset answers with the start of the cell or block.
    mapStart_ = isCell(i) ? cell(i).start : blk(i).Start;
    return;
  }
  const detail::seg& first = lines.front();
  if (first.cell) {
    mapKind_ = mapCell;
    mapStart_ = first.start;
    std::string_view slice =
        src.substr(static_cast<size_t>(first.start), static_cast<size_t>(first.end - first.start));
    int unescaped = 0;
    for (size_t k = 0; k < slice.size(); k++) {
      if (slice[k] == '\\' && k + 1 < slice.size() && slice[k + 1] == '|') {
        // Records the unescaped offset of the pipe whose backslash was dropped; for "a\|b" the
        // marks are just 1.
        marks.push_back(unescaped);
        continue;
      }
      unescaped++;
    }
    return;
  }
  mapKind_ = mapJoined;
  int offset = 0;
  for (const detail::seg& r : lines) {
    marks.push_back(offset);
    // The added 1 is the newline that contentOf puts between lines.
    offset += r.end - r.start + r.pad + 1;
  }
  (void)text;
}

int Document::source(int offset) const {
  switch (mapKind_) {
    case mapSlice:
      return mapStart_ + offset;
    case mapNone:
      return mapStart_;
    case mapCell: {
      detail::seg one;
      const detail::seg& r = linesOf(mapBlock_, one).front();
      int unescapedLen = (r.end - r.start) - static_cast<int>(marks.size());
      if (offset > unescapedLen) return r.start + std::min(offset, r.end - r.start);
      // Counts the backslashes dropped before offset. With "a\|b" starting at 10, offset 1 gives
      // 11, the backslash itself, and offset 2 gives 13, the b.
      int below =
          static_cast<int>(std::lower_bound(marks.begin(), marks.end(), offset) - marks.begin());
      return r.start + offset + below;
    }
    default: {
      const parser::Block& b = blk(mapBlock_);
      auto it = std::upper_bound(marks.begin(), marks.end(), offset);
      // The last mark not above offset names the line holding it.
      int k = static_cast<int>(it - marks.begin()) - 1;
      if (k < 0) k = 0;
      const detail::seg& r = segs[static_cast<size_t>(b.segA + k)];
      int within = offset - marks[static_cast<size_t>(k)] - r.pad;
      // Offsets inside the padding go to the line's start, and the joining newline goes to its
      // end. For "> a\n> b" the marks are 0 and 2, so offset 1 gives 3 and offset 2 gives 6.
      within = std::clamp(within, 0, r.end - r.start);
      return r.start + within;
    }
  }
}

// A result of -1 means that source offsets can't be had by adding a constant.
int Document::sliceStart() const { return mapKind_ == mapSlice ? mapStart_ : -1; }

void Document::defineReference(std::string key, detail::linkRef ref) {
  // The list keeps each definition, repeats included, so that edit can replay those after the
  // reparsed part. It copies ref, so it must come before the move below.
  defs.push_back(detail::definition{key, ref});
  refs.add(key, std::move(ref));
}

// Looks only at the last top-level block: true when there is none, when it is closed, or when it
// is a heading even if still open.
bool Document::isQuiet() const {
  int last = blk(0).parse.lastChild;
  if (last < 0) return true;
  const parser::Block& b = blk(last);
  return !b.parse.open || b.Kind == KindHeading;
}

}  // namespace orvo::markdown::parser
