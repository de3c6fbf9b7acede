#include "apps/mac/internal/applog/fatal_error.h"

#include <cxxabi.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "base/fatal_hook.h"
#include "base/os_error.h"
#include "base/thread_stacks.h"

namespace kuvo::applog::detail {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};

constinit std::atomic<int> g_fd{-1};
// The thread writing the report; 0 while nobody is.
constinit std::atomic<pid_t> g_writer{0};
// The alternate stack of the installing thread, so that a stack overflow can
// still be reported.
alignas(16) constinit char g_altStack[64 * 1024] = {};

pid_t currentThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

void put(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void putHex(int fd, uint64_t v) {
  static constexpr char kHex[] = "0123456789abcdef";
  char digits[18] = {'0', 'x'};
  char reversed[16];
  size_t n = 0;
  do {
    reversed[n++] = kHex[v & 0xF];
    v >>= 4;
  } while (v != 0);
  size_t at = 2;
  while (n > 0) digits[at++] = reversed[--n];
  put(fd, std::string_view(digits, at));
}

// Text on one line: a report line must not be split by what it quotes.
void putOneLine(int fd, std::string_view text) {
  while (!text.empty()) {
    const size_t eol = text.find_first_of("\r\n");
    put(fd, text.substr(0, eol));
    if (eol == std::string_view::npos) return;
    put(fd, " ");
    text.remove_prefix(eol + 1);
  }
}

// The crash file when this thread may write the report into it; -1 when there
// is none or another thread writes already (this one then waits for the end).
int claim() {
  const int fd = g_fd.load();
  if (fd < 0) return -1;
  pid_t none = 0;
  const pid_t self = currentThread();
  if (g_writer.compare_exchange_strong(none, self)) return fd;
  // A second fatal error on the writing thread itself: let it die as it is.
  if (none == self) return -1;
  for (;;) ::pause();
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV: segmentation violation";
    case SIGBUS:
      return "SIGBUS: bus error";
    case SIGFPE:
      return "SIGFPE: floating point exception";
    case SIGILL:
      return "SIGILL: illegal instruction";
    case SIGABRT:
      return "SIGABRT: abort";
    case SIGTRAP:
      return "SIGTRAP: trace trap";
    case SIGSYS:
      return "SIGSYS: bad system call";
    default:
      return "SIGNAL: unknown";
  }
}

// The error line: a fixed text for faults of the program, else the signal.
const char* errorLine(int sig, int code) {
  if (sig == SIGSEGV || sig == SIGBUS) return "fatal: invalid memory address or null dereference\n";
  if (sig == SIGFPE && code == FPE_INTDIV) return "fatal: integer divide by zero\n";
  if (sig == SIGFPE && code == FPE_INTOVF) return "fatal: integer overflow\n";
  if (sig == SIGABRT) return "fatal error: aborted\n";
  return "fatal error: unexpected signal\n";
}

uintptr_t faultPC(void* context) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
  return 0;
#endif
}

void dieOf(int sig) {
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void onFatalSignal(int sig, siginfo_t* info, void* context) {
  const int fd = claim();
  if (fd >= 0) {
    const uintptr_t pc = faultPC(context);
    put(fd, errorLine(sig, info->si_code));
    put(fd, "[signal ");
    put(fd, signalName(sig));
    put(fd, " code=");
    putHex(fd, static_cast<uint64_t>(static_cast<uint32_t>(info->si_code)));
    put(fd, " addr=");
    putHex(fd, reinterpret_cast<uintptr_t>(info->si_addr));
    put(fd, " pc=");
    putHex(fd, pc);
    put(fd, "]\n\n");
    (void)base::WriteThreadStacks(fd, "crashed", pc);
  }
  // Blocked until this handler returns, then the default action ends the
  // process with the signal's own status.
  dieOf(sig);
}

void onTerminate() {
  const int fd = claim();
  if (fd >= 0) {
    std::exception_ptr current = std::current_exception();
    if (current == nullptr) {
      put(fd, "fatal error: terminate called without an active exception\n");
    } else {
      put(fd, "uncaught exception: ");
      const std::type_info* type = abi::__cxa_current_exception_type();
      int status = 0;
      std::unique_ptr<char, decltype(&std::free)> name(
          type != nullptr ? abi::__cxa_demangle(type->name(), nullptr, nullptr, &status) : nullptr,
          &std::free);
      put(fd, name != nullptr ? name.get() : (type != nullptr ? type->name() : "unknown"));
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        put(fd, ": ");
        putOneLine(fd, e.what());
      } catch (...) {
      }
      put(fd, "\n");
    }
    put(fd, "\n");
    (void)base::WriteThreadStacks(fd, "crashed", 0);
  }
  ::signal(SIGABRT, SIG_DFL);
  std::abort();
}

void onFatal(std::string_view message) {
  const int fd = claim();
  if (fd >= 0) {
    put(fd, "fatal: ");
    putOneLine(fd, message);
    put(fd, "\n\n");
    (void)base::WriteThreadStacks(fd, "crashed", 0);
  }
  // base::Fatal aborts next; the report is written.
  ::signal(SIGABRT, SIG_DFL);
}

}  // namespace

base::Result<void> captureFatalErrors(int fd) {
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return base::Fail(base::NewOSError("dup", "crash.log", errno));
  base::PrepareThreadStacks();
  const int old = g_fd.exchange(copy);
  if (old >= 0) ::close(old);

  stack_t alt{};
  alt.ss_sp = g_altStack;
  alt.ss_size = sizeof g_altStack;
  (void)::sigaltstack(&alt, nullptr);
  struct sigaction action {};
  action.sa_sigaction = onFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int sig : kFatalSignals) ::sigaction(sig, &action, nullptr);
  std::set_terminate(onTerminate);
  base::SetFatalHook(onFatal);
  return base::Ok();
}

}  // namespace kuvo::applog::detail
