/*
 * Checks how decoded streams become sounds, mostly through a fake decoder whose samples, read size
 * and claimed length each test picks, so that short reads and false lengths can be provoked. The
 * format tests use the process-wide registry, where anything added stays for the tests that
 * follow.
 */
#include "orvo/audio/sound.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace orvo::audio {
namespace {

// A decoder over fixed frames, handing out at most `step` samples per read.
class FakeDecoder final : public Decoder {
 public:
  FakeDecoder(std::vector<float> s, int channels, size_t step)
      : s_(std::move(s)), channels_(channels), step_(step) {}
  int Channels() override { return channels_; }
  int64_t Len() override { return claim; }
  int SampleRate() override { return 100; }
  ReadResult Read(std::span<float> dst) override {
    // The smallest of the room, the step and what is left; it reaches 0 at the end of the samples,
    // or at once for a step of 0.
    size_t n = std::min({dst.size(), step_, s_.size() - at_});
    if (n == 0) return {0, ErrEndOfInput()};
    std::copy_n(s_.begin() + at_, n, dst.begin());
    at_ += n;
    return {n, {}};
  }
  base::Error SetPosition(int64_t) override { return {}; }

  int64_t claim = -1;  // the length the stream says it has

 private:
  std::vector<float> s_;
  int channels_;
  size_t step_;
  size_t at_ = 0;
};

TEST(Sound, FourChannelsKeepTheFirstTwoAndDropAPartialFrame) {
  // Ten samples make two frames of four with two left over; 1, 2 and 5, 6 are the first two
  // channels of those frames.
  FakeDecoder d({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 4, 10);
  base::Result<Sound> s = ReadSound(d);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Channels(), 2);
  EXPECT_EQ(std::vector<float>(s->Samples().begin(), s->Samples().end()),
            (std::vector<float>{1, 2, 5, 6}));
  EXPECT_EQ(s->Rate(), 100);
}

// A stream's length is only its claim: memory goes to the frames that come.
TEST(Sound, AClaimedLengthReservesNoMoreThanTheFramesThatCome) {
  // An unknown length, the true one, one far beyond the data, and two near the limit: doubled for
  // two channels, the largest comes to 2^64 - 2, which still fits a 64-bit size_t.
  for (int64_t claim : {int64_t{-1}, int64_t{3}, int64_t{1} << 32, int64_t{1} << 62,
                        std::numeric_limits<int64_t>::max()}) {
    SCOPED_TRACE(claim);
    FakeDecoder d({1, 2, 3, 4, 5, 6}, 2, 10);
    d.claim = claim;
    base::Result<Sound> s = ReadSound(d);
    ASSERT_TRUE(s) << s.error().Message();
    EXPECT_EQ(s->Frames(), 3);
    // Six samples arrive, so 16 leaves room for another growth policy but not for memory taken on
    // a false claim.
    EXPECT_LE(s->SharedSamples()->capacity(), 16u);
  }
}

TEST(Sound, ReadWithoutProgressFails) {
  // One sample per read is never a whole stereo frame, so the first read already fails.
  FakeDecoder d({1, 2, 3}, 2, 1);
  EXPECT_TRUE(base::Is(ReadSound(d).error(), ErrNoProgress()));
}

TEST(Sound, MagicLongerThanTheInputDoesNotMatch) {
  RegisterFormat("short", "RIFF?", [](ReadSeeker&) -> base::Result<std::unique_ptr<Decoder>> {
    return base::Fail(base::Error::New("short opened"));
  });
  // WAV is tried first, but its magic has twelve bytes and only ten are here, so the five-byte one
  // matches.
  std::vector<uint8_t> ten = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A'};
  MemReader r(ten);
  Opened o = NewDecoder(r);
  EXPECT_EQ(o.format, "short");
  EXPECT_EQ(o.err.Message(), "short opened");

  std::vector<uint8_t> other = {'X', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A'};
  MemReader r2(other);
  EXPECT_EQ(NewDecoder(r2).err.Message(), "audio: unknown format");
  MemReader empty({});
  // An empty stream fails while its head is read, before formats are compared.
  EXPECT_TRUE(base::Is(NewDecoder(empty).err, ErrEndOfInput()));
}

TEST(Sound, DurationTruncatesToNanoseconds) {
  // One frame at 3 per second is 333,333,333.3 ns, and the fraction is dropped.
  EXPECT_EQ(NewSound(std::vector<float>(1, 0), 1, 3).Duration(), base::Duration(333333333));
  // Two channels make these 48,000 frames, not 96,000.
  EXPECT_EQ(NewSound(std::vector<float>(96000, 0), 2, 48000).Duration(), std::chrono::seconds(1));
}

TEST(SoundDeathTest, NonPositiveRateStops) {
  // The call stops the process, so it runs in a child process whose error output is matched.
  EXPECT_DEATH(NewSound({}, 1, 0), "audio: NewSound takes a positive sample rate");
}

}  // namespace
}  // namespace orvo::audio
