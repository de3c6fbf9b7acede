#pragma once

// The application's log folder and what is written into it: "kuvo.log", the
// structured log with one older generation ("kuvo.log.1"), rotated before a
// record would take it past 2 MiB; "crash.log", whose first line names this
// run; "crashes", which keeps the last run's crash file when it holds more
// than its header and copies of the system's crash reports about Kuvo
// (".ips-seen" lists those copied, so a pruned copy is never made again);
// and "hangs", for hang reports and heap profiles. At each start "crashes"
// keeps 20 visible files and "hangs" 10; hidden files are never counted or
// removed. Folders are made with mode 0700, files with mode 0600; time
// stamps in names are the local time as "20060102-150405".
//
//   base::Result<std::shared_ptr<applog::Logs>> logs =
//       applog::Open(applog::Dir(), applog::Build(version), crashDir, nullptr);
//   if (logs) (*logs)->Log().Info("ready");
//
// A fatal error's report (its error line and every thread's stack) is
// appended to "crash.log" (fatal_error.h). Heap profiles come from the
// allocator's samples of live memory (heap_profile.h); builds with the
// sanitizers have none, and Heap fails saying so.
//
// Thread contract: Logs and its logger are safe on any thread; Open runs
// once, at start.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "base/log.h"

namespace kuvo::applog {

// The log store.
class Logs {
 public:
  virtual ~Logs() = default;
  // Records of the level Open was given and above (info unless the run
  // asked for another), into "kuvo.log".
  virtual base::Logger Log() = 0;
  // The path of a new hang report holding detail and every task's stack.
  [[nodiscard]] virtual base::Result<std::string> Hang(std::string_view detail) = 0;
  // Returns free memory to the system, logs "heap" with the allocator's
  // statistics, and answers the path of a new heap profile, named
  // "<stamp>-heap.pprof" in "hangs".
  [[nodiscard]] virtual base::Result<std::string> Heap() = 0;
};

// "Library/Application Support/Kuvo" under the home folder; without a home
// folder "Kuvo" under TMPDIR, or under "/tmp" when that is unset or empty.
std::string Dir();
// "Kuvo <version> (<revision's first 7 characters, or dev>) darwin/arm64 gcc<version>".
std::string Build(std::string_view version);
// Opens the log folder dir for this run (clock null: the real one): keeps
// the last crash file, writes this run's header into "crash.log", copies
// the new system crash reports from crashDir (empty: none), prunes, and
// logs "start" with the build line and the process id. The log keeps records
// of level and above. A "crash.log" that is not a regular file (a pipe, a
// link) is neither kept nor written through but replaced. Fails when
// "crashes" or "crash.log" cannot be made.
[[nodiscard]] base::Result<std::shared_ptr<Logs>> Open(const std::string& dir,
                                                       const std::string& build,
                                                       const std::string& crashDir,
                                                       base::Clock* clock,
                                                       base::Level level = base::Level::Info);

// The allocator's count of bytes in live objects, cheap enough to read every
// frame; null in builds whose allocator is not tcmalloc (glibc's own figures
// then hold).
uint64_t (*LiveHeapBytes())();
// The allocator's counts of the allocations made and of the bytes they
// asked for, counted from the first call on (every allocation then pays for
// it: for the frame statistics only); null counters in builds whose
// allocator is not tcmalloc.
struct AllocationCounters {
  uint64_t (*Count)() = nullptr;
  uint64_t (*Bytes)() = nullptr;
};
AllocationCounters CountAllocations();

// ---- The pieces, for tests ----

inline constexpr int64_t kMaxLogBytes = 2 << 20;

// Opens a path with open(2)'s flags and mode 0600; a descriptor or -1 with errno.
using openFunc = std::function<int(const std::string& path, int flags)>;

// The writer of "kuvo.log": appends whole records and rotates first when a
// record would take the file past kMaxLogBytes (a record reaching exactly
// the limit stays). Something other than a file in the log's place (a pipe)
// is removed before the log is opened. A failed open loses the record; the
// next write tries again. Thread-safe.
class rotating {
 public:
  explicit rotating(std::string path, openFunc open = nullptr);
  ~rotating();
  rotating(const rotating&) = delete;
  rotating& operator=(const rotating&) = delete;

  [[nodiscard]] base::Result<size_t> Write(std::string_view record);

 private:
  int openFile(int flags);

  std::mutex mu_;
  std::string path_;
  openFunc open_;
  int fd_ = -1;
  int64_t size_ = 0;
};

// The local time t as "20060102-150405".
std::string fileStamp(base::TimePoint t);
// Removes the oldest of dir's visible regular files, by the time stamp in
// their names (this program's and the system's "Kuvo-2026-01-02-150405.ips"
// alike; then by name), until keep remain.
void prune(const std::string& dir, size_t keep);
// Moves "crash.log" into "crashes" as "<stamp of t>-crash.log" when it is a
// regular file holding a byte after its first line.
void keepLastCrash(const std::string& dir, base::TimePoint t);
// Copies the system's reports "Kuvo*.ips" from systemDir into "crashes",
// regular files of at most 8 MiB only, each once and whole (a copy that
// fails leaves none, to be tried at the next start); a ".ips-seen" that is
// not a regular file of at most 1 MiB counts as empty.
void keepSystemCrashes(const std::string& dir, const std::string& systemDir);

}  // namespace kuvo::applog
