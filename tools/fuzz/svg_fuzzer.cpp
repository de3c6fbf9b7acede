// libFuzzer entry for the SVG parser and renderer; built by tools/fuzz/svg.sh,
// not by the CMake build. A broken property stops the run like a crash.

#include <cstdio>
#include <cstdlib>

#include "orvo/internal/svg/fuzz_one.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  orvo::svg::fuzzOutcome out = orvo::svg::fuzzOne(data, size);
  if (!out.violation.empty()) {
    std::fprintf(stderr, "svg fuzz: %s\n", out.violation.c_str());
    std::abort();
  }
  return 0;
}
