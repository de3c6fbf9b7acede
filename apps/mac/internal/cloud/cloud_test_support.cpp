#include "apps/mac/internal/cloud/cloud_test_support.h"

namespace kuvo::cloud::testing {

void ServiceFixture::SetUp() {
  base::Result<std::unique_ptr<standin::cloud::Service>> service =
      standin::cloud::Service::Start({});
  ASSERT_TRUE(service) << service.error().Message();
  service_ = std::move(*service);
  base::Result<std::vector<Node>> nodes = ParseNodes(service_->NodesText());
  ASSERT_TRUE(nodes) << nodes.error().Message();
  nodes_ = *nodes;
}

std::unique_ptr<Client> ServiceFixture::NewClient(base::Duration wait, base::Clock* now) const {
  return std::make_unique<Client>(ClientOptions{.Nodes = nodes_, .Wait = wait, .Now = now});
}

Signer ServiceFixture::SignIn(const Client& client, std::string_view address) {
  NewDevice device{.Name = "Test Mac", .Key = *zibapi::GenerateKey()};
  base::Result<Flow> flow = client.StartCode(base::Background(), address);
  if (!flow) {
    ADD_FAILURE() << flow.error().Message();
    // The signer keeps its key but has no device id, so the caller can run on after the recorded
    // failure.
    return Signer{.Key = device.Key};
  }
  base::Result<Login> login =
      client.FinishCode(base::Background(), *flow, service_->EmailCode(flow->To), device);
  EXPECT_TRUE(login) << login.error().Message();
  return Signer{.Device = login ? login->Device : std::string(), .Key = device.Key};
}

}  // namespace kuvo::cloud::testing
