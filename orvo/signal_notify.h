#pragma once

// Process signals delivered to the application as values. The framework
// already routes the interrupt and terminate signals through one handler that
// writes each signal's number to a pipe read by one thread (the quit on
// signals); NotifySignals subscribes further signals to that same path: their
// handler is replaced, so they no longer end the process, and each arrival is
// put into the given slot (a slot of capacity one that already holds a
// signal drops the new one, as a full queue would).
//
//   auto signals = std::make_shared<base::Slot<int>>();
//   orvo::NotifySignals(signals, {SIGUSR1, SIGHUP});
//   while (std::optional<int> sig = signals->Take(ctx)) ...
//
// Thread contract: any thread; the disposition of a signal is process-wide,
// so once subscribed, the signal reaching any thread only writes to the pipe.

#include <initializer_list>
#include <memory>

#include "base/queue.h"

namespace orvo {

void NotifySignals(std::shared_ptr<base::Slot<int>> to, std::initializer_list<int> signals);

}  // namespace orvo
