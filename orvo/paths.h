#pragma once

// The application's standard locations by name: `Path` of Application answers
// an explicit path the application set (SetPath), else the default below.
//
//   base::Result<std::string> data = app.Path("userData");  // created if missing
//
// | name        | default                                              | created |
// | "exe"       | the running executable, absolute                     | no      |
// | "home"      | the user's home folder ("" when none)                | no      |
// | "logs"      | home/Library/Logs/<name>                             | yes     |
// | "temp"      | $TMPDIR when not empty, else "/tmp"                  | no      |
// | "cache"     | the user's cache folder/<name>                       | yes     |
// | "appData"   | the user's configuration folder                      | no      |
// | "userData"  | the user's configuration folder/<name>               | yes     |
// | "desktop", "documents", "downloads", "music", "pictures": home/<Folder> | no |
// | "videos"    | home/Movies                                          | no      |
// | "resources" | the bundle's or executable's resource folder         | no      |
//
// <name> is the application's Name(). Created folders are made with missing
// parents, mode 0755, each time they are asked for. Names are case-sensitive.
//
// Thread contract: pure functions, except that defaultPath reads the
// environment, the process facts and the working folder.

#include <string>
#include <string_view>

#include "base/error.h"

namespace orvo {

// The names of the standard locations.
using PathName = std::string;

struct DefaultPath {
  std::string Path;
  // The folder is made when asked for.
  bool Created = false;
};

// The default of a name for an application called appName. Fails with
// "orvo: unknown path %q", when the executable's path is unknown ("exe",
// "resources"), or without a home folder ("cache", "appData", "userData").
[[nodiscard]] base::Result<DefaultPath> defaultPath(std::string_view name,
                                                    std::string_view appName);
// The resource folder of an executable: the bundle's Contents/Resources, the
// working folder's "resources" for a program run from a development build
// folder, else the executable's folder.
std::string resourcesDir(std::string_view executable, std::string_view workingDir);
// A standard folder below home ("Desktop", "Documents", "Downloads",
// "Music", "Pictures", "Movies").
std::string userDir(std::string_view home, std::string_view folder);

}  // namespace orvo
