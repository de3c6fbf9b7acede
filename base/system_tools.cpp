// The stand-in seam for macOS system tools (see system_tools.h).

#include "base/system_tools.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string>

namespace base {
namespace {

struct ToolMapping {
  std::string_view realPath;
  std::string_view standin;  // file name in the stand-in folder
};

// Exactly the tools the program runs by path; nothing else is redirected.
constexpr std::array<ToolMapping, 9> kTools = {{
    {"/bin/chmod", "chmod"},
    {"/usr/bin/defaults", "defaults"},
    {"/usr/bin/afplay", "afplay"},
    {"/usr/bin/open", "open"},
    {"/usr/bin/osascript", "osascript"},
    {"/usr/bin/codesign", "codesign"},
    {"/usr/bin/qlmanage", "qlmanage"},
    {"/usr/bin/ditto", "ditto"},
    // Where the engine's node is found by default; the stand-in runs the
    // engine's command line against the stand-in engine.
    {"/opt/homebrew/bin/node", "node"},
}};

// A file that every stand-in folder has, to tell it from an unrelated folder.
constexpr std::string_view kMarker = "defaults";

bool isStandinFolder(const std::string& dir) {
  struct stat info;
  std::string marker = dir + "/" + std::string(kMarker);
  return stat(marker.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string parentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<std::string> besideExecutable() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return std::nullopt;
  std::string dir = parentOf(std::string(buffer, static_cast<size_t>(n)));
  while (true) {
    for (const char* relative : {"/standin/tools", "/share/kuvo/standin/tools"}) {
      std::string candidate = (dir == "/" ? "" : dir) + relative;
      if (isStandinFolder(candidate)) return candidate;
    }
    if (dir == "/") return std::nullopt;
    dir = parentOf(dir);
  }
}

std::optional<std::string> foundFolder() {
  if (std::optional<std::string> beside = besideExecutable()) return beside;
#ifdef KUVO_STANDIN_TOOLS_DIR
  if (isStandinFolder(KUVO_STANDIN_TOOLS_DIR)) return std::string(KUVO_STANDIN_TOOLS_DIR);
#endif
  return std::nullopt;
}

const ToolMapping* mappingFor(std::string_view path) {
#ifdef __APPLE__
  (void)path;
  return nullptr;
#else
  for (const ToolMapping& tool : kTools) {
    if (tool.realPath == path) return &tool;
  }
  return nullptr;
#endif
}

}  // namespace

std::optional<std::string> StandinToolsDir() {
  if (const char* override = std::getenv("KUVO_STANDIN_TOOLS");
      override != nullptr && *override != 0) {
    return std::string(override);
  }
  // The executable and the build do not move while the process runs.
  static const std::optional<std::string> found = foundFolder();
  return found;
}

bool IsStandinTool(std::string_view path) {
  return mappingFor(path) != nullptr && StandinToolsDir().has_value();
}

bool SystemAppPresent(std::string_view path) {
#ifndef __APPLE__
  if (const char* apps = std::getenv("KUVO_STANDIN_APPS"); apps != nullptr) {
    std::string_view list(apps);
    while (!list.empty()) {
      size_t colon = list.find(':');
      if (list.substr(0, colon) == path) return true;
      if (colon == std::string_view::npos) break;
      list.remove_prefix(colon + 1);
    }
  }
#endif
  struct stat info;
  return stat(std::string(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string SystemToolPath(std::string_view path) {
  const ToolMapping* tool = mappingFor(path);
  if (tool == nullptr) return std::string(path);
  std::optional<std::string> dir = StandinToolsDir();
  if (!dir) return std::string(path);
  return *dir + "/" + std::string(tool->standin);
}

}  // namespace base
