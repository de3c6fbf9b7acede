#pragma once

// Rasterizer turns a path given in pixel coordinates into an 8-bit coverage
// mask with exact area coverage (no supersampling). Every edge deposits, row by
// row, the signed area it adds to the cells it crosses; a running sum along each
// row turns the deposits into coverage under the nonzero or even-odd rule.
// Curves are flattened into straight edges on the way in.
//
//   vec::Rasterizer r;
//   r.Reset(w, h);
//   r.MoveTo(1, 1); r.LineTo(3, 1); r.LineTo(3, 3); r.LineTo(1, 3);
//   r.Mask(bytes, /*stride=*/w);
//
// The arithmetic is 32-bit float throughout and specified to the bit, so the
// same path gives the same bytes on every run and every thread.
//
// Work follows the cells the path crosses, not its bounding box: each row
// remembers which cells took deposits, the running sum steps over the others
// (adding zero changes no bit), and Runs hands the coverage over as runs of
// one byte value, which go on over crossed cells that keep the value (inside
// overlapping pieces, such as a stroke's), so painters fill solid spans
// directly. On x86-64 the edge and run walks also come in a copy for
// processors of level 3 (fused multiply-add and bit scans inline), chosen when
// the program loads; both copies give the same bits. Path commands record edges; Mask and Runs
// deposit them a band of rows at a time (every edge in the order drawn, so each cell sums the same
// amounts in the same order as one pass would), which keeps the deposits in
// the processor's cache however large the mask is.
//
// Thread contract: not thread-safe; each owner keeps its own instance and uses
// it from one task at a time. Path commands allocate only to grow the list of
// edges, Runs only to grow the lists it fills, and Reset keeps every
// capacity.

#include <cstdint>
#include <span>
#include <vector>

#include "orvo/internal/vec/geometry.h"

namespace orvo::vec {

namespace detail {
// The nonzero rule's coverage byte of v in [0, 1]; exposed for its test.
int coverageByte(float v);
}  // namespace detail

// Pixels x0..x1-1 of rows y..y+rows-1: with bytes (at, its index in
// coverageRuns::bytes) one coverage byte per column, the same in every row;
// without, all of coverage value.
struct coverageRun {
  int64_t y = 0;
  int64_t rows = 1;
  int64_t x0 = 0;
  int64_t x1 = 0;
  bool bytes = false;
  uint8_t value = 0;
  size_t at = 0;
};

// A mask's non-zero coverage as runs in row order, left to right in each row;
// rows that repeat the row before are folded into its runs. Pixels in no run
// have coverage 0, and no run holds a 0.
struct coverageRuns {
  std::vector<coverageRun> runs;
  std::vector<uint8_t> bytes;

  // Empties both, keeping capacity.
  void clear();
};

// The runs Rasterizer::Runs gives, under either rule, for the axis-aligned
// rectangle with corners (x0, y0) and (x1, y1) in a w x h mask, when every
// coordinate is a whole number: one run of 255 over its part inside the mask,
// or none. Every deposit such a rectangle makes is a whole number, so the
// result is exact without depositing.
void RectangleRuns(float x0, float y0, float x1, float y1, int64_t w, int64_t h, coverageRuns* out);

class Rasterizer {
 public:
  // Sizes the mask and zeroes its deposits; keeps the buffer's capacity when
  // it suffices. Closes nothing and leaves the pen where it was. A negative
  // size stops the program.
  void Reset(int64_t width, int64_t height);

  // Starts a subpath at (x, y), first closing an open one with a straight edge.
  void MoveTo(float x, float y);
  // Records the straight edge from the pen to (x, y) and moves the pen there.
  void LineTo(float x, float y);
  // A quadratic Bézier from the pen, flattened into at most 100 edges.
  void QuadTo(float cx, float cy, float x, float y);
  // A cubic Bézier from the pen, flattened into at most 100 edges.
  void CubeTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  // Closes an open subpath with an edge back to its first point; else nothing.
  void ClosePath();
  // The closed polyline of points (at least one) moved by -left, -top: as
  // MoveTo its first point, LineTo each other and ClosePath, each point
  // taken as the float of its coordinate less the offset.
  void Polygon(std::span<const point> points, double left, double top);

  // Closes an open subpath, then writes nonzero-rule coverage: byte (x, y) at
  // dst[y * stride + x]. Bytes between rows are untouched. The edges stay,
  // so a second call (or the other rule) gives the same coverage. A dst shorter
  // than (h - 1) * stride + w bytes, or a stride below w, stops the program.
  void Mask(std::span<uint8_t> dst, int64_t stride);
  // As Mask, under the even-odd rule (winding folds with period 2).
  void MaskEvenOdd(std::span<uint8_t> dst, int64_t stride);

  enum class Rule { kNonZero, kEvenOdd };
  // Closes an open subpath, then replaces *out with the mask's coverage under
  // the rule as runs: the same bytes as Mask or MaskEvenOdd, in time that
  // follows the cells the path crossed. The edges stay, as with Mask.
  void Runs(Rule rule, coverageRuns* out);

  int64_t width() const { return w; }
  int64_t height() const { return h; }

 private:
  void writeMask(std::span<uint8_t> dst, int64_t stride, Rule rule);
  // Calls run(x0, x1, value) for the runs of one byte value that make up row
  // y, left to right, from 0 to w; neighbouring runs differ in value. Leaves
  // the row's deposits and marks zero.
  template <class Fn>
  void eachRun(int64_t y, Rule rule, Fn run);
  // Zeroes row y's deposits and marks without walking its coverage.
  void clearRow(int64_t y);
  // Calls fn(i) for each word i of row y's crossed bits that may be non-zero,
  // in order.
  template <class Fn>
  void eachCrossedWord(int64_t y, Fn fn) const;
  // Whether rows a and b took deposits in the same cells, of the same bits.
  bool sameDeposits(int64_t a, int64_t b) const;
  // An edge going down, as far as its deposits have gone: row r is next,
  // entered at x, and rEnd is the row after its last.
  struct edge {
    float d = 1;
    float x = 0;
    float yTop = 0;
    float uy = 0;
    float slope = 0;
    int64_t r = 0;
    int64_t rEnd = 0;
  };
  // Records the straight edge from (ax, ay) to (bx, by) if it crosses a row.
  void addEdge(float ax, float ay, float bx, float by);
  // Deposits the edge's rows up to stop (all in the band) and moves it on.
  void deposit(edge& e, int64_t stop);
  // Deposits the edges band by band and calls row(y, bottom) for each row
  // from rowsFrom to rowsTo once its band (which ends before row bottom)
  // holds all its deposits; row must leave row y zero (eachRun or clearRow).
  template <class Fn>
  void sweep(Fn row);

  int64_t w = 0;
  int64_t h = 0;
  // The edges drawn since Reset, in order.
  std::vector<edge> edges;
  // Scratch of a sweep: the edges as they advance, their order by first
  // row, and those crossing the band, in the order drawn.
  std::vector<edge> sweepEdges;
  std::vector<uint32_t> byStart;
  std::vector<uint32_t> active;
  std::vector<uint32_t> merged;
  // Deposits of rows bandTop..bandTop+bandRows-1, w per row; every cell not
  // marked in crossed is 0.
  std::vector<float> acc;
  int64_t bandTop = 0;
  int64_t bandRows = 1;
  // One bit per cell of acc that took a deposit, words per row.
  std::vector<uint64_t> crossed;
  int64_t words = 0;
  // One bit per word of crossed that may be non-zero, summaryWords per row,
  // so that rows are walked in time that follows their crossed cells.
  std::vector<uint64_t> touched;
  int64_t summaryWords = 0;
  // Rows rowsFrom..rowsTo-1 hold every edge.
  int64_t rowsFrom = 0;
  int64_t rowsTo = 0;
  float penX = 0;
  float penY = 0;
  float firstX = 0;
  float firstY = 0;
  bool open = false;
};

}  // namespace orvo::vec
