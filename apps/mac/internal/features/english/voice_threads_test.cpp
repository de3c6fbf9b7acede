#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "apps/mac/internal/features/english/test_folder.h"
#include "apps/mac/internal/features/english/voice.h"
#include "base/testing/patience.h"

namespace kuvo::features::english {
namespace {

using namespace std::chrono_literals;

// A fetch that counts requests by path and fails for texts beginning "bad".
struct fakeEngine {
  std::mutex mu;
  std::vector<std::string> paths;

  Voice::getFunc get() {
    return [this](const base::Context&, std::string_view path) -> base::Result<std::string> {
      std::lock_guard lock(mu);
      paths.emplace_back(path);
      if (path.find("text=bad") != std::string_view::npos)
        return base::Fail(base::Error::New("no"));
      return std::string("RIFF....WAVE");
    };
  }
  size_t count() {
    std::lock_guard lock(mu);
    return paths.size();
  }
};

// A player that, when holding, plays until its reading is cancelled.
struct fakePlayer {
  std::atomic<int> plays{0};
  std::atomic<bool> hold{false};
  std::vector<std::string> files;  // written by the reading thread, read after it ended

  Voice::playFunc func() {
    return [this](const base::Context& ctx, const std::string& path) -> base::Error {
      files.push_back(path);
      ++plays;
      if (!hold) return {};
      ctx.Wait();
      return ctx.Err();
    };
  }
  bool waitFor(int n) {
    return base::testing::Eventually([&] { return plays.load() >= n; });
  }
};

struct voiceFixture {
  base::FakeClock clock;
  fakeEngine engine;
  fakePlayer player;
  Voice voice{engine.get(), Voice::Options{.play = player.func(),
                                           .run = [](std::function<void()> fn) { fn(); },
                                           .clock = &clock}};
};

TEST(VoiceTest, RepeatsWithPauses) {
  voiceFixture f;
  EXPECT_TRUE(f.voice.Say("Hello", "1", 0));
  EXPECT_EQ(f.player.plays.load(), 1);

  auto said = std::async(std::launch::async, [&] { return f.voice.Say("Hello", "1", 3); });
  for (int pause = 1; pause <= 2; ++pause) {
    f.clock.BlockUntilPending(1);
    EXPECT_EQ(f.player.plays.load(), 1 + pause);
    f.clock.Advance(799ms);
    EXPECT_EQ(f.player.plays.load(), 1 + pause);
    f.clock.Advance(1ms);
    ASSERT_TRUE(f.player.waitFor(2 + pause));
  }
  EXPECT_TRUE(said.get());
  EXPECT_EQ(f.player.plays.load(), 4);
  EXPECT_FALSE(f.voice.Reading());
}

TEST(VoiceTest, StopDuringThePauseEndsTheReading) {
  voiceFixture f;
  auto said = std::async(std::launch::async, [&] { return f.voice.Say("Hello", "1", 2); });
  f.clock.BlockUntilPending(1);
  EXPECT_TRUE(f.voice.Reading());
  f.voice.Stop();
  EXPECT_FALSE(said.get());
  EXPECT_EQ(f.player.plays.load(), 1);
  EXPECT_FALSE(f.voice.Reading());
}

TEST(VoiceTest, ASecondReadingStopsTheFirstAndKeepsItsOwnFlag) {
  voiceFixture f;
  f.player.hold = true;
  auto first = std::async(std::launch::async, [&] { return f.voice.Say("one", "1", 1); });
  ASSERT_TRUE(f.player.waitFor(1));
  auto second = std::async(std::launch::async, [&] { return f.voice.Say("two", "1", 1); });
  EXPECT_FALSE(first.get());
  ASSERT_TRUE(f.player.waitFor(2));
  EXPECT_TRUE(f.voice.Reading()) << "the first reading's end left the second alone";
  f.voice.Stop();
  EXPECT_FALSE(second.get());
  EXPECT_FALSE(f.voice.Reading());
}

TEST(VoiceTest, FetchesOncePerTextAndRate) {
  voiceFixture f;
  EXPECT_TRUE(f.voice.Say("a & b c", "1", 1));
  EXPECT_TRUE(f.voice.Say("a & b c", "1", 1));
  f.voice.Preload("a & b c", "1");
  EXPECT_EQ(f.engine.count(), 1u);
  EXPECT_TRUE(f.voice.Say("a & b c", "0.5", 1));
  ASSERT_EQ(f.engine.count(), 2u);
  EXPECT_EQ(f.engine.paths[0], "/api/audio?text=a+%26+b+c&rate=1");
  EXPECT_EQ(f.engine.paths[1], "/api/audio?text=a+%26+b+c&rate=0.5");
  EXPECT_TRUE(f.voice.Say("other", "1", 1));  // fetched at the same instant: a file of its own
  EXPECT_EQ(f.player.files.size(), 4u);
  EXPECT_EQ(std::set<std::string>(f.player.files.begin(), f.player.files.end()).size(), 3u);
  EXPECT_EQ(Voice::requestPath("it's ~ok/ü", "0.75"),
            "/api/audio?text=it%27s+~ok%2F%C3%BC&rate=0.75");
}

TEST(VoiceTest, FailedUntilALaterGoodFetch) {
  voiceFixture f;
  EXPECT_FALSE(f.voice.Say("bad one", "1", 1));
  EXPECT_TRUE(f.voice.Failed());
  EXPECT_FALSE(f.voice.Reading());
  EXPECT_EQ(f.player.plays.load(), 0);
  f.voice.Preload("fine", "1");
  EXPECT_TRUE(f.voice.Failed()) << "a preload is no reading";
  EXPECT_TRUE(f.voice.Say("fine", "1", 1));
  EXPECT_FALSE(f.voice.Failed());
}

}  // namespace
}  // namespace kuvo::features::english
