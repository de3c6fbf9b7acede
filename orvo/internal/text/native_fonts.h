#pragma once

// Native font handles outlive no Font. Each handle belongs to exactly one
// Font; when the last holder of that Font drops it, on whatever thread that
// happens, the handle is appended to the engine's dead list, and the engine
// releases the listed handles later on its own thread (under the System lock).
//
//   std::shared_ptr<const Font> f = fonts.adopt(std::move(font));  // font.native set
//   ...
//   fonts.releaseDead([](void* h) { CFRelease(h); });
//
// Thread contract: the dead list has its own mutex; releaseDead never calls
// release with it held.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "orvo/internal/text/font.h"

namespace orvo::text {

struct deadFonts {
  std::mutex mu;
  std::vector<void*> native;  // guarded by mu

  void add(void* handle);
};

struct nativeFonts {
  std::shared_ptr<deadFonts> dead;  // made on first need

  // Shares font; when the last holder drops it, its native handle (when not
  // null) goes to the dead list.
  std::shared_ptr<const Font> adopt(Font font);
  // Releases the handles listed so far, in the order they were added. Handles
  // added meanwhile wait for the next call. Nothing happens before the first
  // adopt.
  void releaseDead(const std::function<void(void*)>& release);
};

}  // namespace orvo::text
