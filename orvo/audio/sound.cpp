/*
 * Turns encoded bytes into a Sound. DecodeSound wraps them in a reader, NewDecoder compares the
 * first bytes with the registered formats and opens the match, and ReadSound drains that decoder
 * into one vector that NewSound takes over. Stream errors come back as values, while NewSound
 * stops the program on bad arguments, so ReadSound checks the decoder's figures first.
 */
#include "orvo/audio/sound.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "orvo/audio/wav.h"

namespace orvo::audio {
namespace {

struct FormatEntry {
  std::string name;
  std::string magic;
  OpenFunc open;
};

struct Registry {
  std::mutex mu;
  std::vector<FormatEntry> formats;  // guarded by mu
};

Registry& registry() {
  // The language runs this initialiser once even when threads race. The registry is never deleted,
  // so it stays usable while other statics are destroyed at exit.
  static Registry* r = [] {
    auto* made = new Registry;
    // The four wildcards cover the RIFF size field, which differs from file to file. Being first
    // in the list, WAV is tried before formats added later.
    made->formats.push_back({"wav", "RIFF????WAVE", OpenWav});
    return made;
  }();
  return *r;
}

// A format with a longer magic can be registered but will not match.
constexpr size_t kMagicBytes = 16;

bool matches(const std::string& magic, std::span<const uint8_t> head) {
  if (magic.size() > head.size()) return false;
  for (size_t i = 0; i < magic.size(); i++) {
    // The cast matters where char is signed: a magic byte of 0x80 or above would otherwise compare
    // as negative.
    if (magic[i] != '?' && static_cast<uint8_t>(magic[i]) != head[i]) return false;
  }
  return true;
}

}  // namespace

void RegisterFormat(std::string name, std::string magic, OpenFunc open) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  r.formats.push_back({std::move(name), std::move(magic), std::move(open)});
}

Opened NewDecoder(ReadSeeker& r) {
  base::Result<int64_t> origin = r.Seek(0, Whence::Current);
  if (!origin) return {nullptr, "", origin.error()};
  uint8_t head[kMagicBytes];
  ReadResult got = ReadFull(r, head);
  // A stream shorter than 16 bytes is still matched on what it has; an empty one gives a different
  // error and ends here.
  if (got.err && !base::Is(got.err, ErrUnexpectedEnd())) return {nullptr, "", got.err};
  // The decoder has to read the same header again, from wherever the stream began, which need not
  // be 0.
  if (auto back = r.Seek(*origin, Whence::Start); !back) return {nullptr, "", back.error()};
  std::vector<FormatEntry> formats;
  {
    Registry& reg = registry();
    std::lock_guard lock(reg.mu);
    // Copied so that open runs without the lock; an opener that registers a format or opens
    // another decoder would otherwise deadlock.
    formats = reg.formats;
  }
  for (const FormatEntry& f : formats) {
    if (!matches(f.magic, std::span(head, got.n))) continue;
    base::Result<std::unique_ptr<Decoder>> d = f.open(r);
    // The first match decides: when it fails to open, later formats are not tried.
    if (!d) return {nullptr, f.name, d.error()};
    return {std::move(*d), f.name, {}};
  }
  return {nullptr, "", base::Error::New("audio: unknown format")};
}

base::Duration Sound::Duration() const {
  return base::Duration(static_cast<int64_t>(static_cast<double>(Frames()) * 1e9 / rate_));
}

Sound NewSound(std::vector<float> samples, int channels, int rate) {
  if (rate < 1) base::Fatal("audio: NewSound takes a positive sample rate");
  if (channels != 1 && channels != 2) base::Fatal("audio: NewSound takes one or two channels");
  Sound s;
  s.samples_ = std::make_shared<const std::vector<float>>(std::move(samples));
  s.channels_ = channels;
  s.rate_ = rate;
  return s;
}

base::Result<Sound> DecodeSound(std::span<const uint8_t> bytes) {
  MemReader r(bytes);
  Opened o = NewDecoder(r);
  if (o.err) return base::Fail(o.err);
  return ReadSound(*o.decoder);
}

base::Result<Sound> ReadSound(Decoder& d) {
  int channels = d.Channels();
  int rate = d.SampleRate();
  // Also protects the divisions by channels below.
  if (channels < 1 || rate < 1)
    return base::Fail(base::Error::New("audio: decoder of no channels or sample rate"));
  int keep = std::min(channels, 2);
  // The length is the stream's claim (a WAV header's, say), which a short
  // file may make gigabytes: memory follows the frames that do arrive,
  // doubling as they come, and stops at the claim so that an honest stream
  // ends with no slack.
  const int64_t len = d.Len();
  // Halving the limit keeps the product with keep, at most 2, from wrapping. An unknown or larger
  // length means no cap.
  const size_t claimed =
      len > 0 && static_cast<uint64_t>(len) <= std::numeric_limits<size_t>::max() / 2
          ? static_cast<size_t>(len) * keep
          : std::numeric_limits<size_t>::max();
  std::vector<float> samples;
  // A whole number of frames, such as 4,095 samples for three channels, and at least one frame.
  std::vector<float> buf(static_cast<size_t>(std::max(4096 / channels, 1) * channels));
  for (;;) {
    ReadResult got = d.Read(buf);
    size_t whole = got.n - got.n % channels;
    const size_t needed = samples.size() + whole / channels * keep;
    if (needed > samples.capacity()) {
      // With a claim of 6,000 samples, a first read of 4,096 reserves 4,096; the next needs 6,000
      // and gets exactly that, as the claim cuts the doubling to 8,192. If the claim was too
      // small, needed wins.
      samples.reserve(std::max(needed, std::min(claimed, 2 * samples.capacity())));
    }
    for (size_t i = 0; i < whole; i += channels) {
      for (int c = 0; c < keep; c++) samples.push_back(buf[i + c]);
    }
    // Looked at after the samples are stored, so data that arrives together with the end is kept.
    if (got.err) {
      if (!base::Is(got.err, ErrEndOfInput())) return base::Fail(got.err);
      return NewSound(std::move(samples), keep, rate);
    }
    // Less than a frame and no error would otherwise repeat for ever.
    if (got.n < static_cast<size_t>(channels)) return base::Fail(ErrNoProgress());
  }
}

}  // namespace orvo::audio
