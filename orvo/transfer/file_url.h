#pragma once

// File URLs of paths. Reading them back goes through base::ParseURL, the
// one URL parser of the program.
//
//   transfer::FileURL("/tmp/a b#1")  // "file:///tmp/a%20b%231"
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

#include "orvo/transfer/forward.h"

namespace orvo::transfer {

// "file://" and the path escaped as a URL path: letters, digits, "-_.~" and
// "$&+,/:;=@" stay; every other byte becomes "%" and two upper-case hex digits.
std::string FileURL(std::string_view path);

}  // namespace orvo::transfer
