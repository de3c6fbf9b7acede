/*
 * Drives players on a mixer that has no output: the tests mix buffers by hand, so a position moves
 * by exactly the frames asked for and neither clock nor device is involved. End listeners are the
 * exception, as they run on another task and have to be waited for in real time.
 */
#include "orvo/audio/player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>

#include "base/testing/patience.h"
#include "orvo/audio/mixer.h"

namespace orvo::audio {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A mono sound of the given seconds at 1,000 frames per second.
Sound tone(double secs, int rate = 1000) {
  return NewSound(std::vector<float>(static_cast<size_t>(secs * rate), 0.25f), 1, rate);
}

// Each pass mixes one stereo buffer, hence two floats per frame; the default 480 frames are 10 ms
// at 48,000 per second.
void passes(Mixer& m, int count, int frames = 480) {
  std::vector<float> buf(2 * frames);
  for (int i = 0; i < count; i++) m.mixFor(buf);
}

TEST(Player, SettersClampOrIgnore) {
  Mixer m;
  Player p = NewPlayerOn(m, tone(1));
  struct Case {
    double in, speed;
  };
  double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {Case{0, 1}, Case{-2, 1}, Case{inf, 1}, Case{std::nan(""), 1}, Case{40, 16},
                        Case{0.5, 0.5}}) {
    // Going back to 1 first makes an ignored value read as 1 instead of the previous case's speed.
    p.SetSpeed(1).SetSpeed(c.in);
    EXPECT_EQ(p.Speed(), c.speed) << c.in;
  }
  EXPECT_EQ(p.SetVolume(-1).Volume(), 0);
  EXPECT_EQ(p.SetPan(5).Pan(), 1);
  EXPECT_EQ(p.SetPan(-5).Pan(), -1);
}

TEST(Player, LoopRangeAndSeekAreClampedToTheSound) {
  struct Case {
    milliseconds start, end;
    milliseconds heard;  // 200 ms after a seek to 2.9 s
  };
  // Playing 200 ms from 2.9 s would reach 3.1 s, 100 ms past the end. The reversed range loops the
  // whole sound and gives 0.1 s; the range from 1 s to the end gives 1.1 s; the last is clamped to
  // 0 to 3 s and gives 0.1 s again.
  for (const Case& c : {Case{seconds(2), seconds(1), milliseconds(100)},
                        Case{seconds(1), seconds(0), milliseconds(1100)},
                        Case{seconds(-1), seconds(9), milliseconds(100)}}) {
    Mixer m;
    Player p = NewPlayerOn(m, tone(3, 48000));
    p.SetLoopRange(c.start, c.end).Seek(milliseconds(2900)).Play();
    EXPECT_TRUE(p.Loop());
    passes(m, 20);
    EXPECT_EQ(p.Position(), c.heard) << c.start.count() << " " << c.end.count();
  }
  Mixer m;
  Player p = NewPlayerOn(m, tone(3));
  EXPECT_EQ(p.Seek(seconds(10)).Position(), seconds(3));
  EXPECT_EQ(p.Seek(seconds(-10)).Position(), seconds(0));
  EXPECT_EQ(p.Seek(milliseconds(1500)).Position(), milliseconds(1500));
  EXPECT_EQ(p.Duration(), seconds(3));
}

TEST(Player, EndListenersOnlyAtARealEndAndFreeToCallThePlayer) {
  Mixer m;
  // These are 480 frames: the first pass uses them up and the second asks beyond the end.
  Player p = NewPlayerOn(m, tone(0.01, 48000));
  std::promise<bool> ended;
  // Playing takes the mixer's lock, so this would hang if listeners ran under it. The value handed
  // over also shows that playing was cleared before the notification.
  p.OnEnd([&] { ended.set_value(p.Playing()); });
  auto cancelled = p.OnEnd([] { ADD_FAILURE() << "a removed listener ran"; });
  cancelled();
  p.Play();
  EXPECT_TRUE(p.Playing());
  passes(m, 2);
  std::future<bool> f = ended.get_future();
  ASSERT_EQ(f.wait_for(base::testing::Patience()), std::future_status::ready);
  EXPECT_FALSE(f.get());
  EXPECT_FALSE(p.Playing());
  EXPECT_TRUE(m.activeList.empty());

  // Play after the end rewinds; Play while playing changes nothing.
  p.Play().Play();
  // Two calls to Play must leave one entry, not two.
  EXPECT_EQ(m.activeList.size(), 1u);
  EXPECT_EQ(p.Position(), seconds(0));
}

TEST(Player, PauseStopCloseAndLoopsNeverNotify) {
  for (const char* how : {"pause", "stop", "close", "loop"}) {
    SCOPED_TRACE(how);
    Mixer m;
    // At 960 frames, one pass stops halfway, so pause, stop and close act before the end. The
    // looping case goes round about five times in its eleven passes.
    Player p = NewPlayerOn(m, tone(0.02, 48000));
    bool fired = false;
    p.OnEnd([&] { fired = true; });
    if (std::string(how) == "loop") p.SetLoop(true);
    p.Play();
    passes(m, 1);
    if (std::string(how) == "pause") p.Pause();
    if (std::string(how) == "stop") p.Stop();
    if (std::string(how) == "close") p.Close();
    passes(m, 10);
    // The later passes give a fading voice time to finish and leave the list; only the looping one
    // stays.
    EXPECT_EQ(m.activeList.empty(), std::string(how) != "loop");
    EXPECT_FALSE(fired);
  }
}

TEST(Player, WakesTheOutputWhenItJoinsTheMixer) {
  Mixer m;
  int wakes = 0;
  m.wake = [&] { wakes++; };
  Player p = NewPlayerOn(m, tone(1, 48000));
  p.Play();
  // Already playing, so this returns before it reaches the wake.
  p.Play();
  EXPECT_EQ(wakes, 1);
  p.Pause();
  p.Play();  // still in the list while fading out
  EXPECT_EQ(wakes, 1);
  p.Close().Play();
  EXPECT_FALSE(p.Playing());
}

TEST(Player, PitchPreservedSpeedMovesThePositionAtTheSpeed) {
  Mixer m;
  std::vector<float> s(48000);
  for (size_t i = 0; i < s.size(); i++) s[i] = 0.3f * std::sin(0.05f * static_cast<float>(i));
  Player p = NewPlayerOn(m, NewSound(s, 1, 48000));
  p.SetSpeed(2).SetPreservesPitch(true).Play();
  passes(m, 20);  // 200 ms of output
  // At speed 2, 200 ms of output uses up 0.4 s of the sound, give or take 20 ms.
  EXPECT_NEAR(std::chrono::duration<double>(p.Position()).count(), 0.4, 0.02);
  passes(m, 40);
  // By now 600 ms have been mixed, enough for 1.2 s of a one-second sound.
  EXPECT_FALSE(p.Playing());
}

}  // namespace
}  // namespace orvo::audio
