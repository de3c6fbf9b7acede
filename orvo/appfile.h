#pragma once

// The framework's own small files (the locale file, the window states, the
// recent documents) are read whole and replaced atomically: the content goes
// to a hidden sibling ".<name>.<8 random characters>.tmp" in the same folder,
// is synced, and is renamed over the target, so the target never holds half
// a file. A failure anywhere removes the sibling and leaves the target as it
// was.
//
//   base::Result<void> saved = orvo::writeAppFile(path, [&](base::File& f) { return f.Write(json);
//   });
//
// Thread contract: any thread; no lock of its own. Two writers of one target
// race on its content but never leave a mixed file.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/files.h"

namespace base::detail {
struct AtomicWriteHooks;
}  // namespace base::detail

namespace orvo {

// Writes a file's content into the open temporary sibling.
using AppFileWriter = std::function<base::Result<void>(base::File&)>;

// The largest app file read: 1 MiB, far above what any of them holds.
inline constexpr int64_t kMaxAppFileBytes = 1 << 20;

// The whole file, or the read error. Reads as the preference files do: a
// symbolic link, a pipe, a device or a folder in the file's place is an error
// (opened without following or blocking, so a FIFO cannot hang start-up), and
// so is a file longer than kMaxAppFileBytes (base::ErrFileTooLarge).
[[nodiscard]] base::Result<std::string> readAppFile(std::string_view path);
// Replaces path with what write puts into the sibling. Returns the failure of
// writing or syncing, else of closing, else of the rename; after ten name
// collisions in a row, "orvo: cannot create a temporary file next to <path>".
[[nodiscard]] base::Result<void> writeAppFile(std::string_view path, const AppFileWriter& write);

namespace detail {
// writeAppFile with the test seams of base::WriteFileAtomicWith.
[[nodiscard]] base::Result<void> writeAppFileWith(std::string_view path, const AppFileWriter& write,
                                                  const base::detail::AtomicWriteHooks& hooks);
}  // namespace detail

}  // namespace orvo
