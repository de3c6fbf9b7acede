#pragma once

// Random (version 4) UUIDs, the identifiers the program makes for things it
// creates before the engine has seen them, such as a message's client id.
//
//   base::Result<std::string> id = base::NewUUIDv4();
//   // "3f2b8c1e-9d4a-4f6b-8e2c-7a1d5b9c0e3f"
//
// Thread contract: thread-safe.

#include <string>

#include "base/error.h"

namespace base {

// 16 secure random bytes with the version (4) and variant (10xx) bits set,
// written as lower-case hex groups 8-4-4-4-12 joined by hyphens. Fails only
// when the secure random source does.
[[nodiscard]] Result<std::string> NewUUIDv4();

}  // namespace base
