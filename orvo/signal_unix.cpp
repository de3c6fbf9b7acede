// Interrupt and terminate handling: the first signal starts the orderly quit,
// a second one ends the process at once with status 128 plus its number.
//
// The handler itself only writes the signal's number to a pipe (write is safe
// in a handler); a thread of its own reads the pipe and does the work.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "base/go.h"
#include "orvo/app.h"

namespace orvo {
namespace {

// The pipe's write end, for the handler; -1 until installed.
std::atomic<int> signalPipe = -1;

extern "C" void onQuitSignal(int sig) {
  int saved = errno;
  uint8_t number = static_cast<uint8_t>(sig);
  int fd = signalPipe.load(std::memory_order_relaxed);
  if (fd >= 0) {
    // Nothing can be done about a failed write inside a handler.
    ssize_t written = write(fd, &number, 1);
    (void)written;
  }
  errno = saved;
}

// The next signal number from the pipe; 0 when the pipe failed.
int readSignal(int fd) {
  uint8_t number = 0;
  for (;;) {
    ssize_t got = read(fd, &number, 1);
    if (got == 1) return number;
    if (got < 0 && errno == EINTR) continue;
    return 0;
  }
}

// Routes sig to the pipe unless it is ignored now (a parent may have made it
// so, and then it stays ignored).
void deliverUnlessIgnored(int sig) {
  struct sigaction current = {};
  if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction handling = {};
  handling.sa_handler = onQuitSignal;
  sigemptyset(&handling.sa_mask);
  handling.sa_flags = SA_RESTART;
  sigaction(sig, &handling, nullptr);
}

}  // namespace

void Application::quitOnSignals() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    base::Fatal("orvo: cannot make the signal pipe");
  }
  signalPipe.store(fds[1]);
  deliverUnlessIgnored(SIGINT);
  deliverUnlessIgnored(SIGTERM);
  int readEnd = fds[0];
  base::GoThread("orvo-signals", [this, readEnd] {
    int first = readSignal(readEnd);
    if (first == 0) return;
    post([this] { quitRequest(); });
    int second = readSignal(readEnd);
    if (second == 0) return;
    // At once: the finish step does not run.
    if (options_.exit) {
      options_.exit(128 + second);
      return;
    }
    std::_Exit(128 + second);
  });
}

}  // namespace orvo
