// A real crash, from the application log's capture to the crash report.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "apps/mac/internal/applog/logs.h"
#include "apps/mac/internal/report/clean.h"
#include "apps/mac/internal/report/report.h"
#include "base/clock.h"
#include "base/files.h"

namespace kuvo::report {

// Crashes a child process for real and follows the file it leaves through Pending, cleanCrash and
// Crash. The processes share nothing but the temporary folder, so the order matters: crash, open
// the log again, then look for pending files. The pointer is volatile so that the compiler must
// load it and cannot reason from its being null.
int* volatile g_nowhere = nullptr;

// Kept out of line and outside the unnamed namespace, so that it has a frame of its own under the
// mangled name looked for below.
[[gnu::noinline]] void crashWithNull() { *g_nowhere = 1; }

namespace {

// A final line feed adds no empty item, but empty lines between count: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> lines(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    out.emplace_back(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
  }
  return out;
}

TEST(CrashCapture, TheCleanedCrashFileKeepsItsStacksAndCountsTheRest) {
  base::Result<std::string> made = base::MkdirTemp("", "kuvo-crash-*");
  ASSERT_TRUE(made);
  const std::string dir = *made;
  const std::string build = "Kuvo 1.2.0 (dev) darwin/arm64 gcc12.2.0";
  base::FakeClock clock;
  // Exit code 3 tells a log that would not open from the expected death by SIGSEGV.
  EXPECT_EXIT(
      {
        if (!applog::Open(dir, build, "", &clock)) std::_Exit(3);
        crashWithNull();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  // The second start also runs in a child, so this process never opens the log itself.
  EXPECT_EXIT(std::_Exit(applog::Open(dir, build, "", &clock) ? 0 : 3),
              ::testing::ExitedWithCode(0), "");

  const std::vector<std::string> pending = Pending(dir, clock.Now());
  ASSERT_EQ(pending.size(), 1u);
  const std::string raw = *base::ReadFile(dir + "/crashes/" + pending[0]);
  const std::string cleaned = detail::cleanCrash(raw);

  size_t kept = 0;
  size_t counted = 0;
  size_t calls = 0;
  size_t positions = 0;
  for (const std::string& line : lines(cleaned)) {
    if (line.starts_with("（去掉 ")) {
      // The offset is the prefix's length in bytes, not characters; stoul then stops at the first
      // non-digit after the number.
      counted += std::stoul(line.substr(std::string_view("（去掉 ").size()));
      continue;
    }
    ++kept;
    if (line.ends_with(")") && line.find("(0x") != std::string::npos) ++calls;
    if (line.starts_with("\t") && line.find(".cpp:") != std::string::npos) ++positions;
  }
  // No line may vanish silently: 40 kept lines and a marker for 3 must come from 43 raw ones.
  EXPECT_EQ(kept + counted, lines(raw).size()) << cleaned;
  EXPECT_TRUE(cleaned.starts_with(build + ", started ")) << cleaned;
  EXPECT_NE(cleaned.find("\nfatal: invalid memory address or null dereference\n[signal SIGSEGV"),
            std::string::npos)
      << cleaned;
  EXPECT_NE(cleaned.find("\n_ZN4kuvo6report13crashWithNullEv(0x"), std::string::npos) << cleaned;
  EXPECT_NE(cleaned.find("crash_capture_test.cpp:"), std::string::npos) << cleaned;
  EXPECT_GE(calls, 3u) << cleaned;
  EXPECT_GE(positions, 1u) << cleaned;

  const Report report = Crash(dir, build, pending);
  ASSERT_EQ(report.Files.size(), 1u);
  const char* home = std::getenv("HOME");
  // The report must carry the cleaned text after scrubbing, not the raw file.
  EXPECT_EQ(report.Files[0].Text, Scrub(cleaned, home != nullptr ? home : ""));
  (void)base::RemoveAll(dir);
}

}  // namespace
}  // namespace kuvo::report
