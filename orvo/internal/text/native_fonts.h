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
//
// A Font can outlive its engine (a layout or display list destroyed after
// the text system): once the engine has closed the list, such a handle is
// released by the Font's last holder at once, on its own thread, since no
// engine call is left to race with.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "orvo/internal/text/font.h"

namespace orvo::text {

struct deadFonts {
  std::mutex mu;
  std::vector<void*> native;              // guarded by mu
  std::function<void(void*)> afterClose;  // guarded by mu; set once closed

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
  // Releases what is listed and makes every later drop release its handle
  // itself. The engine calls it as it goes.
  void close(std::function<void(void*)> release);
};

}  // namespace orvo::text
