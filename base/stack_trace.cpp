/*
 * Walks the calling thread's stack with libbacktrace and returns it as text. StackTrace hands a
 * walk to the library, which calls visit for each frame to append its lines; errors are ignored,
 * so a failure leaves just the text gathered so far.
 */
#include "base/stack_trace.h"

#include <backtrace.h>
#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/backtrace_state.h"

namespace base {

namespace {

constexpr int kMaxFrames = 64;

struct walk {
  int frames = 0;
  std::string text;
};

// __cxa_demangle returns malloc'd memory, hence std::free. A name that is not mangled, such as a C
// function's, fails and is returned as it is.
std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

int visit(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  walk& w = *static_cast<walk*>(data);
  // A nonzero result ends the walk, so the 65th call stops it with 64 frames written.
  if (++w.frames > kMaxFrames) return 1;
  if (function != nullptr && *function != '\0') {
    w.text += demangled(function);
  } else {
    w.text += fmt::format("0x{:x}", pc);
  }
  w.text += '\n';
  if (file != nullptr) w.text += fmt::format("\t{}:{}\n", file, line);
  return 0;
}

void ignoreError(void*, const char*, int) {}

}  // namespace

namespace detail {

backtrace_state* SharedBacktraceState() {
  // One state for the process: it caches the debug information it reads.
  static backtrace_state* state =
      backtrace_create_state(nullptr, /*threaded=*/1, ignoreError, nullptr);
  return state;
}

}  // namespace detail

std::string StackTrace(int skip) {
  backtrace_state* state = detail::SharedBacktraceState();
  if (state == nullptr) return "";
  walk w;
  // Skip this function as well.
  backtrace_full(state, skip + 1, visit, ignoreError, &w);
  return w.text;
}

}  // namespace base
