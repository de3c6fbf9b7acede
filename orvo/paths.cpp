/*
 * Turns the name of a location into a path. Application::Path looks first among the paths stored
 * by SetPath and then asks defaultPath, which works out the default without creating it and marks
 * with Created the folders that Path has to make. mu guards the stored paths and is held just for
 * that lookup, so the default is worked out and the folder made outside the lock.
 */
#include "orvo/paths.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <mutex>

#include "base/filepath.h"
#include "base/files.h"
#include "base/os_error.h"
#include "base/quote.h"
#include "base/user_dirs.h"
#include "orvo/app.h"
#include "orvo/process.h"

namespace orvo {
namespace {

// A program run from one of this project's build folders ("build",
// "build-asan", ...) finds its resources in the working folder.
constexpr std::string_view kDevelopmentBuildPrefix = "build";

struct standardFolder {
  std::string_view name;
  std::string_view folder;
};

constexpr standardFolder kUserFolders[] = {
    {"desktop", "Desktop"}, {"documents", "Documents"}, {"downloads", "Downloads"},
    {"music", "Music"},     {"pictures", "Pictures"},   {"videos", "Movies"},
};

// A missing home folder is not an error here. Joined paths then turn out relative, such as
// "Library/Logs/Kuvo" for the logs.
std::string home() {
  base::Result<std::string> dir = base::UserHomeDir();
  return dir ? *dir : "";
}

base::Result<std::string> executable() {
  const std::string& path = Process().executable;
  if (path.empty()) return base::Fail(base::Error::New("orvo: the executable's path is unknown"));
  return path;
}

base::Result<std::string> workingDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr)
    return base::Fail(base::NewOSError("getwd", "", errno));
  return std::string(buffer);
}

// realpath fails for a path that does not exist; the path is then used as given, so resourcesDir
// still answers by its folder names alone.
std::string resolveLinks(std::string_view path) {
  char buffer[PATH_MAX];
  if (realpath(std::string(path).c_str(), buffer) == nullptr) return std::string(path);
  return buffer;
}

}  // namespace

std::string userDir(std::string_view homeDir, std::string_view folder) {
  return base::filepath::Join({homeDir, folder});
}

std::string resourcesDir(std::string_view exe, std::string_view workingDir) {
  // Links are resolved first, because a link to the executable may lie outside the bundle, where
  // its parent folders say nothing about "Contents/MacOS".
  std::string dir = base::filepath::Dir(resolveLinks(exe));
  std::string parent = base::filepath::Dir(dir);
  if (base::filepath::Base(dir) == "MacOS" && base::filepath::Base(parent) == "Contents") {
    return base::filepath::Join({parent, "Resources"});
  }
  std::string grandparent = base::filepath::Dir(parent);
  // Three levels are checked, since a build tree may nest its programs. For
  // "/src/kuvo/build/apps/mac/kuvo" the folders are "mac", "apps" and "build", and the third one
  // matches. A prefix is enough, so "build-asan" matches too.
  for (const std::string& folder : {dir, parent, grandparent}) {
    if (base::filepath::Base(folder).starts_with(kDevelopmentBuildPrefix)) {
      return base::filepath::Join({workingDir, "resources"});
    }
  }
  return dir;
}

base::Result<DefaultPath> defaultPath(std::string_view name, std::string_view appName) {
  if (name == "exe") {
    base::Result<std::string> exe = executable();
    if (!exe) return base::Fail(exe.error());
    return DefaultPath{.Path = *exe};
  }
  if (name == "home") return DefaultPath{.Path = home()};
  if (name == "logs")
    return DefaultPath{.Path = base::filepath::Join({home(), "Library", "Logs", appName}),
                       .Created = true};
  if (name == "temp") {
    // An empty TMPDIR counts as unset. Clean drops a trailing slash, so "/var/tmp/" becomes
    // "/var/tmp".
    const char* tmp = std::getenv("TMPDIR");
    return DefaultPath{.Path =
                           tmp != nullptr && *tmp != '\0' ? base::filepath::Clean(tmp) : "/tmp"};
  }
  if (name == "cache") {
    base::Result<std::string> cache = base::UserCacheDir();
    if (!cache) return base::Fail(cache.error());
    return DefaultPath{.Path = base::filepath::Join({*cache, appName}), .Created = true};
  }
  if (name == "appData" || name == "userData") {
    base::Result<std::string> config = base::UserConfigDir();
    if (!config) return base::Fail(config.error());
    if (name == "appData") return DefaultPath{.Path = base::filepath::Clean(*config)};
    return DefaultPath{.Path = base::filepath::Join({*config, appName}), .Created = true};
  }
  for (const standardFolder& folder : kUserFolders) {
    if (folder.name == name) return DefaultPath{.Path = userDir(home(), folder.folder)};
  }
  if (name == "resources") {
    base::Result<std::string> exe = executable();
    if (!exe) return base::Fail(exe.error());
    base::Result<std::string> workingDir = workingDirectory();
    if (!workingDir) return base::Fail(workingDir.error());
    return DefaultPath{.Path = resourcesDir(*exe, *workingDir)};
  }
  return base::Fail(base::Errorf("orvo: unknown path {}", base::Quote(name)));
}

base::Result<std::string> Application::Path(std::string_view pathName) {
  {
    std::lock_guard<std::mutex> lock(mu);
    auto found = paths.find(std::string(pathName));
    // An empty stored path counts as not set, so SetPath with "" brings the default back. An
    // explicit path is returned without its folder being made.
    if (found != paths.end() && !found->second.empty()) return found->second;
  }
  base::Result<DefaultPath> path = defaultPath(pathName, Name());
  if (!path) return base::Fail(path.error());
  // When the folder cannot be made the call fails, even though its path is known.
  if (path->Created) {
    if (base::Result<void> made = base::MkdirAll(path->Path, 0755); !made)
      return base::Fail(made.error());
  }
  return path->Path;
}

// The name is not checked. Since Path looks here before defaultPath, a name that has no default
// becomes valid once a path is set for it.
void Application::SetPath(std::string_view pathName, std::string path) {
  std::lock_guard<std::mutex> lock(mu);
  paths[std::string(pathName)] = std::move(path);
}

}  // namespace orvo
