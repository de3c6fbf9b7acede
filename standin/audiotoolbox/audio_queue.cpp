/*
 * Plays enqueued audio buffers against a clock and offers the C functions that Install registers
 * under kPath. AudioQueueNewOutput stores a Queue in the shared Controls, and its address is the
 * handle that find turns back into a shared pointer. The first AudioQueueStart gives the queue its
 * thread, play, which takes pending buffers in order, waits out their length, writes them to the
 * Sink, hands them back and updates the Stats. Controls::mu guards the map and the test settings,
 * Queue::mu the playing state. A queue takes its clock when it is made, so SetClock has to come
 * before that.
 */
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "base/go.h"
#include "standin/audiotoolbox/audio_toolbox.h"
#include "standin/darwin/libraries.h"

namespace standin::audiotoolbox {
namespace {

using OSStatus = int32_t;

// Callers pass a pointer to their own struct of this layout, so the order and width of the fields
// are part of the binary interface.
struct StreamDescription {
  double mSampleRate;
  uint32_t mFormatID;
  uint32_t mFormatFlags;
  uint32_t mBytesPerPacket;
  uint32_t mFramesPerPacket;
  uint32_t mBytesPerFrame;
  uint32_t mChannelsPerFrame;
  uint32_t mBitsPerChannel;
  uint32_t mReserved;
};

// Shared with the caller in memory: it fills in the data and its byte size, and the callback gets
// the same pointer back. The layout may not change.
struct QueueBuffer {
  uint32_t mAudioDataBytesCapacity;
  void* mAudioData;
  uint32_t mAudioDataByteSize;
  void* mUserData;
  uint32_t mPacketDescriptionCapacity;
  void* mPacketDescriptions;
  uint32_t mPacketDescriptionCount;
};

using OutputCallback = void (*)(void* userData, void* queue, QueueBuffer* buffer);

constexpr OSStatus kParamError = -50;
constexpr int kRate = 48000;

// Held by the map in Controls and by the playing thread, so it lives until both have let go.
struct Queue {
  OutputCallback callback = nullptr;
  void* userData = nullptr;
  base::Clock* clock = nullptr;
  // Unique pointers keep each buffer at its address when the vector grows; callers hold those
  // addresses.
  std::vector<std::unique_ptr<QueueBuffer>> owned;
  std::vector<std::unique_ptr<uint8_t[]>> data;
  std::mutex mu;
  std::condition_variable cv;
  std::deque<QueueBuffer*> pending;  // guarded by mu
  bool started = false;              // guarded by mu
  bool disposed = false;             // guarded by mu
  bool threadDone = false;           // guarded by mu
  // Counts every accepted enqueue and does not go down as buffers are played.
  int enqueued = 0;                  // guarded by mu
};

// The WAV file the played samples go to, when one is named.
class Sink {
 public:
  // Takes a count of floats, not of frames. The header is rewritten after each buffer, so the file
  // is a complete WAV at that point even if the process ends abruptly.
  void write(const float* samples, size_t count) {
    std::lock_guard lock(mu_);
    if (!opened_) open();
    if (file_ == nullptr) return;
    std::fwrite(samples, sizeof(float), count, file_);
    bytes_ += static_cast<uint32_t>(count * sizeof(float));
    header();
    std::fflush(file_);
  }

 private:
  void open() {
    // Set before the attempt, so an unset variable or a file that cannot be opened is not tried
    // again with every buffer.
    opened_ = true;
    const char* path = std::getenv(kSinkVariable);
    if (path == nullptr || *path == 0) return;
    file_ = std::fopen(path, "wb+");
    if (file_ != nullptr) header();
  }
  void header() {
    auto u32 = [](uint8_t* p, uint32_t v) {
      for (int i = 0; i < 4; i++) p[i] = static_cast<uint8_t>(v >> (8 * i));
    };
    // A 44-byte header for sample format 3 (float), 2 channels, 8 bytes a frame and 32 bits a
    // sample; the zeros are filled in below.
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0,  0, 0,   0,   'W', 'A', 'V', 'E', 'f', 'm', 't',
                     ' ', 16,  0,   0,   0,  3, 0,   2,   0,   0,   0,   0,   0,   0,   0,
                     0,   0,   8,   0,   32, 0, 'd', 'a', 't', 'a', 0,   0,   0,   0};
    // The RIFF size leaves out its own first 8 bytes, hence 36 plus the data: after one buffer of
    // 4096 bytes it is 4132.
    u32(h + 4, 36 + bytes_);
    u32(h + 24, kRate);
    u32(h + 28, kRate * 8);
    u32(h + 40, bytes_);
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file_);
    // Back to the end, so that the next samples are appended and do not overwrite the first ones.
    std::fseek(file_, 0, SEEK_END);
  }

  std::mutex mu_;
  bool opened_ = false;
  std::FILE* file_ = nullptr;
  uint32_t bytes_ = 0;
};

struct Controls {
  std::mutex mu;
  std::condition_variable changed;
  base::Clock* clock = nullptr;
  std::map<Call, OSStatus> failures;
  bool returnsBuffers = true;
  Stats stats;
  std::map<void*, std::shared_ptr<Queue>> queues;
  Sink sink;
};

Controls& controls() {
  // Not deleted, so a queue thread that still runs while the process exits finds it intact.
  static Controls* c = new Controls;
  return *c;
}

OSStatus failure(Call call) {
  Controls& c = controls();
  std::lock_guard lock(c.mu);
  auto it = c.failures.find(call);
  return it == c.failures.end() ? 0 : it->second;
}

// The returned pointer keeps the queue alive for the caller even if AudioQueueDispose drops it
// from the map meanwhile. Unknown and disposed handles give null.
std::shared_ptr<Queue> find(void* handle) {
  Controls& c = controls();
  std::lock_guard lock(c.mu);
  auto it = c.queues.find(handle);
  return it == c.queues.end() ? nullptr : it->second;
}

// Takes Controls::mu itself, so a caller that already held it would deadlock.
void bump(const std::function<void(Stats&)>& change) {
  Controls& c = controls();
  {
    std::lock_guard lock(c.mu);
    change(c.stats);
  }
  c.changed.notify_all();
}

// Waits d on the queue's clock; false when the queue was disposed meanwhile.
bool waitPlaying(const std::shared_ptr<Queue>& q, std::unique_lock<std::mutex>& lock,
                 base::Duration d) {
  // Shared with the timer's function, which may still run after this wait has ended because of a
  // disposal; a local bool would be gone by then.
  auto due = std::make_shared<bool>(false);
  std::shared_ptr<base::Timer> timer = q->clock->AfterFunc(d, [q, due] {
    {
      std::lock_guard inner(q->mu);
      *due = true;
    }
    q->cv.notify_all();
  });
  // Waiting releases q->mu, which the timer's function needs to set due.
  q->cv.wait(lock, [&] { return *due || q->disposed; });
  timer->Stop();
  return !q->disposed;
}

// The queue's thread. It holds q->mu except while waiting, writing samples and calling back, and
// leaves only when the queue is disposed.
void play(std::shared_ptr<Queue> q, void* handle) {
  std::unique_lock lock(q->mu);
  for (;;) {
    q->cv.wait(lock, [&] { return q->disposed || (q->started && !q->pending.empty()); });
    if (q->disposed) break;
    QueueBuffer* buffer = q->pending.front();
    q->pending.pop_front();
    // A frame is two 4-byte floats, so 4096 bytes are 512 frames. Bytes short of a whole frame are
    // left out.
    int64_t frames = buffer->mAudioDataByteSize / 8;
    // Whole nanoseconds, rounded down: 512 frames take 10,666,666.
    if (!waitPlaying(q, lock, base::Duration(frames * 1'000'000'000 / kRate))) break;
    // The callback may well enqueue the buffer again, and AudioQueueEnqueueBuffer takes this same
    // lock.
    lock.unlock();
    controls().sink.write(static_cast<const float*>(buffer->mAudioData), frames * 2);
    bool returns;
    {
      std::lock_guard c(controls().mu);
      returns = controls().returnsBuffers;
    }
    // The buffer goes back before the count moves, so a test that saw the
    // count also sees the buffer returned.
    if (returns) q->callback(q->userData, handle, buffer);
    bump([frames](Stats& s) { s.framesPlayed += frames; });
    lock.lock();
  }
  q->threadDone = true;
  q->cv.notify_all();
}

namespace abi {

OSStatus AudioQueueNewOutput(const StreamDescription* format, OutputCallback callback,
                             void* userData, void* /*runLoop*/, void* /*runLoopMode*/,
                             uint32_t flags, void** out) {
  // Counted before any check, so calls that fail are included.
  bump([](Stats& s) { s.newOutputCalls++; });
  if (OSStatus st = failure(Call::NewOutput)) return st;
  if (format == nullptr || callback == nullptr || out == nullptr || flags != 0) return kParamError;
  // Only stereo 32-bit float at 48,000 Hz is taken; play and the WAV header rely on its 8 bytes a
  // frame.
  if (format->mSampleRate != kRate || format->mChannelsPerFrame != 2 ||
      format->mBitsPerChannel != 32 || format->mFormatFlags != 1 || format->mBytesPerFrame != 8)
    return kParamError;
  auto q = std::make_shared<Queue>();
  q->callback = callback;
  q->userData = userData;
  Controls& c = controls();
  {
    std::lock_guard lock(c.mu);
    q->clock = c.clock != nullptr ? c.clock : &base::RealClock();
    c.queues[q.get()] = q;
    c.stats.queuesMade++;
  }
  c.changed.notify_all();
  *out = q.get();
  return 0;
}

OSStatus AudioQueueAllocateBuffer(void* handle, uint32_t capacity, QueueBuffer** out) {
  if (OSStatus st = failure(Call::AllocateBuffer)) return st;
  std::shared_ptr<Queue> q = find(handle);
  if (!q || out == nullptr) return kParamError;
  std::lock_guard lock(q->mu);
  // Both allocations start zeroed, so a new buffer has a size of 0 until the caller sets it. They
  // belong to the queue and live as long as it does.
  auto buffer = std::make_unique<QueueBuffer>();
  auto bytes = std::make_unique<uint8_t[]>(capacity);
  buffer->mAudioDataBytesCapacity = capacity;
  buffer->mAudioData = bytes.get();
  *out = buffer.get();
  q->owned.push_back(std::move(buffer));
  q->data.push_back(std::move(bytes));
  return 0;
}

OSStatus AudioQueueEnqueueBuffer(void* handle, QueueBuffer* buffer, uint32_t /*descriptions*/,
                                 const void* /*packetDescriptions*/) {
  if (OSStatus st = failure(Call::EnqueueBuffer)) return st;
  std::shared_ptr<Queue> q = find(handle);
  // A size beyond the capacity would make play read past the memory: 4097 bytes in a 4096-byte
  // buffer are refused.
  if (!q || buffer == nullptr || buffer->mAudioDataByteSize > buffer->mAudioDataBytesCapacity)
    return kParamError;
  {
    std::lock_guard lock(q->mu);
    q->pending.push_back(buffer);
    q->enqueued++;
  }
  q->cv.notify_all();
  return 0;
}

OSStatus AudioQueueStart(void* handle, const void* /*startTime*/) {
  if (OSStatus st = failure(Call::Start)) return st;
  std::shared_ptr<Queue> q = find(handle);
  if (!q) return kParamError;
  int enqueued;
  bool first;
  {
    std::lock_guard lock(q->mu);
    first = !q->started;
    q->started = true;
    enqueued = q->enqueued;
  }
  // Only the first start makes a thread. It gets its own shared pointer, so the queue outlives the
  // map entry if need be.
  if (first) base::GoThread("audio queue", [q, handle] { play(q, handle); });
  q->cv.notify_all();
  bump([enqueued](Stats& s) { s.enqueuedAtStart = enqueued; });
  return 0;
}

// Empties the waiting line only: a buffer already being played runs to its end, and the thread
// stays ready for later ones.
OSStatus AudioQueueStop(void* handle, uint8_t /*immediate*/) {
  std::shared_ptr<Queue> q = find(handle);
  if (!q) return kParamError;
  std::lock_guard lock(q->mu);
  q->pending.clear();
  return 0;
}

// Must not be called from the output callback: that runs on the queue's thread, which would then
// wait for itself.
OSStatus AudioQueueDispose(void* handle, uint8_t /*immediate*/) {
  std::shared_ptr<Queue> q = find(handle);
  if (!q) return kParamError;
  {
    std::unique_lock lock(q->mu);
    bool running = q->started;
    q->disposed = true;
    q->cv.notify_all();
    // A queue that was never started has no thread to set threadDone, so waiting would not end.
    if (running) q->cv.wait(lock, [&] { return q->threadDone; });
  }
  {
    std::lock_guard lock(controls().mu);
    controls().queues.erase(handle);
  }
  bump([](Stats& s) { s.queuesDisposed++; });
  return 0;
}

}  // namespace abi

template <class F>
void function(const char* name, F* fn) {
  darwin::AddLibraryFunction(kPath, name, fn);
}

}  // namespace

void Install() {
  static std::once_flag once;
  std::call_once(once, [] {
    function("AudioQueueNewOutput", &abi::AudioQueueNewOutput);
    function("AudioQueueAllocateBuffer", &abi::AudioQueueAllocateBuffer);
    function("AudioQueueEnqueueBuffer", &abi::AudioQueueEnqueueBuffer);
    function("AudioQueueStart", &abi::AudioQueueStart);
    function("AudioQueueStop", &abi::AudioQueueStop);
    function("AudioQueueDispose", &abi::AudioQueueDispose);
  });
}

void SetClock(base::Clock* clock) {
  std::lock_guard lock(controls().mu);
  controls().clock = clock;
}

void FailWith(Call call, int32_t status) {
  std::lock_guard lock(controls().mu);
  if (status == 0) {
    controls().failures.erase(call);
  } else {
    controls().failures[call] = status;
  }
}

void SetReturns(Returns returns) {
  std::lock_guard lock(controls().mu);
  controls().returnsBuffers = returns == Returns::Buffers;
}

Stats CurrentStats() {
  std::lock_guard lock(controls().mu);
  return controls().stats;
}

Stats WaitForStats(const std::function<bool(const Stats&)>& pred) {
  Controls& c = controls();
  std::unique_lock lock(c.mu);
  // pred runs with Controls::mu held, so it may look only at the stats it is given; calling
  // CurrentStats from it would deadlock.
  c.changed.wait_for(lock, std::chrono::seconds(30), [&] { return pred(c.stats); });
  return c.stats;
}

// Queues still in the map and an opened WAV file are left as they are.
void ResetForTest() {
  std::lock_guard lock(controls().mu);
  controls().failures.clear();
  controls().returnsBuffers = true;
  controls().stats = {};
  controls().clock = nullptr;
}

}  // namespace standin::audiotoolbox
