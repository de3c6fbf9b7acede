#pragma once

// The process-wide window registry shared by the window layer's files.
//
// Thread contract: the fields under mu on any thread with mu held; the rest
// on the main thread only.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "orvo/window/window.h"

namespace orvo::windowreg {

struct Registry {
  std::mutex mu;                              // never held while listeners or platform calls run
  std::vector<std::shared_ptr<Window>> list;  // creation order
  std::shared_ptr<Window> focused;
  int64_t lastID = 0;

  // Main thread only.
  bool activeScheduled = false;
  int closingDepth = 0;   // Closed runs tearing down child windows
  int activeUpdates = 0;  // how many active updates ran, for tests of the coalescing
};

Registry& registry();

// Copies the list under the lock.
std::vector<std::shared_ptr<Window>> snapshot();

}  // namespace orvo::windowreg
