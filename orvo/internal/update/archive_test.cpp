/*
 * Exercises ExtractArchive end to end: archives are built in memory, unpacked into a temporary
 * folder, and judged by the error text and by what is on disk afterwards. The fixture gives each
 * test its own temporary folder and removes it at the end, so tests share no files. Refusal tests
 * match whole messages where the archive code words them, and part of the message where the error
 * comes from the confined root. A test that unpacks several archives in turn has to clear the
 * output between them, because a failed unpacking leaves its files behind.
 */
#include "orvo/internal/update/archive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/files.h"
#include "orvo/internal/update/archive_test_support.h"

namespace orvo::update {
namespace {

using testing::TarEntry;
using Kind = TarEntry::Kind;

class Archive : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> dir = base::MkdirTemp("", "archive-test-*");
    ASSERT_TRUE(dir);
    tmp_ = *dir;
    // Two levels below the temporary folder and not created here, so unpacking has to make it. An
    // entry that climbed one or two levels out would still land under tmp_, where TearDown removes
    // it.
    out_ = tmp_ + "/out/app";
  }
  void TearDown() override { (void)base::RemoveAll(tmp_); }

  base::Result<void> extract(const std::string& bytes) {
    std::unique_ptr<Stream> stream = NewBytesStream(bytes);
    return ExtractArchive(*stream, out_);
  }

  std::string tmp_;
  std::string out_;
};

TEST_F(Archive, RefusesEntriesThatLeaveTheFolder) {
  struct Case {
    std::vector<TarEntry> entries;
    std::string want;
  };
  // Names are judged after cleaning: "a/../../x" becomes "../x" and is refused, though it starts
  // inside. A link counts from the folder that holds it: "../.." in Contents/ goes one level above
  // the root. The hard link is refused even though its target is a file unpacked just before it.
  const Case cases[] = {
      {{{Kind::Folder, "./"}, {Kind::File, "./A.app/f", "x"}},
       R"(invalid path in update archive: "./")"},
      {{{Kind::File, "../x", "x"}}, R"(invalid path in update archive: "../x")"},
      {{{Kind::File, "/x", "x"}}, R"(invalid path in update archive: "/x")"},
      {{{Kind::File, "a/../../x", "x"}}, R"(invalid path in update archive: "a/../../x")"},
      {{{Kind::Link, "Contents/l", "../.."}},
       R"(update archive link "Contents/l" points outside the app)"},
      {{{Kind::Link, "A.app/l", "/etc"}},
       R"(update archive link "A.app/l" points outside the app)"},
      {{{Kind::File, "A.app/f", "x"}, {Kind::HardLink, "A.app/h", "A.app/f"}},
       R"(unsupported entry in update archive: "A.app/h")"},
      {{{Kind::Fifo, "A.app/p"}}, R"(unsupported entry in update archive: "A.app/p")"},
  };
  for (const Case& c : cases) {
    base::Result<void> result = extract(testing::MakeTarGz(c.entries));
    ASSERT_FALSE(result) << c.want;
    EXPECT_EQ(result.error().Message(), c.want);
    // Without this, files left by one refused archive could change the result of the next case.
    ASSERT_TRUE(base::RemoveAll(tmp_ + "/out"));
  }
}

TEST_F(Archive, UnpacksFilesFoldersAndLinks) {
  // "A.app//Contents/./Info.plist" must clean to A.app/Contents/Info.plist, and no entry names
  // Contents or MacOS as a folder, so missing parents must be made. The link "Contents/l" with
  // text ".." lands exactly on the root, the furthest up a link may point.
  base::Result<void> result = extract(testing::MakeTarGz({
      {Kind::Folder, "./A.app/", "", 0700},
      {Kind::File, "./A.app/Contents/MacOS/run", "#!/bin/sh\n", 04755},
      {Kind::File, "A.app//Contents/./Info.plist", "plist", 0444},
      {Kind::Link, "A.app/Contents/l", ".."},
      {Kind::Link, "Contents/l", ".."},
      {Kind::Link, "A.app/Contents/cur", "MacOS"},
  }));
  ASSERT_TRUE(result) << result.error().Message();
  EXPECT_EQ(*base::ReadFile(out_ + "/A.app/Contents/MacOS/run"), "#!/bin/sh\n");
  EXPECT_EQ(base::Stat(out_ + "/A.app/Contents/MacOS/run")->Permissions(),
            0755u);  // set-user-ID dropped
  EXPECT_EQ(base::Stat(out_ + "/A.app/Contents/Info.plist")->Permissions(), 0444u);
  EXPECT_TRUE(base::Lstat(out_ + "/A.app/Contents/l")->IsSymlink());
  // Reads through the link cur, whose text "MacOS" must have been kept relative to Contents.
  EXPECT_EQ(*base::ReadFile(out_ + "/A.app/Contents/cur/run"), "#!/bin/sh\n");
}

TEST_F(Archive, EmptyArchiveWritesNothing) {
  ASSERT_TRUE(extract(testing::MakeTarGz({})));
  EXPECT_TRUE(base::IsDirectory(out_));
  // rmdir fails on a folder that holds anything, so a result of 0 proves nothing was unpacked.
  EXPECT_EQ(::rmdir(out_.c_str()), 0);  // empty
}

TEST_F(Archive, ChainOfLinksCannotCarryAFileOut) {
  // Each link passes the lexical check on its own; together "x/y" would lead
  // to the folder above the app.
  base::Result<void> result = extract(testing::MakeTarGz({
      {Kind::Link, "x", "."},
      {Kind::Link, "x/y", ".."},
      {Kind::File, "x/y/f", "escaped"},
  }));
  ASSERT_FALSE(result);
  // Only part of the message is matched, since the confined root puts the path in front of this
  // text.
  EXPECT_NE(result.error().Message().find("path escapes from parent"), std::string::npos)
      << result.error().Message();
  // out_ is <tmp_>/out/app, so "x/y/f" followed through both links would have been written here.
  EXPECT_FALSE(base::PathExists(tmp_ + "/out/f"));
}

TEST_F(Archive, LinksThatLeadOutThroughOtherLinksAreRefused) {
  struct Case {
    const char* name;
    std::vector<TarEntry> entries;
    std::string want;
  };
  // All three texts stay inside when only cleaned. In the first, s leads to the root, so "s/.." is
  // one level above it. In the second, x/y is really y at the root, so "../.." climbs too far. In
  // the third, s does not exist yet when l is unpacked, so only a check made after the last entry
  // can catch it.
  const Case cases[] = {
      {"climbs back through a link",
       {{Kind::Folder, "A.app/d/e/"},
        {Kind::Link, "A.app/d/e/s", "../../.."},
        {Kind::Link, "A.app/d/e/l", "s/.."}},
       R"(update archive link "A.app/d/e/l" points outside the app)"},
      {"lies in a folder reached through a link",
       {{Kind::Link, "x", "."}, {Kind::Folder, "x/y/"}, {Kind::Link, "x/y/l", "../.."}},
       R"(update archive link "x/y/l" points outside the app)"},
      {"climbs through a link unpacked after it",
       {{Kind::Link, "A.app/l", "s/.."}, {Kind::Link, "A.app/s", ".."}},
       R"(update archive link "A.app/l" points outside the app)"},
  };
  for (const Case& c : cases) {
    base::Result<void> result = extract(testing::MakeTarGz(c.entries));
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().Message(), c.want) << c.name;
    ASSERT_TRUE(base::RemoveAll(tmp_ + "/out"));
  }

  // Links through links that stay inside, one dangling and a loop, unpack.
  base::Result<void> result = extract(testing::MakeTarGz({
      {Kind::Folder, "A.app/F/Versions/A/"},
      {Kind::Link, "A.app/F/Versions/Current", "A"},
      {Kind::Link, "A.app/F/Resources", "Versions/Current/Resources"},
      {Kind::Link, "A.app/F/up", "Versions/Current/../.."},
      {Kind::Link, "A.app/loop", "loop2"},
      {Kind::Link, "A.app/loop2", "loop"},
  }));
  ASSERT_TRUE(result) << result.error().Message();
  // up goes Versions/Current, which is Versions/A, then two levels back to F, so Versions must be
  // visible through it.
  EXPECT_TRUE(base::IsDirectory(out_ + "/A.app/F/up/Versions"));
}

TEST_F(Archive, ReportsBadGzip) {
  EXPECT_FALSE(extract("this is not gzip at all, not even close"));
}

}  // namespace
}  // namespace orvo::update
