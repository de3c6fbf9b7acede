#pragma once

// Timelines: several values played on one clock. During a build the view
// asks an element for a keyed Timeline, places tweens on it and gets every
// tween's value at the current playhead:
//
//   Timeline tl = e.Timeline("intro", {.Repeat = 1, .Alternate = true});
//   float x = tl.Tween({.From = 0, .To = 100, .Duration = 300ms});
//   float a = tl.Tween({.From = 0, .To = 1, .Duration = 200ms}, {WithPrevious(100ms)});
//
// The length a timeline plays with is learned from its contents: in each
// frame it is the end of the last tween placed in the previous frame, so a
// timeline starts its clock in its first frame and plays from the second.
// A new Run restarts it; Seek and Progress drive it from outside; Paused
// holds it; reduced motion jumps it to its end (or its start when its last
// run plays backwards). Misuse stops the program with a "ui: ..." message.
//
// A Timeline handle is valid until the build pass that returned it ends.
// The zero handle (a stale element, a closed window) is absent: Tween
// returns From, Label does nothing and the queries answer 0 or false.
//
// Thread contract: main (UI) thread only, during build passes.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/motion/motion.h"

namespace orvo::ui {

class engine;
struct Key;
struct node;

struct TimelineOptions {
  uint64_t Run = 0;  // a new value restarts the timeline
  int Repeat = 0;    // extra runs, or RepeatForever
  bool Alternate = false;
  base::Duration Delay{};  // before the first run
  base::Duration RepeatDelay{};
  bool Paused = false;
  bool Reverse = false;                  // plays backwards towards the start
  const base::Duration* Seek = nullptr;  // when set, the playhead to show
  const float* Progress = nullptr;       // when set, the playhead as a share of the length
  bool NonMotion = false;                // reduced motion does not jump it
};

// A value going From To over Duration (EaseOut when Ease is none).
struct Tween {
  float From = 0;
  float To = 0;
  base::Duration Duration{};
  Easing Ease = nullptr;
};

// Where a tween or label goes; made by the functions below. Without one a
// tween follows the previous tween's end.
class Placement {
 public:
  friend Placement AfterPrevious(base::Duration offset);
  friend Placement WithPrevious(base::Duration offset);
  friend Placement AtTime(base::Duration position);
  friend Placement AtLabel(std::string_view name, base::Duration offset);

 private:
  friend struct timelineState;
  uint8_t kind_ = 0;  // after the previous end, its start, absolute, a label
  base::Duration at_{};
  std::string_view label_;  // read during the call that takes the placement
};
// The offset after the end of the previous tween (the default).
Placement AfterPrevious(base::Duration offset);
// The offset after the start of the previous tween, so that they overlap.
Placement WithPrevious(base::Duration offset);
// An absolute position on the timeline.
Placement AtTime(base::Duration position);
// The offset after the most recent label of that name in this build.
Placement AtLabel(std::string_view name, base::Duration offset = {});

// A placed tween (times in nanoseconds).
struct tweenSeg {
  int64_t start = 0, dur = 0;
  float from = 0, to = 0;
  Easing ease = nullptr;
};

struct timelineLabel {
  std::string name;
  int64_t at = 0;
};

// The persistent state of one keyed timeline; all times are nanoseconds.
struct timelineState {
  engine* rt = nullptr;
  uint64_t frame = 0;  // frame and pass of the last request
  int pass = 0;
  base::TimePoint at;  // last clock update
  bool started = false, built = false, moving = false, reverse = false, holding = false;
  uint64_t run = 0;
  int64_t raw = 0;       // the clock, delay included
  int64_t duration = 0;  // the length in force: the previous build's end
  int64_t build = 0;     // the end of the tweens placed so far in this build
  int64_t t = 0;         // the playhead within a run
  bool done = false, over = false, atStart = false;
  uint64_t rested = 0;  // frame in which it came to rest; 0 while playing
  std::vector<tweenSeg> segs;
  std::vector<timelineLabel> labels;
  int64_t prevStart = 0, prevEnd = 0;

  // The position a placement names (the previous end without one).
  int64_t place(std::initializer_list<Placement> at) const;
};

class Timeline {
 public:
  Timeline() = default;

  // The tween's value at the playhead.
  float Tween(const ui::Tween& tween, std::initializer_list<Placement> at = {});
  // Names the placed position for later placements of this build.
  void Label(std::string_view name, std::initializer_list<Placement> at = {});
  // The larger of the length in force and this build's end.
  base::Duration Duration() const;
  // The playhead, at most Duration.
  base::Duration Time() const;
  // The playhead as a share of Duration, 0..1.
  float Progress() const;
  // Done, and not grown past its length since.
  bool Settled() const;
  // Came to rest in this frame.
  bool Arrived() const;

 private:
  friend Timeline timelineFor(node& n, const Key& key, const TimelineOptions& o);
  explicit Timeline(timelineState* st) : st_(st) {}

  timelineState* st_ = nullptr;
};

// The element's timeline under key, cued with o; absent without a live
// element.
Timeline timelineFor(node& n, const Key& key, const TimelineOptions& o);

}  // namespace orvo::ui
