#pragma once

// The fatal-error report: when the process dies of a fatal signal, an
// uncaught exception or base::Fatal, the error line and every thread's stack
// go to the crash file after its header, in the forms the report package's
// crash-file cleaner keeps:
//
//   fatal: invalid memory address or null dereference
//   [signal SIGSEGV: segmentation violation code=0x1 addr=0x0 pc=0x55d1c2a0]
//
//   thread 4242 [crashed, kuvo]:
//   ...
//
// An uncaught exception writes "uncaught exception: <type>: <what>"; a
// base::Fatal message "fatal: <message>"; another signal "fatal error: ...".
// The handlers run on an alternate stack (for the thread that installed
// them), write without allocating, and then let the process die as it would
// have.
//
// Thread contract: captureFatalErrors runs once per process, at start; a
// later call moves the destination.

#include "base/error.h"

namespace kuvo::applog::detail {

// Makes a duplicate of fd the destination of the fatal-error report and
// installs the handlers. Fails when fd cannot be duplicated.
[[nodiscard]] base::Result<void> captureFatalErrors(int fd);

}  // namespace kuvo::applog::detail
