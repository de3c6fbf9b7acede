// Tests of the watch-driver loop over a scripted driver.

#include "orvo/internal/watchdriver/watch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvo::watchdriver {
namespace {

// A driver that records its calls and answers Wait from what the test feeds.
class ScriptedDriver final : public Driver {
 public:
  // Shared between the test and the driver, so the test can read the record while the loop runs
  // and after the driver is gone. mu guards all of it.
  struct Log {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<std::string> calls;
    std::vector<WaitResult> feed;  // answered by Wait in order, after a Wake
    bool woken = false;
    int wakes = 0;  // every Wake, counted
    int closes = 0;
    bool holdAdds = false;  // Add blocks until released
  };

  explicit ScriptedDriver(std::shared_ptr<Log> log) : log_(std::move(log)) {}

  base::Result<void> Add(const platform::FileWatchTarget& target) override {
    std::unique_lock<std::mutex> lock(log_->mu);
    // Recorded before blocking, so a test can tell that the loop is inside Add. The wait below
    // releases mu, which lets Wake and the test carry on meanwhile.
    log_->calls.push_back("add " + target.Path);
    log_->cv.notify_all();
    log_->cv.wait(lock, [&] { return !log_->holdAdds; });
    if (target.Path == "bad") return base::Fail(base::Error::New("refused"));
    return base::Ok();
  }
  void Close() override {
    std::lock_guard<std::mutex> lock(log_->mu);
    log_->calls.push_back("close");
    ++log_->closes;
  }
  void Remove(uint64_t id) override {
    std::lock_guard<std::mutex> lock(log_->mu);
    log_->calls.push_back("remove " + std::to_string(id));
  }
  WaitResult Wait() override {
    std::unique_lock<std::mutex> lock(log_->mu);
    // A fed result is enough by itself to end the wait. A Wake that came earlier is remembered in
    // woken, and several of them count as one.
    log_->cv.wait(lock, [&] { return log_->woken || !log_->feed.empty(); });
    log_->woken = false;
    // An empty result carries no error, so the loop simply goes round and picks up the queued
    // commands.
    if (log_->feed.empty()) return {};
    WaitResult r = std::move(log_->feed.front());
    log_->feed.erase(log_->feed.begin());
    return r;
  }
  void Wake() override {
    std::lock_guard<std::mutex> lock(log_->mu);
    log_->woken = true;
    ++log_->wakes;
    // Both Wait and waitQueued sleep on this condition variable, so all sleepers have to be
    // notified.
    log_->cv.notify_all();
  }

 private:
  std::shared_ptr<Log> log_;
};

// Collects notices on the loop's task while the test's thread waits for a given number of them.
struct Heard {
  std::mutex mu;
  std::condition_variable cv;
  std::vector<platform::FileWatchNotice> notices;

  void add(const platform::FileWatchNotice& n) {
    std::lock_guard<std::mutex> lock(mu);
    notices.push_back(n);
    cv.notify_all();
  }
  void waitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mu);
    cv.wait(lock, [&] { return notices.size() >= n; });
  }
};

platform::FileWatchTarget target(std::string path) {
  // The scripted driver looks only at the path, so the targets can share one ID.
  return platform::FileWatchTarget{.ID = 1, .Path = std::move(path), .Directory = true};
}

// Waits until n commands were queued (each queueing wakes the driver once).
void waitQueued(ScriptedDriver::Log& log, int n) {
  std::unique_lock<std::mutex> lock(log.mu);
  log.cv.wait(lock, [&] { return log.wakes >= n; });
}

TEST(Watch, QueuedCommandsRunInQueueOrderAndAddAnswersTheDriversError) {
  auto log = std::make_shared<ScriptedDriver::Log>();
  log->holdAdds = true;
  std::shared_ptr<Watch> w = New(std::make_unique<ScriptedDriver>(log), [](const auto&) {});
  // The first add holds the loop inside the driver; the rest queue behind it.
  std::thread first([&] { EXPECT_TRUE(w->Add(target("/first")).has_value()); });
  {
    std::unique_lock<std::mutex> lock(log->mu);
    // Once the call is recorded, the loop is held inside the first Add and cannot take later
    // commands until holdAdds is cleared.
    log->cv.wait(lock, [&] { return !log->calls.empty(); });
  }
  base::Result<void> refused;
  std::thread second([&] { refused = w->Add(target("bad")); });
  // Fixes the queue order before the next command: the first Add is wake 1 and this one is wake 2.
  // Remove queues on this thread and is wake 3, so the third Add brings the count to 4.
  waitQueued(*log, 2);
  w->Remove(7);
  std::thread third([&] { EXPECT_TRUE(w->Add(target("/c")).has_value()); });
  waitQueued(*log, 4);
  {
    std::lock_guard<std::mutex> lock(log->mu);
    log->holdAdds = false;
    // Nothing else is sure to wake the Add that waits for holdAdds to clear.
    log->cv.notify_all();
  }
  first.join();
  second.join();
  third.join();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().Message(), "refused");
  w->Close();
  std::lock_guard<std::mutex> lock(log->mu);
  EXPECT_EQ(log->calls,
            (std::vector<std::string>{"add /first", "add bad", "remove 7", "add /c", "close"}));
}

TEST(Watch, AddRacingCloseNeverHangsAndASecondCloseReturnsAtOnce) {
  for (int round = 0; round < 50; ++round) {
    auto log = std::make_shared<ScriptedDriver::Log>();
    std::shared_ptr<Watch> w = New(std::make_unique<ScriptedDriver>(log), [](const auto&) {});
    base::Result<void> added;
    std::thread adder([&] { added = w->Add(target("/a")); });
    w->Close();
    adder.join();
    // Either outcome of the race is fine: the driver answered in time, or the loop ended first.
    // Only a different error or a hang fails the test.
    if (!added) {
      EXPECT_TRUE(base::Is(added.error(), ErrFileWatchClosed()));
    }
    w->Close();
    EXPECT_TRUE(base::Is(w->Add(target("/b")).error(), ErrFileWatchClosed()));
    // Dropped quietly, since a removal has no reply through which to report the closed state.
    w->Remove(1);
    std::lock_guard<std::mutex> lock(log->mu);
    EXPECT_EQ(log->closes, 1);
  }
}

TEST(Watch, AFailingWaitGivesOneLastNoticeAndClosesTheDriverOnce) {
  auto log = std::make_shared<ScriptedDriver::Log>();
  Heard heard;
  {
    std::lock_guard<std::mutex> lock(log->mu);
    // Fed before the loop starts, so the first two waits return the notice and then the error.
    log->feed.push_back(WaitResult{.notices = {{.Target = 3, .Kind = 1, .Name = "f"}}});
    log->feed.push_back(WaitResult{.err = base::Error::New("driver broke")});
  }
  std::shared_ptr<Watch> w =
      New(std::make_unique<ScriptedDriver>(log), [&](const auto& n) { heard.add(n); });
  // Closing before both notices arrived could end the loop before it reached the failing Wait.
  heard.waitFor(2);
  w->Close();
  std::lock_guard<std::mutex> lock(heard.mu);
  ASSERT_EQ(heard.notices.size(), 2u);
  EXPECT_EQ(heard.notices[0].Target, 3u);
  EXPECT_EQ(heard.notices[0].Name, "f");
  // The last notice sets nothing but the error, so its other fields keep their defaults.
  EXPECT_EQ(heard.notices[1].Target, 0u);
  EXPECT_EQ(heard.notices[1].Kind, 0);
  EXPECT_EQ(heard.notices[1].Name, "");
  EXPECT_EQ(heard.notices[1].Err.Message(), "driver broke");
  EXPECT_TRUE(base::Is(w->Add(target("/a")).error(), ErrFileWatchClosed()));
  std::lock_guard<std::mutex> logLock(log->mu);
  // The failed Wait had already ended the loop, so the explicit Close above must not close the
  // driver again.
  EXPECT_EQ(log->closes, 1);
}

}  // namespace
}  // namespace orvo::watchdriver
