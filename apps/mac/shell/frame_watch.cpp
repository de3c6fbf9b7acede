/*
 * Tells how long a state change has waited to be drawn by comparing two atomic stamps, without a
 * lock.
 */
#include "apps/mac/shell/frame_watch.h"

namespace kuvo::mac {
namespace {

int64_t unixNanos(base::TimePoint t) { return t.time_since_epoch().count(); }

}  // namespace

void frameWatch::change(base::TimePoint now) {
  int64_t stamp = unixNanos(now);
  for (;;) {
    int64_t seen = changed.load();
    if (drawn.load() < seen) return;
    // The exchange fails if another thread stamped first, or spuriously. Either way both stamps
    // are read again, and a rival's undrawn stamp then ends the loop.
    if (changed.compare_exchange_weak(seen, stamp)) return;
  }
}

void frameWatch::draw(base::TimePoint now) { drawn.store(unixNanos(now)); }

base::Duration frameWatch::held(base::TimePoint now) const {
  int64_t c = changed.load();
  int64_t d = drawn.load();
  if (d >= c) return base::Duration(0);
  return base::Duration(unixNanos(now) - c);
}

}  // namespace kuvo::mac
