#include "tools/audio_demo/demo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <thread>

#include "base/files.h"
#include "base/testing/patience.h"
#include "orvo/audio/mixer.h"
#include "orvo/audio/output.h"
#include "standin/audiotoolbox/audio_toolbox.h"

namespace kuvo::audio_demo {
namespace {

namespace aq = standin::audiotoolbox;

// A 16-bit mono WAV of a 440 Hz sine at half scale.
std::vector<uint8_t> sineWav(int frames, int rate) {
  std::vector<uint8_t> b;
  auto u16 = [&](unsigned v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  auto text = [&](const char* s) {
    for (int i = 0; i < 4; i++) b.push_back(static_cast<uint8_t>(s[i]));
  };
  text("RIFF");
  u32(36 + 2 * frames);
  text("WAVE");
  text("fmt ");
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  text("data");
  u32(2 * frames);
  for (int i = 0; i < frames; i++) {
    double v = 0.5 * std::sin(2 * std::numbers::pi * 440 * i / rate);
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))));
  }
  return b;
}

TEST(Demo, PlaysStretchedAndPannedLeftIntoTheFileSink) {
  std::filesystem::path sink =
      std::filesystem::temp_directory_path() / ("audio_demo_" + std::to_string(getpid()) + ".wav");
  setenv(aq::kSinkVariable, sink.c_str(), /*overwrite=*/1);
  aq::ResetForTest();
  base::FakeClock clock;
  aq::SetClock(&clock);
  orvo::audio::Mixer mixer;
  auto output = std::make_unique<orvo::audio::Output>(mixer, clock);

  const int frames = 24000;  // half a second
  std::atomic<bool> ended = false;
  std::vector<uint8_t> wav = sineWav(frames, 48000);
  base::Result<orvo::audio::Player> player =
      Start(wav, Options{}, mixer, [&ended] { ended = true; });
  ASSERT_TRUE(player) << player.error().Message();

  auto settle = [](const std::function<bool()>& pred) {
    return base::testing::Eventually(pred, std::chrono::microseconds(200));
  };
  // The end listener runs on a task of its own and the queue plays on its own
  // thread, so how far the clock has gone when either is seen depends on the
  // scheduler. The test only stops once the sound has ended and the queue has
  // played well past its last frame; what it checks below is where the sound
  // ends inside what was played, which does not depend on when it stopped.
  const size_t stretched = frames * 2 / 3;
  const size_t fade = 750;
  auto playedPastTheEnd = [&] {
    return ended && aq::CurrentStats().framesPlayed >= int64_t(stretched + fade + 512);
  };
  while (!playedPastTheEnd()) {
    ASSERT_TRUE(settle([&] { return clock.Pending() >= 2; }));
    clock.AdvanceToNext();
  }
  output.reset();
  aq::ResetForTest();

  base::Result<std::string> file = base::ReadFile(sink.string());
  std::filesystem::remove(sink);
  ASSERT_TRUE(file);
  ASSERT_GT(file->size(), 44u);
  size_t played = (file->size() - 44) / 8;
  std::vector<float> samples(played * 2);
  std::memcpy(samples.data(), file->data() + 44, samples.size() * 4);

  // 24,000 frames at speed 1.5 are 16,000, and the final fade block is at
  // most 750 more; silence follows until the queue stopped.
  size_t audible = played;
  while (audible > 0 && samples[2 * (audible - 1)] == 0.0f) audible--;
  EXPECT_GE(audible, stretched);
  EXPECT_LE(audible, stretched + fade);
  EXPECT_GT(played, audible);
  std::complex<double> at440;
  for (size_t i = 0; i < stretched; i++) {
    at440 += static_cast<double>(samples[2 * i]) *
             std::polar(1.0, -2 * std::numbers::pi * 440 * static_cast<double>(i) / 48000);
  }
  EXPECT_GT(std::abs(at440) / stretched, 0.3);  // 0.5 × √2 ÷ 2 when whole
  for (size_t i = 0; i < played; i++) ASSERT_EQ(samples[2 * i + 1], 0.0f) << i;
}

}  // namespace
}  // namespace kuvo::audio_demo
