#pragma once

// Where a view asked for something the toolkit warns about: the source
// position ("file:line") of the first caller on the stack that is neither
// the toolkit, nor the C++ run time, nor a test framework. Diagnostics only:
// walking the stack reads debug information and is slow.
//
// Thread contract: any thread.

#include <string>

namespace orvo::ui {

// The position, or "" when no frame qualifies (no debug information, or the
// call came through frames optimised away).
std::string callSite();

}  // namespace orvo::ui
