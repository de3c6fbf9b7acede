/*
 * Checks reading and atomic replacing against real files in a temporary home folder. Most tests
 * write a target, run one replacement, then look at the content and at the folder's listing,
 * because a failed clean-up shows only as an extra name. The collision test goes through the
 * hook-taking writer, which lets it choose the random part of the sibling's name.
 */
#include "orvo/appfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "base/atomic_write.h"
#include "base/files.h"
#include "base/os_error.h"
#include "orvo/app_test_support.h"

namespace orvo {
namespace {

using testing::TempHome;

// The names in a folder, sorted.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const std::filesystem::directory_entry& entry :
       std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the comparisons with literal lists need the sort.
  std::ranges::sort(names);
  return names;
}

TEST(AppFile, ReplacesTheTargetWhole) {
  TempHome home;
  std::string target = home.path() + "/state.json";
  ASSERT_TRUE(base::WriteFile(target, "old", 0644).has_value());
  ASSERT_TRUE(writeAppFile(target, [](base::File& f) { return f.Write("new"); }).has_value());
  EXPECT_EQ(readAppFile(target).value(), "new");
  // The listing includes dot files, so a sibling left behind would appear as a second name.
  EXPECT_EQ(entries(home.path()), std::vector<std::string>{"state.json"});
  EXPECT_TRUE(base::Is(readAppFile(home.path() + "/missing").error(), base::ErrNotExist()));
}

// Reading never blocks on a FIFO, never follows a link and never reads more
// than the cap: these files sit in the user's folder, where anything may be.
TEST(AppFile, ReadsOnlyARegularFileUpToTheCap) {
  TempHome home;
  const std::string fifo = home.path() + "/fifo", big = home.path() + "/big",
                    full = home.path() + "/full", link = home.path() + "/link";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // One byte over the cap, 1,048,577, must fail, while the file of exactly 1,048,576 bytes below
  // must be read whole.
  ASSERT_TRUE(base::WriteFile(big, std::string(kMaxAppFileBytes + 1, 'x'), 0644).has_value());
  ASSERT_TRUE(base::WriteFile(full, std::string(kMaxAppFileBytes, 'x'), 0644).has_value());
  // The link leads to a file that reads well under its own name, so an error can only come from
  // the link itself.
  ASSERT_EQ(::symlink(full.c_str(), link.c_str()), 0);
  // Nobody has the FIFO open for writing, so a blocking open would hang the test here.
  EXPECT_TRUE(base::Is(readAppFile(fifo).error(), base::ErrNotRegularFile()));
  EXPECT_TRUE(base::Is(readAppFile(big).error(), base::ErrFileTooLarge()));
  EXPECT_TRUE(base::Is(readAppFile(link).error(), base::ErrSymlink()));
  EXPECT_EQ(readAppFile(full).value_or("").size(), static_cast<size_t>(kMaxAppFileBytes));
}

TEST(AppFile, AFailingCallbackLeavesTheTargetAndNoTemporaryFile) {
  TempHome home;
  std::string target = home.path() + "/state.json";
  ASSERT_TRUE(base::WriteFile(target, "old", 0644).has_value());
  const base::Error failure = base::Error::New("encode failed");
  base::Result<void> written = writeAppFile(target, [&](base::File& f) -> base::Result<void> {
    // Part of the content is written before the failure, so the sibling is not empty when it has
    // to be discarded.
    if (base::Result<void> half = f.Write("ha"); !half) return half;
    return base::Fail(failure);
  });
  ASSERT_FALSE(written.has_value());
  EXPECT_TRUE(base::Is(written.error(), failure));
  EXPECT_EQ(readAppFile(target).value(), "old");
  EXPECT_EQ(entries(home.path()), std::vector<std::string>{"state.json"});
}

TEST(AppFile, ARenameOntoAFolderFailsAndCleansUp) {
  TempHome home;
  std::string target = home.path() + "/taken";
  // The callback succeeds here; it is the rename that fails, since a file cannot replace a folder.
  ASSERT_TRUE(base::MkdirAll(target + "/inside", 0755).has_value());
  EXPECT_FALSE(writeAppFile(target, [](base::File& f) { return f.Write("x"); }).has_value());
  EXPECT_EQ(entries(home.path()), std::vector<std::string>{"taken"});
}

TEST(AppFile, TenCollisionsInARowFail) {
  TempHome home;
  std::string target = home.path() + "/state.json";
  // Takes the one name the hook hands out, so each attempt collides.
  ASSERT_TRUE(base::WriteFile(home.path() + "/.state.json.AAAAAAAA.tmp", "", 0644).has_value());
  int asked = 0;
  base::detail::AtomicWriteHooks hooks{.random_part = [&]() -> base::Result<std::string> {
    ++asked;
    return std::string("AAAAAAAA");
  }};
  base::Result<void> written = detail::writeAppFileWith(
      target, [](base::File& f) { return f.Write("x"); }, hooks);
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().Message(), "orvo: cannot create a temporary file next to " + target);
  EXPECT_TRUE(base::Is(written.error(), base::ErrNoTemporaryName()));
  EXPECT_EQ(asked, 10);
  EXPECT_FALSE(base::PathExists(target));

  // The tenth name is free: the write goes through.
  asked = 0;
  hooks.random_part = [&]() -> base::Result<std::string> {
    // The count rises before the comparison: calls 1 to 9 return the taken name and call 10 the
    // free one.
    return std::string(++asked < 10 ? "AAAAAAAA" : "BBBBBBBB");
  };
  ASSERT_TRUE(detail::writeAppFileWith(
                  target, [](base::File& f) { return f.Write("x"); }, hooks)
                  .has_value());
  EXPECT_EQ(readAppFile(target).value(), "x");
}

TEST(AppFile, TheTemporarySiblingIsHiddenBesideTheTarget) {
  TempHome home;
  std::string target = home.path() + "/state.json";
  std::string seen;
  ASSERT_TRUE(writeAppFile(target, [&](base::File& f) {
                // The sibling's name must be caught inside the callback, because the rename
                // removes it afterwards.
                seen = f.path();
                return f.Write("x");
              }).has_value());
  std::string name = seen.substr(home.path().size() + 1);
  // The random part varies, so only the length is compared: 12 characters of prefix, 8 random and
  // 4 of suffix make 24.
  EXPECT_EQ(name.size(), std::string(".state.json.12345678.tmp").size());
  EXPECT_TRUE(name.starts_with(".state.json."));
  EXPECT_TRUE(name.ends_with(".tmp"));
}

}  // namespace
}  // namespace orvo
