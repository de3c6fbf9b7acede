/*
 * Writes settings files into a folder of each test's own and compares what LoadSettings returns
 * with a whole Settings record, so a field that should keep its default is checked along with the
 * one that changes. The load tests cover wrong types, values outside their sets, numbers past a
 * float64 and paths that hold no small ordinary file. The save tests look at the exact bytes, the
 * permission bits and what remains after a failed rename. Save returns nothing, so its outcome is
 * read from the file system.
 */
#include "apps/mac/internal/features/english/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "apps/mac/internal/features/english/test_folder.h"
#include "base/files.h"

namespace kuvo::features::english {
namespace {

TEST(SettingsTest, LoadsForgivingly) {
  testing::Folder dir;
  const std::string path = dir.Path() + "/english.json";
  struct Case {
    const char* file;
    Settings want;
  };
  const Settings d;
  auto with = [&](auto change) {
    Settings s = d;
    change(s);
    return s;
  };
  // A boolean true for keySound is a wrong type and is passed over; just false is turned into
  // "off". Numbers are clamped instead of reset, so 7 becomes 3, while 0 becomes 1, which is also
  // the default. Hint and rate must match exactly, capitals included.
  const Case cases[] = {
      {R"({"keySound": false, "errorSound": false})", with([](Settings& s) {
         s.KeySound = "off";
         s.ErrorSound = "off";
       })},
      {R"({"keySound": true})", d},
      {R"({"readTimes": 0})", d},
      {R"({"readTimes": 7})", with([](Settings& s) { s.ReadTimes = 3; })},
      {R"({"hint": "UntilTyping"})", d},
      {R"({"hint": "untilTyping"})", with([](Settings& s) { s.Hint = "untilTyping"; })},
      {R"({"rate": "0.8"})", d},
      {R"({"rate": "0.5", "keySound": "bubble"})", with([](Settings& s) {
         s.Rate = "0.5";
         s.KeySound = "bubble";
       })},
      {R"({"keySound": "nonesuch", "errorSound": "beep", "source": "p1", "extra": 1})",
       with([](Settings& s) { s.Source = "p1"; })},
      {R"({"shake": "yes", "combo": false})", with([](Settings& s) { s.Combo = false; })},
      {"not json", d},
  };
  for (const Case& c : cases) {
    // Every row reuses one path, so a failed write must end the test, or the row would be judged
    // on the file of the row before.
    ASSERT_TRUE(base::WriteFile(path, c.file, 0600));
    EXPECT_EQ(LoadSettings(path), c.want) << c.file;
  }
  EXPECT_EQ(LoadSettings(dir.Path() + "/missing.json"), d);
  EXPECT_EQ(LoadSettings(""), d);
}

// A number no float64 holds is a value of the wrong type like any other: the
// other members stand, so that the next save does not write the defaults
// over them.
TEST(SettingsTest, ANumberPastAFloatIsPassedOverAndTheRestKept) {
  testing::Folder dir;
  const std::string path = dir.Path() + "/english.json";
  Settings kept;
  kept.Source = "p1";
  kept.Rate = "0.5";
  struct Case {
    const char* file;
    Settings want;
  };
  // In the first two rows the number sits under a known key, whose own parse fails and leaves that
  // field at its default. In the third it sits under a key that LoadSettings doesn't look up.
  const Case cases[] = {
      {R"({"source": "p1", "readTimes": 1e400, "rate": "0.5"})", kept},
      {R"({"source": "p1", "keySound": -1e999, "rate": "0.5"})", kept},
      {R"({"source": "p1", "extra": [1e400], "rate": "0.5"})", kept},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(base::WriteFile(path, c.file, 0600));
    EXPECT_EQ(LoadSettings(path), c.want) << c.file;
  }
}

// A pipe in the file's place would stall the page that loads it; a huge file
// would be read whole.
TEST(SettingsTest, APipeOrAHugeFileGivesTheDefaults) {
  testing::Folder dir;
  const std::string path = dir.Path() + "/english.json";
  const std::string record = R"({"source": "p1"})";
  ASSERT_TRUE(base::WriteFile(path, record, 0600));
  // Proves that the record loads at its normal size, so the defaults expected next come from the
  // padding and not from the content.
  ASSERT_EQ(LoadSettings(path).Source, "p1");
  // Trailing spaces are valid JSON, so it is the size, 1 MiB against a cap of 64 KiB, that makes
  // this file read as none.
  ASSERT_TRUE(base::WriteFile(path, record + std::string(1 << 20, ' '), 0600));
  EXPECT_EQ(LoadSettings(path), Settings());
  // mkfifo fails on a path that exists, so the ordinary file has to go first.
  ASSERT_TRUE(base::Remove(path));
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(LoadSettings(path), Settings());
}

TEST(SettingsTest, SavesExactBytesAtomically) {
  testing::Folder dir;
  const std::string path = dir.Path() + "/deep/er/english.json";
  Settings s;
  s.KeySound = "off";
  s.ReadTimes = 2;
  s.Source = "p<1>";
  s.Save(path);
  base::Result<std::string> bytes = base::ReadFile(path);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(
      *bytes,
      R"({"keySound":"off","rewardSound":true,"errorSound":"duang","particles":true,"shake":true,)"
      R"("combo":true,"autoRead":true,"rate":"1","readTimes":2,"hint":"always","showIpa":true,)"
      R"("showMeaning":true,"source":"p\u003c1\u003e"})");
  EXPECT_EQ(LoadSettings(path), s);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir.Path() + "/deep").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_FALSE(base::PathExists(path + ".tmp"));
}

TEST(SettingsTest, FailedRenameLeavesNoTemporaryFile) {
  testing::Folder dir;
  const std::string path = dir.Path() + "/english.json";
  // A file can't be renamed over a folder, so Save gets as far as writing its temporary file and
  // then has to remove it.
  ASSERT_TRUE(base::MkdirAll(path + "/occupied", 0700));  // a folder in the way of the rename
  Settings().Save(path);
  EXPECT_FALSE(base::PathExists(path + ".tmp"));
  EXPECT_TRUE(base::IsDirectory(path));
  Settings().Save("");  // nothing to do, nothing written
}

}  // namespace
}  // namespace kuvo::features::english
