/*
 * Starts an engine, has it issue a pairing string and claims the code in that string with a fresh
 * key. After the start, each step hands on the error of the one before instead of stopping, so the
 * single check on the reply reports the first failure.
 */
#include "apps/mac/internal/zibapi/client/paired_engine_test_support.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/identity/pairing.h"
#include "base/context.h"

namespace kuvo::zibapi::testing {

PairedEngine StartPairedEngine(standin::zib::EngineOptions options) {
  PairedEngine paired;
  base::Result<std::unique_ptr<standin::zib::Engine>> engine =
      standin::zib::Engine::Start(std::move(options));
  if (!engine) {
    ADD_FAILURE() << engine.error().Message();
    // ADD_FAILURE only records the failure; without the abort the code would go on to dereference
    // the missing engine.
    std::abort();
  }
  paired.engine = std::move(*engine);
  base::Result<std::string> line = paired.engine->IssuePairing({});
  base::Result<Pairing> pairing =
      line ? ParsePairing(*line, base::RealClock().Now()) : base::Fail(line.error());
  std::shared_ptr<Signer> signer = NewSigner(*GenerateKey());
  base::Result<std::unique_ptr<Client>> client =
      pairing ? NewClient(pairing->Origin, signer) : base::Fail(pairing.error());
  base::Result<PairResponse> reply =
      client ? (*client)->Pair(base::Background(), pairing->Code, "Test Mac")
             : base::Fail(client.error());
  if (!reply) {
    ADD_FAILURE() << reply.error().Message();
    std::abort();
  }
  paired.client = std::move(*client);
  paired.client->SetDeviceID(reply->DeviceID);
  return paired;
}

}  // namespace kuvo::zibapi::testing
