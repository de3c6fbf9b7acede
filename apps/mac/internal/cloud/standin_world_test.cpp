// The stand-in account service as the account world of a stand-in engine in
// another process, reached over loopback HTTP the way the demo's two programs
// reach each other.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "apps/mac/internal/cloud/cloud_test_support.h"
#include "apps/mac/internal/zibapi/identity/device_key.h"
#include "base/json.h"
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

// The account users page of an engine joined elsewhere: every account with
// its identities (the address itself for an e-mail sign-in) and its devices,
// a removed one with the time it was removed.
TEST_F(ServiceFixture, AnEngineElsewhereReadsTheAccountUsers) {
  std::unique_ptr<Client> client = NewClient();
  const Signer mac = SignIn(*client, "ann@example.com");
  const Signer phone = SignIn(*client, "ann@example.com");
  ASSERT_TRUE(client->Revoke(base::Background(), mac, phone.Device));
  std::shared_ptr<standin::zib::AccountWorld> world =
      standin::zib::AccountWorldAt(service_->API("intl"));
  base::Result<base::Json> users = world->Users();
  ASSERT_TRUE(users) << users.error().Message();
  EXPECT_GT((*users)["at"].get<int64_t>(), 0);
  ASSERT_EQ((*users)["accounts"].size(), 1u);
  const base::Json& ann = (*users)["accounts"][0];
  EXPECT_EQ(ann["identities"], base::Json::array({"ann@example.com"}));
  EXPECT_EQ(ann["id"], deviceOf(*service_, mac.Device).account);
  ASSERT_EQ(ann["devices"].size(), 2u);
  for (const base::Json& device : ann["devices"]) {
    const bool removed = device["id"] == phone.Device;
    EXPECT_EQ(device.contains("revoked"), removed) << device.dump();
    EXPECT_TRUE(device["added"].get<std::string>().ends_with("Z")) << "RFC 3339 in UTC";
  }

  service_.reset();
  EXPECT_FALSE(world->Users()) << "a service that is gone lists nobody";
}

}  // namespace standin_world_test
}  // namespace kuvo::cloud
