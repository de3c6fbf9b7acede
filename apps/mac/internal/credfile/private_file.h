#pragma once

// Private files: how the credential and session files are read and written.
// Reading opens without following a symbolic link and without blocking on a
// special file, accepts only a regular file of at most 1 MiB, and takes
// group and other permissions away from a file that has them. Writing creates
// the folder with mode 0700, writes a hidden temporary file of mode 0600 in
// it, removes any access-control list, syncs, and renames it over the file, so
// a reader sees the old content or the new and never a mix; a failed write
// leaves no temporary file behind. Content above the reader's 1 MiB is
// refused and the file left as it was.
//
// `name` is what the file holds, used in messages ("credentials", "session"):
// "credfile: the credentials are not a file".
// Thread contract: thread-safe; two writers of one file race (the last rename
// wins) but never leave a mixed file.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace kuvo::credfile::detail {

// The largest file read: 1 MiB.
inline constexpr int64_t kMaxFileBytes = 1 << 20;

// The file's bytes. A missing file gives the file layer's not-exist error
// (base::Is(err, base::ErrNotExist())), for the caller to read as empty.
[[nodiscard]] base::Result<std::string> readPrivate(std::string_view path, std::string_view name);
[[nodiscard]] base::Result<void> writePrivate(std::string_view path, std::string_view bytes,
                                              std::string_view name);
// Removes the file; a missing file is success. Failures are the file layer's.
[[nodiscard]] base::Result<void> removePrivate(std::string_view path);

}  // namespace kuvo::credfile::detail
