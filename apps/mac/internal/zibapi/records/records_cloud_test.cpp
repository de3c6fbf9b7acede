/*
 * Round-trips the account and feedback records together with the device check and pairing replies,
 * then looks closely at the time fields. kUsers serves two tests, once as text that must come back
 * unchanged and once as decoded values. The last test feeds bad times and compares the exact error
 * message, so rewording an error breaks it.
 */
#include "apps/mac/internal/zibapi/records/records_cloud.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/records/device_replies.h"
#include "apps/mac/internal/zibapi/records/record_fixtures_test_support.h"
#include "base/json.h"

namespace kuvo::zibapi {
namespace {

using testing::Fixture;
using testing::MustDecode;
using testing::RoundTrips;

// The times cover a half second, a +08:00 offset, Z and the zero time in year 1, and their text
// must return as written. The first account has one active and one revoked device; the second has
// identities null beside devices [], which must stay apart.
constexpr std::string_view kUsers =
    R"({"at":1718000000000,"ops":2,"sync":"ok","accounts":[{"id":"u1","region":"intl",)"
    R"("created":"2025-01-02T03:04:05.5+08:00","identities":["mail:a@b.c"],)"
    R"("devices":[{"id":"d1","kind":"host","platform":"macos","name":"Mini",)"
    R"("added":"2025-01-02T03:04:05Z","revoked":null,"lastSeen":"2025-03-01T09:30:00.123Z"},)"
    R"({"id":"d2","kind":"phone","platform":"ios","name":"Phone",)"
    R"("added":"2025-01-03T00:00:00-05:00","revoked":"2025-02-01T00:00:00Z",)"
    R"("lastSeen":null}]},{"id":"u2","region":"cn","created":"0001-01-01T00:00:00Z",)"
    R"("identities":null,"devices":[]}]})";

TEST(CloudRecords, RoundTripTable) {
  const Fixture fixtures[] = {
      {"users", &RoundTrips<CloudUsers>, kUsers},
      {"pending device", &RoundTrips<CloudPending>,
       R"({"device":"d","cloud":"c","name":"Phone","since":1})"},
      {"pending device, no identity", &RoundTrips<CloudPending>,
       R"({"device":"d","name":"","since":0})"},
      {"feedback", &RoundTrips<FeedbackFrame>,
       R"({"drafts":[{"id":1,"createdAt":2,"text":"The plan card hid the answer."}]})"},
      {"feedback, none", &RoundTrips<FeedbackFrame>, R"({"drafts":null})"},
      {"device check", &RoundTrips<MeResponse>,
       R"({"deviceId":"d","name":"Mac","fingerprint":"f","status":"active",)"
       R"("locked":"account-disabled"})"},
      {"device check, unlocked", &RoundTrips<MeResponse>,
       R"({"deviceId":"d","name":"Mac","fingerprint":"f","status":"pending"})"},
      {"pairing", &RoundTrips<PairResponse>,
       R"({"deviceId":"d","fingerprint":"f","status":"active"})"},
  };
  testing::ExpectFixturesRoundTrip(fixtures);
}

TEST(CloudRecords, RevokedNullIsAbsent) {
  const CloudUsers users = MustDecode<CloudUsers>(kUsers);
  const auto devices = Items(Items(users.Accounts)[0].Devices);
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_FALSE(devices[0].Revoked);
  ASSERT_TRUE(devices[1].Revoked);
  EXPECT_EQ(devices[1].Revoked->Format(), "2025-02-01T00:00:00Z");
  // The fraction .123 is 123 ms, or 123000000 ns, and the offset -05:00 below is -18000 seconds.
  EXPECT_EQ(devices[0].LastSeen->Nanos, 123000000);
  EXPECT_EQ(devices[1].Added.Offset, -5 * 3600);
  // A missing time is the zero time.
  EXPECT_TRUE(MustDecode<CloudUser>("{}").Created.IsZero());
  EXPECT_TRUE(MustDecode<CloudUser>(R"({"created":null})").Created.IsZero());
}

TEST(CloudRecords, TimeTextThatIsNotRfc3339MakesTheReplyMalformed) {
  struct Case {
    std::string_view created;
    std::string_view message;
  };
  // Undoing the escape in the last case would give 2025-01-02T03:04:05Z, a valid time, so its
  // failure proves that the raw text is parsed. The number gets a different message because it is
  // not a string at all.
  const Case cases[] = {
      {R"("2025-01-02 03:04:05")",
       R"(json: invalid RFC 3339 time "2025-01-02 03:04:05" in field "created")"},
      {R"("")", R"(json: invalid RFC 3339 time "" in field "created")"},
      {"1718000000000", R"(json: cannot unmarshal number into field "created" of type time.Time)"},
      // Go reads the text between the quotes without undoing escapes.
      {R"("\u0032025-01-02T03:04:05Z")",
       R"(json: invalid RFC 3339 time "\\u0032025-01-02T03:04:05Z" in field "created")"},
  };
  for (const Case& c : cases) {
    // The device's added time is valid and comes first, so the error must name created, the field
    // that is wrong.
    const std::string text =
        fmt::format(R"({{"accounts":[{{"id":"u","devices":[{{"added":"2025-01-02T03:04:05Z"}}],)"
                    R"("created":{}}}]}})",
                    c.created);
    base::Result<CloudUsers> users = DecodeRecord<CloudUsers>(text);
    ASSERT_FALSE(users) << text;
    EXPECT_TRUE(base::Is(users.error(), base::ErrJSONType()));
    EXPECT_EQ(users.error().Message(), c.message);
  }
  // The shape is right, but February has no day 30. The field may be null, yet a bad value in it
  // still fails the whole reply.
  base::Result<CloudUsers> device = DecodeRecord<CloudUsers>(
      R"({"accounts":[{"devices":[{"lastSeen":"2025-02-30T00:00:00Z"}]}]})");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error().Message(),
            R"(json: invalid RFC 3339 time "2025-02-30T00:00:00Z" in field "lastSeen")");
}

}  // namespace
}  // namespace kuvo::zibapi
