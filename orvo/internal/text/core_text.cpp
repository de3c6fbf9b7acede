#include "orvo/internal/text/engine.h"

namespace orvo::text {

// The Core Text engine is not part of this build yet; until it is, every
// System falls back to the fixed-metrics engine.
base::Result<std::unique_ptr<engine>> newCoreText() {
  return base::Fail(base::Error::New("core text: the Core Text engine is not built in"));
}

}  // namespace orvo::text
