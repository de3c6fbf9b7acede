#pragma once

// Test helpers for agent sessions and the agent team: a state over the
// stand-in engine, the stand-in Orca and a fake clock.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "apps/mac/internal/appstate/standin_state_test_support.h"
#include "apps/mac/internal/orcacli/standin_orca_test_support.h"
#include "base/clock.h"

namespace kuvo::appstate {

class SessionsFixture : public StandinFixture {
 protected:
  // Makes the state over the engine (see StandinFixture::MakeState), this
  // fixture's clock and a stand-in Orca with `terminals`, read through its
  // command line.
  State& Make(std::string_view terminals, Link link = Link::kClientOnly);
  void TearDown() override;
  // The ids NotifyDone was called with, in order.
  std::vector<std::string> Notified();
  // The calls so far of the messages endpoint of `session`.
  int MessagesReads(std::string_view session);
  // Waits for work on the state's threads that calls no hook: true once
  // `done` holds, false when it did not within base::testing::Patience().
  static bool Until(const std::function<bool()>& done);

  base::FakeClock clock_;
  std::unique_ptr<orcacli::StandinOrca> orca_;
  std::atomic<int> screenReads_{0};

 private:
  std::mutex mu_;
  std::vector<std::string> notified_;
};

}  // namespace kuvo::appstate
