// The log's tail as it leaves the Mac, and the bounded reading of crash files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "apps/mac/internal/report/clean.h"
#include "apps/mac/internal/report/report.h"
#include "base/files.h"

namespace kuvo::report {
namespace {

using detail::cleanLogErr;
using detail::cleanLogLine;

// The key=value pair that must come first among the kept pairs of a record. LogTail's test also
// uses it to recognise where a whole line starts.
constexpr std::string_view kTime = "time=2026-12-15T15:00:00.000+01:00";

std::string withTime(std::string_view rest) { return std::string(kTime) + " " + std::string(rest); }

// An unlisted key costs only its own pair, as `secret=abc` shows, but a piece that does not parse
// costs the whole line. The time has to be first among the pairs that are kept: a dropped
// `secret=x` before it does no harm, while an allowed `level=INFO` before it empties the result. A
// refused `err` value keeps its key and gets a fixed note, so the reader still sees that there was
// an error.
TEST(CleanLogLine, KeepsAllowedPairsInOrderAndDropsWhatDoesNotParse) {
  const struct {
    std::string line;
    std::string want;
  } cases[] = {
      {withTime(R"(level=INFO msg=start build="Kuvo 1.2.0 (dev) darwin/arm64 gcc12.2.0" pid=4242)"),
       withTime(
           R"(level=INFO msg=start build="Kuvo 1.2.0 (dev) darwin/arm64 gcc12.2.0" pid=4242)")},
      {withTime(R"(level=WARN msg="say \"hi\"" secret=abc state=closed)"),
       withTime(R"(level=WARN msg="say \"hi\"" state=closed)")},
      {"secret=x " + withTime("msg=a"), withTime("msg=a")},
      {withTime(R"(msg="open)"), ""},           // an unterminated quote
      {withTime("bad key=1"), ""},              // a key with a space
      {withTime(R"(a"b=1)"), ""},               // a key with a quote
      {withTime("=1"), ""},                     // an empty key
      {withTime("garbage"), ""},                // no "="
      {"level=INFO " + withTime("msg=a"), ""},  // the time is not first
      {withTime(R"(msg=x err="zibapi: server returned 409 conflict")"),
       withTime(R"(msg=x err="zibapi: server returned 409 conflict")")},
      {withTime(
           R"x(msg=x err="zibapi: request failed: Post \"http://127.0.0.1:5/x\": connection refused")x"),
       withTime(R"x(msg=x err="zibapi: request failed (connection refused)")x")},
      {withTime(R"(msg=x err="open /Users/ann/notes.txt: permission denied" took=3ms)"),
       withTime("msg=x err=（去掉了） took=3ms")},
      {withTime("msg=x err=report:"), withTime("msg=x err=（去掉了）")},
      {"", ""},
  };
  // The rows have no names, so a failure prints its input.
  for (const auto& c : cases) EXPECT_EQ(cleanLogLine(c.line), c.want) << c.line;
}

// What follows a known prefix survives only in a recognised form. 409 keeps "conflict" but loses
// "my-secret", the URL between GET and 404 goes, and 600 is not taken as a status. A text with no
// known prefix gives an empty string; in the line test above, such an `err` comes out as the fixed
// note.
TEST(CleanLogErr, KeepsAKnownPrefixWithItsStatusOrNetworkPhrase) {
  const struct {
    std::string_view text, want;
  } cases[] = {
      {"zibapi: server returned 409 conflict", "zibapi: server returned 409 conflict"},
      {"zibapi: server returned 409 my-secret", "zibapi: server returned 409"},
      {"zibapi: server returned 500", "zibapi: server returned 500"},
      {"updates: GET https://u.example/a.json: 404 Not Found", "updates: GET: 404"},
      {"zibapi: request failed: 1234 bytes", "zibapi: request failed"},  // no word boundary
      {"zibapi: request failed with 404", "zibapi: request failed"},     // no separator
      {"zibapi: request failed: 600 apples", "zibapi: request failed"},
      {"report: the relay could not be reached: Post \"https://r/v1/reports\": context deadline "
       "exceeded",
       "report: the relay could not be reached (context deadline exceeded)"},
      {"report: the relay could not be reached: read: connection reset by peer",
       "report: the relay could not be reached (connection reset by peer)"},
      {"report: not a file", "report: not a file"},
      {"open /Users/ann/x: no such file or directory", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cleanLogErr(c.text), c.want) << c.text;
}

// Gives each test its own empty log folder, so a test decides which logs and crash files exist.
class LogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> made = base::MkdirTemp("", "kuvo-logtail-*");
    ASSERT_TRUE(made) << made.error().Message();
    dir_ = *made;
  }
  void TearDown() override { (void)base::RemoveAll(dir_); }
  std::string dir_;
};

TEST_F(LogFolder, TailReadsTheLast64KiBFromAWholeLineCleanedAndScrubbed) {
  // One record is 54 bytes, so the loop below stops after 1,297 of them, at 70,038 bytes. With the
  // two lines added later the log has 70,145 bytes, and its last 65,536 begin 19 bytes into a
  // record.
  const std::string old = withTime("level=INFO msg=old") + "\n";
  std::string log;
  while (log.size() < 70'000) log += old;
  log += withTime("level=WARN msg=\"bad \xff byte\" path=/home/ann/kuvo/x secret=1") + "\n";
  log += "not a record\n";
  ASSERT_TRUE(base::WriteFile(dir_ + "/kuvo.log", log, 0600));
  // A well-formed record, which cleaning would keep if this older file were read.
  ASSERT_TRUE(base::WriteFile(dir_ + "/kuvo.log.1", withTime("msg=older") + "\n", 0600));

  // The home ends in a slash on purpose of the check below: Scrub strips it, so the path becomes
  // `~/kuvo/x` and not `~kuvo/x`.
  const std::string tail = LogTail(dir_, "/home/ann/");
  ASSERT_FALSE(tail.empty());
  EXPECT_TRUE(tail.ends_with(withTime("level=WARN msg=\"bad \uFFFD byte\" path=~/kuvo/x") + "\n"));
  // Every line whole: the partial line the 64 KiB began in is gone.
  for (size_t at = 0; at < tail.size(); at = tail.find('\n', at) + 1) {
    // `at` is the start of a line. After the final line feed it equals the size, which ends the
    // loop.
    ASSERT_EQ(tail.compare(at, kTime.size(), kTime), 0) << at;
  }
  EXPECT_EQ(tail.find("older"), std::string::npos);
}

TEST_F(LogFolder, TailOfNoLogOrAPipeIsEmpty) {
  // Has to run before mkfifo, while the folder still holds no log.
  EXPECT_EQ(LogTail(dir_, ""), "");
  ASSERT_EQ(mkfifo((dir_ + "/kuvo.log").c_str(), 0600), 0);
  EXPECT_EQ(LogTail(dir_, ""), "");
}

TEST_F(LogFolder, ReadStartReadsUpToItsLimitAndRefusesLinksAndPipes) {
  const std::string file = dir_ + "/a-crash.log";
  // The literal is split because a hex escape takes every hex digit after it, and c, d, e and f
  // are hex digits.
  ASSERT_TRUE(base::WriteFile(file,
                              "ab\xff\xfe"
                              "cdef",
                              0600));
  EXPECT_EQ(detail::readStart(file, 100), "ab\uFFFDcdef");
  // The limit counts bytes read from the file, before invalid ones are replaced: 3 bytes are read
  // here, and the result has 5.
  EXPECT_EQ(detail::readStart(file, 3), "ab\uFFFD");

  // The link points to the file just read without trouble, so the refusal can only come from the
  // link itself.
  ASSERT_EQ(symlink(file.c_str(), (dir_ + "/link-crash.log").c_str()), 0);
  base::Result<std::string> link = detail::readStart(dir_ + "/link-crash.log", 100);
  ASSERT_FALSE(link);
  EXPECT_TRUE(base::Is(link.error(), base::ErrSymlink()));

  ASSERT_EQ(mkfifo((dir_ + "/pipe-crash.log").c_str(), 0600), 0);
  base::Result<std::string> pipe = detail::readStart(dir_ + "/pipe-crash.log", 100);
  ASSERT_FALSE(pipe);
  // readStart turns the "not a regular file" error into the package's own, while the link's error
  // above passes through unchanged.
  EXPECT_EQ(pipe.error().Message(), "report: not a file");
  EXPECT_FALSE(detail::readStart(dir_ + "/missing-crash.log", 100));
}

}  // namespace
}  // namespace kuvo::report
