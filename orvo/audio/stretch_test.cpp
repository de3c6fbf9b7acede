/*
 * Checks the stretcher on synthetic signals whose correct output can be predicted. Each case wraps
 * a vector in a MemSource, resets the stretcher to frame 0 and pulls blocks with readStretched,
 * directly or through drain. Noise exposes a copy that is not exact, a sine shows pitch and
 * duration, and a ramp reveals which source frame is heard.
 */
#include "orvo/audio/stretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace orvo::audio {
namespace {

std::shared_ptr<const std::vector<float>> samples(std::vector<float> v) {
  return std::make_shared<const std::vector<float>>(std::move(v));
}

// Everything a stretcher yields over a source until it ends.
std::vector<float> drain(Stretcher& st, Source& src, double speed, int channels = 1) {
  std::vector<float> out;
  // The bound turns a stretcher that never reports its end into a failure instead of a hang.
  for (int i = 0; i < 100000; i++) {
    Block b = st.readStretched(src, /*pitch=*/true, speed);
    out.insert(out.end(), b.frames, b.frames + b.count * channels);
    if (b.ended) return out;
  }
  ADD_FAILURE() << "the stretcher never ended";
  return out;
}

// The magnitude of one frequency in a mono signal.
double magnitudeAt(const std::vector<float>& x, double hz, double rate) {
  // One term of a Fourier transform divided by the length, so a sine of amplitude 0.5 gives about
  // 0.25 at its own frequency.
  std::complex<double> sum;
  for (size_t n = 0; n < x.size(); n++) {
    sum += static_cast<double>(x[n]) * std::polar(1.0, -2 * std::numbers::pi * hz * n / rate);
  }
  return std::abs(sum) / static_cast<double>(x.size());
}

TEST(Stretch, SizesFollowTheRate) {
  struct Case {
    int rate, hop;
    int64_t reach;
    int step;
    int64_t capacity;
  };
  // At 44100 the divisions truncate: 44100 / 64 = 689 and 44100 / 96 = 459, hence 2 * 1148 + 1 =
  // 2297.
  for (const Case& c : {Case{16000, 250, 166, 1, 833}, Case{22050, 344, 229, 1, 1147},
                        Case{44100, 689, 459, 2, 2297}, Case{48000, 750, 500, 3, 2501}}) {
    SCOPED_TRACE(c.rate);
    Stretcher st(c.rate, 2);
    EXPECT_EQ(st.hop(), c.hop);
    EXPECT_EQ(st.reach(), c.reach);
    EXPECT_EQ(st.step(), c.step);
    EXPECT_EQ(st.capacity(), c.capacity);
  }
}

TEST(Stretch, SpeedOneCopiesTheSourceBitForBit) {
  std::vector<float> noise(20000);
  uint32_t seed = 1;
  for (float& f : noise) {
    seed = seed * 1664525u + 1013904223u;
    // Reading the wrapped 32-bit state as signed spreads the noise over about -1 to 1.
    f = static_cast<float>(static_cast<int32_t>(seed)) / 2147483648.0f;
  }
  MemSource src(samples(noise), 2);
  Stretcher st(48000, 2);
  st.reset(0, /*pitch=*/true);
  std::vector<float> out = drain(st, src, 1.0, 2);
  // The output is longer than the input: 14 blocks of 750 frames cover the 10000 source frames,
  // and a fade block follows.
  ASSERT_GE(out.size(), noise.size());
  EXPECT_TRUE(std::equal(noise.begin(), noise.end(), out.begin()));
}

TEST(Stretch, SpeedTwoHalvesTheDurationAndKeepsThePitch) {
  const int rate = 48000;
  std::vector<float> sine(rate);
  for (int i = 0; i < rate; i++) sine[i] = 0.5f * std::sin(2 * std::numbers::pi * 440 * i / rate);
  MemSource src(samples(sine), 1);
  Stretcher st(rate, 1);
  st.reset(0, /*pitch=*/true);
  std::vector<float> out = drain(st, src, 2.0);
  EXPECT_NEAR(static_cast<double>(out.size()), rate / 2, 2 * st.hop());
  // Leaves out the last two blocks, where the end of the source and the fade would blur the
  // spectrum.
  std::vector<float> body(out.begin(), out.begin() + rate / 2 - st.hop());
  double at440 = magnitudeAt(body, 440, rate);
  EXPECT_GT(at440, 0.2);
  // Playing the samples twice as fast would move the tone to 880 Hz, so little may be found there.
  EXPECT_LT(magnitudeAt(body, 880, rate), at440 / 20);
  EXPECT_LT(magnitudeAt(body, 220, rate), at440 / 20);
}

TEST(Stretch, EndsWithOneFadedBlock) {
  // At speed 2 a hop of 250 advances 500 source frames. The block at 16000 still starts before the
  // end at 16125; the next nominal position, 16500, does not, so the tail is faded.
  MemSource src(samples(std::vector<float>(16125, 0.5f)), 1);
  Stretcher st(16000, 1);
  st.reset(0, /*pitch=*/true);
  std::vector<float> last;
  Block b;
  for (int i = 0; i < 1000; i++) {
    b = st.readStretched(src, /*pitch=*/true, 2.0);
    if (b.ended) break;
    last.assign(b.frames, b.frames + b.count);
  }
  ASSERT_TRUE(b.ended);
  EXPECT_EQ(b.count, 0);
  ASSERT_EQ(last.size(), 250u);
  EXPECT_GT(last.front(), 0.49f);
  EXPECT_LT(last.back(), 0.001f);
  // Sorted when read backwards means the fade never rises.
  EXPECT_TRUE(std::is_sorted(last.rbegin(), last.rend()));
}

TEST(Stretch, SwitchingOffContinuesFromTheNaturalContinuation) {
  std::vector<float> ramp(16000);
  // Each sample's value is its own frame index, so an output value tells where it was taken from.
  for (int i = 0; i < 16000; i++) ramp[i] = static_cast<float>(i);
  MemSource src(samples(ramp), 1);
  Stretcher st(16000, 1);
  st.reset(0, /*pitch=*/true);
  float lastOn = 0;
  for (int i = 0; i < 5; i++) {
    Block b = st.readStretched(src, /*pitch=*/true, 1.5);
    ASSERT_EQ(b.count, 250);
    lastOn = b.frames[b.count - 1];
  }
  Block off = st.readStretched(src, /*pitch=*/false, 1.5);
  ASSERT_GT(off.count, 0);
  EXPECT_EQ(off.frames[0], static_cast<float>(st.segmentStart() + 250));
  // The crossfade has almost finished at its last frame, so that value is nearly the frame before
  // the continuation, apart from a trace of the old tail.
  EXPECT_NEAR(off.frames[0], lastOn + 1, 0.1);
  for (int64_t i = 1; i < off.count; i++) EXPECT_EQ(off.frames[i], off.frames[i - 1] + 1);
}

TEST(Stretch, SilenceStartsTheSegmentAtTheLowEnd) {
  MemSource src(samples(std::vector<float>(16000, 0.0f)), 1);
  Stretcher st(16000, 1);
  st.reset(0, /*pitch=*/true);
  st.readStretched(src, /*pitch=*/true, 2.0);
  // The first block is not searched and starts at frame 0.
  EXPECT_EQ(st.segmentStart(), 0);
  st.readStretched(src, /*pitch=*/true, 2.0);
  // Nominal 500, searched from 334 to 666; the continuation at 250 is outside.
  EXPECT_EQ(st.segmentStart(), 500 - 166);
}

}  // namespace
}  // namespace orvo::audio
