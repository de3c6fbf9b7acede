#include "apps/mac/internal/appstate/standin_state_test_support.h"

#include <cstdlib>
#include <utility>

#include "apps/mac/internal/zibapi/client/client.h"
#include "apps/mac/internal/zibapi/errors.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "apps/mac/internal/zibapi/identity/pairing.h"
#include "apps/mac/internal/zibapi/identity/signer.h"
#include "apps/mac/locales/deferred.h"
#include "base/context.h"
#include "base/testing/patience.h"

namespace kuvo::appstate {

void StateTestAccess::SetAPI(State& state, std::shared_ptr<API> api) {
  std::lock_guard lock(state.mu_);
  state.linkArea_.api = std::move(api);
}

void StateTestAccess::SetRotating(State& state, bool rotating) {
  std::lock_guard lock(state.mu_);
  state.chatArea_.session.Rotating = rotating;
}

// The steps build on each other: the engine issues a pairing line, the line gives the address and
// code, and the client signs with the new key while it pairs. The credentials must hold that same
// key, since it is the one the engine has paired.
PairedStandin StartPairedStandin() {
  // The googletest ASSERT macros need a function returning void, so a failed step is reported and
  // the run aborted; no later step could work without it.
  auto stop = [](const base::Error& err) {
    ADD_FAILURE() << err.Message();
    std::abort();
  };
  PairedStandin paired;
  base::Result<std::unique_ptr<standin::zib::Engine>> engine = standin::zib::Engine::Start({});
  if (!engine) stop(engine.error());
  paired.engine = std::move(*engine);
  base::Result<std::string> line = paired.engine->IssuePairing({});
  if (!line) stop(line.error());
  base::Result<zibapi::Pairing> pairing = zibapi::ParsePairing(*line, base::RealClock().Now());
  if (!pairing) stop(pairing.error());
  base::Result<zibapi::DeviceKey> key = zibapi::GenerateKey();
  if (!key) stop(key.error());
  base::Result<std::unique_ptr<zibapi::Client>> client =
      zibapi::NewClient(pairing->Origin, zibapi::NewSigner(*key));
  if (!client) stop(client.error());
  base::Result<zibapi::PairResponse> reply =
      (*client)->Pair(base::Background(), pairing->Code, "Test Mac");
  if (!reply) stop(reply.error());
  base::Result<std::string> der = zibapi::MarshalPrivateKey(*key);
  if (!der) stop(der.error());
  paired.credentials =
      zibapi::Credentials{.URL = pairing->Origin, .DeviceID = reply->DeviceID, .PrivateKey = *der};
  return paired;
}

std::shared_ptr<API> StandinClient(const zibapi::Credentials& credentials) {
  base::Result<std::shared_ptr<zibapi::Signer>> signer = credentials.Signer();
  // A key that cannot be turned into a signer ends in the same error path as a client that cannot
  // be built.
  base::Result<std::unique_ptr<zibapi::Client>> client =
      signer ? zibapi::NewClient(credentials.URL, *signer) : base::Fail(signer.error());
  if (!client) {
    ADD_FAILURE() << client.error().Message();
    std::abort();
  }
  return std::make_shared<ClientAPI>(std::move(*client));
}

base::Error EngineRefusal(int status, std::string code) {
  return zibapi::NewEngineError(zibapi::Error{.Status = status, .Code = std::move(code)});
}

std::string CatalogText(std::string_view key) { return locales::Text(locales::Message(key)); }

void Refuse(standin::zib::Engine& engine, std::string method, std::string path, int status,
            std::string code, int times) {
  engine.Script({.method = std::move(method),
                 .path = std::move(path),
                 .times = times,
                 .answer = standin::zib::Refusal(status, code)});
}

int CallsTo(const standin::zib::Engine& engine, std::string_view method, std::string_view path) {
  int calls = 0;
  for (const standin::zib::Call& call : engine.Received()) {
    // Both must match exactly, so a call to a longer path below this one is not counted.
    if (call.method == method && call.path() == path) ++calls;
  }
  return calls;
}

StandinFixture::StandinFixture() : paired_(StartPairedStandin()) {
  std::lock_guard lock(store_->mu);
  store_->stored = paired_.credentials;
}

void StandinFixture::TearDown() { state_.reset(); }

void StandinFixture::Load(std::string_view json) {
  base::Result<void> loaded = paired_.engine->Data().Load(json);
  ASSERT_TRUE(loaded) << loaded.error().Message();
}

bool StandinFixture::WaitFor(const std::function<bool()>& done) {
  std::unique_lock lock(changedMu_);
  // The predicate gives up changedMu_ while done runs, because the OnChange hook takes the same
  // mutex and would otherwise be held up. The lock is taken again before returning, as wait_for
  // requires. The result is false if done still fails when the patience runs out.
  return changedCv_.wait_for(lock, base::testing::Patience(), [&] {
    lock.unlock();
    const bool held = done();
    lock.lock();
    return held;
  });
}

State& StandinFixture::MakeState(Link link) {
  // Only the first call builds a State. Later calls return the same one and ignore link.
  if (state_ == nullptr) {
    state_ = std::make_unique<State>(Deps{.Store = store_, .OnChange = [this] {
                                            std::lock_guard lock(changedMu_);
                                            ++changes_;
                                            changedCv_.notify_all();
                                          }});
    if (link == Link::kClientOnly)
      StateTestAccess::SetAPI(*state_, StandinClient(paired_.credentials));
  }
  return *state_;
}

}  // namespace kuvo::appstate
