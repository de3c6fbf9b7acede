#pragma once

// libdispatch's serial queues as far as the program uses them: a queue made
// by dispatch_queue_create is one worker thread running its work items in
// order; dispatch_sync_f waits until its item (and so everything queued
// before it) has run. The stand-in's own services (FSEvents, the Network
// framework) queue their callbacks with DispatchAsync.
//
// Queues live for the rest of the process, as the program's queues do.
//
// Thread contract: thread-safe; work runs on the queue's thread with no lock
// held.

#include <functional>

#include "standin/darwin/types.h"

namespace standin::darwin {

// Queues fn on the serial queue (a handle from dispatch_queue_create).
void DispatchAsync(void* queue, std::function<void()> fn);
// Runs fn on the queue and waits for it; on the queue's own thread it runs at
// once instead (where the real one would deadlock).
void DispatchSync(void* queue, std::function<void()> fn);

namespace abi {
void* dispatch_queue_create(const char* label, void* attributes);
void dispatch_sync_f(void* queue, void* context, void (*work)(void*));
void dispatch_async_f(void* queue, void* context, void (*work)(void*));
}  // namespace abi

}  // namespace standin::darwin
