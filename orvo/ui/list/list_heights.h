#pragma once

// listHeights is the row-height index of a virtualised list. Only measured
// rows have storage, in blocks of 64 made on demand, so a list of a million
// rows that shows twenty costs twenty heights; every other row counts at the
// mean of the measured ones (or `def` before anything was measured). Prefix
// sums over the blocks make the top of any row one binary search plus at most
// 63 additions. Row r is kept at slot r + base, in block slot / 64 (rounded
// down, so blocks of negative slots exist too): moving every row by some
// rows, as a list that keeps its anchor row in place does on each arrival,
// changes base and trims the ends, whatever the number of rows measured.
//
// Once every row is measured, as a column's children are, the tops are the
// running sum the column keeps, in float and in order from the top, so that
// the list draws what the column drew to the bit (edges on half a pixel
// round alike). The running sum is kept at each block's first row, walked
// again from the first changed row, and ends where float would lose more
// than 1/128 of a point (kFloatSpan); past it the exact sums go on from where
// it stopped. Gaps are added exactly.
//
// Thread contract: main (UI) thread only, like the ListState that holds it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::ui {

struct heightBlock {
  float h[64] = {};
  uint64_t known = 0;  // bit i: the row at slot 64 x id + i was measured
  double sum = 0;      // of the known heights
};

struct listHeights {
  int n = 0;                        // row count
  int base = 0;                     // the slot of row 0
  std::vector<int> ids;             // block numbers that exist, sorted
  std::vector<heightBlock> blocks;  // parallel to ids
  double def = 32;                  // estimate while nothing is measured
  std::vector<double> psum;         // prefix sums of block sums, blocks + 1 entries
  std::vector<int> pcount;          // prefix counts of known rows, blocks + 1 entries
  bool dirty = false;
  size_t restFrom = 0;  // the first block whose sum may differ from psum's
  // The running sum in float while every row is measured: rows 0..run-1
  // are in it (none otherwise), runTop[k] is its value at row 64 x k, runSum
  // at row run, and runDrift what it is off the exact sum there.
  std::vector<double> runTop;
  int run = 0;
  double runSum = 0;
  double runDrift = 0;
  int stale = 0;  // first row whose height changed since index()
  // The last top taken inside the run, without gaps, and the last exact sum
  // with the estimate it took: a window's rows ask for their tops in order,
  // and each goes on from the one before in its block rather than from the
  // block's start. Both are forgotten whenever the heights are indexed again.
  int cursorRow = -1;
  double cursorY = 0;
  int exactRow = -1;
  double exactY = 0, exactE = 0;

  // Where the running sum stops being float: above 2^17 points float's steps
  // exceed 1/128 of a point.
  static constexpr double kFloatSpan = 131072;

  // Rebuilds the prefix sums when a height changed since the last build.
  void index();
  // The mean measured height, or def when nothing is measured.
  double estimate();
  // The measured height of row, else the estimate.
  double height(int row);
  // The top of row (clamped to 0..n), with one gap per preceding row.
  double top(int row, double gap);
  // The row whose box, with the gap below it, holds y; 0 for an empty index.
  int rowAt(double y, double gap);
  // top(row + 1, 0) from top(row, 0), summed as top sums it: the walk down
  // the rows of a window without searching for each.
  double after(int row, double sum);
  // Records a measured height; rows outside 0..n-1 are ignored.
  void set(int row, float h);
  // A new row count: blocks past the end go, a partial last block forgets
  // the rows beyond the end.
  void resize(int count);
  // Moves every measured height by delta rows; those leaving 0..n-1 go.
  void shift(int delta);

 private:
  // The position of block id in ids, or where it would be inserted.
  size_t position(int id) const;
  // Where row's height is kept if it was measured, else null.
  const float* measured(int row) const;
  // The running sum in float from y over rows from..to-1, all in the run.
  double floatRows(int from, int to, double y) const;
  // Forgets the measured rows outside slots low..high-1, and the blocks
  // left with none at either end.
  void keepSlots(int low, int high);
  // Keeps only the rows of the block at position p that mask holds.
  void trim(size_t p, uint64_t mask);
  // Notes that the block at position p, or the blocks' positions from p on,
  // changed: the prefix sums are made again from there.
  void changed(size_t p);
  // The top of row x (0..n) without gaps by the exact block sums, before the
  // running sum's drift is added.
  double exact(int x, double e);
  // The running sum again from the block of the first changed row.
  void runAgain();
};

}  // namespace orvo::ui
