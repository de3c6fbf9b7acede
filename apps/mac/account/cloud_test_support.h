#pragma once

// Test support of the account pages: an App (appFixture) whose account
// client state talks to the stand-in account service, the session stored in
// "cloud.json" of the test's home, and the application's background tasks
// run to their end on demand.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "apps/mac/account/cloud_state.h"
#include "apps/mac/shell/app_test_support.h"
#include "standin/cloud/service.h"
#include "standin/zib/engine.h"

namespace kuvo::mac::testing {

class cloudFixture : public appFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh state over the service's nodes ("intl" first) and the home's
  // "cloud.json".
  std::shared_ptr<cloudState> newState();

  // Signs app in by e-mail code as address, then joins the background work.
  void signInByEmail(std::string_view address);
  cloudState& c() { return *app->cloud; }
  // How many requests for path the service's nodes received.
  int received(std::string_view path);
  // Waits (in real time, a minute at most) until done says yes.
  bool waitFor(const std::function<bool()>& done);

  standin::cloud::ServiceOptions serviceOptions;
  std::unique_ptr<standin::cloud::Service> service;
};

// The same with the stand-in engine in the account world: its command line
// is found through ZIB_MAC_REPO, the state model pairs through it (confirmed
// at once) and takes its key from the account session (cloudKey).
class cloudEngineFixture : public cloudFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the state model and waits until the engine answers: online, or
  // disabled while the engine is not joined.
  void connect();
  // One housekeeping step with the state model's snapshot, then joins the background work.
  void tick();

  std::unique_ptr<standin::zib::Engine> engine;
  std::string folder;
  base::CancelFunc stop;
};

}  // namespace kuvo::mac::testing
