#pragma once

// Player is a handle on one voice of a mixer: it plays a Sound from its own
// position with its own volume (linear gain), pan (-1 left to +1 right), speed
// (with or without keeping the pitch), loop and end notification. A new
// player is paused at the start with volume 1, pan 0, speed 1 and no loop.
//
//   Player p = sound.NewPlayer();
//   p.SetPan(-1).SetSpeed(1.5).SetPreservesPitch(true).Play();
//   auto cancel = p.OnEnd([] { ... });   // on a background task of its own
//
// Operations never fail: out-of-range values are clamped or ignored. A closed
// player ignores Play, Stop, Seek, SetLoop, SetLoopRange and
// SetPreservesPitch. Thread contract: thread-safe; every operation but
// Duration takes the mixer's lock, and end listeners run outside it, so a
// listener may call player operations. Copies share the one voice.

#include <functional>
#include <memory>

#include "base/clock.h"
#include "orvo/audio/sound.h"

namespace orvo::audio {

class Mixer;
struct Voice;

class Player {
 public:
  Player& Play();
  Player& Pause();
  // Rewinds to the start; a playing voice fades out from there.
  Player& Stop();
  bool Playing();
  // Listeners run when the sound reaches its end while playing; never for a
  // pause, stop, close or loop. The result removes exactly this listener.
  std::function<void()> OnEnd(std::function<void()> fn);
  // Clamped to the sound; no fade.
  Player& Seek(base::Duration d);
  // What is heard now, allowing for the audio still queued in the output,
  // folded into the loop when looping.
  base::Duration Position();
  base::Duration Duration() const;
  Player& SetVolume(double gain);
  double Volume();
  Player& SetPan(double pan);
  double Pan();
  // Factors above 16 store 16; zero, negative and non-finite ones are ignored.
  Player& SetSpeed(double factor);
  double Speed();
  Player& SetPreservesPitch(bool on);
  bool PreservesPitch();
  Player& SetLoop(bool on);
  // Turns looping on over [start, end); an end of 0 means the end of the
  // sound, and a start at or after a non-zero end loops the whole sound.
  Player& SetLoopRange(base::Duration start, base::Duration end);
  bool Loop();
  Player& Close();

 private:
  friend Player NewPlayerOn(Mixer& mixer, const Sound& sound);
  explicit Player(std::shared_ptr<Voice> v) : v_(std::move(v)) {}
  std::shared_ptr<Voice> v_;
};

// A paused player over the sound on a given mixer (the process's one, or a
// test's that is driven by hand).
Player NewPlayerOn(Mixer& mixer, const Sound& sound);

}  // namespace orvo::audio
