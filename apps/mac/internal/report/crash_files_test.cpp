// The small files of the reports: the choice, the owed feedback, pending crash
// files and the reported list; and the texts that leave the Mac.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>

#include "apps/mac/internal/report/report.h"
#include "base/files.h"

namespace kuvo::report {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Checks the report's small state files against a real temporary folder, and the text helpers
// against plain strings. The fixture gives each test a fresh folder with "crashes" in it; tests
// write files there by hand or with crashFile, call the loading and saving functions, and read
// back the exact bytes. Pending and Done meet through "crashes/.reported": what Done writes there,
// Pending leaves out.
class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> made = base::MkdirTemp("", "kuvo-report-*");
    ASSERT_TRUE(made) << made.error().Message();
    dir_ = *made;
    crashes_ = dir_ + "/crashes";
    // Made here because Done does not create the folder it writes to.
    fs::create_directories(crashes_);
  }
  void TearDown() override { (void)base::RemoveAll(dir_); }

  // A crash file whose modification time is `at`.
  void crashFile(const std::string& name, base::TimePoint at) {
    const std::string path = crashes_ + "/" + name;
    ASSERT_TRUE(base::WriteFile(path, "x", 0600));
    const auto since = at.time_since_epoch();
    // The first entry is the access time, the second the modification time that Pending reads.
    // Fractions of a second are cut off, so a test of an exact age must start from a whole second.
    const timeval times[2] = {
        {.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(since).count(), .tv_usec = 0},
        {.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(since).count(), .tv_usec = 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
  }
  // Dot files other than the list itself, such as a temporary file under a dot name that a write
  // left behind.
  std::vector<std::string> hidden() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(crashes_)) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with('.') && name != ".reported") names.push_back(name);
    }
    return names;
  }

  std::string dir_, crashes_;
};

TEST_F(Folder, ChoiceReadsItsWordAndSavingNotAskedRemovesIt) {
  const std::string path = dir_ + "/config/kuvo/crash-reports";
  EXPECT_EQ(LoadChoice(path), kNotAsked);
  // The word is trimmed before it is compared, so " on \n" counts as "on"; an unknown word or an
  // empty file reads as not asked.
  const struct {
    const char* text;
    Choice choice;
  } cases[] = {
      {" on \n", kSendCrashes}, {"off", kKeepCrashes}, {"yes\n", kNotAsked}, {"", kNotAsked}};
  fs::create_directories(dir_ + "/config/kuvo");
  for (const auto& c : cases) {
    ASSERT_TRUE(base::WriteFile(path, c.text, 0600));
    EXPECT_EQ(LoadChoice(path), c.choice) << c.text;
  }
  (void)base::RemoveAll(dir_ + "/config");
  // The folder was removed just above, so this save has to create both levels again.
  ASSERT_TRUE(SaveChoice(path, kKeepCrashes));  // makes its folders
  EXPECT_EQ(*base::ReadFile(path), "off\n");
  EXPECT_EQ(base::Stat(path)->Permissions(), 0600u);
  ASSERT_TRUE(SaveChoice(path, kSendCrashes));
  EXPECT_EQ(*base::ReadFile(path), "on\n");
  ASSERT_TRUE(SaveChoice(path, kNotAsked));
  EXPECT_FALSE(base::PathExists(path));
  EXPECT_TRUE(SaveChoice(path, kNotAsked));  // nothing to remove is no failure
}

TEST_F(Folder, PendingKeepsThirtyDaysNewestFirstAndSkipsHiddenLinkedAndReported) {
  // Rounded down to match crashFile: with a fraction left in, the file of exactly 30 days would be
  // that fraction too old and drop out.
  const base::TimePoint now = std::chrono::floor<std::chrono::seconds>(base::RealClock().Now());
  crashFile("a-crash.log", now - 30 * 24h);  // exactly 30 days: pending
  // The limit is inclusive, and one second more is past it.
  crashFile("b-crash.log", now - 30 * 24h - 1s);
  crashFile("c.ips", now - 1h);
  crashFile("d.ips", now - 1h);  // same time: greater name first
  crashFile("e-crash.log", now - 2h);
  crashFile(".hidden-crash.log", now);
  crashFile("sent-crash.log", now);
  // The link's target is itself pending, so following the link would offer the same crash twice.
  fs::create_symlink(crashes_ + "/c.ips", crashes_ + "/link.ips");
  // Padding and empty lines in the list must not hide the name.
  ASSERT_TRUE(base::WriteFile(crashes_ + "/.reported", "  sent-crash.log \n\n", 0600));
  // "d.ips" and "c.ips" share a time, so the name decides; "e-crash.log" is an hour older, and
  // "a-crash.log" just within the limit comes last.
  EXPECT_EQ(Pending(dir_, now),
            (std::vector<std::string>{"d.ips", "c.ips", "e-crash.log", "a-crash.log"}));
  EXPECT_TRUE(Pending(dir_ + "/nowhere", now).empty());
}

TEST_F(Folder, DoneKeepsOnlyNamesOfFilesStillThereInByteOrder) {
  const base::TimePoint now = base::RealClock().Now();
  crashFile("b.ips", now);
  crashFile("a-crash.log", now);
  crashFile("Z-crash.log", now);
  ASSERT_TRUE(base::WriteFile(crashes_ + "/.reported", "pruned.ips\nZ-crash.log\n", 0600));
  // "pruned.ips" from the old list and "gone.ips" from this call have no file, so both drop out,
  // while "Z-crash.log" is carried over. It sorts first because capitals come before small letters
  // in byte order.
  ASSERT_TRUE(Done(dir_, {"b.ips", "gone.ips", "a-crash.log"}));
  EXPECT_EQ(*base::ReadFile(crashes_ + "/.reported"), "Z-crash.log\na-crash.log\nb.ips\n");
  EXPECT_TRUE(hidden().empty());
}

// The reported list holds one trimmed name a line: a name it would read back
// as another would stay pending once reported, offered and sent at every
// start.
TEST_F(Folder, ANameTheReportedListCannotHoldIsNotPending) {
  const base::TimePoint now = base::RealClock().Now();
  crashFile("a-crash.log", now);
  // The first name would read back as two, the others without their outer space, tab or line feed.
  for (const char* name : {"b\nc-crash.log", " d-crash.log", "e-crash.log\t", "f\n"}) {
    crashFile(name, now);
  }
  EXPECT_EQ(Pending(dir_, now), std::vector<std::string>{"a-crash.log"});
  ASSERT_TRUE(Done(dir_, Pending(dir_, now)));
  EXPECT_TRUE(Pending(dir_, now).empty());
}

TEST_F(Folder, AFailedWriteOfTheReportedListKeepsTheOldOneAndFails) {
  const base::TimePoint now = base::RealClock().Now();
  // The full list must be longer than the 64 bytes allowed below; at 18 bytes for the shortest
  // line, the fourth already crosses that.
  for (int i = 0; i < 200; ++i) crashFile("crash-" + std::to_string(i) + "-crash.log", now);
  const std::string before = "crash-1-crash.log\n";
  ASSERT_TRUE(base::WriteFile(crashes_ + "/.reported", before, 0600));
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("crash-" + std::to_string(i) + "-crash.log");
  // A full disk, in a child process: writes past 64 bytes fail.
  auto doneOnAFullDisk = [&] {
    // By default this signal would kill the process at the limit. Ignored, it lets the write fail
    // with an error that Done can return.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{.rlim_cur = 64, .rlim_max = RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &small);
    base::Result<void> done = Done(dir_, names);
    // Leaves at once, without the exit handlers inherited from the test process; 3 means that Done
    // reported the failure.
    _exit(done ? 0 : 3);
  };
  EXPECT_EXIT(doneOnAFullDisk(), ::testing::ExitedWithCode(3), "");
  // The child worked on the same folder, so the parent can see that the old list survived.
  EXPECT_EQ(*base::ReadFile(crashes_ + "/.reported"), before);
  EXPECT_TRUE(hidden().empty());
}

TEST_F(Folder, OwedFeedbackLinesAndTheirOrder) {
  const std::string path = dir_ + "/config/kuvo/feedback-owed";
  EXPECT_TRUE(LoadOwed(path).empty());
  // The ids sort as numbers: 3 comes before 12, though as text "12" would come first.
  ASSERT_TRUE(SaveOwed(path, {{12, "sent"}, {3, "dismissed"}}));
  EXPECT_EQ(*base::ReadFile(path), "3 dismissed\n12 sent\n");
  // What survives: id 3 takes the later of its two lines, and 7 is trimmed. Dropped are 0 and -2
  // as not positive, "x" as no number, "maybe" as an unknown state, the bare 9 for want of a
  // state, and 9223372036854775808 as one more than an int64_t holds.
  ASSERT_TRUE(base::WriteFile(path,
                              "3 dismissed\n 7 sent \n0 sent\n-2 sent\nx sent\n9 maybe\n9\n"
                              "9223372036854775808 sent\n3 sent\n",
                              0600));
  EXPECT_EQ(LoadOwed(path), (std::map<int64_t, std::string>{{3, "sent"}, {7, "sent"}}));
  ASSERT_TRUE(SaveOwed(path, {}));
  EXPECT_FALSE(base::PathExists(path));
}

// The choice, owed and reported files are the user's to replace with
// anything: a pipe in their place must not stall the start (the choice is
// read on the main thread), nor a huge file fill memory.
TEST_F(Folder, APipeOrAHugeFileInPlaceOfTheSmallFilesReadsAsMissing) {
  const base::TimePoint now = base::RealClock().Now();
  crashFile("x-crash.log", now);
  const std::string choice = dir_ + "/crash-reports";
  const std::string owed = dir_ + "/feedback-owed";
  const std::string reported = crashes_ + "/.reported";
  // For the reported list, missing means that Pending offers the crash file again, since nothing
  // marks it as done.
  const struct {
    const char* name;
    std::string path, text;
    std::function<bool()> readsAsMissing;
  } cases[] = {
      {"choice", choice, "on\n", [&] { return LoadChoice(choice) == kNotAsked; }},
      {"owed", owed, "3 sent\n", [&] { return LoadOwed(owed).empty(); }},
      {"reported", reported, "x-crash.log\n",
       [&] { return Pending(dir_, now) == std::vector<std::string>{"x-crash.log"}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(base::WriteFile(c.path, c.text, 0600));
    // Without this check the later ones could pass for a file that was never readable at all.
    EXPECT_FALSE(c.readsAsMissing()) << "the file as written is read";
    // The padding is spaces, which trimming would remove, so the size cap alone can make the file
    // read as missing. With the text it exceeds 1,048,576 bytes, the larger of the two caps.
    ASSERT_TRUE(base::WriteFile(c.path, c.text + std::string(1 << 20, ' '), 0600));
    EXPECT_TRUE(c.readsAsMissing()) << "longer than any such file";
    // mkfifo fails on a name that exists, so the huge file has to go first.
    ASSERT_TRUE(base::Remove(c.path));
    // Nothing writes to this pipe, so an ordinary blocking open for reading would hang the test
    // here.
    ASSERT_EQ(mkfifo(c.path.c_str(), 0600), 0);
    EXPECT_TRUE(c.readsAsMissing()) << "a pipe";
    ASSERT_TRUE(base::Remove(c.path));
  }
}

TEST(Texts, CutKeepsWholeCharactersWithinTheLimit) {
  const size_t limit = 393'216;
  EXPECT_EQ(Cut(std::string(limit, 'a'), limit).size(), limit);
  std::string over = Cut(std::string(limit + 1, 'a'), limit);
  EXPECT_EQ(over.size(), limit);
  // The marker takes 11 bytes, three of them for the ellipsis, and counts towards the limit.
  EXPECT_EQ(over.substr(limit - 11), "\n\u2026 (cut)\n");
  // A three-byte character across the cut point goes whole.
  std::string wide = std::string(limit - 12, 'a') + "\u4e2d" + std::string(20, 'b');
  std::string cut = Cut(wide, limit);
  EXPECT_EQ(cut, std::string(limit - 12, 'a') + "\n\u2026 (cut)\n");
  EXPECT_LE(cut.size(), limit);
}

TEST(Texts, LastLinesKeepsTheirLineFeeds) {
  EXPECT_EQ(LastLines("a\nb\nc\n", 2), "b\nc\n");
  // A last line without a line feed counts as a line and gains none.
  EXPECT_EQ(LastLines("a\nb\nc", 2), "b\nc");
  EXPECT_EQ(LastLines("a\n", 40), "a\n");
  EXPECT_EQ(LastLines("", 40), "");
}

TEST(Texts, ScrubReplacesWhatIsPersonal) {
  // A home folder works with or without its final slash and also where JSON escapes the slashes;
  // other users' folders are replaced even when no home is given. A query goes but the fragment
  // stays. Loopback and unspecified addresses stay readable, while a version number shaped like an
  // address is masked with the rest.
  const struct {
    const char* text;
    const char* home;
    const char* want;
  } cases[] = {
      {"open /Users/ann/src/x failed", "/Users/ann", "open ~/src/x failed"},
      {"open /Users/ann/src/x failed", "/Users/ann/", "open ~/src/x failed"},
      {R"({"path":"\/Users\/ann\/a"})", "/Users/ann", R"({"path":"~\/a"})"},
      {"see /Users/bob/x and '/Users/carl'", "", "see ~/x and '~'"},
      {R"({"p":"\/Users\/dora\/y"})", "", R"({"p":"~\/y"})"},
      {"GET https://ex.com/a/b?token=1&x=2#frag done", "",
       "GET https://ex.com/a/b?\u2026#frag done"},
      {"at 127.0.0.1 and 0.0.0.0 from 10.1.2.3 v1.2.3.4", "",
       "at 127.0.0.1 and 0.0.0.0 from x.x.x.x v1.2.3.4"},  // a group inside a word stays
      {"[::1]:80 [::] [fe80::1%en0]:22 [2001:db8::5]", "", "[::1]:80 [::] [x::x]:22 [x::x]"},
      {"version 1.2.3.4 kept apart", "", "version x.x.x.x kept apart"},
  };
  for (const auto& c : cases) EXPECT_EQ(Scrub(c.text, c.home), c.want) << c.text;
}

TEST(Texts, ScrubTakesLongRunsInItsStride) {
  // A drafted message or a log value may be one long word; matching it must
  // not recurse per character.
  const std::string word(1 << 20, 'a');
  // The scheme and the query are each a mebibyte long, yet the query is still found and replaced.
  EXPECT_EQ(Scrub(word + "://h/p?" + word + "#f", ""), word + "://h/p?\u2026#f");
  EXPECT_EQ(Scrub("/Users/" + word, ""), "~");
}

}  // namespace
}  // namespace kuvo::report
