/*
 * Runs the store on real scratch folders and checks what is left on disk. The current time is
 * passed in and modification times are set by hand, so ages fall exactly on the limits without
 * waiting. Large sizes come from sparse files or from a reader that makes its zeros on demand. The
 * path and text functions need no disk and are checked through tables of cases.
 */
#include "apps/mac/chat/session_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <re2/re2.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/mac/locales/messages.h"
#include "base/files.h"

namespace kuvo::mac {
namespace {

namespace fs = std::filesystem;

// A scratch folder removed with everything in it when the test ends.
class storeDir {
 public:
  storeDir() : path_(*base::MkdirTemp("", "session-files-*")) {}
  ~storeDir() {
    std::error_code ec;
    // The error_code form does not throw for a failed removal, which matters because an exception
    // leaving a destructor would end the whole test program.
    fs::remove_all(path_, ec);
  }
  std::string operator/(std::string_view rest) const { return path_ + "/" + std::string(rest); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A file of that apparent size (sparse) last modified at.
void placeFile(const std::string& path, int64_t size, base::TimePoint at) {
  fs::create_directories(fs::path(path).parent_path());
  { std::ofstream(path, std::ios::binary); }
  // Growing the file this way sets its size without writing the bytes, so even 50 MiB files are
  // quick to place.
  fs::resize_file(path, static_cast<uintmax_t>(size));
  auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch());
  timespec times[2];
  for (timespec& t : times) {
    // Whole seconds and the remaining nanoseconds go into separate fields: 1.5 s becomes 1 and
    // 500000000.
    t.tv_sec = static_cast<time_t>(since.count() / 1000000000);
    t.tv_nsec = static_cast<long>(since.count() % 1000000000);
  }
  // Done last, because resizing the file changes its modification time. A failure here returns
  // from this helper only; the calling test runs on, marked as failed.
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A reader of n zero bytes, never holding them all.
sessionFileReader zeros(int64_t n) {
  // Shared by copies of the reader, so the count runs on across them. At zero the reader returns
  // 0, which is its end.
  auto left = std::make_shared<int64_t>(n);
  return [left](std::span<char> buf) -> base::Result<size_t> {
    size_t k = static_cast<size_t>(std::min<int64_t>(*left, static_cast<int64_t>(buf.size())));
    std::fill_n(buf.data(), k, '\0');
    *left -= static_cast<int64_t>(k);
    return k;
  };
}

// mktime reads the fields as local time, just as dayFolderName writes them, so the folder is
// 20261216 in whatever time zone the test runs. Months count from 0, which makes 11 December.
base::TimePoint noonOf20261216() {
  tm t{};
  t.tm_year = 2026 - 1900, t.tm_mon = 11, t.tm_mday = 16, t.tm_hour = 12;
  return std::chrono::system_clock::from_time_t(mktime(&t));
}

TEST(SessionFiles, RootUnderTheHomeFolder) {
  EXPECT_EQ(defaultSessionFilesDir("/Users/me"), "/Users/me/.local/state/kuvo-session-files");
  EXPECT_EQ(defaultSessionFilesDir(""), "");
}

// Covers names reduced to nothing, each kind of replaced character, and the cut to 80: the
// 100-character name loses its twenty x's and the 81-character one its first character.
TEST(SessionFiles, CleanFileName) {
  struct tc {
    std::string name, want;
  } cases[] = {
      {"../../etc/passwd", "passwd"},
      {"..", "file"},
      {".", "file"},
      {"", "file"},
      {"dir/", "file"},
      {"a\tb\\c\x7f", "a_b_c_"},
      {"报告 final.pdf", "报告 final.pdf"},
      {std::string(20, 'x') + std::string(80, 'y'), std::string(80, 'y')},
      {"前" + std::string(80, 'z'), std::string(80, 'z')},
  };
  for (const tc& c : cases) EXPECT_EQ(cleanFileName(c.name), c.want) << c.name;
}

TEST(SessionFiles, SavesUnderTheDayFolderUpToFiftyMebibytes) {
  storeDir dir;
  std::string root = dir / "store";
  base::TimePoint now = noonOf20261216();

  // The "../" must not lead out of the day folder; only the last element of the name is used.
  base::Result<std::string> small = saveSessionFile(root, "../notes.txt", bytesReader("hi"), now);
  ASSERT_TRUE(small) << small.error().Message();
  EXPECT_TRUE(RE2::FullMatch(*small, RE2::QuoteMeta(root) + "/20261216/[0-9a-f]{12}-notes\\.txt"))
      << *small;
  EXPECT_EQ(*base::ReadFile(*small), "hi");
  EXPECT_EQ(base::Stat(*small)->Permissions(), 0600u);
  EXPECT_EQ(base::Stat(root + "/20261216")->Permissions(), 0700u);
  EXPECT_TRUE(underRoot(root, *small));

  // This and the next save stand on both sides of the limit: exactly 50 MiB is stored, one byte
  // more is refused.
  base::Result<std::string> limit =
      saveSessionFile(root, "exact.bin", zeros(kSessionFileMaxBytes), now);
  ASSERT_TRUE(limit) << limit.error().Message();
  EXPECT_EQ(base::Stat(*limit)->size, kSessionFileMaxBytes);

  base::Result<std::string> over =
      saveSessionFile(root, "over.bin", zeros(kSessionFileMaxBytes + 1), now);
  ASSERT_FALSE(over);
  EXPECT_TRUE(isSessionFileTooLarge(over.error()));
  EXPECT_EQ(over.error().Message(), locales::SessionFilesTooLarge());
  // Two files remain, the small one and the exact one, so the refused save has removed its partial
  // copy.
  size_t stored = 0;
  for (const auto& e : fs::directory_iterator(root + "/20261216")) {
    EXPECT_EQ(e.path().string().find("over.bin"), std::string::npos);
    ++stored;
  }
  EXPECT_EQ(stored, 2u);

  base::Result<std::string> nowhere = saveSessionFile("", "a", bytesReader("a"), now);
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().Message(), locales::SessionFilesNoDirectory());
  // Callers can tell a store without a folder from a file that is too large.
  EXPECT_FALSE(isSessionFileTooLarge(nowhere.error()));
}

// Another save's prune, or the one at start-up, may take a day folder away
// while it is still empty; the save makes it again rather than failing.
TEST(SessionFiles, ASaveOutlivesAPruneOfItsNewDayFolder) {
  storeDir dir;
  std::string root = dir / "store";
  base::TimePoint now = noonOf20261216();
  int prunes = 0;
  // The hook's prune takes the new day folder away while it is empty, so creating the file fails
  // with "does not exist". The second try makes the folder again and succeeds.
  base::Result<std::string> saved =
      detail::saveSessionFileWith(root, "notes.txt", bytesReader("hi"), now, [&] {
        ++prunes;
        pruneSessionFiles(root, now);
      });
  ASSERT_TRUE(saved) << saved.error().Message();
  EXPECT_EQ(*base::ReadFile(*saved), "hi");
  // The hook does not run again on the second try. The prune that ends the save is not counted
  // here.
  EXPECT_EQ(prunes, 1);
}

TEST(SessionFiles, PruneKeepsSevenDaysAndTwoHundredMebibytes) {
  storeDir dir;
  const std::string root = dir.path();
  base::TimePoint now = noonOf20261216();
  // 50 MiB, or 52428800 bytes.
  const int64_t quarter = kSessionFilesMaxBytes / 4;
  // Four quarters of the limit less 10 bytes, and a 10-byte file exactly a
  // week old: exactly 200 MiB is kept.
  for (int i = 0; i < 4; ++i) {
    // Ages run from 10 hours for file 0 down to 7 for file 3, so file 0 is the first to go when
    // space is short. It is also the one that is 10 bytes smaller.
    placeFile(dir / ("20261215/" + std::to_string(i)), quarter - (i == 0 ? 10 : 0),
              now - std::chrono::hours(10 - i));
  }
  // These two lie on either side of the age limit: exactly seven days is kept, one second more is
  // not.
  placeFile(dir / "20261209/week", 10, now - kSessionFileMaxAge);
  placeFile(dir / "20261209/week-and-a-second", 10,
            now - kSessionFileMaxAge - std::chrono::seconds(1));
  pruneSessionFiles(root, now);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(base::PathExists(dir / ("20261215/" + std::to_string(i))));
  EXPECT_TRUE(base::PathExists(dir / "20261209/week"));
  EXPECT_FALSE(base::PathExists(dir / "20261209/week-and-a-second"));

  // One byte more in a newer file: the oldest quarter goes, then it fits.
  fs::remove(dir / "20261209/week");
  // The total is now 209715201 bytes, one over the limit. Removing file 0 with its 52428790 bytes
  // leaves 157286411, so the pruning stops there.
  placeFile(dir / "20261216/new", 11, now);
  pruneSessionFiles(root, now);
  EXPECT_FALSE(base::PathExists(dir / "20261215/0"));
  for (int i = 1; i < 4; ++i)
    EXPECT_TRUE(base::PathExists(dir / ("20261215/" + std::to_string(i))));
  EXPECT_TRUE(base::PathExists(dir / "20261216/new"));
  // A day folder left empty goes with the next prune.
  EXPECT_FALSE(base::PathExists(dir / "20261209"));
}

TEST(SessionFiles, PruneLeavesFoldersLinksAndOutsideFilesAlone) {
  storeDir dir;
  storeDir outside;
  const std::string root = dir.path();
  base::TimePoint now = noonOf20261216();
  // Past the age limit, so the files below are spared for their place or type and not for being
  // recent.
  base::TimePoint old = now - kSessionFileMaxAge - std::chrono::hours(1);
  placeFile(outside / "old-elsewhere", 10, old);
  placeFile(outside / "folder/old-inside", 10, old);
  fs::create_directories(dir / "20261201");
  fs::create_directories(dir / "20261202/sub");
  // Two levels below the root, and the next file directly in it: pruning looks at neither depth.
  placeFile(dir / "20261202/sub/deep-old", 10, old);
  placeFile(dir / "loose-old", 10, old);
  // Following this link would delete old-inside, which lies outside the store.
  fs::create_symlink(outside / "folder", dir / "20261203");
  fs::create_directories(dir / "20261204");
  // The link sits in a real day folder, yet neither it nor the old file it points to may go.
  fs::create_symlink(outside / "old-elsewhere", dir / "20261204/link");

  pruneSessionFiles(root, now);
  // An empty root must do nothing, not list some other folder.
  pruneSessionFiles("", now);
  EXPECT_FALSE(base::PathExists(dir / "20261201")) << "an empty day folder goes";
  EXPECT_TRUE(base::PathExists(dir / "20261202/sub/deep-old"));
  EXPECT_TRUE(base::PathExists(dir / "loose-old"));
  EXPECT_TRUE(fs::is_symlink(dir / "20261203"));
  EXPECT_TRUE(base::PathExists(outside / "folder/old-inside"));
  EXPECT_TRUE(fs::is_symlink(dir / "20261204/link"));
  EXPECT_TRUE(base::PathExists(outside / "old-elsewhere"));
}

TEST(SessionFiles, RemoveOnlyUnderTheRoot) {
  storeDir dir;
  storeDir outside;
  placeFile(dir / "20261216/a", 1, noonOf20261216());
  placeFile(outside / "b", 1, noonOf20261216());
  // Both scratch folders have the same parent, so this path begins with the root but really names
  // the outside file b. It is refused once ".." is resolved.
  removeSessionFile(dir.path(), dir / "../" + fs::path(outside.path()).filename().string() + "/b");
  removeSessionFile(dir.path(), outside / "b");
  // The file exists, but without a root nothing counts as inside the store.
  removeSessionFile("", dir / "20261216/a");
  EXPECT_TRUE(base::PathExists(outside / "b"));
  EXPECT_TRUE(base::PathExists(dir / "20261216/a"));
  // The same path with the right root does delete, which shows that the refusals above came from
  // the root check.
  removeSessionFile(dir.path(), dir / "20261216/a");
  EXPECT_FALSE(base::PathExists(dir / "20261216/a"));

  // The cases include a root with a closing slash, a path that shares only leading letters with
  // the root, the root itself, and "/" as root, which must not turn into "//".
  struct tc {
    std::string root, path;
    bool want;
  } cases[] = {
      {"/s", "/s/d/f", true},  {"/s/", "/s//d/./f", true}, {"/s", "/s", false},
      {"/s", "/s/.", false},   {"/s", "/s/../x", false},   {"/s", "/sx/f", false},
      {"/s", "s/d/f", false},  {"/s", "", false},          {"", "/s/f", false},
      {"/s", "/s/..x", false}, {"/", "/etc", true},
  };
  for (const tc& c : cases) EXPECT_EQ(underRoot(c.root, c.path), c.want) << c.root << " " << c.path;
}

TEST(SessionFiles, AttachmentLinesBothWays) {
  EXPECT_EQ(withAttached("", {"/s/a"}), "附件：/s/a");
  EXPECT_EQ(withAttached("hi", {"/s/a", "/s/b"}), "hi\n\n附件：/s/a\n附件：/s/b");
  EXPECT_EQ(withAttached("hi", {}), "hi");

  // The cases cover lines taken out as attachments and lines that stay in the body because their
  // path is outside the root, relative, or without a store to belong to.
  struct tc {
    const char* name;
    std::string root, text, body;
    std::vector<std::string> paths;
  } cases[] = {
      {"round trip", "/s", "hi\n\n附件：/s/1/a\n附件：/s/1/b", "hi", {"/s/1/a", "/s/1/b"}},
      {"indented lines", "/s", "  附件：/s/1/a  \nhi", "hi", {"/s/1/a"}},
      {"outside the root stays", "/s", "附件：/etc/passwd\nhi", "附件：/etc/passwd\nhi", {}},
      {"relative path stays", "/s", "附件：s/1/a", "附件：s/1/a", {}},
      {"no store", "", "附件：/s/1/a", "附件：/s/1/a", {}},
      {"no prefix keeps the text as it is", "/s", "  hi  ", "  hi  ", {}},
      {"kept lines untrimmed", "/s", "  a\n附件：/s/x\n  b", "a\n  b", {"/s/x"}},
  };
  for (const tc& c : cases) {
    // In the last case the kept lines join to "  a\n  b". The final trim takes the spaces before
    // "a", while those before "b" are inside the body and stay.
    auto [body, paths] = splitAttached(c.root, c.text);
    EXPECT_EQ(body, c.body) << c.name;
    EXPECT_EQ(paths, c.paths) << c.name;
  }
}

}  // namespace
}  // namespace kuvo::mac
