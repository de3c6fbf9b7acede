/*
 * Builds the tree of Markdown blocks from source text, one line per processLine call. For a line,
 * the chain of last open children is matched first, then new blocks are opened where matching
 * stopped, then what remains goes to the deepest block reached or to a paragraph made for it.
 * State carries over between lines in the document and in tip_, the innermost block still being
 * built; adding a child closes blocks from tip_ up to the new parent. Blocks refer to each other
 * by index and keep their text as spans of source offsets in one shared store, so finalize and
 * resolveDefinitions can trim a block by moving its range.
 */
#include "orvo/ui/markdown/parser/block_parser.h"

#include <algorithm>

#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/parser/inline_parser.h"
#include "orvo/ui/markdown/parser/scanners.h"

namespace orvo::markdown::parser::detail {

namespace {

constexpr int kTabStop = 4;
constexpr int kCodeIndent = 4;
// The counter in openNewBlocks is raised before it is compared, so quotes, items and footnote
// definitions nest at most 99 deep; after that their markers are read as text.
constexpr int kMaxContainers = 100;
// Rows with fewer cells than the header are padded with empty cells. A short
// hostile text could otherwise make one table hold billions of them (a wide
// header over many one-byte rows), so a table stops taking rows once it has
// padded this many.
constexpr int kMaxFillerCells = 1 << 17;

// A false answer is not an error: addChild then closes the parent and asks again one level up. A
// paragraph added to a list, for instance, closes the list, because a list takes items alone.
bool canContain(Kind parent, Kind child) {
  switch (parent) {
    case KindRoot:
    case KindQuote:
    case KindItem:
    case KindFootnoteDefinition:
      return child != KindItem && child != KindTableRow && child != KindTableCell;
    case KindList:
      return child == KindItem;
    case KindTable:
      return child == KindTableRow;
    case KindTableRow:
      return child == KindTableCell;
    case KindParagraph:
    case KindHeading:
    case KindThematicBreak:
    case KindCodeBlock:
    case KindHTMLBlock:
    case KindTableCell:
    case KindMathBlock:
      return false;
  }
  return false;
}

}  // namespace

// Parsing can go on from an existing document. lineNumber is the number of the line before the
// first one to be processed, since processLine raises it first, and nothing at or past the offset
// "to" is read.
BlockParser::BlockParser(Document& d, int to, int tip, int lineNumber)
    : d_(d),
      src_(d.src.substr(0, static_cast<size_t>(to))),
      ext_(d.ext),
      lineNumber_(lineNumber),
      tip_(tip) {}

// Both are on every path of every line: a call apiece would cost more than
// what they do.
[[gnu::always_inline]] inline Block& BlockParser::blk(int i) { return d_.writable(i); }

// Use this for reading and blk() for writing, as blk() may have to copy the block.
[[gnu::always_inline]] inline const Block& BlockParser::at(int i) const { return d_.blk(i); }

// Past the end of the line this gives 0, which matches no marker and no blank, so lookahead needs
// no bounds check of its own. There is no check at the low end: callers that look back must stay
// above their start.
unsigned char BlockParser::peek(int i) const {
  return i < lineEnd_ ? static_cast<unsigned char>(src_[static_cast<size_t>(i)]) : 0;
}

void BlockParser::processLine(int lineStart, int lineEnd) {
  lineStart_ = lineStart;
  lineEnd_ = lineEnd;
  // The view starts at the beginning of the source and is cut off only at the end, so a position
  // found in line_ is also a position in src_ and can be stored in a span unchanged.
  line_ = src_.substr(0, static_cast<size_t>(lineEnd));
  offset_ = lineStart;
  column_ = 0;
  nextNonspace_ = lineStart;
  nextNonspaceColumn_ = 0;
  indent_ = 0;
  blank_ = false;
  partiallyConsumedTab_ = false;
  thematicBreakKillPos_ = lineStart;
  // A UTF-8 byte order mark is skipped without counting a column, so indentation on the first line
  // is still measured from zero.
  if (lineStart == 0 && line_.substr(0, 3) == "\xEF\xBB\xBF") offset_ = 3;
  lineNumber_++;
  lineQuiet_ = d_.isQuiet();
  int container = 0;
  // True means a closing fence used up the line, and there is nothing left to open or add.
  if (checkOpenBlocks(&container)) return;
  // Kept so that addTextToContainer can tell whether this line opened a block: if it did, its
  // container is no longer lastMatched_.
  lastMatched_ = container;
  openNewBlocks(&container);
  addTextToContainer(container);
}

// Works out indent_ and blank_ for the current offset_. It moves nothing, so it has to be called
// again after advanceOffset before either is relied on.
void BlockParser::findFirstNonspace() {
  // The last position found stays right until offset_ reaches it, so the same blanks are not
  // scanned again for each container.
  if (nextNonspace_ <= offset_) {
    int i = offset_;
    int cols = column_;
    while (i < lineEnd_) {
      unsigned char c = peek(i);
      if (c == ' ') {
        cols++;
      } else if (c == '\t') {
        // A tab runs to the next multiple of four columns. In a quote line of ">", tab, "x", the
        // quote takes one column of the tab and leaves column_ at 2; the tab then counts 2 more,
        // giving an indent of 2.
        cols += kTabStop - cols % kTabStop;
      } else {
        break;
      }
      i++;
    }
    nextNonspace_ = i;
    nextNonspaceColumn_ = cols;
  }
  indent_ = nextNonspaceColumn_ - column_;
  blank_ = nextNonspace_ >= lineEnd_;
}

// Moves by columns or by bytes. Only a move by columns can stop inside a tab: offset_ then stays
// on the tab while column_ goes on, and partiallyConsumedTab_ tells addLine to turn the rest into
// padding.
void BlockParser::advanceOffset(int count, bool columns) {
  while (count > 0 && offset_ < lineEnd_) {
    if (peek(offset_) == '\t') {
      int toTab = kTabStop - column_ % kTabStop;
      if (columns) {
        // With a tab at column 0, a count of 1 leaves 3 columns of it and offset_ in place, while
        // a count of 4 uses it up and steps over it.
        partiallyConsumedTab_ = toTab > count;
        int advance = std::min(count, toTab);
        column_ += advance;
        if (!partiallyConsumedTab_) offset_++;
        count -= advance;
      } else {
        partiallyConsumedTab_ = false;
        column_ += toTab;
        offset_++;
        count--;
      }
    } else {
      partiallyConsumedTab_ = false;
      offset_++;
      column_++;
      count--;
    }
  }
}

// Walks down from the root through the last open children and consumes the prefix each one needs
// to continue. out receives the deepest block that matched. Blocks that did not match are left
// open here, since the line may still continue a paragraph inside them.
bool BlockParser::checkOpenBlocks(int* out) {
  int container = 0;
  allMatched_ = true;
  const Block* open = &at(0);
  for (;;) {
    int last = open->parse.lastChild;
    if (last < 0) break;
    const Block& b = at(last);
    if (!b.parse.open) break;
    container = last;
    open = &b;
    findFirstNonspace();
    bool matched = true;
    switch (b.Kind) {
      case KindQuote:
        if (indent_ <= 3 && peek(nextNonspace_) == '>') {
          advanceOffset(indent_ + 1, /*columns=*/true);
          // One blank after the marker belongs to it. Taking it as a column leaves the rest of a
          // tab as indentation of the content.
          if (isSpaceTab(peek(offset_))) advanceOffset(1, /*columns=*/true);
        } else {
          matched = false;
        }
        break;
      case KindItem:
        // Content must reach the column where the item's first text began. For "- a" that is 0 +
        // 2, so a line indented by two columns stays in the item.
        if (indent_ >= b.parse.markerOffset() + b.parse.padding()) {
          advanceOffset(b.parse.markerOffset() + b.parse.padding(), /*columns=*/true);
        } else if (blank_ && b.parse.lastChild >= 0) {
          advanceOffset(nextNonspace_ - offset_, /*columns=*/false);
        } else {
          matched = false;
        }
        break;
      case KindCodeBlock:
        if (b.Fenced) {
          if (indent_ <= 3 &&
              peek(nextNonspace_) == static_cast<unsigned char>(b.parse.fenceChar)) {
            int i = nextNonspace_;
            while (i < lineEnd_ && peek(i) == static_cast<unsigned char>(b.parse.fenceChar)) i++;
            int run = i - nextNonspace_;
            while (i < lineEnd_ && isSpaceTab(peek(i))) i++;
            // A closing fence is at least as long as the opening one and has only blanks after it,
            // so three backticks inside a block opened with four are code.
            if (run >= 3 && run >= b.parse.fenceLength() && i >= lineEnd_) {
              int parent = finalize(container);
              // finalize sets End from the last line of code, so the closing fence has to be added
              // afterwards, to the parent as well.
              blk(container).End = lineEnd_;
              if (at(parent).End < lineEnd_) blk(parent).End = lineEnd_;
              tip_ = parent;
              return true;
            }
          }
          // Code lines lose at most as much indentation as the opening fence had: with a fence
          // indented by two, a line indented by three keeps one space.
          for (int k = b.parse.fenceOffset(); k > 0 && isSpaceTab(peek(offset_)); k--) {
            advanceOffset(1, /*columns=*/true);
          }
        } else if (indent_ >= kCodeIndent) {
          advanceOffset(kCodeIndent, /*columns=*/true);
        } else if (blank_) {
          // A blank line stays in indented code for now, because more code may follow. finalize
          // drops those left at the end.
          advanceOffset(nextNonspace_ - offset_, /*columns=*/false);
        } else {
          matched = false;
        }
        break;
      case KindHTMLBlock:
        // Only types 6 and 7 end at a blank line. The others run on until htmlBlockEnds finds
        // their end.
        matched = !(blank_ && (b.parse.htmlType == 6 || b.parse.htmlType == 7));
        break;
      case KindParagraph:
        matched = !blank_;
        break;
      case KindHeading:
        matched = false;
        break;
      // A match here does not make the line a row yet: openNewBlocks tries the other block starts
      // first, and one of those closes the table.
      case KindTable:
        if (blank_) {
          matched = false;
        } else {
          splitRow(line_.substr(static_cast<size_t>(nextNonspace_)), &cells_);
          matched = !cells_.empty();
        }
        break;
      case KindFootnoteDefinition:
        if (indent_ >= kCodeIndent) {
          advanceOffset(kCodeIndent, /*columns=*/true);
        } else {
          matched = blank_;
        }
        break;
      case KindRoot:
      case KindThematicBreak:
      // A list matches any line and leaves the decision to its item. If the item fails, the walk
      // falls back to the list, which can then take a new item or be closed by another kind of
      // block.
      case KindList:
      case KindTableRow:
      case KindTableCell:
      case KindMathBlock:
        break;
    }
    if (!matched) {
      container = b.Parent;
      allMatched_ = false;
      break;
    }
  }
  *out = container;
  return false;
}

// False for blocks whose lines are kept as they are, so that markers in them stay text. Paragraphs
// give true because other blocks can interrupt them.
bool BlockParser::takesBlocks(int i) {
  const Block& b = at(i);
  if (b.Kind == KindCodeBlock || b.Kind == KindHTMLBlock) return false;
  if (b.Kind == KindMathBlock && !b.parse.mathDone) return false;
  return true;
}

// Opens blocks from the current position until a block that takes lines is reached or nothing more
// starts. The order of the tests matters: an underline comes before a thematic break, so "---"
// below a paragraph makes a heading, and a thematic break comes before a list item, so "* * *" is
// not three nested lists.
void BlockParser::openNewBlocks(int* containerOut) {
  auto takesLines = [](const Block& b) {
    return b.Kind == KindParagraph || b.Kind == KindHeading || b.Kind == KindCodeBlock ||
           (b.Kind == KindMathBlock && !b.parse.mathDone);
  };
  int container = *containerOut;
  // Read before anything is opened, as addChild changes tip_. The indented code test below needs
  // to know what the previous line left open.
  bool tipWasParagraph = at(tip_).Kind == KindParagraph;
  bool opened = false;
  // The containers already open count against the cap too: else each line
  // could open another 99 inside the last line's, and half a megabyte of
  // ">" made quotes 10,000 deep, which a renderer walks a call per level.
  int counter = 0;
  for (int a = container; a > 0; a = at(a).Parent) {
    const Kind k = at(a).Kind;
    if (k == KindQuote || k == KindItem || k == KindFootnoteDefinition) counter++;
  }
  while (takesBlocks(container)) {
    counter++;
    findFirstNonspace();
    bool indented = indent_ >= kCodeIndent;
    unsigned char c = peek(nextNonspace_);
    int nn = nextNonspace_;
    Kind containerKind = at(container).Kind;
    int n = 0;
    if (!indented && c == '>' && counter < kMaxContainers) {
      advanceOffset(nn + 1 - offset_, /*columns=*/false);
      if (isSpaceTab(peek(offset_))) advanceOffset(1, /*columns=*/true);
      container = addChild(container, KindQuote, nn);
    } else if (!indented && c == '#' && (n = scanATXStart(line_, nn)) > 0) {
      // The level is counted separately because n covers more than the number signs may show; the
      // offset moves by n, not by level.
      int level = 0;
      while (peek(nn + level) == '#') level++;
      advanceOffset(nn + n - offset_, /*columns=*/false);
      container = addChild(container, KindHeading, nn);
      blk(container).Level = level;
    } else if (!indented && (c == '`' || c == '~') && (n = scanOpenFence(line_, nn)) > 0) {
      int fenceOffset = nn - offset_;
      container = addChild(container, KindCodeBlock, nn);
      Block& b = blk(container);
      b.Fenced = true;
      b.parse.fenceChar = static_cast<char>(c);
      b.parse.fenceLength() = n;
      b.parse.fenceOffset() = fenceOffset;
      int is = nn + n;
      int ie = lineEnd_;
      while (is < ie && isSpaceTab(peek(is))) is++;
      while (ie > is && isSpaceTab(peek(ie - 1))) ie--;
      // What follows the fence on its line is stored trimmed and unescaped, apart from the code.
      // The line is then used up, and addTextToContainer skips it by its firstLine.
      b.more().text =
          unescapeString(line_.substr(static_cast<size_t>(is), static_cast<size_t>(ie - is)));
      b.End = lineEnd_;
      advanceOffset(lineEnd_ - offset_, /*columns=*/false);
    } else if (!indented && c == '<' &&
               ((n = scanHTMLBlockStart(line_, nn)) > 0 ||
                (containerKind != KindParagraph &&
                 (allMatched_ || at(tip_).Kind != KindParagraph) &&
                 (n = scanHTMLBlockStart7(line_, nn)) > 0))) {
      // The offset is not moved, so addTextToContainer stores this line whole, with its
      // indentation and its tag.
      container = addChild(container, KindHTMLBlock, nn);
      blk(container).parse.htmlType = static_cast<std::int8_t>(n);
    } else if (!indented && (c == '=' || c == '-') && containerKind == KindParagraph &&
               isSetextLine(nn)) {
      // The paragraph may hold nothing but link definitions. It is then left empty, there is
      // nothing to underline, and the "===" or "---" becomes its text.
      if (resolveDefinitions(container)) {
        Block& b = blk(container);
        b.Kind = KindHeading;
        b.Level = c == '=' ? 1 : 2;
        b.End = lineEnd_;
        advanceOffset(lineEnd_ - offset_, /*columns=*/false);
      }
      break;
    } else if (!indented && (c == '*' || c == '-' || c == '_') &&
               !(containerKind == KindParagraph && !allMatched_) && nn >= thematicBreakKillPos_ &&
               scanThematicBreak(nn)) {
      // No explicit stop is needed after a thematic break: with the line used up, the next round
      // finds no start and leaves the loop.
      container = addChild(container, KindThematicBreak, nn);
      blk(container).End = lineEnd_;
      advanceOffset(lineEnd_ - offset_, /*columns=*/false);
    } else if (!indented && (ext_ & ExtMath) && (c == '$' || c == '\\') && mathStart(&container)) {
    } else if (!indented && (ext_ & ExtFootnotes) && c == '[' && counter < kMaxContainers &&
               (n = scanFootnoteDef(line_, nn)) > 0) {
      int labelEnd = static_cast<int>(line_.find(']', static_cast<size_t>(nn)));
      // The label lies between the two opening characters and the bracket. For "[^ab]:" at nn 0,
      // labelEnd is 4 and the length is 4 - 0 - 2 = 2.
      std::string label(
          line_.substr(static_cast<size_t>(nn + 2), static_cast<size_t>(labelEnd - nn - 2)));
      advanceOffset(nn + n - offset_, /*columns=*/false);
      container = addChild(container, KindFootnoteDefinition, nn);
      // Must come before the next line, which moves the label away.
      d_.notes.add(normalizeLabel(label), container);
      blk(container).more().text = std::move(label);
    } else if (indent_ <= 3 && counter < kMaxContainers && listItemStart(&container)) {
    } else if (indented && !blank_ && !(tipWasParagraph && !opened)) {
      // Indented code cannot interrupt a paragraph, unless this line has opened another block
      // first. Four columns are removed; deeper indentation stays part of the code.
      advanceOffset(kCodeIndent, /*columns=*/true);
      container = addChild(container, KindCodeBlock, offset_);
    } else if (!indented && (ext_ & ExtTables) && containerKind == KindParagraph &&
               tableStart(&container)) {
    } else if (!indented && (ext_ & ExtTables) && containerKind == KindTable && !blank_ &&
               rowFits(container)) {
      addCells(container, nn, lineEnd_);
      advanceOffset(lineEnd_ - offset_, /*columns=*/false);
    } else {
      break;
    }
    opened = true;
    const Block& b = at(container);
    if (takesLines(b) || b.Kind == KindTable) break;
  }
  *containerOut = container;
}

// Looks for three or more of the character at pos with nothing but blanks between. A failure
// records how far the scan got, since a later start on the same line would fail there too: for "*
// * a" the scan stops at 4, so the star at 2 is not scanned again. Without this a line of many
// list markers would take quadratic time.
bool BlockParser::scanThematicBreak(int pos) {
  unsigned char c = peek(pos);
  int count = 0;
  int i = pos;
  for (; i < lineEnd_; i++) {
    unsigned char x = peek(i);
    if (x == c) {
      count++;
    } else if (!isSpaceTab(x)) {
      thematicBreakKillPos_ = i;
      return false;
    }
  }
  if (count < 3) {
    thematicBreakKillPos_ = i;
    return false;
  }
  return true;
}

// A run of any length will do, even one character, but it must be unbroken: "= =" is not an
// underline.
bool BlockParser::isSetextLine(int pos) const {
  unsigned char c = peek(pos);
  int i = pos;
  while (i < lineEnd_ && peek(i) == c) i++;
  while (i < lineEnd_ && isSpaceTab(peek(i))) i++;
  return i >= lineEnd_;
}

// Reads a bullet or a number and adds an item, with a new list around it if needed. Each return of
// false comes before the offset moves, so the caller can go on with its other tests.
bool BlockParser::listItemStart(int* containerOut) {
  int container = *containerOut;
  int nn = nextNonspace_;
  unsigned char c = peek(nn);
  bool ordered = false;
  int number = 0;
  char marker;
  int markerEnd;
  if (c == '*' || c == '+' || c == '-') {
    marker = static_cast<char>(c);
    markerEnd = nn + 1;
  } else if (c >= '0' && c <= '9') {
    int i = nn;
    // At most nine digits: a tenth is no marker, and would overflow number.
    while (i < lineEnd_ && peek(i) >= '0' && peek(i) <= '9' && i - nn < 9) {
      number = number * 10 + (peek(i) - '0');
      i++;
    }
    unsigned char d = peek(i);
    if (d != '.' && d != ')') return false;
    ordered = true;
    marker = static_cast<char>(d);
    markerEnd = i + 1;
  } else {
    return false;
  }
  if (markerEnd < lineEnd_ && !isSpaceTab(peek(markerEnd))) return false;
  const Block& cb = at(container);
  if (cb.Kind == KindParagraph) {
    // To interrupt a paragraph, a number must be 1 and the item must not be empty. A wrapped
    // sentence with a line starting "1986. " therefore stays text.
    if (ordered && number != 1) return false;
    int k = markerEnd;
    while (k < lineEnd_ && isSpaceTab(peek(k))) k++;
    if (k >= lineEnd_) return false;
  }
  int markerWidth = markerEnd - nn;
  int markerOffset = indent_;
  advanceOffset(markerEnd - offset_, /*columns=*/false);
  // The blanks after the marker are measured by consuming them, so the state is saved to be
  // restored if there turn out to be too many.
  int saveOffset = offset_;
  int saveColumn = column_;
  bool savePartial = partiallyConsumedTab_;
  while (column_ - saveColumn <= 5 && isSpaceTab(peek(offset_))) {
    advanceOffset(1, /*columns=*/true);
  }
  int passed = column_ - saveColumn;
  int padding;
  // With one to four columns after the marker, content starts after them: "-   a" passes 3 and
  // gets a padding of 1 + 3 = 4. With five or more, only one belongs to the marker and the rest is
  // left for indented code. An item with nothing after its marker also counts one.
  if (passed >= 5 || passed < 1 || offset_ >= lineEnd_) {
    padding = markerWidth + 1;
    offset_ = saveOffset;
    column_ = saveColumn;
    partiallyConsumedTab_ = savePartial;
    if (passed > 0) advanceOffset(1, /*columns=*/true);
  } else {
    padding = markerWidth + passed;
  }
  auto fill = [&](Block& b) {
    b.Ordered = ordered;
    b.Number = number;
    b.Marker = marker;
    b.parse.markerOffset() = markerOffset;
    b.parse.padding() = padding;
  };
  // A change of marker starts a new list, so "-" followed by "*" gives two; addChild closes the
  // first, as a list cannot hold a list. cb is not used below this test, because adding blocks may
  // move it.
  if (cb.Kind != KindList || cb.Ordered != ordered || cb.Marker != marker) {
    container = addChild(container, KindList, nn);
    fill(blk(container));
  }
  container = addChild(container, KindItem, nn);
  Block& item = blk(container);
  fill(item);
  item.End = offset_;
  if ((ext_ & ExtTaskItems) && !partiallyConsumedTab_ && peek(offset_) == '[' &&
      offset_ + 3 < lineEnd_ && peek(offset_ + 2) == ']' &&
      (peek(offset_ + 1) == ' ' || peek(offset_ + 1) == 'x' || peek(offset_ + 1) == 'X') &&
      isSpaceTab(peek(offset_ + 3))) {
    int k = offset_ + 3;
    while (k < lineEnd_ && isSpaceTab(peek(k))) k++;
    // A box with no text after it is not a task and stays as text.
    if (k < lineEnd_) {
      item.Task = peek(offset_ + 1) == ' ' ? TaskUnchecked : TaskChecked;
      advanceOffset(4, /*columns=*/true);
    }
  }
  *containerOut = container;
  return true;
}

// Opens a math block if the line starts with an opener, and takes the whole line. The closer is
// looked for after the opener, and if it is found with text behind it the line is no block: "$$ a
// $$ b" gives false with nothing changed.
bool BlockParser::mathStart(int* containerOut) {
  int nn = nextNonspace_;
  std::string_view closer;
  bool bracket;
  if (line_.substr(static_cast<size_t>(nn), 2) == "$$") {
    closer = "$$";
    bracket = false;
  } else if (line_.substr(static_cast<size_t>(nn), 2) == "\\[") {
    closer = "\\]";
    bracket = true;
  } else {
    return false;
  }
  int from = nn + 2;
  size_t found = line_.find(closer, static_cast<size_t>(from));
  int textEnd = lineEnd_;
  bool done = false;
  if (found != std::string_view::npos) {
    for (int k = static_cast<int>(found) + 2; k < lineEnd_; k++) {
      if (!isSpaceTab(peek(k))) return false;
    }
    textEnd = static_cast<int>(found);
    done = true;
  }
  int container = addChild(*containerOut, KindMathBlock, nn);
  Block& b = blk(container);
  b.parse.mathBracket = bracket;
  b.parse.mathDone = done;
  int ts = from;
  while (ts < textEnd && isSpaceTab(peek(ts))) ts++;
  while (textEnd > ts && isSpaceTab(peek(textEnd - 1))) textEnd--;
  // An opener alone on its line leaves the block without a span; mathLine adds the lines that
  // follow.
  if (textEnd > ts) appendSeg(container, seg{ts, textEnd, 0, false});
  blk(container).End = lineEnd_;
  advanceOffset(lineEnd_ - offset_, /*columns=*/false);
  *containerOut = container;
  return true;
}

// Adds a line to an unfinished math block or ends the block. The last closer on the line counts,
// and only when nothing but blanks follow it; otherwise the whole line is content.
void BlockParser::mathLine(int i) {
  std::string_view closer = at(i).parse.mathBracket ? "\\]" : "$$";
  std::string_view rest = line_.substr(static_cast<size_t>(offset_));
  size_t found = rest.rfind(closer);
  if (found != std::string_view::npos) {
    bool tailBlank = true;
    for (size_t k = found + 2; k < rest.size(); k++) {
      if (!isSpaceTab(static_cast<unsigned char>(rest[k]))) tailBlank = false;
    }
    if (tailBlank) {
      std::string_view before = rest.substr(0, found);
      bool blankBefore = before.find_first_not_of(" \t") == std::string_view::npos;
      if (!blankBefore) {
        int start = offset_;
        std::int8_t pad = 0;
        if (partiallyConsumedTab_) {
          start++;
          pad = static_cast<std::int8_t>(kTabStop - column_ % kTabStop);
        }
        appendSeg(i, seg{start, offset_ + static_cast<int>(found), pad, false});
      }
      Block& b = blk(i);
      // The block is marked done but stays open as the tip. The next line that is not blank closes
      // it, through addChild.
      b.parse.mathDone = true;
      b.End = lineEnd_;
      return;
    }
  }
  addLine(i);
}

// Called on a line below an open paragraph. If that line is a delimiter row with as many columns
// as the paragraph's last line has cells, that last line becomes the header.
bool BlockParser::tableStart(int* containerOut) {
  int p = *containerOut;
  Block& para = blk(p);
  if (para.parse.tableTried || para.segB == para.segA) return false;
  if (!scanDelimiterRow(line_.substr(static_cast<size_t>(nextNonspace_)), &aligns_)) return false;
  int columns = static_cast<int>(aligns_.size());
  seg header = d_.segs[static_cast<size_t>(para.segB - 1)];
  if (header.pad != 0) return false;
  splitRow(src_.substr(static_cast<size_t>(header.start),
                       static_cast<size_t>(header.end - header.start)),
           &cells_);
  if (static_cast<int>(cells_.size()) != columns) {
    // After a mismatch, such as "a | b" above a single column, this paragraph is not tried again
    // on later lines.
    para.parse.tableTried = true;
    return false;
  }
  int table;
  if (para.segB - para.segA > 1) {
    // The header is taken out before the paragraph is closed, so that its End and its link
    // definitions are worked out from the remaining lines alone.
    para.segB--;
    if (para.segB + 1 == static_cast<int>(d_.segs.size())) d_.cutSegs(d_.segs.size() - 1);
    para.forgetText();
    // Read now because finalize removes the paragraph if it held only definitions.
    int firstLine = para.parse.firstLine;
    int parent = finalize(p);
    tip_ = parent;
    // The paragraph was the last block, so its removal shows as a block count that has dropped to
    // p.
    bool exists = p < d_.Len();
    table = addChild(parent, KindTable, header.start);
    Block& t = blk(table);
    t.parse.firstLine = firstLine;
    t.parse.quiet = false;
    t.parse.joined() = exists ? p : 0;
  } else {
    // A paragraph of one line becomes the table itself and keeps its index and its place in the
    // tree. Its span is dropped, since the cells carry their own.
    table = p;
    Block& t = blk(table);
    t.Kind = KindTable;
    if (t.segB == static_cast<int>(d_.segs.size())) d_.cutSegs(static_cast<size_t>(t.segA));
    t.segB = t.segA;
    t.forgetText();
  }
  blk(table).Align = aligns_;
  tip_ = table;
  addCells(table, header.start, header.end);
  blk(table).End = lineEnd_;
  advanceOffset(lineEnd_ - offset_, /*columns=*/false);
  *containerOut = table;
  return true;
}

// False once the padding for this row would pass the limit. The line is then not a row, and
// addTextToContainer closes the table and puts it in a paragraph.
bool BlockParser::rowFits(int table) {
  splitRow(line_.substr(static_cast<size_t>(nextNonspace_)), &cells_);
  const Block& t = at(table);
  int missing = std::max(0, static_cast<int>(t.Align.size()) - static_cast<int>(cells_.size()));
  return t.parse.fillerCells() + missing <= kMaxFillerCells;
}

// Adds one row with exactly as many cells as the header has. Extra cells are dropped; missing ones
// become empty spans at textEnd and are counted for rowFits. With three columns, a row of one cell
// adds 2.
void BlockParser::addCells(int table, int textStart, int textEnd) {
  // The table is the tip: a row closes whatever was open inside it, and
  // nothing ever is.
  while (tip_ != table && tip_ > 0) tip_ = finalize(tip_);
  splitRow(src_.substr(static_cast<size_t>(textStart), static_cast<size_t>(textEnd - textStart)),
           &cells_);
  int row = d_.addRow(table, textStart, textStart);
  int columns = static_cast<int>(at(table).Align.size());
  int missing = std::max(0, columns - static_cast<int>(cells_.size()));
  if (missing > 0) blk(table).parse.fillerCells() += missing;
  int end = textStart;
  for (int k = 0; k < columns; k++) {
    int cs = textEnd;
    int ce = textEnd;
    if (k < static_cast<int>(cells_.size())) {
      cs = textStart + cells_[static_cast<size_t>(k)].first;
      ce = textStart + cells_[static_cast<size_t>(k)].second;
    }
    // A cell keeps its one line as its own span (see Document::linesOf), and
    // is made closed: nothing is ever added to it.
    d_.addCell(cs, std::max(cs, ce));
    end = std::max(end, std::max(cs, ce));
  }
  // A row is closed as soon as it is made, and keeps no state of its own
  // that a later line could change.
  d_.setRowEnd(row, end);
  if (at(table).End < end) blk(table).End = end;
  tip_ = table;
}

// Gives the rest of the line to the block that openNewBlocks ended on. It records blank lines
// first, as they later decide whether a list is loose, then closes what the line did not continue,
// then stores the text.
void BlockParser::addTextToContainer(int container) {
  findFirstNonspace();
  const Block& c = at(container);
  if (blank_ && c.parse.lastChild >= 0 && !at(c.parse.lastChild).parse.lastLineBlank)
    blk(c.parse.lastChild).parse.lastLineBlank = true;
  Kind k = c.Kind;
  // Blank lines in the excluded kinds are not gaps between blocks. The same goes for an item's own
  // first line, so a marker standing alone does not look like an item followed by a blank.
  bool lastLineBlank = blank_ && k != KindQuote && k != KindHeading && k != KindThematicBreak &&
                       !(k == KindCodeBlock && c.Fenced) && k != KindMathBlock &&
                       !(k == KindItem && c.parse.lastChild < 0 && c.parse.firstLine == lineStart_);
  // Only a flag that changes is written: a write to a block from before the
  // resume point costs a copy of it.
  if (c.parse.lastLineBlank != lastLineBlank) blk(container).parse.lastLineBlank = lastLineBlank;
  // Only the deepest block keeps the flag. endsWithBlankLine goes down to it, and an old flag
  // higher up would make a list loose for a gap that was not at its end.
  for (int a = c.Parent; a >= 0;) {
    const Block& up = at(a);
    if (up.parse.lastLineBlank) blk(a).parse.lastLineBlank = false;
    a = up.Parent;
  }

  if (tip_ != lastMatched_ && container == lastMatched_ && !blank_ &&
      at(tip_).Kind == KindParagraph) {
    // A lazy continuation: some containers did not match, but nothing was opened and the tip is a
    // paragraph. In "> a" followed by "b", the "b" joins the paragraph in the quote, and the quote
    // stays open.
    advanceOffset(nextNonspace_ - offset_, /*columns=*/false);
    addLine(tip_);
    return;
  }
  if (container == lastMatched_) {
    while (tip_ != lastMatched_) tip_ = finalize(tip_);
  }
  // Closing the blocks above may have removed a paragraph, never this one.
  const Block& b = at(container);
  switch (b.Kind) {
    case KindCodeBlock:
      // The line of the opening fence is not code.
      if (!b.Fenced || b.parse.firstLine != lineStart_) addLine(container);
      break;
    case KindHTMLBlock:
      addLine(container);
      // Tested after the line is stored, so the line with the end belongs to the block. The
      // opening line is tested too, so a comment that ends where it began closes at once.
      if (htmlBlockEnds(b.parse.htmlType, line_.substr(static_cast<size_t>(nextNonspace_)))) {
        tip_ = finalize(container);
        return;
      }
      break;
    case KindMathBlock:
      if (b.parse.firstLine == lineStart_) break;
      if (!b.parse.mathDone) {
        mathLine(container);
        break;
      }
      if (blank_) break;
      container = addChild(container, KindParagraph, nextNonspace_);
      advanceOffset(nextNonspace_ - offset_, /*columns=*/false);
      addLine(container);
      break;
    case KindParagraph:
      if (blank_) break;
      advanceOffset(nextNonspace_ - offset_, /*columns=*/false);
      addLine(container);
      break;
    case KindHeading:
      if (blank_) break;
      addHeadingText(container);
      break;
    case KindRoot:
    case KindThematicBreak:
    case KindQuote:
    case KindList:
    case KindItem:
    case KindTable:
    case KindTableRow:
    case KindTableCell:
    case KindFootnoteDefinition:
      if (blank_) break;
      // These kinds hold no text themselves. addChild puts the paragraph in the nearest block that
      // can contain it, closing a thematic break or a table on the way.
      container = addChild(container, KindParagraph, nextNonspace_);
      advanceOffset(nextNonspace_ - offset_, /*columns=*/false);
      addLine(container);
      break;
  }
  tip_ = container;
}

// Stores the heading's text without a closing run of number signs. The run counts only after a
// blank or when it is all there is: "a ##" becomes "a", "a#" stays, and "##" alone leaves the
// heading empty.
void BlockParser::addHeadingText(int i) {
  int s = nextNonspace_;
  int e = lineEnd_;
  while (e > s && isSpaceTab(peek(e - 1))) e--;
  int k = e;
  while (k > s && peek(k - 1) == '#') k--;
  if (k == s) {
    e = s;
  } else if (k < e && isSpaceTab(peek(k - 1))) {
    e = k;
    while (e > s && isSpaceTab(peek(e - 1))) e--;
  }
  Block& b = e > s ? appendSeg(i, seg{s, e, 0, false}) : blk(i);
  b.End = lineEnd_;
}

// Adds an open block and makes it the tip. Everything below the parent is closed first, then
// parents that cannot hold this kind, so the new block may end up higher than asked; callers must
// use the returned index.
int BlockParser::addChild(int parent, Kind kind, int start) {
  while (tip_ != parent && tip_ > 0) tip_ = finalize(tip_);
  while (!canContain(at(parent).Kind, kind)) {
    parent = finalize(parent);
    tip_ = parent;
  }
  int index = d_.Len();
  const Block& p = at(parent);
  int prev = p.parse.lastChild;
  // An item followed by another is judged now: nothing inside it changes
  // any more, and the list's last item is then all its closing has to judge.
  if (kind == KindItem && prev >= 0 && !p.parse.loose && itemLoose(prev, /*itemHasNext=*/true))
    blk(parent).parse.loose = true;
  // Adding the block may move the block table: p is not used after this.
  Block& b = d_.addBlock();
  b.Kind = kind;
  b.Parent = parent;
  // Blocks are stored in source order, so Next is the index after the block's last descendant.
  // finalize sets it again once the descendants are known.
  b.Next = index + 1;
  b.Start = start;
  b.End = start;
  int segCount = static_cast<int>(d_.segs.size());
  b.segA = b.segB = b.segMark = segCount;
  b.parse.open = true;
  b.parse.firstLine = lineStart_;
  // Lets finalize restore the parent's lastChild if this block is removed.
  b.parse.prev = prev;
  // Only for a block at the top level that starts on this line; a table whose header came from the
  // line before does not qualify.
  b.parse.quiet = parent == 0 && lineQuiet_ && start >= lineStart_;
  blk(parent).parse.lastChild = index;
  tip_ = index;
  return index;
}

void BlockParser::addLine(int i) {
  int start = offset_;
  std::int8_t pad = 0;
  if (partiallyConsumedTab_) {
    // The tab's byte is skipped and its unused columns are kept as padding: at column_ 2 the tab
    // ends at 4, so pad is 2.
    start++;
    pad = static_cast<std::int8_t>(kTabStop - column_ % kTabStop);
  }
  appendSeg(i, seg{start, lineEnd_, pad, false}).End = lineEnd_;
}

// Adds a span to a block. A block's spans must lie next to each other in the shared store, so if
// others were added behind them the run is copied to the end first.
Block& BlockParser::appendSeg(int i, seg record) {
  Block& b = blk(i);
  auto& segs = d_.segs;
  int size = static_cast<int>(segs.size());
  if (b.segB != size) {
    if (b.segA == b.segB) {
      b.segA = b.segB = size;
    } else {
      // Copied out first because a vector cannot insert a range of its own elements into itself.
      std::vector<seg> run(segs.begin() + b.segA, segs.begin() + b.segB);
      segs.insert(segs.end(), run.begin(), run.end());
      b.segA = size;
      b.segB = static_cast<int>(segs.size());
    }
  }
  segs.push_back(record);
  b.segB++;
  b.forgetText();
  return b;
}

// Closes a block, settles its End and its Next, and returns the parent's index. tip_ is not
// touched, so the caller has to move it.
int BlockParser::finalize(int i) {
  Block& b = blk(i);
  b.parse.open = false;
  b.Next = d_.Len();
  if (b.segB > b.segA) {
    b.End = d_.segs[static_cast<size_t>(b.segB - 1)].end;
  } else if (b.parse.lastChild >= 0) {
    b.End = std::max(b.End, d_.endOf(b.parse.lastChild));
  }
  int parent = b.Parent;
  switch (b.Kind) {
    case KindParagraph:
      if (!resolveDefinitions(i)) {
        // Only definitions were left, so the paragraph is removed. It has no children and is the
        // last block, so shortening the block table by one drops exactly this one, and the
        // parent's last child goes back to the one before.
        Block& gone = blk(i);
        if (gone.segB == static_cast<int>(d_.segs.size())) {
          d_.cutSegs(static_cast<size_t>(gone.segA));
        }
        blk(parent).parse.lastChild = gone.parse.prev;
        d_.resizeBlocks(d_.Len() - 1);
        return parent;
      }
      break;
    case KindCodeBlock:
      if (!b.Fenced) {
        // Trailing blank lines are not part of indented code. The first line is never blank, so
        // the loop stops at a line with text.
        while (b.segB > b.segA) {
          const seg& r = d_.segs[static_cast<size_t>(b.segB - 1)];
          std::string_view text =
              src_.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start));
          if (text.find_first_not_of(" \t") != std::string_view::npos) break;
          b.segB--;
        }
        if (b.segB > b.segA) b.End = d_.segs[static_cast<size_t>(b.segB - 1)].end;
      }
      break;
    case KindList:
      finalizeList(i);
      break;
    case KindItem:
      if (b.parse.lastChild < 0 && b.segA == b.segB) b.End = b.Start + 1;
      break;
    case KindRoot:
    case KindHeading:
    case KindThematicBreak:
    case KindHTMLBlock:
    case KindQuote:
    case KindTable:
    case KindTableRow:
    case KindTableCell:
    case KindFootnoteDefinition:
    case KindMathBlock:
      break;
  }
  // Nothing above adds a block, so b is still block i.
  if (parent >= 0 && at(parent).End < b.End) blk(parent).End = b.End;
  return parent;
}

// Follows last children through lists and items to see whether a blank line ends the block. Each
// block visited is marked, so a later question stops there instead of walking a deep nest again.
bool BlockParser::endsWithBlankLine(int i) {
  for (;;) {
    const Block& b = at(i);
    if (b.parse.lastLineBlank) return true;
    if (b.parse.lineChecked) return false;
    blk(i).parse.lineChecked = true;
    if ((b.Kind == KindList || b.Kind == KindItem) && b.parse.lastChild >= 0) {
      i = b.parse.lastChild;
      continue;
    }
    return false;
  }
}

// An item is loose if a blank line separates two of its direct children or separates it from the
// next item. The item must be closed already, because its Next bounds the walk over the children.
// A blank line after the last child of the last item does not count.
bool BlockParser::itemLoose(int item, bool itemHasNext) {
  const Block& it = at(item);
  if (it.parse.lastLineBlank && itemHasNext) return true;
  int itemEnd = it.Next;
  for (int sub = item + 1; sub < itemEnd;) {
    int next = at(sub).Next;
    if ((itemHasNext || next < itemEnd) && endsWithBlankLine(sub)) return true;
    sub = next;
  }
  return false;
}

// Earlier items were judged in addChild when the next one arrived, which leaves only the last.
void BlockParser::finalizeList(int list) {
  const Block& l = at(list);
  bool loose = l.parse.loose;
  int last = l.parse.lastChild;
  if (!loose && last >= 0) loose = itemLoose(last, /*itemHasNext=*/false);
  blk(list).Tight = !loose;
}

// Takes link definitions off the front of a paragraph and registers them through parseReference.
// Returns false if no text is left, which lets finalize drop the paragraph and keeps an underline
// from making a heading.
bool BlockParser::resolveDefinitions(int i) {
  Block& b = blk(i);
  if (b.segA == b.segB) return false;
  const seg first = d_.segs[static_cast<size_t>(b.segA)];
  // Most paragraphs do not begin with a bracket, and this spares them the building of their joined
  // text.
  if (first.pad != 0 || first.start >= first.end || src_[static_cast<size_t>(first.start)] != '[') {
    return true;
  }
  auto [text, textStart] = d_.contentOf(i);
  (void)textStart;
  d_.sourceMap(i);
  int pos = 0;
  int n = static_cast<int>(text.size());
  while (pos < n && text[static_cast<size_t>(pos)] == '[') {
    int used = d_.inp->parseReference(d_, text.substr(static_cast<size_t>(pos)), d_.source(pos));
    if (used == 0) break;
    pos += used;
  }
  if (pos == 0) return true;
  Block& p = blk(i);
  int rest = pos;
  int k = p.segA;
  while (k < p.segB) {
    const seg& r = d_.segs[static_cast<size_t>(k)];
    // pos counts bytes of the joined text, where a line takes its padding, its bytes and a
    // newline. For "[a]: /u" that is 0 + 7 + 1, so 8 bytes used move on to exactly the next line.
    int whole = r.end - r.start + r.pad + 1;
    if (rest < whole) break;
    rest -= whole;
    k++;
  }
  if (k < p.segB && rest > 0) {
    seg& r = d_.writableSeg(static_cast<size_t>(k));
    // Padding comes before the bytes of the line, so it is used up first and only the remainder
    // moves start.
    r.start += std::max(0, rest - r.pad);
    r.pad = 0;
  }
  p.segA = k;
  p.forgetText();
  for (int j = p.segA; j < p.segB; j++) {
    const seg& r = d_.segs[static_cast<size_t>(j)];
    std::string_view t =
        src_.substr(static_cast<size_t>(r.start), static_cast<size_t>(r.end - r.start));
    if (t.find_first_not_of(" \t") != std::string_view::npos) {
      // The paragraph now begins at its first remaining line, not at the definitions.
      p.Start = d_.segs[static_cast<size_t>(p.segA)].start;
      return true;
    }
  }
  p.segA = p.segB;
  return false;
}

}  // namespace orvo::markdown::parser::detail
