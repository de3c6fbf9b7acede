#pragma once

// Test support: the stand-in account service and clients of it, and a
// device signed in by e-mail for the signed operations.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "apps/mac/internal/cloud/client.h"
#include "standin/cloud/service.h"

namespace kuvo::cloud::testing {

// The per-node wait of a test that waits out a silent node: short enough for
// the test, long enough for an answering node under a sanitizer on a loaded
// machine (300 ms was not).
inline constexpr base::Duration kSilentNodeWait = std::chrono::seconds(2);

class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // A client of both nodes ("cn" first) with the given wait and clock.
  std::unique_ptr<Client> NewClient(base::Duration wait = base::Duration::zero(),
                                    base::Clock* now = nullptr) const;
  // A new device signed in by e-mail code through `client`; its signer (empty,
  // with the test failed, when the sign-in fails).
  Signer SignIn(const Client& client, std::string_view address);

  std::unique_ptr<standin::cloud::Service> service_;
  std::vector<Node> nodes_;
};

}  // namespace kuvo::cloud::testing
