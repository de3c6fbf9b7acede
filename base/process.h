#pragma once

// Process runs other programs: no shell, an explicit argument list, a chosen
// environment and working folder, standard input from bytes or a pipe the
// caller writes, and standard output and error discarded, inherited, captured
// (up to a cap) or streamed to a callback.
//
//   base::Command cmd{.Path = "/usr/bin/defaults", .Args = {"read", "-g", "AppleLocale"}};
//   cmd.Stdout = base::Output::Capture();
//   base::Result<base::ProcessResult> run = base::Run(ctx, std::move(cmd));
//   if (!run) return base::Fail(run.error());       // it could not start
//   if (base::Error err = run->Err()) ...            // it failed ("exit status 1")
//
// The context bounds the child: when it ends first the child gets SIGTERM and,
// KillGrace later (on the context's clock), SIGKILL; the result says which were
// sent. Every child is reaped by the library, also when nobody waits for it.
// A few macOS system tools run by absolute path are answered by stand-ins on
// other systems (see system_tools.h); callers name the real paths.
//
// Thread contract: Process is thread-safe. Output callbacks run on one
// library-owned thread per child, one call at a time, and must not destroy the
// Process they belong to.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "base/context.h"
#include "base/error.h"
#include "base/os_error.h"

namespace base {

// "executable file not found in $PATH": wrapped by the start failure of a
// program that does not exist (base::Is finds it). A program that may not be
// executed wraps ErrPermission (os_error.h) instead.
const Error& ErrNotFound();
// "exec: WaitDelay expired before I/O complete": the child ended with success
// but something it started kept its output open past WaitDelay.
const Error& ErrWaitDelay();

// The environment a child gets.
struct Environment {
  enum class Mode { Inherit, Replace, InheritWith };
  Mode mode = Mode::Inherit;
  // "NAME=value" entries. With InheritWith an entry replaces or adds that
  // variable, and an entry without "=" removes the variable of that name.
  std::vector<std::string> vars;

  // This process's environment as it is when the child starts.
  static Environment Inherit() { return {}; }
  // Exactly `vars`; a name given twice keeps its last value.
  static Environment Replace(std::vector<std::string> vars) {
    return {Mode::Replace, std::move(vars)};
  }
  // This process's environment changed by `overrides`.
  static Environment InheritWith(std::vector<std::string> overrides) {
    return {Mode::InheritWith, std::move(overrides)};
  }
};

// This process's environment as "NAME=value" entries, in its own order.
std::vector<std::string> Environ();

// Where a child's standard input comes from.
class Input {
 public:
  enum class Kind { Null, Bytes, Pipe, Inherit };

  // Reads nothing (the null device). The default.
  static Input Null() { return Input(Kind::Null); }
  // Reads `bytes`, then end of file. A child that stops reading early is fine.
  static Input Bytes(std::string bytes);
  // A pipe that the caller writes with Process::WriteStdin and closes with
  // Process::CloseStdin (Wait closes it too, once the child has exited).
  static Input Pipe() { return Input(Kind::Pipe); }
  // This process's own standard input.
  static Input Inherit() { return Input(Kind::Inherit); }

  Input() = default;
  Kind kind() const { return kind_; }
  const std::string& bytes() const { return bytes_; }

 private:
  explicit Input(Kind kind) : kind_(kind) {}
  Kind kind_ = Kind::Null;
  std::string bytes_;
};

// Where a child's standard output or standard error goes.
class Output {
 public:
  enum class Kind { Discard, Inherit, Capture, Lines, Stream, SameAsStdout };
  using Callback = std::function<void(std::string_view)>;
  static constexpr size_t kDefaultCaptureLimit = 16 << 20;
  static constexpr size_t kDefaultMaxLine = 1 << 20;

  // The null device. The default.
  static Output Discard() { return Output(Kind::Discard); }
  // This process's own stream of the same number.
  static Output Inherit() { return Output(Kind::Inherit); }
  // Collected into the ProcessResult, at most `limit` bytes; the rest is read
  // and dropped (the child never blocks on a full pipe) and the result says so.
  static Output Capture(size_t limit = kDefaultCaptureLimit);
  // Each line, without its "\n" (and a "\r" before it), goes to `onLine`; a
  // last line without a newline is delivered at the end; a line longer than
  // `maxLine` bytes arrives in pieces of `maxLine`.
  static Output Lines(Callback onLine, size_t maxLine = kDefaultMaxLine);
  // The bytes as they arrive, in chunks of any size.
  static Output Stream(Callback onChunk);
  // Only for Stderr: the same destination as Stdout, through the same pipe,
  // so the two keep their order (what a terminal would show).
  static Output SameAsStdout() { return Output(Kind::SameAsStdout); }

  Output() = default;
  Kind kind() const { return kind_; }
  size_t limit() const { return limit_; }
  const Callback& callback() const { return callback_; }

 private:
  explicit Output(Kind kind) : kind_(kind) {}
  Kind kind_ = Kind::Discard;
  size_t limit_ = 0;
  Callback callback_;
};

// The process group a child runs in.
enum class ProcessGroup {
  Inherit,  // this process's group
  New,      // a new group that the child leads (its id is the child's pid)
  Join,     // the existing group Command::GroupID
};

// What to run and how. Only Path is required.
struct Command {
  // The program: a path (relative ones from Dir), or a bare name looked up in
  // this process's PATH with LookPath.
  std::string Path;
  // The arguments after the program's name.
  std::vector<std::string> Args;
  Environment Env;
  // The working folder; empty means this process's.
  std::string Dir;
  Input Stdin;
  Output Stdout;
  Output Stderr;
  ProcessGroup Group = ProcessGroup::Inherit;
  int GroupID = 0;
  // Between SIGTERM and SIGKILL when the context ends; zero or less sends
  // SIGKILL at once. Signals go to the child's group when it leads one (New),
  // else to the child alone.
  Duration KillGrace = std::chrono::seconds(3);
  // How long Wait lets the output stay open after the child has exited (a
  // grandchild may hold it); zero waits for as long as it takes.
  Duration WaitDelay = Duration::zero();
};

// How a child ended.
struct ExitStatus {
  int Code = -1;   // the exit status when it exited, else -1
  int Signal = 0;  // the signal that ended it, else 0

  bool Exited() const { return Code >= 0; }
  bool Success() const { return Code == 0; }
  // "exit status 2", "signal: killed", "signal: terminated".
  std::string String() const;
};

// The payload of the error that a failed exit status turns into.
struct ExitError {
  ExitStatus Status;
};

// Everything known once a child has ended and its output has closed.
struct ProcessResult {
  ExitStatus Status;
  std::string Stdout;  // captured bytes (Output::Capture), with stderr under SameAsStdout
  std::string Stderr;
  bool StdoutTruncated = false;  // the capture limit dropped bytes
  bool StderrTruncated = false;
  bool Terminated = false;      // SIGTERM was sent because the context ended
  bool Killed = false;          // SIGKILL was sent because the context ended
  Error ContextErr;             // the context's error when it ended before the child
  bool OutputLeftOpen = false;  // WaitDelay ran out before the output closed

  // The failure, as Go's os/exec words it: an ExitError ("exit status 1",
  // "signal: killed") for an unsuccessful status, else ContextErr when the
  // context ended the child, else ErrWaitDelay when the output stayed open,
  // else null.
  Error Err() const;
};

// A started child. Destroying it without Wait leaves the child running; the
// library still reaps it, and callbacks stop before the destructor returns.
class Process {
 public:
  // Starts cmd bound to ctx. Fails with ctx's error when ctx is already done,
  // and with an "exec: ..." error when the program cannot run, or when its
  // path, an argument, a variable or its folder holds a NUL byte ("invalid
  // argument"), which the child could only be given cut short.
  [[nodiscard]] static Result<std::unique_ptr<Process>> Start(const Context& ctx, Command cmd);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  int Pid() const;

  // Sends sig to the child; fails once it has ended.
  Result<void> Signal(int sig);
  // Sends sig to the child's process group (New or Join), also after the
  // child itself has ended; fails for a child in this process's own group.
  Result<void> SignalGroup(int sig);

  // With Input::Pipe: writes all of data (blocking while the pipe is full).
  // Fails when the child no longer reads or the pipe is closed.
  Result<void> WriteStdin(std::string_view data);
  // Closes the pipe, so the child reads end of file. Idempotent.
  void CloseStdin();

  // Blocks until the child has ended and its output has closed (or WaitDelay
  // ran out). Call at most once.
  ProcessResult Wait();

  struct State;  // shared with the library's threads; defined in process.cpp

 private:
  explicit Process(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
  bool waited_ = false;
};

// Starts cmd and waits for it. Fails only when it cannot start; how it ended
// is in the result (see ProcessResult::Err).
[[nodiscard]] Result<ProcessResult> Run(const Context& ctx, Command cmd);

// The path of the executable `file` in this process's PATH: a name with a "/"
// is checked as it is; relative folders in PATH are skipped. Fails with an
// error wrapping ErrNotFound ("exec: \"x\": executable file not found in $PATH").
[[nodiscard]] Result<std::string> LookPath(std::string_view file);

}  // namespace base
