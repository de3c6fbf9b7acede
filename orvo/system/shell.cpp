/*
 * Carries each shell request to the main thread and runs it there against the backend's shell
 * service. The public calls first pass their own name to needsApp and then go through withShell,
 * which deals with a stopped loop and a missing service in one place.
 */
#include "orvo/system/shell.h"

#include "orvo/app.h"
#include "orvo/internal/platform/backend.h"
#include "orvo/internal/platform/services.h"
#include "orvo/internal/platform/unsupported.h"

namespace orvo {
namespace {

// Runs op with the backend's shell on the main thread; success when the loop
// has stopped, ErrUnsupported without a shell.
base::Result<void> withShell(Application& app,
                             const std::function<base::Result<void>(platform::Shell&)>& op) {
  if (app.loop().stopped()) return base::Ok();
  // The captures by reference rely on the caller waiting for the result, which keeps app and op
  // alive while the lambda runs.
  return app.onMainValue([&app, &op]() -> base::Result<void> {
    platform::Shell* shell = app.backend().Shell();
    if (shell == nullptr) return base::Fail(platform::ErrUnsupported());
    return op(*shell);
  });
}

}  // namespace

base::Result<void> ShellModule::OpenExternal(const std::string& url) {
  app_.needsApp("Shell.OpenExternal");
  return withShell(app_, [&url](platform::Shell& shell) { return shell.OpenExternal(url); });
}

base::Result<void> ShellModule::OpenPath(const std::string& path) {
  app_.needsApp("Shell.OpenPath");
  return withShell(app_, [&path](platform::Shell& shell) { return shell.OpenPath(path); });
}

void ShellModule::ShowItemInFolder(const std::string& path) {
  app_.needsApp("Shell.ShowItemInFolder");
  (void)withShell(app_, [&path](platform::Shell& shell) -> base::Result<void> {
    // The service call reports nothing, so Ok only fits withShell's signature.
    shell.ShowItemInFolder(path);
    return base::Ok();
  });
}

}  // namespace orvo
