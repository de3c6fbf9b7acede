#pragma once

// The mixer and its voices. Behind every player stands a voice: it reads the
// player's source, converts it to the output rate of 48,000 frames per second
// by Catmull-Rom interpolation, applies the speed (directly, or through the
// stretcher when the pitch is preserved) and applies volume and pan through a
// gain matrix that changes only by 240-frame ramps. One pass of the mixer adds
// every active voice into an interleaved stereo buffer.
//
// The mixer also keeps what lets a player report the position the listener
// hears now: the frames mixed so far (total) and those still queued in the
// output device (filled, up to held).
//
// Thread contract: every field of the mixer and of its voices is guarded by
// the mixer's lock `mu`, which a pass holds throughout. End listeners are
// started on background tasks of their own and run outside the lock.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "orvo/audio/source.h"
#include "orvo/audio/stretch.h"

namespace orvo::audio {

inline constexpr int kOutputRate = 48000;
inline constexpr int kRampFrames = 240;

class Mixer;

struct EndListener {
  uint64_t id = 0;
  std::function<void()> fn;
};

struct Mark {
  int64_t out = 0;
  double pos = 0;
};

struct Voice {
  Voice(Mixer& m, std::unique_ptr<Source> source, double sampleRate, bool isMono, int64_t frames);

  // Rewinds the interpolation to frame f (the source is moved by the caller).
  void reset(int64_t f);
  // Reads one input frame into the history; false when the source has
  // nothing right now.
  bool next();
  // The interpolated frame between history slots 1 and 2.
  std::array<float, 2> sample() const;
  std::array<float, 4> gains() const;
  struct Share {
    int64_t frames = 0;
    bool drop = false;
  };
  // Adds this voice into n frames of out.
  Share play(std::span<float> out, int64_t frames);
  // The current input position: where the interpolation stands.
  double inputPosition() const;
  // The player position of an input position, folded into the loop.
  double position(double x) const;
  // The input position the listener hears now.
  double heardAt() const;
  void recordMark(int64_t out, double pos);
  // Turns pitch preservation on for the first time.
  void makeStretcher();

  Mixer& mixer;
  std::unique_ptr<Source> src;
  double rate;
  bool mono;
  int64_t length;
  bool playing = false;
  bool active = false;
  bool snap = false;
  bool fadeIn = false;
  bool closed = false;
  bool atEnd = false;
  std::vector<EndListener> onEnd;
  uint64_t nextEnd = 0;
  double volume = 1;
  double pan = 0;
  double speed = 1;
  bool pitch = false;
  bool loop = false;
  int64_t loopStart = 0;
  int64_t loopEnd = 0;
  std::array<std::array<float, 2>, 4> hist{};
  int64_t idx = 0;
  double phase = 0;
  int64_t end = -1;
  std::vector<float> in;
  const float* block = nullptr;
  int64_t inPos = 0;
  int64_t inLen = 0;
  std::unique_ptr<Stretcher> st;
  std::array<float, 4> gain{};
  std::array<float, 4> target{};
  std::array<float, 4> step{};
  int rampLeft = 0;
  std::vector<Mark> marks;
  // Whether anything was read since the last reset to frame 0.
  bool readSinceZero = false;
};

class Mixer {
 public:
  Mixer() = default;
  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // One pass into an interleaved stereo buffer; true while any voice is
  // still active. The caller holds mu.
  bool mixLocked(std::span<float> buffer);
  // mixLocked under the lock.
  bool mixFor(std::span<float> buffer);
  // The output's queue depth in frames; restarts the queue fill at 0.
  void setHeld(int64_t frames);
  bool hasActive();

  std::mutex mu;
  // Guarded by mu.
  std::vector<std::shared_ptr<Voice>> activeList;
  int64_t total = 0;
  int64_t filled = 0;
  int64_t held = 0;
  double masterGain = 1.0;
  // Called under mu by Play to wake the output; none for a mixer driven by
  // hand.
  std::function<void()> wake;
};

// The process's mixer, fed by the process's output.
Mixer& ProcessMixer();

}  // namespace orvo::audio
