/*
 * Plays keyed timelines whose length comes from the tweens placed on them. The first request for a
 * key in a frame makes the last build's end the length in force and advances the clock, which is
 * then mapped to a playhead. Tweens placed through the returned handle read their value at that
 * playhead while they build up the next length. Placements resolve against what the same build has
 * already placed, so the order of calls matters.
 */
#include "orvo/ui/motion/timeline.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "base/error.h"
#include "orvo/ui/core/context.h"
#include "orvo/ui/core/key.h"
#include "orvo/ui/core/node.h"
#include "orvo/ui/core/runtime.h"
#include "orvo/ui/core/state.h"
#include "orvo/ui/motion/keyed.h"

namespace orvo::ui {
namespace {

constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
constexpr int64_t kLeast = std::numeric_limits<int64_t>::min();

// Stored in Placement::kind_. kAfterEnd has to stay 0, the value of a default Placement, because
// place uses one when no placement is given.
enum : uint8_t { kAfterEnd = 0, kAfterStart = 1, kAbsolute = 2, kLabel = 3 };

int64_t addSat(int64_t a, int64_t b) {
  int64_t r = 0;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? kMost : kLeast;
}

int64_t mulSat(int64_t a, int64_t b) {
  int64_t r = 0;
  if (!__builtin_mul_overflow(a, b, &r)) return r;
  return (a < 0) != (b < 0) ? kLeast : kMost;
}

// Whole nanoseconds of a product that may be out of range or not a number:
// not a number counts as 0, anything beyond the range as its end.
int64_t nanosOf(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2e18) return kMost;
  if (v <= -9.2e18) return kLeast;
  return static_cast<int64_t>(v);
}

bool finite(float v) { return std::abs(v) <= std::numeric_limits<float>::max(); }

// The whole play: every run with the delays between them; the length alone
// when it repeats forever or is not positive.
int64_t totalLength(const TimelineOptions& o, int64_t length) {
  if (o.Repeat == RepeatForever || length <= 0) return length;
  // One extra run of 100 with a repeat delay of 50 gives 50 + 2 * 100 = 250. Repeat is widened
  // before the 1 is added, as the largest int would overflow.
  return addSat(mulSat(o.Repeat, o.RepeatDelay.count()), mulSat(int64_t{o.Repeat} + 1, length));
}

void checkOptions(const TimelineOptions& o) {
  if (o.Repeat < RepeatForever || o.Delay < base::Duration::zero() ||
      o.RepeatDelay < base::Duration::zero())
    base::Fatal(
        "ui: a Timeline Repeat must be RepeatForever or nonnegative, and its delays nonnegative");
  if (o.Seek != nullptr && o.Progress != nullptr)
    base::Fatal("ui: a Timeline takes Seek or Progress, not both");
}

// Starts a new build: no tweens or labels yet.
void resetBuild(timelineState& ts) {
  ts.build = 0;
  ts.segs.clear();
  ts.labels.clear();
}

// Advances the clock, once per frame. The first call only records the time and the Run, so that
// cue does not take the initial Run for a restart.
void tick(timelineState& ts, const TimelineOptions& o, base::TimePoint now) {
  if (!ts.started) {
    ts.started = true;
    ts.at = now;
    ts.run = o.Run;
    return;
  }
  ts.built = true;
  int64_t elapsed = (now - ts.at).count();
  // Moves on even while the timeline stands still, so time spent paused or at rest is not added
  // when it moves again.
  ts.at = now;
  if (!ts.moving) return;
  if (ts.reverse) {
    // Playing backwards stops at the delay; a clock still inside the delay stays where it is
    // instead of jumping forward to it.
    ts.raw = std::max(addSat(ts.raw, -elapsed), std::min(o.Delay.count(), ts.raw));
  } else {
    ts.raw = addSat(ts.raw, elapsed);
  }
}

void cue(timelineState& ts, const TimelineOptions& o, engine& rt) {
  int64_t delay = o.Delay.count();
  if (o.Run != ts.run) {
    ts.run = o.Run;
    ts.raw = o.Reverse ? addSat(delay, totalLength(o, ts.duration)) : 0;
    ts.done = false;
    ts.over = false;
    ts.rested = 0;
  }
  ts.reverse = o.Reverse;
  if (o.Seek != nullptr) ts.raw = addSat(delay, o.Seek->count());
  if (o.Progress != nullptr)
    ts.raw =
        addSat(delay, nanosOf(static_cast<double>(*o.Progress) * static_cast<double>(ts.duration)));
  bool driven = o.Seek != nullptr || o.Progress != nullptr;
  if (driven) {
    ts.over = false;
  } else if (!o.Paused && !o.NonMotion && rt.preferences().ReduceMotion) {
    // Stays set when the preference is switched off again; a new Run or driving the timeline
    // clears it.
    ts.over = true;
  }
  if (ts.over) {
    // Repeat counts extra runs: with 1 the second and last run goes backwards and ends at 0. A
    // play without end counts as ending there too.
    bool endsBackwards = o.Alternate && (o.Repeat == RepeatForever || o.Repeat % 2 == 1);
    ts.atStart = o.Reverse || endsBackwards;
    ts.t = ts.atStart ? 0 : ts.duration;
    ts.done = true;
    ts.moving = false;
    ts.holding = true;
  } else {
    // Clamps the stored clock and not just the playhead, so that a later Reverse sets off at once:
    // with a delay of 100 and a length of 200, a clock of 400 becomes 300.
    if (o.Repeat != RepeatForever && ts.duration > 0)
      ts.raw = std::min(ts.raw, addSat(delay, totalLength(o, ts.duration)));
    ts.raw = std::max<int64_t>(ts.raw, 0);
    playPosition p =
        playhead(ts.raw - delay, ts.duration, o.Repeat, o.Alternate, o.RepeatDelay.count());
    ts.t = p.position;
    ts.done = p.finished;
    // An empty timeline is done from its second frame on at the earliest; in the first one its
    // length is still unknown.
    if (ts.duration <= 0 && ts.raw > delay) ts.done = ts.built;
    if (ts.reverse) ts.done = ts.raw <= delay;
    ts.holding = o.Paused || driven;
    ts.moving = !ts.done && !ts.holding;
  }
  if (!ts.done) {
    ts.rested = 0;
    // A driven timeline asks once more while its length is still unknown.
    if (ts.moving || (driven && !ts.built)) rt.animating = true;
  } else if (ts.rested == 0) {
    ts.rested = rt.frame;
  }
}

}  // namespace

Placement AfterPrevious(base::Duration offset) {
  Placement p;
  p.kind_ = kAfterEnd;
  p.at_ = offset;
  return p;
}

Placement WithPrevious(base::Duration offset) {
  Placement p;
  p.kind_ = kAfterStart;
  p.at_ = offset;
  return p;
}

Placement AtTime(base::Duration position) {
  Placement p;
  p.kind_ = kAbsolute;
  p.at_ = position;
  return p;
}

Placement AtLabel(std::string_view name, base::Duration offset) {
  Placement p;
  p.kind_ = kLabel;
  p.at_ = offset;
  p.label_ = name;
  return p;
}

int64_t timelineState::place(std::initializer_list<Placement> at) const {
  if (at.size() > 1) base::Fatal("ui: a Timeline placement takes at most one Placement");
  Placement p = at.size() == 1 ? *at.begin() : Placement{};
  int64_t base = 0;
  switch (p.kind_) {
    case kAfterEnd:
      base = prevEnd;
      break;
    case kAfterStart:
      base = prevStart;
      break;
    case kAbsolute:
      break;
    case kLabel: {
      auto found = std::find_if(labels.rbegin(), labels.rend(),
                                [&](const timelineLabel& l) { return l.name == p.label_; });
      if (found == labels.rend())
        base::Fatal(fmt::format("ui: a Timeline has no label {}", p.label_));
      base = found->at;
      break;
    }
  }
  return std::max<int64_t>(addSat(base, p.at_.count()), 0);
}

Timeline timelineFor(node& n, const Key& key, const TimelineOptions& o) {
  checkOptions(o);
  if (!n.committed()) return Timeline();
  engine& rt = *n.c->rt;
  if (n.st->keyed == nullptr) n.st->keyed = std::make_unique<keyedMotions>();
  auto [it, fresh] = n.st->keyed->timelines.try_emplace(key);
  if (fresh) it->second = std::make_unique<timelineState>();
  timelineState& ts = *it->second;
  if (!fresh && ts.frame == rt.frame && ts.pass == rt.pass)
    base::Fatal(fmt::format(
        "ui: an element asked for its Timeline {} twice in one build: give each timeline a key of "
        "its own",
        key.source()));
  ts.rt = &rt;
  ts.prevStart = 0;
  ts.prevEnd = 0;
  if (fresh || ts.frame != rt.frame) {
    ts.frame = rt.frame;
    ts.pass = rt.pass;
    // Has to come before resetBuild, which zeroes the build's end.
    ts.duration = ts.build;
    resetBuild(ts);
    tick(ts, o, n.c->now);
  } else if (ts.pass != rt.pass) {
    // Another pass of the same frame places its tweens afresh but keeps the length and the clock,
    // so no time is counted twice.
    ts.pass = rt.pass;
    resetBuild(ts);
  }
  cue(ts, o, rt);
  return Timeline(&ts);
}

float Timeline::Tween(const ui::Tween& tween, std::initializer_list<Placement> at) {
  if (!finite(tween.From) || !finite(tween.To)) base::Fatal("ui: tween values must be finite");
  if (tween.Duration < base::Duration::zero())
    base::Fatal("ui: animation durations must not be negative");
  if (st_ == nullptr) return tween.From;
  timelineState& ts = *st_;
  int64_t start = ts.place(at);
  int64_t dur = tween.Duration.count();
  int64_t end = addSat(start, dur);
  ts.segs.push_back({start, dur, tween.From, tween.To, tween.Ease});
  if (end > ts.build) {
    ts.build = end;
    // A finished forward play that has grown goes on in the next frame from the old end, where its
    // clock was clamped. A held, reversed or jumped timeline is not set moving.
    bool finishedForward = ts.done && !ts.over && !ts.reverse && !ts.holding;
    if (finishedForward && ts.duration < end) {
      ts.done = false;
      ts.moving = true;
      ts.rt->animating = true;
    }
  }
  ts.prevStart = start;
  ts.prevEnd = end;
  if (ts.over) return ts.atStart ? tween.From : tween.To;
  // A tween without length is a step at its start; returning here also keeps a zero divisor from
  // the division below.
  if (dur <= 0) return ts.t >= start ? tween.To : tween.From;
  if (ts.t <= start) return tween.From;
  if (ts.t >= end) return tween.To;
  Easing ease = tween.Ease != nullptr ? tween.Ease : EaseOut;
  // At 450 ms a tween from 300 to 600 ms gives u = 150 / 300 = 0.5. The division is done in
  // double, as a float cannot hold large nanosecond counts exactly.
  float u = static_cast<float>(static_cast<double>(ts.t - start) / static_cast<double>(dur));
  return tween.From + (tween.To - tween.From) * ease(u);
}

void Timeline::Label(std::string_view name, std::initializer_list<Placement> at) {
  if (st_ == nullptr) return;
  int64_t position = st_->place(at);
  st_->labels.push_back({std::string(name), position});
}

base::Duration Timeline::Duration() const {
  if (st_ == nullptr) return {};
  return base::Duration(std::max(st_->duration, st_->build));
}

base::Duration Timeline::Time() const {
  if (st_ == nullptr) return {};
  base::Duration length = Duration();
  if (st_->over) return st_->atStart ? base::Duration{} : length;
  return std::min(base::Duration(st_->t), length);
}

float Timeline::Progress() const {
  if (st_ == nullptr) return 0;
  if (st_->over) return st_->atStart ? 0 : 1;
  int64_t length = Duration().count();
  if (length <= 0) return !st_->done || st_->reverse ? 0 : 1;
  float share = static_cast<float>(st_->t) / static_cast<float>(length);
  return std::clamp(share, 0.0f, 1.0f);
}

bool Timeline::Settled() const {
  if (st_ == nullptr) return false;
  // A held timeline stays done when its contents grow, so the lengths are compared as well. Ask
  // after placing the tweens: before that the build's end is 0.
  return st_->done && (st_->over || st_->reverse || st_->duration >= st_->build);
}

bool Timeline::Arrived() const {
  if (st_ == nullptr) return false;
  return st_->rested != 0 && st_->rested == st_->rt->frame;
}

}  // namespace orvo::ui
