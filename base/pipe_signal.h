#pragma once

// Writing to a pipe or socket whose reader went away raises SIGPIPE, which
// ends the process unless something catches it. Code that writes to a peer
// it does not control (a child's input, a display server, a library doing
// the writing for us) holds a PipeSignalHeld around the writes: on this
// thread the write then fails with EPIPE instead, and the signal it raised
// is taken off again, so that it cannot end the process later either. The
// process's own disposition of SIGPIPE is left alone.
//
// Thread contract: a PipeSignalHeld belongs to the thread that made it.

#include <csignal>

namespace base {

class PipeSignalHeld {
 public:
  PipeSignalHeld();
  ~PipeSignalHeld();
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t old_;
  // A SIGPIPE already waiting before belongs to someone else: it stays.
  bool wasPending_ = false;
};

}  // namespace base
