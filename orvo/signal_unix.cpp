// Interrupt and terminate handling: the first signal starts the orderly quit,
// a second one ends the process at once with status 128 plus its number.
// Other signals may be subscribed to slots (signal_notify.h).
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
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "base/go.h"
#include "orvo/app.h"
#include "orvo/signal_notify.h"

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

// Who is told of which signal. mu guards both fields; nothing is called
// while it is held.
struct signalRoutes {
  std::mutex mu;
  std::map<int, std::vector<std::shared_ptr<base::Slot<int>>>> slots;
  std::function<void(int)> quit;  // interrupt and terminate; set by quitOnSignals
};

signalRoutes& routes() {
  static signalRoutes r;
  return r;
}

// Makes the pipe and starts its reader, once per process.
void startSignalPipe() {
  static std::once_flag once;
  std::call_once(once, [] {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
      base::Fatal("orvo: cannot make the signal pipe");
    }
    signalPipe.store(fds[1]);
    int readEnd = fds[0];
    base::GoThread("orvo-signals", [readEnd] {
      for (;;) {
        int sig = readSignal(readEnd);
        if (sig == 0) return;
        std::vector<std::shared_ptr<base::Slot<int>>> to;
        std::function<void(int)> quit;
        {
          std::lock_guard<std::mutex> lock(routes().mu);
          if (auto it = routes().slots.find(sig); it != routes().slots.end()) to = it->second;
          quit = routes().quit;
        }
        for (const auto& slot : to) slot->TryPut(sig);
        if (to.empty() && quit && (sig == SIGINT || sig == SIGTERM)) quit(sig);
      }
    });
  });
}

}  // namespace

void NotifySignals(std::shared_ptr<base::Slot<int>> to, std::initializer_list<int> signals) {
  startSignalPipe();
  {
    std::lock_guard<std::mutex> lock(routes().mu);
    for (int sig : signals) routes().slots[sig].push_back(to);
  }
  for (int sig : signals) deliverUnlessIgnored(sig);
}

void Application::quitOnSignals() {
  startSignalPipe();
  auto seen = std::make_shared<std::atomic<int>>(0);
  {
    std::lock_guard<std::mutex> lock(routes().mu);
    routes().quit = [this, seen](int sig) {
      if (seen->fetch_add(1) == 0) {
        post([this] { quitRequest(); });
        return;
      }
      // At once: the finish step does not run.
      if (options_.exit) {
        options_.exit(128 + sig);
        return;
      }
      std::_Exit(128 + sig);
    };
  }
  deliverUnlessIgnored(SIGINT);
  deliverUnlessIgnored(SIGTERM);
}

}  // namespace orvo
