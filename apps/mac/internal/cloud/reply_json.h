#pragma once

// Package-private: reading the members of the service's JSON replies, each
// optional (a missing or mistyped member reads as its zero value).
//
// Thread contract: pure functions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace kuvo::cloud::detail {

// The reply body as a JSON object; an empty object for an empty body.
base::Json replyObject(std::string_view body);
std::string text(const base::Json& doc, const char* key);
int64_t integer(const base::Json& doc, const char* key);
// An integer member held to [lo, hi]: for numbers that become times and
// waits, which the reply must not be able to overflow.
int64_t integerIn(const base::Json& doc, const char* key, int64_t lo, int64_t hi);
bool boolean(const base::Json& doc, const char* key);
std::vector<std::string> texts(const base::Json& doc, const char* key);
// A bytes member: standard padded base64 text decoded; empty when it is not.
std::string bytes(const base::Json& doc, const char* key);

}  // namespace kuvo::cloud::detail
