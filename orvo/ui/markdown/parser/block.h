#pragma once

// The block table of a Document: one Block per markdown block, in document
// order (pre-order: a block before its children, a block's whole subtree one
// contiguous run). Blocks refer to each other by index, never by pointer. A
// Block reference handed out by Document::Block stays valid only until the
// next call that parses (Set, Append, Edit, SetStreaming), so keep indices.
//
// Source offsets are bytes of UTF-8 text held in 32 bits; a source is limited
// to under 2^31 bytes (Document refuses more).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/ui/markdown/parser/forward.h"
#include "orvo/ui/markdown/parser/inline.h"

namespace orvo::markdown::parser {

// The extension bits of a document, fixed when it is made; other bits are ignored.
using Extensions = std::uint32_t;
inline constexpr Extensions ExtTables = 0x01;         // pipe tables
inline constexpr Extensions ExtTaskItems = 0x02;      // "[ ]", "[x]" list items
inline constexpr Extensions ExtStrikethrough = 0x04;  // "~~a~~" and "~a~"
inline constexpr Extensions ExtAutolinks = 0x08;      // bare URLs, "www." and e-mail links
inline constexpr Extensions ExtFootnotes = 0x10;      // "[^n]: ..." and "[^n]"
inline constexpr Extensions ExtMath = 0x20;           // "$$", "\[", "\(" math
inline constexpr Extensions ExtDollarMath = 0x40;     // "$x$" math, only together with ExtMath

// Block kinds; values above 13 are never made but String accepts them.
enum Kind : std::uint8_t {
  KindRoot = 0,
  KindParagraph = 1,
  KindHeading = 2,
  KindThematicBreak = 3,
  KindCodeBlock = 4,
  KindHTMLBlock = 5,
  KindQuote = 6,
  KindList = 7,
  KindItem = 8,
  KindTable = 9,
  KindTableRow = 10,
  KindTableCell = 11,
  KindFootnoteDefinition = 12,
  KindMathBlock = 13,
};

// "root", "paragraph", ...; "unknown" above 13.
std::string_view String(Kind kind);

enum Align : std::uint8_t { AlignNone = 0, AlignLeft = 1, AlignCenter = 2, AlignRight = 3 };

enum Task : std::uint8_t { TaskNone = 0, TaskUnchecked = 1, TaskChecked = 2 };

namespace detail {
class BlockParser;
class InlineParser;
class HtmlWriter;

// One line of a block's content: source offsets of the line (terminator
// excluded), the spaces that stand for a partly consumed tab before it, and
// whether it is a table cell's content rather than a line (a cell keeps no
// record of its own; Document::linesOf makes one from its span).
struct seg {
  std::int32_t start = 0;
  std::int32_t end = 0;
  std::int8_t pad = 0;
  bool cell = false;
  bool operator==(const seg&) const = default;
};

// The block parser's per-block state, and the two flags of the block's
// inline cache, which share its bits. The flags are bits so that a Block,
// made once per line of a long list, stays small.
struct blockState {
  std::int32_t firstLine = 0;  // start of the source line on which the block began
  std::int32_t lastChild = -1;
  std::int32_t prev = -1;
  // Two numbers whose meaning depends on the kind (a block never changes
  // from one kind that uses them to another): an item's marker offset and
  // padding, a code block's fence length and offset, a table's count of empty
  // cells added for rows with too few cells and the earlier block it depends
  // on (the paragraph whose last line became its header), if any.
  std::int32_t kindA = 0;
  std::int32_t kindB = 0;
  char fenceChar = 0;
  std::int8_t htmlType = 0;
  bool open : 1 = false;
  bool lastLineBlank : 1 = false;
  bool lineChecked : 1 = false;
  bool quiet : 1 = false;
  bool tableTried : 1 = false;
  bool mathBracket : 1 = false;
  bool mathDone : 1 = false;
  bool loose : 1 = false;   // lists: an item before the last one makes the list loose
  bool saved : 1 = false;   // a copy was kept since the last resume point (see Document::writable)
  bool inlOK : 1 = false;   // the cached inline result is valid
  bool healed : 1 = false;  // it was made with streaming heal
  // The content text was made since the lines last changed; it is then the
  // source from the first line's start to the last line's end, or else
  // blockExtra::text.
  bool textKnown : 1 = false;
  bool textSlice : 1 = false;

  std::int32_t& markerOffset() { return kindA; }
  std::int32_t& padding() { return kindB; }
  std::int32_t& fenceLength() { return kindA; }
  std::int32_t& fenceOffset() { return kindB; }
  std::int32_t& fillerCells() { return kindA; }
  std::int32_t& joined() { return kindB; }
  std::int32_t markerOffset() const { return kindA; }
  std::int32_t padding() const { return kindB; }
  std::int32_t fenceLength() const { return kindA; }
  std::int32_t fenceOffset() const { return kindB; }
  std::int32_t fillerCells() const { return kindA; }
};

// What few blocks need, kept apart so that a Block stays small.
struct blockExtra {
  // A code block's info string, a footnote definition's label, or the cached
  // content of a block with inlines when it is not one slice of the source:
  // no block has two of them, and every footnote definition has one.
  std::string text;
  std::vector<std::string> labels;  // link and footnote labels the block's inlines ask for
};

// Owns a Block's blockExtra, if any, and copies it with the Block (an edit
// keeps copies of the blocks after it).
class extraPtr {
 public:
  extraPtr() = default;
  extraPtr(const extraPtr& o) : p_(o.p_ ? std::make_unique<blockExtra>(*o.p_) : nullptr) {}
  extraPtr(extraPtr&&) noexcept = default;
  extraPtr& operator=(const extraPtr& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<blockExtra>(*o.p_) : nullptr;
    return *this;
  }
  extraPtr& operator=(extraPtr&&) noexcept = default;

  explicit operator bool() const { return p_ != nullptr; }
  blockExtra* operator->() const { return p_.get(); }
  blockExtra& operator*() const { return *p_; }
  void make() { p_ = std::make_unique<blockExtra>(); }

 private:
  std::unique_ptr<blockExtra> p_;
};

// A block's cached inline result: the list and the texts it views in one
// allocation, so that the result of a short table cell costs one small piece
// of memory and a Block holds one pointer. The element count sits between
// the list and the texts, where it needs four bytes rather than the eight
// that alignment asks of anything placed before the list: a one-element
// result with a short text then fits the allocator's next smaller size. A
// copy is a deep copy whose texts view its own storage.
class inlineResult {
 public:
  inlineResult() = default;
  // Room for count elements, made empty, and for chars bytes of text.
  inlineResult(std::size_t count, std::size_t chars);
  inlineResult(const inlineResult& o);
  inlineResult(inlineResult&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  inlineResult& operator=(const inlineResult& o);
  inlineResult& operator=(inlineResult&& o) noexcept;
  ~inlineResult();

  std::span<Inline> list() const;
  // The text storage the list's Text, Dest and Title view.
  char* text() const;

 private:
  std::size_t count() const;
  // The allocation's start, where the list begins.
  void* base() const;

  std::uint32_t* p_ = nullptr;  // the element count, just past the list
};

// The inline results of one table row's cells in one allocation, so that a
// long table's cells cost one piece of memory per row rather than one each,
// and a cell record holds no pointer. Laid out like inlineResult: the lists
// of all cells one after another, the element count, where each cell's list
// but the first begins, then the texts. A cell whose result is not valid
// (see cellRecord) has an empty or stale slot; the allocation is made again,
// whole, when cells get new results.
class rowInlines {
 public:
  rowInlines() = default;
  // The cells' lists, one per column; their texts are copied.
  rowInlines(std::span<const std::span<const Inline>> slots);
  rowInlines(rowInlines&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  rowInlines& operator=(rowInlines&& o) noexcept;
  rowInlines(const rowInlines&) = delete;
  rowInlines& operator=(const rowInlines&) = delete;
  ~rowInlines();

  explicit operator bool() const { return p_ != nullptr; }
  // The list of the cell in column k of columns.
  std::span<Inline> slot(std::size_t k, std::size_t columns) const;

 private:
  std::uint32_t* p_ = nullptr;  // the element count, just past the lists
};

// Copies list, with its texts, into a result of its own.
inlineResult copyInlines(std::span<const Inline> list);

// What the streaming heal reads of the text before the point a parse
// resumes from: it looks back over the whole text for these.
struct healContext {
  bool bracket = false;      // a "[" came before
  bool oddTicks = false;     // an odd number of backticks came before
  bool doubleTilde = false;  // a "~~" came before
};

// The last point of a parse's content from which a later parse of the same
// block, whose content begins with the same bytes up to it, can go on with a
// fresh parser state and keep the inlines before it: the start of a line
// (after a top-level line break) before which every construct is closed and
// none was decided by looking past the bytes then at hand.
struct settlePoint {
  int at = -1;            // offset in the block's content; -1 when there is none
  std::size_t count = 0;  // inlines before it in the list
  healContext context;    // what heal needs of the text before it
};
}  // namespace detail

// A table's column alignments: one pointer in every Block, since only tables
// have them. Reads like a vector; a copy is a deep copy.
class AlignList {
 public:
  using value_type = Align;
  using const_iterator = const Align*;
  using iterator = const_iterator;

  AlignList() = default;
  AlignList(const AlignList& o)
      : p_(o.p_ ? std::make_unique<std::vector<Align>>(*o.p_) : nullptr) {}
  AlignList(AlignList&&) noexcept = default;
  AlignList& operator=(const AlignList& o) {
    if (this != &o) p_ = o.p_ ? std::make_unique<std::vector<Align>>(*o.p_) : nullptr;
    return *this;
  }
  AlignList& operator=(AlignList&&) noexcept = default;
  AlignList& operator=(const std::vector<Align>& v) {
    if (v.empty())
      p_.reset();
    else
      p_ = std::make_unique<std::vector<Align>>(v);
    return *this;
  }

  std::size_t size() const { return p_ ? p_->size() : 0; }
  bool empty() const { return size() == 0; }
  Align operator[](std::size_t i) const { return (*p_)[i]; }
  const_iterator begin() const { return p_ ? p_->data() : nullptr; }
  const_iterator end() const { return p_ ? p_->data() + p_->size() : nullptr; }

  bool operator==(const AlignList& o) const {
    return std::equal(begin(), end(), o.begin(), o.end());
  }
  bool operator==(const std::vector<Align>& v) const {
    return std::equal(begin(), end(), v.begin(), v.end());
  }

 private:
  std::unique_ptr<std::vector<Align>> p_;
};

// The one-byte fields sit together so that a Block, made once per line of a
// long list, stays small. (A table row or cell is no Block of the document's
// own: Document::Block makes one when asked.)
struct Block {
  parser::Kind Kind = KindRoot;
  bool Open = false;             // still open when the parsed text ended
  bool Ordered = false;          // lists and items: ordered rather than bullet
  char Marker = 0;               // lists and items: "-", "+", "*", or the delimiter "." or ")"
  int Parent = -1;               // index of the parent; -1 for the root
  int Next = 0;                  // index of the first block after this block's subtree
  int Start = 0;                 // source offset of the block's marker or first content
  int End = 0;                   // source offset just past the content of its last line
  int Level = 0;                 // heading level 1 to 6
  int Number = 0;                // lists and items: the number written in the marker
  bool Tight = false;            // lists: no blank lines between or inside items
  parser::Task Task = TaskNone;  // items
  bool Fenced = false;           // code blocks: fenced rather than indented
  bool Header = false;           // table rows: the header row
  AlignList Align;               // tables: one entry per column

  // A fenced code block's info string (escapes and entities decoded); empty
  // for other kinds. The view lives as long as this Block reference.
  std::string_view Info() const;
  // A footnote definition's label as written; empty for other kinds.
  std::string_view Label() const;
  // A code block's info string up to its first space or tab.
  std::string_view Language() const;
  // Changes whenever the block's inline content changes; renderers cache on
  // (Start, End, Kind, Revision).
  std::uint32_t Revision() const { return rev; }
  // The inline result was made with streaming heal; renderers do not cache it.
  bool Healed() const { return parse.healed; }

 private:
  friend class Document;
  friend class detail::BlockParser;
  friend class detail::InlineParser;
  friend class detail::HtmlWriter;

  // The rare fields, made on first use.
  detail::blockExtra& more();
  // The kinds whose blockExtra::text is an info string or a label.
  bool hasInfo() const;
  // The info string or footnote label; empty when there is none.
  std::string_view info() const;
  // Forgets the cached content so that it is made again from the lines.
  void forgetText();

  // The earlier block a table depends on (the paragraph whose last line
  // became its header); 0 for every other block.
  int joinedTo() const { return Kind == KindTable ? parse.kindB : 0; }

  detail::blockState parse;
  std::int32_t segA = 0;
  std::int32_t segB = 0;
  std::int32_t segMark = 0;
  std::uint32_t rev = 0;
  detail::inlineResult inl;
  detail::extraPtr extra;
};

}  // namespace orvo::markdown::parser
