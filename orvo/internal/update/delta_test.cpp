/*
 * Applies deltas assembled in memory to a small installed bundle in a temporary folder and
 * compares the rebuilt bundle, or the error text, with what is expected. The fixture creates the
 * old bundle afresh for each test, and its helper runs ApplyDelta from that bundle into a second
 * path which must not exist yet. A refused delta may leave a partial bundle there, so loops whose
 * cases get as far as writing remove it before the next case.
 */
#include "orvo/internal/update/delta.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/files.h"
#include "base/os_error.h"
#include "orvo/internal/update/delta_test_support.h"
#include "orvo/internal/update/inflate.h"

namespace orvo::update {
namespace {

using namespace testing;

// 17 bytes, against 25 in the new content: a patch between the two adds differences over 17 bytes
// and carries the last 8 as extra.
constexpr std::string_view kOldRun = "old program bytes";
constexpr std::string_view kNewRun = "new program bytes, longer";

class Delta : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> dir = base::MkdirTemp("", "delta-test-*");
    ASSERT_TRUE(dir);
    tmp_ = *dir;
    old_ = tmp_ + "/A.app";
    // Only the parent folder "work" is created in SetUp. ApplyDelta makes the bundle folder itself
    // and fails when it is already there.
    new_ = tmp_ + "/work/A.app";
    ASSERT_TRUE(base::MkdirAll(old_ + "/Contents/MacOS", 0755));
    ASSERT_TRUE(base::MkdirAll(tmp_ + "/work", 0755));
    ASSERT_TRUE(base::WriteFile(old_ + "/Contents/MacOS/run", kOldRun, 0755));
    ASSERT_TRUE(base::WriteFile(old_ + "/Contents/Info.plist", "plist 1.1", 0644));
    // A relative link inside the old bundle, so that a patch can name its source through a link.
    ASSERT_EQ(::symlink("MacOS/run", (old_ + "/Contents/runlink").c_str()), 0);
  }
  void TearDown() override { (void)base::RemoveAll(tmp_); }

  base::Result<void> apply(const std::string& delta, std::string_view from = "1.1",
                           std::string_view to = "1.2") {
    BytesReaderAt reader(delta);
    return ApplyDelta(reader, static_cast<int64_t>(delta.size()), from, to, old_, new_);
  }

  std::string tmp_;
  std::string old_;
  std::string new_;
};

TEST_F(Delta, BuildsTheNewBundle) {
  // The patch source is the link "runlink", which has to be followed to MacOS/run. Info.plist is
  // 0644 in the old bundle and 0600 here, so the mode must come from the index and not from the
  // copied file. Contents/MacOS has no folder entry of its own; it must come into being for the
  // file inside it.
  std::string delta =
      MakeDelta("1.1", "1.2",
                {
                    FolderEntry("Contents/Resources"),
                    CopiedEntry("Contents/Info.plist", "Contents/Info.plist", "plist 1.1", 0600),
                    PatchedEntry("Contents/MacOS/run", "Contents/runlink", kOldRun, kNewRun, 0755),
                    NewFileEntry("Contents/Resources/new.txt", "fresh"),
                    NewFileEntry("Contents/empty", ""),
                    LinkEntry("Contents/current", "MacOS"),
                });
  base::Result<void> r = apply(delta);
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(*base::ReadFile(new_ + "/Contents/MacOS/run"), kNewRun);
  EXPECT_EQ(base::Stat(new_ + "/Contents/MacOS/run")->Permissions(), 0755u);
  EXPECT_EQ(base::Stat(new_ + "/Contents/Info.plist")->Permissions(), 0600u);
  EXPECT_EQ(*base::ReadFile(new_ + "/Contents/Resources/new.txt"), "fresh");
  EXPECT_EQ(*base::ReadFile(new_ + "/Contents/empty"), "");
  EXPECT_EQ(*base::ReadFile(new_ + "/Contents/current/run"), kNewRun);
  // The patch source is only read, so the installed program must still hold its old bytes.
  EXPECT_EQ(*base::ReadFile(old_ + "/Contents/MacOS/run"), kOldRun);
}

TEST_F(Delta, RefusesBeforeWritingAnything) {
  DeltaEntry file = NewFileEntry("Contents/f", "x");
  DeltaEntry folder_with_size = FolderEntry("Contents/d");
  // A folder entry carries no size; any size on it makes the index invalid.
  folder_with_size.size = 1;
  DeltaEntry dot = NewFileEntry(".", "x");
  std::string good = MakeDelta("1.1", "1.2", {file});
  // The header promises an index of 1000 bytes, but only three follow.
  std::string past_end(kDeltaMagic);
  AppendUvarint(past_end, 1000);
  past_end += "abc";
  struct Case {
    const char* name;
    std::string delta;
    std::string want;
  };
  // The magic line has 13 bytes, so the first case lacks just its newline and the second swaps it
  // for another one of equal length. An extra "j" leaves a byte that no entry's data length
  // accounts for. The link "../.." lies in Contents: the first step up reaches the bundle root,
  // the second leaves it.
  const Case cases[] = {
      {"12 bytes", std::string(kDeltaMagic.substr(0, 12)), "not a delta update"},
      {"another magic", "orvo delta 2\n" + good.substr(13), "not a delta update"},
      {"index past the end", past_end, "damaged delta update"},
      {"junk after the blocks", good + "j", "damaged delta update"},
      {"repeated path", MakeDelta("1.1", "1.2", {file, file}), "damaged delta update"},
      {"path .", MakeDelta("1.1", "1.2", {dot}), "damaged delta update"},
      {"folder with a size", MakeDelta("1.1", "1.2", {folder_with_size}), "damaged delta update"},
      {"index not JSON", MakeRawDelta("{", ""), "damaged delta update"},
      {"other versions", MakeDelta("1.0", "1.2", {file}),
       "the delta updates 1.0 to 1.2, not 1.1 to 1.2"},
      {"absolute link", MakeDelta("1.1", "1.2", {LinkEntry("Contents/l", "/etc")}),
       R"(delta update link "Contents/l" points outside the app)"},
      {"link out", MakeDelta("1.1", "1.2", {LinkEntry("Contents/l", "../..")}),
       R"(delta update link "Contents/l" points outside the app)"},
  };
  for (const Case& c : cases) {
    base::Result<void> r = apply(c.delta);
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().Message(), c.want) << c.name;
    // Not even the empty bundle folder may be left, which also lets the next case run without a
    // cleanup.
    EXPECT_FALSE(base::PathExists(new_)) << c.name;
  }
}

TEST_F(Delta, RefusesFilesThatComeOutWrong) {
  DeltaEntry upper = NewFileEntry("Contents/f", "x");
  // The same digest in capitals is refused: the index must spell it in lower-case hex.
  for (char& c : upper.sha256) c = static_cast<char>(std::toupper(c));
  // Size and digest describe 21 bytes of other text, while the old file really holds 17, as if the
  // installed copy had changed.
  DeltaEntry changed_old =
      CopiedEntry("Contents/MacOS/run", "Contents/MacOS/run", "what the old file was");
  DeltaEntry too_long = PatchedEntry("Contents/MacOS/run", "Contents/MacOS/run", kOldRun, kNewRun);
  // The patch produces 25 bytes but the index allows 24. The next entry is the reverse: its block
  // inflates to 3 bytes where 4 are announced.
  too_long.size = static_cast<int64_t>(kNewRun.size()) - 1;
  DeltaEntry short_file = NewFileEntry("Contents/MacOS/run", "abc");
  short_file.size = 4;
  DeltaEntry from_folder = CopiedEntry("Contents/f", "Contents/MacOS", "x");
  struct Case {
    DeltaEntry entry;
    std::string want;
  };
  const Case cases[] = {
      {upper, "the delta update made Contents/f wrong"},
      {changed_old, "the delta update made Contents/MacOS/run wrong"},
      {too_long, "the delta update made Contents/MacOS/run wrong"},
      {short_file, "the delta update made Contents/MacOS/run wrong"},
      {from_folder, "Contents/MacOS is not a file"},
  };
  for (const Case& c : cases) {
    base::Result<void> r = apply(MakeDelta("1.1", "1.2", {c.entry}));
    ASSERT_FALSE(r) << c.want;
    EXPECT_EQ(r.error().Message(), c.want);
    // Whatever a failed file leaves behind may not exceed its announced size, so for the long
    // patch at most 24 of the 25 bytes reach the disk. The file may also be missing altogether, as
    // when its source is a folder.
    if (c.entry.size) {
      base::Result<base::FileInfo> info = base::Stat(new_ + "/" + c.entry.path);
      if (info) {
        EXPECT_LE(info->size, *c.entry.size) << c.want;
      }
    }
    // The failed bundle stays on disk; without this the next case would fail because the folder
    // exists, not for its own reason.
    ASSERT_TRUE(base::RemoveAll(new_));
  }
}

TEST_F(Delta, ExistingNewBundleFailsAtOnce) {
  ASSERT_TRUE(base::MkdirAll(new_, 0755));
  base::Result<void> r = apply(MakeDelta("1.1", "1.2", {NewFileEntry("f", "x")}));
  ASSERT_FALSE(r);
  EXPECT_TRUE(base::Is(r.error(), base::ErrExist())) << r.error().Message();
  EXPECT_FALSE(base::PathExists(new_ + "/f"));
}

TEST_F(Delta, ChainOfLinksCannotCarryAFileOut) {
  // "x" -> "." and "x/y" -> ".." each pass the lexical check; followed in
  // turn they lead to the folder above the new bundle.
  base::Result<void> r = apply(MakeDelta("1.1", "1.2",
                                         {
                                             LinkEntry("x", "."),
                                             LinkEntry("x/y", ".."),
                                             NewFileEntry("x/y/f", "escaped"),
                                         }));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().Message().find("path escapes from parent"), std::string::npos)
      << r.error().Message();
  // The bundle lies in "work", so following both links would put the file right there. The folder
  // one level higher is checked as well.
  EXPECT_FALSE(base::PathExists(tmp_ + "/work/f"));
  EXPECT_FALSE(base::PathExists(tmp_ + "/f"));
}

TEST_F(Delta, LinksThatLeadOutThroughOtherLinksAreRefused) {
  struct Case {
    const char* name;
    std::vector<DeltaEntry> entries;
    std::string want;
  };
  // By its text, "s/.." in d/e is just d/e. Followed for real, s leads to the bundle root and ".."
  // goes above it. In the second case "x/.." looks like the root, but x is the root itself, so y
  // really lies there and its ".." leads out.
  const Case cases[] = {
      {"climbs back through a link",
       {FolderEntry("d/e"), LinkEntry("d/e/s", "../.."), LinkEntry("d/e/l", "s/..")},
       R"(delta update link "d/e/l" points outside the app)"},
      {"lies in a folder reached through a link",
       {LinkEntry("x", "."), LinkEntry("x/y", "..")},
       R"(delta update link "x/y" points outside the app)"},
  };
  for (const Case& c : cases) {
    base::Result<void> r = apply(MakeDelta("1.1", "1.2", c.entries));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error().Message(), c.want) << c.name;
    // These links are refused only once the bundle is complete, so there is a folder to remove
    // before the next case.
    ASSERT_TRUE(base::RemoveAll(new_));
  }
}

}  // namespace
}  // namespace orvo::update
