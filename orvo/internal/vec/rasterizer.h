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
// Thread contract: not thread-safe; each owner keeps its own instance and uses
// it from one task at a time. Path commands never allocate; only Reset grows
// the buffer.

#include <cstdint>
#include <span>
#include <vector>

namespace orvo::vec {

namespace detail {
// The nonzero rule's coverage byte of v in [0, 1]; exposed for its test.
int coverageByte(float v);
}  // namespace detail

class Rasterizer {
 public:
  // Sizes the mask and zeroes its deposits; keeps the buffer's capacity when
  // it suffices. Closes nothing and leaves the pen where it was. A negative
  // size stops the program.
  void Reset(int64_t width, int64_t height);

  // Starts a subpath at (x, y), first closing an open one with a straight edge.
  void MoveTo(float x, float y);
  // Deposits the straight edge from the pen to (x, y) and moves the pen there.
  void LineTo(float x, float y);
  // A quadratic Bézier from the pen, flattened into at most 100 edges.
  void QuadTo(float cx, float cy, float x, float y);
  // A cubic Bézier from the pen, flattened into at most 100 edges.
  void CubeTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  // Closes an open subpath with an edge back to its first point; else nothing.
  void ClosePath();

  // Closes an open subpath, then writes nonzero-rule coverage: byte (x, y) at
  // dst[y * stride + x]. Bytes between rows are untouched. The deposits stay,
  // so a second call (or the other rule) gives the same coverage. A dst shorter
  // than (h - 1) * stride + w bytes, or a stride below w, stops the program.
  void Mask(std::span<uint8_t> dst, int64_t stride);
  // As Mask, under the even-odd rule (winding folds with period 2).
  void MaskEvenOdd(std::span<uint8_t> dst, int64_t stride);

  int64_t width() const { return w; }
  int64_t height() const { return h; }

 private:
  enum class Rule { kNonZero, kEvenOdd };
  void writeMask(std::span<uint8_t> dst, int64_t stride, Rule rule);
  void deposit(float ax, float ay, float bx, float by);
  void addCell(float* row, int64_t k, float v) const;

  int64_t w = 0;
  int64_t h = 0;
  std::vector<float> acc;
  float penX = 0;
  float penY = 0;
  float firstX = 0;
  float firstY = 0;
  bool open = false;
};

}  // namespace orvo::vec
