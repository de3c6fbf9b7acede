#pragma once

// Package-private: request bodies of the engine operations, built as JSON
// trees. Includes nlohmann/json; only for the endpoints_*.cpp files.
//
// Thread contract: pure functions.

#include <string>

#include "base/error.h"
#include "base/json.h"

namespace kuvo::zibapi::detail {

// The body's text; a failure to encode is ErrInvalidRequest with the cause.
[[nodiscard]] base::Result<std::string> encodeBody(const base::Json& body);

}  // namespace kuvo::zibapi::detail
