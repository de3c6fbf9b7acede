/*
 * Arrivals and openings are running totals under one mutex: the third call to arrive waits until
 * three openings have been granted, even when they came before it.
 */
#include "standin/zib/call_gate.h"

namespace standin::zib {

std::function<void(const Call&)> CallGate::Hold() {
  return [s = s_](const Call&) {
    std::unique_lock lock(s->mu);
    const int ticket = ++s->arrived;
    s->cv.notify_all();
    s->cv.wait(lock, [&] { return s->opened >= ticket; });
  };
}

void CallGate::WaitArrived(int n) {
  std::unique_lock lock(s_->mu);
  s_->cv.wait(lock, [&] { return s_->arrived >= n; });
}

void CallGate::Open(int n) {
  std::lock_guard lock(s_->mu);
  s_->opened += n;
  s_->cv.notify_all();
}

}  // namespace standin::zib
