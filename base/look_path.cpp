// Finding a program by name in PATH.

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "base/os_error.h"
#include "base/process.h"
#include "base/process_internal.h"

namespace base {
namespace {

// Zero when `path` is a file that may be executed, else the errno that says why not.
int executableProblem(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return errno;
  if (S_ISDIR(info.st_mode)) return EISDIR;
  if ((info.st_mode & 0111) == 0) return EACCES;
  return 0;
}

Error problemError(std::string_view file, int problem) {
  std::string message = fmt::format("exec: {:?}: {}", file, ErrnoText(problem));
  if (problem == ENOENT || problem == ENOTDIR)
    return Error::Wrapping(std::move(message), ErrNotFound());
  if (problem == EACCES || problem == EISDIR)
    return Error::Wrapping(std::move(message), ErrPermission());
  return Error::New(std::move(message));
}

}  // namespace

Result<std::string> LookPath(std::string_view file) {
  if (file.empty()) return Fail(Wrap(ErrNotFound(), "exec: \"\""));
  if (file.find('/') != std::string_view::npos) {
    int problem = executableProblem(std::string(file));
    if (problem != 0) return Fail(problemError(file, problem));
    return std::string(file);
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "";
  while (!dirs.empty()) {
    size_t colon = dirs.find(':');
    std::string_view dir = dirs.substr(0, colon);
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    // A relative entry (the empty one means ".") would run whatever sits in
    // the current folder; such entries are not searched.
    if (dir.empty() || dir.front() != '/') continue;
    std::string candidate = fmt::format("{}/{}", dir, file);
    if (executableProblem(candidate) == 0) return candidate;
  }
  return Fail(Wrap(ErrNotFound(), fmt::format("exec: {:?}", file)));
}

}  // namespace base
