/*
 * Watches directories through macOS FSEvents streams and hands their changes to the watch loop as
 * notices. Add opens a stream for a target unless an existing one covers it; the system then calls
 * fseEvents on one serial dispatch queue, where each raw event is filtered, turned into a notice
 * and queued in the driver. Wait, on the loop's side, sleeps until it is woken and takes the whole
 * queue at once. Two locks separate the threads: one guards the registry that leads from a
 * callback to its stream, the other the queued notices. A stream must be stopped before it is
 * destroyed, because stopping waits for callbacks that still use it.
 */
#include "orvo/internal/darwin/backend/system/file_watch.h"

#include <array>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/queue.h"
#include "orvo/internal/darwin/loader.h"
#include "orvo/internal/darwin/objc.h"
#include "orvo/internal/platform/unsupported.h"
#include "orvo/internal/watchdriver/watch.h"

namespace orvo::darwin::backend {
namespace {

constexpr std::string_view kFSEventsPath =
    "/System/Library/Frameworks/CoreServices.framework/Frameworks/FSEvents.framework/FSEvents";
constexpr std::string_view kCoreServicesPath =
    "/System/Library/Frameworks/CoreServices.framework/CoreServices";
constexpr std::string_view kWatchCoreFoundationPath =
    "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";

constexpr std::uint32_t kUTF8 = 0x08000100;
// All bits set is FSEvents' mark for "from now on": no stored history is replayed.
constexpr std::uint64_t kSinceNow = ~std::uint64_t{0};
// Seconds, so the system may gather events for 10 ms before it calls back.
constexpr double kLatency = 0.01;
// No defer, watch root, file events.
constexpr std::uint32_t kStreamFlags = 0x02 | 0x04 | 0x10;

// Any of these four bits means that single events can no longer be relied on, and is reported as
// an overflow.
constexpr std::uint32_t kDropped = 0x0F;
constexpr std::uint32_t kHistoryDone = 0x10;
constexpr std::uint32_t kRootChanged = 0x20;
constexpr std::uint32_t kMount = 0x40;
constexpr std::uint32_t kUnmount = 0x80;
// 0x400, a change of inode metadata, is left out on purpose of the mask's use: flags 0x11400 on a
// file still count as a write.
constexpr std::uint32_t kCreatedRemovedRenamed = 0x100 | 0x200 | 0x800;
constexpr std::uint32_t kModified = 0x1000;
constexpr std::uint32_t kIsFile = 0x10000;

constexpr platform::FileWatchKind kChanged = 0;
constexpr platform::FileWatchKind kWritten = 1;
constexpr platform::FileWatchKind kUnmounted = 6;

// Passed to the system by pointer, so the order and types of the fields are fixed by the C
// interface. With retain and release null the system does not keep info alive; the stream object
// has to outlast its callbacks.
struct StreamContext {
  std::int64_t version = 0;
  void* info = nullptr;
  const void* (*retain)(const void*) = nullptr;
  void (*release)(const void*) = nullptr;
  Id (*copyDescription)(const void*) = nullptr;
};

using StreamCallback = void (*)(const void* stream, void* info, std::size_t count, void* paths,
                                const std::uint32_t flags[], const std::uint64_t ids[]);

struct FSEvents {
  void* (*FSEventStreamCreate)(Id, StreamCallback, StreamContext*, Id, std::uint64_t, double,
                               std::uint32_t) = nullptr;
  unsigned char (*FSEventStreamStart)(void*) = nullptr;
  void (*FSEventStreamStop)(void*) = nullptr;
  void (*FSEventStreamInvalidate)(void*) = nullptr;
  void (*FSEventStreamRelease)(void*) = nullptr;
  void (*FSEventStreamSetDispatchQueue)(void*, void*) = nullptr;
  Id (*CFStringCreateWithCString)(Id, const char*, std::uint32_t) = nullptr;
  Id (*CFArrayCreate)(Id, const Id*, std::int64_t, const void*) = nullptr;
  void (*CFRelease)(Id) = nullptr;
  const void* kCFTypeArrayCallBacks = nullptr;
  void* (*dispatch_queue_create)(const char*, void*) = nullptr;
  void (*dispatch_sync_f)(void*, void*, void (*)(void*)) = nullptr;
  char* (*resolvePath)(const char*, char*) = nullptr;
  void* queue = nullptr;  // "orvo.watch"; null when the system gave none
};

void fseEvents(const void*, void* info, std::size_t count, void* paths, const std::uint32_t flags[],
               const std::uint64_t[]);
void nothing(void*) {}

// A failure to open the first path is no error yet; the fallback has to open.
void* openOr(std::string_view path, std::string_view fallback) {
  base::Result<void*> handle = darwin::detail::openLibrary(path);
  return handle ? *handle : mustDlopen(fallback);
}

// Filled once, on first use, and not freed afterwards, so the queue's thread can use the table for
// as long as the process runs.
const FSEvents& fsevents() {
  static const FSEvents* loaded = [] {
    load();
    auto* f = new FSEvents();
    void* lib = openOr(kFSEventsPath, kCoreServicesPath);
    bindSymbol(f->FSEventStreamCreate, lib, "FSEventStreamCreate");
    bindSymbol(f->FSEventStreamStart, lib, "FSEventStreamStart");
    bindSymbol(f->FSEventStreamStop, lib, "FSEventStreamStop");
    bindSymbol(f->FSEventStreamInvalidate, lib, "FSEventStreamInvalidate");
    bindSymbol(f->FSEventStreamRelease, lib, "FSEventStreamRelease");
    bindSymbol(f->FSEventStreamSetDispatchQueue, lib, "FSEventStreamSetDispatchQueue");
    void* cf = mustDlopen(kWatchCoreFoundationPath);
    bindSymbol(f->CFStringCreateWithCString, cf, "CFStringCreateWithCString");
    bindSymbol(f->CFArrayCreate, cf, "CFArrayCreate");
    bindSymbol(f->CFRelease, cf, "CFRelease");
    // The address of the exported structure itself is wanted here, not a value read from it.
    f->kCFTypeArrayCallBacks = mustDlsym(cf, "kCFTypeArrayCallBacks");
    bindSymbol(f->dispatch_queue_create, darwin::detail::kDefaultSearch, "dispatch_queue_create");
    bindSymbol(f->dispatch_sync_f, darwin::detail::kDefaultSearch, "dispatch_sync_f");
    base::Result<void*> extended =
        darwin::detail::librarySymbol(darwin::detail::kDefaultSearch, "realpath$DARWIN_EXTSN");
    if (extended) {
      f->resolvePath = reinterpret_cast<char* (*)(const char*, char*)>(*extended);
    } else {
      bindSymbol(f->resolvePath, darwin::detail::kDefaultSearch, "realpath");
    }
    // A null attribute makes the queue serial. stop relies on that: an empty task run
    // synchronously returns after everything queued before it.
    f->queue = f->dispatch_queue_create("orvo.watch", nullptr);
    return f;
  }();
  return *loaded;
}

// The path with its symbolic links resolved; unchanged when that fails. The
// resolver writes up to PATH_MAX bytes, which is 1024 on macOS but more
// under the stand-in's C library.
std::string canonicalPath(const std::string& path) {
  std::array<char, PATH_MAX> buffer{};
  if (fsevents().resolvePath(path.c_str(), buffer.data()) == nullptr) return path;
  const char* end = static_cast<const char*>(std::memchr(buffer.data(), 0, buffer.size()));
  if (end == nullptr) return path;
  return std::string(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

// The slash keeps siblings apart: "/a/b" is a prefix of "/a/bc", "/a/b/" is not. The root "/"
// stays as it is.
std::string withSlash(const std::string& path) { return path.ends_with('/') ? path : path + "/"; }

class fseWatch;

struct fseStream {
  std::uint64_t id = 0;
  std::string path;
  bool subtree = false;
  fseWatch* driver = nullptr;
  void* stream = nullptr;
  bool started = false;
  StreamContext context;

  std::optional<platform::FileWatchNotice> event(const std::string& eventPath,
                                                 std::uint32_t flags) const;
  void deliver(platform::FileWatchNotice notice) const;
  void stop();
};

// The streams callbacks may reach, by their context's info.
struct StreamRegistry {
  std::mutex mu;
  std::map<void*, fseStream*> streams;
};

// Allocated for good, so a callback that arrives while the process exits still finds the mutex.
StreamRegistry& registry() {
  static auto* r = new StreamRegistry();
  return *r;
}

// The loop's task owns the streams, while the dispatch queue adds notices; mu covers just what
// both sides touch.
class fseWatch final : public watchdriver::Driver {
 public:
  base::Result<void> Add(const platform::FileWatchTarget& target) override;
  void Close() override;
  void Remove(uint64_t id) override;
  watchdriver::WaitResult Wait() override;
  void Wake() override { wake_.TryPut(); }

  void deliver(platform::FileWatchNotice notice);

 private:
  // Whether an existing stream already reports everything the target asks for.
  bool covered(const std::string& path, bool subtree) const;

  std::mutex mu;  // guards notices and overflow
  std::vector<platform::FileWatchNotice> notices;
  bool overflow = false;
  base::Slot<> wake_;
  std::map<uint64_t, std::unique_ptr<fseStream>> streams;  // the loop's task only
};

// The name is relative to the watched directory: for "/w", an event on "/w/sub/x" gives "sub/x"
// and one on "/w" itself an empty name. Paths outside are ignored.
std::optional<platform::FileWatchNotice> fseStream::event(const std::string& eventPath,
                                                          std::uint32_t flags) const {
  std::string root = withSlash(path);
  std::string name;
  if (eventPath.starts_with(root)) {
    name = eventPath.substr(root.size());
  } else if (eventPath != path) {
    return std::nullopt;
  }
  // Comes before the depth filter: lost events reported for "/w/sub" matter to a watch of "/w"
  // alone too, since its own events may be among them.
  if (flags & kDropped) {
    return platform::FileWatchNotice{.Target = id, .Err = ErrFileWatchOverflow()};
  }
  // FSEvents reports the whole tree below a path, so a watch without subtree drops deeper names
  // here.
  if (!subtree && name.find('/') != std::string::npos) return std::nullopt;
  if (flags & kHistoryDone) return std::nullopt;
  platform::FileWatchKind kind = kChanged;
  // FSEvents may join several changes into one event, so the order of the tests decides. A write
  // is reported only for a file with no creation, removal or rename beside it: 0x11000 is
  // kWritten, 0x11100 stays kChanged.
  if (flags & kRootChanged) {
    kind = kChanged;
  } else if (flags & kUnmount) {
    kind = kUnmounted;
  } else if ((flags & kMount) == 0 && (flags & kCreatedRemovedRenamed) == 0 &&
             (flags & kModified) != 0 && (flags & kIsFile) != 0) {
    kind = kWritten;
  }
  return platform::FileWatchNotice{.Target = id, .Kind = kind, .Name = std::move(name)};
}

void fseStream::deliver(platform::FileWatchNotice notice) const {
  driver->deliver(std::move(notice));
}

// The order matters: invalidating ends new callbacks, the barrier waits for the running ones, and
// only then may the registry entry and the stream go. It must not be called on the watch queue,
// which would wait for itself. A second call finds stream null and does nothing.
void fseStream::stop() {
  if (stream == nullptr) return;
  const FSEvents& f = fsevents();
  if (started) {
    f.FSEventStreamStop(stream);
    started = false;
  }
  f.FSEventStreamInvalidate(stream);
  // A barrier: every callback already queued or running has finished.
  f.dispatch_sync_f(f.queue, nullptr, &nothing);
  {
    // Locked after the barrier, not around it: a callback takes the same mutex, and the barrier
    // would wait for it forever.
    StreamRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    r.streams.erase(this);
  }
  f.FSEventStreamRelease(stream);
  stream = nullptr;
}

void fseEvents(const void*, void* info, std::size_t count, void* paths, const std::uint32_t flags[],
               const std::uint64_t[]) {
  if (info == nullptr) return;
  fseStream* s = nullptr;
  {
    // The lock covers the lookup alone. The pointer stays valid afterwards because stop waits for
    // this callback before the stream can be destroyed.
    StreamRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.streams.find(info);
    if (it == r.streams.end()) return;
    s = it->second;
  }
  // The stream was created without the flag for Core Foundation types, so the paths arrive as an
  // array of C strings.
  auto* cPaths = static_cast<const char* const*>(paths);
  for (std::size_t i = 0; i < count; ++i) {
    if (cPaths[i] == nullptr) continue;
    if (std::optional<platform::FileWatchNotice> n = s->event(cPaths[i], flags[i])) {
      s->deliver(std::move(*n));
    }
  }
}

// A subtree stream on "/w" covers "/w/sub" and every request for "/w"; one without subtree covers
// just another such request for the same path.
bool fseWatch::covered(const std::string& path, bool subtree) const {
  for (const auto& [id, s] : streams) {
    if (s->path == path && (s->subtree || !subtree)) return true;
    if (s->subtree && path.starts_with(withSlash(s->path))) return true;
  }
  return false;
}

base::Result<void> fseWatch::Add(const platform::FileWatchTarget& target) {
  if (!target.Directory) return base::Fail(platform::ErrUnsupported());
  // Events carry resolved paths, for example "/private/tmp" for "/tmp" on macOS, and would not
  // match the prefix test in event otherwise.
  std::string path = canonicalPath(target.Path);
  // A covered target gets no stream of its own; changes there are reported under the covering
  // target's ID.
  if (covered(path, target.Subtree)) return base::Ok();
  base::Result<base::FileInfo> info = base::Lstat(path);
  if (!info) return base::Fail(info.error());
  // The directory now at the path must be the one the caller examined. Another device or inode
  // means it was replaced in between, and inode 0 means there is no identity to compare.
  if (target.Info.inode == 0 || info->device != target.Info.device ||
      info->inode != target.Info.inode) {
    return base::Fail(ErrWatchIdentityChanged());
  }
  const FSEvents& f = fsevents();
  Id text = f.CFStringCreateWithCString(0, path.c_str(), kUTF8);
  if (text == 0) return base::Fail(base::Error::New("cannot make the watch path a CFString"));
  Id array = f.CFArrayCreate(0, &text, 1, f.kCFTypeArrayCallBacks);
  if (array == 0) {
    f.CFRelease(text);
    return base::Fail(base::Error::New("cannot make the watch paths a CFArray"));
  }
  auto s = std::make_unique<fseStream>();
  s->id = target.ID;
  s->path = path;
  s->subtree = target.Subtree;
  s->driver = this;
  // The address stays the same when the unique_ptr is moved into the map, so it can serve as the
  // callback's key.
  s->context.info = s.get();
  s->stream =
      f.FSEventStreamCreate(0, &fseEvents, &s->context, array, kSinceNow, kLatency, kStreamFlags);
  // The array holds its own reference to the string and the stream to the array, so both are
  // released here whether or not the stream was made.
  f.CFRelease(array);
  f.CFRelease(text);
  if (s->stream == nullptr) return base::Fail(base::Error::New("cannot create an FSEventStream"));
  {
    // Registered before the start, as fseEvents ignores a stream it cannot find and the first
    // events would be lost.
    StreamRegistry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    r.streams[s.get()] = s.get();
  }
  f.FSEventStreamSetDispatchQueue(s->stream, f.queue);
  if (f.FSEventStreamStart(s->stream) == 0) {
    // started is still false, so stop skips FSEventStreamStop but invalidates, unregisters and
    // releases the stream.
    s->stop();
    return base::Fail(base::Error::New("cannot start an FSEventStream"));
  }
  s->started = true;
  streams[target.ID] = std::move(s);
  return base::Ok();
}

// An unknown ID, such as that of a covered target, is ignored. Notices queued before the stop stay
// queued, so Wait may still return some for this ID.
void fseWatch::Remove(uint64_t id) {
  auto it = streams.find(id);
  if (it == streams.end()) return;
  it->second->stop();
  streams.erase(it);
}

void fseWatch::Close() {
  for (auto& [id, s] : streams) s->stop();
  streams.clear();
}

// Runs on the dispatch queue. When the loop falls behind, the queue stops growing at
// kMaxQueuedNotices and the loss is kept as a flag.
void fseWatch::deliver(platform::FileWatchNotice notice) {
  {
    std::lock_guard<std::mutex> lock(mu);
    if (notices.size() >= kMaxQueuedNotices) {
      overflow = true;
    } else {
      notices.push_back(std::move(notice));
    }
  }
  wake_.TryPut();
}

// One wake-up can stand for many notices, so the whole queue is taken. After a plain Wake the
// answer may be empty.
watchdriver::WaitResult fseWatch::Wait() {
  wake_.Take();
  std::vector<platform::FileWatchNotice> taken;
  bool overflowed = false;
  {
    std::lock_guard<std::mutex> lock(mu);
    taken.swap(notices);
    overflowed = std::exchange(overflow, false);
  }
  // With notices lost the rest no longer tell the full story, so they are dropped for a single
  // overflow notice that names no target.
  if (overflowed) return {.notices = {platform::FileWatchNotice{.Err = ErrFileWatchOverflow()}}};
  return {.notices = std::move(taken)};
}

}  // namespace

base::Result<std::unique_ptr<watchdriver::Driver>> newFseWatch() {
  // Checked once here, because Add and stop use the queue without looking.
  if (fsevents().queue == nullptr) {
    return base::Fail(base::Error::New("cannot create the watch dispatch queue"));
  }
  return std::unique_ptr<watchdriver::Driver>(std::make_unique<fseWatch>());
}

}  // namespace orvo::darwin::backend
