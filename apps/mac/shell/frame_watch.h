#pragma once

// frameWatch holds the frame watchdog's two stamps, in Unix nanoseconds:
// `changed`, the first change of the engine state not yet drawn, and `drawn`,
// the start of the last main-view build. Any thread calls change; the UI
// thread calls draw; the watchdog asks held.
//
// Thread contract: lock-free and thread-safe.

#include <atomic>
#include <cstdint>

#include "base/clock.h"

namespace kuvo::mac {

class frameWatch {
 public:
  // Stamps a change at now unless an earlier change is still waiting to be
  // drawn, which keeps its stamp.
  void change(base::TimePoint now);
  // Stamps the start of a main-view build.
  void draw(base::TimePoint now);
  // How long the oldest undrawn change has waited at now; 0 when everything
  // is drawn (drawn at or after changed).
  base::Duration held(base::TimePoint now) const;

  int64_t changedNanos() const { return changed.load(); }
  int64_t drawnNanos() const { return drawn.load(); }

 private:
  std::atomic<int64_t> changed = 0;
  std::atomic<int64_t> drawn = 0;
};

}  // namespace kuvo::mac
