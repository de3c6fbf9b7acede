#pragma once

// The application side of one open streaming channel of a call: it queues
// the values on the window in order, asks the page to acknowledge every
// 512 KiB and makes senders wait while 1 MiB is unacknowledged, and closes
// from either side. See orvo/services/channel.h for what methods see.
//
// Locks: `mu` guards everything below it and may be held while queuing on
// the window (its outMu); the window's `mu` is taken only after `mu` is
// released.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/context.h"
#include "orvo/services/channel.h"

namespace orvo {

class Window;

// Why a channel closes.
enum class closeReason {
  kApplication,  // the method closed it or returned: the page sees the end
  kPage,         // the page closed it: the call's context ends
  kContextEnded,
};

class channel final : public channelSink, public std::enable_shared_from_this<channel> {
 public:
  static constexpr int64_t kWindow = 1 << 20;
  static constexpr int64_t kAskEvery = 1 << 19;

  channel(std::weak_ptr<Window> w, int64_t id, std::string token, base::Context ctx,
          base::CancelFunc cancel);

  base::Error send(std::string json) override;
  void closeFromApp() override { close(closeReason::kApplication); }
  void ack(int64_t n);
  void close(closeReason reason);

  int64_t id() const { return id_; }
  const std::string& token() const { return token_; }
  const base::Context& ctx() const { return ctx_; }
  // Main thread after opening: registers the context hook (see newChannel).
  void watchContext();

 private:
  struct ask {
    int64_t seq;
    int64_t sent;
  };

  std::weak_ptr<Window> w_;
  const int64_t id_;
  const std::string token_;
  const base::Context ctx_;
  const base::CancelFunc cancel_;
  std::string head_;
  std::string ackHead_;

  std::mutex mu;
  std::condition_variable cond;
  bool closed = false;
  std::function<bool()> stop;
  int64_t seq = 0;
  int64_t sent = 0;
  int64_t taken = 0;
  int64_t asked = 0;
  std::deque<ask> asks;
};

// Opens the window's channel for a call: entered under its id while the
// call's page context is still current, closed at once when the page closed
// it first or the page has moved on.
std::shared_ptr<channel> newChannel(Window& w, const base::Context& pageCtx,
                                    const base::Context& callCtx, base::CancelFunc cancel,
                                    int64_t id, const std::string& token);
// The open channel with this id and page key; null when none.
std::shared_ptr<channel> findChannel(Window& w, int64_t id, const std::string& token);
// The page closed a channel ("chan-close").
void pageClosedChannel(Window& w, int64_t id, const std::string& token);

}  // namespace orvo
