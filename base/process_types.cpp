// The plain values of the process layer: streams, exit statuses, environments.

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "base/process.h"

// POSIX has the program declare this variable itself; glibc's unistd.h declares it only under
// _GNU_SOURCE, and repeating the declaration does no harm.
extern char** environ;

namespace base {

BASE_DEFINE_ERROR(errNotFound, "executable file not found in $PATH")
BASE_DEFINE_ERROR(errWaitDelay, "exec: WaitDelay expired before I/O complete")

const Error& ErrNotFound() { return errNotFound(); }
const Error& ErrWaitDelay() { return errWaitDelay(); }

std::vector<std::string> Environ() {
  std::vector<std::string> vars;
  // The array ends with a null pointer, and environ itself is null after clearenv, so both are
  // tested; either way an empty environment gives an empty vector. The strings are copies, which
  // later setenv calls leave alone.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    vars.emplace_back(*entry);
  return vars;
}

Input Input::Bytes(std::string bytes) {
  Input input(Kind::Bytes);
  input.bytes_ = std::move(bytes);
  return input;
}

Output Output::Capture(size_t limit) {
  Output output(Kind::Capture);
  // limit_ has two meanings: the capture limit here, the longest line in Lines. Stream leaves it
  // at its default.
  output.limit_ = limit;
  return output;
}

Output Output::Lines(Callback onLine, size_t maxLine) {
  Output output(Kind::Lines);
  output.callback_ = std::move(onLine);
  output.limit_ = maxLine;
  return output;
}

Output Output::Stream(Callback onChunk) {
  Output output(Kind::Stream);
  output.callback_ = std::move(onChunk);
  return output;
}

namespace {

// The words Go's runtime uses for the signals a child commonly dies of.
std::string signalText(int sig) {
  switch (sig) {
    case SIGHUP:
      return "hangup";
    case SIGINT:
      return "interrupt";
    case SIGQUIT:
      return "quit";
    case SIGILL:
      return "illegal instruction";
    case SIGTRAP:
      return "trace/breakpoint trap";
    case SIGABRT:
      return "aborted";
    case SIGBUS:
      return "bus error";
    case SIGFPE:
      return "floating point exception";
    case SIGKILL:
      return "killed";
    case SIGUSR1:
      return "user defined signal 1";
    case SIGSEGV:
      return "segmentation fault";
    case SIGUSR2:
      return "user defined signal 2";
    case SIGPIPE:
      return "broken pipe";
    case SIGALRM:
      return "alarm clock";
    case SIGTERM:
      return "terminated";
    default:
      return fmt::format("signal {}", sig);
  }
}

}  // namespace

// An exit code is looked at before a signal: code 2 gives "exit status 2", death by SIGKILL gives
// "signal: killed".
std::string ExitStatus::String() const {
  if (Exited()) return fmt::format("exit status {}", Code);
  if (Signal != 0) return "signal: " + signalText(Signal);
  return "exit status unknown";
}

// The order of the tests decides which cause is reported when several apply. A failed status hides
// both a context error and output left open, so ContextErr shows only when the child itself
// succeeded. An empty Error means that none of the three applies.
Error ProcessResult::Err() const {
  if (!Status.Success()) return Error::WithPayload(ExitError{Status}, Status.String());
  if (ContextErr) return ContextErr;
  if (OutputLeftOpen) return ErrWaitDelay();
  return {};
}

}  // namespace base
