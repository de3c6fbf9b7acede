/*
 * Carries native handles from dropped Fonts to the engine: the deleter set by adopt feeds a shared
 * list that releaseDead empties, until close makes add release at once.
 */
#include "orvo/internal/text/native_fonts.h"

#include <utility>

namespace orvo::text {

void deadFonts::add(void* handle) {
  std::function<void(void*)> release;
  {
    std::lock_guard lock(mu);
    if (!afterClose) {
      native.push_back(handle);
      return;
    }
    release = afterClose;
  }
  release(handle);
}

std::shared_ptr<const Font> nativeFonts::adopt(Font font) {
  if (!dead) dead = std::make_shared<deadFonts>();
  // The deleter keeps its own reference, so the list outlives this object while a Font remains.
  std::shared_ptr<deadFonts> list = dead;
  return std::shared_ptr<const Font>(new Font(std::move(font)), [list](const Font* f) {
    if (f->native != nullptr) list->add(f->native);
    delete f;
  });
}

void nativeFonts::releaseDead(const std::function<void(void*)>& release) {
  if (!dead) return;
  std::vector<void*> handles;
  {
    std::lock_guard lock(dead->mu);
    handles.swap(dead->native);
  }
  for (void* h : handles) release(h);
}

void nativeFonts::close(std::function<void(void*)> release) {
  if (!dead) return;
  std::vector<void*> handles;
  {
    std::lock_guard lock(dead->mu);
    // Emptied under the same lock that sets afterClose, so a handle is released either here or by
    // add, not by both.
    handles.swap(dead->native);
    dead->afterClose = release;
  }
  for (void* h : handles) release(h);
}

}  // namespace orvo::text
