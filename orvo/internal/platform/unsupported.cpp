/*
 * Builds one shared error around the generic one, so base::Is matches either.
 */
#include "orvo/internal/platform/unsupported.h"

#include "base/unsupported.h"

namespace orvo::platform {

const base::Error& ErrUnsupported() {
  // Never freed, so returned references outlive static destruction.
  static const base::Error* err = new base::Error(base::Error::WithPayload(
      unsupportedError{}, "not supported on this platform", base::ErrUnsupported()));
  return *err;
}

}  // namespace orvo::platform
