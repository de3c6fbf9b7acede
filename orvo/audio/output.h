#pragma once

// The output task: one per mixer, started by the first Play, on a system
// thread of its own. While some voice is active it opens the output device,
// asks the mixer for one buffer after another and hands each to the device;
// after five seconds of passes with no active voice it closes the device and
// sleeps until the next Play. The device is AudioToolbox's audio queue (32-bit
// float stereo at 48,000 frames per second, 40 ms queued); when that cannot be
// opened a null device keeps time on the clock without sound, so players still
// advance, end and notify, and the real device is tried again after 2 s.
//
//   Output out(mixer, base::RealClock());   // mixer.wake now reaches it
//
// Time comes from the injected clock: the null device's pacing, the wait for
// a free audio-queue buffer (1 s) and, through the stand-in, the queue's
// playing, so tests run on a FakeClock. Thread contract: wake is called under
// the mixer lock from any thread; destroying the Output (tests only; the
// process's one lives for good) stops the task and waits for it.

#include <memory>

#include "base/clock.h"

namespace orvo::audio {

class Mixer;

class Output {
 public:
  // Points mixer.wake at this output; the mixer must outlive it.
  Output(Mixer& mixer, base::Clock& clock);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // The first call starts the task; every call leaves one wake signal
  // pending (one already pending is enough). Never waits.
  void wake();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace orvo::audio
