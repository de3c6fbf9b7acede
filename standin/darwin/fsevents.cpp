/*
 * Turns Linux inotify events into FSEvents callbacks. A started Stream has a reader thread that
 * polls inotify, translates what drain reads and passes batches through deliver to the stream's
 * dispatch queue, where callOut calls the program's function. A registry maps the raw handles to
 * shared pointers; the reader and queued batches hold their own, so a released stream lives until
 * they finish. A queue must be set before start; stop ends the reader, and invalidate drops
 * batches already queued. InjectFSEvents bypasses inotify and runs callOut on the queue itself.
 */
#include "standin/darwin/fsevents.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "standin/darwin/dispatch.h"
#include "standin/darwin/foundation.h"

namespace standin::darwin {
namespace {

using Event = std::pair<std::string, std::uint32_t>;
using SteadyClock = std::chrono::steady_clock;

constexpr std::uint32_t kUTF8 = 0x08000100;
constexpr std::uint32_t kASCII = 0x0600;
// IN_ONLYDIR is not an event: it makes the kernel refuse a path that is not a folder.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                        IN_ONLYDIR;

// Shared by all streams, so ids differ between streams as well as within a batch.
std::atomic<std::uint64_t> gEventIds{1};

// Under the root "/" the name "etc" gives "/etc", not "//etc". An empty name gives the folder with
// a trailing slash, which unwatchTree uses as a prefix.
std::string join(const std::string& folder, std::string_view name) {
  if (!folder.empty() && folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

class Stream : public std::enable_shared_from_this<Stream> {
 public:
  Stream(FSEventStreamCallback callback, FSEventStreamContext context,
         std::vector<std::string> roots, double latency)
      : callback_(callback), context_(context), roots_(std::move(roots)), latency_(latency) {}

  const std::vector<std::string>& roots() const { return roots_; }

  void setQueue(void* queue) {
    std::lock_guard<std::mutex> lock(mu_);
    queue_ = queue;
  }

  void* startedQueue() {
    std::lock_guard<std::mutex> lock(mu_);
    return started_ && !invalid_ ? queue_ : nullptr;
  }

  bool start();
  void stop();
  // Doesn't end the reader: deliver then finds no queue, and callOut drops what was queued
  // earlier.
  void invalidate() {
    std::lock_guard<std::mutex> lock(mu_);
    invalid_ = true;
  }

  // On the stream's queue: hands the events to the program.
  void callOut(const std::vector<Event>& events);

 private:
  void read();
  // Reads every event the kernel has queued, turned into FSEvents events.
  std::vector<Event> drain();
  // Watches folder and every folder below it; with created set, reports
  // what is already inside as created (it appeared with the folder).
  void watchTree(const std::string& folder, bool root, std::vector<Event>* created);
  void unwatchTree(const std::string& folder);
  void deliver(std::vector<Event> events);

  FSEventStreamCallback callback_;
  FSEventStreamContext context_;
  std::vector<std::string> roots_;
  double latency_;

  std::mutex mu_;  // guards queue_, started_, invalid_ and reader_
  void* queue_ = nullptr;
  bool started_ = false;
  bool invalid_ = false;
  std::thread reader_;

  // Set by start, then owned by the reader thread.
  int inotify_ = -1;
  int stopFd_ = -1;
  std::map<int, std::string> folders_;  // watch descriptor to folder
  std::set<int> rootWatches_;
};

struct Registry {
  std::mutex mu;
  std::map<const void*, std::shared_ptr<Stream>> streams;
};

Registry& registry() {
  static auto* r = new Registry();
  return *r;
}

// The shared pointer keeps the stream alive after the lock is gone, even if another thread
// releases the handle meanwhile. An unknown or released handle gives null.
std::shared_ptr<Stream> streamOf(void* handle) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.streams.find(handle);
  return it == r.streams.end() ? nullptr : it->second;
}

bool Stream::start() {
  std::lock_guard<std::mutex> lock(mu_);
  // Starting twice is refused, as assigning over a joinable reader_ would terminate the process.
  // After stop, start works again.
  if (queue_ == nullptr || invalid_ || started_) return false;
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) return false;
  stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) {
    close(inotify_);
    return false;
  }
  // The watches are set before start returns, so a change made right afterwards is noticed. The
  // reader comes last because it uses the descriptors and maps without taking mu_.
  for (const std::string& root : roots_) watchTree(root, /*root=*/true, /*created=*/nullptr);
  started_ = true;
  reader_ = std::thread([self = shared_from_this()] { self->read(); });
  return true;
}

void Stream::stop() {
  std::thread reader;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (!started_) return;
    started_ = false;
    // Moved out under mu_ but joined without it: the reader takes mu_ in deliver, so a join under
    // the lock could deadlock.
    reader = std::move(reader_);
  }
  // Wakes the reader's poll, which has no time limit while nothing is pending.
  std::uint64_t one = 1;
  (void)!write(stopFd_, &one, sizeof one);
  reader.join();
  // Only after the join, as the reader uses the descriptors and maps until it returns.
  close(inotify_);
  close(stopFd_);
  inotify_ = stopFd_ = -1;
  folders_.clear();
  rootWatches_.clear();
}

void Stream::watchTree(const std::string& folder, bool root, std::vector<Event>* created) {
  // Only a root may be a symbolic link. With lstat below, a link to a folder counts as a file and
  // is not entered, so a link to a parent can't make the walk endless.
  std::uint32_t mask = root ? kFolderEvents : kFolderEvents | IN_DONT_FOLLOW;
  // The watch comes before the listing, so an entry made in between is listed, reported by the
  // kernel, or both.
  int wd = inotify_add_watch(inotify_, folder.c_str(), mask);
  if (wd < 0) return;
  folders_[wd] = folder;
  if (root) rootWatches_.insert(wd);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), &closedir);
  if (!dir) return;
  while (dirent* entry = readdir(dir.get())) {
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::string path = join(folder, name);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) continue;
    bool isDir = S_ISDIR(st.st_mode);
    if (created != nullptr) {
      created->emplace_back(path,
                            kFSEventItemCreated | (isDir ? kFSEventItemIsDir : kFSEventItemIsFile));
    }
    if (isDir) watchTree(path, /*root=*/false, created);
  }
}

void Stream::unwatchTree(const std::string& folder) {
  // The trailing slash keeps siblings apart: for "/r/a" the prefix "/r/a/" matches "/r/a/b" but
  // not "/r/ab".
  std::string below = join(folder, "");
  for (auto it = folders_.begin(); it != folders_.end();) {
    if (rootWatches_.contains(it->first) ||
        (it->second != folder && !it->second.starts_with(below))) {
      ++it;
      continue;
    }
    // The kernel answers with IN_IGNORED, which drain skips because the entry is gone by then.
    inotify_rm_watch(inotify_, it->first);
    it = folders_.erase(it);
  }
}

std::vector<Event> Stream::drain() {
  std::vector<Event> out;
  alignas(inotify_event) std::array<char, 64 * 1024> buffer;
  for (;;) {
    ssize_t n = ::read(inotify_, buffer.data(), buffer.size());
    // The descriptor is nonblocking, so an emptied queue ends the loop with an error return
    // instead of holding up the reader.
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buffer.data() + at);
      // len includes the NUL padding after the name, which leads to the next record; the
      // string_view made from the name stops at the first NUL.
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      // Comes before the lookup because an overflow record belongs to no watch. Events were lost,
      // so each root is reported for a rescan.
      if (ev->mask & IN_Q_OVERFLOW) {
        for (const std::string& root : roots_) {
          out.emplace_back(root, kFSEventMustScanSubDirs | kFSEventKernelDropped);
        }
        continue;
      }
      auto found = folders_.find(ev->wd);
      if (found == folders_.end()) continue;
      // A copy, because the entry may be erased or changed while the event is handled.
      const std::string folder = found->second;
      bool isRoot = rootWatches_.contains(ev->wd);
      if (ev->mask & IN_IGNORED) {
        folders_.erase(found);
        rootWatches_.erase(ev->wd);
        continue;
      }
      if (ev->mask & IN_UNMOUNT) {
        out.emplace_back(folder, kFSEventUnmount);
        continue;
      }
      if (ev->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        // A folder below the root reports its going through its parent.
        if (isRoot) out.emplace_back(folder, kFSEventRootChanged);
        continue;
      }
      std::string path = join(folder, ev->len > 0 ? std::string_view(ev->name) : "");
      bool isDir = (ev->mask & IN_ISDIR) != 0;
      std::uint32_t kind = isDir ? kFSEventItemIsDir : kFSEventItemIsFile;
      if (ev->mask & IN_CREATE) {
        out.emplace_back(path, kFSEventItemCreated | kind);
        // If /r/a and /r/a/b are made in quick succession, b may exist before a is watched and
        // then gets no event of its own; the walk reports it as created.
        if (isDir) watchTree(path, /*root=*/false, &out);
      }
      if (ev->mask & IN_DELETE) out.emplace_back(path, kFSEventItemRemoved | kind);
      if (ev->mask & (IN_MOVED_FROM | IN_MOVED_TO)) {
        out.emplace_back(path, kFSEventItemRenamed | kind);
        // For a rename inside the tree the old paths are dropped here, and the IN_MOVED_TO event
        // then watches the folder under its new name. Its contents are not reported, as they only
        // moved along.
        if (isDir && (ev->mask & IN_MOVED_FROM)) unwatchTree(path);
        if (isDir && (ev->mask & IN_MOVED_TO)) watchTree(path, /*root=*/false, nullptr);
      }
      if (ev->mask & IN_MODIFY) out.emplace_back(path, kFSEventItemModified | kind);
      if (ev->mask & IN_ATTRIB) out.emplace_back(path, kFSEventItemInodeMetaMod | kind);
    }
  }
  return out;
}

void Stream::read() {
  const auto latency = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(std::max(latency_, 0.0)));
  SteadyClock::time_point windowEnd;  // until then, events gather in pending
  std::vector<Event> pending;
  for (;;) {
    int timeout = -1;
    if (!pending.empty()) {
      // Rounded up, so that 0.4 ms left waits 1 ms rather than spinning with a zero timeout.
      auto left = std::chrono::ceil<std::chrono::milliseconds>(windowEnd - SteadyClock::now());
      timeout = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
    }
    std::array<pollfd, 2> fds = {pollfd{inotify_, POLLIN, 0}, pollfd{stopFd_, POLLIN, 0}};
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno == EINTR) continue;
    // Stopping discards what is still pending.
    if (ready < 0 || (fds[1].revents & POLLIN) != 0) return;
    SteadyClock::time_point now = SteadyClock::now();
    // With a latency of 0.3 s, an event at 0 s goes out at once and opens a window to 0.3 s. One
    // at 0.1 s waits in pending, poll gets about 200 ms, and the batch goes out at 0.3 s, opening
    // a window to 0.6 s.
    if (ready == 0 || now >= windowEnd) {
      if (!pending.empty()) {
        deliver(std::move(pending));
        pending.clear();
        windowEnd = now + latency;
      }
    }
    if ((fds[0].revents & POLLIN) == 0) continue;
    std::vector<Event> got = drain();
    if (got.empty()) continue;
    if (now >= windowEnd) {
      // The first events after a quiet spell go out at once.
      deliver(std::move(got));
      windowEnd = now + latency;
      continue;
    }
    pending.insert(pending.end(), got.begin(), got.end());
  }
}

void Stream::deliver(std::vector<Event> events) {
  void* queue = startedQueue();
  if (queue == nullptr) return;
  // FSEvents reports a path once per callback, with the flags of everything
  // that happened to it.
  std::map<std::string, std::size_t> at;
  std::vector<Event> merged;
  for (Event& e : events) {
    // Created a, created b, modified a becomes two entries: a with both flags, then b, in order of
    // first appearance.
    auto [it, fresh] = at.emplace(e.first, merged.size());
    if (fresh) {
      merged.push_back(std::move(e));
    } else {
      merged[it->second].second |= e.second;
    }
  }
  events = std::move(merged);
  // Queued without waiting, so a callback that stops the stream can join the reader without a
  // deadlock.
  DispatchAsync(queue,
                [self = shared_from_this(), events = std::move(events)] { self->callOut(events); });
}

void Stream::callOut(const std::vector<Event>& events) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (invalid_) return;
  }
  // These arrays, and the path pointers into events, are valid only during the callback.
  std::vector<const char*> paths;
  std::vector<std::uint32_t> flags;
  std::vector<std::uint64_t> ids;
  for (const auto& [path, flag] : events) {
    paths.push_back(path.c_str());
    flags.push_back(flag);
    ids.push_back(gEventIds.fetch_add(1));
  }
  // Called with mu_ released, so the callback may itself stop or invalidate the stream.
  callback_(this, context_.info, paths.size(), paths.data(), flags.data(), ids.data());
}

}  // namespace

// Returns how many running streams were reached. The folder must equal a root's text exactly:
// "/a/" does not match "/a".
int InjectFSEvents(std::string_view folder, const std::vector<Event>& events) {
  std::vector<std::shared_ptr<Stream>> targets;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    for (const auto& [handle, s] : r.streams) {
      if (std::find(s->roots().begin(), s->roots().end(), folder) != s->roots().end()) {
        targets.push_back(s);
      }
    }
  }
  int reached = 0;
  for (const std::shared_ptr<Stream>& s : targets) {
    void* queue = s->startedQueue();
    if (queue == nullptr) continue;
    // Runs outside the registry lock, since the callback may create or release streams, which
    // takes that lock.
    DispatchSync(queue, [&] { s->callOut(events); });
    ++reached;
  }
  return reached;
}

// Counts streams created and not yet released, whether started or not.
int LiveFSEventStreams() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  return static_cast<int>(r.streams.size());
}

namespace abi {

Id CFStringCreateWithCString(Id, const char* text, std::uint32_t encoding) {
  if (text == nullptr || (encoding != kUTF8 && encoding != kASCII)) return 0;
  return NewString(text);
}

void* FSEventStreamCreate(Id, FSEventStreamCallback callback, FSEventStreamContext* context,
                          Id paths, std::uint64_t, double latency, std::uint32_t) {
  if (callback == nullptr || context == nullptr || !IsInstanceOf<ArrayObject>(paths)) {
    return nullptr;
  }
  std::vector<std::string> roots;
  for (Id path : ObjectAs<ArrayObject>(paths).Items()) roots.push_back(TextOf(path));
  if (roots.empty()) return nullptr;
  // The context is copied, so the caller's struct need not outlive this call.
  auto s = std::make_shared<Stream>(callback, *context, std::move(roots), latency);
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  r.streams.emplace(s.get(), s);
  return s.get();
}

void FSEventStreamSetDispatchQueue(void* stream, void* queue) {
  if (std::shared_ptr<Stream> s = streamOf(stream)) s->setQueue(queue);
}

Boolean FSEventStreamStart(void* stream) {
  std::shared_ptr<Stream> s = streamOf(stream);
  return s != nullptr && s->start() ? 1 : 0;
}

void FSEventStreamStop(void* stream) {
  if (std::shared_ptr<Stream> s = streamOf(stream)) s->stop();
}

void FSEventStreamInvalidate(void* stream) {
  if (std::shared_ptr<Stream> s = streamOf(stream)) s->invalidate();
}

void FSEventStreamRelease(void* stream) {
  std::shared_ptr<Stream> s = streamOf(stream);
  if (s == nullptr) return;
  // The reader holds its own shared pointer, so erasing the entry alone would leave it running.
  s->stop();
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  r.streams.erase(stream);
}

}  // namespace abi
}  // namespace standin::darwin
