#pragma once

// The platform contract's one error value: what a backend answers for an
// operation that the running platform cannot perform. It also matches the
// program's generic unsupported-operation error, so callers test for either
// with base::Is:
//
//   if (base::Is(err, platform::ErrUnsupported())) ...   // this backend said no
//   if (base::Is(err, base::ErrUnsupported())) ...       // anyone said no
//
// Thread contract: the value is immutable and shared.

#include "base/error.h"

namespace orvo::platform {

// The typed payload of ErrUnsupported, for callers that look it up with base::As.
struct unsupportedError {};

// "not supported on this platform".
const base::Error& ErrUnsupported();

}  // namespace orvo::platform
