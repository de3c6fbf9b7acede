#pragma once

// Compiling the cleaners' fixed patterns (RE2 syntax, matched in linear time,
// so a crafted crash file cannot make cleaning slow). Private to the package.

#include <re2/re2.h>

#include <memory>
#include <string_view>

namespace kuvo::report::detail {

// The pattern compiled; a pattern that does not compile is a programming
// error and stops the program.
std::unique_ptr<const RE2> mustCompile(std::string_view pattern);

}  // namespace kuvo::report::detail
