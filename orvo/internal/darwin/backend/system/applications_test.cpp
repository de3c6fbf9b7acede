// The installed applications over a temporary tree, and ReplaceFile.

#include "orvo/internal/darwin/backend/system/applications.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "base/os_error.h"
#include "orvo/internal/darwin/backend/backend_test_support.h"

namespace orvo::darwin::backend {
namespace {

namespace fs = std::filesystem;
using testing::theBackend;

// The destructor also runs when a failed ASSERT returns from the test early, so the tree is
// removed then as well.
class ScratchDir {
 public:
  ScratchDir() : path_(base::MkdirTemp("", "orvo-apps-*").value()) {}
  ~ScratchDir() { (void)base::RemoveAll(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// An empty identifier gives a bundle without an Info.plist, the case in which applicationsAt uses
// the path as the ID. ASSERT_TRUE returns only from this function, which must therefore be void;
// the calling test goes on.
void makeBundle(const std::string& path, std::string_view identifier) {
  fs::create_directories(path + "/Contents");
  if (identifier.empty()) return;
  ASSERT_TRUE(base::WriteFile(path + "/Contents/Info.plist",
                              "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                              "<key>CFBundleIdentifier</key><string>" +
                                  std::string(identifier) + "</string></dict></plist>",
                              0644));
}

TEST(Applications, EachApplicationOnceOneLevelDownAndTheFinderAlways) {
  theBackend();
  ScratchDir tmp;
  std::string a = tmp.path() + "/A";
  std::string b = tmp.path() + "/B";
  makeBundle(a + "/Notes.app", "com.example.notes");
  makeBundle(a + "/Utilities/Terminal.app", "");
  // Two folders below A, one deeper than appPaths looks, so it must not be listed.
  makeBundle(a + "/Utilities/Deeper/Hidden.app", "com.example.hidden");
  fs::create_directories(b);
  // Both links in B lead to bundles already found under A, which is searched first, so B adds no
  // path.
  fs::create_directory_symlink(a + "/Notes.app", b + "/Notes Link.app");
  fs::create_directory_symlink(a + "/Utilities", b + "/Linked Utilities");
  // A file that looks like an application by name only: appPaths lists it, but NSBundle gives no
  // bundle for it.
  ASSERT_TRUE(base::WriteFile(a + "/NotAFolder.app", "x", 0644));

  std::vector<std::string> paths = appPaths({a, b, tmp.path() + "/missing"});
  // "NotAFolder.app" sorts before "Notes.app" because 'A' precedes 'e' in byte order. The missing
  // folder contributes nothing and raises no error.
  EXPECT_EQ(paths, (std::vector<std::string>{a + "/NotAFolder.app", a + "/Notes.app",
                                             a + "/Utilities/Terminal.app",
                                             "/System/Library/CoreServices/Finder.app"}));

  std::vector<platform::Application> apps = applicationsAt(paths);
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].Name, "Notes");
  EXPECT_EQ(apps[0].ID, "com.example.notes");
  EXPECT_EQ(apps[0].Path, a + "/Notes.app");
  EXPECT_EQ(apps[1].Name, "Terminal");
  EXPECT_EQ(apps[1].ID, a + "/Utilities/Terminal.app");
}

TEST(ReplaceFile, ARenameOntoAMissingTargetAndAReplaceOfAnExistingOne) {
  theBackend();
  ScratchDir tmp;
  std::string target = tmp.path() + "/target";
  std::string next = tmp.path() + "/next";
  ASSERT_TRUE(base::WriteFile(next, "one", 0644));
  // The target does not exist yet, so this takes the rename branch, after which the source name is
  // gone.
  ASSERT_TRUE(theBackend().ReplaceFile(target, next));
  EXPECT_EQ(base::ReadFile(target).value(), "one");
  EXPECT_FALSE(base::PathExists(next));

  ASSERT_TRUE(base::WriteFile(next, "two", 0644));
  ASSERT_TRUE(theBackend().ReplaceFile(target, next));
  EXPECT_EQ(base::ReadFile(target).value(), "two");

  // The target exists and the source does not, so the failure comes from NSFileManager and carries
  // the "replace source target: cause" text.
  base::Result<void> failed = theBackend().ReplaceFile(target, tmp.path() + "/gone");
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(
      failed.error().Message().starts_with("replace " + tmp.path() + "/gone " + target + ": "))
      << failed.error().Message();
  // The failed replacement must leave the old contents in place.
  EXPECT_EQ(base::ReadFile(target).value(), "two");

  // With neither file present the rename branch fails, and its error must still be recognisable as
  // ErrNotExist.
  base::Result<void> missing = theBackend().ReplaceFile(tmp.path() + "/none", tmp.path() + "/gone");
  ASSERT_FALSE(missing.has_value());
  EXPECT_TRUE(base::Is(missing.error(), base::ErrNotExist()));
}

}  // namespace
}  // namespace orvo::darwin::backend
