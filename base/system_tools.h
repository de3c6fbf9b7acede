#pragma once

// The program runs a few macOS system tools by absolute path ("/bin/chmod",
// "/usr/bin/defaults", "/usr/bin/afplay", "/usr/bin/open", "/usr/bin/osascript",
// "/usr/bin/codesign", "/usr/bin/qlmanage", "/usr/bin/ditto", and the
// engine's "/opt/homebrew/bin/node"). Elsewhere
// the process layer starts stand-ins of ours in their place, scripts in the
// repository's standin/tools folder that do what the calling code expects of
// the real tool and record each call (one JSON line to the file named by
// KUVO_STANDIN_LOG, when set). This header is that
// seam: callers keep naming the real paths and never include it; it is public
// for tests and for other stand-ins that need the folder.
//
// The folder is, in this order: $KUVO_STANDIN_TOOLS; "standin/tools" (or
// "share/kuvo/standin/tools") beside the running executable or beside one of
// its parent folders; the source tree the build came from.
//
// Thread contract: thread-safe.

#include <optional>
#include <string>
#include <string_view>

namespace base {

// The program to start for `path`: its stand-in on systems without the real
// tool, else `path` unchanged.
std::string SystemToolPath(std::string_view path);

// True when SystemToolPath(path) is a stand-in.
bool IsStandinTool(std::string_view path);

// Whether the application bundle at `path` ("/Applications/Ghostty.app") is
// installed. Off macOS the stand-in answers: true when the path is among the
// colon-separated paths of $KUVO_STANDIN_APPS, else whether it is a folder.
bool SystemAppPresent(std::string_view path);

// The stand-in tools folder, or none when it cannot be found.
std::optional<std::string> StandinToolsDir();

}  // namespace base
