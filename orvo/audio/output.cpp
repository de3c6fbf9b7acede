#include "orvo/audio/output.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "base/context.h"
#include "base/go.h"
#include "base/queue.h"
#include "orvo/audio/mixer.h"
#include "orvo/audio/player.h"
#include "orvo/internal/darwin/loader.h"

namespace orvo::audio {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr milliseconds kAhead{40};
constexpr int64_t kQueueFrames = 512;
constexpr int64_t kNullFrames = 480;
constexpr seconds kFreeWait{1};
constexpr milliseconds kNullResync{100};
constexpr seconds kNullRetry{2};
constexpr seconds kIdleClose{5};
constexpr const char* kAudioToolbox =
    "/System/Library/Frameworks/AudioToolbox.framework/AudioToolbox";

base::Duration bufferDuration(int64_t frames) {
  // Durations count nanoseconds: 512 frames become 10,666,666, rounded down.
  return base::Duration(frames * 1'000'000'000 / kOutputRate);
}

// AudioToolbox's stream basic description, field for field.
struct audioStreamBasicDescription {
  // The library reads this struct through a pointer, so the order and width of the fields must
  // stay as they are.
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

// AudioToolbox's audio queue buffer, field for field.
struct audioQueueBuffer {
  // The queue allocates these buffers itself; this code only reads and writes them through the
  // pointers it is given.
  uint32_t mAudioDataBytesCapacity;
  void* mAudioData;
  uint32_t mAudioDataByteSize;
  void* mUserData;
  uint32_t mPacketDescriptionCapacity;
  void* mPacketDescriptions;
  uint32_t mPacketDescriptionCount;
};

using OSStatus = int32_t;
using OutputCallback = void (*)(void*, void*, audioQueueBuffer*);

struct AudioToolbox {
  // The pointers are filled by symbol name at run time, so the compiler cannot notice a signature
  // that differs from the library's.
  OSStatus (*newOutput)(const audioStreamBasicDescription*, OutputCallback, void*, void*, void*,
                        uint32_t, void**);
  OSStatus (*allocateBuffer)(void*, uint32_t, audioQueueBuffer**);
  OSStatus (*enqueueBuffer)(void*, audioQueueBuffer*, uint32_t, const void*);
  OSStatus (*start)(void*, const void*);
  OSStatus (*stop)(void*, uint8_t);
  OSStatus (*dispose)(void*, uint8_t);
};

// Loaded once per process; a failure is remembered.
base::Result<const AudioToolbox*> loadAudioToolbox() {
  static const base::Result<const AudioToolbox*> loaded =
      []() -> base::Result<const AudioToolbox*> {
    base::Result<void*> lib = darwin::detail::openLibrary(kAudioToolbox);
    if (!lib) return base::Fail(base::Wrap(lib.error(), "audio"));
    // The table is not freed after a successful load, because devices keep a reference to it.
    auto* at = new AudioToolbox;
    auto bind = [&](auto& fn, const char* name) -> base::Error {
      base::Result<void*> sym = darwin::detail::librarySymbol(*lib, name);
      if (!sym) return base::Wrap(sym.error(), "audio");
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(*sym);
      return {};
    };
    // The list is built before the loop runs, so each symbol is looked up even after a failure,
    // and the first error in this order is returned.
    for (base::Error err :
         {bind(at->newOutput, "AudioQueueNewOutput"),
          bind(at->allocateBuffer, "AudioQueueAllocateBuffer"),
          bind(at->enqueueBuffer, "AudioQueueEnqueueBuffer"), bind(at->start, "AudioQueueStart"),
          bind(at->stop, "AudioQueueStop"), bind(at->dispose, "AudioQueueDispose")}) {
      if (err) return base::Fail(err);
    }
    return at;
  }();
  return loaded;
}

class Device {
 public:
  virtual ~Device() = default;
  virtual void close() = 0;
  // Blocks until the device has taken the samples.
  virtual base::Error write(std::span<const float> samples) = 0;
};

class AqDevice;
// The device whose queue the callback feeds; the callback runs on the audio
// queue's own thread.
std::atomic<AqDevice*> currentDevice{nullptr};

class AqDevice final : public Device {
 public:
  AqDevice(const AudioToolbox& at, base::Clock& clock, const base::Context& ctx, int buffers)
      : at_(at), clock_(clock), ctx_(ctx), buffers(buffers) {}

  static void callback(void* /*userData*/, void* queue, audioQueueBuffer* buffer) {
    // No user data is registered, so the device is found through the global pointer. Comparing the
    // queue drops buffers that belong to a different one.
    AqDevice* d = currentDevice.load();
    if (d != nullptr && d->q == queue) d->free.Push(buffer);
  }

  base::Result<void> create() {
    audioStreamBasicDescription format{};
    format.mSampleRate = kOutputRate;
    format.mFormatID = 0x6C70636D;  // 'lpcm'
    format.mFormatFlags = 1;        // float only
    // A frame is two 4-byte floats, 8 bytes, and a packet of uncompressed audio is one frame.
    format.mBytesPerPacket = 8;
    format.mFramesPerPacket = 1;
    format.mBytesPerFrame = 8;
    format.mChannelsPerFrame = 2;
    format.mBitsPerChannel = 32;
    if (OSStatus st =
            at_.newOutput(&format, &AqDevice::callback, /*userData=*/nullptr,
                          /*runLoop=*/nullptr, /*runLoopMode=*/nullptr, /*flags=*/0, &q)) {
      return base::Fail(base::Errorf("audio: AudioQueueNewOutput failed (OSStatus {})", st));
    }
    for (int i = 0; i < buffers; i++) {
      audioQueueBuffer* buffer = nullptr;
      if (OSStatus st = at_.allocateBuffer(q, kQueueFrames * 8, &buffer)) {
        // Disposing of the queue also releases the buffers allocated from it so far.
        at_.dispose(q, /*immediate=*/1);
        q = nullptr;
        return base::Fail(base::Errorf("audio: AudioQueueAllocateBuffer failed (OSStatus {})", st));
      }
      free.Push(buffer);
    }
    // Published last, so the callback finds a device whose queue and buffers are complete.
    currentDevice.store(this);
    return base::Ok();
  }

  base::Error write(std::span<const float> samples) override {
    // A free buffer is taken without setting up a timeout; the wait is needed only when the queue
    // holds them all.
    std::optional<audioQueueBuffer*> buffer = free.TryPop();
    if (!buffer) {
      auto [wait, cancel] = base::WithTimeout(ctx_, kFreeWait, &clock_);
      buffer = free.Pop(wait);
      cancel();
      if (!buffer) {
        // Cancellation also ends the wait, so it is told apart from a queue that returned no
        // buffer for a whole second.
        if (ctx_.Done()) return ctx_.Err();
        return base::Error::New("audio: the audio queue stopped");
      }
    }
    audioQueueBuffer* b = *buffer;
    // The samples must fit the 4,096 bytes allocated; the 512 stereo frames that run passes fill
    // them exactly.
    std::memcpy(b->mAudioData, samples.data(), samples.size_bytes());
    b->mAudioDataByteSize = static_cast<uint32_t>(samples.size_bytes());
    if (OSStatus st = at_.enqueueBuffer(q, b, 0, /*packetDescriptions=*/nullptr)) {
      return base::Errorf("audio: AudioQueueEnqueueBuffer failed (OSStatus {})", st);
    }
    // Playback starts once each buffer has been filled, so the queue begins with its full reserve.
    // The count stops after that.
    if (!started && ++queued >= buffers) {
      if (OSStatus st = at_.start(q, /*startTime=*/nullptr)) {
        return base::Errorf("audio: AudioQueueStart failed (OSStatus {})", st);
      }
      started = true;
    }
    return {};
  }

  void close() override {
    AqDevice* self = this;
    // The pointer is cleared only if it still names this device, and before the queue is stopped,
    // so later callbacks find nothing to push to.
    currentDevice.compare_exchange_strong(self, nullptr);
    at_.stop(q, /*immediate=*/1);
    at_.dispose(q, /*immediate=*/1);
  }

  void* q = nullptr;
  base::Queue<audioQueueBuffer*> free;

 private:
  const AudioToolbox& at_;
  base::Clock& clock_;
  base::Context ctx_;
  int buffers;
  int queued = 0;
  bool started = false;
};

base::Result<std::unique_ptr<Device>> openDevice(base::Duration ahead, base::Clock& clock,
                                                 const base::Context& ctx) {
  base::Result<const AudioToolbox*> at = loadAudioToolbox();
  if (!at) return base::Fail(at.error());
  // 40 ms are 1,920 frames, and rounding up to whole 512-frame buffers gives 4. At least 2 are
  // used, so one can play while the other is filled.
  int64_t frames = ahead.count() * kOutputRate / 1'000'000'000;
  int buffers = static_cast<int>(std::max<int64_t>((frames + kQueueFrames - 1) / kQueueFrames, 2));
  auto d = std::make_unique<AqDevice>(**at, clock, ctx, buffers);
  if (base::Result<void> made = d->create(); !made) return base::Fail(made.error());
  return std::unique_ptr<Device>(std::move(d));
}

class NullDevice final : public Device {
 public:
  NullDevice(base::Clock& clock, const base::Context& ctx)
      : clock_(clock), ctx_(ctx), next(clock.Now()), retry(clock.Now() + kNullRetry) {}

  base::Error write(std::span<const float> samples) override {
    base::TimePoint now = clock_.Now();
    // The error makes run close this device after two seconds and try to open the real one again.
    if (now >= retry) return base::Error::New("audio: try the device again");
    // After a gap of more than 100 ms the schedule restarts from now, instead of hurrying through
    // the missed passes.
    if (now - next > kNullResync) next = now;
    // The deadline advances by the length of the audio, not from the current time, so small delays
    // do not add up: a 10 ms block written 4 ms late sleeps only 6 ms.
    next += bufferDuration(static_cast<int64_t>(samples.size()) / 2);
    return clock_.Sleep(ctx_, next - now);
  }
  void close() override {}

 private:
  base::Clock& clock_;
  base::Context ctx_;
  base::TimePoint next;
  base::TimePoint retry;
};

}  // namespace

struct Output::State {
  State(Mixer& m, base::Clock& c) : mixer(m), clock(c) {
    auto [made, stop] = base::WithCancel(base::Background());
    ctx = made;
    cancel = stop;
  }

  void run() {
    while (!ctx.Done()) {
      // The list is checked again after each wake, since the voice may already be gone. A
      // cancelled context ends the thread here.
      while (!mixer.hasActive()) {
        if (!wakes.Take(ctx)) return;
      }
      std::unique_ptr<Device> device;
      int64_t frames = kQueueFrames;
      if (base::Result<std::unique_ptr<Device>> aq = openDevice(kAhead, clock, ctx)) {
        device = std::move(*aq);
        // 1,920 frames are kAhead at the output rate, so the two must change together. The call
        // also empties the queue count, so it has to come before the first pass.
        mixer.setHeld(1920);
      } else {
        device = std::make_unique<NullDevice>(clock, ctx);
        frames = kNullFrames;
        mixer.setHeld(0);
      }
      std::vector<float> buffer(2 * frames);
      base::Duration idle{0};
      base::Duration each = bufferDuration(frames);
      for (;;) {
        bool active = mixer.mixFor(buffer);
        // An error counts as true. The device is closed below, and the outer loop opens another
        // while voices remain active.
        if (device->write(buffer) || ctx.Done()) break;
        // Silence is still written while idle, so a voice that starts within five seconds finds
        // the device open. With 512-frame passes that is 469 silent passes in a row.
        idle = active ? base::Duration{0} : idle + each;
        if (idle >= kIdleClose) break;
      }
      device->close();
    }
  }

  Mixer& mixer;
  base::Clock& clock;
  base::Context ctx;
  base::CancelFunc cancel;
  base::Slot<> wakes;
  std::once_flag started;
  std::mutex doneMu;
  std::condition_variable doneCv;
  bool threadStarted = false;  // guarded by doneMu
  bool done = false;           // guarded by doneMu
};

Output::Output(Mixer& mixer, base::Clock& clock) : state_(std::make_shared<State>(mixer, clock)) {
  std::lock_guard lock(mixer.mu);
  // The hook captures this object, so the destructor has to remove it before anything else.
  mixer.wake = [this] { wake(); };
}

Output::~Output() {
  {
    // The mixer calls the hook under this lock, so once it is released no call can be running or
    // begin.
    std::lock_guard lock(state_->mixer.mu);
    state_->mixer.wake = nullptr;
  }
  state_->cancel();
  // A wake after this point finds the flag set and starts nothing.
  std::call_once(state_->started, [] {});
  std::unique_lock lock(state_->doneMu);
  // Without a started thread nobody would set done, and the wait would never end. The call_once
  // above also waits for a start in progress, so the flag is settled here.
  if (state_->threadStarted) state_->doneCv.wait(lock, [&] { return state_->done; });
}

void Output::wake() {
  // The thread holds its own reference to the state, which therefore outlives the Output until the
  // last unlock.
  std::call_once(state_->started, [s = state_] {
    {
      std::lock_guard lock(s->doneMu);
      s->threadStarted = true;
    }
    base::GoThread("audio output", [s] {
      s->run();
      std::lock_guard lock(s->doneMu);
      s->done = true;
      s->doneCv.notify_all();
    });
  });
  state_->wakes.TryPut();
}

Mixer& ProcessMixer() {
  // Neither object is ever deleted, so no destructor runs at process exit while the audio thread
  // may still be using them. The Output stays reachable through the mixer's wake hook.
  static Mixer* mixer = [] {
    auto* m = new Mixer;
    new Output(*m, base::RealClock());
    return m;
  }();
  return *mixer;
}

Player Sound::NewPlayer() const { return NewPlayerOn(ProcessMixer(), *this); }

Player Sound::Play() const { return NewPlayer().Play(); }

}  // namespace orvo::audio
