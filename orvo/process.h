#pragma once

// Facts about the process that the framework records once at start-up, before
// anything else runs: the arguments with the launched-at-login marker taken
// out, whether the marker was there, whether this is a development run, the
// start-up working directory, the executable's path and the process id.
//
//   int main(int argc, char** argv) {
//     orvo::InitProcess(argc, argv);  // first thing, on the main thread
//     ...
//
// Thread contract: InitProcess runs once on the main thread before other
// threads start; afterwards the facts are read-only and any thread may read
// them. The helpers are pure, except devMarker, which edits the environment.

#include <string>
#include <string_view>
#include <vector>

namespace orvo {

// The argument macOS adds when the application is opened at login.
inline constexpr std::string_view kLoginArg = "--orvo-opened-at-login";

struct ProcessFacts {
  // The process's arguments, the launched-at-login marker removed.
  std::vector<std::string> args;
  // Whether the marker was removed.
  bool openedAtLogin = false;
  // A development run ("ORVO_DEV" exactly "1" in a build that is not production).
  bool development = false;
  // The current directory at start; empty when it could not be read.
  std::string workingDir;
  // The executable's path, made absolute against workingDir when possible.
  std::string executable;
  int pid = 0;
};

// Records the facts; the program's entry calls it first. A second call does nothing.
void InitProcess(int argc, const char* const* argv);
// The recorded facts; empty ones before InitProcess.
const ProcessFacts& Process();
// Ends the process with status once the C streams are flushed, without the
// exit handlers and static destructors: the way out for a program whose
// background threads are never joined, as those would go on using what the
// handlers tear down (a library's static tables, OpenSSL's state). What must
// outlive the process is written before; any thread.
[[noreturn]] void EndProcess(int status);

// The arguments without the first whole argument equal to the marker after
// position 0, and whether one was removed. A marker in position 0 (the
// program's own path) or a second marker stays.
struct LoginArgs {
  std::vector<std::string> args;
  bool found = false;
};
LoginArgs takeLoginArg(std::vector<std::string> args);

// Whether this is a development run: "ORVO_DEV" is exactly "1" and the build's
// production marker is not "1". Removes "ORVO_DEV" from the environment in
// every case, so child processes never inherit it.
bool devMarker(std::string_view productionMarker);

// A path made absolute against the start-up working directory: a relative
// path is joined to it with "/" after a leading "./" is dropped. Stays
// relative when the directory is unknown (empty).
std::string absoluteFromStart(std::string_view path, std::string_view workingDir);

// The application name derived from the executable: its last element without
// a trailing ".exe"; "OrVo" when the path is empty or stays relative.
std::string nameFromExecutable(std::string_view executable, std::string_view workingDir);

}  // namespace orvo
