// libFuzzer entry for every harness; built by tools/fuzz/fuzz.sh, not by the
// default build. KUVO_FUZZ_TARGET names the harness. A broken property stops
// the run like a crash.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tools/fuzz/harness.h"

namespace {

const kuvo::fuzz::Harness* chosen = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* name = std::getenv("KUVO_FUZZ_TARGET");
  chosen = name != nullptr ? kuvo::fuzz::Find(name) : nullptr;
  if (chosen == nullptr) {
    std::fprintf(stderr, "fuzz: set KUVO_FUZZ_TARGET to one of:");
    for (const kuvo::fuzz::Harness& h : kuvo::fuzz::Harnesses())
      std::fprintf(stderr, " %.*s", static_cast<int>(h.name.size()), h.name.data());
    std::fprintf(stderr, "\n");
    std::exit(2);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string broken = chosen->run(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!broken.empty()) {
    std::fprintf(stderr, "fuzz %.*s: %s\n", static_cast<int>(chosen->name.size()),
                 chosen->name.data(), broken.c_str());
    std::abort();
  }
  return 0;
}
