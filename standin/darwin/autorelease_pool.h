#pragma once

// Autorelease pools, one stack per thread: Push opens a pool and answers its
// token, Pop with that token releases every object autoreleased on the thread
// since (pools opened after it are popped with it). An object autoreleased
// with no pool open stops the program: on macOS it would leak quietly, and
// the program's rule is that every callback runs inside a pool.
//
// Thread contract: a pool belongs to the thread that pushed it; a token is
// only meaningful on that thread. Objects still pending when a thread ends
// are released then.

#include <cstddef>

#include "standin/darwin/types.h"

namespace standin::darwin {

void* PoolPush();
// Fatal for a token this thread has no open pool for.
void PoolPop(void* token);
// Puts obj in the innermost pool of this thread.
void Autorelease(Id obj);

// Open pools and objects waiting in them on this thread, for tests.
std::size_t PoolDepth();
std::size_t PendingAutoreleases();

}  // namespace standin::darwin
