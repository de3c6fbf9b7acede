/*
 * Runs refresh work on one worker per kind, folding requests that arrive during a run into a
 * single further run. Both methods share the maps in streamArea_.frames, under mu_.
 */
#include <utility>

#include "apps/mac/internal/appstate/state.h"

namespace kuvo::appstate {

void State::RefreshOff(const base::Context& ctx, const std::string& kind,
                       std::function<void(const base::Context&)> work) {
  {
    std::lock_guard lock(mu_);
    streamArea_.frames.ctx.insert_or_assign(kind, ctx);
    // The folded request's work is dropped: the worker repeats its own, with the newest context.
    if (streamArea_.frames.running[kind]) {
      streamArea_.frames.again[kind] = true;
      return;
    }
    streamArea_.frames.running[kind] = true;
  }
  spawn("refresh " + kind,
        [this, kind, work = std::move(work), ctx] { refreshWorker(kind, work, ctx); });
}

void State::refreshWorker(const std::string& kind, std::function<void(const base::Context&)> work,
                          base::Context ctx) {
  for (;;) {
    work(ctx);
    // Testing again and clearing running under one lock means no request falls between them
    // unserved.
    std::lock_guard lock(mu_);
    const base::Context latest = streamArea_.frames.ctx[kind];
    const bool more = streamArea_.frames.again[kind] && !latest.Done();
    streamArea_.frames.again[kind] = false;
    if (!more) {
      streamArea_.frames.running[kind] = false;
      streamArea_.frames.ctx.erase(kind);
      return;
    }
    ctx = latest;
  }
}

}  // namespace kuvo::appstate
