/*
 * Streams a call's values to the page in order, holds back senders that outrun the page, and ends
 * the stream once, whichever side asks first. newChannel enters a channel in the page state under
 * its id, send queues messages on the window, and ack lets waiting senders go on. The application,
 * the page and an ended context all go through close, which wakes the senders and takes the
 * channel out of the page state. No function here holds the channel's lock and the page state's
 * lock together.
 */
#include "orvo/window/channel_impl.h"

#include <utility>

#include "base/json.h"
#include "orvo/app.h"
#include "orvo/window/window.h"

namespace orvo {

namespace {

// Page keys remembered for channels the page closed before they opened.
constexpr size_t kClosedEarlyLimit = 1024;

}  // namespace

// Builds the fixed front of the value messages once. With id 1 and token K it reads
// {"t":"chan","c":1,"k":"K","p": and send adds the value and a closing brace.
channel::channel(std::weak_ptr<Window> w, int64_t id, std::string token, base::Context ctx,
                 base::CancelFunc cancel)
    : w_(std::move(w)),
      id_(id),
      token_(std::move(token)),
      ctx_(std::move(ctx)),
      cancel_(std::move(cancel)) {
  std::string prefix = R"({"t":"chan","c":)" + std::to_string(id_) + R"(,"k":)";
  base::AppendJSONString(prefix, token_, base::EscapeHTML::No);
  head_ = prefix + R"(,"p":)";
  ackHead_ = prefix + R"(,"a":1,"p":)";
}

// The wait looks at what is already unacknowledged, so the last value let through may overshoot
// kWindow. The main thread does not wait and can go further past it.
base::Error channel::send(std::string json) {
  std::unique_lock<std::mutex> lock(mu);
  bool onMain = App().isMainThread();
  while (!closed && sent - taken >= kWindow && !onMain) cond.wait(lock);
  // Closing also ends the wait, so the state is checked after it. An ended context refuses the
  // value even if its hook has not closed the channel yet.
  if (closed || ctx_.Done()) return ErrChannelClosed();
  std::shared_ptr<Window> w = w_.lock();
  if (w == nullptr) return ErrChannelClosed();
  ++seq;
  int64_t next = sent + static_cast<int64_t>(head_.size() + json.size()) + 2;
  sent = next;
  // With values of 100 KiB, five stay below 512 KiB and the sixth passes it and asks; the next
  // request is due another 512 KiB after that one.
  bool askNow = next - asked >= kAskEvery;
  if (askNow) {
    asked = next;
    asks.push_back({seq, next});
  }
  // Queued under the lock so values keep their order.
  enqueue(*w, message{.head = askNow ? ackHead_ : head_, .value = std::move(json), .tail = "}"},
          /*hold=*/false);
  return {};
}

// n is the number of a value, not of bytes. The byte total comes from the matching entry in asks,
// so an n below the oldest request frees nothing and one past the newest frees no more than that
// request covers.
void channel::ack(int64_t n) {
  {
    std::lock_guard<std::mutex> lock(mu);
    while (!asks.empty() && asks.front().seq <= n) {
      taken = asks.front().sent;
      asks.pop_front();
    }
  }
  cond.notify_all();
}

void channel::close(closeReason reason) {
  std::function<bool()> unhook;
  bool wasClosed = false;
  {
    std::lock_guard<std::mutex> lock(mu);
    wasClosed = closed;
    closed = true;
  }
  // The call's context ends whatever the state, once the channel is marked
  // closed: the call it wakes can then neither send nor end the channel. Its
  // hooks run at once and take this channel's lock themselves.
  if (reason == closeReason::kPage) cancel_();
  if (wasClosed) return;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (reason == closeReason::kApplication) {
      // closed is already set, so no value can be queued behind this end message.
      if (std::shared_ptr<Window> w = w_.lock()) {
        std::string end = R"({"t":"chan","c":)" + std::to_string(id_) + R"(,"k":)";
        base::AppendJSONString(end, token_, base::EscapeHTML::No);
        end += R"(,"end":true})";
        enqueue(*w, message{.head = std::move(end)}, /*hold=*/false);
      }
    }
    // Taken out under the lock but called after it is released, because the context's hook takes
    // the same lock through close.
    unhook = std::move(stop);
  }
  cond.notify_all();
  if (unhook) unhook();
  std::shared_ptr<Window> w = w_.lock();
  if (w == nullptr) return;
  pageState& ps = w->ps();
  std::lock_guard<std::mutex> lock(ps.mu);
  auto found = ps.channels.find(id_);
  // The id may belong to a newer channel by now, so the entry goes only if it is still this one.
  if (found != ps.channels.end() && found->second.get() == this) ps.channels.erase(found);
}

void channel::watchContext() {
  // Registered without holding mu, since a context that has already ended may run the hook at
  // once. The weak pointer keeps the context from holding the channel alive.
  std::function<bool()> unhook = ctx_.AfterDone([weak = weak_from_this()] {
    if (std::shared_ptr<channel> ch = weak.lock()) ch->close(closeReason::kContextEnded);
  });
  bool already;
  {
    std::lock_guard<std::mutex> lock(mu);
    already = closed;
    if (!already) stop = unhook;
  }
  // A close that came first found no stop to call, so the hook is removed here.
  if (already) unhook();
}

std::shared_ptr<channel> newChannel(Window& w, const base::Context& pageCtx,
                                    const base::Context& callCtx, base::CancelFunc cancel,
                                    int64_t id, const std::string& token) {
  auto ch = std::make_shared<channel>(w.weak_from_this(), id, token, callCtx, std::move(cancel));
  bool closeEarly = false;
  bool stale = false;
  {
    pageState& ps = w.ps();
    std::lock_guard<std::mutex> lock(ps.mu);
    // Compared under the page state's lock, so the page cannot move on between the check and the
    // entry.
    if (ps.pageCtx.SameAs(pageCtx)) {
      ps.channels[id] = ch;
      auto early = ps.closedEarly.find(id);
      if (early != ps.closedEarly.end() && early->second == token) {
        ps.closedEarly.erase(early);
        closeEarly = true;
      }
    } else {
      stale = true;
    }
  }
  // Both closes wait until the page state's lock is released, because close takes it too. The
  // caller still gets a channel, one that refuses values, and not null.
  if (stale) ch->close(closeReason::kContextEnded);
  ch->watchContext();
  if (closeEarly) ch->close(closeReason::kPage);
  return ch;
}

std::shared_ptr<channel> findChannel(Window& w, int64_t id, const std::string& token) {
  pageState& ps = w.ps();
  std::lock_guard<std::mutex> lock(ps.mu);
  auto found = ps.channels.find(id);
  if (found == ps.channels.end() || found->second->token() != token) return nullptr;
  return found->second;
}

void pageClosedChannel(Window& w, int64_t id, const std::string& token) {
  std::shared_ptr<channel> open;
  {
    pageState& ps = w.ps();
    std::lock_guard<std::mutex> lock(ps.mu);
    auto found = ps.channels.find(id);
    if (found != ps.channels.end()) {
      if (found->second->token() != token) return;
      open = found->second;
    } else if (ps.closedEarly.size() < kClosedEarlyLimit) {
      // The call that opens this channel may still be on its way; newChannel looks here for it.
      // Once 1024 ids are waiting, further ones are not remembered.
      ps.closedEarly[id] = token;
    }
  }
  if (open != nullptr) open->close(closeReason::kPage);
}

}  // namespace orvo
