/*
 * Tracks which pixels must be redrawn when older buffers are drawn into again. Ages stores the
 * damage each buffer has missed, Part clips and widens such a list into scissors, and Pipelines
 * adds ops whose drawing pipeline changed. addRect keeps the lists of Ages and Part short by
 * merging, at the price of some extra pixels. Within a frame, Add comes before Take, so that the
 * buffer taken also gets the current damage.
 */
#include "orvo/internal/gpu/metal/damage.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "orvo/internal/gpu/builder.h"
#include "orvo/internal/scene/damage.h"

namespace orvo::gpu::metal {

using scene::IRect;

namespace {

// The 64-bit FNV prime; folds the pipelines that draw an op into one key.
constexpr uint64_t kFNVPrime = 0x100000001b3;

Scissor toScissor(const IRect& r) { return {r.Min.X, r.Min.Y, r.Max.X, r.Max.Y}; }

Scissor normalized(const Scissor& s) {
  return {std::min(s.Left, s.Right), std::min(s.Top, s.Bottom), std::max(s.Left, s.Right),
          std::max(s.Top, s.Bottom)};
}

bool insideOneOf(const IRect& r, std::span<const IRect> list) {
  return std::any_of(list.begin(), list.end(), [&](const IRect& o) { return r.In(o); });
}

}  // namespace

void addRect(std::vector<IRect>* list, IRect r) {
  if (r.Empty()) return;
  for (size_t i = 0; i < list->size();) {
    if ((*list)[i].Grown(kMergeGap).Overlaps(r)) {
      r = r.Union((*list)[i]);
      list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
      // r has grown and may now reach entries already passed, so the scan starts over. It ends
      // because each merge removes an entry.
      i = 0;
      continue;
    }
    i++;
  }
  list->push_back(r);
  if (list->size() <= kMaxRects) return;
  size_t bi = 0;
  size_t bj = 1;
  int64_t best = std::numeric_limits<int64_t>::max();
  for (size_t i = 0; i < list->size(); i++) {
    for (size_t j = i + 1; j < list->size(); j++) {
      const IRect& a = (*list)[i];
      const IRect& b = (*list)[j];
      // Waste is the area the union adds: two 10 by 10 squares with a gap of 10 between them span
      // 300 pixels, of which 100 are waste.
      int64_t waste = a.Union(b).Area() - a.Area() - b.Area();
      if (waste < best) {
        best = waste;
        bi = i;
        bj = j;
      }
    }
  }
  IRect merged = (*list)[bi].Union((*list)[bj]);
  // bj is the larger index and goes first; erasing bi first would shift it.
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(bj));
  list->erase(list->begin() + static_cast<std::ptrdiff_t>(bi));
  // The union may now touch other entries, so it is added like a new rectangle. Two entries have
  // left the list, so this call cannot exceed the limit again.
  addRect(list, merged);
}

void Ages::Add(std::span<const IRect> rects, bool whole) {
  frame_++;
  for (int i = 0; i < n_; i++) {
    age& a = bufs_[i];
    // Once set, whole stays until the buffer is taken, and its rectangles are dropped because a
    // full redraw covers them.
    a.whole = a.whole || whole;
    if (a.whole) {
      a.changed.clear();
      continue;
    }
    for (const IRect& r : rects) addRect(&a.changed, r);
  }
}

std::pair<std::span<const IRect>, bool> Ages::Take(uint64_t id) {
  for (int i = 0; i < n_; i++) {
    age& a = bufs_[i];
    if (a.id != id) continue;
    // Copied out before the entry is cleared, since the returned span must outlive it. Clearing
    // assumes that the caller now brings the buffer up to date; if it does not, that damage is
    // lost.
    taken_.assign(a.changed.begin(), a.changed.end());
    bool whole = a.whole;
    a.changed.clear();
    a.whole = false;
    a.used = frame_;
    return {taken_, !whole};
  }
  int slot = n_;
  if (n_ == kMaxBuffers) {
    slot = 0;
    // used holds the frame number of the last Take, so the smallest is evicted, and the lowest
    // slot wins a tie.
    for (int i = 1; i < n_; i++) {
      if (bufs_[i].used < bufs_[slot].used) slot = i;
    }
    if (Forget) Forget(bufs_[slot].id);
  } else {
    n_++;
  }
  age& a = bufs_[slot];
  a.id = id;
  a.used = frame_;
  a.changed.clear();
  // A new buffer is not marked stale, because returning false already makes the caller draw it
  // whole; from then on it misses only later damage.
  a.whole = false;
  return {{}, false};
}

void Ages::Reset() {
  if (Forget) {
    for (int i = 0; i < n_; i++) Forget(bufs_[i].id);
  }
  for (age& a : bufs_) {
    a.id = 0;
    a.changed.clear();
    a.whole = false;
    a.used = 0;
  }
  n_ = 0;
}

bool Ages::Has(uint64_t id) const {
  return std::any_of(bufs_.begin(), bufs_.begin() + n_, [&](const age& a) { return a.id == id; });
}

bool Part::Set(std::span<const IRect> rects, int w, int h, const Grow& grow) {
  IRect frame{{std::min(w, 0), std::min(h, 0)}, {std::max(w, 0), std::max(h, 0)}};
  rects_.clear();
  for (const IRect& r : rects) addRect(&rects_, r.Intersect(frame));
  // Widened rectangles can touch further ops, so growing repeats until each result lies inside a
  // rectangle of the round before. Clipping to the frame bounds the growth.
  while (grow && !rects_.empty()) {
    grown_ = grow(rects_);
    next_.clear();
    for (const IRect& r : grown_) addRect(&next_, r.Intersect(frame));
    bool fixed = std::all_of(next_.begin(), next_.end(),
                             [&](const IRect& r) { return insideOneOf(r, rects_); });
    std::swap(rects_, next_);
    if (fixed) break;
  }
  Rects.clear();
  int64_t area = 0;
  for (const IRect& r : rects_) {
    Rects.push_back(toScissor(r));
    area += r.Area();
  }
  // Exactly half does not pay: in a 100 by 100 frame an area of 4999 passes and 5000 fails. Rects
  // is filled either way.
  return 2 * area < static_cast<int64_t>(w) * h;
}

Scissor Part::Bounds() const {
  if (Rects.empty()) return {};
  Scissor u = normalized(Rects[0]);
  for (size_t i = 1; i < Rects.size(); i++) {
    Scissor s = normalized(Rects[i]);
    u = {std::min(u.Left, s.Left), std::min(u.Top, s.Top), std::max(u.Right, s.Right),
         std::max(u.Bottom, s.Bottom)};
  }
  return u;
}

std::string Part::String() const {
  Scissor b = Bounds();
  std::string bounds =
      fmt::format("{}×{} at {},{}", b.Right - b.Left, b.Bottom - b.Top, b.Left, b.Top);
  if (Rects.size() < 2) return bounds;
  int64_t area = 0;
  for (const Scissor& s : Rects) area += normalized(s).Area();
  return fmt::format("{} rectangles of {} pixels in {}", Rects.size(), area, bounds);
}

void Pipelines::Damage(const Builder& b, const Key& key, const scene::Differ& d,
                       std::vector<IRect>* damage, bool partial) {
  // Op k owns the instances from start[k] up to start[k + 1], so the list has one entry more than
  // there are ops.
  const std::vector<int32_t>& start = b.OpStart;
  size_t ops = start.empty() ? 0 : start.size() - 1;
  keys_.assign(ops, 0);
  for (size_t j = 0; ops > 0 && j < b.Batches.size(); j++) {
    const Batch& batch = b.Batches[j];
    uint64_t e = key(static_cast<int>(j));
    // Finds the first op that ends after the batch starts. With starts 0, 3, 3, 7 and a batch at 3
    // the search stops at 7, giving op 2 and passing over the empty op 1.
    size_t k = static_cast<size_t>(std::upper_bound(start.begin() + 1, start.end(), batch.Start) -
                                   start.begin() - 1);
    for (; k < ops && start[k] < batch.Start + batch.Count; k++) {
      // An op split over several batches folds in each key in turn, so their order counts too. Ops
      // without instances keep key 0.
      if (start[k + 1] > start[k]) keys_[k] = (e ^ keys_[k]) * kFNVPrime;
    }
  }
  // The keys are recorded even for a full redraw, because the next frame compares against them
  // after Remember.
  if (!partial) return;
  std::span<const IRect> bounds = d.Bounds();
  for (size_t k = 0; k < ops && k < bounds.size(); k++) {
    std::optional<int> was = d.Match(static_cast<int>(k));
    // A new op, or one beyond the remembered keys as on the first frame, has nothing to compare
    // with.
    if (!was || static_cast<size_t>(*was) >= last_.size()) continue;
    if (last_[static_cast<size_t>(*was)] != keys_[k]) damage->push_back(bounds[k]);
  }
}

}  // namespace orvo::gpu::metal
