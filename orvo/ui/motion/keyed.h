#pragma once

// Keyed element animations. The view cannot hold an animation object across
// frames, so it asks an element, in every build, for the value under a key
// that heads for a target; the element keeps the animation in its state
// record between frames:
//
//   float x = e.AnimateTo("slide", open ? 200 : 0, {.Duration = 250ms});
//   Color c = e.AnimateColor("bg", hovered ? hot : cold, {});
//   float v = e.Keyframes("pulse", {{0ms, 0}, {1s, 10}}, {{.Repeat = 1, .Alternate = true}});
//
// The first request for a key returns its target at once; a moving value
// asks for the next frame itself. The records live as long as the element
// is built every frame. Bad arguments are programming errors of the view
// and stop the program with a "ui: ..." message.
//
// Thread contract: main (UI) thread only, during build passes.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/clock.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/motion/motion.h"
#include "orvo/ui/motion/timeline.h"
#include "orvo/ui/style/color.h"

namespace orvo::ui {

struct node;

// Repeat count of a sequence or timeline that never ends.
inline constexpr int RepeatForever = -1;

// One keyframe: the value at a time from the start of the sequence, and the
// easing of the segment that ends here (none means Linear).
struct Keyframe {
  base::Duration At{};
  float Value = 0;
  Easing Ease = nullptr;
};

struct KeyframeOptions {
  uint64_t Run = 0;        // a changed value restarts the sequence
  int Repeat = 0;          // extra runs, or RepeatForever
  bool Alternate = false;  // every second run plays backwards
  base::Duration Delay{};  // before the first run
  base::Duration RepeatDelay{};
  bool NonMotion = false;  // reduced motion does not end it at once
};

// A keyed colour: the mix from `from` to `to` carried by k's progress 0..1.
struct colorMotion {
  Color from, to, shown;
  channel k;
};

// A keyed keyframe sequence.
struct sequence {
  std::vector<Keyframe> frames;
  KeyframeOptions options;
  base::TimePoint start;  // of the first run, after the delay
  float from = 0;         // where the first segment of the first run starts
  float value = 0;        // this frame's value
  bool done = false;
  uint64_t rested = 0;  // frame in which it finished
};

// The keyed animations of one element (the state record's `keyed`).
struct keyedMotions {
  std::unordered_map<Key, channel, keyHash> motions;
  std::unordered_map<Key, colorMotion, keyHash> colorMotions;
  std::unordered_map<Key, sequence, keyHash> sequences;
  std::unordered_map<Key, base::TimePoint, keyHash> loops;  // start of each keyed clock
  // Timelines (timeline.cpp); held by pointer so that handles stay put.
  std::unordered_map<Key, std::unique_ptr<timelineState>, keyHash> timelines;
};

// Where a repeating run stands after `elapsed`: the position within a run of
// `length`, the run's number and whether the whole play has finished.
// Shared by keyframe sequences and timelines; times in nanoseconds.
struct playPosition {
  int64_t position = 0;
  int64_t run = 0;
  bool finished = false;
};
playPosition playhead(int64_t elapsed, int64_t length, int repeat, bool alternate,
                      int64_t repeatDelay);

// Rubber-band resistance: a value beyond min..max moves ever less the
// further it goes, relative to dimension (none at all for a dimension of 0
// or less); values inside are unchanged.
float Rubberband(float value, float min, float max, float dimension);

// The element operations behind Element's keyed methods; through a node
// without a live engine each answers its target (or first keyframe) and
// keeps nothing.
float animateTo(node& n, const Key& key, float target, const Animation& a);
// AnimateTo on an eased curve of at least 1 ms.
float animateCurve(node& n, const Key& key, float target, base::Duration d, Easing ease);
float springTo(node& n, const Key& key, float target, std::initializer_list<SpringOptions> options);
float jumpTo(node& n, const Key& key, float value);
float loopClock(node& n, const Key& key, base::Duration period, Easing ease);
float keyframes(node& n, const Key& key, std::initializer_list<Keyframe> frames,
                std::initializer_list<KeyframeOptions> options);
Color animateColor(node& n, const Key& key, const Color& target, const Animation& a);
float keyedVelocity(node& n, const Key& key);
bool keyedSettled(node& n, const Key& key);
bool keyedArrived(node& n, const Key& key);

// Stops the program on a negative duration or delay and on bad spring
// options of a spring (shared by poses and timelines).
void checkAnimationArgs(const Animation& a);

}  // namespace orvo::ui
