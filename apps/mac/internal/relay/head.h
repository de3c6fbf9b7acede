#pragma once

// The head of a relayed request or reply, the JSON payload of the 0x10, 0x20
// and 0x23 inner frames. Header values keep their order within one name.
//
// Thread contract: plain values and pure functions.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace kuvo::relay {

struct Head {
  std::string method;  // request heads
  std::string path;    // request heads: path and query
  int status = 0;      // reply heads
  std::vector<std::pair<std::string, std::string>> headers;
  std::string error;  // host errors
};

// {"method", "path", "status", "headers", "error"}, the empty ones left out
// except "headers", which is always written.
std::string EncodeHead(const Head& head);
// Member names in any letter case; unknown members ignored; a status that
// is no integer an int holds fails.
[[nodiscard]] base::Result<Head> DecodeHead(std::string_view json);

}  // namespace kuvo::relay
