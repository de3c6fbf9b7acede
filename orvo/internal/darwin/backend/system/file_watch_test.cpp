// The FSEvents file-watch driver over the stand-in, which the kernel's
// inotify feeds: real files change, and tests inject events with chosen flags.

#include "orvo/internal/darwin/backend/system/file_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "base/files.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/platform/unsupported.h"
#include "orvo/internal/watchdriver/watch.h"
#include "standin/darwin/fsevents.h"

namespace orvo::darwin::backend {
namespace {

namespace fs = std::filesystem;
using platform::FileWatchNotice;
using platform::FileWatchTarget;

// A temporary folder removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "fsewatch.XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so it needs the writable buffer of
    // a local string; path_ copies the result before that string goes away.
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// The identity in Info is read here, not at Add, so a test can replace the folder in between and
// have Add see a different one. A path that cannot be read gets an empty FileInfo instead of a
// failure, which lets tests pass missing paths on to Add.
FileWatchTarget folder(uint64_t id, const std::string& path, bool subtree) {
  base::Result<base::FileInfo> info = base::Stat(path);
  return FileWatchTarget{.ID = id,
                         .Path = path,
                         .Directory = true,
                         .Info = info ? *info : base::FileInfo(),
                         .Subtree = subtree};
}

// With O_CREAT a missing file is made; with 0 the file has to exist and keeps its length, since
// O_TRUNC is not given. A failed ASSERT leaves this helper but not the test that called it.
void writeFile(const std::string& path, std::string_view bytes, int flags) {
  int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// The form is target:kind:name, with the error's message after a further colon if there is one. A
// change of "top" under target 1 reads "1:0:top"; an error without a name shows two colons in a
// row, as in "0:0::file watch queue overflow".
std::string describe(const FileWatchNotice& n) {
  std::string s = std::to_string(n.Target) + ":" + std::to_string(n.Kind) + ":" + n.Name;
  if (n.Err) s += ":" + n.Err.Message();
  return s;
}

// Every notice a driver gave, and how many of each a test has waited for.
struct Heard {
  // Nothing is taken out of this list, so a notice that arrived while the test waited for another
  // one still counts later.
  std::vector<std::string> all;
  std::map<std::string, int> waitedFor;
};

// Waits on the driver until one more notice described as `last` came than
// the test waited for before.
void waitUntil(watchdriver::Driver& d, Heard& heard, const std::string& last) {
  // Counting occurrences lets a test wait for the same text twice: the second wait for "1:0:moved"
  // sets want to 2, so the first such notice alone does not end it. There is no time limit here,
  // so a notice that does not come shows as a test that hangs.
  int want = ++heard.waitedFor[last];
  while (std::count(heard.all.begin(), heard.all.end(), last) < want) {
    for (const FileWatchNotice& n : d.Wait().notices) heard.all.push_back(describe(n));
  }
}

bool contains(const std::vector<std::string>& seen, const std::string& notice) {
  return std::find(seen.begin(), seen.end(), notice) != seen.end();
}

class FileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Called for its effect, which is to start the backend; the driver itself is made anew for
    // each test.
    testing::theBackend();
    base::Result<std::unique_ptr<watchdriver::Driver>> made = newFseWatch();
    ASSERT_TRUE(made.has_value());
    driver = std::move(*made);
  }
  void TearDown() override {
    // The pointer is empty when SetUp failed, since TearDown runs even then. A test may have
    // closed the driver itself, so Close has to accept a second call.
    if (driver) driver->Close();
  }

  // Members are destroyed in reverse order, so the driver goes before the folder it watches is
  // removed.
  TempDir dir;
  std::unique_ptr<watchdriver::Driver> driver;
  Heard heard;
};

TEST_F(FileWatchTest, NamesAreRelativeAndGoDeeperOnlyForASubtree) {
  TempDir other;
  fs::create_directory(dir / "sub");
  fs::create_directory(other / "sub");
  ASSERT_TRUE(driver->Add(folder(1, dir.path(), /*subtree=*/false)).has_value());
  ASSERT_TRUE(driver->Add(folder(2, other.path(), /*subtree=*/true)).has_value());
  writeFile(dir / "sub/deep", "x", O_CREAT);
  writeFile(other / "sub/deep", "x", O_CREAT);
  writeFile(dir / "top", "x", O_CREAT);
  // These two notices may come in either order, because waitUntil also counts what it collected
  // during an earlier wait.
  waitUntil(*driver, heard, "1:0:top");
  waitUntil(*driver, heard, "2:0:sub/deep");
  // The direct-entries target's marker comes after its deeper file was written.
  writeFile(dir / "marker", "x", O_CREAT);
  waitUntil(*driver, heard, "1:0:marker");
  EXPECT_FALSE(contains(heard.all, "1:0:sub/deep"));
  // The folder itself changes (its permissions): an empty name.
  chmod(dir.path().c_str(), 0750);
  waitUntil(*driver, heard, "1:0:");
}

TEST_F(FileWatchTest, AFileWrittenInPlaceIsKindOneAndOtherChangesKindZero) {
  writeFile(dir / "kept", "old", O_CREAT);
  ASSERT_TRUE(driver->Add(folder(1, dir.path(), /*subtree=*/false)).has_value());
  // Opened without O_CREAT or O_TRUNC, so nothing but the content changes and the notice is kind
  // 1.
  writeFile(dir / "kept", "new", 0);
  waitUntil(*driver, heard, "1:1:kept");
  writeFile(dir / "made", "", O_CREAT);
  waitUntil(*driver, heard, "1:0:made");
  fs::rename(dir / "made", dir / "moved");
  waitUntil(*driver, heard, "1:0:moved");
  fs::remove(dir / "moved");
  // The removal reads the same as the notice of the rename above, so this wait asks for a second
  // occurrence.
  waitUntil(*driver, heard, "1:0:moved");
}

// Flags as FSEvents may coalesce them, injected into a folder nothing touches.
TEST_F(FileWatchTest, InjectedFlagsGiveTheirKinds) {
  ASSERT_TRUE(driver->Add(folder(1, dir.path(), /*subtree=*/false)).has_value());
  struct Case {
    std::uint32_t flags;
    std::string expected;  // empty: no notice
  };
  // Only the pair 0x1000 | 0x10000 on its own gives kind 1. Adding 0x100, 0x200, 0x800 or 0x40
  // makes it kind 0, because the receiver then has to look at the name again, and so does 0x20000
  // in place of 0x10000. The last row names target 1 with an empty name, unlike an overflow of the
  // driver's own queue, which comes with target 0.
  const Case cases[] = {
      {0x100 | 0x1000 | 0x10000, "1:0:f"},  // created and written
      {0x200 | 0x1000 | 0x10000, "1:0:f"},  // removed and written
      {0x800 | 0x1000 | 0x10000, "1:0:f"},  // renamed and written
      {0x1000 | 0x20000, "1:0:f"},          // a folder written
      {0x1000 | 0x10000 | 0x40, "1:0:f"},   // with a mount
      {0x1000 | 0x10000, "1:1:f"},
      {0x80, "1:6:f"},
      {0x10, ""},  // history done
      {0x02, "1:0::file watch queue overflow"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(standin::darwin::InjectFSEvents(dir.path(), {{dir / "f", c.flags}}), 1);
    // The row without a notice would leave Wait with nothing to return for; the wake ends it with
    // an empty list. Comparing after a single Wait also relies on the notice being queued by the
    // time the injection returns.
    driver->Wake();
    std::vector<std::string> got;
    for (const FileWatchNotice& n : driver->Wait().notices) got.push_back(describe(n));
    std::vector<std::string> expected;
    if (!c.expected.empty()) expected.push_back(c.expected);
    EXPECT_EQ(got, expected) << std::hex << c.flags;
  }
}

TEST_F(FileWatchTest, TheWatchedFolderGoingAwayIsAChangeOfTheFolderItself) {
  fs::create_directory(dir / "root");
  ASSERT_TRUE(driver->Add(folder(1, dir / "root", /*subtree=*/true)).has_value());
  fs::remove(dir / "root");
  // The name is relative to the watched folder, so the folder itself has an empty one.
  waitUntil(*driver, heard, "1:0:");
}

TEST_F(FileWatchTest, AFolderAddedThroughALinkIsFollowedAtItsResolvedPath) {
  fs::create_directory(dir / "real");
  fs::create_directory_symlink(dir / "real", dir / "link");
  ASSERT_TRUE(driver->Add(folder(1, dir / "link", /*subtree=*/false)).has_value());
  // The expected path is made canonical as well, because the temporary folder may itself lie
  // behind a link.
  std::string resolved = fs::canonical(dir / "real").string();
  // A result of 1 shows that a stream listens at the real path although Add was given the link.
  // The event's path is cut at that real path, which leaves "x".
  EXPECT_EQ(standin::darwin::InjectFSEvents(resolved, {{resolved + "/x", 0x100 | 0x10000}}), 1);
  waitUntil(*driver, heard, "1:0:x");
  writeFile(dir / "real/y", "", O_CREAT);
  waitUntil(*driver, heard, "1:0:y");
}

// Deep folders have paths longer than a kilobyte; resolving one must not
// write past the room the resolver is given.
TEST_F(FileWatchTest, AFolderWithAPathLongerThanAKilobyteIsFollowed) {
  std::string deep = fs::canonical(dir.path()).string();
  // Each round adds 201 characters, and a name of 200 stays below the usual limit of 255 for one
  // component. A start of 20 characters reaches 1427 after seven rounds and stops at 1628 after
  // the eighth.
  while (deep.size() <= 1500) {
    deep += "/" + std::string(200, 'd');
    ASSERT_TRUE(fs::create_directory(deep));
  }
  ASSERT_TRUE(driver->Add(folder(1, deep, /*subtree=*/false)).has_value());
  writeFile(deep + "/x", "", O_CREAT);
  waitUntil(*driver, heard, "1:0:x");
}

TEST_F(FileWatchTest, AddRefusesFilesMissingPathsAndReplacedFolders) {
  writeFile(dir / "file", "", O_CREAT);
  FileWatchTarget file = folder(1, dir / "file", false);
  // The helper marks its targets as directories whatever the path is, so the flag is cleared by
  // hand.
  file.Directory = false;
  EXPECT_TRUE(base::Is(driver->Add(file).error(), platform::ErrUnsupported()));
  EXPECT_FALSE(driver->Add(folder(2, dir / "missing", false)).has_value());
  fs::create_directory(dir / "again");
  // This target keeps the identity of the first folder; the path is the same when Add runs, but
  // the folder behind it is another one.
  FileWatchTarget chosen = folder(3, dir / "again", false);
  // The old folder stays open, so the new one cannot reuse its inode number.
  int old = open((dir / "again").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fs::remove(dir / "again");
  fs::create_directory(dir / "again");
  EXPECT_TRUE(base::Is(driver->Add(chosen).error(), ErrWatchIdentityChanged()));
  close(old);
  FileWatchTarget noInfo = folder(4, dir.path(), false);
  // A target without a recorded identity is refused like a replaced folder, even though its path
  // exists.
  noInfo.Info = base::FileInfo();
  EXPECT_TRUE(base::Is(driver->Add(noInfo).error(), ErrWatchIdentityChanged()));
}

TEST_F(FileWatchTest, MoreNoticesThanTheQueueHoldsBecomeOneOverflowNotice) {
  ASSERT_TRUE(driver->Add(folder(1, dir.path(), /*subtree=*/false)).has_value());
  std::vector<std::pair<std::string, std::uint32_t>> burst;
  // The bound is inclusive, so this makes 4097 events, one more than the queue holds.
  for (std::size_t i = 0; i <= kMaxQueuedNotices; ++i) {
    burst.emplace_back(dir / ("f" + std::to_string(i)), 0x100 | 0x10000);
  }
  ASSERT_EQ(standin::darwin::InjectFSEvents(dir.path(), burst), 1);
  std::vector<FileWatchNotice> got = driver->Wait().notices;
  ASSERT_EQ(got.size(), 1u);
  // The overflow replaces what was queued, and since the loss may concern any target it carries
  // target 0 and no name.
  EXPECT_EQ(describe(got[0]), "0:0::file watch queue overflow");
  // The overflow ends with the Wait that reported it: the next change is queued under its own
  // target again.
  ASSERT_EQ(standin::darwin::InjectFSEvents(dir.path(), {{dir / "next", 0x100 | 0x10000}}), 1);
  got = driver->Wait().notices;
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(describe(got[0]), "1:0:next");
}

TEST_F(FileWatchTest, WakeAloneGivesAnEmptyListAndUnknownRemovalsDoNothing) {
  driver->Remove(42);
  // The wake comes before the wait and must be remembered, or the Wait below would block.
  driver->Wake();
  watchdriver::WaitResult r = driver->Wait();
  EXPECT_TRUE(r.notices.empty());
  EXPECT_FALSE(r.err);
}

// A target counts as covered only by a stream that reports all it asks for.
TEST_F(FileWatchTest, CoverageStartsAStreamUnlessAnExistingOneReportsEverything) {
  fs::create_directory(dir / "sub");
  struct Case {
    const char* name;
    bool firstSubtree;
    // Empty stands for the first target's folder itself; otherwise this is a name below it.
    std::string second;
    bool secondSubtree;
    int newStreams;
  };
  const Case cases[] = {
      {"the same folder twice, direct entries", false, "", false, 0},
      {"the same folder twice, subtree", true, "", true, 0},
      {"direct entries below a subtree", true, "sub", false, 0},
      {"a subtree below a subtree", true, "sub", true, 0},
      {"direct entries of a folder followed with its subtree", true, "", false, 0},
      {"a folder below one followed without its subtree", false, "sub", false, 1},
      {"a subtree of a folder followed without it", false, "", true, 1},
  };
  for (const Case& c : cases) {
    // A new driver for each row keeps the streams of earlier rows from covering this row's
    // targets.
    base::Result<std::unique_ptr<watchdriver::Driver>> d = newFseWatch();
    ASSERT_TRUE(d.has_value());
    ASSERT_TRUE((*d)->Add(folder(1, dir.path(), c.firstSubtree)).has_value()) << c.name;
    // Taken after the first Add, so the difference counts just the streams the second target
    // started.
    int before = standin::darwin::LiveFSEventStreams();
    std::string second = c.second.empty() ? dir.path() : dir / c.second;
    ASSERT_TRUE((*d)->Add(folder(2, second, c.secondSubtree)).has_value()) << c.name;
    EXPECT_EQ(standin::darwin::LiveFSEventStreams() - before, c.newStreams) << c.name;
    (*d)->Close();
  }
  // The folder below one followed without its subtree now hears of its entries.
  ASSERT_TRUE(driver->Add(folder(1, dir.path(), /*subtree=*/false)).has_value());
  ASSERT_TRUE(driver->Add(folder(2, dir / "sub", /*subtree=*/false)).has_value());
  writeFile(dir / "sub/inner", "", O_CREAT);
  waitUntil(*driver, heard, "2:0:inner");
  driver->Close();
  // After Close no stream is left to take the event, hence 0 where an open driver gives 1.
  EXPECT_EQ(standin::darwin::InjectFSEvents(dir.path(), {{dir / "z", 0x100}}), 0);
}

// The backend's file watch: the driver inside the watch-driver loop.
TEST_F(FileWatchTest, NoticesOfTheBackendsWatchReachItsCallback) {
  // The callback runs on the loop's thread, so the list is shared under this mutex. All three
  // objects are declared before the watch, which is therefore destroyed first and cannot call back
  // into dead ones. The local list hides the fixture's member of the same name.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> heard;
  base::Result<std::shared_ptr<platform::FileWatch>> w =
      testing::theBackend().NewFileWatch([&](const FileWatchNotice& n) {
        std::lock_guard<std::mutex> lock(mu);
        heard.push_back(describe(n));
        cv.notify_all();
      });
  ASSERT_TRUE(w.has_value());
  ASSERT_TRUE((*w)->Add(folder(5, dir.path(), /*subtree=*/true)).has_value());
  writeFile(dir / "a", "", O_CREAT);
  {
    std::unique_lock<std::mutex> lock(mu);
    // The predicate is checked before sleeping, so a notice that came before this line is not
    // missed.
    cv.wait(lock, [&] { return contains(heard, "5:0:a"); });
  }
  (*w)->Close();
  EXPECT_TRUE(
      base::Is((*w)->Add(folder(6, dir.path(), false)).error(), watchdriver::ErrFileWatchClosed()));
}

}  // namespace
}  // namespace orvo::darwin::backend
