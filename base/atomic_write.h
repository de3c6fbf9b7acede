#pragma once

// Replacing a file's content through a temporary file and a rename, so that a
// reader sees the old or the new content and never half of it.
//
// Two forms exist because the program's callers were written with two habits:
//  - WritePreferenceFile: the tiny preference files. The temporary file is the
//    target's path with ".tmp" appended (one writer per file is assumed), the
//    folder is created first, nothing is synced.
//  - WriteFileAtomic: the framework's own files. The temporary file is a hidden
//    sibling ".<name>.<8 random base32 characters>.tmp", created exclusively,
//    synced before the rename and removed after any failure.
//
//   base::Result<void> saved = base::WritePreferenceFile(path, "dark\n");
//   base::Result<void> done = base::WriteFileAtomic(path, [&](base::File& f) {
//     return f.Write(json);
//   });
//
// Thread contract: thread-safe; two writers of one target race on its content
// (the last rename wins) but never leave a mixed file.

#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/files.h"

namespace base {

// No free temporary name after ten tries.
BASE_DEFINE_ERROR(ErrNoTemporaryName, "cannot create a temporary file");

struct PreferenceFileOptions {
  FileMode folder_mode = 0700;  // for the folder and missing parents
  FileMode file_mode = 0600;    // for the temporary file, kept by the rename
};

// Creates the folder (MkdirAll), writes path + ".tmp", renames it over path.
// A failed rename removes the temporary file; a failed write leaves it, which
// readers of path never see. Returns the first failure.
[[nodiscard]] Result<void> WritePreferenceFile(std::string_view path, std::string_view bytes,
                                               const PreferenceFileOptions& options = {});
// Removes a preference file; a missing file is success.
[[nodiscard]] Result<void> RemovePreferenceFile(std::string_view path);

// Writes the content through `write` into a new hidden sibling of path (mode
// 0666 before the umask), syncs and closes it, and renames it over path. When
// any step fails the sibling is removed and path is untouched; the result is
// the failure of writing or syncing, else of closing, else of the rename.
// After ten name collisions fails with ErrNoTemporaryName, detailed as "cannot
// create a temporary file next to <path>".
using FileWriteFunc = std::function<Result<void>(File&)>;
[[nodiscard]] Result<void> WriteFileAtomic(std::string_view path, const FileWriteFunc& write);
[[nodiscard]] Result<void> WriteFileAtomic(std::string_view path, std::string_view bytes);

namespace detail {
// Test seams of WriteFileAtomic. Production code uses the defaults (empty
// functions): secure random names and the system's rename.
struct AtomicWriteHooks {
  std::function<Result<std::string>()> random_part;
  std::function<Result<void>(std::string_view from, std::string_view to)> rename;
};
[[nodiscard]] Result<void> WriteFileAtomicWith(std::string_view path, const FileWriteFunc& write,
                                               const AtomicWriteHooks& hooks);
}  // namespace detail

}  // namespace base
