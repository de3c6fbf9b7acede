/*
 * Answers the view's per-frame requests for animated values, keeping the running animation in the
 * element's state between builds. A request checks its arguments, finds the live engine, creates
 * or finds the record under its key, advances it to the frame's time and returns the value to
 * show. Values still moving set the engine's animating flag to get another frame; values that come
 * to rest note the frame number in `rested`, which keyedArrived compares with the current frame.
 * The queries only read what earlier requests left behind, so their answer depends on whether the
 * value was already requested in this build.
 */
#include "orvo/ui/motion/keyed.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "base/error.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"

namespace orvo::ui {
namespace {

// The resistance of a rubber band per unit of overshoot, as a 32-bit float.
constexpr float kRubber = 0.55f;
// A Duration of zero selects a spring, so curves are raised to this minimum; it also keeps
// loopClock from dividing by zero.
constexpr auto kShortestCurve = std::chrono::milliseconds(1);

// NaN fails as well, because a comparison with it is false.
bool finite(double v) { return std::abs(v) <= std::numeric_limits<double>::max(); }

// The engine of a live element, or null: no context, engine or state, or the
// window has closed.
engine* liveEngine(const node& n) { return n.committed() ? n.c->rt : nullptr; }

// Created on the first request, so elements without keyed animations carry only a null pointer;
// the queries test for it instead of calling this.
keyedMotions& keyedOf(state& st) {
  if (st.keyed == nullptr) st.keyed = std::make_unique<keyedMotions>();
  return *st.keyed;
}

// Frame 0 is excluded so that an engine with both numbers at zero does not count as instant.
bool instantFrame(const engine& rt) { return rt.frame != 0 && rt.instantFrame == rt.frame; }

// The last value of a sequence that has played through: a sequence whose
// last run plays backwards ends on its first frame.
float finalValue(const sequence& s) {
  // RepeatForever needs its own test because -1 % 2 is -1 in C++, not 1. An alternating endless
  // sequence therefore ends on its first frame.
  bool endsBackwards =
      s.options.Alternate && (s.options.Repeat == RepeatForever || s.options.Repeat % 2 == 1);
  return endsBackwards ? s.frames.front().Value : s.frames.back().Value;
}

// A sequence's value at one moment, and whether it has played through.
struct sampled {
  bool done = false;
  float value = 0;
};

// Reads the sequence without changing it, so keyframes can also use it to find where an old run
// stood before a restart.
sampled sample(const sequence& s, base::TimePoint now) {
  if (s.done) return {true, s.value};
  int64_t t = (now - s.start).count();
  // Still within the delay: hold the starting value.
  if (t < 0) return {false, s.from};
  int64_t length = s.frames.back().At.count();
  playPosition p =
      playhead(t, length, s.options.Repeat, s.options.Alternate, s.options.RepeatDelay.count());
  if (p.finished) {
    bool backwards = s.options.Alternate && s.options.Repeat % 2 == 1;
    return {true, backwards ? s.frames.front().Value : s.frames.back().Value};
  }
  // Finds the segment whose end is at or after the position. With frames at 0, 100 and 300 ms,
  // position 150 stops at i = 2 and gives u = 50 / 200 = 0.25; position 100 stays in the first
  // segment with u = 1.
  size_t i = 1;
  while (i + 1 < s.frames.size() && s.frames[i].At.count() < p.position) i++;
  const Keyframe& a = s.frames[i - 1];
  const Keyframe& b = s.frames[i];
  // checkKeyframes requires strictly increasing times, so the divisor is above zero.
  float u = static_cast<float>(p.position - a.At.count()) /
            static_cast<float>(b.At.count() - a.At.count());
  // Only the first segment of the first run starts at `from`, which joins a restart to the old
  // value; later runs use the first keyframe.
  float start = i == 1 && p.run == 0 ? s.from : a.Value;
  Easing ease = b.Ease != nullptr ? b.Ease : Linear;
  return {false, start + (b.Value - start) * ease(u)};
}

void checkKeyframes(std::initializer_list<Keyframe> frames,
                    std::initializer_list<KeyframeOptions> options) {
  // sample relies on this: it reads frames[0] and frames[1] without a check, and positions count
  // from zero.
  if (frames.size() < 2 || frames.begin()->At != base::Duration::zero())
    base::Fatal("ui: Keyframes needs at least two frames starting at zero");
  for (const Keyframe& f : frames)
    if (!finite(f.Value)) base::Fatal("ui: keyframe values must be finite");
  for (auto it = frames.begin() + 1; it != frames.end(); ++it)
    if (it->At <= (it - 1)->At) base::Fatal("ui: keyframe times must strictly increase");
  if (options.size() > 1) base::Fatal("ui: Keyframes takes at most one KeyframeOptions");
  if (options.size() == 1) {
    const KeyframeOptions& o = *options.begin();
    if (o.Repeat < RepeatForever || o.Delay < base::Duration::zero() ||
        o.RepeatDelay < base::Duration::zero())
      base::Fatal(
          "ui: keyframe Repeat must be RepeatForever or nonnegative, and Delay nonnegative");
  }
}

}  // namespace

void checkAnimationArgs(const Animation& a) {
  if (a.Duration < base::Duration::zero() || a.Delay < base::Duration::zero())
    base::Fatal("ui: animation durations must not be negative");
  // Called only for its checks, the result being dropped. Spring options are not looked at when a
  // Duration selects a curve.
  if (a.Duration == base::Duration::zero()) physics(a.Spring);
}

playPosition playhead(int64_t elapsed, int64_t length, int repeat, bool alternate,
                      int64_t repeatDelay) {
  if (elapsed <= 0) return {};
  // A play without length never finishes and simply passes the elapsed time on; this also avoids a
  // division by zero below.
  if (length <= 0) return {elapsed, 0, false};
  int64_t period = 0;
  // If the sum does not fit, the repeat delay is dropped.
  if (__builtin_add_overflow(length, repeatDelay, &period)) period = length;
  int64_t run = elapsed / period;
  int64_t offset = elapsed % period;
  int64_t last = repeat;
  // The delay after the last run is not waited for. With length 100, repeat 1 and delay 50, the
  // play finishes at 250, not 300. Comparing in 64 bits keeps last + 1 from overflowing.
  bool playing = repeat == RepeatForever || (run < last + 1 && (run != last || offset < length));
  if (!playing) {
    bool backwards = alternate && repeat % 2 == 1;
    return {backwards ? 0 : length, run, true};
  }
  // Between runs the position holds at the end: in that example, elapsed 120 gives 100. Mirroring
  // comes after the clamp, so a backwards run rests at 0, and elapsed 180 gives 100 - 30 = 70.
  int64_t position = std::min(offset, length);
  if (alternate && run % 2 == 1) position = length - position;
  return {position, run, false};
}

// The excess approaches dimension but never reaches it. With max 100 and dimension 200, a value of
// 150 gives 0.55 * 50 / 200 = 0.1375, hence 200 * (1 - 1 / 1.1375), about 24, and a result near
// 124.
float Rubberband(float value, float min, float max, float dimension) {
  auto resist = [dimension](float over) {
    if (dimension <= 0) return 0.0f;
    return (1 - 1 / (kRubber * over / dimension + 1)) * dimension;
  };
  if (value < min) return min - resist(min - value);
  if (value > max) return max + resist(value - max);
  return value;
}

float animateTo(node& n, const Key& key, float target, const Animation& a) {
  if (!finite(target)) base::Fatal("ui: animation values must be finite");
  checkAnimationArgs(a);
  engine* rt = liveEngine(n);
  if (rt == nullptr) return target;
  base::TimePoint now = n.c->now;
  auto [it, fresh] = keyedOf(*n.st).motions.try_emplace(key);
  channel& ch = it->second;
  if (fresh) {
    ch = restingChannel(target, now);
    return target;
  }
  // Taken before advance, which may end the motion; the difference marks the frame of arrival.
  bool wasRunning = running(ch);
  advance(ch, now);
  if (jumpsNow(*rt, a)) {
    // Noted only when something really changes, so repeated calls at rest do not report a new
    // arrival.
    if (running(ch) || ch.value != target) ch.rested = rt->frame;
    restAt(ch, target, now);
    return target;
  }
  // A waiting target counts as the current aim. With a 100 ms delay, asking for 200 at 0 ms is due
  // at 100; asking again at 16 ms changes nothing, but asking for 50 at 40 ms moves the due time
  // to 140.
  double aim = ch.pending ? ch.pendingTo : ch.target;
  if (target == aim || a.Delay <= base::Duration::zero()) {
    if (target != aim) {
      ch.pending = false;
      retarget(ch, a, target);
    } else if (ch.moving && !ch.curve && !ch.pending && a.Duration == base::Duration::zero()) {
      // The same target with other spring physics: the running spring takes
      // them over from where it is.
      springPhysics p = physics(a.Spring);
      ch.m = p.m;
      ch.k = p.k;
      ch.c = p.c;
      ch.eps = p.eps;
    }
  } else {
    // Repeating the call in later frames keeps the first due time, so the
    // delay counts from the first frame that asked for this target.
    ch.pending = true;
    ch.pendingTo = target;
    ch.pendingAt = now + a.Delay;
    ch.pendingAnim = a;
    // pendingAt already includes the delay, which must not count twice.
    ch.pendingAnim.Delay = base::Duration::zero();
  }
  if (running(ch)) {
    rt->animating = true;
  } else if (wasRunning) {
    ch.rested = rt->frame;
  }
  return static_cast<float>(ch.value);
}

float animateCurve(node& n, const Key& key, float target, base::Duration d, Easing ease) {
  Animation a;
  a.Duration = std::max<base::Duration>(d, kShortestCurve);
  a.Ease = ease;
  return animateTo(n, key, target, a);
}

// Leaving Duration at zero is what makes animateTo use the spring.
float springTo(node& n, const Key& key, float target,
               std::initializer_list<SpringOptions> options) {
  if (options.size() > 1) base::Fatal("ui: Spring takes at most one SpringOptions");
  Animation a;
  if (options.size() == 1) a.Spring = *options.begin();
  return animateTo(n, key, target, a);
}

float jumpTo(node& n, const Key& key, float value) {
  if (!finite(value)) base::Fatal("ui: animation values must be finite");
  engine* rt = liveEngine(n);
  if (rt == nullptr) return value;
  base::TimePoint now = n.c->now;
  auto [it, fresh] = keyedOf(*n.st).motions.try_emplace(key);
  channel& ch = it->second;
  if (fresh) {
    ch = restingChannel(value, now);
    return value;
  }
  double dt = seconds(now - ch.at);
  if (dt > 0) {
    // Two jumps at most 0.1 s apart give a measured speed: from 100 to 108 in 16 ms is 500 per
    // second. Otherwise the channel's own speed is used, or zero after a longer pause. A second
    // call in the same frame keeps the speed it finds.
    if (dt <= 0.1 && ch.jumped) {
      ch.velocity = (value - ch.value) / dt;
    } else {
      advance(ch, now);
      if (dt > 0.1) ch.velocity = 0;
    }
  }
  // Saved and written back so that the speed survives restAt.
  double velocity = ch.velocity;
  restAt(ch, value, now);
  ch.velocity = velocity;
  ch.jumped = true;
  return value;
}

float loopClock(node& n, const Key& key, base::Duration period, Easing ease) {
  Easing e = ease != nullptr ? ease : Linear;
  engine* rt = liveEngine(n);
  if (rt == nullptr) return e(0);
  base::TimePoint now = n.c->now;
  // The start is stored by the first call only, so a changed period is applied to the same start
  // and can make the phase jump.
  auto [it, fresh] = keyedOf(*n.st).loops.try_emplace(key, now);
  int64_t length = std::max<base::Duration>(period, kShortestCurve).count();
  int64_t elapsed = std::max<int64_t>((now - it->second).count(), 0);
  rt->animating = true;
  return e(static_cast<float>(static_cast<double>(elapsed % length) / static_cast<double>(length)));
}

float keyframes(node& n, const Key& key, std::initializer_list<Keyframe> frames,
                std::initializer_list<KeyframeOptions> options) {
  checkKeyframes(frames, options);
  KeyframeOptions o = options.size() == 1 ? *options.begin() : KeyframeOptions{};
  engine* rt = liveEngine(n);
  if (rt == nullptr) return frames.begin()->Value;
  base::TimePoint now = n.c->now;
  auto [it, fresh] = keyedOf(*n.st).sequences.try_emplace(key);
  sequence& s = it->second;
  // Frames and options are stored only here; different ones passed later under the same Run are
  // ignored, apart from NonMotion, which is read from each call.
  if (fresh || s.options.Run != o.Run) {
    // A restart continues from where the old sequence was.
    float from = fresh ? frames.begin()->Value : sample(s, now).value;
    // The old value has to be sampled before this, while the old frames and options are still in
    // place.
    s.frames.assign(frames.begin(), frames.end());
    s.options = o;
    s.start = now + o.Delay;
    s.from = from;
    s.value = from;
    s.done = false;
    s.rested = 0;
  }
  if (s.done) return s.value;
  // Reduced motion skips the delay and all runs and counts as an arrival in this frame.
  if (rt->preferences().ReduceMotion && !o.NonMotion) {
    s.value = finalValue(s);
    s.done = true;
    s.rested = rt->frame;
    return s.value;
  }
  sampled at = sample(s, now);
  s.value = at.value;
  if (at.done) {
    s.done = true;
    s.rested = rt->frame;
  } else {
    rt->animating = true;
  }
  return s.value;
}

Color animateColor(node& n, const Key& key, const Color& target, const Animation& a) {
  checkAnimationArgs(a);
  engine* rt = liveEngine(n);
  if (rt == nullptr) return target;
  base::TimePoint now = n.c->now;
  auto [it, fresh] = keyedOf(*n.st).colorMotions.try_emplace(key);
  colorMotion& m = it->second;
  if (fresh) {
    m.from = m.to = m.shown = target;
    // Progress 1 means that `to` is fully shown, so a new colour starts at rest.
    m.k = restingChannel(1, now);
    return target;
  }
  bool wasRunning = running(m.k);
  advance(m.k, now);
  if (target != m.to) {
    if (instantFrame(*rt)) {
      restAt(m.k, 1, now);
    } else {
      // An interrupted fade continues from the colour it shows.
      m.from = m.shown;
      // The new channel would lose the last arrival's frame number, so it is carried over.
      uint64_t rested = m.k.rested;
      m.k = restingChannel(0, now);
      m.k.rested = rested;
      headFor(m.k, a, now, 1);
    }
  }
  m.to = target;
  if (running(m.k)) {
    // The progress is clamped before mixing, which keeps a spring's overshoot from going past
    // either colour.
    float t = static_cast<float>(std::clamp(m.k.value, 0.0, 1.0));
    m.shown = mixPremultiplied(a.Oklab, t, m.from, m.to);
    rt->animating = true;
  } else {
    m.shown = target;
    if (wasRunning) m.k.rested = rt->frame;
  }
  return m.shown;
}

// Covers only number motions; colours, sequences and unknown keys give 0.
float keyedVelocity(node& n, const Key& key) {
  if (liveEngine(n) == nullptr || n.st->keyed == nullptr) return 0;
  const auto& motions = n.st->keyed->motions;
  auto found = motions.find(key);
  return found == motions.end() ? 0 : static_cast<float>(found->second.velocity);
}

// An unknown key counts as settled. A key used for several kinds is answered by the first match:
// motion, then colour, then sequence.
bool keyedSettled(node& n, const Key& key) {
  if (liveEngine(n) == nullptr || n.st->keyed == nullptr) return true;
  const keyedMotions& km = *n.st->keyed;
  if (auto found = km.motions.find(key); found != km.motions.end()) return !running(found->second);
  if (auto found = km.colorMotions.find(key); found != km.colorMotions.end())
    return !running(found->second.k);
  if (auto found = km.sequences.find(key); found != km.sequences.end()) return found->second.done;
  return true;
}

// True only during the frame in which the value came to rest; a `rested` of 0 means no arrival,
// and unknown keys give false.
bool keyedArrived(node& n, const Key& key) {
  engine* rt = liveEngine(n);
  if (rt == nullptr || n.st->keyed == nullptr) return false;
  const keyedMotions& km = *n.st->keyed;
  auto arrivedNow = [rt](uint64_t rested) { return rested != 0 && rested == rt->frame; };
  if (auto found = km.motions.find(key); found != km.motions.end())
    return arrivedNow(found->second.rested);
  if (auto found = km.colorMotions.find(key); found != km.colorMotions.end())
    return arrivedNow(found->second.k.rested);
  if (auto found = km.sequences.find(key); found != km.sequences.end())
    return arrivedNow(found->second.rested);
  return false;
}

}  // namespace orvo::ui
