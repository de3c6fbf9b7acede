#pragma once

// The main-thread work queue. All native work of the framework and every
// listener and view callback runs on the process's main thread, inside the
// native run loop; other threads reach it through this queue:
//
//   orvo::postMain([] { window->Invalidate(); });          // fire and forget
//   orvo::onMain([&] { title = window->Title(); });         // run there and wait
//   bool visible = orvo::onMainValue([&] { return w->IsVisible(); });
//   base::Result<Bytes> secret = orvo::offMain([&] { return store.Read(); });
//
// A post appends a closure and, when the queue was empty, signals the
// backend's main run-loop source; the source's callback (Dispatch) drains the
// queue one closure at a time, in order, with the lock released while each
// runs, so closures may post. Before running a closure while more wait, the
// drain signals the source again, so that a closure entering a nested native
// loop (a modal dialog, await) does not hold up the rest: they then run inside
// the nested loop, and a caller must not assume that the closure after its own
// waits for it.
//
// await and deliver let the main thread wait for a native completion without
// freezing the native loop: await pumps Step of the backend until the result
// is there, and deliver wakes a waiting Step at once.
//
// Thread contract: post, stopped, postMain, onMain, onMainValue, deliver and
// isMainThread are for any thread; drain, shutdown and await's pumping run on
// the main thread. Closures of one thread run in posting order; closures of
// different threads in the order their posts took the lock. A plain blocking
// wait on the main thread for a thread that is itself inside onMain never ends:
// the framework's own waits use await or offMain.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "base/queue.h"
#include "orvo/forward.h"

namespace orvo {

// A first-in first-out queue of closures drained on the main thread. The
// framework has one, owned by the Application; `signal` wakes the main loop
// (Signal of the backend) and may be called from any thread.
class MainLoop {
 public:
  explicit MainLoop(std::function<void()> signal);
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Appends fn; false (fn dropped) once the queue is stopped. Signals only
  // when the queue goes from empty to one entry, so a burst of posts costs
  // one wake-up.
  bool post(std::function<void()> fn);
  // Main thread: runs queued closures until the queue is empty, including
  // closures posted while draining (after those already queued).
  void drain();
  // Whether shutdown has stopped the queue. Never cleared.
  bool stopped() const;
  // Main thread: drains until empty, then stops the queue in the same locked
  // step, so no post can slip in between the last drain and the stop.
  void shutdown();
  // Any thread that owns the loop's end: stops the queue, drops what is still
  // queued without running it, and returns only once no post is still
  // signalling, so the caller may then destroy what signal wakes.
  void close();

 private:
  const std::function<void()> signal_;
  mutable std::mutex mu;  // guards pending and isStopped; never held while a closure runs
  std::deque<std::function<void()>> pending;
  bool isStopped = false;
  int signalling = 0;  // posts inside signal_, guarded by mu
  std::condition_variable signalled;
};

// A completion channel with room for exactly one result, so deliver never
// blocks. Copies share the channel. T is usually a record pairing a value
// with a base::Error.
template <class T>
class Completion {
 public:
  Completion() : slot_(std::make_shared<base::Slot<T>>()) {}

 private:
  friend class Application;
  std::shared_ptr<base::Slot<T>> slot_;
};

// The process-wide queue operations, on App(). See the matching members of
// Application (app.h) for their contracts; the templates onMainValue, await,
// deliver and offMain are declared there too.
bool isMainThread();
void postMain(std::function<void()> fn);
void onMain(std::function<void()> fn);
// The public name of onMain.
void RunOnMain(std::function<void()> fn);

}  // namespace orvo
