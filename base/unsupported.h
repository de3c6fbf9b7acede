#pragma once

// The generic "this operation cannot be done here" failure. Packages that need
// a more specific value of their own wrap this one, so callers can test for
// either with base::Is rather than by text.

#include "base/error.h"

namespace base {

BASE_DEFINE_ERROR(ErrUnsupported, "unsupported operation");

}  // namespace base
