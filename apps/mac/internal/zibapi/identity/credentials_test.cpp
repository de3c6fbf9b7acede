/*
 * Checks the JSON form of the credentials, the limits of the access token and relay checks, the
 * signer built from a record, and the text forms. The relay tests start from one valid record and
 * change it, so a refusal can be traced to that change. Keys and tokens are mostly placeholder
 * bytes, which works because encoding and decoding do not parse the device key; only the signer
 * test generates a real one.
 */
#include "apps/mac/internal/zibapi/identity/credentials.h"

#include <gtest/gtest.h>

#include "apps/mac/internal/zibapi/identity/signer.h"
#include "base/base64.h"

namespace kuvo::zibapi {
namespace {

// A record that sits on the lower limits: the token has exactly 32 bytes and the account exactly
// 22 characters, so dropping one character from either makes it invalid. Host is computed from the
// same raw bytes that Key encodes, as the two must agree.
RelayInfo validRelay() {
  RelayInfo relay;
  const std::string key(32, '\x07');
  relay.URL = "wss://relay.example";
  relay.Account = "abcdefghijklmnopqrstuv";
  relay.Key = base::base64::Encode(key, base::base64::kStd);
  relay.Host = detail::RelayHostID(key);
  relay.Token = std::string(32, 't');
  return relay;
}

TEST(Credentials, WithoutOptionalPartsHasThreeKeys) {
  Credentials creds{.URL = "http://127.0.0.1:7070", .DeviceID = "dev-1", .PrivateKey = "\x01\x02"};
  // The whole text is compared, so this fixes the member order and the absence of "access",
  // "relay" and "route". The two key bytes 01 02 become "AQI=".
  EXPECT_EQ(*EncodeCredentials(creds),
            R"({"url":"http://127.0.0.1:7070","deviceId":"dev-1","privateKey":"AQI="})");
}

TEST(Credentials, RoundTripKeepsEveryPart) {
  // "key bytes" is no PKCS#8 key, yet it must survive the round trip unchanged.
  Credentials creds{.URL = "https://engine.example", .DeviceID = "d", .PrivateKey = "key bytes"};
  creds.Access = std::make_shared<const AccessToken>(AccessToken{"id", "secret"});
  creds.Relay = validRelay();
  creds.Route = "relay";
  base::Result<std::string> json = EncodeCredentials(creds);
  ASSERT_TRUE(json);
  base::Result<Credentials> back = DecodeCredentials(*json);
  ASSERT_TRUE(back) << back.error().Message();
  EXPECT_EQ(back->URL, creds.URL);
  EXPECT_EQ(back->PrivateKey, "key bytes");
  ASSERT_TRUE(back->Access);
  EXPECT_EQ(back->Access->Secret, "secret");
  ASSERT_TRUE(back->Relay);
  EXPECT_EQ(back->Relay->Token, creds.Relay->Token);
  EXPECT_EQ(back->Route, "relay");
}

TEST(Credentials, DecodeMatchesNamesInAnyCaseAndRefusesWrongTypes) {
  base::Result<Credentials> creds =
      DecodeCredentials(R"({"URL":"http://h","DEVICEID":"x","privatekey":"AQI=","other":1})");
  ASSERT_TRUE(creds);
  EXPECT_EQ(creds->DeviceID, "x");
  EXPECT_EQ(creds->PrivateKey, "\x01\x02");
  // Four refusals: a number where text is expected, a key that is not base64, an array at the top
  // level, and JSON that ends early.
  EXPECT_FALSE(DecodeCredentials(R"({"url":5})"));
  EXPECT_FALSE(DecodeCredentials(R"({"privateKey":"not base64!"})"));
  EXPECT_FALSE(DecodeCredentials("[1]"));
  EXPECT_FALSE(DecodeCredentials("{"));
}

TEST(Credentials, SignerCarriesDeviceAndSharedToken) {
  Credentials creds{.URL = "http://127.0.0.1:1", .DeviceID = "dev-9"};
  creds.PrivateKey = *MarshalPrivateKey(*GenerateKey());
  creds.Access = std::make_shared<const AccessToken>(AccessToken{"i", "s"});
  base::Result<std::shared_ptr<Signer>> signer = creds.Signer();
  ASSERT_TRUE(signer);
  EXPECT_EQ((*signer)->DeviceID, "dev-9");
  // Compares pointers, not contents: the signer must share the token object instead of holding its
  // own copy.
  EXPECT_EQ((*signer)->Access.get(), creds.Access.get());

  // The key is parsed on each call to Signer(), so changing the stored bytes makes the next call
  // fail even though the earlier one succeeded.
  creds.PrivateKey = "junk";
  EXPECT_EQ(creds.Signer().error().Message(),
            "zibapi: invalid device key: not a PKCS#8 private key");
}

// The cases cover both sides of the length limit (512 passes, 513 fails), an empty part on either
// side, and bytes just outside the printable range, such as space and 0x7F.
TEST(AccessToken, UsableOnlyWithPrintableBoundedParts) {
  struct Case {
    std::string id;
    std::string secret;
    bool usable;
  } cases[] = {
      {"id", "secret", true},
      {std::string(512, 'a'), "s", true},
      {std::string(513, 'a'), "s", false},
      {"id", "", false},
      {"", "s", false},
      {"i d", "s", false},
      {"id", "se cret", false},
      {"id\x7f", "s", false},
      {"id", "s\xc3\xa9", false},
      {"id", "s\n", false},
  };
  for (const Case& c : cases) {
    // The id is reported by its size, since printing 513 letters would bury the message.
    EXPECT_EQ((AccessToken{c.id, c.secret}.usable()), c.usable) << c.id.size() << " " << c.secret;
  }
}

TEST(RelayInfo, ValidOnlyWhenEveryRuleHolds) {
  EXPECT_TRUE(validRelay().Valid());
  EXPECT_TRUE([] {
    RelayInfo relay = validRelay();
    relay.URL = "ws://127.0.0.1:9";
    return relay.Valid();
  }());
  // Each entry edits one field of a fresh valid record. With the 31-byte key, Host no longer
  // matches either, but the size check refuses the record before Host is compared.
  std::vector<std::function<void(RelayInfo&)>> breaks = {
      [](RelayInfo& r) { r.URL += "/"; },
      [](RelayInfo& r) { r.URL = "https://relay.example"; },
      [](RelayInfo& r) { r.Account.pop_back(); },
      [](RelayInfo& r) { r.Account[3] = '.'; },
      [](RelayInfo& r) {
        r.Key = base::base64::Encode(std::string(31, '\x07'), base::base64::kStd);
      },
      [](RelayInfo& r) { r.Key = "not base64"; },
      [](RelayInfo& r) { r.Host = detail::RelayHostID(std::string(32, '\x08')); },
      [](RelayInfo& r) { r.Token.pop_back(); },
  };
  for (size_t i = 0; i < breaks.size(); ++i) {
    RelayInfo relay = validRelay();
    breaks[i](relay);
    EXPECT_FALSE(relay.Valid()) << "case " << i;
  }
}

TEST(Credentials, TextFormsLeaveSecretsOut) {
  Credentials creds{.URL = "http://127.0.0.1:7", .DeviceID = "dev-1", .PrivateKey = "PRIVATEKEY"};
  creds.Access = std::make_shared<const AccessToken>(AccessToken{"ACCESSID", "ACCESSSECRET"});
  creds.Relay = validRelay();
  // A run of 40 "T" cannot turn up in the expected text by chance, so the search below is
  // meaningful.
  creds.Relay->Token = std::string(40, 'T');
  EXPECT_EQ(fmt::format("{}", creds), "Credentials(url=http://127.0.0.1:7, device=dev-1)");
  EXPECT_EQ(fmt::format("{}", *creds.Access), "AccessToken(<redacted>)");
  const std::string relay = fmt::format("{}", *creds.Relay);
  EXPECT_EQ(relay, "RelayInfo(url=wss://relay.example, host=" + creds.Relay->Host + ")");
  EXPECT_EQ(relay.find(creds.Relay->Key), std::string::npos);
  EXPECT_EQ(relay.find(creds.Relay->Token), std::string::npos);
}

}  // namespace
}  // namespace kuvo::zibapi
