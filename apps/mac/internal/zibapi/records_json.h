#pragma once

// Package-private: JSON readers and writers of zibapi's records, for the
// package's .cpp files. Readers follow base/json_read.h (member names in any
// letter case, unknown members ignored, null leaves a value as it was).

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "base/error.h"

namespace kuvo::zibapi {

struct AccessToken;
struct Credentials;
struct MeResponse;
struct PairResponse;
struct RelayInfo;

using Json = nlohmann::ordered_json;

[[nodiscard]] base::Result<void> ReadValue(const Json& value, AccessToken& out,
                                           std::string_view field);
[[nodiscard]] base::Result<void> ReadValue(const Json& value, RelayInfo& out,
                                           std::string_view field);
[[nodiscard]] base::Result<void> ReadValue(const Json& value, Credentials& out,
                                           std::string_view field);
[[nodiscard]] base::Result<void> ReadValue(const Json& value, MeResponse& out,
                                           std::string_view field);
[[nodiscard]] base::Result<void> ReadValue(const Json& value, PairResponse& out,
                                           std::string_view field);

void to_json(Json& out, const AccessToken& token);
void to_json(Json& out, const RelayInfo& relay);
void to_json(Json& out, const MeResponse& me);
void to_json(Json& out, const PairResponse& pair);

// Reads one record from JSON text as Go's decoder would (an object, or null
// for a record left as it was).
template <class T>
[[nodiscard]] base::Result<T> DecodeRecord(std::string_view text);

}  // namespace kuvo::zibapi
