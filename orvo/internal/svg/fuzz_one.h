#pragma once

// One fuzz input through Parse and every draw operation, with the
// properties every input must keep: a parse error reads "svg: ...", and
// drawing the same document twice gives the same pixels. Shared by the
// libFuzzer target (tools/fuzz) and the corpus replay test.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvo::svg {

struct fuzzOutcome {
  bool parsed = false;
  // Empty when every property held; else what broke.
  std::string violation;
};

fuzzOutcome fuzzOne(const uint8_t* data, size_t size);

}  // namespace orvo::svg
