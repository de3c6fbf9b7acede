#pragma once

// The block parser: turns lines of a Document's source into its block table,
// following the block phase of the CommonMark parsing strategy (match the
// open blocks, open new blocks, add the rest of the line as text) with the
// table, task item, footnote and math extensions. One exists per parse of a
// range; the Document owns all its output. Private to the parser package.

#include <string_view>
#include <utility>
#include <vector>

#include "orvo/ui/markdown/parser/block.h"

namespace orvo::markdown::parser::detail {

class BlockParser {
 public:
  // Parses the document's source as if it ended at `to`, going on from an
  // earlier parse whose innermost open block was `tip` after `lineNumber`
  // lines (0 and 0 for a fresh start).
  BlockParser(Document& d, int to, int tip, int lineNumber);

  // Handles one line: [lineStart, lineEnd) is its content without terminator.
  void processLine(int lineStart, int lineEnd);
  // Closes block i and returns its parent.
  int finalize(int i);
  // The innermost open block.
  int tip() const { return tip_; }
  void setTip(int i) { tip_ = i; }
  int lineNumber() const { return lineNumber_; }

 private:
  // Block i for writing: the document keeps a copy first when an append may
  // have to put it back. Reads go through at(), which copies nothing.
  Block& blk(int i);
  const Block& at(int i) const;
  unsigned char peek(int i) const;
  void findFirstNonspace();
  void advanceOffset(int count, bool columns);
  bool checkOpenBlocks(int* container);
  void openNewBlocks(int* container);
  void addTextToContainer(int container);
  int addChild(int parent, Kind kind, int start);
  void addLine(int i);
  Block& appendSeg(int i, seg record);
  void addHeadingText(int i);
  bool scanThematicBreak(int pos);
  bool isSetextLine(int pos) const;
  bool listItemStart(int* container);
  bool mathStart(int* container);
  void mathLine(int i);
  bool tableStart(int* container);
  bool rowFits(int table);
  // Adds a row of table and its cells from the text [textStart, textEnd).
  void addCells(int table, int textStart, int textEnd);
  bool resolveDefinitions(int i);
  bool endsWithBlankLine(int i);
  bool itemLoose(int item, bool itemHasNext);
  void finalizeList(int i);
  bool takesBlocks(int i);

  Document& d_;
  std::string_view src_;
  Extensions ext_;
  std::string_view line_;  // the source up to the current line's end
  int lineStart_ = 0;
  int lineEnd_ = 0;
  int lineNumber_ = 0;
  int offset_ = 0;
  int column_ = 0;
  int nextNonspace_ = 0;
  int nextNonspaceColumn_ = 0;
  int indent_ = 0;
  bool blank_ = false;
  bool partiallyConsumedTab_ = false;
  int thematicBreakKillPos_ = 0;
  int tip_ = 0;
  int lastMatched_ = 0;
  bool allMatched_ = true;
  bool lineQuiet_ = false;
  std::vector<Align> aligns_;
  std::vector<std::pair<int, int>> cells_;
};

}  // namespace orvo::markdown::parser::detail
