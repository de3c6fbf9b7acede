/*
 * Keeps one process-wide hook behind a mutex and passes media commands to it.
 */
#include "orvo/system/now_playing.h"

#include <mutex>

namespace orvo {
namespace {

struct HookSlot {
  std::mutex mu;  // guards hook
  NowPlayingHook hook;
};

HookSlot& hookSlot() {
  static auto* slot = new HookSlot();
  return *slot;
}

}  // namespace

void SetNowPlayingHook(NowPlayingHook hook) {
  HookSlot& s = hookSlot();
  std::lock_guard<std::mutex> lock(s.mu);
  s.hook = std::move(hook);
}

void mediaCommand(platform::MediaCommand command, base::Duration position) {
  NowPlayingHook hook;
  {
    HookSlot& s = hookSlot();
    std::lock_guard<std::mutex> lock(s.mu);
    // Copied so that it can be called unlocked; a hook may then replace or remove itself through
    // SetNowPlayingHook without deadlock.
    hook = s.hook;
  }
  if (hook) hook(command, position);
}

}  // namespace orvo
