// The system libraries on macOS are the frameworks themselves.

#if defined(__APPLE__)

#include "orvo/internal/darwin/backend/backend.h"

namespace orvo::darwin::backend::detail {

void prepareSystem() {}

}  // namespace orvo::darwin::backend::detail

#endif
