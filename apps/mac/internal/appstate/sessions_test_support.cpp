/*
 * Builds the app state that session tests run against and records what it does. Make wires in
 * hooks that count changes, log the sessions reported done and count terminal reads; the tests
 * then query those records. Each record has its own lock or is atomic, so hooks may run on the
 * state's threads while a test reads.
 */
#include "apps/mac/internal/appstate/sessions_test_support.h"

#include <chrono>
#include <thread>
#include <utility>

#include "base/testing/patience.h"

namespace kuvo::appstate {

void StateTestAccess::StartSessionsPoll(State& state, const base::Context& ctx) {
  state.startSessionsPoll(ctx);
}

void StateTestAccess::StreamOpened(State& state) { state.streamOpened(base::Context()); }

bool StateTestAccess::InBackground(State& state) {
  std::lock_guard lock(state.mu_);
  return state.sessionsArea_.back;
}

State& SessionsFixture::Make(std::string_view terminals, Link link) {
  orca_ = std::make_unique<orcacli::StandinOrca>(terminals);
  orcacli::Client client = orca_->MakeClient(/*socket=*/false);
  client.Run = [this, inner = client.Run](const base::Context& ctx, const std::string& path,
                                          const std::vector<std::string>& args) {
    // Counted by the second argument: {"x", "read"} adds one, {"read"} alone adds none. The size
    // check keeps args[1] in range.
    if (args.size() > 1 && args[1] == "read") ++screenReads_;
    return inner(ctx, path, args);
  };
  state_ = std::make_unique<State>(Deps{
      .Store = store_,
      .Orca = std::make_shared<OrcaTerminal>(std::move(client)),
      .OnChange =
          [this] {
            // Counting under the lock keeps a waiter on changedCv_ from missing a wake between its
            // check and its wait.
            std::lock_guard lock(changedMu_);
            ++changes_;
            changedCv_.notify_all();
          },
      .NotifyDone =
          [this](const zibapi::OwnerSession& session) {
            std::lock_guard lock(mu_);
            notified_.push_back(session.ID);
          },
      .Clock = &clock_,
  });
  if (link == Link::kClientOnly)
    StateTestAccess::SetAPI(*state_, StandinClient(paired_.credentials));
  return *state_;
}

void SessionsFixture::TearDown() {
  // The state goes first, since its client wraps a Run taken from orca_.
  state_.reset();
  orca_.reset();
}

std::vector<std::string> SessionsFixture::Notified() {
  std::lock_guard lock(mu_);
  return notified_;
}

int SessionsFixture::MessagesReads(std::string_view session) {
  return CallsTo(engine(), "GET", "/api/sessions/" + std::string(session) + "/messages");
}

bool SessionsFixture::Until(const std::function<bool()>& done) {
  return base::testing::Eventually(done);
}

}  // namespace kuvo::appstate
