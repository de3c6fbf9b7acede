#pragma once

// The toolkit's one description of motion, Animation, and the animated
// scalar every moving value is made of, channel. A channel moves along an
// eased curve of fixed length or under a damped spring solved in closed
// form, so where it is at a time does not depend on how often it was
// stepped. It keeps its velocity when it is pointed somewhere else, and it
// can hold a retarget until a delay has passed.
//
//   channel ch = restingChannel(0, now);
//   headFor(ch, Animation{}, now, 100);   // the default spring towards 100
//   advance(ch, later);                   // once per frame, with the frame time
//   if (ch.moving || ch.pending) rt.animating = true;
//
// A channel never asks for frames itself: its owner does while it moves.
// Bad spring options are programming errors of the view and stop the
// program with a "ui: spring ..." message.
//
// Thread contract: values only; channels live on the UI thread with their
// owners.

#include <cstdint>
#include <utility>

#include "base/clock.h"

namespace orvo::ui {

class engine;

// Eased progress of a progress from 0 to 1.
using Easing = float (*)(float);

// 1 - (1 - x)^3: fast start, gentle arrival; the default of eased curves.
float EaseOut(float x);
// The identity.
float Linear(float x);

// A spring, given either by its perceived Duration and Bounce or by
// Stiffness and Damping (each with Mass), never by both. Zero fields take
// the defaults: 500 ms without bounce, or stiffness 170 and damping 26.
struct SpringOptions {
  base::Duration Duration{};
  double Bounce = 0;  // strictly between -1 and 1; above 0 bounces
  double Mass = 0;    // 0 means 1
  double Stiffness = 0;
  double Damping = 0;
  double Precision = 0;  // distance within which it rests; 0 means 0.001
  float Velocity = 0;    // units per second at the start; 0 keeps the current

  bool operator==(const SpringOptions&) const = default;
};

// A positive Duration is an eased curve of that length; zero is the spring
// in Spring (the zero Animation is the default spring); negative ones are
// refused where an animation is asked for.
struct Animation {
  base::Duration Duration{};
  Easing Ease = nullptr;  // none means EaseOut
  SpringOptions Spring;
  base::Duration Delay{};  // a positive delay holds a retarget that long
  bool Oklab = false;      // colours mix in Oklab instead of extended sRGB
  bool NonMotion = false;  // not motion: reduced motion does not make it jump

  bool operator==(const Animation&) const = default;
};

// Mass, stiffness, damping and rest precision of a validated spring.
struct springPhysics {
  double m = 0, k = 0, c = 0, eps = 0;
};
// Validates and completes o; stops the program on bad options.
springPhysics physics(const SpringOptions& o);

struct channel {
  double value = 0, velocity = 0, target = 0;
  base::TimePoint at;  // time of the last step
  bool moving = false;
  double m = 0, k = 0, c = 0, eps = 0;  // the running spring
  bool curve = false;                   // the running motion is an eased curve
  double from = 0;
  base::TimePoint start;
  base::Duration duration{};
  Easing ease = nullptr;
  bool pending = false;  // a delayed retarget waits
  double pendingTo = 0;
  base::TimePoint pendingAt;
  Animation pendingAnim;
  uint64_t rested = 0;  // frame in which the owner saw it come to rest
  bool jumped = false;  // the last change was a jump, whose velocity the next step may keep
};

// A channel at rest at v.
channel restingChannel(double v, base::TimePoint at);
// Whether c moves or waits for a delayed retarget.
bool running(const channel& c);
// Brings c to rest at v now, keeping its other records.
void restAt(channel& c, double v, base::TimePoint now);
// Points c at target now (velocity kept for springs).
void retarget(channel& c, const Animation& a, double target);
// Starts a pending retarget whose time has come, then steps to now.
void advance(channel& c, base::TimePoint now);
// Moves c from its last step to now.
void step(channel& c, base::TimePoint now);
// Heads c for v with a: a negative duration jumps, a delay waits, a target
// already headed for changes nothing.
void headFor(channel& c, const Animation& a, base::TimePoint now, double v);
// The spring's displacement and velocity after t seconds.
std::pair<double, double> solveSpring(double x0, double v0, double m, double k, double c, double t);
// A time span in seconds.
double seconds(base::Duration d);

// The motion policy: a animates unless the window asks for reduced motion
// (and a is not NonMotion) or the view disabled animations in this frame.
bool jumpsNow(engine& rt, const Animation& a);
// Scroll, reveal and snap glides jump under reduced motion whatever
// NonMotion says, and in an instant frame.
bool scrollJumps(engine& rt);

}  // namespace orvo::ui
