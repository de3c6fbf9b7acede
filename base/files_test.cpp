/*
 * Checks the file functions, atomic replacement, error wrapping and user folder lookup against the
 * real file system and environment instead of a fake. The fixture gives each test a new temporary
 * folder and a fixed umask, and the tests reach their files through its path helper. Results are
 * judged from outside: by content read back, permission bits, errno or sentinel errors, and a
 * sorted listing that would show a leftover temporary. Failures that are hard to cause for real,
 * such as a name collision or a rename across file systems, are injected through AtomicWriteHooks.
 * The umask and the environment belong to the whole process, so what changes them also puts them
 * back.
 */
#include "base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/atomic_write.h"
#include "base/filepath.h"
#include "base/os_error.h"
#include "base/user_dirs.h"

namespace base {
namespace {

// Owns the temporary folder for one test. SetUp makes it and pins the umask; TearDown restores the
// umask and removes the whole tree, so tests need no cleanup of their own for files under dir_.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Result<std::string> dir = MkdirTemp("", "base-files-*");
    ASSERT_TRUE(dir) << dir.error().Message();
    dir_ = *dir;
    // With 022 the expected modes can be written as constants: 0666 becomes 0644, while 0700, 0755
    // and 0600 pass through unchanged. The old mask is kept because umask applies to the whole
    // process.
    previous_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(previous_umask_);
    EXPECT_TRUE(RemoveAll(dir_));
  }

  std::string path(std::string_view name) const { return filepath::Join({dir_, name}); }

  // Uses Lstat, so a link would report its own bits and not its target's. A failed lookup records
  // a test failure and yields 0, which matches no mode expected here.
  FileMode permissions(std::string_view name) const {
    Result<FileInfo> info = Lstat(path(name));
    EXPECT_TRUE(info) << name;
    return info ? info->Permissions() : 0;
  }

  // Names in the folder, sorted.
  std::vector<std::string> entries(std::string_view folder = "") const {
    // The directory iterator gives entries in no set order and leaves out "." and "..". Sorting
    // makes the result comparable with a literal list, and dot files such as temporaries are
    // included.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path(folder))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  mode_t previous_umask_ = 0;
};

using Names = std::vector<std::string>;

TEST_F(FilesTest, OSErrorsReadLikeGo) {
  Result<std::string> missing = ReadFile(path("missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().Message(), "open " + path("missing") + ": no such file or directory");
  EXPECT_TRUE(Is(missing.error(), ErrNotExist()));
  EXPECT_EQ(ErrnoOf(missing.error()), ENOENT);

  ASSERT_TRUE(WriteFile(path("f"), "x", 0600));
  // The source exists but the target's parent does not, so the rename fails with ENOENT and its
  // message carries both paths. The file stays in place, which the exclusive create below relies
  // on to get ErrExist.
  Result<void> rename = Rename(path("f"), path("missing/g"));
  ASSERT_FALSE(rename);
  EXPECT_EQ(rename.error().Message(),
            "rename " + path("f") + " " + path("missing/g") + ": no such file or directory");
  Result<File> again = File::CreateExclusive(path("f"), 0600);
  ASSERT_FALSE(again);
  EXPECT_TRUE(Is(again.error(), ErrExist()));
}

TEST_F(FilesTest, MkdirAllMakesParentsWithModeAndAcceptsExisting) {
  // The trailing slash must not matter, and the intermediate folders get the requested mode as
  // well as the last one.
  ASSERT_TRUE(MkdirAll(path("a/b/c/"), 0700));
  EXPECT_EQ(permissions("a"), 0700u);
  EXPECT_EQ(permissions("a/b/c"), 0700u);
  EXPECT_TRUE(MkdirAll(path("a/b"), 0755));
  EXPECT_EQ(permissions("a/b"), 0700u);  // left as it was

  ASSERT_TRUE(WriteFile(path("file"), "x", 0600));
  // A regular file in the middle of the path gives ENOTDIR, not a "missing" or "exists" error.
  Result<void> under_file = MkdirAll(path("file/sub"), 0700);
  ASSERT_FALSE(under_file);
  EXPECT_EQ(ErrnoOf(under_file.error()), ENOTDIR);
}

TEST_F(FilesTest, PreferenceFileWriteLeavesPrivateModesAndNoTemporary) {
  const std::string file = path("prefs/kuvo/language");
  ASSERT_TRUE(WritePreferenceFile(file, "en\n"));
  EXPECT_EQ(ReadFile(file).value_or("?"), "en\n");
  EXPECT_EQ(permissions("prefs"), 0700u);
  EXPECT_EQ(permissions("prefs/kuvo"), 0700u);
  EXPECT_EQ(permissions("prefs/kuvo/language"), 0600u);
  // The second write goes over an existing file and existing folders; the listing after it would
  // reveal a temporary left beside the result.
  ASSERT_TRUE(WritePreferenceFile(file, "zh-Hans\n"));
  EXPECT_EQ(ReadFile(file).value_or("?"), "zh-Hans\n");
  EXPECT_EQ(entries("prefs/kuvo"), Names{"language"});

  ASSERT_TRUE(
      WritePreferenceFile(path("shared/state"), "{}", {.folder_mode = 0755, .file_mode = 0644}));
  EXPECT_EQ(permissions("shared"), 0755u);
  EXPECT_EQ(permissions("shared/state"), 0644u);

  // An empty path must not write ".tmp" into the working folder.
  EXPECT_TRUE(Is(WritePreferenceFile("", "x").error(), ErrNotExist()));
  EXPECT_TRUE(Is(WriteFileAtomic("", "x").error(), ErrNotExist()));

  ASSERT_TRUE(RemovePreferenceFile(file));
  EXPECT_FALSE(PathExists(file));
  EXPECT_TRUE(RemovePreferenceFile(file));  // missing is success
}

TEST_F(FilesTest, PreferenceFileFailedRenameRemovesTemporary) {
  // A non-empty folder at the target makes the rename fail.
  ASSERT_TRUE(MkdirAll(path("prefs/theme/inside"), 0700));
  Result<void> saved = WritePreferenceFile(path("prefs/theme"), "dark\n");
  ASSERT_FALSE(saved);
  // The temporary would have been created next to the target, in prefs, so a listing of only the
  // target folder shows it was removed after the failed rename.
  EXPECT_EQ(entries("prefs"), Names{"theme"});
}

TEST_F(FilesTest, AtomicWriteReplacesAndLeavesNoTemporary) {
  const std::string target = path("recent-documents.json");
  ASSERT_TRUE(WriteFile(target, "old", 0644));
  ASSERT_TRUE(WriteFileAtomic(target, "[\"/a\"]"));
  EXPECT_EQ(ReadFile(target).value_or("?"), "[\"/a\"]");
  EXPECT_EQ(permissions("recent-documents.json"), 0644u);  // 0666 less the umask
  EXPECT_EQ(entries(), Names{"recent-documents.json"});
}

TEST_F(FilesTest, AtomicWriteFailuresKeepTargetAndRemoveTemporary) {
  const std::string target = path("state.json");
  ASSERT_TRUE(WriteFile(target, "old", 0600));
  std::string seen_temporary;

  // The write callback fails after writing some bytes.
  Result<void> failed_write = WriteFileAtomic(target, [&](File& file) -> Result<void> {
    // The callback is the one place where the test can see the temporary's path, since the file is
    // gone once the call returns.
    seen_temporary = file.path();
    if (Result<void> w = file.Write("partial"); !w) return w;
    return Fail(Error::New("encode: broken"));
  });
  ASSERT_FALSE(failed_write);
  EXPECT_EQ(failed_write.error().Message(), "encode: broken");
  // The temporary shares the target's folder, which keeps the final rename within one file system.
  EXPECT_EQ(filepath::Dir(seen_temporary), dir_);
  std::string name = filepath::Base(seen_temporary);
  // The expected form is 12 characters of prefix, 8 random ones and 4 of suffix, 24 in total. This
  // is an ASSERT because substr below throws when its start lies past the end of a shorter name.
  ASSERT_EQ(name.size(), std::string(".state.json.12345678.tmp").size()) << name;
  EXPECT_EQ(name.substr(0, 12), ".state.json.");
  EXPECT_EQ(name.substr(12, 8).find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"),
            std::string::npos);
  EXPECT_EQ(name.substr(20), ".tmp");

  // An injected rename failure.
  detail::AtomicWriteHooks hooks;
  // Here the write succeeds and only the last step fails, so cleanup after a complete temporary is
  // covered too. EXDEV is what the system reports for a rename between file systems.
  hooks.rename = [](std::string_view from, std::string_view) -> Result<void> {
    return Fail(NewOSError("rename", from, EXDEV));
  };
  Result<void> failed_rename = detail::WriteFileAtomicWith(
      target, [](File& f) { return f.Write("new"); }, hooks);
  ASSERT_FALSE(failed_rename);
  EXPECT_EQ(ErrnoOf(failed_rename.error()), EXDEV);

  // A real rename failure: the target is a non-empty folder.
  ASSERT_TRUE(MkdirAll(path("folder/inside"), 0700));
  EXPECT_FALSE(WriteFileAtomic(path("folder"), "x"));

  EXPECT_EQ(ReadFile(target).value_or("?"), "old");
  // Checked after all three failures, so one listing covers the temporaries of each. The extra
  // parentheses keep the comma inside Names from splitting the macro's arguments.
  EXPECT_EQ(entries(), (Names{"folder", "state.json"}));
}

TEST_F(FilesTest, AtomicWriteRetriesTakenNamesUpToTen) {
  const std::string target = path("locale");
  // Occupies both names that the hook below hands out, so each attempt runs into an existing file.
  for (const char* taken : {"AAAAAAAA", "BBBBBBBB"}) {
    ASSERT_TRUE(WriteFile(path(std::string(".locale.") + taken + ".tmp"), "", 0600));
  }
  int calls = 0;
  detail::AtomicWriteHooks hooks;
  hooks.random_part = [&]() -> Result<std::string> {
    ++calls;
    // Odd calls give the A name and even calls the B name, so the attempts alternate between two
    // taken names until the limit of ten is reached.
    return std::string(calls % 2 == 1 ? "AAAAAAAA" : "BBBBBBBB");
  };
  Result<void> exhausted = detail::WriteFileAtomicWith(
      target, [](File& f) { return f.Write("fr"); }, hooks);
  ASSERT_FALSE(exhausted);
  EXPECT_EQ(calls, 10);
  EXPECT_TRUE(Is(exhausted.error(), ErrNoTemporaryName()));
  EXPECT_EQ(exhausted.error().Message(), "cannot create a temporary file next to " + target);
  EXPECT_FALSE(PathExists(target));

  calls = 0;
  hooks.random_part = [&]() -> Result<std::string> {
    // Calls 1 to 9 return a taken name and call 10 a free one, so success on the last permitted
    // attempt is what passes here.
    return std::string(++calls < 10 ? "AAAAAAAA" : "CCCCCCCC");
  };
  ASSERT_TRUE(detail::WriteFileAtomicWith(
      target, [](File& f) { return f.Write("fr"); }, hooks));
  EXPECT_EQ(ReadFile(target).value_or("?"), "fr");
  // The files that held the taken names are still there, while the temporary with the C name has
  // become the target.
  EXPECT_EQ(entries(), (Names{".locale.AAAAAAAA.tmp", ".locale.BBBBBBBB.tmp", "locale"}));
}

TEST_F(FilesTest, ReadFileCappedRefusesLinksOtherKindsAndLongFiles) {
  const std::string real = path("credentials.json");
  ASSERT_TRUE(WriteFile(real, std::string(1024, 'x'), 0600));
  // The link points to a readable regular file within the cap, so a refusal can only come from the
  // link itself.
  ASSERT_EQ(::symlink(real.c_str(), path("link").c_str()), 0);
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  ASSERT_TRUE(MkdirAll(path("folder"), 0700));

  EXPECT_EQ(ReadFileCapped(real, 1024).value_or("?").size(), 1024u);  // exactly the cap

  struct Case {
    std::string name;
    const Error& want;
  };
  const Case cases[] = {
      {"link", ErrSymlink()},
      {"fifo", ErrNotRegularFile()},  // must not block waiting for a writer
      {"folder", ErrNotRegularFile()},
      {"missing", ErrNotExist()},
  };
  for (const Case& c : cases) {
    // The cap of 1 MiB is far above the 1024 bytes written, so size plays no part in these
    // refusals.
    Result<std::string> got = ReadFileCapped(path(c.name), 1 << 20);
    ASSERT_FALSE(got) << c.name;
    EXPECT_TRUE(Is(got.error(), c.want)) << c.name << ": " << got.error().Message();
  }

  // One byte below the file's 1024. The message gives the cap, not the file's size.
  Result<std::string> too_long = ReadFileCapped(real, 1023);
  ASSERT_FALSE(too_long);
  EXPECT_TRUE(Is(too_long.error(), ErrFileTooLarge()));
  EXPECT_EQ(too_long.error().Message(), "read " + real + ": file too large (more than 1023 bytes)");
}

TEST_F(FilesTest, ReadAllCapHoldsForContentWithoutKnownSize) {
  // A pipe has no size to check up front, so the cap is enforced while reading.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Six bytes fit in the pipe's buffer, so the write does not block without a reader. Closing the
  // write end afterwards lets a reader reach the end of the data.
  ASSERT_EQ(::write(fds[1], "abcdef", 6), 6);
  ::close(fds[1]);
  // Linux exposes open descriptors under this folder, which lets OpenRead open the pipe by path.
  // The original read end must stay open until that is done; afterwards the File alone keeps the
  // pipe alive.
  std::string fd_path = "/proc/self/fd/" + std::to_string(fds[0]);
  Result<File> file = File::OpenRead(fd_path);
  ::close(fds[0]);
  ASSERT_TRUE(file);
  // Six bytes against a cap of 5: reading at most cap + 1 bytes is just enough to notice the
  // excess.
  Result<std::string> got = file->ReadAll(5);
  ASSERT_FALSE(got);
  EXPECT_TRUE(Is(got.error(), ErrFileTooLarge()));
}

TEST_F(FilesTest, UserDirsFollowXDGWithFallbacks) {
  // The optional keeps an unset variable apart from one set to an empty string, so each can be
  // restored as it was.
  struct Saved {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<Saved> saved;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) {
    const char* value = std::getenv(name);
    // The value is copied because the pointer from getenv may stop being valid once setenv changes
    // the variable.
    saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }

  ::setenv("HOME", "/home/u", 1);
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_CACHE_HOME");
  ::setenv("XDG_DATA_HOME", "/data", 1);
  EXPECT_EQ(UserHomeDir().value_or("?"), "/home/u");
  EXPECT_EQ(UserConfigDir().value_or("?"), "/home/u/.config");
  EXPECT_EQ(UserCacheDir().value_or("?"), "/home/u/.cache");
  EXPECT_EQ(UserDataDir().value_or("?"), "/data");

  ::setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
  // A relative value is an error even though HOME is usable; it does not fall back to the default
  // folder.
  EXPECT_EQ(UserConfigDir().error().Message(), "path in $XDG_CONFIG_HOME is relative");
  ::setenv("HOME", "", 1);
  // An empty HOME counts as undefined. The cache folder then has no source left, as XDG_CACHE_HOME
  // is still unset.
  EXPECT_EQ(UserHomeDir().error().Message(), "$HOME is not defined");
  EXPECT_EQ(UserCacheDir().error().Message(), "neither $XDG_CACHE_HOME nor $HOME are defined");

  // The checks above are all EXPECT, which continue after a failure, so a failed one does not skip
  // this restoration.
  for (const Saved& s : saved) {
    if (s.value) {
      ::setenv(s.name.c_str(), s.value->c_str(), 1);
    } else {
      ::unsetenv(s.name.c_str());
    }
  }
}

}  // namespace
}  // namespace base
