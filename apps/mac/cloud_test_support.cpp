#include "apps/mac/cloud_test_support.h"

#include <thread>
#include <utility>
#include <vector>

#include "apps/mac/internal/cloud/nodes.h"
#include "apps/mac/internal/credfile/blob.h"
#include "apps/mac/preferences.h"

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
  // Tasks may still use the app and the service, so they are joined before either goes away.
  drain();
  appFixture::TearDown();
  service.reset();
}

std::shared_ptr<cloudState> cloudFixture::newState() {
  base::Result<std::vector<cloud::Node>> nodes = cloud::ParseNodes(service->NodesText());
  EXPECT_TRUE(nodes);
  return newCloudStateFor(nodes ? *nodes : std::vector<cloud::Node>(),
                          std::make_shared<credfile::Blob>(pref("cloud.json")), "intl");
}

void cloudFixture::drain() {
  for (;;) {
    std::vector<std::thread> started;
    {
      std::lock_guard<std::mutex> lock(tasksMu);
      // Taking the list under the lock but joining outside it leaves tasksMu free for running
      // tasks; the loop then picks up what they started.
      started.swap(tasks);
    }
    if (started.empty()) return;
    for (std::thread& t : started) t.join();
  }
}

void cloudFixture::signInByEmail(std::string_view address) {
  c().email = std::string(address);
  app->sendCode();
  drain();
  // The code can be read only once the drained request has reached the service.
  c().code = service->EmailCode(address);
  app->finishCode();
  drain();
  ASSERT_TRUE(c().hasSession()) << c().err;
}

int cloudFixture::received(std::string_view path) {
  int n = 0;
  for (std::string_view node : {"cn", "intl"}) {
    for (const standin::cloud::Received& r : service->ReceivedBy(node)) n += r.path == path;
  }
  return n;
}

}  // namespace kuvo::mac::testing
