#pragma once

// Global keyboard shortcuts: an accelerator ("Alt+Space") registered with
// the system fires its function on every press, whichever application is in
// front.
//
//   base::Result<int> id = app.GlobalShortcut().Register("Alt+Space", [] { showPanel(); });
//   app.GlobalShortcut().Unregister(*id);
//
// Thread contract: any thread; the system calls run on the main thread and
// the caller waits. Functions run on the main thread after the module's lock
// was released, so a function may register or remove shortcuts.

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "base/error.h"
#include "orvo/forward.h"

namespace orvo {

class GlobalShortcutModule {
 public:
  explicit GlobalShortcutModule(Application& app) : app_(app) {}

  // The shortcut's identifier, or the backend's error (an accelerator that
  // does not parse, a key the system cannot use, a shortcut another
  // application holds); without hot keys, platform::ErrUnsupported.
  [[nodiscard]] base::Result<int> Register(const std::string& accelerator,
                                           std::function<void()> fn);
  // An unknown identifier does nothing.
  void Unregister(int id);

  // Main thread: the backend reports a press.
  void pressed(int id);

 private:
  Application& app_;
  std::mutex mu;  // guards shortcuts and next
  std::map<int, std::function<void()>> shortcuts;
  int next = 0;
};

}  // namespace orvo
