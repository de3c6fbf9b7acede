// Building crash, feedback and AI-feedback reports from a log folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "apps/mac/internal/report/report.h"
#include "base/files.h"

namespace kuvo::report {
namespace {

constexpr std::string_view kBuild = "Kuvo 1.2.0 (dev) darwin/arm64 gcc12.2.0";
// Ends at `msg=`, so that appending a number completes the pair.
constexpr std::string_view kRecord = "time=2026-12-15T15:00:00.000+01:00 level=INFO msg=";

// Builds a log folder with a "crashes" folder inside and points HOME below it. The `~` in the
// expected texts depends on the report functions finding `home_` as the home folder. `home_` is
// only used as a path and is never created.
class Reports : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> made = base::MkdirTemp("", "kuvo-reports-*");
    ASSERT_TRUE(made) << made.error().Message();
    dir_ = *made;
    crashes_ = dir_ + "/crashes";
    ASSERT_TRUE(base::MkdirAll(crashes_, 0700));
    const char* home = std::getenv("HOME");
    // Copied before setenv runs, since changing the variable may invalidate the pointer getenv
    // returned.
    savedHome_ = home != nullptr ? home : "";
    home_ = dir_ + "/home/ann";
    setenv("HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so a HOME left changed would reach the tests
    // that run afterwards.
    setenv("HOME", savedHome_.c_str(), 1);
    (void)base::RemoveAll(dir_);
  }
  // A failed ASSERT here marks the test as failed but returns only from this helper; the test body
  // goes on.
  void write(const std::string& name, std::string_view text) {
    ASSERT_TRUE(base::WriteFile(crashes_ + "/" + name, text, 0600));
  }
  // Writes records numbered from 0. Each has a path under home for Scrub to shorten and a `secret`
  // pair for the cleaner to drop.
  void log(int records) {
    std::string text;
    for (int i = 0; i < records; ++i) {
      text += std::string(kRecord) + std::to_string(i) + " dir=" + home_ + "/x secret=1\n";
    }
    ASSERT_TRUE(base::WriteFile(dir_ + "/kuvo.log", text, 0600));
  }

  std::string dir_, crashes_, home_, savedHome_;
};

// Names are taken in the order given, and skipped ones do not count towards the three. A system
// report that cannot be parsed does count, because its note is sent as a file. The third place is
// therefore filled by the oversized report, and the last two names are never opened.
TEST_F(Reports, CrashTakesTheFirstThreeReadableFilesCleanedAndScrubbed) {
  const std::string header = std::string(kBuild) + ", started 2026-12-15T15:00:00Z\n";
  write("20261215-150000-crash.log",
        header + "thread 1 [crashed]:\n_Z1fv(0x1)\n\t" + home_ + "/src/a.cpp:3 +0x1\nsecret\n");
  // A system report is two JSON texts, a header line and a body. The keys `x` and `procPath` are
  // missing from the expected text below, and the body comes back indented.
  write("Kuvo-2026-12-15-150000.ips",
        "{\"app_name\":\"Kuvo\",\"x\":1}\n{\"uptime\":12,\"procPath\":\"/Users/ann/Kuvo\"}\n");
  // Read only up to 8 MiB: the cut JSON does not parse, and the fixed note goes.
  write("Kuvo-2026-12-14-150000.ips",
        "{}\n{\"pad\":\"" + std::string(8 * 1024 * 1024, 'a') + "\"}\n");
  write("20261213-150000-crash.log", header + "fatal: integer overflow\n");
  write("20261212-150000-crash.log", header);
  write("notes.txt", "not a crash file");
  // A directory passes the check on the name's ending, but readStart opens regular files only, so
  // the name is skipped.
  ASSERT_TRUE(base::MkdirAll(crashes_ + "/20261216-150000-crash.log", 0700));  // unreadable
  log(3);

  const Report report =
      Crash(dir_, std::string(kBuild),
            {"notes.txt", "20261216-150000-crash.log", "20261215-150000-crash.log",
             "Kuvo-2026-12-15-150000.ips", "Kuvo-2026-12-14-150000.ips",
             "20261213-150000-crash.log", "20261212-150000-crash.log"});
  EXPECT_EQ(report.Kind, "crash");
  EXPECT_EQ(report.App, kBuild);
  ASSERT_EQ(report.Files.size(), 3u);
  EXPECT_EQ(report.Files[0].Name, "20261215-150000-crash.log");
  EXPECT_EQ(report.Files[0].Text,
            header + "thread 1 [crashed]:\n_Z1fv(0x1)\n\t~/src/a.cpp:3 +0x1\n（去掉 1 行）\n");
  EXPECT_EQ(report.Files[1].Name, "Kuvo-2026-12-15-150000.ips");
  EXPECT_EQ(report.Files[1].Text, "{\"app_name\":\"Kuvo\"}\n{\n  \"uptime\": 12\n}\n");
  EXPECT_EQ(report.Files[2].Name, "Kuvo-2026-12-14-150000.ips");
  EXPECT_EQ(report.Files[2].Text, "（macOS 的这份报告读不成 JSON，没有发）\n");
  // 14 full-width characters of 3 bytes each and 12 ASCII bytes, line feed included, make 54.
  EXPECT_EQ(report.Files[2].Text.size(), 54u);
  EXPECT_EQ(report.Log, std::string(kRecord) + "0 dir=~/x\n" + std::string(kRecord) +
                            "1 dir=~/x\n" + std::string(kRecord) + "2 dir=~/x\n");
  EXPECT_TRUE(report.Message.empty());
}

TEST_F(Reports, FeedbackIsSentAsTypedAndCarriesTheLogOnlyWhenAsked) {
  log(2);
  // The outer spaces, the line feed and the home path would all change if the message were trimmed
  // or scrubbed like a draft.
  const std::string message = "  it broke in " + home_ + "/x \n";
  const Report without = Feedback(dir_, std::string(kBuild), message, Diagnostics::Without);
  EXPECT_EQ(without.Kind, "feedback");
  EXPECT_EQ(without.Message, message);
  // A log does exist here, so the empty field comes from the choice and not from a missing file.
  EXPECT_TRUE(without.Log.empty());
  EXPECT_TRUE(without.Files.empty());
  const Report with = Feedback(dir_, std::string(kBuild), message, Diagnostics::With);
  EXPECT_EQ(with.Log, LogTail(dir_, home_));
  // Two empty strings would satisfy the comparison above as well.
  EXPECT_FALSE(with.Log.empty());
}

TEST_F(Reports, AIFeedbackIsTrimmedScrubbedCutAndCarriesTheLast40Lines) {
  log(50);
  const Report report = AIFeedback(dir_, std::string(kBuild),
                                   "\n  The answer quoted " + home_ + "/notes from 10.0.0.7  \n");
  EXPECT_EQ(report.Kind, "feedback");
  EXPECT_EQ(report.Message, "The answer quoted ~/notes from x.x.x.x");
  EXPECT_EQ(report.Log, LastLines(LogTail(dir_, home_), 40));
  // The 50 records are numbered 0 to 49, so the last 40 begin with 10.
  EXPECT_TRUE(report.Log.starts_with(std::string(kRecord) + "10 "));

  const Report long_draft = AIFeedback(dir_, std::string(kBuild), std::string(40'000, 'a'));
  // The cut mark takes 11 bytes, which leaves 32,757 letters. Being ASCII, they fill the limit
  // exactly; wider characters could end a little below it.
  EXPECT_EQ(long_draft.Message.size(), 32'768u);
  EXPECT_TRUE(long_draft.Message.ends_with("\n\u2026 (cut)\n"));
}

// A build code without a version gives an empty OS, and the model is kept in every case.
TEST(System, NamesMacOSWithItsBuildAndKeepsTheModelWithoutAVersion) {
  const struct {
    std::string version, build, model;
    SystemInfo want;
  } cases[] = {
      {"15.1", "24B83", "Mac15,3", {"macOS 15.1 (24B83)", "Mac15,3"}},
      {"15.1", "", "Mac15,3", {"macOS 15.1", "Mac15,3"}},
      {"", "24B83", "Mac15,3", {"", "Mac15,3"}},
      {"", "", "", {"", ""}},
  };
  for (const auto& c : cases) {
    const SystemInfo got = detail::systemFrom([&](std::string_view name) {
      if (name == "kern.osproductversion") return c.version;
      if (name == "kern.osversion") return c.build;
      if (name == "hw.model") return c.model;
      // A key asked for under another name would put this word into the result and fail the
      // comparison.
      return std::string("unexpected");
    });
    EXPECT_EQ(got.OS, c.want.OS);
    EXPECT_EQ(got.Model, c.want.Model);
  }
  // This machine has no macOS version to read.
  EXPECT_EQ(System().OS, "");
}

}  // namespace
}  // namespace kuvo::report
