// Opening, revealing, trashing and icons over the stand-in's workspace and
// file manager.

#include "orvo/internal/darwin/backend/system/shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/files.h"
#include "base/testing/patience.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"
#include "orvo/internal/png/png.h"
#include "standin/appkit/workspace.h"

namespace orvo::darwin::backend {
namespace {

using testing::theBackend;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    theBackend();
    standin::appkit::ClearWorkspaceRecords();
    dir_ = base::MkdirTemp("", "orvo-shell-*").value();
  }
  void TearDown() override {
    // Runs even after a failed ASSERT has ended the test early, so a refusal switched on there
    // does not outlast it.
    standin::appkit::RefuseOpening(false);
    (void)base::RemoveAll(dir_);
  }
  static platform::Shell& sh() { return *theBackend().Shell(); }
  std::string dir_;
};

TEST_F(ShellTest, LinksAndPathsOpenWithTheWorkspaceAndFailuresNameTheArgument) {
  ASSERT_TRUE(sh().OpenExternal("https://example.com/a?b=1"));
  ASSERT_TRUE(sh().OpenPath(dir_));
  sh().ShowItemInFolder("/tmp/x y");
  // Opened and revealed items are recorded apart. A directory becomes a file URL with a closing
  // slash, and the space in "x y" becomes %20.
  EXPECT_EQ(standin::appkit::OpenedURLs(),
            (std::vector<std::string>{"https://example.com/a?b=1", "file://" + dir_ + "/"}));
  EXPECT_EQ(standin::appkit::RevealedURLs(), (std::vector<std::string>{"file:///tmp/x%20y"}));

  // Refusal is still off here, so this error comes from the URL itself. Once refusal is on, a
  // well-formed URL fails with a different message.
  base::Result<void> invalid = sh().OpenExternal("http://a b");
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error().Message(), "orvo: invalid URL \"http://a b\"");
  standin::appkit::RefuseOpening(true);
  EXPECT_EQ(sh().OpenExternal("mailto:x").error().Message(),
            "orvo: no application can open \"mailto:x\"");
  EXPECT_EQ(sh().OpenApplication("/Applications/No.app").error().Message(),
            "orvo: cannot open \"/Applications/No.app\"");
}

// What `make run` does with the desktop's opener, with a script in its place
// that writes down what it was given.
TEST_F(ShellTest, LinksGoToTheDesktopsOpenerOnlyWhenOneIsNamed) {
  std::string opener = dir_ + "/opener", out = dir_ + "/opened.txt";
  // The script writes under a temporary name and then renames. The wait below looks only for the
  // file's existence, so the file must not appear before its text is complete.
  ASSERT_TRUE(base::WriteFile(
      opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" " + out + "\n", 0755));
  // Opened while the variable is unset, so this link must show up in the records but not in the
  // script's output.
  ASSERT_TRUE(sh().OpenExternal("https://example.com/first"));
  setenv(standin::appkit::kDesktopOpenerVariable, opener.c_str(), 1);
  ASSERT_TRUE(sh().OpenExternal("https://example.com/b?c=1&d=2"));
  unsetenv(standin::appkit::kDesktopOpenerVariable);
  // The opener runs on its own.
  (void)base::testing::Eventually([&] { return base::PathExists(out); },
                                  std::chrono::milliseconds(10));
  // If the script never ran, the read fails and the empty fallback turns that into an ordinary
  // mismatch. The ? and & must arrive unchanged within one argument.
  EXPECT_EQ(base::ReadFile(out).value_or(""), "https://example.com/b?c=1&d=2");
  EXPECT_EQ(
      standin::appkit::OpenedURLs(),
      (std::vector<std::string>{"https://example.com/first", "https://example.com/b?c=1&d=2"}));
}

TEST_F(ShellTest, TrashMovesTheFileIntoTheUsersTrash) {
  // A later setenv may invalidate the pointer from getenv, so the value is copied first.
  // Afterwards the pointer only tells whether the variable was set.
  const char* before = std::getenv("XDG_DATA_HOME");
  std::string saved = before != nullptr ? before : "";
  // Points the trash into the test's directory, so the user's real trash stays untouched and
  // TearDown removes the trashed file too.
  setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
  std::string file = dir_ + "/note.txt";
  ASSERT_TRUE(base::WriteFile(file, "x", 0644));
  ASSERT_TRUE(sh().TrashItem(file));
  EXPECT_FALSE(base::PathExists(file));
  EXPECT_EQ(base::ReadFile(dir_ + "/data/Trash/files/note.txt").value(), "x");
  // Only the beginning is compared: the header and the path the file came from. The lines after
  // that are left open.
  EXPECT_TRUE(base::ReadFile(dir_ + "/data/Trash/info/note.txt.trashinfo")
                  ->starts_with("[Trash Info]\nPath=" + file + "\n"));
  // The file has just been moved away, so the same path now serves as the missing one.
  base::Result<void> missing = sh().TrashItem(file);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(),
            "cannot move " + file + " to the trash: No such file or directory");
  // A variable that was unset is removed again, not set to an empty string.
  if (before != nullptr) {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

TEST_F(ShellTest, IconsAreSquarePNGsOfTheAskedSize) {
  std::string file = dir_ + "/a.txt";
  ASSERT_TRUE(base::WriteFile(file, "x", 0644));
  for (int size : {32, 16}) {
    base::Result<platform::Bytes> icon = sh().FileIcon(file, size);
    ASSERT_TRUE(icon.has_value()) << icon.error().Message();
    base::Result<png::Picture> picture = png::Decode(std::string(icon->begin(), icon->end()));
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(picture->Width, size);
    EXPECT_EQ(picture->Height, size);
    // Transparent at the corner, opaque inside the page.
    EXPECT_EQ(picture->Pixels[3], 0);
    // Four bytes a pixel with alpha last: for size 16 the middle pixel is 8 * 16 + 8 = 136, and
    // its alpha is byte 136 * 4 + 3 = 547.
    EXPECT_EQ(picture->Pixels[(size / 2 * size + size / 2) * 4 + 3], 255);
  }
  base::Result<platform::Bytes> type = sh().TypeIcon("txt", 24);
  ASSERT_TRUE(type.has_value());
  EXPECT_EQ(png::Decode(std::string(type->begin(), type->end()))->Width, 24);

  base::Result<platform::Bytes> missing = sh().FileIcon(dir_ + "/none", 32);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().Message(), "lstat " + dir_ + "/none: no such file or directory");
  // The file exists, so it is the size of zero that is refused.
  EXPECT_FALSE(sh().FileIcon(file, 0).has_value());
}

}  // namespace
}  // namespace orvo::darwin::backend
