/*
 * Round-trips a session through a file-backed blob, then drives invitations through a client whose
 * node replies are partly scripted. The file tests get a temporary folder of their own for each
 * run, so an empty store is a known starting point. The invitation tests sign in first, because
 * each invitation request takes a signer, and then script a node's reply where they need a value
 * the service would not normally give.
 */
#include "apps/mac/internal/cloud/session.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/cloud/cloud_test_support.h"
#include "apps/mac/internal/credfile/blob.h"
#include "base/files.h"

namespace kuvo::cloud {
namespace {

using testing::ServiceFixture;

class SessionFile : public ::testing::Test {
 protected:
  void SetUp() override {
    base::Result<std::string> folder = base::MkdirTemp("", "cloud-session-*");
    ASSERT_TRUE(folder);
    folder_ = *folder;
    blob_ = std::make_unique<credfile::Blob>(folder_ + "/cloud.json");
  }
  void TearDown() override { ASSERT_TRUE(base::RemoveAll(folder_)); }

  std::string folder_;
  std::unique_ptr<credfile::Blob> blob_;
};

TEST_F(SessionFile, SavesLoadsAndRefusesIncompleteSessions) {
  // Loading before anything is saved has two layers to check: the Result succeeds, and the
  // optional inside it is empty.
  base::Result<std::optional<Session>> none = LoadSession(*blob_);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());

  const std::string key = *zibapi::MarshalPrivateKey(*zibapi::GenerateKey());
  const Session session{.Account = "acct-1",
                        .Device = "dev-1",
                        .Key = key,
                        .Name = "Mac",
                        .Who = "b***@example.com",
                        .Region = "intl"};
  ASSERT_TRUE(SaveSession(*blob_, session));
  const std::string stored = *blob_->Load();
  // The raw bytes are searched, not the loaded session: Joined is false and ZibDevice is empty
  // here, and a loaded session would look the same if they had been written out.
  EXPECT_EQ(stored.find("joined"), std::string::npos);
  EXPECT_EQ(stored.find("zibDevice"), std::string::npos);
  base::Result<std::optional<Session>> loaded = LoadSession(*blob_);
  ASSERT_TRUE(loaded && loaded->has_value());
  EXPECT_EQ((*loaded)->Key, key);
  EXPECT_EQ((*loaded)->Who, "b***@example.com");
  EXPECT_TRUE((*loaded)->Signer());
  EXPECT_EQ(fmt::format("{}", **loaded), "Session(account=acct-1, device=dev-1)");

  // Saved straight to the blob, past SaveSession. The account and device are present, so the empty
  // key alone makes the session incomplete.
  ASSERT_TRUE(blob_->Save(R"({"account":"a","device":"d","key":""})"));
  base::Result<std::optional<Session>> unreadable = LoadSession(*blob_);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().Message(), "cloud: the stored session is unreadable");

  EXPECT_EQ(ParseKey("not a key").error().Message(), "cloud: the stored key is unreadable");
}

TEST_F(ServiceFixture, InvitationsAndTheirExpiry) {
  std::unique_ptr<Client> client = NewClient();
  const Signer signer = SignIn(*client, "erin@example.com");
  base::Result<NewInvite> invite = client->MakeInvite(base::Background(), signer, 7, "for Sam");
  ASSERT_TRUE(invite) << invite.error().Message();
  base::Result<std::vector<Invite>> invites = client->Invites(base::Background(), signer);
  ASSERT_TRUE(invites);
  ASSERT_EQ(invites->size(), 1u);
  EXPECT_EQ((*invites)[0].Note, "for Sam");
  // Added is divided by 1000 to bring it to the seconds of Expires; seven days then come to
  // 604800.
  EXPECT_EQ((*invites)[0].Expires - (*invites)[0].Added / 1000, 7 * 86400);

  service_->ScriptNode("cn",
                       {.path = "/v1/admin/invites", .body = R"({"code":"inv-0","expires":0})"});
  base::Result<NewInvite> epoch = client->MakeInvite(base::Background(), signer, 1, "");
  ASSERT_TRUE(epoch);
  EXPECT_EQ(epoch->Expires, base::TimePoint());
  // The expiry in this reply is usable, so the failure comes from the empty code alone.
  service_->ScriptNode("cn", {.path = "/v1/admin/invites", .body = R"({"code":"","expires":5})"});
  EXPECT_EQ(client->MakeInvite(base::Background(), signer, 1, "").error().Message(),
            "cloud: no invite code");
}

TEST_F(ServiceFixture, AnInviteExpiryOutsideSaneTimesIsHeldToThem) {
  std::unique_ptr<Client> client = NewClient();
  const Signer signer = SignIn(*client, "finn@example.com");
  const base::TimePoint latest = base::TimePoint(std::chrono::seconds(7258118400));  // 2200
  struct Case {
    const char* expires;
    base::TimePoint want;
  };
  for (const Case& c : std::vector<Case>{
           {"9223372037", latest},  // past what nanoseconds since the epoch hold
           {"9223372036854775807", latest},
           {"-9223372036854775808", base::TimePoint()},
           {"-5", base::TimePoint()},
           {"1700000000", base::TimePoint(std::chrono::seconds(1700000000))},
       }) {
    SCOPED_TRACE(c.expires);
    // The number is pasted into the JSON as digits, so the 64-bit extremes reach the parser
    // unchanged; doubled braces are fmt's escape for single ones.
    service_->ScriptNode("cn",
                         {.path = "/v1/admin/invites",
                          .body = fmt::format(R"({{"code":"inv-1","expires":{}}})", c.expires)});
    base::Result<NewInvite> invite = client->MakeInvite(base::Background(), signer, 1, "");
    ASSERT_TRUE(invite) << invite.error().Message();
    EXPECT_EQ(invite->Expires, c.want);
  }
}

}  // namespace
}  // namespace kuvo::cloud
