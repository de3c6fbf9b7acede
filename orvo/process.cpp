/*
 * Collects what the process can find out about itself at start into one static record that Process
 * then hands out. The steps of InitProcess build on each other: the login marker leaves the
 * arguments before they serve as fallback for the executable's path, and the working directory is
 * read before that path is made absolute.
 */
#include "orvo/process.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <system_error>

#include "base/filepath.h"
#include "orvo/i18n/catalog.h"
#include "orvo/locale.h"

namespace orvo {
namespace {

// The build's production marker: release builds define it as "1".
#ifndef ORVO_PRODUCTION_MARKER
#define ORVO_PRODUCTION_MARKER ""
#endif

// Allocated once and never deleted, so references to the record stay valid even while static
// destructors run.
ProcessFacts& facts() {
  static ProcessFacts* recorded = new ProcessFacts();
  return *recorded;
}

std::string currentDirectory() {
  std::string dir(4096, '\0');
  // Fails when the path and its terminator don't fit the buffer; on success the terminator is
  // there for the resize to find.
  if (getcwd(dir.data(), dir.size()) == nullptr) return "";
  dir.resize(dir.find('\0'));
  return dir;
}

// The path the process was started from; the kernel's link is absolute, the
// first argument the fallback.
std::string executablePath(const std::vector<std::string>& args) {
  std::string path(4096, '\0');
  ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path silently and adds no terminator, so a length that fills the buffer
  // counts as failure.
  if (length > 0 && static_cast<size_t>(length) < path.size()) {
    path.resize(static_cast<size_t>(length));
    return path;
  }
  return args.empty() ? "" : args.front();
}

}  // namespace

void InitProcess(int argc, const char* const* argv) {
  static std::once_flag once;
  std::call_once(once, [&] {
    ProcessFacts& f = facts();
    std::vector<std::string> args(argv, argv + argc);
    LoginArgs login = takeLoginArg(std::move(args));
    f.args = std::move(login.args);
    f.openedAtLogin = login.found;
    // This call also removes the variable, so the answer can't be asked for again later and has to
    // be kept.
    f.development = devMarker(ORVO_PRODUCTION_MARKER);
    f.workingDir = currentDirectory();
    f.executable = absoluteFromStart(executablePath(f.args), f.workingDir);
    f.pid = static_cast<int>(getpid());
    // Catalog lookups without a language follow the application's locale
    // from the entry's first line on.
    i18n::SetLocaleFunc(&currentLocale);
  });
}

const ProcessFacts& Process() { return facts(); }

void EndProcess(int status) {
  // _Exit need not flush, so buffered output could be lost without this.
  std::fflush(nullptr);
  std::_Exit(status);
}

LoginArgs takeLoginArg(std::vector<std::string> args) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] != kLoginArg) continue;
    if (i == 0) break;
    args.erase(args.begin() + static_cast<std::ptrdiff_t>(i));
    return {std::move(args), true};
  }
  return {std::move(args), false};
}

bool devMarker(std::string_view productionMarker) {
  const char* value = std::getenv("ORVO_DEV");
  // The value points into the environment, so it is compared before unsetenv; an unset variable
  // gives null, which a string_view can't take.
  bool requested = value != nullptr && std::string_view(value) == "1";
  unsetenv("ORVO_DEV");
  return requested && productionMarker != "1";
}

std::string absoluteFromStart(std::string_view path, std::string_view workingDir) {
  if (path.empty() || path.front() == '/' || workingDir.empty()) return std::string(path);
  // Just one "./" is dropped and nothing else is normalized: "../x" in "/home/u" gives
  // "/home/u/../x".
  if (path.starts_with("./")) path.remove_prefix(2);
  std::string joined(workingDir);
  joined += '/';
  joined += path;
  return joined;
}

std::string nameFromExecutable(std::string_view executable, std::string_view workingDir) {
  std::string path = absoluteFromStart(executable, workingDir);
  if (!base::filepath::IsAbs(path)) return "OrVo";
  std::string name = base::filepath::Base(path);
  // Removed once and only in lower case: "tool.exe.exe" becomes "tool.exe".
  if (name.ends_with(".exe")) name.resize(name.size() - 4);
  return name;
}

}  // namespace orvo
