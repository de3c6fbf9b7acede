#pragma once

// Paces software drawing on a surface that can block until the display's
// next refresh: after each software present, the next paced tick may draw
// no sooner than half a refresh period and no later than two periods after
// it, whichever the refresh allows. The window host asks it through the same
// displayWaiter interface as a GPU renderer that knows its display.
//
// Thread contract: presented, Ready and the refreshed step run on the UI
// thread; the refresh wait runs on background tasks and reaches the UI
// thread only through the connection's Post.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "base/clock.h"
#include "orvo/ui/window/gpu_renderer.h"

namespace orvo::platform {
class RefreshSurface;
}

namespace orvo::ui {

class refreshWaiter final : public displayWaiter,
                            public std::enable_shared_from_this<refreshWaiter> {
 public:
  using postFn = std::function<void(std::function<void()>)>;

  refreshWaiter(postFn post, base::Clock& clock);

  // The surface to wait on and its refresh period.
  void setSurface(platform::RefreshSurface* surface, base::Duration period);
  // A software frame was shown: start a wait unless one is running.
  void presented();
  // True when no wait is running; else wake is called once it ends.
  bool Ready(std::function<void()> wake) override;

  bool waiting() const { return waiting_; }
  // The window let go of its surface: no new refresh wait reaches it.
  void stop();

 private:
  // A surface refresh wait: closed when AwaitRefresh returns. It outlives the
  // wait that started it, so that a slow refresh serves the next wait too.
  struct flushWait {
    std::mutex mu;
    std::condition_variable cv;
    bool closed = false;
  };

  void await();
  void refreshed();

  postFn post_;
  base::Clock& clock_;
  platform::RefreshSurface* surface_ = nullptr;
  base::Duration period_{0};
  bool waiting_ = false;
  std::function<void()> wake_;

  std::mutex flushMu_;  // guards flush_, stopped_ and surface_ for the tasks
  std::shared_ptr<flushWait> flush_;
  bool stopped_ = false;
};

}  // namespace orvo::ui
