#pragma once

// Every thread's stack written to a file descriptor, for crash files and hang
// reports. Unlike StackTrace (stack_trace.h), which returns the caller's own
// stack as text, this works inside a fatal signal handler: it allocates
// nothing and uses only calls that are safe there. Each other thread is asked
// for its frames through a signal of its own and answers from its handler.
//
// The form, one block per thread, the calling thread first:
//
//   thread 4242 [crashed, kuvo]:
//   _ZN4kuvo7applog4HangEv(0x1c)
//   	/work/apps/mac/internal/applog/logs.cpp:12 +0x1c
//   libc.so.6(0x29d90)
//
// A call line is the frame's mangled symbol (or its module's file name, with
// characters outside the call line's set, such as the "+" of "libstdc++",
// written "_") and the offset into it; a position line follows where debug
// information gives the file and line. The header holds the thread's number (its kernel id),
// its state and its name.
//
//   base::PrepareThreadStacks();  // once, at start
//   base::WriteThreadStacks(fd, "running", /*fromPC=*/0);
//
// Thread contract: PrepareThreadStacks once, before any write; one write at a
// time (a second one waits, or gives up after a second inside a handler).

#include <cstdint>

namespace base {

// Readies the stack reader and installs the signal through which threads
// report their frames. The program's debug information is read by the first
// write, not here. A later call does nothing.
void PrepareThreadStacks();

// Writes the stack of every thread of the process to fd, the caller first
// with the state `selfState` (a short word: "crashed", "running"); with
// fromPC set, the caller's frames above the one holding fromPC (the signal
// handler's own) are left out. A thread that does not answer within half a
// second shows only its header. Returns false when a write failed.
// Async-signal-safe once PrepareThreadStacks ran.
bool WriteThreadStacks(int fd, const char* selfState, uintptr_t fromPC);

}  // namespace base
