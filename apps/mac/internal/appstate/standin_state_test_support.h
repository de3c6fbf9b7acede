#pragma once

// Test helpers: a state whose engine client talks to the stand-in engine
// (standin/zib) with one paired device, the way the application does.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "apps/mac/internal/appstate/locale_test_support.h"
#include "apps/mac/internal/appstate/state.h"
#include "apps/mac/internal/appstate/state_test_support.h"
#include "standin/zib/engine.h"
#include "standin/zib/state.h"

namespace kuvo::appstate {

// A stand-in engine and the credentials of a device paired with it.
struct PairedStandin {
  std::unique_ptr<standin::zib::Engine> engine;
  zibapi::Credentials credentials;
};

// Starts a stand-in engine and pairs a new device; a failure stops the test
// program.
PairedStandin StartPairedStandin();

// The engine client for stored credentials.
std::shared_ptr<API> StandinClient(const zibapi::Credentials& credentials);

// The engine's refusal as the engine client gives it.
base::Error EngineRefusal(int status, std::string code);
// A catalog text in the current language.
std::string CatalogText(std::string_view key);
// Makes the engine refuse the next `times` calls of method and path.
void Refuse(standin::zib::Engine& engine, std::string method, std::string path, int status,
            std::string code, int times = 1);
// The verified calls of method and path so far.
int CallsTo(const standin::zib::Engine& engine, std::string_view method, std::string_view path);

// A state over a paired stand-in engine. The state has the engine client at
// once and no connection loop, so lists change only when a test asks;
// Start() runs the whole loop instead.
class StandinFixture : public ::testing::Test {
 public:
  enum class Link { kClientOnly, kNone };

 protected:
  StandinFixture();
  void TearDown() override;

  // Seeds the engine's world (JSON as the engine sends it).
  void Load(std::string_view json);
  // Makes the state (once) over the engine. kClientOnly hands it the engine
  // client without a connection loop; with kNone it has no client until a
  // test calls Start.
  State& MakeState(Link link = Link::kClientOnly);
  State& state() { return *state_; }
  standin::zib::Engine& engine() { return *paired_.engine; }
  // How many times OnChange was called.
  int Changes() const { return changes_.load(); }
  // Waits (in real time, for work on other threads; base::testing::Patience()
  // at most) until `done` holds after some change; false when it never did.
  bool WaitFor(const std::function<bool()>& done);

  testing::Language language_{"en"};
  PairedStandin paired_;
  std::shared_ptr<MemoryStore> store_ = std::make_shared<MemoryStore>();
  std::unique_ptr<State> state_;
  std::atomic<int> changes_{0};
  std::mutex changedMu_;
  std::condition_variable changedCv_;
};

}  // namespace kuvo::appstate
