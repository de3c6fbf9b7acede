#pragma once

// Forward declarations of the accelerator parser's types.

namespace orvo::accelerator {

struct Accelerator;

}  // namespace orvo::accelerator
