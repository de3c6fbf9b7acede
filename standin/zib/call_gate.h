#pragma once

// A gate a test holds engine calls at (through ScriptedAnswer::hold): each
// held call waits until the test opens it. Its state is shared with the hold
// functions the engine keeps, so an engine thread leaving the gate never
// touches a test's stack after the test returned (the thread's reply reaches
// the test through a socket, which ThreadSanitizer does not see as ordering).
//
//   standin::zib::CallGate gate;
//   engine.Script({.path = "/api/tasks", .hold = gate.Hold()});
//   ... gate.WaitArrived(1); ... gate.Open();
//
// Thread contract: thread-safe.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "standin/zib/engine.h"

namespace standin::zib {

class CallGate {
 public:
  // The hold function for a ScriptedAnswer.
  std::function<void(const Call&)> Hold();
  // Blocks until `n` calls arrived at the gate in all.
  void WaitArrived(int n);
  // Lets the next `n` waiting or later calls through.
  void Open(int n = 1);

 private:
  struct gateState {
    std::mutex mu;
    std::condition_variable cv;
    int arrived = 0;
    int opened = 0;
  };
  std::shared_ptr<gateState> s_ = std::make_shared<gateState>();
};

}  // namespace standin::zib
