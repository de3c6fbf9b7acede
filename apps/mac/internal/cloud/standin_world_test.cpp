// The stand-in account service as the account world of a stand-in engine in
// another process, reached over loopback HTTP the way the demo's two programs
// reach each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "apps/mac/internal/cloud/cloud_test_support.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "standin/zib/engine.h"

namespace kuvo::cloud {
namespace standin_world_test {

using testing::ServiceFixture;

// The service's record of `device`; an empty record when it has none.
standin::cloud::AccountDevice deviceOf(const standin::cloud::Service& service,
                                       const std::string& device) {
  std::vector<standin::cloud::AccountDevice> all = service.Devices();
  auto found = std::ranges::find(all, device, &standin::cloud::AccountDevice::id);
  return found == all.end() ? standin::cloud::AccountDevice() : *found;
}

TEST_F(ServiceFixture, AnEngineElsewhereRedeemsEnrolmentCodesAndLearnsOfItsRevocation) {
  std::unique_ptr<Client> client = NewClient();
  const Signer mac = SignIn(*client, "ann@example.com");
  ASSERT_FALSE(mac.Device.empty());
  base::Result<Enrolment> enrolment = client->Enroll(base::Background(), mac);
  ASSERT_TRUE(enrolment) << enrolment.error().Message();
  std::shared_ptr<standin::zib::AccountWorld> world =
      standin::zib::AccountWorldAt(service_->API(enrolment->Node.ID));
  base::Result<std::string> trust = zibapi::PublicKeyBase64(*zibapi::GenerateKey());
  ASSERT_TRUE(trust);

  base::Result<standin::zib::CloudMembership> joined = world->Redeem(enrolment->Code, *trust);
  ASSERT_TRUE(joined) << joined.error().Message();
  EXPECT_TRUE(joined->joined);
  EXPECT_EQ(joined->account, deviceOf(*service_, mac.Device).account);
  const standin::cloud::AccountDevice host = deviceOf(*service_, joined->device);
  EXPECT_EQ(host.kind, "host");
  EXPECT_EQ(host.account, joined->account);

  // A code is redeemed once; a key that is no P-256 point is refused.
  base::Result<standin::zib::CloudMembership> again = world->Redeem(enrolment->Code, *trust);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().Message(), "not-found");
  base::Result<Enrolment> second = client->Enroll(base::Background(), mac);
  ASSERT_TRUE(second);
  base::Result<standin::zib::CloudMembership> badKey = world->Redeem(second->Code, "AAAA");
  ASSERT_FALSE(badKey);
  EXPECT_EQ(badKey.error().Message(), "invalid");

  EXPECT_FALSE(world->Revoked(joined->device));
  ASSERT_TRUE(client->Revoke(base::Background(), mac, joined->device));
  EXPECT_TRUE(world->Revoked(joined->device));
  EXPECT_FALSE(world->Revoked("host-unknown"));

  // A service that is gone redeems nothing and revokes nothing.
  const std::string origin = service_->API("intl");
  service_.reset();
  std::shared_ptr<standin::zib::AccountWorld> gone = standin::zib::AccountWorldAt(origin);
  base::Result<standin::zib::CloudMembership> unreachable = gone->Redeem("code", *trust);
  ASSERT_FALSE(unreachable);
  EXPECT_EQ(unreachable.error().Message(), "unreachable");
  EXPECT_FALSE(gone->Revoked(joined->device));
}

}  // namespace standin_world_test
}  // namespace kuvo::cloud
