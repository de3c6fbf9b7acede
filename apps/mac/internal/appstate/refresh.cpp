#include <utility>

#include "apps/mac/internal/appstate/state.h"

namespace kuvo::appstate {

void State::RefreshOff(const base::Context& ctx, const std::string& kind,
                       std::function<void(const base::Context&)> work) {
  {
    std::lock_guard lock(mu_);
    frames_.ctx.insert_or_assign(kind, ctx);
    if (frames_.running[kind]) {
      frames_.again[kind] = true;
      return;
    }
    frames_.running[kind] = true;
  }
  spawn("refresh " + kind,
        [this, kind, work = std::move(work), ctx] { refreshWorker(kind, work, ctx); });
}

void State::refreshWorker(const std::string& kind, std::function<void(const base::Context&)> work,
                          base::Context ctx) {
  for (;;) {
    work(ctx);
    std::lock_guard lock(mu_);
    const base::Context latest = frames_.ctx[kind];
    const bool more = frames_.again[kind] && !latest.Done();
    frames_.again[kind] = false;
    if (!more) {
      frames_.running[kind] = false;
      frames_.ctx.erase(kind);
      return;
    }
    ctx = latest;
  }
}

}  // namespace kuvo::appstate
