#pragma once

// Where start-up time goes: each phase of the start-up (the log open, the
// saved state loaded, the first window made, its first frame drawn, the
// engine online) is written once as a debug record
//
//   level=DEBUG msg=startup phase=first-frame ms=330
//
// with the milliseconds since the process started, by the system's record of
// its start, so that the loader's and the static initialisers' time counts
// too. The log writes debug records only when the run asks for them
// (KUVO_LOG_LEVEL=debug, as tools/run.sh sets it); bench/startup reads them.
//
// Thread contract: StartupPhases is safe on any thread.

#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/error.h"
#include "base/log.h"

namespace kuvo::applog {

class StartupPhases {
 public:
  // started: the process's start (ProcessStart()); clock null: the real one.
  StartupPhases(base::Logger log, base::TimePoint started, base::Clock* clock = nullptr);
  // Writes the phase's record unless it was written before.
  void Reached(std::string_view phase);

 private:
  base::Logger log_;
  base::TimePoint started_;
  base::Clock* clock_;
  std::mutex mu_;
  std::set<std::string, std::less<>> reached_;  // guarded by mu_
};

// When this process started, by the system's record; the time now when the
// system does not say.
base::TimePoint ProcessStart();

// The level a run asks the log for ("debug", "info", "warn" or "error", in
// any case); an error naming the accepted words otherwise.
base::Result<base::Level> ParseLevel(std::string_view text);

}  // namespace kuvo::applog
