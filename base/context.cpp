#include "base/context.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace base {

const Error& ErrCanceled() {
  static const Error* err = new Error(Error::New("context canceled"));
  return *err;
}

const Error& ErrDeadlineExceeded() {
  static const Error* err = new Error(Error::New("context deadline exceeded"));
  return *err;
}

// One link of a context chain. A node is either cancellable (WithCancel,
// WithDeadline) and then its own done source, or a value node or the root,
// which borrow the done source of their nearest cancellable ancestor (none on
// the root's chain: never done). Each node holds its parent, so the done
// source that `source` names outlives every node that names it.
struct Context::Node : std::enable_shared_from_this<Node> {
  ~Node();

  // Cancellable nodes only.
  void Cancel(Error cause);
  std::function<bool()> AfterDone(std::function<void()> fn);
  bool Unregister(uint64_t id);

  // Fixed at creation.
  std::shared_ptr<Node> parent;
  Clock* clock = nullptr;
  std::optional<TimePoint> deadline;
  std::optional<std::string> key;  // Value nodes only.
  std::any value;
  Node* source = nullptr;  // This node when cancellable, else the nearest such ancestor.

  // The cancellation state of a cancellable node.
  std::atomic<bool> done = false;  // Set with release once err is final.
  Error err;                       // Written once, under mu, before done.
  std::mutex mu;                   // Innermost lock: nothing is called while it is held.
  std::condition_variable cv;      // Signalled when done.
  // Guarded by mu: the callbacks still to run at cancel, in registration order.
  std::map<uint64_t, std::function<void()>> callbacks;
  uint64_t nextCallback = 0;
  // Guarded by mu: detaches this node from its parent's callbacks, and the
  // deadline timer; each is taken (and used) once, by Cancel or ~Node.
  std::function<bool()> detach;
  std::shared_ptr<Timer> timer;
};

Context::Node::~Node() {
  // A context dropped without cancelling must not linger on its parent's list.
  if (detach) detach();
  if (timer) timer->Stop();
}

void Context::Node::Cancel(Error cause) {
  std::map<uint64_t, std::function<void()>> toRun;
  std::function<bool()> detachFromParent;
  std::shared_ptr<Timer> deadlineTimer;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (done.load(std::memory_order_relaxed)) return;
    err = std::move(cause);
    done.store(true, std::memory_order_release);
    toRun.swap(callbacks);
    detachFromParent = std::exchange(detach, nullptr);
    deadlineTimer = std::exchange(timer, nullptr);
  }
  cv.notify_all();
  if (deadlineTimer) deadlineTimer->Stop();
  if (detachFromParent) detachFromParent();
  for (auto& [id, fn] : toRun) fn();
}

std::function<bool()> Context::Node::AfterDone(std::function<void()> fn) {
  uint64_t id = 0;
  bool registered = false;
  {
    std::lock_guard<std::mutex> lock(mu);
    if (!done.load(std::memory_order_relaxed)) {
      id = nextCallback++;
      callbacks.emplace(id, std::move(fn));
      registered = true;
    }
  }
  if (!registered) {
    fn();
    return [] { return false; };
  }
  // The unregister function may outlive the context, so it holds it weakly.
  return [weak = weak_from_this(), id] {
    std::shared_ptr<Node> node = weak.lock();
    return node && node->Unregister(id);
  };
}

bool Context::Node::Unregister(uint64_t id) {
  std::function<void()> dropped;  // Destroyed after the lock: it may own contexts.
  std::lock_guard<std::mutex> lock(mu);
  auto found = callbacks.find(id);
  if (found == callbacks.end()) return false;
  dropped = std::move(found->second);
  callbacks.erase(found);
  return true;
}

namespace {

using Node = Context::Node;

const std::shared_ptr<Node>& rootNode() {
  // Never destroyed: contexts stay usable while the process exits.
  static const std::shared_ptr<Node>* root = [] {
    auto node = std::make_shared<Node>();
    node->clock = &RealClock();
    return new std::shared_ptr<Node>(std::move(node));
  }();
  return *root;
}

// A cancellable child of parent, already tied to the parent's cancellation.
std::shared_ptr<Node> newCancellable(const std::shared_ptr<Node>& parent, Clock* clock) {
  auto node = std::make_shared<Node>();
  node->parent = parent;
  node->clock = clock ? clock : parent->clock;
  node->deadline = parent->deadline;
  node->source = node.get();
  Node* parentSource = parent->source;
  if (!parentSource) return node;
  // Runs inside the parent's Cancel, while the parent is alive.
  std::function<bool()> detach =
      parentSource->AfterDone([weak = std::weak_ptr<Node>(node), parentSource] {
        if (std::shared_ptr<Node> child = weak.lock()) child->Cancel(parentSource->err);
      });
  std::lock_guard<std::mutex> lock(node->mu);
  // When the parent was already done the child is too, and nothing is left to detach.
  if (!node->done.load(std::memory_order_relaxed)) node->detach = std::move(detach);
  return node;
}

CancelFunc cancelFunc(const std::shared_ptr<Node>& node) {
  return [node] { node->Cancel(ErrCanceled()); };
}

}  // namespace

Context::Context() : node_(rootNode()) {}

Context::Context(std::shared_ptr<Node> node) : node_(std::move(node)) {}

bool Context::Done() const {
  return node_->source && node_->source->done.load(std::memory_order_acquire);
}

Error Context::Err() const {
  if (!Done()) return Error();
  return node_->source->err;
}

std::optional<TimePoint> Context::Deadline() const { return node_->deadline; }

Clock& Context::clock() const { return *node_->clock; }

void Context::Wait() const {
  Node* source = node_->source;
  if (!source) {
    // Never done: block for good, as a receive from a channel nobody closes.
    for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
  }
  std::unique_lock<std::mutex> lock(source->mu);
  source->cv.wait(lock, [&] { return source->done.load(std::memory_order_relaxed); });
}

bool Context::WaitFor(Duration d) const {
  Node* source = node_->source;
  if (!source) {
    std::this_thread::sleep_for(d);
    return false;
  }
  std::unique_lock<std::mutex> lock(source->mu);
  return source->cv.wait_for(lock, d, [&] { return source->done.load(std::memory_order_relaxed); });
}

std::function<bool()> Context::AfterDone(std::function<void()> fn) const {
  Node* source = node_->source;
  if (source) return source->AfterDone(std::move(fn));
  // Never done: fn never runs; the first unregister says so.
  auto pending = std::make_shared<std::atomic<bool>>(true);
  return [pending] { return pending->exchange(false); };
}

const std::any* Context::lookup(const std::string& key) const {
  for (const Node* node = node_.get(); node; node = node->parent.get()) {
    if (node->key && *node->key == key) return &node->value;
  }
  return nullptr;
}

size_t detail::PendingAfterDone(const Context& ctx) {
  Node* source = ctx.node_->source;
  if (!source) return 0;
  std::lock_guard<std::mutex> lock(source->mu);
  return source->callbacks.size();
}

Context Background() { return Context(); }

std::pair<Context, CancelFunc> WithCancel(const Context& parent) {
  std::shared_ptr<Node> node = newCancellable(parent.node_, /*clock=*/nullptr);
  CancelFunc cancel = cancelFunc(node);
  return {Context(std::move(node)), std::move(cancel)};
}

std::pair<Context, std::function<void(Error)>> WithCancelCause(const Context& parent) {
  std::shared_ptr<Node> node = newCancellable(parent.node_, /*clock=*/nullptr);
  auto cancel = [node](Error cause) { node->Cancel(cause ? std::move(cause) : ErrCanceled()); };
  return {Context(std::move(node)), std::move(cancel)};
}

std::pair<Context, CancelFunc> WithDeadline(const Context& parent, TimePoint deadline,
                                            Clock* clock) {
  std::shared_ptr<Node> node = newCancellable(parent.node_, clock);
  CancelFunc cancel = cancelFunc(node);
  // The parent ends first anyway: its end is this one's.
  if (node->deadline && *node->deadline <= deadline) return {Context(node), std::move(cancel)};
  node->deadline = deadline;
  Duration left = deadline - node->clock->Now();
  if (left <= Duration::zero()) {
    node->Cancel(ErrDeadlineExceeded());
    return {Context(node), std::move(cancel)};
  }
  std::shared_ptr<Timer> timer = node->clock->AfterFunc(left, [weak = std::weak_ptr<Node>(node)] {
    if (std::shared_ptr<Node> expired = weak.lock()) expired->Cancel(ErrDeadlineExceeded());
  });
  {
    std::lock_guard<std::mutex> lock(node->mu);
    if (!node->done.load(std::memory_order_relaxed)) {
      node->timer = std::move(timer);
      timer = nullptr;
    }
  }
  // Cancelled by the parent meanwhile: the timer has nobody to end.
  if (timer) timer->Stop();
  return {Context(std::move(node)), std::move(cancel)};
}

std::pair<Context, CancelFunc> WithTimeout(const Context& parent, Duration timeout, Clock* clock) {
  Clock& on = clock ? *clock : parent.clock();
  const TimePoint now = on.Now();
  // Held at the latest time there is, as the clock holds a timer's delay: a
  // sum that wrapped round would end the context at once.
  const bool past_latest = now > TimePoint() && timeout > TimePoint::max() - now;
  const TimePoint deadline = past_latest ? TimePoint::max() : now + timeout;
  return WithDeadline(parent, deadline, &on);
}

Context WithValue(const Context& parent, std::string key, std::any value) {
  auto node = std::make_shared<Node>();
  node->parent = parent.node_;
  node->clock = parent.node_->clock;
  node->deadline = parent.node_->deadline;
  node->source = parent.node_->source;
  node->key = std::move(key);
  node->value = std::move(value);
  return Context(std::move(node));
}

}  // namespace base
