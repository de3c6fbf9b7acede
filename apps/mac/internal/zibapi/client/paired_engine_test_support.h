#pragma once

// Test support: a stand-in engine with one device paired through the client,
// for tests that talk to the engine the way the application does.

#include <memory>

#include "apps/mac/internal/zibapi/client/client.h"
#include "standin/zib/engine.h"

namespace kuvo::zibapi::testing {

struct PairedEngine {
  std::unique_ptr<standin::zib::Engine> engine;
  std::unique_ptr<Client> client;  // paired, its device id set
};

// Starts an engine with `options` and pairs a new device with it; stops the
// program (through a test failure) when either fails.
PairedEngine StartPairedEngine(standin::zib::EngineOptions options = {});

}  // namespace kuvo::zibapi::testing
