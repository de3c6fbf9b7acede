#pragma once

// Random (version 4) UUIDs, the identifiers the program makes for things it
// creates before the engine has seen them, such as a message's client id; and
// name-based (version 5) ones, for a store that must be found again under the
// same name in a later run.
//
//   base::Result<std::string> id = base::NewUUIDv4();
//   // "3f2b8c1e-9d4a-4f6b-8e2c-7a1d5b9c0e3f"
//   std::string same = base::NameUUIDv5("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "python.org");
//   // "886313e1-3b8a-5372-9b90-0c9aee199e5d"
//
// Thread contract: thread-safe.

#include <string>
#include <string_view>

#include "base/error.h"

namespace base {

// 16 secure random bytes with the version (4) and variant (10xx) bits set,
// written as lower-case hex groups 8-4-4-4-12 joined by hyphens. Fails only
// when the secure random source does.
[[nodiscard]] Result<std::string> NewUUIDv4();

// The version 5 UUID of a name within a name space (itself a UUID in text
// form, hyphens optional; a text that is not one counts as the nil UUID):
// SHA-1 of the space's 16 bytes and the name, in the same text form.
std::string NameUUIDv5(std::string_view space, std::string_view name);

}  // namespace base
