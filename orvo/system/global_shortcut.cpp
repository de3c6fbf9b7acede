/*
 * Keeps the function for each hotkey and runs it when the backend reports a press. Register and
 * Unregister do their backend calls on the main thread; mu is held just for the map and the
 * counter.
 */
#include "orvo/system/global_shortcut.h"

#include "orvo/app.h"
#include "orvo/app_parts.h"
#include "orvo/internal/platform/backend.h"

namespace orvo {

base::Result<int> GlobalShortcutModule::Register(const std::string& accelerator,
                                                 std::function<void()> fn) {
  app_.needsApp("GlobalShortcut.Register");
  if (app_.loop().stopped()) return base::Fail(ErrEventLoopStopped());
  int id;
  {
    std::lock_guard<std::mutex> lock(mu);
    // Numbers start at 1, and one used for a refused accelerator is not given out again.
    id = ++next;
  }
  base::Result<void> registered = app_.onMainValue([&]() -> base::Result<void> {
    base::Result<void> done = app_.backend().RegisterHotkey(id, accelerator);
    if (!done) return done;
    std::lock_guard<std::mutex> lock(mu);
    // Stored only after the backend agreed, so a refusal leaves no entry behind.
    shortcuts[id] = std::move(fn);
    return base::Ok();
  });
  if (!registered) return base::Fail(registered.error());
  return id;
}

void GlobalShortcutModule::Unregister(int id) {
  app_.needsApp("GlobalShortcut.Unregister");
  if (app_.loop().stopped()) return;
  app_.onMain([&] {
    {
      std::lock_guard<std::mutex> lock(mu);
      // An unknown or already removed identifier never reaches the backend.
      if (shortcuts.erase(id) == 0) return;
    }
    app_.backend().UnregisterHotkey(id);
  });
}

void GlobalShortcutModule::pressed(int id) {
  std::function<void()> fn;
  {
    std::lock_guard<std::mutex> lock(mu);
    auto it = shortcuts.find(id);
    if (it == shortcuts.end()) return;
    // A copy, so the function can unregister itself without destroying what is running.
    fn = it->second;
  }
  fn();
}

}  // namespace orvo
