#include "orvo/audio/output.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/testing/patience.h"
#include "orvo/audio/mixer.h"
#include "orvo/audio/player.h"
#include "standin/audiotoolbox/audio_toolbox.h"

namespace orvo::audio {
namespace {

namespace aq = standin::audiotoolbox;
using std::chrono::milliseconds;
using std::chrono::seconds;

Sound seconds48k(double secs) {
  return NewSound(std::vector<float>(static_cast<size_t>(secs * 48000), 0.1f), 1, 48000);
}

// Waits (in real time, for the other threads to catch up; the clock stands
// still meanwhile) until pred holds.
bool settle(const std::function<bool()>& pred) {
  return base::testing::Eventually(pred, std::chrono::microseconds(200));
}

class OutputTest : public ::testing::Test {
 protected:
  OutputTest() {
    aq::ResetForTest();
    aq::SetClock(&clock);
  }
  ~OutputTest() override {
    output.reset();
    aq::ResetForTest();
  }

  base::Duration elapsed() { return clock.Now() - start; }

  base::FakeClock clock;
  base::TimePoint start = clock.Now();
  Mixer mixer;
  // Declared last, since it is built from the mixer and the clock and both must outlive it.
  std::unique_ptr<Output> output = std::make_unique<Output>(mixer, clock);
};

TEST_F(OutputTest, QueueStartsFullAndASecondPlayOnlyWakes) {
  Player first = NewPlayerOn(mixer, seconds48k(1));
  first.Play();
  aq::Stats s = aq::WaitForStats([](const aq::Stats& s) { return s.enqueuedAtStart > 0; });
  EXPECT_EQ(s.enqueuedAtStart, 4);
  Player second = NewPlayerOn(mixer, seconds48k(1));
  second.Play();
  for (int i = 0; i < 20; i++) {
    // Two waits are due per step, the playing queue's and the output's own.
    ASSERT_TRUE(settle([&] { return clock.Pending() >= 2; }));
    clock.AdvanceToNext();
  }
  s = aq::CurrentStats();
  EXPECT_EQ(s.queuesMade, 1);
  EXPECT_EQ(s.newOutputCalls, 1);
  // The bound is 9,728 frames, about 203 ms, so both one-second sounds are still far from their
  // end.
  EXPECT_GE(s.framesPlayed, 19 * 512);
  EXPECT_TRUE(second.Playing());
}

TEST_F(OutputTest, AQueueThatKeepsItsBuffersIsReopened) {
  aq::SetReturns(aq::Returns::Nothing);
  Player p = NewPlayerOn(mixer, seconds48k(1));
  // Looping keeps the voice active, so silence cannot be what closes the queue.
  p.SetLoop(true).Play();
  clock.BlockUntilPending(2);  // the queue playing, the output waiting for a buffer
  clock.Advance(milliseconds(999));
  EXPECT_EQ(aq::CurrentStats().queuesMade, 1);
  clock.Advance(milliseconds(1));
  aq::Stats s = aq::WaitForStats([](const aq::Stats& s) { return s.queuesMade == 2; });
  EXPECT_EQ(s.queuesMade, 2);
  EXPECT_EQ(s.queuesDisposed, 1);
}

TEST_F(OutputTest, FiveSilentSecondsCloseTheDeviceAndPlayReopensIt) {
  Player p = NewPlayerOn(mixer, seconds48k(0.1));
  p.Play();
  while (true) {
    // Disposal is part of the condition because a closed device leaves fewer than two waits, and
    // the count alone would then not be reached.
    ASSERT_TRUE(settle([&] { return clock.Pending() >= 2 || aq::CurrentStats().queuesDisposed; }));
    if (aq::CurrentStats().queuesDisposed) break;
    clock.AdvanceToNext();
  }
  EXPECT_GE(elapsed(), seconds(5));
  // The sound takes 0.1 s and the silence 5 s, so closing is due near 5.1 s; the rest is room for
  // queued buffers.
  EXPECT_LT(elapsed(), milliseconds(5200));
  EXPECT_FALSE(p.Playing());
  p.Play();
  aq::Stats s = aq::WaitForStats([](const aq::Stats& s) { return s.queuesMade == 2; });
  EXPECT_EQ(s.queuesMade, 2);
}

TEST_F(OutputTest, NullDeviceKeepsTimeAndRetriesAfterTwoSeconds) {
  aq::FailWith(aq::Call::NewOutput, -66680);
  Player shortOne = NewPlayerOn(mixer, seconds48k(1));
  Player longOne = NewPlayerOn(mixer, seconds48k(3));
  std::atomic<bool> ended = false;
  shortOne.OnEnd([&] { ended = true; });
  shortOne.Play();
  longOne.Play();
  base::Duration endedAt{-1};
  base::Duration retriedAt{-1};
  while (elapsed() < seconds(3) && retriedAt.count() < 0) {
    // One wait is enough here: no queue exists, and the null device paces itself.
    ASSERT_TRUE(settle([&] { return clock.Pending() >= 1; }));
    if (endedAt.count() < 0 && !shortOne.Playing()) {
      // Playing turns false before the listener has run on its own task. The clock stands still
      // during this wait, so the time noted is still that of the end.
      ASSERT_TRUE(settle([&] { return ended.load(); }));
      endedAt = elapsed();
    }
    // The first call is the failed opening, so a count of two marks the retry.
    if (aq::CurrentStats().newOutputCalls >= 2) retriedAt = elapsed();
    clock.AdvanceToNext();
  }
  EXPECT_GE(endedAt, seconds(1));
  EXPECT_LE(endedAt, milliseconds(1010));
  EXPECT_GE(retriedAt, seconds(2));
  EXPECT_LE(retriedAt, milliseconds(2010));
  EXPECT_EQ(aq::CurrentStats().queuesMade, 0);
}

}  // namespace
}  // namespace orvo::audio
