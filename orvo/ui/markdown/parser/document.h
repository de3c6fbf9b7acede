#pragma once

// Document holds one markdown source text and its parsed block structure, and
// keeps that structure current while the text grows or changes. The grammar
// is CommonMark with optional extensions (tables, task items, strikethrough,
// extended autolinks, footnotes, math).
//
//   parser::Document doc(parser::ExtTables | parser::ExtFootnotes);
//   doc.SetStreaming(true);
//   if (auto ok = doc.Set(textSoFar); !ok) ...   // every frame, with the longer text
//   for (int child : doc.Children(0)) { const parser::Block& b = doc.Block(child); ... }
//
// An append goes on with the block parse from the last complete line before
// it (putting back what closing the open blocks at the old end changed), so
// that a long open list or table costs only its last line again; an edit in
// the middle parses from the block before it and
// reuses the old blocks once the new parse falls back into step. Inline
// content is parsed lazily per block and cached; the open paragraph or
// heading at the end keeps the inlines before its last line that more text
// cannot change, and an append parses only what follows (StableInlines
// counts what stayed). While streaming, a trailing
// fragment that could still become another kind of block is held back, and
// the last block's unfinished inline markup is closed (healed).
//
// Thread contract: a Document is used from one thread at a time; even its
// reading operations (Block, Inlines, HTML) fill caches.
//
// Lifetimes: a Block reference, a Children range, an Inlines span and the
// texts an Inline views stay valid until the next call that parses (Set,
// Append, Edit, SetStreaming). Views of the source (Source, Line) survive
// appends, whose bytes are never moved while the document lives, and end at
// the next change that is not an append (an edit) or when the document dies.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/error.h"
#include "orvo/ui/markdown/parser/block.h"
#include "orvo/ui/markdown/parser/inline.h"
#include "orvo/ui/markdown/parser/label_table.h"

namespace orvo::markdown::parser {

// Returned when text would make the source 2^31 bytes or longer.
BASE_DEFINE_ERROR(ErrSourceTooLarge, "markdown: source too large");

// One content line of a block: its text (pad spaces of a split tab first) and
// the source offset of its first source byte.
class SourceLine {
 public:
  SourceLine(std::string_view view, int start) : view_(view), start_(start) {}
  SourceLine(std::string padded, int start)
      : padded_(std::move(padded)), owned_(true), start_(start) {}
  std::string_view Text() const { return owned_ ? std::string_view(padded_) : view_; }
  int Start() const { return start_; }

 private:
  std::string_view view_;
  std::string padded_;
  bool owned_ = false;
  int start_ = 0;
};

// The direct children of a block, in order; see Document::Children.
class ChildRange {
 public:
  class iterator {
   public:
    iterator(const Document* doc, int at) : doc_(doc), at_(at) {}
    int operator*() const { return at_; }
    iterator& operator++();
    bool operator==(const iterator& other) const { return at_ >= other.at_; }

   private:
    const Document* doc_;
    int at_;
  };
  ChildRange(const Document* doc, int first, int end) : doc_(doc), first_(first), end_(end) {}
  iterator begin() const { return iterator(doc_, first_); }
  iterator end() const { return iterator(doc_, end_); }

 private:
  const Document* doc_;
  int first_;
  int end_;
};

namespace detail {
class InlineParser;
class sourceBuffer;

struct linkRef {
  std::string dest;
  std::string title;
  int at = -1;  // source offset of the definition
};
struct definition {
  std::string key;  // normalized label
  linkRef ref;
};
// The definitions a truncation took away. Link labels and footnote labels
// are separate name spaces: a link label may itself begin with "^".
struct removedDefs {
  std::map<std::string, linkRef> refs;
  std::set<std::string> notes;
};
// The inline result of a block removed by the last truncation, kept so that
// the same block parsed again can take it back.
struct oldInline {
  int at = 0;  // source offset of the block's first line
  std::uint32_t rev = 0;
  std::string text;  // content text; empty when it may no longer be reused
  std::vector<seg> segs;
  inlineResult inl;
  std::vector<std::string> labels;
  bool healed = false;
};
// A table row, kept out of the block table: a long table has one per line.
// Its cells follow it, one per column of its table, and the header row is
// its table's first child. It is closed when made: later lines change
// nothing of it but its cells' results.
struct rowRecord {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int32_t table = 0;       // the table's block index
  std::uint32_t firstCell = 0;  // the index in Document::cells of its first cell
  rowInlines inl;               // its cells' inline results
};
// A table cell, kept out of the block table: a long table has one per cell,
// and a cell needs only its span and its inline cache's state (the result
// itself is its row's).
struct cellRecord {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::uint32_t rev : 30 = 0;    // wraps after 2^30 parses, as a block's after 2^32
  std::uint32_t inlOK : 1 = 0;   // the cached inline result is valid
  std::uint32_t healed : 1 = 0;  // it was made with streaming heal
};
// Bytes that stay where they are while more are added, and that can be
// given back from a mark on: the texts of a growing inline list.
class textChunks {
 public:
  struct mark {
    std::size_t chunks = 0;
    std::size_t used = 0;  // in the last chunk
  };
  // Room for n bytes, which never moves.
  char* take(std::size_t n);
  mark now() const { return {chunks_.size(), chunks_.empty() ? 0 : chunks_.back().used}; }
  // Gives back what was taken after m.
  void cut(mark m);
  void clear() { chunks_.clear(); }

 private:
  struct chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t used = 0;
  };
  std::vector<chunk> chunks_;
};
// The inline result of the open paragraph or heading at the end of the text,
// kept where an append can keep the inlines before its settle point in place
// and parse only what follows (see settlePoint). While block is set the
// result is that block's, and its labels are kept here rather than in the
// block; after a change takes it back (block -1) it stays for the block
// whose first line starts at `at` to go on from.
struct growingInlines {
  int block = -1;
  int at = -1;  // source offset of the block's first line; -1 when empty
  parser::Kind kind = KindParagraph;
  settlePoint settle;            // where the next parse may start; at -1 for none
  int lines = 0;                 // content lines wholly before the settle point ...
  int lineStart = 0;             // ... and the source offset of the line that holds it
  textChunks::mark settledText;  // the texts of the inlines before it end here
  // A block parsed whole keeps the parse's own result here, and its list
  // moves to `list` (its texts staying in `whole`) only when a later parse
  // goes on from the settle point: a parse at once copies nothing.
  inlineResult whole;
  bool inWhole = false;
  std::vector<Inline> list;
  textChunks texts;
  std::span<const Inline> current() const {
    return inWhole ? std::span<const Inline>(whole.list()) : std::span<const Inline>(list);
  }
  // Labels the inlines before the settle point asked for (and perhaps others
  // of the list, and some twice: it only needs to hold them all).
  std::vector<std::string> settledLabels;
  std::vector<std::string> tailLabels;  // and those the rest asked for
  std::size_t stayed = 0;               // inlines the last parse kept from the list before
  // The inlines that stayed through every parse since the HTML writer last
  // wrote this list (see htmlState): what it wrote of them still stands.
  std::size_t stayedSinceHTML = 0;
  // What the list was last parsed from: the block's line count, the end of
  // its last line and whether it was healed. The same again (a block that
  // only closed) keeps the list, and its revision, as they are.
  int parsedLines = 0, parsedEnd = -1;
  bool parsedHealing = false;
  std::uint32_t parsedRev = 0;  // the revision that parse gave the block
  void reset() {
    block = -1;
    parsedLines = 0;
    parsedEnd = -1;
    parsedHealing = false;
    at = -1;
    settle = {};
    whole = {};
    inWhole = false;
    list.clear();
    texts.clear();
    settledLabels.clear();
    tailLabels.clear();
    stayed = 0;
    stayedSinceHTML = 0;
  }
};
// Where an append resumes the block parse: the state after the last complete
// line of the last parse. The parse of the rest (an unfinished last line and
// the closing of the open blocks) changes earlier blocks only through
// Document::writable, which keeps a copy of each first, so that the state at
// the resume point can be put back.
struct resumePoint {
  bool valid = false;
  int pos = 0;         // source offset of the first line not yet complete
  int blocks = 0;      // blocks at that point
  int tip = 0;         // the block parser's innermost open block
  int lineNumber = 0;  // the block parser's line count
  int restart = 0;
  int restartAt = 0;
  int noteFirst = 0;  // footnote definitions from this block index on may change
  int defFrom = 0;    // link definitions from this source offset on may change
  int segCount = 0;   // segs at that point; those below it that a parse changes or
                      // removes are logged (see Document::writableSeg) ...
  std::vector<std::pair<int, seg>> segUndo;  // ... with what they were, in order
};
// The blocks that changed since the HTML writer last wrote the document, so
// that it can write again from the first of them that shows a difference
// rather than from the start. Blocks from `cut` on were removed or made again;
// below it, the blocks changed in place are listed (a parse changes a few,
// along the open end). A change that lists more than the list holds keeps
// only the lowest index; the writer then starts from there.
struct changeLog {
  static constexpr std::size_t kMaxListed = 1024;
  int cut = 0;  // nothing is known of a document never written
  std::vector<int> touched;
  int lowest = INT_MAX;
  bool overflow = false;
  [[gnu::always_inline]] void touch(int i) {
    if (i >= cut) return;
    // A parse changes the same few blocks line after line: the last few
    // entries catch the repeats.
    const std::size_t n = touched.size();
    for (std::size_t k = n; k > n - std::min<std::size_t>(n, 8); k--) {
      if (touched[k - 1] == i) return;
    }
    noteTouch(i);
  }
  void noteTouch(int i);
  void cutAt(int n) { cut = std::min(cut, n); }
  void clear() {
    cut = INT_MAX;
    touched.clear();
    lowest = INT_MAX;
    overflow = false;
  }
};
struct htmlState;
}  // namespace detail

class Document {
 public:
  // An empty document whose block table holds only the root.
  explicit Document(parser::Extensions ext = 0);
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Makes the text the source: equal text does nothing, a longer text that
  // begins with the source is an append, anything else is one edit of the
  // differing middle. Fails with ErrSourceTooLarge (changing nothing) for a
  // text of 2^31 bytes or more.
  [[nodiscard]] base::Result<void> Set(std::string_view text);
  // Adds text at the end and parses the tail. Fails like Set.
  [[nodiscard]] base::Result<void> Append(std::string_view text);
  // Changes other than appends made since the document was made: while it
  // stays the same, every byte before an earlier end of the source is as it
  // was then.
  std::uint64_t Edits() const { return edits; }
  // Replaces source bytes [start, end) with text. 0 <= start <= end <= source
  // length is the caller's to keep (anything else stops the program). Fails
  // like Set.
  [[nodiscard]] base::Result<void> Edit(int start, int end, std::string_view text);

  // Streaming mode holds back undecided trailing fragments and heals the
  // tail block's inline markup; a change parses the tail again at once.
  void SetStreaming(bool on);
  bool Streaming() const { return streaming; }

  std::string_view Source() const;
  std::string_view String() const { return Source(); }
  parser::Extensions Extensions() const { return ext; }

  // Number of blocks, root included.
  [[gnu::always_inline]] int Len() const { return static_cast<int>(blocks.size()) + records; }
  // The block at index i; 0 <= i < Len() (anything else stops the program).
  const parser::Block& Block(int i) const;
  // The indices of the direct children of block i, in order.
  ChildRange Children(int i) const;
  // The block index of the first footnote definition whose label matches,
  // after label normalization; nullopt when there is none.
  std::optional<int> Footnote(std::string_view label) const;

  // The inline list of block i: empty for kinds other than paragraph, heading
  // and table cell. Valid until the next parsing call.
  std::span<const Inline> Inlines(int i);
  // How many of the first inlines of block i's current list are those of
  // the list it had before (its previous Revision), equal in every field
  // and text: after an append to an open paragraph, only the inlines from
  // here on were parsed again, and a renderer that kept what it made of the
  // earlier list needs to make only the rest. 0 when the list was parsed
  // afresh or not yet made.
  int StableInlines(int i) const;

  // Work counted since the document was made, for tests and benchmarks that
  // check that the cost of a change stays in proportion to what changed.
  struct WorkCounts {
    std::uint64_t inlineParses = 0;  // blocks whose inlines were parsed rather than reused
    std::uint64_t reuseProbes = 0;   // kept inline results compared to find one to reuse
    std::uint64_t labelProbes = 0;   // labels compared while recording a block's labels or
                                     // finding the blocks whose definitions changed
    std::uint64_t blockLines = 0;    // source lines handed to the block parser
    std::uint64_t inlineItems = 0;   // inline elements made by parsing; those an open
                                     // paragraph kept from its earlier list are not
    std::uint64_t htmlBytes = 0;     // bytes HTML wrote; those it kept from its last result
                                     // are not
  };
  const WorkCounts& Work() const { return work; }

  // The whole document as HTML, in the form of the CommonMark reference
  // rendering plus the extensions' elements. The document keeps it; while
  // streaming, a later call writes again only from the first block that
  // changed (inside an open paragraph, from its last settle point), so that
  // following a stream costs what the stream added. The reference stays
  // valid until the next call.
  const std::string& HTML();
  // How many leading bytes of the last HTML result are those of the one
  // before it: a consumer that kept the earlier text replaces only the rest.
  std::size_t StableHTML() const;
  // The content lines of block i, each followed by "\n".
  std::string Lines(int i) const;
  // The number of content lines of block i.
  int LineCount(int i) const;
  // Content line n (from 0) of block i: a view of the source unless the line
  // starts with pad spaces of a split tab.
  SourceLine Line(int i, int n) const;

 private:
  friend class detail::BlockParser;
  friend class detail::InlineParser;
  friend class detail::HtmlWriter;
  friend class ChildRange::iterator;
  // Asked at quiet line starts during an edit's reparse whether the new parse
  // has fallen back into step with the old blocks.
  struct stopper {
    virtual bool operator()(int lineStart) = 0;

   protected:
    ~stopper() = default;
  };

  // The block table. Everything that reads, adds or removes blocks goes
  // through these, so that how blocks are stored stays this class's own.
  // Table rows and cells are kept apart as rowRecords and cellRecords; blk
  // is for the other blocks. Below the first row, a block's index is its
  // index in blocks.
  static constexpr std::int32_t kRowTag = std::int32_t{1} << 30;
  [[gnu::always_inline]] bool isRecord(int i) const {
    return i >= firstRecord && where[static_cast<size_t>(i)] < 0;
  }
  [[gnu::always_inline]] bool isCell(int i) const {
    if (i < firstRecord) return false;
    std::int32_t w = where[static_cast<size_t>(i)];
    return w < 0 && w >= -kRowTag;
  }
  bool isRow(int i) const { return i >= firstRecord && where[static_cast<size_t>(i)] < -kRowTag; }
  [[gnu::always_inline]] parser::Block& blk(int i) { return blocks[physical(i)]; }
  [[gnu::always_inline]] const parser::Block& blk(int i) const { return blocks[physical(i)]; }
  detail::cellRecord& cell(int i) { return cells[cellAt(i)]; }
  const detail::cellRecord& cell(int i) const { return cells[cellAt(i)]; }
  const detail::rowRecord& row(int i) const {
    return rows[static_cast<size_t>(-1 - kRowTag - where[static_cast<size_t>(i)])];
  }
  detail::rowRecord& row(int i) {
    return rows[static_cast<size_t>(-1 - kRowTag - where[static_cast<size_t>(i)])];
  }
  [[gnu::always_inline]] size_t physical(int i) const {
    if (i < firstRecord) [[likely]]
      return static_cast<size_t>(i);
    return mapped(i);
  }
  size_t mapped(int i) const;
  size_t cellAt(int i) const { return static_cast<size_t>(-1 - where[static_cast<size_t>(i)]); }
  [[gnu::always_inline]] parser::Block& addBlock() {
    if (!rows.empty()) where.push_back(static_cast<std::int32_t>(blocks.size()));
    return blocks.emplace_back();
  }
  void addBlock(parser::Block&& b);
  // Adds a row of table [start, end) and returns its index.
  int addRow(int table, int start, int end);
  void setRowEnd(int i, int end) { row(i).end = end; }
  // Adds a cell of row [start, end) and returns its index.
  int addCell(int start, int end);
  // Drops the blocks from n on, or adds empty ones up to n.
  void resizeBlocks(int n) {
    changes.cutAt(std::min(n, Len()));
    if (rows.empty() && cellBlocks.empty()) [[likely]] {
      cellTextAt = -1;
      blocks.resize(static_cast<size_t>(n));
      return;
    }
    resizeWithCells(n);
  }
  void resizeWithCells(int n);
  // The parts of a block every kind has, read without making a cell's Block.
  parser::Kind kindOf(int i) const {
    if (!isRecord(i)) return blk(i).Kind;
    return isRow(i) ? KindTableRow : KindTableCell;
  }
  int nextOf(int i) const {
    if (!isRecord(i)) return blk(i).Next;
    return isRow(i) ? rowNext(i) : i + 1;
  }
  int endOf(int i) const {
    if (!isRecord(i)) return blk(i).End;
    return isRow(i) ? row(i).end : cell(i).end;
  }
  // The index past row i's cells: one per column of its table.
  int rowNext(int i) const {
    return std::min(Len(), i + 1 + static_cast<int>(blk(row(i).table).Align.size()));
  }
  // A block's inline cache, for blocks and cells alike.
  bool inlOK(int i) const { return isCell(i) ? cell(i).inlOK : blk(i).parse.inlOK; }
  bool healedOf(int i) const { return isCell(i) ? cell(i).healed : blk(i).parse.healed; }
  void setCache(int i, bool ok, bool healed);
  void bumpRev(int i) {
    if (isCell(i))
      cell(i).rev = cell(i).rev + 1;
    else
      blk(i).rev++;
  }
  // The row of cell i: its block index and its index in rows.
  std::pair<int, size_t> rowOfCell(int i) const;
  // The columns of the table of the row at block index r.
  size_t columnsOf(int r) const { return blk(row(r).table).Align.size(); }
  // Cell i's slot in its row's results.
  std::span<Inline> cellInlines(int i);
  // Parses cell i (or takes a kept result back) and sets its cache state;
  // the result is for the caller to store in the row.
  detail::inlineResult parseCell(int i);
  // Makes the results of row r again: fresh results where given, the
  // valid ones it had, and empty slots for the rest.
  void storeRow(int r, std::span<std::optional<detail::inlineResult>> fresh);
  // The labels block i's inline result asked for; null when none are kept.
  std::vector<std::string>* labelsOf(int i);
  void setLabels(int i, std::vector<std::string>&& labels);
  std::span<const Inline> blockInlines(int i);
  // Parses block i, the open end of the text or the block that last was,
  // from the settle point of its earlier result when it has one.
  std::span<const Inline> growInlines(int i);
  // Gives the growing result back to its block as an ordinary one.
  void releaseGrowing();
  std::span<const Inline> cellInlinesParsed(int i);
  // A cell's Block, made for Block(i) and kept until the next parse.
  const parser::Block& cellBlock(int i) const;
  // A row's Block, made for Block(i) and kept until the next parse.
  const parser::Block& rowBlock(int i) const;
  // Brings the Block made for cell i, if any, up to date with its record.
  void showCell(int i) {
    if (!cellBlocks.empty() && isCell(i) && cellBlocks.contains(i)) cellBlock(i);
  }

  // document.cpp
  base::Result<void> checkSize(std::size_t newLength) const;
  void appendText(std::string_view text);
  bool parse(int from, int to, stopper* stop, bool resume);
  void parseTail();
  bool parseShown(stopper* stop, bool resume);
  void markResumePoint(int pos, int tip, int lineNumber);
  void dropResumePoint();
  detail::removedDefs rewind();
  // Block i for writing during a parse; keeps a copy first when i was made
  // before the resume point.
  [[gnu::always_inline]] parser::Block& writable(int i) {
    changes.touch(i);
    parser::Block& b = blk(i);
    if (i < undoFloor && !b.parse.saved) [[unlikely]]
      keepCopy(i);
    return b;
  }
  [[gnu::cold, gnu::noinline]] void keepCopy(int i);
  // Line record k for writing during a parse, and the line records cut to
  // n: what existed at the resume point is logged first, so that it can be
  // put back (copying an open paragraph's records at every append would cost
  // its length each time).
  detail::seg& writableSeg(size_t k) {
    if (k >= static_cast<size_t>(undoSegs)) return segs[k];
    resumeAt.segUndo.emplace_back(static_cast<int>(k), segs[k]);
    return segs[k];
  }
  void cutSegs(size_t n) {
    for (size_t k = n; k < std::min(segs.size(), static_cast<size_t>(undoSegs)); k++)
      resumeAt.segUndo.emplace_back(static_cast<int>(k), segs[k]);
    segs.resize(n);
  }
  int displayCut() const;
  int heldTableRow(int cut);
  // document_edit.cpp
  // Removes blocks from first on; their inline results are kept for reuse
  // unless keep is false (nothing can take them back).
  detail::removedDefs truncate(int first, int from, bool keep = true);
  void keepInline(int i);
  void keepCellInline(int i);

  detail::removedDefs dropDefinitions(int first, int from);
  void refsChanged(const detail::removedDefs& removed, int first, int from);
  void unheal();
  void dropInline(int i);
  // document_content.cpp
  // The content lines of block i. A table cell's one line is its own span,
  // put in scratch: a long table would otherwise keep a record per cell.
  std::span<const detail::seg> linesOf(int i, detail::seg& scratch) const;
  std::span<const detail::seg> blockLines(const parser::Block& b) const {
    return {segs.data() + b.segA, static_cast<size_t>(b.segB - b.segA)};
  }
  std::pair<std::string_view, int> contentOf(int i);
  void sourceMap(int i);
  int source(int offset) const;
  // Where the content of the last source map begins in the source when it is
  // one slice of it (source(o) is then that plus o), else -1.
  int sliceStart() const;
  void defineReference(std::string key, detail::linkRef ref);
  bool isQuiet() const;
  void edit(int start, int end, std::string_view text);

  std::string_view src;
  std::unique_ptr<detail::sourceBuffer> buf;
  parser::Extensions ext = 0;
  std::vector<parser::Block> blocks;
  // Per block index: its index in blocks, -1 - its index in cells, or
  // -1 - kRowTag - its index in rows; empty while there are no rows.
  std::vector<std::int32_t> where;
  int firstRecord = INT_MAX;  // the index of the first row
  std::vector<detail::rowRecord> rows;
  int records = 0;             // rows and cells, kept apart so that Len stays cheap
  mutable size_t rowHint = 0;  // the row rowOfCell found last
  // Reused by every row whose results are made again.
  std::vector<std::optional<detail::inlineResult>> freshScratch;
  std::vector<std::span<const Inline>> slotScratch;
  std::vector<detail::cellRecord> cells;
  // Results rows had before they were made again: the spans Inlines handed
  // out of them stay valid until the next parse.
  std::vector<detail::rowInlines> retiredRows;
  std::unordered_map<int, std::vector<std::string>> cellLabels;  // by index in cells
  mutable std::unordered_map<int, parser::Block> cellBlocks;     // rows and cells, by block index
  std::string cellText;  // a cell's content with its escaped pipes unescaped ...
  int cellTextAt = -1;   // ... for the cell at this index
  std::vector<detail::seg> segs;
  detail::labelTable<detail::linkRef> refs;
  std::vector<detail::definition> defs;
  detail::labelTable<int> notes;  // normalized label -> footnote definition block
  int restart = 0;
  int restartAt = 1;
  bool streaming = false;
  int tail = -1;
  std::vector<detail::oldInline> oldInl;
  detail::growingInlines grow;
  // Growing results given back to their blocks since the last parse: the
  // spans Inlines handed out of them stay valid until the next parse.
  std::vector<detail::growingInlines> retiredGrow;
  // The block whose lines contentOf last found to be one slice of the
  // source: the start of its first line, its line count and the start of its
  // last line. Cleared by an edit.
  struct {
    int at = -1;
    size_t lines = 0;
    int lastStart = -1;
  } contig;
  std::unordered_map<int, size_t> oldInlAt;  // oldInline::at -> its index in oldInl
  int healedAt = -1;
  std::uint32_t revs = 0;
  std::unique_ptr<detail::InlineParser> inp;
  std::vector<int> marks;
  // The source map made by the last sourceMap call (see document_content.cpp).
  int mapKind_ = 0;
  int mapStart_ = 0;
  int mapBlock_ = 0;
  WorkCounts work;
  std::uint64_t edits = 0;
  detail::resumePoint resumeAt;
  int undoFloor = 0;  // blocks below this index are copied before a change
  int undoSegs = 0;   // and line records below this one logged
  std::vector<std::pair<int, parser::Block>> undo;
  detail::changeLog changes;
  std::unique_ptr<detail::htmlState> html;
};

}  // namespace orvo::markdown::parser
