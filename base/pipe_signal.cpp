#include "base/pipe_signal.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace base {
namespace {

sigset_t pipeOnly() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  return set;
}

bool pipePending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

PipeSignalHeld::PipeSignalHeld() {
  wasPending_ = pipePending();
  sigset_t set = pipeOnly();
  pthread_sigmask(SIG_BLOCK, &set, &old_);
}

PipeSignalHeld::~PipeSignalHeld() {
  // The failed write's errno is what the caller reads next.
  int failure = errno;
  sigset_t set = pipeOnly();
  // A write's SIGPIPE is sent to the writing thread, so it waits here.
  if (!wasPending_ && pipePending()) {
    timespec zero{};
    sigtimedwait(&set, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  errno = failure;
}

}  // namespace base
