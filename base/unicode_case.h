#pragma once

// Lower case as Unicode defines it for user text: full case mapping in the
// root locale (so "ß" stays, "İ" becomes "i̇" and a final "Σ" becomes "ς").
// The search lowers both the query and the texts it looks in with it, so
// that the two always agree.
//
// Thread contract: pure functions.

#include <string>
#include <string_view>

namespace base {

// text in lower case; text unchanged when it cannot be mapped.
std::string LowerCase(std::string_view text);

}  // namespace base
