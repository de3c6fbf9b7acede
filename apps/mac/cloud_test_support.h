#pragma once

// Test support of the account pages: an App (appFixture) whose account
// client state talks to the stand-in account service, the session stored in
// "cloud.json" of the test's home, and the application's background tasks
// run to their end on demand.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "apps/mac/app_test_support.h"
#include "apps/mac/cloud_state.h"
#include "standin/cloud/service.h"

namespace kuvo::mac::testing {

class cloudFixture : public appFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A fresh state over the service's nodes ("intl" first) and the home's
  // "cloud.json".
  std::shared_ptr<cloudState> newState();
  // Joins every background task, those started meanwhile included.
  void drain();
  // Signs app in by e-mail code as address, then drains.
  void signInByEmail(std::string_view address);
  cloudState& c() { return *app->cloud; }
  // The e-mail code flow's finishing requests the service received.
  int received(std::string_view path);

  standin::cloud::ServiceOptions serviceOptions;
  std::unique_ptr<standin::cloud::Service> service;
};

}  // namespace kuvo::mac::testing
