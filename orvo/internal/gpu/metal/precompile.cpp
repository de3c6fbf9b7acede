#include "orvo/internal/gpu/metal/precompile.h"

namespace orvo::gpu::metal {

// The Metal shader compiler runs only on macOS; builds elsewhere compile the
// embedded source at run time.
Precompiled PrecompiledLibrary() { return {}; }

}  // namespace orvo::gpu::metal
