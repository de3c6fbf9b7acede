#include "orvo/ui/core/call_site.h"

#include <backtrace.h>
#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace orvo::ui {
namespace {

constexpr int kMaxFrames = 32;

// Prefixes of functions that are not the application's own: the toolkit,
// the language run time and the test framework.
constexpr std::array<std::string_view, 5> kForeign = {"orvo::ui::", "std::", "__", "_start",
                                                      "testing::"};

struct walk {
  int frames = 0;
  std::string found;
};

std::string demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

bool foreign(std::string_view function) {
  for (std::string_view prefix : kForeign) {
    if (function.starts_with(prefix)) return true;
  }
  return false;
}

int visit(void* data, uintptr_t, const char* file, int line, const char* function) {
  walk& w = *static_cast<walk*>(data);
  if (++w.frames > kMaxFrames) return 1;
  if (function == nullptr || *function == '\0' || file == nullptr) return 0;
  if (foreign(demangled(function))) return 0;
  w.found = std::string(file) + ":" + std::to_string(line);
  return 1;
}

void ignoreError(void*, const char*, int) {}

backtrace_state* sharedState() {
  // One state for the process: it caches the debug information it reads.
  static backtrace_state* state =
      backtrace_create_state(nullptr, /*threaded=*/1, ignoreError, nullptr);
  return state;
}

}  // namespace

std::string callSite() {
  backtrace_state* state = sharedState();
  if (state == nullptr) return "";
  walk w;
  // Skip this function; the asking toolkit frames are skipped by name.
  backtrace_full(state, 1, visit, ignoreError, &w);
  return w.found;
}

}  // namespace orvo::ui
