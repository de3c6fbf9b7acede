#pragma once

// Package-private: JSON readers and writers of the stored credentials, for the
// package's .cpp files. Readers follow base/json_read.h (member names in any
// letter case, unknown members ignored, null leaves a value as it was). The
// engine's records go through the binder instead (record_codec.h).

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "base/error.h"

namespace kuvo::zibapi {

struct AccessToken;
struct Credentials;
struct RelayInfo;

using Json = nlohmann::ordered_json;

[[nodiscard]] base::Result<void> ReadValue(const Json& value, AccessToken& out,
                                           std::string_view field);
[[nodiscard]] base::Result<void> ReadValue(const Json& value, RelayInfo& out,
                                           std::string_view field);
[[nodiscard]] base::Result<void> ReadValue(const Json& value, Credentials& out,
                                           std::string_view field);

void to_json(Json& out, const AccessToken& token);
void to_json(Json& out, const RelayInfo& relay);

}  // namespace kuvo::zibapi
