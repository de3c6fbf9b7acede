#include "apps/mac/internal/applog/logs.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/process.h"

namespace kuvo::applog {
namespace {

namespace fs = std::filesystem;

class LogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kuvo-applog-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir = folder;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  void write(const std::string& name, const std::string& text) const {
    fs::create_directories(fs::path(path(name)).parent_path());
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  int64_t size(const std::string& name) const {
    std::error_code ec;
    auto n = fs::file_size(path(name), ec);
    return ec ? -1 : static_cast<int64_t>(n);
  }
  // The visible and hidden names of a folder, sorted.
  std::vector<std::string> names(const std::string& folder) const {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(path(folder), ec)) {
      found.push_back(e.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  std::string dir;
};

TEST_F(LogFolder, ALogReachingTheLimitStaysAndTheNextRecordRotatesFirst) {
  rotating log(path("kuvo.log"));
  ASSERT_TRUE(log.Write(std::string(kMaxLogBytes - 10, 'a')));
  ASSERT_TRUE(log.Write(std::string(10, 'b')));
  EXPECT_EQ(size("kuvo.log"), kMaxLogBytes);
  EXPECT_EQ(size("kuvo.log.1"), -1);
  ASSERT_TRUE(log.Write("c"));
  EXPECT_EQ(size("kuvo.log.1"), kMaxLogBytes);
  EXPECT_EQ(read("kuvo.log"), "c");
}

TEST_F(LogFolder, ARecordOverTheLimitRotatesEvenAnEmptyFileAndIsWrittenWhole) {
  rotating log(path("kuvo.log"));
  std::string big(kMaxLogBytes + 1, 'x');
  ASSERT_TRUE(log.Write(big));
  EXPECT_EQ(size("kuvo.log.1"), 0);  // the empty file it replaced
  EXPECT_EQ(size("kuvo.log"), kMaxLogBytes + 1);
  ASSERT_TRUE(log.Write("next"));
  EXPECT_EQ(size("kuvo.log.1"), kMaxLogBytes + 1);
  EXPECT_EQ(read("kuvo.log"), "next");
}

TEST_F(LogFolder, AfterAFailedReopenRecordsAreLostUntilAWriteOpensTheLogAgain) {
  write("kuvo.log", std::string(kMaxLogBytes - 1, 'a'));
  std::atomic<bool> failing = false;
  rotating log(path("kuvo.log"), [&](const std::string& p, int flags) {
    if (failing) {
      errno = EACCES;
      return -1;
    }
    return ::open(p.c_str(), flags | O_CLOEXEC, 0600);
  });
  ASSERT_TRUE(log.Write("b"));  // opened in append mode: exactly the limit
  failing = true;
  EXPECT_FALSE(log.Write("lost"));
  EXPECT_EQ(size("kuvo.log.1"), kMaxLogBytes);
  EXPECT_FALSE(log.Write("lost too"));
  failing = false;
  ASSERT_TRUE(log.Write("kept"));
  EXPECT_EQ(read("kuvo.log"), "kept");
}

// A pipe in the log's place would hold every thread that logs, the start's
// first record among them, until something read it.
TEST_F(LogFolder, APipeInPlaceOfTheLogIsReplacedByAFile) {
  ASSERT_EQ(mkfifo(path("kuvo.log").c_str(), 0600), 0);
  rotating log(path("kuvo.log"));
  ASSERT_TRUE(log.Write("a\n"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path("kuvo.log"))));
  EXPECT_EQ(read("kuvo.log"), "a\n");
}

TEST_F(LogFolder, OnlyACrashFileWithMoreThanItsHeaderIsKept) {
  base::TimePoint t = base::RealClock().Now();
  write("crash.log", "Kuvo 1.0 (dev) darwin/arm64, started 2026-01-01T00:00:00Z\n");
  fs::create_directories(path("crashes"));
  keepLastCrash(dir, t);
  EXPECT_EQ(names("crashes"), std::vector<std::string>{});
  write("crash.log", "header\nx");
  keepLastCrash(dir, t);
  EXPECT_EQ(names("crashes"), std::vector<std::string>{fileStamp(t) + "-crash.log"});
  EXPECT_EQ(read("crashes/" + fileStamp(t) + "-crash.log"), "header\nx");
  // No file at all: nothing.
  keepLastCrash(dir, t);
  EXPECT_EQ(names("crashes").size(), 1u);
}

TEST_F(LogFolder, SystemReportsAreCopiedOnceAndNeverThroughALink) {
  std::string system = path("system");
  write("system/Kuvo-2026-01-01.ips", "first");
  write("system/Kuvo-2026-01-02.ips", "second");
  write("system/Other-2026-01-01.ips", "not ours");
  write("system/Kuvo-notes.txt", "not a report");
  fs::create_symlink(path("system/Kuvo-2026-01-01.ips"), path("system/Kuvo-link.ips"));
  write("crashes/.ips-seen", "Kuvo-2026-01-02.ips\n\n");  // copied once, since pruned
  keepSystemCrashes(dir, system);
  EXPECT_EQ(names("crashes"), (std::vector<std::string>{".ips-seen", "Kuvo-2026-01-01.ips"}));
  EXPECT_EQ(read("crashes/Kuvo-2026-01-01.ips"), "first");
  EXPECT_EQ(read("crashes/.ips-seen"), "Kuvo-2026-01-02.ips\n\nKuvo-2026-01-01.ips\n");
  // Pruned away, it is not copied again.
  fs::remove(path("crashes/Kuvo-2026-01-01.ips"));
  keepSystemCrashes(dir, system);
  EXPECT_EQ(names("crashes"), std::vector<std::string>{".ips-seen"});
}

// A copy cut short by a full disk would be offered as the crash report and
// marked sent, and the whole one copied at the next start never sent.
TEST_F(LogFolder, ASystemReportCutShortByAFullDiskLeavesNoCopy) {
  std::string system = path("system");
  const std::string report(4096, 'r');
  write("system/Kuvo-2026-01-01.ips", report);
  fs::create_directories(path("crashes"));
  // In a child process: writes past 64 bytes fail.
  auto copiedOnAFullDisk = [&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{.rlim_cur = 64, .rlim_max = RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &small);
    keepSystemCrashes(dir, system);
    _exit(0);
  };
  EXPECT_EXIT(copiedOnAFullDisk(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(names("crashes"), std::vector<std::string>{});
  keepSystemCrashes(dir, system);
  EXPECT_EQ(read("crashes/Kuvo-2026-01-01.ips"), report);
}

// The seen list and the system's folder are the user's to fill with
// anything: a pipe in place of the list must not stall the start, nor a huge
// list or report fill memory.
TEST_F(LogFolder, APipeOrAHugeFileIsPassedOverWhenSystemReportsAreCopied) {
  std::string system = path("system");
  write("system/Kuvo-2026-01-01.ips", "first");
  write("system/Kuvo-2026-01-02.ips", std::string((8 << 20) + 1, 'x'));
  fs::create_directories(path("crashes"));
  const std::string seen = path("crashes/.ips-seen");
  const struct {
    const char* name;
    std::function<void()> make;
  } lists[] = {
      {"a pipe", [&] { ASSERT_EQ(mkfifo(seen.c_str(), 0600), 0); }},
      {"longer than any such list",
       [&] { write("crashes/.ips-seen", "Kuvo-2026-01-01.ips\n" + std::string(1 << 20, '\n')); }},
  };
  for (const auto& c : lists) {
    SCOPED_TRACE(c.name);
    c.make();
    keepSystemCrashes(dir, system);
    // Read as no list at all; the report too long for one is not copied.
    EXPECT_EQ(names("crashes"), (std::vector<std::string>{".ips-seen", "Kuvo-2026-01-01.ips"}));
    EXPECT_EQ(read("crashes/Kuvo-2026-01-01.ips"), "first");
    fs::remove(path("crashes/Kuvo-2026-01-01.ips"));
    fs::remove(seen);
  }
}

TEST_F(LogFolder, PruningKeepsTheNewestVisibleFilesAndNeverTouchesHiddenOnes) {
  for (const char* name : {"20260101-000000.txt", "20260102-000000.txt", "20260103-000000.txt",
                           ".reported", ".ips-seen", ".tmp-1"}) {
    write(std::string("hangs/") + name, "x");
  }
  fs::create_directories(path("hangs/20250101-folder"));
  prune(path("hangs"), 3);
  EXPECT_EQ(names("hangs").size(), 7u);
  prune(path("hangs"), 1);
  EXPECT_EQ(names("hangs"), (std::vector<std::string>{".ips-seen", ".reported", ".tmp-1",
                                                      "20250101-folder", "20260103-000000.txt"}));
}

TEST_F(LogFolder, OpenWritesTheHeaderPrunesAndLogsTheStart) {
  write("crash.log", "old header\nthe old run's report\n");
  for (int i = 0; i < 25; i++)
    write("crashes/2025010" + std::to_string(i % 10) + "-" + std::to_string(100000 + i) +
              "-crash.log",
          "x");
  base::FakeClock clock;
  base::Result<std::shared_ptr<Logs>> logs =
      Open(dir, "Kuvo 1.0 (dev) darwin/arm64 gcc12", "", &clock);
  ASSERT_TRUE(logs) << logs.error().Message();
  EXPECT_EQ(names("crashes").size(), 20u);
  EXPECT_EQ(read("crash.log").rfind("Kuvo 1.0 (dev) darwin/arm64 gcc12, started ", 0), 0u);
  EXPECT_EQ(read("crash.log").back(), '\n');
  std::string kept = "crashes/" + fileStamp(clock.Now()) + "-crash.log";
  EXPECT_EQ(read(kept), "old header\nthe old run's report\n");
  (*logs)->Log().Debug("not written");
  (*logs)->Log().Warn("disk low", "free", "1 GiB");
  std::string log = read("kuvo.log");
  EXPECT_NE(log.find(" level=INFO msg=start build=\"Kuvo 1.0 (dev) darwin/arm64 gcc12\" pid="),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" level=WARN msg=\"disk low\" free=\"1 GiB\"\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("not written"), std::string::npos);
}

// Twenty copies of the system's reports from the weeks before: the last
// run's crash file, the newest of all, stays and the oldest report goes.
TEST_F(LogFolder, PruningCrashesGoesByTheTimeInTheNamesOfBothKinds) {
  for (int day = 1; day <= 20; day++) {
    write(fmt::format("crashes/Kuvo-2025-12-{:02d}-120000.ips", day), "{}");
  }
  write("crash.log", "old header\nthe old run's report\n");
  base::FakeClock clock;  // 2026-01-01
  base::Result<std::shared_ptr<Logs>> logs = Open(dir, "b", "", &clock);
  ASSERT_TRUE(logs) << logs.error().Message();
  std::vector<std::string> kept = names("crashes");
  EXPECT_EQ(kept.size(), 20u);
  EXPECT_NE(std::find(kept.begin(), kept.end(), fileStamp(clock.Now()) + "-crash.log"), kept.end());
  EXPECT_EQ(std::find(kept.begin(), kept.end(), "Kuvo-2025-12-01-120000.ips"), kept.end());
}

// A pipe or a link where "crash.log" belongs is neither kept nor written
// through: the start goes on with a new file and the link's target is left
// as it was.
TEST_F(LogFolder, OpenReplacesAPipeOrALinkInPlaceOfTheCrashFile) {
  write("notes.txt", "my notes");
  const struct {
    const char* name;
    std::function<int()> make;
  } cases[] = {
      {"a pipe", [&] { return mkfifo(path("crash.log").c_str(), 0600); }},
      {"a link", [&] { return symlink(path("notes.txt").c_str(), path("crash.log").c_str()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.make(), 0);
    base::FakeClock clock;
    base::Result<std::shared_ptr<Logs>> logs = Open(dir, "b", "", &clock);
    ASSERT_TRUE(logs) << logs.error().Message();
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path("crash.log"))));
    EXPECT_EQ(read("crash.log").rfind("b, started ", 0), 0u) << read("crash.log");
    EXPECT_EQ(read("notes.txt"), "my notes");
    EXPECT_EQ(names("crashes"), std::vector<std::string>{});
    fs::remove(path("crash.log"));
  }
}

#if KUVO_HEAP_PROFILES
// Kept alive until the profile is written, so that its allocation site is
// among the sampled live ones.
[[gnu::noinline]] std::vector<std::unique_ptr<char[]>> allocateForTheHeapProfile() {
  std::vector<std::unique_ptr<char[]>> blocks;
  for (int i = 0; i < 1024; i++) blocks.push_back(std::make_unique<char[]>(64 << 10));
  return blocks;
}

// Heap logs the allocator's six figures in their order and writes a profile
// that google-pprof reads and that names the function holding 64 MiB.
TEST_F(LogFolder, HeapLogsTheFiguresAndWritesAProfileOfAllocationSites) {
  base::FakeClock clock;
  base::Result<std::shared_ptr<Logs>> logs = Open(dir, "b", "", &clock);
  ASSERT_TRUE(logs) << logs.error().Message();
  std::vector<std::unique_ptr<char[]>> held = allocateForTheHeapProfile();
  // The per-frame figure counts the same live memory without a reclaim pass.
  ASSERT_NE(LiveHeapBytes(), nullptr);
  EXPECT_GE(LiveHeapBytes()(), uint64_t{64} << 20);
  base::Result<std::string> heap = (*logs)->Heap();
  ASSERT_TRUE(heap) << heap.error().Message();
  EXPECT_EQ(*heap, path("hangs/" + fileStamp(clock.Now()) + "-heap.pprof"));
  EXPECT_EQ(fs::status(*heap).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(std::regex_search(
      read("kuvo.log"), std::regex(R"( level=INFO msg=heap live="\d+\.\d MiB" inuse="\d+\.\d MiB" )"
                                   R"(idle="\d+\.\d MiB" released="\d+\.\d MiB" sys="\d+\.\d MiB" )"
                                   R"(gcs=\d+\n)")))
      << read("kuvo.log");
  base::Command pprof{.Path = "google-pprof",
                      .Args = {"--text", fs::read_symlink("/proc/self/exe").string(), *heap}};
  pprof.Stdout = base::Output::Capture();
  pprof.Stderr = base::Output::Capture();
  base::Result<base::ProcessResult> ran = base::Run(base::Background(), std::move(pprof));
  ASSERT_TRUE(ran) << ran.error().Message();
  EXPECT_FALSE(ran->Err()) << ran->Stderr;
  EXPECT_NE(ran->Stdout.find("allocateForTheHeapProfile"), std::string::npos) << ran->Stdout;
}

// Counted from the first call on: each allocation adds one and the bytes it
// asked for, and a free takes nothing back. Other threads may allocate
// meanwhile, so the counts grow at least by what the test made.
TEST(AllocationCounts, EachAllocationAddsOneAndItsSize) {
  AllocationCounters made = CountAllocations();
  ASSERT_NE(made.Count, nullptr);
  ASSERT_NE(made.Bytes, nullptr);
  const uint64_t count = made.Count();
  const uint64_t bytes = made.Bytes();
  {
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(100);
    for (int i = 0; i < 100; i++) blocks.push_back(std::make_unique<char[]>(1000));
  }
  EXPECT_GE(made.Count() - count, 101u) << "the blocks and the vector's own";
  const uint64_t freed = made.Bytes();
  EXPECT_GE(freed - bytes, 100'000u);
  EXPECT_EQ(CountAllocations().Count, made.Count) << "one count for the process";
  EXPECT_GE(made.Bytes(), freed);
}
#else
TEST_F(LogFolder, HeapSaysProfilesAreNotAvailableInThisBuild) {
  base::Result<std::shared_ptr<Logs>> logs = Open(dir, "b", "", nullptr);
  ASSERT_TRUE(logs) << logs.error().Message();
  base::Result<std::string> heap = (*logs)->Heap();
  ASSERT_FALSE(heap);
  EXPECT_EQ(heap.error().Message(), "applog: heap profiles are not available in this build");
  EXPECT_FALSE(fs::exists(path("hangs")));
  EXPECT_EQ(LiveHeapBytes(), nullptr);
  EXPECT_EQ(CountAllocations().Count, nullptr);
}
#endif

TEST_F(LogFolder, OpenFailsWhenItsFolderCannotBeMade) {
  write("file", "not a folder");
  EXPECT_FALSE(Open(path("file") + "/logs", "b", "", nullptr));
}

TEST(LogDir, HomeElseTmpdirElseTmp) {
  const char* home = getenv("HOME");
  std::string savedHome = home != nullptr ? home : "";
  const char* tmp = getenv("TMPDIR");
  std::string savedTmp = tmp != nullptr ? tmp : "";
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(Dir(), "/home/u/Library/Application Support/Kuvo");
  unsetenv("HOME");
  setenv("TMPDIR", "/var/t", 1);
  EXPECT_EQ(Dir(), "/var/t/Kuvo");
  setenv("TMPDIR", "", 1);
  EXPECT_EQ(Dir(), "/tmp/Kuvo");
  unsetenv("TMPDIR");
  EXPECT_EQ(Dir(), "/tmp/Kuvo");
  if (home != nullptr) setenv("HOME", savedHome.c_str(), 1);
  if (tmp != nullptr) setenv("TMPDIR", savedTmp.c_str(), 1);
}

TEST(BuildLine, WithoutARecordedRevisionItSaysDev) {
  EXPECT_EQ(Build("1.2.3"), std::string("Kuvo 1.2.3 (dev) darwin/arm64 gcc") + __VERSION__);
}

}  // namespace
}  // namespace kuvo::applog
