/*
 * Drives a mixer by hand, without an output: voices over memory sources are put on the active list
 * and passes are pulled one at a time. Most inputs are constant, so an output sample shows the
 * gain directly, and most rates equal the output rate, so interpolation leaves the values
 * unchanged. The tests cover rate conversion, gain and ramps, clamping, looping, the heard
 * position, and how voices leave the list.
 */
#include "orvo/audio/mixer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <numbers>

#include "base/testing/patience.h"

namespace orvo::audio {
namespace {

std::shared_ptr<Voice> voiceOver(Mixer& m, std::vector<float> s, int channels, double rate) {
  // The frame count is taken before the samples are moved away.
  int64_t frames = static_cast<int64_t>(s.size()) / channels;
  auto src = std::make_unique<MemSource>(std::make_shared<const std::vector<float>>(std::move(s)),
                                         channels);
  return std::make_shared<Voice>(m, std::move(src), rate, channels == 1, frames);
}

// Starts a voice as Play does for a fresh voice: at full gain at once.
void start(Mixer& m, const std::shared_ptr<Voice>& v) {
  v->playing = true;
  v->snap = true;
  v->active = true;
  m.activeList.push_back(v);
}

std::vector<float> pass(Mixer& m, int frames) {
  std::vector<float> buf(2 * frames);
  m.mixFor(buf);
  return buf;
}

TEST(Mixer, InputStepFollowsTheRate) {
  // 480 output frames at 44,100 Hz use 480 * 44,100 / 48,000 = 441 input frames.
  for (auto [rate, expected] : {std::pair{44100.0, 441.0}, std::pair{48000.0, 480.0}}) {
    Mixer m;
    auto v = voiceOver(m, std::vector<float>(4000, 0.1f), 1, rate);
    start(m, v);
    pass(m, 480);
    EXPECT_NEAR(v->inputPosition(), expected, 1e-9) << rate;
  }
}

TEST(Mixer, MonoPannedLeftPutsRootTwoLeftAndNothingRight) {
  Mixer m;
  auto v = voiceOver(m, std::vector<float>(100, 0.5f), 1, kOutputRate);
  v->pan = -1;
  start(m, v);
  std::vector<float> buf = pass(m, 50);
  float rootTwo = static_cast<float>(std::numbers::sqrt2);
  for (int i = 0; i < 50; i++) {
    EXPECT_EQ(buf[2 * i], 0.5f * rootTwo) << i;
    EXPECT_EQ(buf[2 * i + 1], 0.0f) << i;
  }
}

TEST(Mixer, VolumeChangeRampsInEqualStepsToFrame240) {
  Mixer m;
  auto v = voiceOver(m, std::vector<float>(4000, 0.5f), 2, kOutputRate);
  v->volume = 0.2;
  start(m, v);
  // This pass settles the gain at 0.2; without it the new volume would be taken at once instead of
  // ramped.
  pass(m, 16);
  v->volume = 1.0;
  std::vector<float> buf = pass(m, 480);
  for (int i = 0; i < kRampFrames - 1; i++) {
    EXPECT_LT(buf[2 * i], 0.5f) << i;
    if (i > 0) {
      // The gain rises by 0.8 over 240 frames and the input is 0.5, so each frame adds 0.4 / 240.
      EXPECT_NEAR(buf[2 * i] - buf[2 * i - 2], 0.4f / kRampFrames, 1e-6) << i;
    }
  }
  EXPECT_EQ(buf[2 * (kRampFrames - 1)], 0.5f);
  EXPECT_EQ(buf[2 * 479], 0.5f);
  EXPECT_EQ(v->gain, v->target);
}

TEST(Mixer, SumIsClampedNotEachVoice) {
  Mixer m;
  auto loud = voiceOver(m, std::vector<float>(200, 0.5f), 2, kOutputRate);
  loud->volume = 3;
  auto against = voiceOver(m, std::vector<float>(200, -0.8f), 2, kOutputRate);
  start(m, loud);
  start(m, against);
  std::vector<float> buf = pass(m, 10);
  // 0.5 * 3 - 0.8 = 0.7. Clamping the loud voice to 1 before the sum would give 0.2.
  EXPECT_FLOAT_EQ(buf[0], 0.7f);
  auto other = voiceOver(m, std::vector<float>(200, 0.8f), 2, kOutputRate);
  start(m, other);
  buf = pass(m, 10);
  // The third voice lifts the sum to 1.5, which is clamped to 1.
  EXPECT_EQ(buf[0], 1.0f);
  EXPECT_EQ(buf[1], 1.0f);
}

TEST(Mixer, MemorySourceLoops) {
  struct Case {
    const char* name;
    int64_t start, end;
    std::vector<int> runs;  // [from, to) pairs of frames expected in order
  };
  // Both cases first play from frame 0 to the loop's end. A start beyond the end is ignored and
  // the loop returns to 0.
  for (const Case& c : {Case{"Range", 100, 200, {0, 200, 100, 200, 100, 200}},
                        Case{"StartPastLimit", 300, 200, {0, 200, 0, 200, 0, 200}}}) {
    SCOPED_TRACE(c.name);
    std::vector<float> frames(300);
    for (int i = 0; i < 300; i++) frames[i] = static_cast<float>(i);
    MemSource src(std::make_shared<const std::vector<float>>(frames), 1);
    src.setLoop(/*on=*/true, c.start, c.end);
    std::vector<float> expected;
    for (size_t r = 0; r < c.runs.size(); r += 2) {
      for (int f = c.runs[r]; f < c.runs[r + 1]; f++) expected.push_back(static_cast<float>(f));
    }
    std::vector<float> got;
    // 64 divides neither 200 nor 100, so the jumps do not line up with multiples of the chunk
    // size.
    float chunk[64];
    while (got.size() < expected.size()) {
      SourceRead r = src.read(chunk);
      ASSERT_FALSE(r.ended);
      got.insert(got.end(), chunk, chunk + r.frames);
    }
    // The last read may go past the expected frames, so the surplus is cut off.
    got.resize(expected.size());
    EXPECT_EQ(got, expected);
  }
}

TEST(Mixer, HeardPositionWaitsForTheQueuedFrames) {
  Mixer m;
  m.setHeld(1920);
  auto v = voiceOver(m, std::vector<float>(48000, 0.1f), 1, kOutputRate);
  start(m, v);
  // Three passes mix 1,536 frames, fewer than the 1,920 the output may hold, so nothing counts as
  // heard yet.
  for (int i = 0; i < 3; i++) {
    pass(m, 512);
    EXPECT_EQ(v->position(v->heardAt()), 0.0) << i;
  }
  pass(m, 512);
  // After 2,048 frames with 1,920 still queued, 128 have been heard; the position comes from
  // between the marks at 0 and 512.
  EXPECT_NEAR(v->position(v->heardAt()), 2048 - 1920, 1e-9);
}

TEST(Mixer, EmptySourceEndsInItsFirstPassAndFiresListeners) {
  Mixer m;
  auto v = voiceOver(m, {}, 1, kOutputRate);
  std::promise<void> fired;
  v->onEnd.push_back({1, [&] { fired.set_value(); }});
  start(m, v);
  std::vector<float> buf = pass(m, 64);
  EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](float f) { return f == 0; }));
  EXPECT_TRUE(m.activeList.empty());
  EXPECT_FALSE(v->playing);
  // The listener runs on a background task, so the test has to wait for it.
  EXPECT_EQ(fired.get_future().wait_for(base::testing::Patience()), std::future_status::ready);
}

TEST(Mixer, NFramesGiveNOutputFrames) {
  // One frame is shorter than the interpolation history, and 700 need more than one 256-frame
  // read.
  for (int n : {1, 5, 700}) {
    Mixer m;
    auto v = voiceOver(m, std::vector<float>(2 * n, 0.25f), 2, kOutputRate);
    start(m, v);
    std::vector<float> buf = pass(m, 1024);
    int heard = 0;
    while (heard < 1024 && buf[2 * heard] != 0) heard++;
    EXPECT_EQ(heard, n);
    // The last frame must come out at full value, not blended with the silence behind it.
    EXPECT_EQ(buf[2 * n - 2], 0.25f);
    EXPECT_TRUE(m.activeList.empty()) << n;
  }
}

TEST(Mixer, PausedVoiceFadesOutThenLeaves) {
  Mixer m;
  auto v = voiceOver(m, std::vector<float>(4000, 0.5f), 2, kOutputRate);
  start(m, v);
  pass(m, 8);
  v->playing = false;
  std::vector<float> buf = pass(m, 480);
  EXPECT_GT(buf[0], 0.0f);
  // The ramp reaches zero at frame 239, and from frame 240 the voice adds nothing and is dropped.
  EXPECT_EQ(buf[2 * kRampFrames], 0.0f);
  EXPECT_TRUE(m.activeList.empty());
  EXPECT_FALSE(v->active);
}

}  // namespace
}  // namespace orvo::audio
