/*
 * Keeps the log folder across runs and writes this run's log, crash header and reports into it.
 * Open does the start-up work in a fixed order: the old crash file is moved away before a new one
 * is created, and pruning comes after the copies so that they count. It then joins a logger to a
 * rotating file and hands both out through one store object. Hang and heap reports are made later,
 * on request, and each prunes its folder again. File names carry local time stamps, and pruning
 * depends on them to tell old from new.
 */
#include "apps/mac/internal/applog/logs.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "apps/mac/internal/applog/fatal_error.h"
#include "apps/mac/internal/applog/heap_profile.h"
#include "base/ascii.h"
#include "base/atomic_write.h"
#include "base/filepath.h"
#include "base/files.h"
#include "base/os_error.h"
#include "base/thread_stacks.h"
#include "base/user_dirs.h"

namespace kuvo::applog {
namespace {

namespace fs = std::filesystem;

// The default opener of the log, also used for the list of copied reports. O_CLOEXEC keeps the
// descriptor out of programs this process executes; the mode matters only when O_CREAT makes the
// file.
int openPath(const std::string& path, int flags) {
  return ::open(path.c_str(), flags | O_CLOEXEC, 0600);
}

// ".ips-seen" gains a line of some 40 bytes per report copied; the system's
// reports about one run are rarely over a megabyte. Both are read without
// following a link or waiting on a pipe: a hand-made file in their place is
// passed over rather than stalling the start or filling memory.
constexpr int64_t kSeenListCap = 1 << 20;
constexpr int64_t kSystemReportCap = 8 << 20;

// UTC for text inside files, where fileStamp gives local time for names: second 1765810800 reads
// "2025-12-15T15:00:00Z".
std::string utcSeconds(base::TimePoint t) {
  time_t secs = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(t));
  struct tm parts {};
  gmtime_r(&secs, &parts);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  return text;
}

// The time a file's name gives, as its digits in order: this program's
// "20260102-150405-crash.log" and the system's "Kuvo-2026-01-02-150405.ips"
// read alike. By name alone, each of the system's would sort after every one
// of this program's, whatever their age.
std::string nameTime(std::string_view name) {
  // Both name forms above give "20260102150405". With year first and fixed widths, comparing the
  // strings compares the times.
  std::string digits;
  for (char c : name) {
    if (base::IsDigit(c)) digits += c;
  }
  return digits;
}

std::string mebibytes(uint64_t bytes) { return fmt::format("{:.1f} MiB", bytes / 1048576.0); }

// The log store over one folder.
class folderLogs final : public Logs {
 public:
  folderLogs(std::string dir, base::Logger log, base::Clock* clock)
      : dir_(std::move(dir)), log_(std::move(log)), clock_(clock) {}
  base::Logger Log() override { return log_; }
  base::Result<std::string> Hang(std::string_view reason) override;
  base::Result<std::string> Heap() override;

 private:
  std::string dir_;
  base::Logger log_;
  // Borrowed, not owned: the clock given to Open must outlive the store.
  base::Clock* clock_;
};

base::Result<std::string> folderLogs::Hang(std::string_view reason) {
  const std::string hangs = base::filepath::Join({dir_, "hangs"});
  if (base::Result<void> made = base::MkdirAll(hangs, 0700); !made) return base::Fail(made.error());
  // Read once, so that the file's name and its first line tell the same moment.
  const base::TimePoint t = clock_->Now();
  const std::string path = base::filepath::Join({hangs, fileStamp(t) + ".txt"});
  base::Result<base::File> file = base::File::Create(path, 0600);
  if (!file) return base::Fail(file.error());
  if (base::Result<void> wrote = file->Write(utcSeconds(t) + "\n" + std::string(reason) + "\n\n");
      !wrote) {
    return base::Fail(wrote.error());
  }
  // The stacks go straight to the descriptor, so the time and reason must have been written before
  // this.
  if (!base::WriteThreadStacks(file->fd(), "running", /*fromPC=*/0)) {
    return base::Fail(base::Error::New("applog: writing the stacks into " + path + " failed"));
  }
  // The new report is already in the folder and counts: with ten older ones there are eleven, and
  // the oldest goes.
  prune(hangs, 10);
  if (base::Result<void> closed = file->Close(); !closed) return base::Fail(closed.error());
  return path;
}

base::Result<std::string> folderLogs::Heap() {
  // Measured first: a build without heap statistics fails here, before a folder or file is made,
  // and the figures reach the log even if the profile then fails.
  base::Result<detail::heapStats> stats = detail::reclaimAndMeasure();
  if (!stats) return base::Fail(stats.error());
  log_.Info("heap", "live", mebibytes(stats->live), "inuse", mebibytes(stats->inuse), "idle",
            mebibytes(stats->idle), "released", mebibytes(stats->released), "sys",
            mebibytes(stats->sys), "gcs", stats->gcs);
  const std::string hangs = base::filepath::Join({dir_, "hangs"});
  if (base::Result<void> made = base::MkdirAll(hangs, 0700); !made) return base::Fail(made.error());
  const std::string path = base::filepath::Join({hangs, fileStamp(clock_->Now()) + "-heap.pprof"});
  base::Result<base::File> file = base::File::Create(path, 0600);
  if (!file) return base::Fail(file.error());
  base::Result<std::string> profile = detail::heapProfile();
  if (!profile) return base::Fail(profile.error());
  if (base::Result<void> wrote = file->Write(*profile); !wrote) return base::Fail(wrote.error());
  prune(hangs, 10);
  if (base::Result<void> closed = file->Close(); !closed) return base::Fail(closed.error());
  return path;
}

}  // namespace

std::string Dir() {
  base::Result<std::string> home = base::UserHomeDir();
  if (home && !home->empty()) {
    return base::filepath::Join({*home, "Library", "Application Support", "Kuvo"});
  }
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR is treated as unset; otherwise the result would be a path relative to the
  // working directory.
  std::string folder = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  return base::filepath::Join({folder, "Kuvo"});
}

// An empty open function selects openPath. Nothing is opened here; the first Write does that.
rotating::rotating(std::string path, openFunc open)
    : path_(std::move(path)), open_(open ? std::move(open) : openPath) {}

rotating::~rotating() {
  if (fd_ >= 0) ::close(fd_);
}

int rotating::openFile(int flags) {
  // A pipe in the log's place would hold every thread that logs until
  // something read it; it goes, and one made meanwhile fails the open.
  if (base::Result<base::FileInfo> there = base::Stat(path_); there && !there->IsRegular()) {
    (void)base::Remove(path_);
  }
  // With O_NONBLOCK, opening a pipe for writing while it has no reader fails at once instead of
  // waiting.
  return open_(path_, flags | O_NONBLOCK);
}

base::Result<size_t> rotating::Write(std::string_view record) {
  // Held through the size check, the rotation and the whole write, so that records never
  // interleave and size_ agrees with what this object wrote.
  std::lock_guard<std::mutex> lock(mu_);
  // True at the first record and again after a failed open, which is how a later record retries.
  if (fd_ < 0) {
    fd_ = openFile(O_WRONLY | O_APPEND | O_CREAT);
    if (fd_ < 0) return base::Fail(base::NewOSError("open", path_, errno));
    struct stat st {};
    // The log of an earlier run is continued, so its length counts towards the limit.
    size_ = ::fstat(fd_, &st) == 0 ? st.st_size : 0;
  }
  // The limit is 2097152 bytes: at 2097100 a record of 52 bytes still fits, while one of 53
  // rotates first.
  if (size_ + static_cast<int64_t>(record.size()) > kMaxLogBytes) {
    ::close(fd_);
    // Cleared at once, since the system may give the closed number to another file.
    fd_ = -1;
    (void)base::Rename(path_, path_ + ".1");
    // If the rename failed, the old content is still at this path; O_TRUNC drops it so that the
    // limit holds.
    fd_ = openFile(O_WRONLY | O_CREAT | O_TRUNC);
    if (fd_ < 0) return base::Fail(base::NewOSError("open", path_, errno));
    size_ = 0;
  }
  size_t written = 0;
  // write may take only part of a record, so the loop goes on from where it stopped and repeats a
  // call a signal interrupted.
  while (written < record.size()) {
    ssize_t n = ::write(fd_, record.data() + written, record.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The part already written is in the file and must count, or the next size check would be
      // too low.
      size_ += static_cast<int64_t>(written);
      return base::Fail(base::NewOSError("write", path_, errno));
    }
    written += static_cast<size_t>(n);
  }
  size_ += static_cast<int64_t>(written);
  return written;
}

std::string fileStamp(base::TimePoint t) {
  time_t secs = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(t));
  struct tm parts {};
  localtime_r(&secs, &parts);
  char text[32];
  strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
  return text;
}

void prune(const std::string& dir, size_t keep) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  // A folder that does not exist yet, such as "hangs" before its first report, has nothing to
  // prune.
  if (ec) return;
  struct file {
    std::string at, name;
    // Oldest first, with the name deciding between equal times. A name without digits has an empty
    // time and so sorts before the dated ones, to be removed first.
    bool operator<(const file& o) const { return at != o.at ? at < o.at : name < o.name; }
  };
  std::vector<file> files;
  for (const fs::directory_entry& entry : it) {
    std::string name = entry.path().filename().string();
    std::error_code kind;
    // Skipping hidden names protects ".ips-seen", without which pruned system reports would be
    // copied again.
    if (name.starts_with(".") || !entry.is_regular_file(kind)) continue;
    // Braced initialisers are evaluated left to right, so the time is taken before the name is
    // moved from. Swapping the two fields would break this.
    files.push_back({nameTime(name), std::move(name)});
  }
  if (files.size() <= keep) return;
  std::sort(files.begin(), files.end());
  // With 23 files and keep 20, indexes 0 to 2 are removed.
  for (size_t i = 0; i + keep < files.size(); i++) {
    (void)base::Remove(base::filepath::Join({dir, files[i].name}));
  }
}

// Must run before the new "crash.log" is created, which empties the old one, and after "crashes"
// exists, or the rename has nowhere to go.
void keepLastCrash(const std::string& dir, base::TimePoint t) {
  std::string path = base::filepath::Join({dir, "crash.log"});
  base::Result<base::File> file = base::File::OpenRegularNoFollow(path);
  if (!file) return;
  const int fd = file->fd();
  // Only whether a byte follows the header matters.
  bool more = false;
  // Stays true across reads until a newline is found, so a header longer than the buffer is still
  // skipped whole.
  bool header = true;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::string_view got(buf, static_cast<size_t>(n));
    if (header) {
      size_t eol = got.find('\n');
      if (eol == std::string_view::npos) continue;
      header = false;
      got.remove_prefix(eol + 1);
    }
    // Empty when the newline was the last byte read. For a file of only a header the next read
    // then gives 0, and more stays false.
    if (!got.empty()) {
      more = true;
      break;
    }
  }
  (void)file->Close();
  // A file with nothing but its header is left in place for Open to write over.
  if (!more) return;
  (void)base::Rename(path, base::filepath::Join({dir, "crashes", fileStamp(t) + "-crash.log"}));
}

void keepSystemCrashes(const std::string& dir, const std::string& systemDir) {
  std::string crashes = base::filepath::Join({dir, "crashes"});
  std::string seenPath = base::filepath::Join({crashes, ".ips-seen"});
  std::set<std::string, std::less<>> seen;
  if (base::Result<std::string> text = base::ReadFileCapped(seenPath, kSeenListCap)) {
    std::string_view rest = *text;
    while (!rest.empty()) {
      // A last line without a newline gives npos, and substr then takes all that is left.
      size_t eol = rest.find('\n');
      std::string_view line = rest.substr(0, eol);
      if (!line.empty()) seen.emplace(line);
      rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
    }
  }
  std::error_code ec;
  fs::directory_iterator it(systemDir, ec);
  if (ec) return;
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : it) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting makes the order of copies and of the list repeatable.
  std::sort(names.begin(), names.end());
  std::string copied;
  for (const std::string& name : names) {
    if (!name.starts_with("Kuvo") || !name.ends_with(".ips") || seen.contains(name)) continue;
    base::Result<std::string> bytes =
        base::ReadFileCapped(base::filepath::Join({systemDir, name}), kSystemReportCap);
    // A report that cannot be read is not listed as seen, so the next start tries it again.
    if (!bytes) continue;
    // Through a hidden sibling: a copy cut short (a full disk, a crash) would
    // be offered as the report and marked sent.
    base::Result<void> copy =
        base::WriteFileAtomic(base::filepath::Join({crashes, name}), [&](base::File& file) {
          // The mode is set before any content goes in, so the report is not readable by other
          // users meanwhile.
          base::Result<void> mode = file.Chmod(0600);
          if (!mode) return mode;
          return file.Write(*bytes);
        });
    if (!copy) continue;
    // Noted only once the copy is complete; names noted earlier would make a failed copy final.
    copied += name + "\n";
  }
  if (copied.empty()) return;
  int fd = openPath(seenPath, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return;
  // Checked on the open descriptor, because O_NONBLOCK does not stop a pipe that has a reader from
  // opening.
  if (struct stat st{}; ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return;
  }
  std::string_view rest = copied;
  while (!rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    // Names that do not reach the list are not lost: their reports are copied again at the next
    // start.
    if (n <= 0) break;
    rest.remove_prefix(static_cast<size_t>(n));
  }
  ::close(fd);
}

base::Result<std::shared_ptr<Logs>> Open(const std::string& dir, const std::string& build,
                                         const std::string& crashDir, base::Clock* clock,
                                         base::Level level) {
  if (clock == nullptr) clock = &base::RealClock();
  // Started before the rest, so that allocations from here on can appear in a later heap profile.
  detail::startHeapSampling();
  std::string crashes = base::filepath::Join({dir, "crashes"});
  if (base::Result<void> made = base::MkdirAll(crashes, 0700); !made) {
    return base::Fail(made.error());
  }
  // One reading serves both the kept crash file's name and the new header, so the name tells when
  // the crash was found at this start, not when it happened.
  base::TimePoint t = clock->Now();
  keepLastCrash(dir, t);
  const std::string crashLog = base::filepath::Join({dir, "crash.log"});
  // Anything else in its place goes: a pipe would stall the start here, and
  // a link would have its target overwritten.
  if (base::Result<base::FileInfo> there = base::Lstat(crashLog); there && !there->IsRegular()) {
    (void)base::Remove(crashLog);
  }
  base::Result<base::File> crash = base::File::Create(crashLog, 0600);
  if (!crash) return base::Fail(crash.error());
  if (base::Result<void> wrote = crash->Write(build + ", started " + utcSeconds(t) + "\n");
      !wrote) {
    return base::Fail(wrote.error());
  }
  // The report of a fatal error follows the header, through a duplicate of
  // the descriptor that outlives this handle.
  if (base::Result<void> captured = detail::captureFatalErrors(crash->fd()); !captured) {
    return base::Fail(captured.error());
  }
  (void)crash->Close();
  if (!crashDir.empty()) keepSystemCrashes(dir, crashDir);
  prune(crashes, 20);
  prune(base::filepath::Join({dir, "hangs"}), 10);
  // Shared with the handler's lambda, so the writer lives as long as the handler that holds it.
  // Its errors are dropped there, as the log cannot record its own failure.
  auto file = std::make_shared<rotating>(base::filepath::Join({dir, "kuvo.log"}));
  base::Logger log(base::NewTextHandler([file](std::string_view line) { (void)file->Write(line); },
                                        {.MinLevel = level}),
                   clock);
  auto logs = std::make_shared<folderLogs>(dir, log, clock);
  // The first record of the run, and so the one that opens "kuvo.log"; a failure there does not
  // make Open fail.
  log.Info("start", "build", build, "pid", static_cast<int64_t>(::getpid()));
  return std::static_pointer_cast<Logs>(logs);
}

// Returns a function rather than a figure: callers fetch the pointer once, test it for null, then
// call it for each reading.
uint64_t (*LiveHeapBytes())() { return detail::liveBytesCounter(); }

// Copies the pointers into the public type, so that logs.h need not include heap_profile.h.
AllocationCounters CountAllocations() {
  detail::allocationCounters c = detail::countAllocations();
  return {.Count = c.count, .Bytes = c.bytes};
}

}  // namespace kuvo::applog
