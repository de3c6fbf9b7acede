#pragma once

// The movement history of one press: where it started, how far it has moved
// (in the pressed element's own coordinates and in window points) and the
// newest samples, from which the release velocity of a flick is estimated.
// An element keeps one in its state; every press resets it.
//
// Thread contract: main (UI) thread only, like the state that holds it.

#include <array>

#include "base/clock.h"

namespace orvo::ui {

// Samples a track keeps.
inline constexpr int kTrackSamples = 8;

// One sample: the movement totals at a time.
struct dragSample {
  base::TimePoint at;
  float x = 0, y = 0;    // local movement since the press
  float wx = 0, wy = 0;  // window movement since the press
};

// A velocity in points per second, local and window.
struct dragVelocity {
  float x = 0, y = 0;
  float wx = 0, wy = 0;
};

struct dragTrack {
  float x = 0, y = 0;    // local movement since the press
  float ox = 0, oy = 0;  // the press point, window points
  float wx = 0, wy = 0;  // window movement since the press
  bool far = false;      // the pointer has gone 4 points or more from the press point
  std::array<dragSample, kTrackSamples> samples{};
  int n = 0;     // samples held
  int last = 0;  // index of the newest sample

  // Starts the track of a press at window point (pressX, pressY).
  void reset(float pressX, float pressY, base::TimePoint now);
  // Adds one movement: local (dx, dy), window (dwx, dwy). A movement that
  // does not move in the window is not a sample.
  void move(float dx, float dy, float dwx, float dwy, base::TimePoint now);
  // The velocity at now: zero unless the newest sample is at most 50 ms old,
  // measured back over the samples of the last 100 ms.
  dragVelocity velocity(base::TimePoint now) const;

 private:
  void push(base::TimePoint now);
};

}  // namespace orvo::ui
