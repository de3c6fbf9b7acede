#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"

namespace kuvo::appstate {
namespace {

// A work function whose runs are held until the test lets them go.
class Gate {
 public:
  std::function<void(const base::Context&)> work() {
    return [this](const base::Context&) {
      std::unique_lock lock(mu_);
      ++started_;
      cv_.notify_all();
      cv_.wait(lock, [this] { return released_ >= started_; });
      ++finished_;
      cv_.notify_all();
    };
  }
  void waitStarted(int n) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return started_ >= n; });
  }
  void release() {
    std::lock_guard lock(mu_);
    ++released_;
    cv_.notify_all();
  }
  void waitFinished(int n) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return finished_ >= n; });
  }
  int started() {
    std::lock_guard lock(mu_);
    return started_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int started_ = 0;
  int released_ = 0;
  int finished_ = 0;
};

TEST(RefreshOff, BurstDuringOneRunGivesOneMoreRun) {
  Gate gate;
  {
    State state(Deps{.Store = std::make_shared<MemoryStore>()});
    state.RefreshOff(base::Background(), "pending", gate.work());
    gate.waitStarted(1);
    for (int i = 0; i < 9; ++i) state.RefreshOff(base::Background(), "pending", gate.work());
    gate.release();
    gate.waitStarted(2);
    gate.release();
    gate.waitFinished(2);
  }  // the destructor waits for the worker to end
  EXPECT_EQ(gate.started(), 2);
}

TEST(RefreshOff, RequestAfterTheLastRunStartsANewWorker) {
  Gate gate;
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  state.RefreshOff(base::Background(), "todos", gate.work());
  gate.release();
  gate.waitFinished(1);
  // The worker may still be clearing its mark; a request then either folds
  // into it or starts a new one, and either way runs once more.
  state.RefreshOff(base::Background(), "todos", gate.work());
  gate.release();
  gate.waitFinished(2);
  EXPECT_EQ(gate.started(), 2);
}

TEST(RefreshOff, EndedContextCausesNoFurtherRun) {
  Gate gate;
  {
    State state(Deps{.Store = std::make_shared<MemoryStore>()});
    state.RefreshOff(base::Background(), "task", gate.work());
    gate.waitStarted(1);
    auto [ctx, cancel] = base::WithCancel(base::Background());
    state.RefreshOff(ctx, "task", gate.work());
    cancel();
    gate.release();
  }
  EXPECT_EQ(gate.started(), 1);
}

TEST(RefreshOff, KindsRunSideBySide) {
  Gate pending;
  Gate todos;
  State state(Deps{.Store = std::make_shared<MemoryStore>()});
  state.RefreshOff(base::Background(), "pending", pending.work());
  state.RefreshOff(base::Background(), "todos", todos.work());
  pending.waitStarted(1);
  todos.waitStarted(1);  // both run at once
  pending.release();
  todos.release();
  pending.waitFinished(1);
  todos.waitFinished(1);
}

}  // namespace
}  // namespace kuvo::appstate
