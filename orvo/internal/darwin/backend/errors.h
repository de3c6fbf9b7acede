/*
 * Gives the backend's fixed messages names that are called to make the error, as in
 * ErrDragNotStarted().
 */
#pragma once

// The backend's fixed operational errors.

#include "base/error.h"

namespace orvo::darwin::backend {

BASE_DEFINE_ERROR(ErrInvalidImageData, "orvo: invalid image data");
BASE_DEFINE_ERROR(ErrWindowDestroyed, "orvo: window has been destroyed");
BASE_DEFINE_ERROR(ErrDragNeedsGesture, "orvo: native drag needs a pointer gesture");
BASE_DEFINE_ERROR(ErrDragNotStarted, "orvo: AppKit failed to start drag");

}  // namespace orvo::darwin::backend
