#include "orvo/ui/input/drag_track.h"

#include <algorithm>
#include <chrono>

namespace orvo::ui {
namespace {

// The newest sample must be this fresh for the pointer to count as moving.
constexpr base::Duration kFreshSample = std::chrono::milliseconds(50);
// The velocity is measured over at most this much of the history.
constexpr base::Duration kVelocitySpan = std::chrono::milliseconds(100);
// Squared distance from the press point at which a press becomes a drag.
constexpr float kFarSquared = 16;

}  // namespace

void dragTrack::reset(float pressX, float pressY, base::TimePoint now) {
  *this = dragTrack{};
  ox = pressX;
  oy = pressY;
  push(now);
}

void dragTrack::move(float dx, float dy, float dwx, float dwy, base::TimePoint now) {
  if (dwx == 0 && dwy == 0) return;
  x += dx;
  y += dy;
  wx += dwx;
  wy += dwy;
  if (wx * wx + wy * wy >= kFarSquared) far = true;
  push(now);
}

void dragTrack::push(base::TimePoint now) {
  last = (last + 1) % kTrackSamples;
  samples[last] = {now, x, y, wx, wy};
  n = std::min(n + 1, kTrackSamples);
}

dragVelocity dragTrack::velocity(base::TimePoint now) const {
  if (n <= 1) return {};
  const dragSample& newest = samples[last];
  if (now - newest.at > kFreshSample) return {};
  const dragSample* base = &newest;
  for (int back = 1; back < n; back++) {
    const dragSample& older = samples[(last - back + kTrackSamples) % kTrackSamples];
    if (newest.at - older.at > kVelocitySpan) break;
    base = &older;
  }
  double dt = std::chrono::duration<double>(newest.at - base->at).count();
  if (dt <= 0) return {};
  auto per = [dt](float to, float from) { return static_cast<float>((to - from) / dt); };
  return {per(newest.x, base->x), per(newest.y, base->y), per(newest.wx, base->wx),
          per(newest.wy, base->wy)};
}

}  // namespace orvo::ui
