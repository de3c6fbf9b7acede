#pragma once

// The watch-driver loop: a platform's file-watch driver (FSEvents on macOS)
// is only ever called from one background task of its own, which runs the
// queued Add and Remove requests in order, then blocks in the driver's Wait
// and hands every notice it returns to a callback. A backend builds its
// FileWatch from it:
//
//   std::shared_ptr<Watch> w = watchdriver::New(std::move(driver), onNotice);
//   w->Add(target);   // any thread; waits for the driver's answer
//   w->Close();       // any thread; returns when the loop has ended
//
// A Wait error ends the loop: the callback gets one last notice carrying it
// (target 0), and from then on Add answers ErrFileWatchClosed.
//
// Thread contract: Add, Remove and Close from any thread. The driver's Add,
// Remove, Wait and Close run on the loop's task, one at a time; its Wake is
// called from any thread. The callback runs on the loop's task.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/context.h"
#include "base/error.h"
#include "base/queue.h"
#include "orvo/internal/platform/file_watch.h"

namespace orvo::watchdriver {

BASE_DEFINE_ERROR(ErrFileWatchClosed, "file watch closed");

// What one Wait answers: the notices in order, and an error that ends the loop.
struct WaitResult {
  std::vector<platform::FileWatchNotice> notices;
  base::Error err;
};

// The platform's half of a file watch.
class Driver {
 public:
  virtual ~Driver() = default;

  // Starts following the target; the error goes back to the caller of Add.
  [[nodiscard]] virtual base::Result<void> Add(const platform::FileWatchTarget& target) = 0;
  // Stops following everything; called once, as the loop ends.
  virtual void Close() = 0;
  // Stops following the target with that id; an unknown id does nothing.
  virtual void Remove(uint64_t id) = 0;
  // Blocks until there are notices, an error, or a Wake.
  virtual WaitResult Wait() = 0;
  // Makes a blocked Wait return at once (a pending Wake makes the next one
  // return at once). Any thread; never blocks.
  virtual void Wake() = 0;
};

class Watch final : public platform::FileWatch {
 public:
  using Notify = std::function<void(const platform::FileWatchNotice&)>;

  ~Watch() override;

  // The driver's answer for the target, or ErrFileWatchClosed when the loop
  // was closed before (or ended without) answering. Never hangs.
  [[nodiscard]] base::Result<void> Add(const platform::FileWatchTarget& target) override;
  // Marks the loop closed, wakes the driver and waits until the loop ended;
  // a second call returns at once.
  void Close() override;
  // Queues a removal; nothing once the loop is closed.
  void Remove(uint64_t id) override;

 private:
  friend std::shared_ptr<Watch> New(std::unique_ptr<Driver> driver, Notify notify);

  struct command {
    platform::FileWatchTarget target;
    uint64_t remove = 0;
    std::shared_ptr<base::Slot<base::Error>> reply;  // null for a removal
  };

  Watch(std::unique_ptr<Driver> driver, Notify notify);
  bool send(command c);
  void run();

  std::unique_ptr<Driver> driver;
  Notify notify;
  std::mutex mu;  // guards queue and closed
  std::vector<command> queue;
  bool closed = false;
  base::Context done;
  base::CancelFunc fireDone_;
};

// Starts the loop on a background task of its own.
std::shared_ptr<Watch> New(std::unique_ptr<Driver> driver, Watch::Notify notify);

}  // namespace orvo::watchdriver
