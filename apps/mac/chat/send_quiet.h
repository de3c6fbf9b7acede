#pragma once

// The quiet period of a pending send: for the first 1.5 seconds after a
// pending message is first seen, its row and the composer's send button say
// nothing of "Sending…", so that quick sends do not flicker. App::quietly
// keeps the first sightings in sendSeen and asks for the frame that ends the
// quiet; quietLeft is its arithmetic.
//
// Thread contract: UI thread (the map is view state of App).

#include <map>
#include <string>

#include "base/clock.h"

namespace kuvo::mac {

inline constexpr base::Duration kSendQuiet = std::chrono::milliseconds(1500);

// Records now as key's first sighting unless it has one, forgets sightings
// older than an hour once more than 64 are kept, and returns how much of the
// quiet period is left: above zero while quiet, zero once it is over.
base::Duration quietLeft(std::map<std::string, base::TimePoint>& seen, const std::string& key,
                         base::TimePoint now);

}  // namespace kuvo::mac
