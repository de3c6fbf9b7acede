// The system libraries on machines other than macOS: the stand-in's AppKit
// joins its runtime before the bridge loads.

#if !defined(__APPLE__)

#include "orvo/internal/darwin/backend/backend.h"
#include "standin/appkit/appkit.h"

namespace orvo::darwin::backend::detail {

void prepareSystem() { standin::appkit::Install(); }

}  // namespace orvo::darwin::backend::detail

#endif
