#pragma once

// JSON for described values, with the bridge's settings: durations as integer
// nanoseconds, byte lists as base64, empty lists and maps as [] and {},
// U+2028 and U+2029 escaped, <, > and & left as they are. Reading matches
// member names exactly, ignores unknown members, leaves a value unchanged for
// null (an optional becomes absent), and refuses duplicate members and invalid
// UTF-8 before anything is stored.
//
// Thread contract: pure functions over the caller's value.

#include <string>
#include <string_view>

#include "base/error.h"
#include "orvo/internal/tsgen/type.h"

namespace orvo::tsgen {

[[nodiscard]] base::Result<std::string> Encode(const Type* t, const void* value);
[[nodiscard]] base::Error Decode(const Type* t, std::string_view raw, void* out);

}  // namespace orvo::tsgen
