#pragma once

// The local store of files attached in agent-session composers: copies kept
// under ~/.local/state/kuvo-session-files/<yyyymmdd>/<12 hex>-<name>, at
// most 50 MiB a file, 7 days and 200 MiB in all; and the "附件：" lines that
// name stored files in the message sent to a session.
//
//   base::Result<std::string> path = saveSessionFile(root, name, fileReader(f), now);
//   std::string sent = withAttached(text, {*path});
//
// The store is walked by each entry's own type (never following a symbolic
// link), and only paths lexically under the root are removed or read back as
// attachment lines, so no message text can reach another file.
//
// Thread contract: any thread; nothing is locked. Exclusive creation keeps
// concurrent saves apart; concurrent prunes only race on deletions, whose
// failures are ignored, and on a new day folder still empty, which a save
// makes again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/error.h"

namespace base {
class File;
}  // namespace base

namespace kuvo::mac {

inline constexpr int64_t kSessionFileMaxBytes = int64_t{50} << 20;
inline constexpr int64_t kSessionFilesMaxBytes = int64_t{200} << 20;
inline constexpr base::Duration kSessionFileMaxAge = std::chrono::hours(24 * 7);
// The line prefix naming a stored file, the same in every language.
inline constexpr std::string_view kAttachedPrefix = "附件：";

// The store's too-large failure, recognised by identity; its text is the
// catalog's, in the language current when it is made.
base::Error errSessionFileTooLarge();
bool isSessionFileTooLarge(const base::Error& err);

// Fills the buffer and returns how many bytes it wrote; 0 at the end.
using sessionFileReader = std::function<base::Result<size_t>(std::span<char>)>;
// Readers of an open file (borrowed for the reader's life) and of bytes
// (kept by the reader).
sessionFileReader fileReader(const base::File& file);
sessionFileReader bytesReader(std::string bytes);

// The store's root folder under the home folder; empty when the home
// folder is unknown (empty).
std::string defaultSessionFilesDir(std::string_view home);

// Stores the reader's bytes under the day folder of now and returns the new
// file's absolute path; then prunes the store.
[[nodiscard]] base::Result<std::string> saveSessionFile(const std::string& root,
                                                        std::string_view name,
                                                        const sessionFileReader& reader,
                                                        base::TimePoint now);
// Deletes files older than 7 days, then the oldest until the store holds at
// most 200 MiB, then the empty day folders. Only regular files one level
// below the root count; links are never followed. Never fails.
void pruneSessionFiles(const std::string& root, base::TimePoint now);
// The last element of name with control characters, slashes and DEL made
// "_", at most its last 80 characters; "file" for an empty, "." or "..".
std::string cleanFileName(std::string_view name);
// Deletes one stored file; nothing for a path outside the root.
void removeSessionFile(const std::string& root, const std::string& path);
// Whether path names something strictly inside root, compared lexically.
bool underRoot(std::string_view root, std::string_view path);

namespace detail {
// saveSessionFile with a step run after the day folder is made and before
// the file is created in it, where a prune running meanwhile may take the
// still empty folder away.
[[nodiscard]] base::Result<std::string> saveSessionFileWith(
    const std::string& root, std::string_view name, const sessionFileReader& reader,
    base::TimePoint now, const std::function<void()>& folderMade);
}  // namespace detail

// The message with one attachment line per path.
std::string withAttached(std::string_view text, const std::vector<std::string>& paths);
// The message without its attachment lines under root, and their paths.
std::pair<std::string, std::vector<std::string>> splitAttached(std::string_view root,
                                                               std::string_view text);

}  // namespace kuvo::mac
