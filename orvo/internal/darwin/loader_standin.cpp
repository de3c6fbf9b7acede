// The loader on machines other than macOS: the stand-in's frameworks.

#if !defined(__APPLE__)

#include "orvo/internal/darwin/loader.h"
#include "standin/audiotoolbox/audio_toolbox.h"
#include "standin/coretext/core_text.h"
#include "standin/darwin/cfnetwork.h"
#include "standin/darwin/libraries.h"

namespace orvo::darwin::detail {

// Core Text's and AudioToolbox's parts of the stand-in live in packages of
// their own and, with CFNetwork, join the framework table before the first
// library opens.
base::Result<void*> openLibrary(std::string_view path) {
  standin::coretext::Install();
  standin::audiotoolbox::Install();
  standin::darwin::InstallCFNetwork();
  return standin::darwin::OpenLibrary(path);
}

// The stand-in's default search has the loader's value, -2, too.
base::Result<void*> librarySymbol(void* handle, std::string_view name) {
  return standin::darwin::LibrarySymbol(handle, name);
}

}  // namespace orvo::darwin::detail

#endif
