/*
 * Checks the spring maths, the single-value channels built on it and the premultiplied colour mix,
 * without an engine or a real clock. The spring tests compare option conversion with hand-worked
 * constants and the closed-form solution with a numeric integration. The channel tests make a
 * record rest, head it for a target at a given time and advance it to a later one, then read its
 * value, velocity and flags. A channel carries its state from call to call, so times never go
 * backwards.
 */
#include "orvo/ui/motion/motion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "orvo/ui/style/color.h"

namespace orvo::ui {
namespace {

using std::chrono::milliseconds;

// An hour past the epoch, so at(0) differs from a default-constructed time point.
const base::TimePoint kStart = base::TimePoint{} + std::chrono::hours(1);

base::TimePoint at(int ms) { return kStart + milliseconds(ms); }

Animation spring(SpringOptions o) {
  Animation a;
  a.Spring = o;
  return a;
}

Animation curve(int ms) {
  Animation a;
  a.Duration = milliseconds(ms);
  return a;
}

TEST(Spring, PhysicsTable) {
  struct row {
    const char* name;
    SpringOptions o;
    double m, k, c, eps;
  };
  // Angular frequency for a 0.5 s period: w = 12.566, so w * w = 157.914 and critical damping 2 *
  // w = 25.133 at mass 1. The bounce rows scale that damping: 0.5 gives a ratio of 1 - 0.5 = 0.5,
  // and -0.5 gives 1 / (1 - 0.5) = 2, hence 4 * w.
  const double w = 2 * M_PI / 0.5;
  const row rows[] = {
      {"zero options: the default critically damped spring", {}, 1, w * w, 2 * w, 0.001},
      {"stiffness alone takes damping 26", {.Stiffness = 300}, 1, 300, 26, 0.001},
      {"damping alone takes stiffness 170", {.Damping = 10}, 1, 170, 10, 0.001},
      {"bounce 0.5 halves the damping ratio", {.Bounce = 0.5}, 1, w * w, w, 0.001},
      {"bounce -0.5 doubles it", {.Bounce = -0.5}, 1, w * w, 4 * w, 0.001},
      {"mass scales both", {.Mass = 2, .Precision = 0.5}, 2, 2 * w * w, 4 * w, 0.5},
  };
  for (const row& r : rows) {
    springPhysics p = physics(r.o);
    EXPECT_DOUBLE_EQ(p.m, r.m) << r.name;
    EXPECT_NEAR(p.k, r.k, 1e-9) << r.name;
    EXPECT_NEAR(p.c, r.c, 1e-9) << r.name;
    EXPECT_DOUBLE_EQ(p.eps, r.eps) << r.name;
  }
  springPhysics zero = physics({});
  EXPECT_NEAR(zero.k, 157.914, 1e-3);
  EXPECT_NEAR(zero.c, 25.133, 1e-3);
}

TEST(SpringDeathTest, BadOptionsStop) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_DEATH(physics({.Mass = inf}), "ui: spring values must be finite");
  EXPECT_DEATH(physics({.Stiffness = -1}), "ui: spring options must not be negative");
  EXPECT_DEATH(physics({.Duration = milliseconds(200), .Stiffness = 300}),
               "ui: a spring takes Duration and Bounce or Stiffness and Damping, not both");
  // The bounds themselves are rejected: by the ratios in the table, 1 would leave no damping and
  // -1 would divide by zero.
  EXPECT_DEATH(physics({.Bounce = 1}), "ui: spring Bounce must be between -1 and 1");
  EXPECT_DEATH(physics({.Bounce = -1}), "ui: spring Bounce must be between -1 and 1");
  // Both values are finite and positive, but their ratio of 1e600 does not fit in a double.
  EXPECT_DEATH(physics({.Mass = 1e-300, .Stiffness = 1e300}),
               "ui: spring options exceed numerical range");
}

// x'' = -(k x + c v) / m integrated with tiny RK4 steps.
std::pair<double, double> integrate(double x, double v, double m, double k, double c, double t) {
  const int steps = 200000;
  double h = t / steps;
  auto acc = [&](double px, double pv) { return -(k * px + c * pv) / m; };
  for (int i = 0; i < steps; i++) {
    double k1x = v, k1v = acc(x, v);
    double k2x = v + h / 2 * k1v, k2v = acc(x + h / 2 * k1x, v + h / 2 * k1v);
    double k3x = v + h / 2 * k2v, k3v = acc(x + h / 2 * k2x, v + h / 2 * k2v);
    double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
    x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
    v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
  }
  return {x, v};
}

TEST(Spring, ClosedFormMatchesIntegrationInEveryRegime) {
  struct row {
    const char* name;
    double k, c;
  };
  // The sign of c * c - 4 * k picks the regime at mass 1: 0 for the first row, 100 - 680 = -580
  // for the second, 21 * w * w for the third.
  const double w = 2 * M_PI / 0.5;
  const row rows[] = {
      {"critically damped", w * w, 2 * w},
      {"under-damped", 170, 10},
      {"over-damped", w * w, 5 * w},
  };
  for (const row& r : rows) {
    for (double t : {0.05, 0.2, 0.6}) {
      auto [x, v] = solveSpring(100, -30, 1, r.k, r.c, t);
      auto [ix, iv] = integrate(100, -30, 1, r.k, r.c, t);
      EXPECT_NEAR(x, ix, 1e-6) << r.name << " at " << t;
      EXPECT_NEAR(v, iv, 1e-5) << r.name << " at " << t;
    }
  }
  EXPECT_EQ(solveSpring(0, 0, 1, 170, 26, 1), (std::pair<double, double>{0, 0}));
}

// Frame timing must not change the motion: one 100 ms step has to land where a hundred 1 ms steps
// do, up to rounding.
TEST(Spring, OneLongStepEqualsManyShortOnes) {
  channel one = restingChannel(0, at(0));
  retarget(one, spring({.Stiffness = 170, .Damping = 12}), 500);
  channel many = one;
  step(one, at(100));
  for (int ms = 1; ms <= 100; ms++) step(many, at(ms));
  EXPECT_NEAR(one.value, many.value, 1e-9 * std::abs(one.value));
  EXPECT_NEAR(one.velocity, many.velocity, 1e-9 * std::abs(one.velocity));
  EXPECT_TRUE(one.moving);
}

TEST(Channel, CurveHoldsItsEasedPathAndEndsExactly) {
  channel c = restingChannel(0, at(0));
  headFor(c, curve(300), at(0), 100);
  advance(c, at(150));
  // Half the time gives 1 - 0.5^3 = 0.875 of the way with the default easing.
  EXPECT_NEAR(c.value, 87.5, 1e-4);
  EXPECT_GT(c.velocity, 0);
  advance(c, at(300));
  EXPECT_EQ(c.value, 100);
  EXPECT_EQ(c.velocity, 0);
  EXPECT_FALSE(c.moving);
}

TEST(Channel, SpringInterruptingACurveKeepsItsVelocity) {
  channel c = restingChannel(0, at(0));
  headFor(c, curve(300), at(0), 100);
  advance(c, at(150));
  double before = c.velocity;
  ASSERT_GT(before, 0);
  // An Animation without a Duration is a spring, so this replaces the curve half way and heads
  // back to 0 while the value still moves upwards.
  headFor(c, Animation{}, at(150), 0);
  EXPECT_EQ(c.velocity, before);
  EXPECT_FALSE(c.curve);

  channel given = restingChannel(0, at(0));
  headFor(given, curve(300), at(0), 100);
  advance(given, at(150));
  headFor(given, spring({.Velocity = 400}), at(150), 0);
  EXPECT_EQ(given.velocity, 400);
}

TEST(Channel, PendingRetargetStartsAtItsDueTime) {
  channel c = restingChannel(0, at(0));
  Animation delayed = curve(100);
  delayed.Delay = milliseconds(50);
  headFor(c, delayed, at(0), 100);
  EXPECT_TRUE(c.pending);
  EXPECT_FALSE(c.moving);
  // One advance crosses the due time; a curve timed from this call instead would still be at 0.
  advance(c, at(100));
  // The curve started at 50 ms, so at 100 ms it is half way through.
  EXPECT_FALSE(c.pending);
  EXPECT_NEAR(c.value, 100 * EaseOut(0.5f), 1e-4);
}

TEST(Channel, HeadingForTheSameTargetChangesNothing) {
  channel c = restingChannel(5, at(0));
  headFor(c, Animation{}, at(10), 5);
  EXPECT_FALSE(c.moving);
  headFor(c, curve(300), at(10), 50);
  base::TimePoint started = c.start;
  // Asking again for 50 keeps the first start time, so a caller may repeat its request every frame
  // without holding the motion back.
  headFor(c, curve(300), at(40), 50);
  EXPECT_EQ(c.start, started);
  headFor(c, Animation{.Duration = milliseconds(-1)}, at(50), 7);
  EXPECT_EQ(c.value, 7);
  EXPECT_FALSE(c.moving);
}

TEST(Channel, JumpVelocitySurvivesOnlyAShortStep) {
  struct row {
    int later;
    double velocity;
  };
  for (row r : {row{50, 240}, row{150, 0}}) {
    channel c = restingChannel(0, at(0));
    c.value = c.target = 12;
    c.velocity = 240;
    c.jumped = true;
    step(c, at(r.later));
    EXPECT_EQ(c.velocity, r.velocity) << r.later << " ms";
  }
}

TEST(MixPremultiplied, TransparentEndsAddNoHue) {
  Color white = RGBA(255, 255, 255, 255);
  Color clear = RGBA(0, 0, 0, 0);
  // Mixing straight channels would give grey 128; weighted by alpha, the clear end adds nothing
  // and white stays 255, while alpha 127.5 rounds to 128.
  EXPECT_EQ(mixPremultiplied(false, 0.5f, clear, white), RGBA(255, 255, 255, 128));
  EXPECT_EQ(mixPremultiplied(false, 0.5f, RGBA(200, 10, 10, 255), clear), RGBA(200, 10, 10, 128));
  for (float t : {0.0f, 0.3f, 1.0f}) {
    // With alpha 0 at both ends there is no colour to recover, so the leftover 9s must not show
    // up.
    EXPECT_EQ(mixPremultiplied(false, t, RGBA(9, 9, 9, 0), clear), Color{}) << t;
    EXPECT_EQ(mixPremultiplied(true, t, RGBA(9, 9, 9, 0), clear), Color{}) << t;
  }
  EXPECT_EQ(mixPremultiplied(true, 0.5f, clear, white).A, 128);
}

}  // namespace
}  // namespace orvo::ui
