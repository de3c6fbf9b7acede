/*
 * Checks PipeSignalHeld from both sides: a SIGPIPE raised during the hold is gone afterwards,
 * while one pending before it survives.
 */
#include "base/pipe_signal.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace base {
namespace {

bool pipePending() {
  sigset_t pending;
  sigpending(&pending);
  return sigismember(&pending, SIGPIPE) == 1;
}

// The default disposition would end this test program on the write below.
TEST(PipeSignalHeld, AWriteToAClosedPeerFailsWithEpipeAndLeavesNoSignal) {
  int ends[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  close(ends[1]);
  {
    PipeSignalHeld held;
    char byte = 'x';
    EXPECT_EQ(write(ends[0], &byte, 1), -1);
  }
  EXPECT_EQ(errno, EPIPE) << "the failed write's reason outlives the hold";
  EXPECT_FALSE(pipePending());
  sigset_t mask;
  // With a null set this only reads the thread's mask.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGPIPE), 0) << "the thread's mask is restored";
  close(ends[0]);
}

TEST(PipeSignalHeld, ASignalWaitingBeforeStaysForItsOwner) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &set, &old);
  // Blocked first, the signal stays pending on this thread instead of ending the program.
  pthread_kill(pthread_self(), SIGPIPE);
  { PipeSignalHeld held; }
  EXPECT_TRUE(pipePending());
  timespec zero{};
  // The signal must be consumed before the old mask returns, or unblocking it would deliver it.
  sigtimedwait(&set, nullptr, &zero);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace
}  // namespace base
