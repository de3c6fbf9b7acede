/*
 * Turns spring and curve options into numbers and moves a channel along them. headFor decides
 * whether a new goal jumps, waits or starts at once; retarget records the motion and advance
 * carries it to the frame's time through step. Curves are evaluated from their start time and
 * springs from the last state in closed form, so the times passed in must not run backwards. Two
 * policy checks at the end tell callers when to jump instead.
 */
#include "orvo/ui/motion/motion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/error.h"
#include "orvo/ui/core/runtime.h"

namespace orvo::ui {
namespace {

constexpr auto kDefaultSpring = std::chrono::milliseconds(500);
constexpr double kDefaultStiffness = 170;
constexpr double kDefaultDamping = 26;
constexpr double kDefaultPrecision = 0.001;
// A jump's velocity is handed to a spring that follows within this time.
constexpr double kJumpMemory = 0.1;
// Half-width of the central difference that estimates a curve's velocity.
constexpr double kSlope = 0.001;

// NaN fails the comparison as well, so it is refused together with the infinities.
bool finite(double v) { return std::abs(v) <= std::numeric_limits<double>::max(); }

bool usable(double v) { return finite(v) && v != 0; }

}  // namespace

float EaseOut(float x) {
  float r = 1 - x;
  return 1 - r * r * r;
}

float Linear(float x) { return x; }

// Whole seconds and the remainder are converted apart, which keeps nanoseconds exact enough even
// for long spans.
double seconds(base::Duration d) {
  auto whole = std::chrono::duration_cast<std::chrono::seconds>(d);
  return static_cast<double>(whole.count()) + static_cast<double>((d - whole).count()) / 1e9;
}

springPhysics physics(const SpringOptions& o) {
  if (!finite(o.Bounce) || !finite(o.Mass) || !finite(o.Stiffness) || !finite(o.Damping) ||
      !finite(o.Precision) || !finite(o.Velocity))
    base::Fatal("ui: spring values must be finite");
  if (o.Mass < 0 || o.Stiffness < 0 || o.Damping < 0 || o.Precision < 0 ||
      o.Duration < base::Duration::zero())
    base::Fatal("ui: spring options must not be negative");
  springPhysics p;
  p.m = o.Mass == 0 ? 1 : o.Mass;
  if (o.Stiffness != 0 || o.Damping != 0) {
    if (o.Duration != base::Duration::zero() || o.Bounce != 0)
      base::Fatal("ui: a spring takes Duration and Bounce or Stiffness and Damping, not both");
    p.k = o.Stiffness == 0 ? kDefaultStiffness : o.Stiffness;
    p.c = o.Damping == 0 ? kDefaultDamping : o.Damping;
  } else {
    if (!(o.Bounce > -1 && o.Bounce < 1)) base::Fatal("ui: spring Bounce must be between -1 and 1");
    base::Duration d = o.Duration == base::Duration::zero() ? kDefaultSpring : o.Duration;
    double w = 2 * std::numbers::pi / seconds(d);
    // Bounce 0 is critical damping, 0.5 gives a ratio of 0.5 and swings past the target, and -0.5
    // gives 2 and creeps in. With the default 500 ms and mass 1, w = 12.57, k = 157.9 and c =
    // 25.1.
    double ratio = o.Bounce >= 0 ? 1 - o.Bounce : 1 / (1 + o.Bounce);
    p.k = p.m * w * w;
    p.c = p.m * 2 * ratio * w;
  }
  // Extreme but finite options can still overflow or vanish in these quotients, which solveSpring
  // relies on being finite and above zero.
  if (!usable(p.k / p.m) || !usable(p.c / p.m))
    base::Fatal("ui: spring options exceed numerical range");
  p.eps = o.Precision == 0 ? kDefaultPrecision : o.Precision;
  return p;
}

std::pair<double, double> solveSpring(double x0, double v0, double m, double k, double c,
                                      double t) {
  if (x0 == 0 && v0 == 0) return {0, 0};
  double w0sq = k / m;
  double h = c / (2 * m);
  double d = h * h - w0sq;
  // Near critical damping the formulas below divide by almost zero, so the limit form is used.
  if (std::abs(d) < 1e-8 * w0sq) {
    double b = v0 + h * x0;
    double e = std::exp(-h * t);
    return {(x0 + b * t) * e, (v0 - h * b * t) * e};
  }
  if (d < 0) {
    double wd = std::sqrt(-d);
    double cs = (v0 + h * x0) / wd;
    double cosT = std::cos(wd * t);
    double sinT = std::sin(wd * t);
    double x = x0 * cosT + cs * sinT;
    double v = wd * (cs * cosT - x0 * sinT) - h * x;
    double e = std::exp(-h * t);
    return {x * e, v * e};
  }
  double s = std::sqrt(d);
  // Equal to -h + s, but written without subtracting two nearly equal numbers when damping is
  // strong.
  double r1 = -w0sq / (h + s);
  double r2 = -h - s;
  double a = (v0 - x0 * r2) / (r1 - r2);
  double b = x0 - a;
  double e1 = std::exp(r1 * t);
  double e2 = std::exp(r2 * t);
  return {a * e1 + b * e2, r1 * a * e1 + r2 * b * e2};
}

bool running(const channel& c) { return c.moving || c.pending; }

void restAt(channel& c, double v, base::TimePoint now) {
  c.value = v;
  c.target = v;
  c.velocity = 0;
  c.moving = false;
  c.pending = false;
  c.at = now;
}

channel restingChannel(double v, base::TimePoint at) {
  channel c;
  c.value = v;
  c.target = v;
  c.at = at;
  return c;
}

void retarget(channel& c, const Animation& a, double target) {
  c.target = target;
  c.moving = true;
  c.jumped = false;
  if (a.Duration > base::Duration::zero()) {
    c.curve = true;
    c.from = c.value;
    // From the last step, so that a delayed start begins exactly when due.
    c.start = c.at;
    c.duration = a.Duration;
    c.ease = a.Ease != nullptr ? a.Ease : EaseOut;
    return;
  }
  c.curve = false;
  springPhysics p = physics(a.Spring);
  c.m = p.m;
  c.k = p.k;
  c.c = p.c;
  c.eps = p.eps;
  // Otherwise the velocity stays as it was, so a spring redirected in flight goes on smoothly.
  if (a.Spring.Velocity != 0) c.velocity = a.Spring.Velocity;
}

void advance(channel& c, base::TimePoint now) {
  if (c.pending && now >= c.pendingAt) {
    // The old motion first runs up to the due time. With a retarget due at 100 ms and a frame at
    // 116 ms, the new motion gets exactly 16 ms.
    step(c, c.pendingAt);
    c.pending = false;
    retarget(c, c.pendingAnim, c.pendingTo);
  }
  step(c, now);
}

void step(channel& c, base::TimePoint now) {
  double dt = seconds(now - c.at);
  if (dt <= 0) {
    c.at = now;
    return;
  }
  c.at = now;
  bool jumped = c.jumped;
  c.jumped = false;
  if (c.moving && c.curve) {
    double length = seconds(c.duration);
    double p = seconds(now - c.start) / length;
    if (p >= 1) {
      c.value = c.target;
      c.velocity = 0;
      c.moving = false;
      return;
    }
    p = std::max(p, 0.0);
    double span = c.target - c.from;
    c.value = c.from + span * c.ease(static_cast<float>(p));
    // Near the ends the window is cut to 0..1, so the slope is divided by its real width.
    double hi = std::min(p + kSlope, 1.0);
    double lo = std::max(p - kSlope, 0.0);
    float rise = c.ease(static_cast<float>(hi)) - c.ease(static_cast<float>(lo));
    c.velocity = span * rise / (hi - lo) / length;
    return;
  }
  if (c.moving) {
    auto [x, v] = solveSpring(c.value - c.target, c.velocity, c.m, c.k, c.c, dt);
    c.value = x + c.target;
    c.velocity = v;
    // Both must be small: a spring passing through its target at speed is close but not at rest.
    if (std::abs(x) <= c.eps && std::abs(v) <= std::sqrt(c.k / c.m) * c.eps) {
      c.value = c.target;
      c.velocity = 0;
      c.moving = false;
    }
    return;
  }
  // A jump's velocity survives one step of at most 0.1 s, for a spring that follows at once.
  if (!(jumped && dt <= kJumpMemory)) c.velocity = 0;
}

void headFor(channel& c, const Animation& a, base::TimePoint now, double v) {
  if (a.Duration < base::Duration::zero()) {
    uint64_t rested = c.rested;
    c = restingChannel(v, now);
    c.rested = rested;
    return;
  }
  advance(c, now);
  double aim = c.pending ? c.pendingTo : c.target;
  // Lets owners repeat the same goal in each frame without restarting the curve or the delay.
  if (v == aim && (c.moving || c.pending || c.value == v)) return;
  if (a.Delay <= base::Duration::zero()) {
    c.pending = false;
    retarget(c, a, v);
    return;
  }
  // The present motion goes on until the delay ends, and a later call replaces the waiting goal.
  c.pending = true;
  c.pendingTo = v;
  c.pendingAt = now + a.Delay;
  c.pendingAnim = a;
  c.pendingAnim.Delay = base::Duration::zero();
}

bool jumpsNow(engine& rt, const Animation& a) {
  // Frame 0 is left out, so equal zeros do not count as an instant frame.
  if (rt.frame != 0 && rt.instantFrame == rt.frame) return true;
  return !a.NonMotion && rt.preferences().ReduceMotion;
}

bool scrollJumps(engine& rt) {
  if (rt.frame != 0 && rt.instantFrame == rt.frame) return true;
  return rt.preferences().ReduceMotion;
}

}  // namespace orvo::ui
