#include "apps/mac/account/cloud_test_support.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "apps/mac/config/preferences.h"
#include "apps/mac/internal/cloud/nodes.h"
#include "apps/mac/internal/credfile/blob.h"
#include "apps/mac/internal/zibcli/pair.h"
#include "apps/mac/shell/hooks.h"
#include "base/files.h"
#include "base/testing/patience.h"

namespace kuvo::mac::testing {

void cloudFixture::SetUp() {
  appFixture::SetUp();
  base::Result<std::unique_ptr<standin::cloud::Service>> started =
      standin::cloud::Service::Start(serviceOptions);
  ASSERT_TRUE(started) << started.error().Message();
  service = std::move(*started);
  make();
  app->cloud = newState();
}

void cloudFixture::TearDown() {
  joinTasks();
  appFixture::TearDown();
  service.reset();
}

std::shared_ptr<cloudState> cloudFixture::newState() {
  base::Result<std::vector<cloud::Node>> nodes = cloud::ParseNodes(service->NodesText());
  EXPECT_TRUE(nodes);
  // A node list that fails to parse is reported by the EXPECT above; the state is then built with
  // no nodes, so the caller still gets an object.
  return newCloudStateFor(nodes ? *nodes : std::vector<cloud::Node>(),
                          std::make_shared<credfile::Blob>(pref("cloud.json")), "intl");
}

void cloudFixture::signInByEmail(std::string_view address) {
  c().email = std::string(address);
  app->sendCode();
  joinTasks();
  // Read only after the send task has been joined, so the service has already handled the request
  // for a code.
  c().code = service->EmailCode(address);
  app->finishCode();
  joinTasks();
  ASSERT_TRUE(c().hasSession()) << c().err;
}

int cloudFixture::received(std::string_view path) {
  int n = 0;
  for (std::string_view node : {"cn", "intl"}) {
    // Adds 1 or 0 per request, so the same path asked of both nodes counts as two.
    for (const standin::cloud::Received& r : service->ReceivedBy(node)) n += r.path == path;
  }
  return n;
}

void cloudEngineFixture::SetUp() {
  base::Result<std::unique_ptr<standin::zib::Engine>> started =
      standin::zib::Engine::Start({.confirmPairings = true});
  ASSERT_TRUE(started) << started.error().Message();
  engine = std::move(*started);
  base::Result<std::string> made = base::MkdirTemp("", "kuvo-cloud-engine-*");
  ASSERT_TRUE(made);
  folder = *made;
  const std::string repo = folder + "/repo";
  ASSERT_TRUE(engine->ServeCommandLine(repo));
  // The account commands find the engine the way the program does.
  setenv("ZIB_MAC_REPO", repo.c_str(), 1);
  tuneDeps = [this, repo](appstate::Deps& deps) {
    // `repo` is captured by value because these lambdas outlive the local string in SetUp.
    deps.RunPairCLI = [repo](const base::Context& ctx, std::string_view fingerprint) {
      zibcli::PairOptions options;
      options.Where.Getenv = [repo](std::string_view name) {
        return name == "ZIB_MAC_REPO" ? repo : std::string();
      };
      return zibcli::RunPairCLI(ctx, fingerprint, options);
    };
    deps.GenerateKey = cloudKey(std::make_shared<credfile::Blob>(pref("cloud.json")));
    // The engine checks signatures against the time of day; the account
    // steps keep the application's fake clock.
    deps.Clock = &base::RealClock();
    deps.PollInterval = std::chrono::milliseconds(20);
    deps.RetryWait = std::chrono::milliseconds(20);
  };
  cloudFixture::SetUp();
  service->LinkEngine(*engine);
}

void cloudEngineFixture::TearDown() {
  // `stop` is empty when the test did not call connect(). The state model is cancelled before the
  // App and the engine it talks to are torn down.
  if (stop) stop();
  cloudFixture::TearDown();
  engine.reset();
  unsetenv("ZIB_MAC_REPO");
  (void)base::RemoveAll(folder);
}

void cloudEngineFixture::connect() {
  auto [ctx, cancel] = base::WithCancel(base::Background());
  stop = cancel;
  app->state->Start(ctx);
  ASSERT_TRUE(waitFor([this] {
    const appstate::Connection now = app->state->Snapshot().Connection;
    return now == appstate::Connection::Online || now == appstate::Connection::Disabled;
  })) << static_cast<int>(app->state->Snapshot().Connection);
}

bool cloudFixture::waitFor(const std::function<bool()>& done) {
  return base::testing::Eventually(done, std::chrono::milliseconds(10));
}

void cloudEngineFixture::tick() {
  app->cloudTick(base::Background(), app->state->Snapshot());
  joinTasks();
}

}  // namespace kuvo::mac::testing
