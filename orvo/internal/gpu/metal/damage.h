#pragma once

// Damage bookkeeping for drawing into a ring of presentation buffers whose
// contents survive between frames. Each frame's damage is added to every
// buffer the renderer has seen; taking a buffer answers everything it missed
// since it was last drawn, so only those rectangles need redrawing.
//
//   ages.Add(frameDamage, /*whole=*/!ok);
//   auto [missed, ok] = ages.Take(drawableID);
//   if (ok && part.Set(missed, w, h, grow)) drawOnly(part.Rects); else drawAll();
//
// Pipelines adds to the damage the ops whose batch is drawn by another
// pipeline than last frame: their pixels may differ in the last bits even
// though the op did not change.
//
// Thread contract: each value is used by one thread at a time (the
// renderer's UI thread). Spans returned stay valid until the next call on
// the same value.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "orvo/internal/gpu/instance.h"
#include "orvo/internal/scene/geometry.h"

namespace orvo::scene {
class Differ;
}

namespace orvo::gpu {
class Builder;
}

namespace orvo::gpu::metal {

// Most buffers tracked; a fifth evicts the least recently taken.
inline constexpr int kMaxBuffers = 4;
// Most rectangles one damage list keeps.
inline constexpr size_t kMaxRects = 8;
// Rectangles closer than this many pixels merge.
inline constexpr int kMergeGap = 8;

// Merges r into a damage list: r absorbs every entry that, grown by
// kMergeGap, overlaps it; past kMaxRects entries the pair whose union adds
// the least area is merged.
void addRect(std::vector<scene::IRect>* list, scene::IRect r);

// The damage each presentation buffer has missed.
class Ages {
 public:
  // Called with a buffer's id when it leaves the table (eviction or Reset);
  // may be empty.
  std::function<void(uint64_t)> Forget;

  // Records one frame's damage in every tracked buffer; whole marks them all
  // stale.
  void Add(std::span<const scene::IRect> rects, bool whole);
  // The damage buffer id has missed and whether it can be used; false (a new
  // buffer, or a stale one) means the buffer must be drawn whole.
  std::pair<std::span<const scene::IRect>, bool> Take(uint64_t id);
  // Forgets every buffer, calling Forget for each.
  void Reset();
  bool Has(uint64_t id) const;

 private:
  struct age {
    uint64_t id = 0;
    std::vector<scene::IRect> changed;
    bool whole = false;
    uint64_t used = 0;
  };

  std::array<age, kMaxBuffers> bufs_;
  int n_ = 0;
  uint64_t frame_ = 0;
  std::vector<scene::IRect> taken_;
};

// A partial redraw: the scissor rectangles to redraw.
class Part {
 public:
  // Widens damage to everything the ops touching it cover.
  using Grow = std::function<std::vector<scene::IRect>(std::vector<scene::IRect>)>;

  std::vector<Scissor> Rects;

  // Computes Rects from rects clipped to the w x h frame, growing them with
  // grow (when given) until nothing grows; true when the redraw covers less
  // than half the frame and so pays.
  bool Set(std::span<const scene::IRect> rects, int w, int h, const Grow& grow);
  // The union of Rects; empty without any.
  Scissor Bounds() const;
  // "W×H at X,Y", or "N rectangles of A pixels in W×H at X,Y".
  std::string String() const;

 private:
  std::vector<scene::IRect> rects_;
  std::vector<scene::IRect> grown_;
  std::vector<scene::IRect> next_;
};

// Which pipelines drew each op, this frame and last.
class Pipelines {
 public:
  // The host's 64-bit identity of the pipeline drawing batch j.
  using Key = std::function<uint64_t(int)>;

  // Records the pipelines of b's last Build per op; with partial, appends to
  // *damage the current bounds of every op that the differ matches to an op
  // of last frame drawn by other pipelines.
  void Damage(const Builder& b, const Key& key, const scene::Differ& d,
              std::vector<scene::IRect>* damage, bool partial);
  // This frame's keys become the ones compared against next frame.
  void Remember() { std::swap(keys_, last_); }

 private:
  std::vector<uint64_t> keys_;
  std::vector<uint64_t> last_;
};

}  // namespace orvo::gpu::metal
