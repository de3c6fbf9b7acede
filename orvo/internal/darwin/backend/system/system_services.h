#pragma once

// The macOS backend's power, network and now-playing services.
//
// power: sleep, wake and screen-lock events through the application
// delegate's orvoPowerNotification:, keep-awake activities of the process
// information, the power source and the user's idle time.
//
// network: one path monitor on the serial queue "orvo.network", started by the
// service's first Status or Watch and never stopped (the backend has one
// service). Status waits at most one second (on the service's clock) for the
// monitor's first answer, and answers offline when the system gave no
// monitor;
// after Watch every later path update reaches NetworkChanged of the
// application handler on the main thread, changed or not (the framework drops
// repeats).
//
// nowPlaying: Set has no effect here; no now-playing information reaches the
// system.
//
// Thread contract: power's Watch on the main thread; everything else any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/clock.h"
#include "orvo/internal/platform/services.h"

namespace orvo::darwin::backend {

class Backend;

class power final : public platform::Power {
 public:
  explicit power(Backend& b) : b_(b) {}

  base::Duration IdleTime() override;
  std::function<void()> KeepAwake(bool display, const std::string& reason) override;
  bool OnBattery() override;
  void Watch() override;

 private:
  Backend& b_;
};

struct NetworkMonitor;

class network final : public platform::Network {
 public:
  explicit network(Backend& b) : b_(b) {}
  ~network() override;

  platform::NetworkStatus Status() override;
  void Watch() override;

  // The clock the first Status's wait runs on (the real one unless a test
  // sets another).
  void setClock(base::Clock& clock) { clock_ = &clock; }

 private:
  NetworkMonitor& monitor();

  Backend& b_;
  base::Clock* clock_ = &base::RealClock();
  std::once_flag started_;
  // Shared with the monitor's update handler, which outlives the service.
  std::shared_ptr<NetworkMonitor> monitor_;
};

class nowPlaying final : public platform::NowPlaying {
 public:
  void Set(const platform::NowPlayingInfo*) override {}
};

// The keep-awake options of the process information: idle system sleep
// disabled, and idle display sleep too when display is set.
std::uint64_t keepAwakeOptions(bool display);

}  // namespace orvo::darwin::backend
