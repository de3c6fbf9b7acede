#pragma once

// Failures of system calls, in the form Go's os package gives them: the
// operation, the path and the system's reason, "open /a/b: permission denied".
// The errno travels as an OSError payload; the common conditions are also
// fixed errors so callers ask `base::Is(err, base::ErrNotExist())` as they would
// ask errors.Is(err, fs.ErrNotExist).
//
// Thread contract: pure functions, safe anywhere.

#include <string>
#include <string_view>

#include "base/error.h"

namespace base {

// The payload of every system-call failure.
struct OSError {
  std::string op;    // "open", "mkdir", "rename", ...
  std::string path;  // for rename: "old new"
  int code = 0;      // errno
};

// The conditions callers test for. Each OSError with a matching errno wraps
// one: ENOENT ErrNotExist; EEXIST and ENOTEMPTY ErrExist; EACCES and EPERM
// ErrPermission.
BASE_DEFINE_ERROR(ErrNotExist, "file does not exist");
BASE_DEFINE_ERROR(ErrExist, "file already exists");
BASE_DEFINE_ERROR(ErrPermission, "permission denied");

// "op path: reason" for errno `code`, with its OSError payload. The reason is
// the system's text with a lower-case first letter ("no such file or directory").
Error NewOSError(std::string_view op, std::string_view path, int code);
// The errno of the first OSError along err's chain, or 0.
int ErrnoOf(const Error& err);
// The system's text for errno `code`, starting lower-case.
std::string ErrnoText(int code);

}  // namespace base
