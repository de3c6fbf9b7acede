/*
 * Runs a driver on one background task fed by a locked queue. Callers append a command and wake
 * the driver; the loop takes the whole queue, runs it without the lock, then waits for notices.
 * Closing sets a flag, and the done context tells waiting callers that the loop has ended.
 */
#include "orvo/internal/watchdriver/watch.h"

#include <utility>

#include "base/go.h"

namespace orvo::watchdriver {

std::shared_ptr<Watch> New(std::unique_ptr<Driver> driver, Watch::Notify notify) {
  std::shared_ptr<Watch> w(new Watch(std::move(driver), std::move(notify)));
  // The loop keeps the watch alive until it has ended.
  base::GoThread("orvo.watch", [w] { w->run(); });
  return w;
}

Watch::Watch(std::unique_ptr<Driver> d, Notify n) : driver(std::move(d)), notify(std::move(n)) {
  std::tie(done, fireDone_) = base::WithCancel(base::Background());
}

Watch::~Watch() = default;

bool Watch::send(command c) {
  {
    std::lock_guard<std::mutex> lock(mu);
    if (closed) return false;
    queue.push_back(std::move(c));
  }
  driver->Wake();
  return true;
}

base::Result<void> Watch::Add(const platform::FileWatchTarget& target) {
  auto reply = std::make_shared<base::Slot<base::Error>>();
  if (!send(command{.target = target, .reply = reply})) return base::Fail(ErrFileWatchClosed());
  // Also gives up when done fires, since a command still queued when the loop ends gets no reply.
  std::optional<base::Error> answer = reply->Take(done);
  if (!answer) return base::Fail(ErrFileWatchClosed());
  if (*answer) return base::Fail(*answer);
  return base::Ok();
}

void Watch::Remove(uint64_t id) { (void)send(command{.remove = id}); }

void Watch::Close() {
  {
    std::lock_guard<std::mutex> lock(mu);
    closed = true;
  }
  driver->Wake();
  done.Wait();
}

void Watch::run() {
  for (;;) {
    std::vector<command> taken;
    {
      std::lock_guard<std::mutex> lock(mu);
      taken.swap(queue);
      // Commands just taken from the queue are dropped here once the watch is closed.
      if (closed) break;
    }
    for (command& c : taken) {
      if (c.reply) {
        base::Result<void> added = driver->Add(c.target);
        c.reply->Put(added ? base::Error() : added.error());
        continue;
      }
      driver->Remove(c.remove);
    }
    WaitResult got = driver->Wait();
    for (const platform::FileWatchNotice& n : got.notices) notify(n);
    if (!got.err) continue;
    {
      std::lock_guard<std::mutex> lock(mu);
      // Set before the last notice, so an Add made from that callback is refused instead of
      // waiting on its own task.
      closed = true;
    }
    notify(platform::FileWatchNotice{.Err = got.err});
    break;
  }
  // Comes before done fires, so the driver is already closed when a caller's Close returns.
  driver->Close();
  fireDone_();
}

}  // namespace orvo::watchdriver
