// The system libraries on machines other than macOS: the stand-in's AppKit
// and WebKit join its runtime before the bridge loads.

#if !defined(__APPLE__)

#include "orvo/internal/darwin/backend/backend.h"
#include "standin/appkit/appkit.h"
#include "standin/webkit/webkit.h"

namespace orvo::darwin::backend::detail {

void prepareSystem() {
  standin::appkit::Install();
  standin::webkit::Install();
}

}  // namespace orvo::darwin::backend::detail

#endif
