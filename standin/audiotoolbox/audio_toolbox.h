#pragma once

// AudioToolbox's audio queue as the stand-in answers it on this machine. A
// queue has a thread of its own that, once started, takes the enqueued
// buffers in order, "plays" each at 48,000 frames per second by the
// stand-in's clock (the wall clock, or one a test advances) and hands it back
// through the output callback on that thread. When STANDIN_AUDIO_WAV names a
// file, the played samples are written to it as a 32-bit float WAV for a
// person to listen to; otherwise they go nowhere.
//
// Install adds the C entry points to the stand-in's framework table at
// AudioToolbox's path. The test controls below make calls fail with a
// status, stop the queue from handing buffers back, and report what the
// queues did. Thread contract: every entry and control is thread-safe;
// AudioQueueDispose waits until the queue's thread has let go of the queue,
// so no callback runs after it returns.

#include <cstdint>
#include <functional>

#include "base/clock.h"

namespace standin::audiotoolbox {

inline constexpr const char* kPath =
    "/System/Library/Frameworks/AudioToolbox.framework/AudioToolbox";
inline constexpr const char* kSinkVariable = "STANDIN_AUDIO_WAV";

void Install();

// The clock queues play by; null restores the wall clock. Affects queues
// started afterwards.
void SetClock(base::Clock* clock);

enum class Call { NewOutput, AllocateBuffer, EnqueueBuffer, Start };
// Makes every later call of that kind return status (0: succeed again).
void FailWith(Call call, int32_t status);
// Whether played buffers come back through the callback.
enum class Returns : bool { Buffers, Nothing };
void SetReturns(Returns returns);

struct Stats {
  int newOutputCalls = 0;  // successful or not
  int queuesMade = 0;      // successful creations
  int queuesDisposed = 0;
  int enqueuedAtStart = 0;   // buffers enqueued when the last queue started
  int64_t framesPlayed = 0;  // over all queues
};
Stats CurrentStats();
// Blocks until pred holds for the stats (at most 30 s of real time, a guard
// against a hung test); returns the stats it last saw.
Stats WaitForStats(const std::function<bool(const Stats&)>& pred);
// Back to a clean state: no failures, buffers returned, zero stats.
void ResetForTest();

}  // namespace standin::audiotoolbox
