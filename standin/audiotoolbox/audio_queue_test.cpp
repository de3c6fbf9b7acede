/*
 * Drives one queue through the registered C functions, found by name as an application would find
 * them, while a fake clock decides when time passes. Two buffers are enqueued, played and
 * returned, and the handle is then disposed. The callback runs on the queue's thread, so what it
 * collects in Returned is guarded by a mutex.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "standin/audiotoolbox/audio_toolbox.h"
#include "standin/darwin/libraries.h"

namespace standin::audiotoolbox {
namespace {

// Has to match the layout on the other side field by field: bind casts plain addresses, so the
// compiler cannot notice a difference. The same holds for Buffer.
struct Description {
  double rate;
  uint32_t format, flags, bytesPerPacket, framesPerPacket, bytesPerFrame, channels, bits, reserved;
};
struct Buffer {
  uint32_t capacity;
  void* data;
  uint32_t size;
  void* user;
  uint32_t descriptionCapacity;
  void* descriptions;
  uint32_t descriptionCount;
};
using Callback = void (*)(void*, void*, Buffer*);

struct Api {
  int32_t (*newOutput)(const Description*, Callback, void*, void*, void*, uint32_t, void**);
  int32_t (*allocate)(void*, uint32_t, Buffer**);
  int32_t (*enqueue)(void*, Buffer*, uint32_t, const void*);
  int32_t (*start)(void*, const void*);
  int32_t (*stop)(void*, uint8_t);
  int32_t (*dispose)(void*, uint8_t);
};

template <class F>
void bind(void* lib, const char* name, F& fn) {
  base::Result<void*> sym = darwin::LibrarySymbol(lib, name);
  ASSERT_TRUE(sym) << name;
  fn = reinterpret_cast<F>(*sym);
}

struct Returned {
  std::mutex mu;
  std::vector<Buffer*> buffers;
};

TEST(AudioQueue, PlaysByTheClockAndHandsBuffersBackInOrder) {
  Install();
  ResetForTest();
  base::FakeClock clock;
  SetClock(&clock);
  base::Result<void*> lib = darwin::OpenLibrary(kPath);
  ASSERT_TRUE(lib);
  Api api{};
  bind(*lib, "AudioQueueNewOutput", api.newOutput);
  bind(*lib, "AudioQueueAllocateBuffer", api.allocate);
  bind(*lib, "AudioQueueEnqueueBuffer", api.enqueue);
  bind(*lib, "AudioQueueStart", api.start);
  bind(*lib, "AudioQueueStop", api.stop);
  bind(*lib, "AudioQueueDispose", api.dispose);

  Description format{48000, 0x6C70636D, 1, 8, 1, 8, 2, 32, 0};
  Returned returned;
  Callback back = [](void* user, void*, Buffer* b) {
    auto* r = static_cast<Returned*>(user);
    std::lock_guard lock(r->mu);
    r->buffers.push_back(b);
  };
  void* q = nullptr;
  // A forced status comes back as it is, and setting 0 lets the next call succeed.
  FailWith(Call::NewOutput, -50);
  EXPECT_EQ(api.newOutput(&format, back, &returned, nullptr, nullptr, 0, &q), -50);
  FailWith(Call::NewOutput, 0);
  ASSERT_EQ(api.newOutput(&format, back, &returned, nullptr, nullptr, 0, &q), 0);
  Buffer* a = nullptr;
  Buffer* b = nullptr;
  ASSERT_EQ(api.allocate(q, 4096, &a), 0);
  ASSERT_EQ(api.allocate(q, 4096, &b), 0);
  EXPECT_EQ(a->capacity, 4096u);
  a->size = b->size = 4096;  // 512 frames each
  ASSERT_EQ(api.enqueue(q, a, 0, nullptr), 0);
  ASSERT_EQ(api.enqueue(q, b, 0, nullptr), 0);
  // One byte more than the capacity is refused and so does not count in enqueuedAtStart, which
  // stays 2.
  b->size = 4097;
  EXPECT_NE(api.enqueue(q, b, 0, nullptr), 0);
  b->size = 4096;
  ASSERT_EQ(api.start(q, nullptr), 0);
  EXPECT_EQ(CurrentStats().enqueuedAtStart, 2);

  // Waits until the queue's thread has set its timer. Advancing earlier would let the time pass
  // before the buffer began to play.
  clock.BlockUntilPending(1);
  // 512 frames last 10,666,666 ns at 48,000 a second, rounded down. This stops one nanosecond
  // short, and the next step completes it.
  clock.Advance(base::Duration(10'666'665));
  EXPECT_EQ(CurrentStats().framesPlayed, 0);
  clock.Advance(base::Duration(1));
  EXPECT_EQ(WaitForStats([](const Stats& s) { return s.framesPlayed == 512; }).framesPlayed, 512);
  clock.BlockUntilPending(1);
  clock.Advance(base::Duration(10'666'666));
  Stats s = WaitForStats([](const Stats& s) { return s.framesPlayed == 1024; });
  EXPECT_EQ(s.framesPlayed, 1024);
  {
    std::lock_guard lock(returned.mu);
    EXPECT_EQ(returned.buffers, (std::vector<Buffer*>{a, b}));
  }
  api.stop(q, 1);
  ASSERT_EQ(api.dispose(q, 1), 0);
  EXPECT_EQ(CurrentStats().queuesDisposed, 1);
  // After the disposal the handle is no longer found, so even a valid buffer is refused.
  EXPECT_NE(api.enqueue(q, a, 0, nullptr), 0);
  ResetForTest();
}

}  // namespace
}  // namespace standin::audiotoolbox
