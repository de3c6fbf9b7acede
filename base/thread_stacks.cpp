#include "base/thread_stacks.h"

#include <backtrace.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "base/backtrace_state.h"

// Everything below may run inside a signal handler: no allocation, no locks
// that a crashed thread could hold, no stdio. Text is built in fixed buffers.

namespace base {
namespace {

constexpr int kMaxThreadFrames = 64;

struct frames {
  uintptr_t pc[kMaxThreadFrames] = {};
  int count = 0;
  bool cut = false;  // more frames than kMaxThreadFrames
};

// The one request to another thread: the thread asked and its answer. Only
// the writer holding `busy` changes `target`.
struct request {
  std::atomic<pid_t> target{0};
  std::atomic<bool> answered{false};
  frames got;
  uintptr_t interrupted = 0;  // where the signal found the thread
};

constinit request g_request;
constinit std::atomic<bool> g_busy{false};
constinit std::atomic<int> g_signal{0};

pid_t currentThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

int addFrame(void* data, uintptr_t pc) {
  frames& f = *static_cast<frames*>(data);
  // The unwinder ends some stacks with an address of nothing.
  if (pc == 0 || pc == UINTPTR_MAX) return 0;
  if (f.count == kMaxThreadFrames) {
    f.cut = true;
    return 1;
  }
  f.pc[f.count++] = pc;
  return 0;
}

void skipReadError(void*, const char*, int) {}

[[gnu::noinline]] void collect(frames& f, int skip) {
  f.count = 0;
  f.cut = false;
  backtrace_state* state = detail::SharedBacktraceState();
  if (state == nullptr) return;
  backtrace_simple(state, skip + 1, addFrame, skipReadError, &f);
}

uintptr_t interruptedAt(void* context) {
#if defined(__x86_64__)
  return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
  return 0;
#endif
}

// The index of the frame holding pc (the first when it is not found).
int frameOf(const frames& f, uintptr_t pc) {
  for (int i = 0; pc != 0 && i < f.count; ++i) {
    if (f.pc[i] == pc || f.pc[i] + 1 == pc) return i;
  }
  return 0;
}

void onStackRequest(int, siginfo_t*, void* context) {
  const int saved = errno;
  if (g_request.target.load(std::memory_order_acquire) == currentThread()) {
    g_request.interrupted = interruptedAt(context);
    collect(g_request.got, 0);
    g_request.answered.store(true, std::memory_order_release);
  }
  errno = saved;
}

// A line under construction in a fixed buffer, written when full or asked.
class lineWriter {
 public:
  explicit lineWriter(int fd) : fd_(fd) {}
  void put(const char* text) { put(text, std::strlen(text)); }
  void put(const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      if (len_ == sizeof buf_) flush();
      buf_[len_++] = text[i];
    }
  }
  void putDecimal(uint64_t v) {
    char digits[24];
    size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    while (n > 0) put(&digits[--n], 1);
  }
  void putHex(uint64_t v) {
    static constexpr char kHex[] = "0123456789abcdef";
    char digits[16];
    size_t n = 0;
    do {
      digits[n++] = kHex[v & 0xF];
      v >>= 4;
    } while (v != 0);
    put("0x");
    while (n > 0) put(&digits[--n], 1);
  }
  void flush() {
    size_t done = 0;
    while (done < len_) {
      const ssize_t n = ::write(fd_, buf_ + done, len_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok_ = false;
        break;
      }
      done += static_cast<size_t>(n);
    }
    len_ = 0;
  }
  bool ok() const { return ok_; }

 private:
  int fd_;
  char buf_[1024];
  size_t len_ = 0;
  bool ok_ = true;
};

// Reads a small /proc file into buf (zero-terminated); its length or -1.
ssize_t readSmall(const char* path, char* buf, size_t size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t n;
  do {
    n = ::read(fd, buf, size - 1);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 0) return -1;
  buf[n] = '\0';
  return n;
}

// "/proc/self/task/<tid>/<leaf>" in buf.
void taskPath(char* buf, size_t size, pid_t tid, const char* leaf) {
  char digits[24];
  size_t n = 0;
  uint64_t v = static_cast<uint64_t>(tid);
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  size_t at = 0;
  auto append = [&](const char* s) {
    while (*s != '\0' && at + 1 < size) buf[at++] = *s++;
  };
  append("/proc/self/task/");
  while (n > 0 && at + 1 < size) buf[at++] = digits[--n];
  append("/");
  append(leaf);
  buf[at] = '\0';
}

const char* stateWord(char code) {
  switch (code) {
    case 'R':
      return "running";
    case 'S':
      return "sleeping";
    case 'D':
      return "disk wait";
    case 'T':
    case 't':
      return "stopped";
    case 'Z':
      return "zombie";
    default:
      return "unknown";
  }
}

// "thread <tid> [<state>, <name>]:"; the name keeps only characters a crash
// file's stack header allows.
void writeHeader(lineWriter& out, pid_t tid, const char* state) {
  char path[64];
  char name[64];
  taskPath(path, sizeof path, tid, "comm");
  ssize_t n = readSmall(path, name, sizeof name);
  if (n < 0) n = 0;
  while (n > 0 && name[n - 1] == '\n') --n;
  out.put("thread ");
  out.putDecimal(static_cast<uint64_t>(tid));
  out.put(" [");
  out.put(state);
  if (n > 0) {
    out.put(", ");
    for (ssize_t i = 0; i < n; ++i) {
      const char c = name[i];
      const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-' || c == ' ';
      out.put(plain ? &name[i] : "_", 1);
    }
  }
  out.put("]:\n");
}

struct symbol {
  const char* name = nullptr;
  uintptr_t value = 0;
};

void onSymbol(void* data, uintptr_t, const char* name, uintptr_t value, uintptr_t) {
  symbol& s = *static_cast<symbol*>(data);
  s.name = name;
  s.value = value;
}

struct position {
  const char* file = nullptr;
  int line = 0;
};

int onPosition(void* data, uintptr_t, const char* file, int line, const char*) {
  position& p = *static_cast<position*>(data);
  if (file == nullptr) return 0;
  p.file = file;
  p.line = line;
  // The innermost inlined position is the one that ran.
  return 1;
}

// A name as a call line may hold it: characters a crash file's call pattern
// refuses ("+" of "libstdc++", "$") become "_".
void putName(lineWriter& out, const char* name) {
  for (const char* c = name; *c != '\0'; ++c) {
    const bool allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                         (*c >= '0' && *c <= '9') || std::strchr("_./*()[],~%-", *c) != nullptr;
    out.put(allowed ? c : "_", 1);
  }
}

void writeFrame(lineWriter& out, uintptr_t pc) {
  backtrace_state* state = detail::SharedBacktraceState();
  symbol sym;
  if (state != nullptr) backtrace_syminfo(state, pc, onSymbol, skipReadError, &sym);
  if (sym.name != nullptr) {
    putName(out, sym.name);
    out.put("(");
    out.putHex(pc - sym.value);
  } else {
    Dl_info info{};
    const char* module = "unknown";
    uintptr_t base = 0;
    if (::dladdr(reinterpret_cast<void*>(pc), &info) != 0 && info.dli_fname != nullptr) {
      const char* slash = std::strrchr(info.dli_fname, '/');
      module = slash != nullptr ? slash + 1 : info.dli_fname;
      base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    }
    putName(out, module);
    out.put("(");
    out.putHex(pc - base);
  }
  out.put(")\n");
  position pos;
  if (state != nullptr) backtrace_pcinfo(state, pc, onPosition, skipReadError, &pos);
  if (pos.file == nullptr) return;
  out.put("\t");
  out.put(pos.file);
  out.put(":");
  out.putDecimal(static_cast<uint64_t>(pos.line > 0 ? pos.line : 0));
  if (sym.name != nullptr) {
    out.put(" +");
    out.putHex(pc - sym.value);
  }
  out.put("\n");
}

void writeFrames(lineWriter& out, const frames& f, int from) {
  for (int i = from; i < f.count; ++i) writeFrame(out, f.pc[i]);
  if (f.cut) out.put("...additional frames elided...\n");
}

// Asks thread tid for its frames; false when it did not answer in time.
bool askThread(pid_t tid) {
  g_request.answered.store(false, std::memory_order_relaxed);
  g_request.target.store(tid, std::memory_order_release);
  if (::syscall(SYS_tgkill, ::getpid(), tid, g_signal.load()) != 0) {
    g_request.target.store(0, std::memory_order_release);
    return false;
  }
  for (int waited = 0; waited < 500; ++waited) {
    if (g_request.answered.load(std::memory_order_acquire)) break;
    const timespec ms{0, 1'000'000};
    ::nanosleep(&ms, nullptr);
  }
  g_request.target.store(0, std::memory_order_release);
  return g_request.answered.load(std::memory_order_acquire);
}

char stateOf(pid_t tid) {
  char path[64];
  char stat[512];
  taskPath(path, sizeof path, tid, "stat");
  if (readSmall(path, stat, sizeof stat) < 0) return '?';
  // "tid (name) S ...": the name may hold ")", so the last one ends it.
  const char* close = std::strrchr(stat, ')');
  return close != nullptr && close[1] == ' ' ? close[2] : '?';
}

struct linuxDirent {
  uint64_t ino;
  int64_t off;
  unsigned short reclen;
  unsigned char type;
  char name[1];
};

}  // namespace

void PrepareThreadStacks() {
  if (g_signal.load() != 0) return;
  // Makes the shared state (its first use takes a lock a handler must not)
  // and walks the stack once, so that the unwinder has set itself up. The
  // debug information is not read here: that took most of a second of start-up
  // for a dump most runs never write. The first dump reads it, which a handler
  // may do: this libbacktrace allocates with mmap, reads with open, read and
  // mmap, and lets threads race to set it up with atomics, never a lock.
  frames warm;
  collect(warm, 0);
  const int sig = SIGRTMIN + 3;
  struct sigaction action {};
  action.sa_sigaction = onStackRequest;
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(sig, &action, nullptr);
  g_signal.store(sig);
}

bool WriteThreadStacks(int fd, const char* selfState, uintptr_t fromPC) {
  // One writer at a time; a second waits at most a second and then writes
  // only its own stack.
  bool others = true;
  for (int waited = 0; g_busy.exchange(true, std::memory_order_acquire); ++waited) {
    if (waited == 1000) {
      others = false;
      break;
    }
    const timespec ms{0, 1'000'000};
    ::nanosleep(&ms, nullptr);
  }
  lineWriter out(fd);
  const pid_t self = currentThread();
  frames own;
  collect(own, 0);
  writeHeader(out, self, selfState);
  writeFrames(out, own, frameOf(own, fromPC));

  const int dir = others ? ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  alignas(linuxDirent) char entries[4096];
  for (;;) {
    if (dir < 0) break;
    const long n = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const linuxDirent*>(entries + at);
      at += entry->reclen;
      pid_t tid = 0;
      const char* c = entry->name;
      for (; *c >= '0' && *c <= '9'; ++c) tid = tid * 10 + (*c - '0');
      if (*c != '\0' || tid == 0 || tid == self) continue;
      const char* state = stateWord(stateOf(tid));
      out.put("\n");
      const bool answered = askThread(tid);
      writeHeader(out, tid, state);
      // The frames above the interrupted one are the answering handler's.
      if (answered) writeFrames(out, g_request.got, frameOf(g_request.got, g_request.interrupted));
    }
  }
  if (dir >= 0) ::close(dir);
  out.flush();
  if (others) g_busy.store(false, std::memory_order_release);
  return out.ok();
}

}  // namespace base
