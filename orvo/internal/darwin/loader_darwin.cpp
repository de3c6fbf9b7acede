// The loader on macOS: the dynamic loader itself.

#if defined(__APPLE__)

#include <dlfcn.h>

#include <string>

#include "orvo/internal/darwin/loader.h"

namespace orvo::darwin::detail {
namespace {

// dlerror clears the pending error as it returns it, so it is called once per failure and its text
// copied.
base::Error loaderError() {
  const char* text = dlerror();
  return base::Error::New(text == nullptr ? "unknown dynamic loader error" : text);
}

}  // namespace

base::Result<void*> openLibrary(std::string_view path) {
  void* handle = dlopen(std::string(path).c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) return base::Fail(loaderError());
  return handle;
}

base::Result<void*> librarySymbol(void* handle, std::string_view name) {
  // Drops any stale error, so text read after a failure belongs to this lookup. A symbol whose
  // address is null also counts as missing.
  dlerror();
  void* address =
      dlsym(handle == kDefaultSearch ? RTLD_DEFAULT : handle, std::string(name).c_str());
  if (address == nullptr) return base::Fail(loaderError());
  return address;
}

}  // namespace orvo::darwin::detail

#endif
