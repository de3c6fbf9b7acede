#pragma once

// Package-private: request bodies of the engine operations, built as JSON
// trees. Includes nlohmann/json; only for the endpoints_*.cpp files.
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

#include "apps/mac/internal/zibapi/client/client_core.h"
#include "base/error.h"
#include "base/json.h"

namespace kuvo::zibapi::detail {

// The body's text; a failure to encode is ErrInvalidRequest with the cause.
[[nodiscard]] base::Result<std::string> encodeBody(const base::Json& body);

// One request with `request` as its JSON body (null: no body); the reply's
// bytes.
[[nodiscard]] base::Result<std::string> exchange(const Client& client, const base::Context& ctx,
                                                 std::string_view method, const std::string& path,
                                                 const base::Json* request,
                                                 const RequestOptions& options = {});

}  // namespace kuvo::zibapi::detail
