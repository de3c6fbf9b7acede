/*
 * Starts the engine's pair command and blocks until the first of four events: a pairing line, the
 * command's end, the time limit or the end of the caller's context. The output callback, the
 * waiter thread, the timer and the context watch each set a field of one PairShared under its
 * mutex and wake the condition variable. The waiter thread alone reports the command's end, and it
 * goes on running after a caught line has been handed to the caller. The returned PairProcess
 * shares that state, and its Wait reads the outcome from there.
 */
#include "apps/mac/internal/zibcli/pair.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include "apps/mac/internal/zibcli/last_line.h"
#include "apps/mac/locales/deferred.h"
#include "base/go.h"
#include "base/process.h"

namespace kuvo::zibcli {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kPairingPrefix = "zibapp:1:";
// 1 MiB, both the limit given to the line splitter and the size from which onStdoutLine calls a
// line too long.
constexpr size_t kMaxStdoutLine = 1 << 20;

// What the reader, the waiter and the caller share about one pair command.
struct PairShared {
  std::mutex mu;
  std::condition_variable cv;
  // Guarded by mu.
  std::optional<std::string> caught;  // the queue of one slot
  // Goes from true to false once, at the first match or at a line that is too long, so at most one
  // line is ever caught.
  bool searching = true;
  bool done = false;    // the command ended and its output is read
  // Set under the same lock as done and just before it, so it means something only once done is
  // true.
  base::Error failure;  // how it ended, when it failed
  bool timedOut = false;
  bool callerEnded = false;
};

class Process final : public PairProcess {
 public:
  Process(std::shared_ptr<PairShared> shared, std::string line)
      : shared_(std::move(shared)), line_(std::move(line)) {}
  std::string PairingString() const override { return line_; }
  base::Error Wait() override {
    std::unique_lock lock(shared_->mu);
    // done is never reset, so Wait can be called again, or from several threads, and gives the
    // same failure.
    shared_->cv.wait(lock, [&] { return shared_->done; });
    return shared_->failure;
  }

 private:
  std::shared_ptr<PairShared> shared_;
  const std::string line_;
};

// The line search: the first standard-output line that begins with the
// prefix, unless a line too long to read came first.
void onStdoutLine(PairShared& shared, std::string_view line) {
  std::lock_guard lock(shared.mu);
  if (!shared.searching) return;
  // Gives up the search without waking the caller, who then learns the outcome from the command's
  // end, the limit or a cancellation.
  if (line.size() >= kMaxStdoutLine) {
    shared.searching = false;
    return;
  }
  if (!line.starts_with(kPairingPrefix)) return;
  shared.searching = false;
  shared.caught = std::string(line);
  shared.cv.notify_all();
}

base::Error exitFailure(const base::ProcessResult& result, const LastLine& stderrLine) {
  const base::Error err = result.Err();
  if (!err) return base::Error();
  // An exit or a signal is told by its status, such as "exit status 2"; any other failure has no
  // such status and is told by its own message.
  const bool ended = result.Status.Exited() || result.Status.Signal != 0;
  const base::Error exited =
      locales::NewError("pairCLIExited", ended ? result.Status.String() : err.Message());
  const std::string summary = stderrLine.Summary();
  if (summary.empty()) return exited;
  return locales::NewError("pairCLIExitDetail", exited, summary);
}

}  // namespace

base::Result<std::shared_ptr<PairProcess>> RunPairCLI(const base::Context& ctx,
                                                      std::string_view fingerprint,
                                                      const PairOptions& options) {
  const Engine engine = options.Where.Locate();
  // A child context: the caller's cancellation reaches the command, while cancel stops the command
  // and leaves the caller's context alone.
  auto [commandCtx, cancel] = base::WithCancel(ctx);
  auto shared = std::make_shared<PairShared>();
  auto stderrLine = std::make_shared<LastLine>();
  base::Command command{
      .Path = engine.Node,
      .Args = {engine.CLI(), "app", "pair", "--local", "--confirm-fingerprint",
               std::string(fingerprint)},
  };
  // The callbacks own their state through shared pointers, because the command can outlive this
  // call.
  command.Stdout = base::Output::Lines(
      [shared](std::string_view line) { onStdoutLine(*shared, line); }, kMaxStdoutLine);
  command.Stderr =
      base::Output::Stream([stderrLine](std::string_view bytes) { stderrLine->Write(bytes); });
  command.KillGrace = 3s;
  base::Result<std::unique_ptr<base::Process>> started =
      base::Process::Start(commandCtx, std::move(command));
  if (!started) {
    // No waiter thread exists yet to release the child context, so it is done here.
    cancel();
    return base::Fail(locales::NewError("cloudCLILaunchFailed"));
  }
  std::shared_ptr<base::Process> process = std::move(*started);
  base::GoThread("pair cli waiter", [process, shared, stderrLine, cancel] {
    const base::ProcessResult result = process->Wait();
    // Built after the process has been waited for, so that the summary covers its error output,
    // and before the lock is taken.
    const base::Error failure = exitFailure(result, *stderrLine);
    cancel();
    std::lock_guard lock(shared->mu);
    shared->failure = failure;
    shared->done = true;
    shared->cv.notify_all();
  });

  base::Clock& clock = options.Clock != nullptr ? *options.Clock : base::RealClock();
  std::shared_ptr<base::Timer> limit = clock.AfterFunc(kPairLineLimit, [shared] {
    std::lock_guard lock(shared->mu);
    shared->timedOut = true;
    shared->cv.notify_all();
  });
  std::function<bool()> stopWatch = ctx.AfterDone([shared] {
    std::lock_guard lock(shared->mu);
    shared->callerEnded = true;
    shared->cv.notify_all();
  });
  {
    std::unique_lock lock(shared->mu);
    // The predicate reads flags, so an event that came before this wait began is not lost.
    shared->cv.wait(lock, [&] {
      return shared->caught || shared->done || shared->timedOut || shared->callerEnded;
    });
  }
  limit->Stop();
  stopWatch();
  // The caller's context is the parent of the command's, so a command that
  // the caller's cancellation ended reads as cancelled, not as failed.
  const bool callerEnded = ctx.Done();
  std::unique_lock lock(shared->mu);
  // A caught line wins over everything else: a command that printed it and exited at once still
  // gives a PairProcess, and Wait tells how it ended.
  if (shared->caught) return std::make_shared<Process>(shared, *shared->caught);
  if (shared->done && !callerEnded) {
    if (shared->failure) return base::Fail(shared->failure);
    return base::Fail(locales::NewError("pairCLIConnectionMissing"));
  }
  const bool timedOut = shared->timedOut && !callerEnded;
  // cancel runs without the mutex, so nothing it sets off can block on this thread. The wait that
  // follows means that the command has ended before the error is returned.
  lock.unlock();
  cancel();
  lock.lock();
  shared->cv.wait(lock, [&] { return shared->done; });
  return base::Fail(locales::NewError(timedOut ? "pairCLITimeout" : "stateConnectionCanceled"));
}

}  // namespace kuvo::zibcli
