/*
 * Sets TZ for an object's lifetime, reloading the local zone after each change.
 */
#include "base/testing/time_zone.h"

#include <stdlib.h>

#include "base/local_zone.h"

namespace base::testing {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  if (const char* old = getenv("TZ")) saved_ = old;
  setenv("TZ", zone, 1);
  ReloadLocalZone();
}

ScopedTimeZone::~ScopedTimeZone() {
  // An empty saved_ means TZ was unset.
  if (saved_) {
    setenv("TZ", saved_->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  ReloadLocalZone();
}

}  // namespace base::testing
