#pragma once

// The shell module opens URLs and files with the user's default applications
// and reveals files in the Finder, through the backend's shell service.
//
//   if (base::Result<void> opened = app.Shell().OpenExternal("https://example.com"); !opened) ...
//
// Thread contract: any thread; each call runs on the main thread and its
// caller waits. Called on the main thread before App.Run, a call stops the
// program; from another thread it waits until the loop runs. Once the loop
// has stopped, nothing is done and the call succeeds.

#include <string>

#include "base/error.h"
#include "orvo/forward.h"

namespace orvo {

class ShellModule {
 public:
  explicit ShellModule(Application& app) : app_(app) {}

  // The shell's errors are returned unchanged; without a shell service,
  // platform::ErrUnsupported.
  [[nodiscard]] base::Result<void> OpenExternal(const std::string& url);
  [[nodiscard]] base::Result<void> OpenPath(const std::string& path);
  void ShowItemInFolder(const std::string& path);

 private:
  Application& app_;
};

}  // namespace orvo
