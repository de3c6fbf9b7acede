#pragma once

// What every worded time and catalog text reads besides its record and the
// clock: the language, the catalogs and the local time zone. A view that
// keeps its rows' words between frames reads it once per frame and words
// its rows again only when it differs from the one they were made under, so
// that a still frame formats nothing and a switch of language or zone still
// shows on the next frame.
//
//   wording now = currentWording(app.now());
//   if (now != kept.wording) { kept.rows.clear(); kept.wording = std::move(now); }
//
// Thread contract: a value; currentWording reads the locale function, the
// catalog registry and the process's zone, any thread.

#include <cstdint>
#include <string>

#include "base/clock.h"

namespace kuvo::mac {

struct wording {
  std::string locale;     // orvo::i18n::Locale()
  uint64_t catalogs = 0;  // orvo::i18n::CatalogVersion()
  uint64_t zone = 0;      // base::LocalZoneVersion()
  // The zone's offset from UTC now: the system may change the zone under a
  // running process without TZ or a reload, and this shows most such moves.
  long offset = 0;

  bool operator==(const wording&) const = default;
};

// The wording in force at now.
wording currentWording(base::TimePoint now);

}  // namespace kuvo::mac
