// The fatal-error report and hang reports: every thread's stack, written into
// the log folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "apps/mac/internal/applog/logs.h"
#include "base/clock.h"
#include "base/files.h"

namespace kuvo::applog {

// Outside the anonymous namespace so that its symbol is plain in a stack.
[[gnu::noinline]] void parkedForHangReport(std::mutex& mu, std::condition_variable& wake,
                                           int& parked, const bool& done) {
  std::unique_lock<std::mutex> lock(mu);
  ++parked;
  wake.notify_all();
  wake.wait(lock, [&] { return done; });
}

int* volatile g_nowhere = nullptr;

[[gnu::noinline]] void dereferenceNull() { *g_nowhere = 1; }

// Lets std::bad_variant_access escape a noexcept function, which terminates
// (the test framework would catch it anywhere else).
[[gnu::noinline]] size_t wrongAlternative() noexcept {
  std::variant<int, std::string> value = 1;
  return std::get<std::string>(value).size();
}

namespace {

class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> made = base::MkdirTemp("", "kuvo-capture-*");
    ASSERT_TRUE(made) << made.error().Message();
    dir_ = *made;
  }
  void TearDown() override { (void)base::RemoveAll(dir_); }

  size_t count(const std::string& text, std::string_view what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  std::string dir_;
  base::FakeClock clock_{base::TimePoint(std::chrono::seconds(1'765'810'800))};
};

TEST_F(Capture, AHangReportShowsEveryBlockedThreadsStack) {
  base::Result<std::shared_ptr<Logs>> logs =
      Open(dir_, "Kuvo 1 (dev) darwin/arm64 gcc12", "", &clock_);
  ASSERT_TRUE(logs) << logs.error().Message();
  std::mutex mu;
  std::condition_variable wake;
  bool done = false;
  int parked = 0;
  std::vector<std::thread> blocked;
  for (int i = 0; i < 3; ++i) {
    blocked.emplace_back([&] { parkedForHangReport(mu, wake, parked, done); });
  }
  {
    // A thread counted has released the mutex inside its wait.
    std::unique_lock<std::mutex> lock(mu);
    wake.wait(lock, [&] { return parked == 3; });
  }

  base::Result<std::string> path = (*logs)->Hang("frames held for 5s");
  {
    std::lock_guard<std::mutex> lock(mu);
    done = true;
  }
  wake.notify_all();
  for (std::thread& t : blocked) t.join();
  ASSERT_TRUE(path) << path.error().Message();
  EXPECT_EQ(*path, dir_ + "/hangs/" + fileStamp(clock_.Now()) + ".txt");
  const std::string report = *base::ReadFile(*path);
  EXPECT_TRUE(report.starts_with("2025-12-15T15:00:00Z\nframes held for 5s\n\nthread ")) << report;
  // A frame's own function starts its line; the condition variable's wait,
  // inlined or not as the optimisation has it, names the function only
  // inside its template arguments.
  EXPECT_EQ(count(report, "\n_ZN4kuvo6applog19parkedForHangReport"), 3u) << report;
  EXPECT_GE(count(report, "\nthread "), 3u) << report;
  EXPECT_NE(report.find("[running"), std::string::npos) << report;
  EXPECT_NE(report.find("_test.cpp:"), std::string::npos) << report;
}

TEST_F(Capture, ANullDereferenceLeavesItsReportAfterTheHeader) {
  const std::string build = "Kuvo 1 (dev) darwin/arm64 gcc12";
  EXPECT_EXIT(
      {
        base::Result<std::shared_ptr<Logs>> logs = Open(dir_, build, "", &clock_);
        if (!logs) std::_Exit(3);
        dereferenceNull();
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  const std::string crash = *base::ReadFile(dir_ + "/crash.log");
  const std::string header = build + ", started 2025-12-15T15:00:00Z\n";
  ASSERT_TRUE(crash.starts_with(header + "fatal: invalid memory address or null dereference\n"
                                         "[signal SIGSEGV: segmentation violation code=0x1 "
                                         "addr=0x0 pc=0x"))
      << crash;
  const size_t stacks = crash.find("\n\nthread ");
  ASSERT_NE(stacks, std::string::npos) << crash;
  EXPECT_NE(crash.find("[crashed", stacks), std::string::npos) << crash;
  // The faulting function is the first frame of the crashed thread.
  const size_t first = crash.find('\n', stacks + 2) + 1;
  const std::string faulting = "_ZN4kuvo6applog15dereferenceNullEv(";
  EXPECT_EQ(crash.compare(first, faulting.size(), faulting), 0) << crash;
  // Its source position too: the debug information is read in the handler,
  // as nothing read it before the crash.
  EXPECT_NE(crash.find("fatal_error_test.cpp:", first), std::string::npos) << crash;

  // The next start keeps it.
  base::Result<std::shared_ptr<Logs>> logs = Open(dir_, build, "", &clock_);
  ASSERT_TRUE(logs);
  EXPECT_EQ(*base::ReadFile(dir_ + "/crashes/" + fileStamp(clock_.Now()) + "-crash.log"), crash);
  EXPECT_EQ(*base::ReadFile(dir_ + "/crash.log"), header);
}

TEST_F(Capture, FatalAndAnUncaughtExceptionWriteTheirErrorLineAndStacks) {
  const std::string build = "Kuvo 1 (dev) darwin/arm64 gcc12";
  const std::string header = build + ", started 2025-12-15T15:00:00Z\n";
  EXPECT_EXIT(
      {
        if (!Open(dir_, build, "", &clock_)) std::_Exit(3);
        base::Fatal("ui: element 12\ndrawn twice");
      },
      ::testing::KilledBySignal(SIGABRT), "ui: element 12");
  std::string crash = *base::ReadFile(dir_ + "/crash.log");
  EXPECT_TRUE(crash.starts_with(header + "fatal: ui: element 12 drawn twice\n\nthread ")) << crash;
  EXPECT_EQ(count(crash, "[crashed"), 1u) << crash;

  EXPECT_EXIT(
      {
        if (!Open(dir_, build, "", &clock_)) std::_Exit(3);
        std::_Exit(static_cast<int>(wrongAlternative()));
      },
      ::testing::KilledBySignal(SIGABRT), "");
  crash = *base::ReadFile(dir_ + "/crash.log");
  EXPECT_TRUE(crash.starts_with(header +
                                "uncaught exception: std::bad_variant_access: std::get: wrong "
                                "index for variant\n\nthread "))
      << crash;
}

}  // namespace
}  // namespace kuvo::applog
