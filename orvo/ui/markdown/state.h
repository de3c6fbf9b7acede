#pragma once

// The per-view state the markdown view keeps between frames, in the element
// state of its outer column: the incremental document, the themes, one
// cached rich text per block, the text elements drawn this frame, the
// footnote numbers, the reveal and the table widths. Main (UI) thread only:
// the document fills caches even when read.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "orvo/transfer/data.h"
#include "orvo/ui/core/element.h"
#include "orvo/ui/markdown/options.h"
#include "orvo/ui/markdown/parser/document.h"
#include "orvo/ui/markdown/reveal.h"
#include "orvo/ui/markdown/runs.h"
#include "orvo/ui/markdown/spans.h"
#include "orvo/ui/markdown/theme.h"
#include "orvo/ui/style/theme.h"
#include "orvo/ui/textbuf/selected_text.h"

namespace orvo::markdown {

// The cached rich text of one block, valid while its key fields match.
struct paraCache {
  int start = 0;
  int end = 0;
  parser::Kind kind = parser::KindRoot;
  uint32_t rev = 0;
  spanStyle base;
  bool ok = false;
  para p;
};

// One text element drawn this frame: line -1 for the rich text of a
// paragraph, heading or table cell; 0 for the fallback text of an HTML or
// math block; the first line of a chunk for code.
struct elemInfo {
  uint64_t id = 0;
  int block = 0;
  int line = 0;
};

// A table's column widths in points, kept while the source grows.
struct tableState {
  std::vector<float> widths;
  // A long table's widths fitted to its rows before `settledRows` (rows
  // before the last, which an append leaves as they are), in the theme
  // `settledTheme`: a frame fits only the rows after them.
  std::vector<float> settled;
  size_t settledRows = 0;
  uint64_t settledTheme = 0;
};

// Top-level blocks are built, or left out, in runs of this many, so that a
// run keeps its element (and the layout memo its boxes) however far the
// built part of the answer moves.
inline constexpr int kChunkBlocks = 2;
// A list of more items than this (a quote of more blocks, a table of more
// rows), at the top level or inside another block, builds its items
// (blocks, rows) in runs of kChunkBlocks, built or left out like the
// top-level blocks; a top-level one is a run of its own.
inline constexpr int kLongList = 16;

// A long list's items in runs, as the top-level blocks are; a long quote's
// blocks, a long table's rows and the footnotes section's notes alike.
struct listRuns {
  std::vector<int> items;  // the list's items when it was last built
  // The list block's End and Next when its items were last followed
  // (viewState::itemsOf); -1 before.
  int itemsEnd = -1, itemsNext = -1;
  std::vector<chunkExtent> runs;
  // The item runs a selection holds, kept built; -1 for none.
  int pinFrom = -1, pinTo = -1;
  remeasuredRuns remeasured;
  // Takes every run's laid-out height for an estimate, to be measured again
  // where it is built.
  void unmeasure() {
    for (chunkExtent& ce : runs) ce.measured = false;
  }
  // The element holding the runs and the flow (viewState::frames) that
  // built it: a list inside another block finds its top where that layout
  // put it.
  uint64_t id = 0;
  uint64_t builtFrame = 0;
};

struct viewState {
  const Options* o = nullptr;
  std::unique_ptr<parser::Document> doc;
  parser::Extensions ext = 0;
  // The text of the last frame as the caller named it: its buffer, size and
  // version (0: none).
  const char* sourceData = nullptr;
  size_t sourceSize = 0;
  uint64_t sourceVersion = 0;
  ui::Theme uiTh;
  // The pass's theme version (engine::passThemeVersion) when uiTh was last
  // found equal to the pass's theme.
  uint64_t uiThVersion = 0;
  Theme def;
  Theme th;
  bool hasDefault = false;
  // The caller's override as it was when th was last resolved.
  Theme overTh;
  bool hasOver = false;
  std::vector<paraCache> paras;
  uint64_t themes = 0;  // themes resolved since the state was made
  std::vector<elemInfo> elems;
  revealState reveal;
  fadeFn fade;
  std::map<int, tableState> tables;
  // Code block states by the block's start offset.
  std::map<int, codeState> codes;
  int scrollTo = -1;
  std::string anchor;
  uint64_t anchorVersion = 0;
  std::map<std::string, int> notes;
  // The footnote definitions in document order, and for each the label it
  // numbered (empty when an earlier definition has its label).
  std::vector<int> noteDefs;
  std::vector<std::string> noteLabels;
  size_t numbered = 0;  // the source's length when notes were last numbered
  spanBuilder sb;
  // Span-builder runs since the state was made, for tests and benchmarks
  // that check how much a frame rebuilds: those kept as a block's rich text,
  // and those made only to be measured (scratchPara).
  uint64_t builds = 0;
  uint64_t scratchBuilds = 0;
  // Table cells whose text widths were added up from their spans, and the
  // spans measured for them (a span met again in the same table is not),
  // for the same purpose.
  uint64_t cellsMeasured = 0;
  uint64_t spansMeasured = 0;
  // Blocks and footnotes asked to scroll into view, for the same purpose.
  uint64_t scrolls = 0;
  // Code lines tokenized since the state was made, for the same purpose.
  uint64_t codeLines = 0;
  // Top-level blocks whose elements were built since the state was made,
  // and those of them whose run was built with other content or at another
  // width than in the frame before (the layout memo cannot replay those).
  uint64_t blocksBuilt = 0;
  uint64_t blocksLaidOut = 0;

  // The runs of top-level blocks and the top-level blocks of this frame.
  std::vector<chunkExtent> chunks;
  std::vector<int> tops;
  // The first laid-out heights of runs and the estimates of the same runs:
  // their ratio scales the estimates of runs not laid out yet, as a
  // virtualised list counts unmeasured rows at the mean of measured ones. A
  // left-out run keeps the height it was first given, so that the answer
  // does not move under the window as the ratio changes.
  double laidSum = 0, estimatedSum = 0;
  float calibration() const;
  // Where each run starts in tops, and whether it holds a block that shows
  // in the flow (not only footnote definitions).
  std::vector<size_t> runStart;
  std::vector<bool> runShows;
  // The first run an append may have changed since the last frame.
  size_t dirty = 0;
  // The runs built in the last frame, whose layout gives their heights.
  std::vector<size_t> boundRuns;
  // Long lists, quotes and tables by block, at any depth, and the
  // footnotes section's notes under block 0 (the definitions are the
  // root's children); the item runs built in the last frame.
  std::map<int, listRuns> lists;
  std::vector<std::pair<int, size_t>> boundItems;
  // The code chunks built in the last frame, by their block's start.
  std::vector<std::pair<int, size_t>> boundCode;
  // The advance of a digit of the code font, which estimates the width of
  // lines of code not laid out yet; 0 until measured in this theme.
  float codeAdvance = 0;
  // The first block of the run being built (top-level or of items) and its
  // top in the column: a long list inside it estimates its own top from
  // there until a layout has placed it.
  int runBlock = -1;
  float runTop = 0;
  // This frame left out item runs; it left out one after an item run (a
  // code chunk) whose laid-out height changed; an item run built for the
  // first time at its estimate came before another (a code chunk before one
  // left out), or a list whose top was a guess left runs out: measured, they
  // move what comes after.
  bool itemsLeft = false;
  bool itemsRemeasured = false;
  bool itemsEstimated = false;
  // Where the flow above the footnotes section ended in the column.
  float flowBottom = 0;
  // The selection of the last frame in the order the view shows blocks
  // (orderKey): its first and last texts' keys; -1 for none.
  int64_t selFrom = -1, selTo = -1;
  // Items of long lists (quotes' blocks, tables' rows, notes) and footnote
  // definitions whose rows were built since the state was made, for the
  // tests and benchmarks that check how much a frame builds.
  uint64_t itemsBuilt = 0;
  uint64_t notesBuilt = 0;
  // Code chunks whose elements were built since the state was made, for
  // the same purpose.
  uint64_t codeChunksBuilt = 0;
  // The part of the column (in its own coordinates) whose runs are built,
  // and the column's width as last laid out.
  float viewTop = 0, viewBottom = 0;
  float width = 0;
  // Column points per window point under a zoom or scale between them.
  float scale = 1;
  // Before the first layout, the runs below this are built too (the end of
  // the answer); infinite once the column's place is known.
  float tailTop = 0;
  // The column's window-space top in the last commit, and whether it had
  // one.
  float placedY = 0;
  bool placed = false;
  bool askedUnplaced = false;  // a frame was asked for while unplaced
  // The first run whose laid-out height differed from the one this frame's
  // flow began with (the largest int for none), and the last run left out
  // (-1 for none).
  int remeasured = 0;
  int lastLeftOut = -1;
  // The first run built for the first time at its estimate rather than a
  // laid-out height (the largest int for none): the runs after it lie where
  // that estimate put them.
  int estimatedBuilt = 0;
  uint64_t frames = 0;  // flows since the state was made
  // The runs holding the selection of the last frame, kept built; -1 none.
  int pinFrom = -1, pinTo = -1;

  // The rich text of a paragraph-like block, rebuilt only when the block,
  // its revision or the base style changed, while it fades, or after heal.
  para& paraOf(int block, const spanStyle& base);
  // The rich text of a block made in the span builder's own lists and not
  // kept: valid until the next build.
  const para& scratchPara(int block, const spanStyle& base);
  // The same of a block whose one line, text at src, is plain
  // (parser::PlainInlines), without its inlines parsed.
  const para& plainPara(int block, std::string_view text, int src, const spanStyle& base);
  // The cached rich text of a block when its slot holds one, else null.
  const para* cachedPara(int block) const;
  // Drops every cached rich text (the list keeps its length).
  void clearParas();

  // Footnote numbering: numberNotes runs every frame before the blocks,
  // from tail on (the first block that may have changed since the last
  // frame; 1 after a reset); whether a label's number came, went or moved.
  bool numberNotes(int tail = 1);
  int noteNumber(std::string_view label) const;

  // The view (view.cpp): the theme of this frame and the elements of the
  // blocks.
  void theme(const ui::Context& ctx);
  void blocks(const ui::Context& ctx, int parent, bool tight, const spanStyle& base);
  // Brings tops up to the document: an append changes only its tail, so
  // the chain of top-level blocks is followed again from the last two of
  // the last frame. Answers the first block that may have changed.
  int topLevel();
  // The top-level blocks in runs: those near the viewport (and those the
  // selection or a scroll request needs) built, the others left out.
  void flow(const ui::Context& ctx);
  // The height of a built run, laid out in the last frame, into ce; whether
  // it differs from the height ce had. A run whose estimate is not one of
  // the text's (a code chunk's lines) does not calibrate the others'.
  bool measureRun(const ui::Context& ctx, chunkExtent& ce, bool calibrates = true);
  // Where block i comes in the order the view shows blocks: the flow in
  // document order, then the footnotes section's notes.
  int64_t orderKey(int i) const;
  // Where the column lies in the window, from the last commit; whether it
  // moved since the frame before.
  bool locate(const ui::Context& ctx, ui::Element col);
  // Keeps the runs that hold selected text built, whether the column owns
  // the selection or shares an enclosing one (call before elems is
  // cleared).
  void pinSelection(const ui::Context& ctx);
  // Takes every top-level run's and long list's run's laid-out height for an
  // estimate, to be measured again where it is built.
  void unmeasureRuns();
  // Marks the runs measured now stale (chunkExtent::stale).
  void staleRuns();
  // The footnote numbers changed in this frame: the runs the flow measures
  // from the last frame's layout, made under the old numbers, are stale.
  bool notesRenumbered = false;
  // The margin above child i of a flow and the flow's state after it.
  struct flowStep {
    bool first = true;
    int prevHeading = 0;
  };
  float marginBefore(int i, bool tight, flowStep& f) const;
  // The flow's state before top-level block tops[k], and the margins of the
  // blocks of run c (0 for footnote definitions).
  flowStep flowBefore(size_t k) const;
  void runMargins(size_t c, std::array<float, kChunkBlocks>& margins) const;
  void place(const ui::Context& ctx, int i, float margin, const spanStyle& base);
  // A top-level block's height with the margin above it, estimated from its
  // text at the given width.
  float estimate(int i, float margin, float w) const;
  // The content version of run c (its blocks' offsets, kinds and
  // revisions).
  uint64_t chunkVersion(size_t c) const;
  // The range of tops that run c holds.
  std::pair<size_t, size_t> runRange(size_t c) const;
  // Whether block i is a list, quote or table long enough that its items,
  // blocks or rows are built in runs (and, at the top level, for a run of
  // its own).
  bool longList(int i) const;
  // The estimated distance in the column from the top of block from to the
  // top of block to, which lies inside it or inside a later sibling of it.
  float estimatedOffset(int from, int to) const;
  // The run holding the top-level block that holds block i; -1 for none.
  int chunkOf(int i) const;
  ui::Element block(const ui::Context& ctx, int i, const spanStyle& base);
  ui::Element defaultBlock(const ui::Context& ctx, int i, const spanStyle& base);
  ui::Element paragraph(const ui::Context& ctx, int i, const spanStyle& base);
  // The element of one piece of block i's rich text: its spans and link key.
  ui::Element pieceElement(const ui::Context& ctx, int i, std::span<const ui::Span> spans, int key);
  ui::Element link(const ui::Context& ctx, const parser::Inline& in,
                   const std::function<void()>& children);
  int headingNamed(std::string_view name);
  void fadeIn(ui::Element e, int i) const;
  ui::Element list(const ui::Context& ctx, int i, const spanStyle& base);
  // Where the items of long list `list` start in the column: its run's top
  // at the top level, else where the last frame's layout put it, else an
  // estimate from the top of the run being built.
  float itemsTop(const ui::Context& ctx, int list) const;
  // Where block i, inside the run being built, starts in the column by the
  // estimates of the blocks before it in that run.
  float estimatedTop(int i) const;
  // The children of long list (quote, table) `list`, kept between frames
  // and followed again only from the last two when it grew.
  const std::vector<int>& itemsOf(int list);
  // The items of a long list (block `list`, 0 for the footnotes section)
  // inside element `holder`, whose top lies at top in the column, in runs:
  // those near the viewport (and those a selection or a scroll request
  // needs) built by row(k), the others one box of their laid-out height or
  // of the sum of estimateItem(k), item k's height with its margin.
  void listItems(const ui::Context& ctx, ui::Element holder, int list, float top,
                 const std::vector<int>& items, const std::function<float(size_t)>& estimateItem,
                 const std::function<void(size_t)>& row);
  void marker(const ui::Context& ctx, int item, const std::string& label, float width);
  void footnotes(const ui::Context& ctx);
  ui::Element table(const ui::Context& ctx, int i, const spanStyle& base);
  // Code blocks (code_block.cpp): the element of block i, its state (made
  // anew when the block's language changed) and its highlighting brought up
  // to the block's current lines.
  ui::Element codeBlock(const ui::Context& ctx, int i);
  codeState& codeStateOf(int i);
  void highlight(codeState& cs, int i);
  // The chunks of code block i inside its lines' column: those near the
  // viewport (and those a selection holds) built, the others one box of
  // their laid-out or estimated height and width.
  void codeChunks(const ui::Context& ctx, codeState& cs, int i, ui::Element lines, bool wrap);
  // The height and width of a chunk built in the last frame, from its
  // layout; whether its height changed.
  bool measureCodeChunk(const ui::Context& ctx, codeChunk& ch);
  // The advance of a digit of the code font (codeAdvance), measured once
  // per theme.
  float codeDigitWidth(const ui::Context& ctx);
  // Drops the drawn text of every code block, so that it is built again in
  // the colours of a new theme.
  void dropCodeChunks();
  ui::Element images(const ui::Context& ctx, int i);
  // The current picture of a URL, starting its one load on first use.
  std::optional<ImageSource> image(const ui::Context& ctx, const std::string& url);

  // Copying: three representations of a selection.
  transfer::Data copyData(const std::vector<ui::SelectedText>& sel);
  std::string copyText(const std::vector<ui::SelectedText>& sel);
  std::string copyMarkdown(const std::vector<ui::SelectedText>& sel);
  int srcAt(const elemInfo& rec, int r, bool before);

 private:
  // Points the span builder at block and this frame's settings.
  void aimBuilder(int block);
  const elemInfo* record(uint64_t id) const;
  std::string separator(const elemInfo& prev, const elemInfo& cur) const;
  void writeText(const elemInfo* rec, const ui::SelectedText& t, std::string* out) const;
  int listOf(int block) const;
  std::string openAt(int block, int p);
  std::string closeAt(int block, int p);
};

// One item offering "text/plain" and "text/markdown", both text.
transfer::Data markdownData(std::string_view text);

// The bytes of text from rune start up to rune end; an end past the text
// means its end, a start past it or an end before the start gives "".
std::string runeSlice(std::string_view text, int start, int end);

}  // namespace orvo::markdown
