#pragma once

// A hook that sees Fatal's message before the abort: the application log uses
// it to put the message and every thread's stack into its crash file. Apart
// from error.h so that setting it is not a concern of every file that fails.
//
// Thread contract: the hook is stored atomically; it runs on the failing
// thread and must not return to normal work.

#include <string_view>

namespace base {

// Called by Fatal with its message, after it is written to standard error.
using FatalHook = void (*)(std::string_view message);
// One hook per process; null removes it.
void SetFatalHook(FatalHook hook);

}  // namespace base
