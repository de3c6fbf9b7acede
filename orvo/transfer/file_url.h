#pragma once

// File URLs and the small part of URL parsing the framework needs for them:
// the scheme, the host and the decoded path, with the rules of the system's
// URL parser (scheme lower-cased, a query and a fragment cut off, percent
// escapes decoded, control characters and bad escapes refused).
//
//   transfer::FileURL("/tmp/a b#1")                  // "file:///tmp/a%20b%231"
//   transfer::ParseURL("file://localhost/tmp/x")->Path  // "/tmp/x"
//
// Thread contract: pure functions.

#include <optional>
#include <string>
#include <string_view>

#include "orvo/transfer/forward.h"

namespace orvo::transfer {

struct URLParts {
  // Lower-cased; empty for a URL without a scheme.
  std::string Scheme;
  // The authority's host (with a port when one is given); empty without one.
  std::string Host;
  // The decoded path; empty for an opaque URL such as "about:blank".
  std::string Path;
};

// The parts of a URL, or nullopt when it does not parse.
std::optional<URLParts> ParseURL(std::string_view text);

// "file://" and the path escaped as a URL path: letters, digits, "-_.~" and
// "$&+,/:;=@" stay; every other byte becomes "%" and two upper-case hex digits.
std::string FileURL(std::string_view path);

}  // namespace orvo::transfer
