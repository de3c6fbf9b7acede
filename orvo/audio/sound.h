#pragma once

// Sounds and their decoding. A Sound is a clip decoded once into memory
// (interleaved 32-bit floats, one or two channels) and shared freely; any
// number of players (player.h) may play it at once. Files are opened through
// a process-wide registry of formats recognised by their first bytes; WAV is
// registered when the package is first used.
//
//   base::Result<Sound> s = orvo::audio::DecodeSound(bytes);
//   if (s) s->Play().SetVolume(0.5);
//
// Thread contract: Sound is immutable and thread-safe; the registry is
// guarded by its own lock. A Decoder is used by one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/error.h"
#include "orvo/audio/stream.h"

namespace orvo::audio {

class Player;

class Decoder {
 public:
  virtual ~Decoder() = default;
  virtual int Channels() = 0;
  // Length in frames; -1 when the stream does not tell it.
  virtual int64_t Len() = 0;
  // Fills dst with interleaved samples of whole frames; the end of the stream
  // is ErrEndOfInput.
  virtual ReadResult Read(std::span<float> dst) = 0;
  virtual int SampleRate() = 0;
  virtual base::Error SetPosition(int64_t frame) = 0;
};

// Opens a decoder on a reader positioned at the start of the stream. The
// reader must outlive the decoder.
using OpenFunc = std::function<base::Result<std::unique_ptr<Decoder>>(ReadSeeker&)>;

// Appends a format; "?" in magic matches any byte, and only the first 16
// bytes of a stream are examined.
void RegisterFormat(std::string name, std::string magic, OpenFunc open);

struct Opened {
  std::unique_ptr<Decoder> decoder;  // null on failure
  std::string format;                // the matched format, also on failure
  base::Error err;
};
// Picks the first registered format whose magic matches the stream's first
// bytes; "audio: unknown format" when none does.
Opened NewDecoder(ReadSeeker& r);

class Sound {
 public:
  Sound() = default;
  std::span<const float> Samples() const { return *samples_; }
  // The samples as players share them.
  std::shared_ptr<const std::vector<float>> SharedSamples() const { return samples_; }
  int Channels() const { return channels_; }
  int Rate() const { return rate_; }
  int64_t Frames() const { return static_cast<int64_t>(samples_->size()) / channels_; }
  // Frames × 1 s ÷ rate, truncated to nanoseconds.
  base::Duration Duration() const;

  // A new paused player over the sound, on the process's mixer.
  Player NewPlayer() const;
  // NewPlayer, then Play; the player is returned for callers that want it.
  Player Play() const;

 private:
  friend Sound NewSound(std::vector<float> samples, int channels, int rate);
  std::shared_ptr<const std::vector<float>> samples_ = std::make_shared<const std::vector<float>>();
  int channels_ = 1;
  int rate_ = 1;
};

// Wraps samples made by the program itself. A rate below 1, or channels other
// than 1 and 2, stop the program.
Sound NewSound(std::vector<float> samples, int channels, int rate);

// NewDecoder over the bytes, then ReadSound.
base::Result<Sound> DecodeSound(std::span<const uint8_t> bytes);
// Reads a whole stream; of more than two channels the first two stay.
base::Result<Sound> ReadSound(Decoder& d);

}  // namespace orvo::audio
