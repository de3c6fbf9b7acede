// The frame watchdog and the signal loop.

#include "apps/mac/shell/watchdog.h"

#include <csignal>
#include <utility>

#include "apps/mac/shell/app.h"
#include "base/duration.h"
#include "base/go.h"
#include "base/queue.h"
#include "orvo/app.h"
#include "orvo/signal_notify.h"
#include "orvo/window/window.h"

namespace kuvo::mac {
namespace {

using namespace std::chrono_literals;

const char* boolText(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string roundedSeconds(base::Duration d) {
  auto seconds = std::chrono::round<std::chrono::seconds>(d);
  return base::FormatDuration(seconds);
}

std::array<std::string, 3> windowState(const std::shared_ptr<orvo::Window>& w, base::Clock& clock,
                                       const std::function<void(std::function<void()>)>& start) {
  if (!w) return {"no window", "no window", "no window"};
  // Shared with the task because this function may time out and return first; a late answer then
  // lands in a slot that is still alive and that nobody reads.
  auto answer = std::make_shared<base::Slot<std::array<std::string, 3>>>();
  // One main-thread call asks all three, so a task that is still waiting when
  // the UI thread frees touches nothing once that call has run.
  start([w, answer] {
    std::array<std::string, 3> state = {"?", "?", "?"};  // the queue has shut: no answer
    // The closure writes to state by reference, so the task has to stay here until the UI thread
    // has run it or the queue has refused it.
    orvo::App().onMain([&] {
      state = {boolText(w->IsFocused()), boolText(w->IsVisible()), boolText(w->IsMinimized())};
    });
    answer->Put(std::move(state));
  });
  auto [ctx, cancel] = base::WithTimeout(base::Background(), 2s, &clock);
  std::optional<std::array<std::string, 3>> got = answer->Take(ctx);
  cancel();
  if (!got) return {"?", "?", "?"};
  return *got;
}

// Looks every 5 seconds and reports a stall once it has lasted 15. reported silences the rest of
// that stall; outOfFocus does the same for the quieter line about an unfocused window.
void App::watchFrames(const base::Context& ctx) {
  bool reported = false;
  bool outOfFocus = false;
  base::TimePoint stallStart;
  base::TimePoint lastHang;
  for (;;) {
    if (clock->Sleep(ctx, 5s)) return;
    base::TimePoint t = clock->Now();
    base::Duration held = frames.held(t);
    if (held >= 15s && !reported) {
      auto [focused, visible, minimized] = windowState(
          mainWindow(), *clock, [this](std::function<void()> fn) { run(std::move(fn)); });
      // Only a definite "false" takes this way out. "?" and "no window" go on to the full report,
      // so a blocked UI thread is not mistaken for an unfocused window.
      if (focused == "false") {
        if (!outOfFocus) {
          log.Info("frames held out of focus", "for", roundedSeconds(held), "visible", visible,
                   "minimized", minimized);
          outOfFocus = true;
        }
        // reported stays false, so the window is asked again at the next tick and a stall that
        // goes on after it gains focus is still reported.
        continue;
      }
      std::string stacks;
      // At most one stack report in 10 minutes. The time is noted before the attempt, so a failed
      // one counts too, and stacks is then logged empty.
      if (t - lastHang >= 10min) {
        lastHang = t;
        base::Result<std::string> path =
            logs->Hang("no frame for " + roundedSeconds(held) + " after a change");
        if (path) stacks = *path;
      }
      log.Warn("frames held", "for", roundedSeconds(held), "focused", focused, "visible", visible,
               "minimized", minimized, "stacks", stacks);
      reported = true;
      stallStart = t - held;
      continue;
    }
    // A shorter stall, or one already reported, is still going on; the flags are cleared only when
    // nothing is held.
    if (held != base::Duration(0)) continue;
    if (reported) log.Info("frames resumed", "after", roundedSeconds(t - stallStart));
    reported = false;
    outOfFocus = false;
  }
}

bool App::startWatchFrames() {
  // watchFrames uses logs without checking it, so the thread must not start without a log store.
  if (!logs) return false;
  // The background context is never cancelled, so the loop does not end by itself and this App has
  // to outlive it.
  base::GoThread("kuvo-frames", [this] { watchFrames(base::Background()); });
  return true;
}

void App::onSignals() {
  auto signals = std::make_shared<base::Slot<int>>();
  orvo::NotifySignals(signals, {SIGUSR1, SIGHUP});
  // The loop keeps copies: it outlives any App a test makes.
  base::GoThread("kuvo-signals", [log = log, logs = logs, signals] {
    for (;;) {
      int sig = signals->Take();
      if (sig == SIGHUP) {
        log.Warn("SIGHUP ignored");
        continue;
      }
      if (sig != SIGUSR1 || !logs) continue;
      base::Result<std::string> path = logs->Heap();
      if (path) log.Info("heap profile", "path", *path);
    }
  });
}

}  // namespace kuvo::mac
