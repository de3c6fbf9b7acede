// Starting, signalling and reaping children (see process.h).
//
// Each child gets a reaper thread, which waits for it to end and collects its
// status, and, when any stream is piped, a pump thread (process_pump.cpp). The
// reaper first waits with WNOWAIT and only reaps under the state's lock, so a
// signal sent under that lock can never reach a recycled pid.

#include "base/process.h"

#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/os_error.h"
#include "base/pipe_signal.h"
#include "base/process_internal.h"
#include "base/system_tools.h"

namespace base {

struct Process::State {
  // Fixed before any thread starts.
  int pid = -1;
  int groupID = 0;            // the group SignalGroup reaches; 0: none of its own
  bool cancelsGroup = false;  // cancellation signals the group, not only the child
  Duration killGrace{};
  Duration waitDelay{};
  Context ctx;
  detail::CallbackGate gate;

  // Held while writing, so Close never pulls the fd from under a writer.
  // Never held together with mu.
  std::mutex stdinMu;
  int stdinFd = -1;

  std::mutex mu;  // guards everything below
  std::condition_variable changed;
  bool exited = false;  // set, under mu, just before the child is reaped
  ExitStatus status;
  bool pumpDone = true;
  detail::PumpResult pumped;
  int wakeFd = -1;  // writing end of the pump's wake pipe
  bool terminated = false;
  bool killed = false;
  Error contextErr;
  std::function<bool()> stopWatch;  // unregisters the context callback
  std::shared_ptr<Timer> killTimer;
  std::shared_ptr<Timer> delayTimer;
};

namespace {

using StatePtr = std::shared_ptr<Process::State>;
using WeakState = std::weak_ptr<Process::State>;

// Sends a cancellation signal; mu must be held and the child not yet reaped.
void sendCancelSignal(Process::State& state, int sig) {
  kill(state.cancelsGroup ? -state.pid : state.pid, sig);
}

// Arms fn on the context's clock and keeps the timer in `slot`, unless the
// flag `over` turned true meanwhile (then the timer is stopped at once). The
// clock is called without mu held, since a timer may fire on the spot.
void armTimer(Process::State& state, Duration delay, std::function<void()> fn,
              std::shared_ptr<Timer> Process::State::*slot, bool Process::State::*over) {
  std::shared_ptr<Timer> timer = state.ctx.clock().AfterFunc(delay, std::move(fn));
  std::unique_lock lock(state.mu);
  if (!(state.*over)) {
    state.*slot = std::move(timer);
    return;
  }
  lock.unlock();
  timer->Stop();
}

void killAfterGrace(const WeakState& weak) {
  StatePtr state = weak.lock();
  if (!state) return;
  std::lock_guard lock(state->mu);
  if (state->exited) return;
  sendCancelSignal(*state, SIGKILL);
  state->killed = true;
}

void onContextDone(const WeakState& weak) {
  StatePtr state = weak.lock();
  if (!state) return;
  Error err = state->ctx.Err();
  bool armKill = state->killGrace > Duration::zero();
  {
    std::lock_guard lock(state->mu);
    if (state->exited) return;
    state->contextErr = err;
    if (armKill) {
      sendCancelSignal(*state, SIGTERM);
      state->terminated = true;
    } else {
      sendCancelSignal(*state, SIGKILL);
      state->killed = true;
    }
  }
  if (!armKill) return;
  armTimer(
      *state, state->killGrace, [weak] { killAfterGrace(weak); }, &Process::State::killTimer,
      &Process::State::exited);
}

void wakePump(const WeakState& weak) {
  StatePtr state = weak.lock();
  if (!state) return;
  std::lock_guard lock(state->mu);
  if (state->pumpDone || state->wakeFd < 0) return;
  char byte = 0;
  [[maybe_unused]] ssize_t n = write(state->wakeFd, &byte, 1);
}

ExitStatus statusFrom(int wstatus) {
  ExitStatus status;
  if (WIFEXITED(wstatus)) status.Code = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) status.Signal = WTERMSIG(wstatus);
  return status;
}

void reap(const StatePtr& state) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(state->pid), &info, WEXITED | WNOWAIT) != 0 &&
         errno == EINTR) {
  }
  std::function<bool()> stopWatch;
  std::shared_ptr<Timer> killTimer;
  bool armDelay = false;
  {
    std::lock_guard lock(state->mu);
    state->exited = true;
    int wstatus = 0;
    pid_t reaped;
    do {
      reaped = waitpid(state->pid, &wstatus, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == state->pid) state->status = statusFrom(wstatus);
    stopWatch = std::move(state->stopWatch);
    killTimer = std::move(state->killTimer);
    armDelay = !state->pumpDone && state->waitDelay > Duration::zero();
    state->changed.notify_all();
  }
  if (stopWatch) stopWatch();
  if (killTimer) killTimer->Stop();
  if (!armDelay) return;
  WeakState weak = state;
  armTimer(
      *state, state->waitDelay, [weak] { wakePump(weak); }, &Process::State::delayTimer,
      &Process::State::pumpDone);
}

void pump(const StatePtr& state, int wakeRead, int stdinFd, std::string stdinBytes,
          detail::PumpStream out, detail::PumpStream err) {
  detail::PumpResult result = detail::RunPump(wakeRead, stdinFd, std::move(stdinBytes),
                                              std::move(out), std::move(err), state->gate);
  std::shared_ptr<Timer> delayTimer;
  {
    std::lock_guard lock(state->mu);
    state->pumped = std::move(result);
    state->pumpDone = true;
    close(state->wakeFd);
    state->wakeFd = -1;
    delayTimer = std::move(state->delayTimer);
    state->changed.notify_all();
  }
  if (delayTimer) delayTimer->Stop();
}

// Writes all of data to a blocking pipe; a reader that went away costs EPIPE,
// not the process-killing SIGPIPE.
Result<void> writeAll(int fd, std::string_view data) {
  PipeSignalHeld held;
  while (!data.empty()) {
    ssize_t n = write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(Errorf("exec: write stdin: {}", ErrnoText(errno)));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return Ok();
}

// A close-on-exec pipe whose ends are never 0, 1 or 2, which the child's
// file actions reuse.
Result<std::pair<int, int>> makePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return Fail(Errorf("exec: pipe: {}", ErrnoText(errno)));
  for (int& fd : fds) {
    if (fd > 2) continue;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    close(fd);
    fd = moved;
  }
  if (fds[0] < 0 || fds[1] < 0) {
    int err = errno;
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
    return Fail(Errorf("exec: pipe: {}", ErrnoText(err)));
  }
  return std::pair(fds[0], fds[1]);
}

void setNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

std::string_view nameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Applies entries over base: the last value of a name wins; with `removals`,
// an entry without "=" drops the name.
std::vector<std::string> mergeEnv(std::vector<std::string> base,
                                  const std::vector<std::string>& entries, bool removals) {
  std::vector<std::string> merged;
  std::map<std::string, size_t, std::less<>> index;
  std::vector<bool> dropped;
  auto apply = [&](const std::string& entry, bool mayRemove) {
    bool remove = mayRemove && entry.find('=') == std::string::npos;
    std::string name(nameOf(entry));
    auto found = index.find(name);
    if (found == index.end()) {
      if (remove) return;
      index.emplace(name, merged.size());
      merged.push_back(entry);
      dropped.push_back(false);
      return;
    }
    merged[found->second] = entry;
    dropped[found->second] = remove;
  };
  for (const std::string& entry : base) apply(entry, false);
  for (const std::string& entry : entries) apply(entry, removals);
  std::vector<std::string> result;
  for (size_t i = 0; i < merged.size(); ++i) {
    if (!dropped[i]) result.push_back(std::move(merged[i]));
  }
  return result;
}

std::vector<std::string> childEnv(const Environment& env, bool standin) {
  std::vector<std::string> vars;
  switch (env.mode) {
    case Environment::Mode::Inherit:
      return Environ();
    case Environment::Mode::Replace:
      vars = mergeEnv({}, env.vars, false);
      break;
    case Environment::Mode::InheritWith:
      vars = mergeEnv(Environ(), env.vars, true);
      break;
  }
  if (!standin) return vars;
  // A stand-in still finds its log and folders when the caller gave the
  // real tool a narrower environment.
  std::vector<std::string> passed;
  for (const std::string& entry : Environ()) {
    if (entry.starts_with("KUVO_STANDIN_")) passed.push_back(entry);
  }
  return mergeEnv(std::move(passed), vars, false);
}

Error spawnError(std::string_view path, int err) {
  std::string message = fmt::format("exec: {:?}: {}", path, ErrnoText(err));
  if (err == ENOENT || err == ENOTDIR) return Error::Wrapping(std::move(message), ErrNotFound());
  if (err == EACCES || err == EISDIR) return Error::Wrapping(std::move(message), ErrPermission());
  return Error::New(std::move(message));
}

// The system reads a program's path, its arguments, variables and folder
// each up to its first NUL byte, so that one holding a NUL would reach the
// child cut short, saying less than the caller asked (a text handed on to be
// typed would lose its end, and the run would still succeed); Start refuses
// such a command instead.
bool holdsNUL(const Command& cmd) {
  auto nul = [](std::string_view s) { return s.find('\0') != std::string_view::npos; };
  return nul(cmd.Path) || nul(cmd.Dir) || std::ranges::any_of(cmd.Args, nul) ||
         std::ranges::any_of(cmd.Env.vars, nul);
}

bool isPiped(Output::Kind kind) {
  return kind == Output::Kind::Capture || kind == Output::Kind::Lines ||
         kind == Output::Kind::Stream;
}

// Every fd made for one start; whatever is still held when it goes away is
// closed, so a failed start leaks nothing.
struct Fds {
  int stdinChild = -1, stdinOurs = -1;
  int outChild = -1, outOurs = -1;
  int errChild = -1, errOurs = -1;
  int wakeRead = -1, wakeWrite = -1;

  ~Fds() {
    for (int fd :
         {stdinChild, stdinOurs, outChild, outOurs, errChild, errOurs, wakeRead, wakeWrite}) {
      if (fd >= 0) close(fd);
    }
  }
  static int take(int& fd) { return std::exchange(fd, -1); }
  void closeChildEnds() {
    for (int* fd : {&stdinChild, &outChild, &errChild}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
};

// posix_spawn's attribute and file-action objects, destroyed on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

void addOutput(SpawnSetup& setup, const Output& output, int childFd, int targetFd) {
  switch (output.kind()) {
    case Output::Kind::Discard:
      posix_spawn_file_actions_addopen(&setup.actions, targetFd, "/dev/null", O_WRONLY, 0);
      return;
    case Output::Kind::Inherit:
      return;
    case Output::Kind::SameAsStdout:
      posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, targetFd);
      return;
    case Output::Kind::Capture:
    case Output::Kind::Lines:
    case Output::Kind::Stream:
      posix_spawn_file_actions_adddup2(&setup.actions, childFd, targetFd);
      return;
  }
}

}  // namespace

Process::Process(std::shared_ptr<State> state) : state_(std::move(state)) {}

Process::~Process() {
  if (waited_) return;
  state_->gate.Close();
  CloseStdin();
}

int Process::Pid() const { return state_->pid; }

Result<std::unique_ptr<Process>> Process::Start(const Context& ctx, Command cmd) {
  if (ctx.Done()) return Fail(ctx.Err());
  if (cmd.Path.empty()) return Fail(Error::New("exec: no command"));
  if (holdsNUL(cmd)) return Fail(spawnError(cmd.Path, EINVAL));
  if (cmd.Stdout.kind() == Output::Kind::SameAsStdout)
    base::Fatal("exec: Output::SameAsStdout is only for Stderr");

  std::string resolved = cmd.Path;
  if (cmd.Path.find('/') == std::string::npos) {
    Result<std::string> found = LookPath(cmd.Path);
    if (!found) return Fail(found.error());
    resolved = *std::move(found);
  }
  bool standin = IsStandinTool(resolved);
  std::string program = SystemToolPath(resolved);
  if (!cmd.Dir.empty()) {
    struct stat info;
    int problem = stat(cmd.Dir.c_str(), &info) != 0 ? errno : (S_ISDIR(info.st_mode) ? 0 : ENOTDIR);
    if (problem != 0) return Fail(Errorf("exec: chdir {:?}: {}", cmd.Dir, ErrnoText(problem)));
  }

  Fds fds;
  bool stdinPiped = cmd.Stdin.kind() == Input::Kind::Pipe ||
                    (cmd.Stdin.kind() == Input::Kind::Bytes && !cmd.Stdin.bytes().empty());
  if (stdinPiped) {
    Result<std::pair<int, int>> pipe = makePipe();
    if (!pipe) return Fail(pipe.error());
    std::tie(fds.stdinChild, fds.stdinOurs) = *pipe;
  }
  bool outPiped = isPiped(cmd.Stdout.kind());
  bool errPiped = isPiped(cmd.Stderr.kind());
  if (outPiped) {
    Result<std::pair<int, int>> pipe = makePipe();
    if (!pipe) return Fail(pipe.error());
    std::tie(fds.outOurs, fds.outChild) = *pipe;
  }
  if (errPiped) {
    Result<std::pair<int, int>> pipe = makePipe();
    if (!pipe) return Fail(pipe.error());
    std::tie(fds.errOurs, fds.errChild) = *pipe;
  }
  bool bytesIn = cmd.Stdin.kind() == Input::Kind::Bytes && stdinPiped;
  bool pumped = outPiped || errPiped || bytesIn;
  if (pumped) {
    Result<std::pair<int, int>> pipe = makePipe();
    if (!pipe) return Fail(pipe.error());
    std::tie(fds.wakeRead, fds.wakeWrite) = *pipe;
  }

  SpawnSetup setup;
  switch (cmd.Stdin.kind()) {
    case Input::Kind::Null:
      posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
      break;
    case Input::Kind::Bytes:
    case Input::Kind::Pipe:
      if (stdinPiped) {
        posix_spawn_file_actions_adddup2(&setup.actions, fds.stdinChild, STDIN_FILENO);
      } else {
        posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
      }
      break;
    case Input::Kind::Inherit:
      break;
  }
  addOutput(setup, cmd.Stdout, fds.outChild, STDOUT_FILENO);
  addOutput(setup, cmd.Stderr, fds.errChild, STDERR_FILENO);
  if (!cmd.Dir.empty()) posix_spawn_file_actions_addchdir_np(&setup.actions, cmd.Dir.c_str());
  // Our own fds are close-on-exec, but a library's may not be.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&setup.attr, &none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.attr, &defaults);
  if (cmd.Group != ProcessGroup::Inherit) {
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&setup.attr, cmd.Group == ProcessGroup::New ? 0 : cmd.GroupID);
  }
  posix_spawnattr_setflags(&setup.attr, flags);

  std::vector<std::string> env = childEnv(cmd.Env, standin);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<char*> argv;
  argv.push_back(cmd.Path.data());
  for (std::string& arg : cmd.Args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  int spawned =
      posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attr, argv.data(), envp.data());
  if (spawned != 0) return Fail(spawnError(resolved, spawned));
  fds.closeChildEnds();

  auto state = std::make_shared<State>();
  state->pid = pid;
  state->groupID =
      cmd.Group == ProcessGroup::New ? pid : (cmd.Group == ProcessGroup::Join ? cmd.GroupID : 0);
  state->cancelsGroup = cmd.Group == ProcessGroup::New;
  state->killGrace = cmd.KillGrace;
  state->waitDelay = cmd.WaitDelay;
  state->ctx = ctx;
  if (cmd.Stdin.kind() == Input::Kind::Pipe) state->stdinFd = Fds::take(fds.stdinOurs);
  if (pumped) {
    state->pumpDone = false;
    state->wakeFd = Fds::take(fds.wakeWrite);
    if (bytesIn) setNonBlocking(fds.stdinOurs);
    if (outPiped) setNonBlocking(fds.outOurs);
    if (errPiped) setNonBlocking(fds.errOurs);
    std::thread(pump, state, Fds::take(fds.wakeRead), bytesIn ? Fds::take(fds.stdinOurs) : -1,
                bytesIn ? cmd.Stdin.bytes() : std::string(),
                detail::PumpStream{outPiped ? Fds::take(fds.outOurs) : -1, std::move(cmd.Stdout)},
                detail::PumpStream{errPiped ? Fds::take(fds.errOurs) : -1, std::move(cmd.Stderr)})
        .detach();
  }
  std::thread(reap, state).detach();

  WeakState weak = state;
  std::function<bool()> stopWatch = ctx.AfterDone([weak] { onContextDone(weak); });
  {
    std::lock_guard lock(state->mu);
    if (!state->exited) state->stopWatch = std::exchange(stopWatch, nullptr);
  }
  if (stopWatch) stopWatch();
  return std::unique_ptr<Process>(new Process(std::move(state)));
}

Result<void> Process::Signal(int sig) {
  std::lock_guard lock(state_->mu);
  if (state_->exited) return Fail(Error::New("exec: process already finished"));
  if (kill(state_->pid, sig) != 0) return Fail(Errorf("exec: signal: {}", ErrnoText(errno)));
  return Ok();
}

Result<void> Process::SignalGroup(int sig) {
  if (state_->groupID <= 0)
    return Fail(Error::New("exec: the child has no process group of its own"));
  if (kill(-state_->groupID, sig) != 0) {
    return Fail(Errorf("exec: signal group {}: {}", state_->groupID, ErrnoText(errno)));
  }
  return Ok();
}

Result<void> Process::WriteStdin(std::string_view data) {
  std::lock_guard lock(state_->stdinMu);
  if (state_->stdinFd < 0) return Fail(Error::New("exec: write stdin: the pipe is closed"));
  return writeAll(state_->stdinFd, data);
}

void Process::CloseStdin() {
  std::lock_guard lock(state_->stdinMu);
  if (state_->stdinFd >= 0) close(state_->stdinFd);
  state_->stdinFd = -1;
}

ProcessResult Process::Wait() {
  if (waited_) base::Fatal("exec: Process::Wait called twice");
  waited_ = true;
  {
    std::unique_lock lock(state_->mu);
    state_->changed.wait(lock, [&] { return state_->exited; });
  }
  CloseStdin();
  std::unique_lock lock(state_->mu);
  state_->changed.wait(lock, [&] { return state_->pumpDone; });
  ProcessResult result;
  result.Status = state_->status;
  result.Stdout = std::move(state_->pumped.stdoutBytes);
  result.Stderr = std::move(state_->pumped.stderrBytes);
  result.StdoutTruncated = state_->pumped.stdoutTruncated;
  result.StderrTruncated = state_->pumped.stderrTruncated;
  result.OutputLeftOpen = state_->pumped.leftOpen;
  result.Terminated = state_->terminated;
  result.Killed = state_->killed;
  result.ContextErr = state_->contextErr;
  return result;
}

Result<ProcessResult> Run(const Context& ctx, Command cmd) {
  Result<std::unique_ptr<Process>> process = Process::Start(ctx, std::move(cmd));
  if (!process) return Fail(process.error());
  return (*process)->Wait();
}

}  // namespace base
